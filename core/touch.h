#pragma once

#include <array>

#include "core/value_matrix.h"

// The level of an untouched cell: a cell's weight is 500 minus its value, and zero for a cell at
// or above this level, so that every touch lies inside the scan range.
inline constexpr int kNeutralLevel = 500;
// A touch exists only where the strongest weight is greater than this.
inline constexpr int kTouchThreshold = 40;
// Pixels per matrix index in the touch panel.
inline constexpr int kTouchPixelsPerCell = 100;

// The touch marker: a circle of this diameter whose bounding box starts this far up and left
// of the touch position.
inline constexpr int kTouchMarkerSize = 40;
inline constexpr int kTouchMarkerInset = 10;

// A touch position in touch panel pixels: 100 x the weighted mean column (x) and row (y),
// truncated toward zero.
struct TouchPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TouchPoint&) const = default;
};

// The top-left corner of the marker's bounding box, (x - 10, y - 10), saturated to the int
// range so that a far-off position cannot overflow.
TouchPoint TouchMarkerCorner(const TouchPoint& touch);

// The touches found in one matrix: 0, 1 or 2 positions, peak first, each inside the scan range.
struct TouchResult {
    int count = 0;
    std::array<TouchPoint, 2> points{};
};

// Finds no touch, one touch or two separate touches in the scan range (1-based, inclusive,
// in the display operations' argument order), limited to the matrix. One touch is the weighted
// mean of the whole range; each of two touches is the weighted mean of the 3 x 3 block around
// it, moved inward at the range's border and clipped to ranges narrower than three cells.
// Only cells inside the range are read.
TouchResult LocateTouches(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values);
