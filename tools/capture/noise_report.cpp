/*
 * Turns per-cell noise statistics into one report, either CSV with "# " lines around the table or
 * JSON with one object per line. The entry point picks a writer by format, and both writers follow
 * the same course: settings and definitions, a record per cell, then an end record with the frame
 * count, the losses and how the capture ended. A signal delta, when given, adds the SNR values to
 * the definitions, the settings and the cell records alike. Each writer gathers its whole text in
 * memory and inserts it into the stream once, without flushing or testing it, so a failed write
 * shows only in the stream's state.
 */
#include "tools/capture/noise_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr const char* kSnrDefinition = "the signal delta D divided by the peak-to-peak noise; none when that is 0";
constexpr const char* kSnrDbDefinition = "20 log10(D / peak-to-peak), in dB; none when the peak-to-peak noise is 0";

// The decimal sign follows the C locale, which has to stay one with a point: a comma would split
// the number into two CSV fields.
std::string Fixed(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Gives JSON numbers the three decimals the CSV shows: 2.34567 becomes 2345.67, rounds to 2346 and
// is stored as 2.346.
double Rounded(double value) { return std::round(value * 1000.0) / 1000.0; }

void WriteCsv(std::ostream& out, const CaptureHeader& header, const CellStatistics& statistics,
              std::optional<double> signalDelta, const CaptureEnd& end) {
    std::string text = "# " + header.program + " noise report: the raw values of " +
                       std::to_string(statistics.Frames()) + " frames, per cell of the scan range\n";
    text += std::string("# mean: ") + kCellMeanDefinition + "\n";
    text += std::string("# std: ") + kCellStdDefinition + "\n";
    text += std::string("# p2p: ") + kCellP2pDefinition + "\n";
    if (signalDelta) {
        text += std::string("# snr: ") + kSnrDefinition + "\n";
        text += std::string("# snr_db: ") + kSnrDbDefinition + "\n";
        text += "# signal_delta=" + Fixed(*signalDelta) + "\n";
    }
    text += "# board=" + header.board + "\n";
    for (const auto& [name, value] : NamedSettings(header.registers)) {
        text += "# " + name + "=" + std::to_string(value) + "\n";
    }
    text += header.calibrated ? "# calibrated=1\n" : "# calibrated=0\n";
    // The column names have to keep the order in which the loop below appends the fields, and both
    // depend on the same signalDelta test.
    text += signalDelta ? "row,col,mean,std,p2p,snr,snr_db\n" : "row,col,mean,std,p2p\n";
    for (const CellStatistics::Cell& cell : statistics.Cells()) {
        text += std::to_string(cell.row) + "," + std::to_string(cell.col) + "," + Fixed(cell.mean) + "," +
                Fixed(cell.standardDeviation) + "," + std::to_string(cell.peakToPeak);
        if (signalDelta) {
            const std::optional<SignalToNoise> snr = SignalToNoiseOf(*signalDelta, cell.peakToPeak);
            // By the definitions above, a delta of 100 over a peak-to-peak of 4 appends
            // ",25.000,27.959". Without a ratio the two commas leave both fields empty, so that
            // the row still has its seven columns.
            text += snr ? "," + Fixed(snr->ratio) + "," + Fixed(snr->decibels) : ",,";
        }
        text += "\n";
    }
    // Written last, so a file without this line was cut short.
    text += "# end: frames=" + std::to_string(end.frames);
    for (const auto& [name, count] : NamedLosses(end.losses)) text += " " + name + "=" + std::to_string(count);
    text += " ended=" + end.ended + "\n";
    out << text;
}

void WriteJsonLines(std::ostream& out, const CaptureHeader& header, const CellStatistics& statistics,
                    std::optional<double> signalDelta, const CaptureEnd& end) {
    // The ordered JSON type keeps keys as inserted, so the registers stand in the order of
    // NamedSettings; the library's default type would sort them by name.
    OrderedJson registers = OrderedJson::object();
    for (const auto& [name, value] : NamedSettings(header.registers)) registers[name] = value;
    OrderedJson definitions = {{"mean", kCellMeanDefinition}, {"std", kCellStdDefinition}, {"p2p", kCellP2pDefinition}};
    if (signalDelta) {
        definitions["snr"] = kSnrDefinition;
        definitions["snr_db"] = kSnrDbDefinition;
    }
    OrderedJson settings = {{"type", "settings"},
                            {"program", header.program},
                            {"board", header.board},
                            {"registers", registers},
                            {"calibrated", header.calibrated},
                            {"noise_frames", statistics.Frames()}};
    if (signalDelta) settings["signal_delta"] = *signalDelta;
    // Added after the optional signal_delta, so that the long definitions close the settings line.
    settings["definitions"] = definitions;
    // Without an indent argument dump() gives a single line, which the one-object-per-line format
    // needs. It throws on a string that is not valid UTF-8; nothing has reached the stream by
    // then.
    std::string text = settings.dump() + "\n";
    for (const CellStatistics::Cell& cell : statistics.Cells()) {
        OrderedJson record = {{"type", "cell"},
                              {"row", cell.row},
                              {"col", cell.col},
                              {"mean", Rounded(cell.mean)},
                              {"std", Rounded(cell.standardDeviation)},
                              {"p2p", cell.peakToPeak}};
        if (signalDelta) {
            const std::optional<SignalToNoise> snr = SignalToNoiseOf(*signalDelta, cell.peakToPeak);
            // An explicit null, not a missing key, marks a cell without a ratio, so the cell
            // records of one report share the same keys.
            record["snr"] = snr ? OrderedJson(Rounded(snr->ratio)) : OrderedJson(nullptr);
            record["snr_db"] = snr ? OrderedJson(Rounded(snr->decibels)) : OrderedJson(nullptr);
        }
        text += record.dump() + "\n";
    }
    OrderedJson last = {{"type", "end"}, {"frames", end.frames}};
    for (const auto& [name, count] : NamedLosses(end.losses)) last[name] = count;
    last["ended"] = end.ended;
    text += last.dump() + "\n";
    out << text;
}

}  // namespace

void WriteNoiseReport(std::ostream& out, CaptureFormat format, const CaptureHeader& header,
                      const CellStatistics& statistics, std::optional<double> signalDelta, const CaptureEnd& end) {
    // Any format other than JsonLines gets the CSV report.
    if (format == CaptureFormat::JsonLines) {
        WriteJsonLines(out, header, statistics, signalDelta, end);
    } else {
        WriteCsv(out, header, statistics, signalDelta, end);
    }
}
