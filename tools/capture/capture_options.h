#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recording/capture_file.h"
#include "sweep/sweep_plan.h"

// A simulated finger held still: on a cell (rows and columns 0..9, as the windows number them)
// with a pressure of 0..1.
struct HeldFinger {
    int row = 4;
    int col = 4;
    double strength = 1.0;
};

// What the command line of tq3620-capture asks for.
struct CaptureOptions {
    bool help = false;
    bool version = false;

    bool simulate = false;             // the simulated board instead of the kit
    bool simulateFast = false;         // ... unpaced: each frame at once when asked for
    std::optional<std::uint64_t> seed;  // of the simulated board
    bool fingerOff = false;            // the simulated board's finger script switched off
    std::optional<HeldFinger> finger;  // a simulated finger held on a cell
    bool fingerAsks = false;           // a sweep's simulated finger follows the answers at its prompts
    bool interference = false;         // the simulated board's interfering source switched on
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

    std::optional<std::string> sweep;       // the registers and ranges to sweep, as given
    std::vector<SweepRange> sweepRanges;    // ... as read
    bool autoTune = false;
    std::optional<std::uint64_t> framesPerStep;
    std::optional<std::uint64_t> settleFrames;
    std::optional<double> minRate;          // frames per second
    std::optional<std::string> bestPresetPath;
    std::optional<std::string> bestHeaderPath;  // the best setting as a C header for the firmware

    std::optional<std::string> outputPath;  // none or "-": standard output
    CaptureFormat format = CaptureFormat::Csv;
    bool trace = false;
};

// Reads the arguments after the program name. On a mistake returns false with a one-line
// message that names the option.
bool ParseCaptureOptions(const std::vector<std::string>& arguments, CaptureOptions& options, std::string& error);

// The --help text.
std::string CaptureUsage();
