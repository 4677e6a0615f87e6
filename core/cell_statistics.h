#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/cell_range.h"
#include "core/register_set.h"
#include "core/value_matrix.h"

// What the statistics are, in the words the reports state them with.
inline constexpr const char* kCellMeanDefinition = "the average of the cell's raw values over the frames";
inline constexpr const char* kCellStdDefinition =
    "the standard deviation: the square root of the mean squared difference from the mean "
    "(divided by the number of frames)";
inline constexpr const char* kCellP2pDefinition = "the peak-to-peak noise: the largest raw value minus the smallest";

// The statistics of each cell's raw values over a run of frames, for the cells of the scan range.
class CellStatistics {
public:
    struct Cell {
        int row = 0;
        int col = 0;
        double mean = 0.0;
        double standardDeviation = 0.0;  // over all frames: the root of the mean squared difference from the mean
        int peakToPeak = 0;              // the largest value minus the smallest
    };

    explicit CellStatistics(const RegisterSet& registers);

    void Add(const ValueMatrix& raw);
    std::uint64_t Frames() const { return m_frames; }
    // Row by row, column by column; empty before the first frame.
    std::vector<Cell> Cells() const;

private:
    struct Accumulator {
        double mean = 0.0;
        double squares = 0.0;  // sum of squared differences from the running mean
        int min = 0;
        int max = 0;
    };
    CellRange m_range;
    std::uint64_t m_frames = 0;
    std::array<std::array<Accumulator, kMatrixSize>, kMatrixSize> m_cells{};
};

// The signal-to-noise ratio of a signal delta over a peak-to-peak noise, plain and in decibels;
// none when there is no noise (a peak-to-peak of 0).
struct SignalToNoise {
    double ratio = 0.0;
    double decibels = 0.0;
};
std::optional<SignalToNoise> SignalToNoiseOf(double signalDelta, int peakToPeak);

// A cell's SNR as the register sweep ranks settings by: the signal over the cell's peak-to-peak
// noise, a noise of 0 taken as 1 count (the ADC's step), so that a quiet cell still has a ratio.
inline constexpr const char* kCellSnrDefinition =
    "a cell's SNR: the signal divided by the cell's peak-to-peak noise untouched, the noise taken as at "
    "least 1 count (the ADC's step)";
double CellSnr(double signal, int peakToPeak);

// The middle value, or the mean of the two middle values of an even count; 0 for none.
double MedianOf(std::vector<double> values);
