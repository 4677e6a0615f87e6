/*
 * Clamps settings in place, each field to its own control's range. Fields are limited
 * independently of one another: COLSTART 8 with COLEND 3 passes unchanged, so the scan range can
 * still be empty afterwards.
 */
#include "core/control_ranges.h"

#include <algorithm>

namespace {

void Limit(int& value, ControlRange range) { value = LimitTo(range, value); }

}  // namespace

// std::clamp requires min not to exceed max, which the ranges declared in the header meet.
int LimitTo(const ControlRange& range, int value) { return std::clamp(value, range.min, range.max); }

void LimitToControls(RegisterSet& registers) {
    Limit(registers.COLSTART, kScanRangeChoice);
    Limit(registers.ROWSTART, kScanRangeChoice);
    Limit(registers.COLEND, kScanRangeChoice);
    Limit(registers.ROWEND, kScanRangeChoice);
    Limit(registers.PWRI, kPwriChoice);
    Limit(registers.SINF, kSinfSlider);
    Limit(registers.SINA, kSinaSlider);
    Limit(registers.PCO, kPcoSlider);
    Limit(registers.DACREF, kDacrefSlider);
    Limit(registers.GCO, kGcoSlider);
    Limit(registers.updateRate, kUpdateRateSlider);
    Limit(registers.WAITCOL, kWaitTimeField);
    Limit(registers.WAITROW, kWaitTimeField);
    Limit(registers.thresh, kThresholdField);
    Limit(registers.stretch, kStretchField);
    Limit(registers.filt, kFilterField);
}
