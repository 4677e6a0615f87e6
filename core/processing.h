#pragma once

#include "core/value_matrix.h"

// The parameters of the per-tick value processing.
struct ProcessingParameters {
    int thresh = 0;   // T: half width of the band around the baseline
    int stretch = 1;  // S: gain applied to differences
    int filt = 1;     // F: filter depth; a depth below 1 is used as 1
};

// The display value of a cell that has not moved from its baseline.
inline constexpr int kUntouchedDisplayLevel = 500;

// Starts the filter of rows 0..rowEnd-1 and columns 0..colEnd-1 (limited to the matrix) at the
// untouched level, for a baseline just taken: from 0 it would take frames to rise to 500 (250,
// 375, 437, ...), showing phantom touches on the way. The rest of the matrix is kept.
void StartFilterAtUntouchedLevel(int rowEnd, int colEnd, ValueMatrix& filterState);

// One tick's processing over rows 0..rowEnd-1 and columns 0..colEnd-1 (limited to the matrix):
// filters raw into filterState and writes display. With a baseline in force the display is the
// filtered difference from it, centred on 500; without, the filtered raw value shaped around the
// baseline matrix (zero once cleared). Computed without overflow: exact wherever 32-bit
// arithmetic would not overflow, otherwise saturated to the int range.
void ProcessValues(const ValueMatrix& raw, const ValueMatrix& baseline, bool calibrated,
                   const ProcessingParameters& parameters, int rowEnd, int colEnd,
                   ValueMatrix& filterState, ValueMatrix& display);
