/*
 * Builds the text of a C header from one sweep step. An opening comment carries the measured
 * figures and the wrapped definitions, then come the register constants and last the encoded
 * report as a byte array. Constants and bytes are both made from the step's register set, so they
 * describe the same setting. The pieces are appended in the order they appear in the header, and
 * nothing is written to disk here.
 */
#include "sweep/firmware_header.h"

#include <cstdio>

#include "core/report.h"

namespace {

// Wraps a definition into comment lines of at most about 96 characters.
std::string CommentLines(const std::string& label, const std::string& text) {
    std::string lines;
    std::string line = " * " + label + ":";
    std::size_t at = 0;
    // Takes one word per pass; the last word sets the position past the end, which stops the loop.
    // An empty text leaves just the label's line.
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 counts the space before the word. A word too long for any line is not split but
        // gets a line of its own.
        if (line.size() + 1 + word.size() > 96) {
            lines += line + "\n";
            line = " *  ";
        }
        line += " " + word;
        at = end + 1;
    }
    // A comment never holds its own end: the texts are ours, but "*/" would end it early.
    std::string whole = lines + line + "\n";
    for (std::size_t star = whole.find("*/"); star != std::string::npos; star = whole.find("*/", star)) whole[star + 1] = ' ';
    return whole;
}

std::string Define(const char* name, int value, const char* meaning) {
    // Holds 159 characters and the terminator; longer output is cut, losing the closing comment
    // mark and the newline. With a name of up to nine characters and a value of up to five, a
    // meaning may have 121.
    char text[160];
    std::snprintf(text, sizeof text, "#define TQ3620_%-9s %5d /* %s */\n", name, value, meaning);
    return text;
}

}  // namespace

std::string FirmwareHeader(const SweepStep& step, const std::string& program, const std::string& source) {
    const RegisterSet& r = step.registers;
    char figures[320];
    std::snprintf(figures, sizeof figures,
                  " * Measured: worst cell SNR %.2f (cell %d,%d), median SNR %.2f, signal %.1f counts, worst\n"
                  " *   peak-to-peak noise %d counts, board frame rate %.1f frames/s, %d saturated cells%s.\n",
                  step.worstSnr, step.worstRow, step.worstCol, step.medianSnr, step.signal, step.worstPeakToPeak,
                  step.boardRate, step.saturatedCells, step.drifted ? ", drifted during its measurement" : "");
    std::string text = "/* TQ3620 settings for the product's firmware, written by " + program + ".\n";
    text += " * From " + source + ".\n";
    text += figures;
    text += CommentLines("Signal", kSweepSignalDefinition);
    text += CommentLines("SNR", kSweepSnrDefinition);
    text += CommentLines("Frame rate", kSweepRateDefinition);
    // Ends the comment opened by the first piece, so the pieces before this one are comment text
    // and definitions can only follow. The guard opened here is closed by the last piece.
    text += " */\n#ifndef TQ3620_TUNED_SETTINGS_H\n#define TQ3620_TUNED_SETTINGS_H\n\n";
    text += Define("SINF", r.SINF, "frequency of sine generator, 0..7");
    text += Define("SINA", r.SINA, "amplitude of sine generator, 0..63");
    text += Define("PCO", r.PCO, "phase shifter value");
    text += Define("DACREF", r.DACREF, "DAC reference value, 0..15");
    text += Define("GCO", r.GCO, "gain value of IU converter, 0..7");
    text += Define("PWRI", r.PWRI, "power mode of sine generator, 0 or 1");
    text += Define("WAITROW", r.WAITROW, "wait before each row, 10 us steps, 12 bits");
    text += Define("WAITCOL", r.WAITCOL, "wait before each cell, 10 us steps, 12 bits");
    text += Define("COLSTART", r.COLSTART, "first column scanned, 1-based");
    text += Define("ROWSTART", r.ROWSTART, "first row scanned, 1-based");
    text += Define("COLEND", r.COLEND, "last column scanned, 1-based");
    text += Define("ROWEND", r.ROWEND, "last row scanned, 1-based");

    OutputReport report{};
    EncodeConfiguration(r, 1, report);
    text += "\n/* The configuration report as the board gets it: the report id (byte 0), then the four groups\n"
            " * of settings in the order 2, 3, 4, 1, the last byte's bit 0 the run bit (set: measure), and\n"
            " * zeros to the report's end. */\n";
    // The size comes from the report itself, so the declared array and the bytes listed below
    // always agree in length.
    text += "#define TQ3620_CONFIG_REPORT_SIZE " + std::to_string(report.size()) + "\n";
    text += "static const unsigned char tq3620_config_report[TQ3620_CONFIG_REPORT_SIZE] = {";
    for (std::size_t index = 0; index < report.size(); ++index) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned>(report[index]));
        // Starts a new line at index 0, 12, 24 and so on, and puts a comma after each byte but the
        // last: 65 bytes would give five full lines and one of five.
        text += (index % 12 == 0 ? "\n    " : " ") + std::string(byte) + (index + 1 < report.size() ? "," : "");
    }
    text += "\n};\n\n#endif /* TQ3620_TUNED_SETTINGS_H */\n";
    return text;
}
