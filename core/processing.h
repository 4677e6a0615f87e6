#pragma once

#include "core/value_matrix.h"

// The parameters of the per-tick value processing.
struct ProcessingParameters {
    int thresh = 0;   // T: half width of the band around the baseline
    int stretch = 1;  // S: gain applied to differences
    int filt = 1;     // F: filter depth; a depth below 1 is used as 1
};

// What frames are processed with besides the registers: the baseline (in force or not) and the
// display filter's state before the next frame. Restored to play a recording as it was measured.
struct ProcessingState {
    ValueMatrix baseline{};
    bool calibrated = false;
    ValueMatrix filterState{};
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

// A filter state from which ProcessValues turns this frame's raw values into the display values
// given: the state the filter stood at before a recorded frame, worked back from the frame. With a
// baseline in force the state after a frame is its display, so a recording played from the state
// before its first frame shows every frame's recorded display again. A cell whose display no
// state gives (it was processed otherwise) starts at the untouched level. Without a baseline the
// filtered raw value is not recorded: the state starts at the frame's raw values, as a filter
// settled there (exact at a filter depth of 1).
ValueMatrix FilterStateBefore(const ValueMatrix& raw, const ValueMatrix& baseline, bool calibrated,
                              const ValueMatrix& display, const ProcessingParameters& parameters, int rowEnd,
                              int colEnd);
