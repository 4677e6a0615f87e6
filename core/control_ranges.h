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

// Limits every setting that a choice or a slider holds to that control's range, as the controls do
// when a preset sets them. The wait times and the processing parameters are text fields: they
// keep their values.
void LimitToControls(RegisterSet& registers);
