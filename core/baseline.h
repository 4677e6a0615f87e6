#pragma once

#include "core/value_matrix.h"

// A calibration averages this many frames.
inline constexpr int kCalibrationPasses = 20;

// Folds one frame into the baseline over rows 0..rowEnd-1 and columns 0..colEnd-1 (limited to
// the matrix): pass 1 (or any pass number below it) takes the raw values, later passes
// Z = (5 Z + M) / 6, truncated toward zero and computed without overflow.
void AccumulateBaseline(int pass, const ValueMatrix& raw, int rowEnd, int colEnd, ValueMatrix& baseline);

// Sets the baseline of rows 0..rowEnd-1 and columns 0..colEnd-1 to zero; the rest is kept.
void ClearBaseline(int rowEnd, int colEnd, ValueMatrix& baseline);
