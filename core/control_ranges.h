#pragma once

#include "core/register_set.h"

// The ranges within which the main window's controls hold the settings.
struct ControlRange {
    int min = 0;
    int max = 0;
};

inline constexpr ControlRange kScanRangeChoice{1, 10};  // a choice "0".."9" gives 1..10
inline constexpr ControlRange kPwriChoice{0, 1};
inline constexpr ControlRange kSinfSlider{0, 7};
inline constexpr ControlRange kSinaSlider{0, 63};
inline constexpr ControlRange kPcoSlider{0, 1024};
inline constexpr ControlRange kDacrefSlider{0, 15};
inline constexpr ControlRange kGcoSlider{0, 7};
inline constexpr ControlRange kUpdateRateSlider{1, 5000};  // milliseconds
// The wait times reach the board in 12 bits: beyond this range they would wrap.
inline constexpr ControlRange kWaitTimeField{0, 4095};
// The processing parameters: a band wider than a 10-bit value hides every change, a stretch or a
// filter depth of 0 freezes the display, and larger ones only saturate it.
inline constexpr ControlRange kThresholdField{0, 1023};
inline constexpr ControlRange kStretchField{1, 100};
inline constexpr ControlRange kFilterField{1, 100};

// The value within the range nearest to value.
int LimitTo(const ControlRange& range, int value);

// Limits every setting to the range of the control that holds it, as the controls do when a preset
// sets them: a choice or a slider cannot show more, and a text field's number is used limited.
void LimitToControls(RegisterSet& registers);
