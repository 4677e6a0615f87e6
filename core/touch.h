#pragma once

#include <array>

#include "core/value_matrix.h"

// The level of an untouched cell: a cell's weight is 500 minus its value.
inline constexpr int kNeutralLevel = 500;
// A touch exists only where the strongest weight is greater than this.
inline constexpr int kTouchThreshold = 40;
// Pixels per matrix index in the touch panel.
inline constexpr int kTouchPixelsPerCell = 100;

// A touch position in touch panel pixels: 100 x the weighted mean column (x) and row (y).
// The marker's 40 x 40 bounding box starts at (x - 10, y - 10).
struct TouchPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TouchPoint&) const = default;
};

// The touches found in one matrix: 0, 1 or 2 positions, peak first. A touch whose weights sum
// to zero has no position and is left out.
struct TouchResult {
    int count = 0;
    std::array<TouchPoint, 2> points{};
};

// Finds no touch, one touch or two separate touches in the scan range (1-based, inclusive,
// in the display operations' argument order). Only cells inside the range are read.
TouchResult LocateTouches(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values);
