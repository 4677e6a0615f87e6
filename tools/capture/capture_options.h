#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recording/capture_file.h"

// What the command line of tq3620-capture asks for.
struct CaptureOptions {
    bool help = false;
    bool version = false;

    bool simulate = false;             // the simulated board instead of the kit
    std::optional<std::uint64_t> seed;  // of the simulated board
    std::optional<std::string> presetPath;
    std::optional<int> pwri;
    std::optional<int> waitRow;
    std::optional<int> waitCol;
    std::optional<int> rateMs;
    bool calibrate = false;

    std::optional<std::uint64_t> frames;
    std::optional<double> seconds;
    std::optional<std::uint64_t> noiseFrames;
    std::optional<double> signalDelta;

    std::optional<std::string> outputPath;  // none or "-": standard output
    CaptureFormat format = CaptureFormat::Csv;
    bool trace = false;
};

// Reads the arguments after the program name. On a mistake returns false with a one-line
// message that names the option.
bool ParseCaptureOptions(const std::vector<std::string>& arguments, CaptureOptions& options, std::string& error);

// The --help text.
std::string CaptureUsage();
