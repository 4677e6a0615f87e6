/*
 * Learns how much longer than the formula a frame takes per scanned cell, and adds that to
 * predicted frame times. FrameEnded keeps each excess in a ring of samples; ExtraTime multiplies
 * their median by the cell count, so what one register set taught carries over to another.
 */
#include "engine/board_pace.h"

#include <algorithm>

#include "core/cell_range.h"
#include "core/frame_timing.h"

namespace {

long long CellsOf(const RegisterSet& registers) {
    const CellRange range = ScanCells(registers.COLEND, registers.ROWEND, registers.COLSTART, registers.ROWSTART);
    return range.Empty() ? 0 : static_cast<long long>(range.endRow - range.firstRow) * (range.endCol - range.firstCol);
}

}  // namespace

std::chrono::microseconds BoardPace::ExtraTime(const RegisterSet& registers) const {
    return std::chrono::microseconds(CellsOf(registers) * m_extraPerCellUs);
}

std::chrono::microseconds BoardPace::FrameTime(const RegisterSet& registers) const {
    return std::chrono::microseconds(FrameTimeMicroseconds(registers)) + ExtraTime(registers);
}

void BoardPace::Started(Clock::TimePoint at) {
    m_lastFrameAt = at;
    m_inStep = true;
}

void BoardPace::FrameEnded(const RegisterSet& registers, Clock::TimePoint at) {
    const long long cells = CellsOf(registers);
    if (m_inStep && cells > 0) {
        const double period = std::chrono::duration<double, std::micro>(at - m_lastFrameAt).count();
        // The formula's period: the scan and a millisecond for each report.
        const double extra = std::max(period - 1e6 / BoardFrameRate(registers), 0.0);
        // For example, 100 cells and a period 10000 us over the formula's give 100 us per cell.
        m_samples[m_nextSample] = static_cast<long long>(std::min(extra / static_cast<double>(cells), 1e9));
        m_nextSample = (m_nextSample + 1) % m_samples.size();
        m_sampleCount = std::min(m_sampleCount + 1, m_samples.size());
        // The median: a read woken late makes one period longer and the next shorter.
        std::array<long long, kSamples> sorted = m_samples;
        // Sorts just the filled slots, as unused zeros would pull the median down; samples 80 and
        // 100 give index 1, hence 100.
        std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(m_sampleCount));
        m_extraPerCellUs = std::min(sorted[m_sampleCount / 2], kMaxExtraPerCellUs);
    }
    // Kept even when no sample was taken, so that the next frame has a start to measure from.
    m_lastFrameAt = at;
    m_inStep = true;
}
