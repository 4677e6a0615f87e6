/*
 * Keeps a running mean, squared differences and extremes for each cell in the scan range, and
 * derives the statistics only when asked. The range is fixed from the registers at construction,
 * so Add and Cells walk the same cells. The functions after the class work on plain numbers and
 * share no state with it.
 */
#include "core/cell_statistics.h"

#include <algorithm>
#include <cmath>

CellStatistics::CellStatistics(const RegisterSet& registers)
    : m_range(ScanCells(registers.COLEND, registers.ROWEND, registers.COLSTART, registers.ROWSTART)) {}

void CellStatistics::Add(const ValueMatrix& raw) {
    ++m_frames;
    const double count = static_cast<double>(m_frames);
    for (int row = m_range.firstRow; row < m_range.endRow; ++row) {
        for (int col = m_range.firstCol; col < m_range.endCol; ++col) {
            Accumulator& cell = m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
            const int value = raw[static_cast<size_t>(row)][static_cast<size_t>(col)];
            // Welford's running mean and squared differences: exact enough for any number of frames.
            const double before = cell.mean;
            cell.mean += (value - before) / count;
            // One factor uses the mean before this value, the other the mean after it, so the mean
            // must be updated first. Values 2 then 4 move the mean from 2 to 3 and add 2 * 1 = 2.
            cell.squares += (value - before) * (value - cell.mean);
            // The first frame replaces the zero defaults, which would otherwise count as a
            // measured value.
            cell.min = m_frames == 1 ? value : std::min(cell.min, value);
            cell.max = m_frames == 1 ? value : std::max(cell.max, value);
        }
    }
}

std::vector<CellStatistics::Cell> CellStatistics::Cells() const {
    std::vector<Cell> cells;
    if (m_frames == 0) return cells;
    for (int row = m_range.firstRow; row < m_range.endRow; ++row) {
        for (int col = m_range.firstCol; col < m_range.endCol; ++col) {
            const Accumulator& cell = m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
            const double variance = std::max(cell.squares, 0.0) / static_cast<double>(m_frames);
            cells.push_back({row, col, cell.mean, std::sqrt(variance), cell.max - cell.min});
        }
    }
    return cells;
}

std::optional<SignalToNoise> SignalToNoiseOf(double signalDelta, int peakToPeak) {
    if (peakToPeak <= 0) return std::nullopt;
    const double ratio = signalDelta / peakToPeak;
    return SignalToNoise{ratio, 20.0 * std::log10(ratio)};
}

double CellSnr(double signal, int peakToPeak) { return signal / std::max(peakToPeak, 1); }

double MedianOf(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    // nth_element leaves the smaller half unsorted in front of middle, so its largest is the other
    // middle value: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2.0;
}
