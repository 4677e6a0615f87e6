/*
 * Builds a per-cell baseline from successive raw frames and tracks how far the cells moved
 * meanwhile. The two are independent: the baseline is a running weighted mean in the caller's
 * matrix, while CalibrationSpread keeps its own extremes to judge whether the frames were quiet.
 */
#include "core/baseline.h"

#include <algorithm>

#include "core/cell_range.h"

void AccumulateBaseline(int pass, const ValueMatrix& raw, int rowEnd, int colEnd, ValueMatrix& baseline) {
    const CellRange cells = LeadingCells(colEnd, rowEnd);
    for (int row = cells.firstRow; row < cells.endRow; ++row) {
        for (int col = cells.firstCol; col < cells.endCol; ++col) {
            if (pass <= 1) {
                baseline[row][col] = raw[row][col];
            } else {
                // 5 Z + M needs 64 bits; the quotient lies between Z and M, so it fits an int again.
                const long long sum = 5LL * baseline[row][col] + raw[row][col];
                // With a baseline of 100, a raw 106 gives 606 / 6 = 101, but 105 gives 605 / 6 =
                // 100: truncation drops a rise of less than 6.
                baseline[row][col] = static_cast<int>(sum / 6);
            }
        }
    }
}

void ClearBaseline(int rowEnd, int colEnd, ValueMatrix& baseline) {
    const CellRange cells = LeadingCells(colEnd, rowEnd);
    for (int row = cells.firstRow; row < cells.endRow; ++row) {
        for (int col = cells.firstCol; col < cells.endCol; ++col) baseline[row][col] = 0;
    }
}

void CalibrationSpread::Add(const ValueMatrix& raw, int rowEnd, int colEnd) {
    if (!m_started) {
        const CellRange cells = LeadingCells(colEnd, rowEnd);
        m_rowEnd = cells.endRow;
        m_colEnd = cells.endCol;
        // Both extremes start from the first frame, so one frame alone gives a move of 0.
        m_lowest = raw;
        m_highest = raw;
        m_started = true;
        return;
    }
    for (int row = 0; row < m_rowEnd; ++row) {
        for (int col = 0; col < m_colEnd; ++col) {
            m_lowest[row][col] = std::min(m_lowest[row][col], raw[row][col]);
            m_highest[row][col] = std::max(m_highest[row][col], raw[row][col]);
        }
    }
}

long long CalibrationSpread::LargestMove() const {
    long long largest = 0;
    for (int row = 0; row < m_rowEnd; ++row) {
        for (int col = 0; col < m_colEnd; ++col) {
            // The difference of two ints needs 33 bits.
            largest = std::max(largest, static_cast<long long>(m_highest[row][col]) - m_lowest[row][col]);
        }
    }
    return largest;
}

// The allowance itself still passes: a cell ranging from 980 to 1020 is untouched, one reaching
// 1021 is touched.
bool CalibrationSpread::Touched() const { return LargestMove() > kCalibrationNoiseAllowance; }
