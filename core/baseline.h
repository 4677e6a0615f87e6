#pragma once

#include "core/value_matrix.h"

// A calibration averages this many frames.
inline constexpr int kCalibrationPasses = 20;

// Folds one frame into the baseline over rows 0..rowEnd-1 and columns 0..colEnd-1 (limited to
// the matrix): pass 1 (or any pass number below it) takes the raw values, later passes
// Z = (5 Z + M) / 6, truncated toward zero and computed without overflow.
void AccumulateBaseline(int pass, const ValueMatrix& raw, int rowEnd, int colEnd, ValueMatrix& baseline);

// How far each cell moved during a calibration: its lowest and highest raw value over the frames
// added so far, over rows 0..rowEnd-1 and columns 0..colEnd-1 as given to the first Add.
class CalibrationSpread {
public:
    // Takes one frame in; the first sets the rectangle.
    void Add(const ValueMatrix& raw, int rowEnd, int colEnd);
    // Whether a cell moved by more than noise allows: by more than kCalibrationNoiseAllowance
    // from its lowest to its highest value. A finger put down, lifted or moved during the frames
    // does; a finger held perfectly still throughout does not.
    bool Touched() const;
    // The largest move of any cell, 0 before two frames.
    long long LargestMove() const;

private:
    ValueMatrix m_lowest{};
    ValueMatrix m_highest{};
    int m_rowEnd = 0;
    int m_colEnd = 0;
    bool m_started = false;
};

// Untouched cells move a few counts from frame to frame; a move as large as a touch's minimum
// weight (40) would show as a touch, so a baseline that holds one is not an untouched panel.
inline constexpr int kCalibrationNoiseAllowance = 40;

// Sets the baseline of rows 0..rowEnd-1 and columns 0..colEnd-1 to zero; the rest is kept.
void ClearBaseline(int rowEnd, int colEnd, ValueMatrix& baseline);
