#include "core/touch.h"

#include <algorithm>
#include <cstdint>

#include "core/cell_range.h"
#include "core/wide_int.h"

namespace {

struct Cell {
    int row = 0;
    int col = 0;
};

// Values are arbitrary ints, so weights and their sums are kept in 64 bits: a weight needs 33
// bits and 100 of them, multiplied by an index and the pixel scale, stay far below 2^63.
// A cell at or above the untouched level weighs nothing: with negative weights, untouched cells
// a few counts above 500 pushed a weighted mean far off the panel.
std::int64_t Weight(int value) { return std::max<std::int64_t>(std::int64_t{kNeutralLevel} - value, 0); }

struct WeightSums {
    std::int64_t total = 0;
    std::int64_t byCol = 0;
    std::int64_t byRow = 0;

    void Add(int row, int col, std::int64_t weight) {
        total += weight;
        byCol += col * weight;
        byRow += row * weight;
    }
};

// The weighted mean position in pixels, or nothing when the weights cancel out.
bool MeanPosition(const WeightSums& sums, TouchPoint& point) {
    if (sums.total == 0) return false;
    point.x = SaturateToInt(WideInt{kTouchPixelsPerCell} * sums.byCol / sums.total);
    point.y = SaturateToInt(WideInt{kTouchPixelsPerCell} * sums.byRow / sums.total);
    return true;
}

// The centre of a touch's 3 x 3 block moves inward when the touch lies on the range's border;
// the first-side rule wins when both apply (a range one cell wide).
int BlockCentre(int index, int first, int end) {
    if (index == first) return index + 1;
    if (index == end - 1) return index - 1;
    return index;
}

// Sums the 3 x 3 block around a touch, clipped to the range so that a narrow range never reads
// beyond itself.
WeightSums BlockSums(const Cell& touch, const CellRange& range, const ValueMatrix& values) {
    const int centreRow = BlockCentre(touch.row, range.firstRow, range.endRow);
    const int centreCol = BlockCentre(touch.col, range.firstCol, range.endCol);
    const int firstRow = std::max(centreRow - 1, range.firstRow);
    const int endRow = std::min(centreRow + 2, range.endRow);
    const int firstCol = std::max(centreCol - 1, range.firstCol);
    const int endCol = std::min(centreCol + 2, range.endCol);
    WeightSums sums;
    for (int col = firstCol; col < endCol; ++col) {
        for (int row = firstRow; row < endRow; ++row) sums.Add(row, col, Weight(values[row][col]));
    }
    return sums;
}

bool Neighbours(const Cell& a, int row, int col) {
    return row - a.row <= 1 && a.row - row <= 1 && col - a.col <= 1 && a.col - col <= 1;
}

}  // namespace

TouchPoint TouchMarkerCorner(const TouchPoint& touch) {
    return {SaturateToInt(WideInt{touch.x} - kTouchMarkerInset), SaturateToInt(WideInt{touch.y} - kTouchMarkerInset)};
}

TouchResult LocateTouches(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values) {
    TouchResult result;
    const CellRange range = ScanCells(lastCol, lastRow, firstCol, firstRow);

    // Column by column, row by row; a later cell wins only with a strictly greater weight.
    std::int64_t peakWeight = 0;
    Cell peak;
    for (int col = range.firstCol; col < range.endCol; ++col) {
        for (int row = range.firstRow; row < range.endRow; ++row) {
            const std::int64_t weight = Weight(values[row][col]);
            if (weight > peakWeight) {
                peakWeight = weight;
                peak = {row, col};
            }
        }
    }
    if (peakWeight <= kTouchThreshold) return result;

    WeightSums all;
    std::int64_t secondWeight = 0;
    Cell second;
    for (int col = range.firstCol; col < range.endCol; ++col) {
        for (int row = range.firstRow; row < range.endRow; ++row) {
            const std::int64_t weight = Weight(values[row][col]);
            all.Add(row, col, weight);
            if (!Neighbours(peak, row, col) && weight > secondWeight) {
                secondWeight = weight;
                second = {row, col};
            }
        }
    }

    if (secondWeight > peakWeight / 2) {
        for (const Cell& touch : {peak, second}) {
            if (MeanPosition(BlockSums(touch, range, values), result.points[result.count])) ++result.count;
        }
    } else if (MeanPosition(all, result.points[0])) {
        result.count = 1;
    }
    return result;
}
