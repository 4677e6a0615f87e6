// Settings limited to the ranges of the controls that hold them.
#include <gtest/gtest.h>

#include <climits>

#include "core/control_ranges.h"

namespace {

// Most high values lie just one step above their limit, and a few lie at INT_MAX or INT_MIN, so
// both an off-by-one limit and an overflow would show.
TEST(ControlRanges, EverySettingIsLimitedToItsControlsRange) {
    RegisterSet high;
    high.COLSTART = high.ROWSTART = high.COLEND = high.ROWEND = 11;
    high.PWRI = 2;
    high.SINF = 8;
    high.SINA = 100;
    high.PCO = 1025;
    high.DACREF = 16;
    high.GCO = INT_MAX;
    high.updateRate = 5001;
    high.WAITCOL = high.WAITROW = 9999;
    high.thresh = high.stretch = high.filt = INT_MAX;
    // Copying the input first means that any field not overwritten below must come through
    // unchanged, as the comparison covers the whole set.
    RegisterSet expected = high;
    expected.COLSTART = expected.ROWSTART = expected.COLEND = expected.ROWEND = 10;
    expected.PWRI = 1;
    expected.SINF = 7;
    expected.SINA = 63;
    expected.PCO = 1024;
    expected.DACREF = 15;
    expected.GCO = 7;
    expected.updateRate = 5000;
    expected.WAITCOL = expected.WAITROW = 4095;
    expected.thresh = 1023;
    expected.stretch = expected.filt = 100;
    LimitToControls(high);
    EXPECT_EQ(high, expected);

    RegisterSet low;
    low.COLSTART = low.ROWSTART = low.COLEND = low.ROWEND = 0;
    low.PWRI = low.SINF = low.SINA = low.PCO = low.DACREF = low.GCO = -1;
    low.updateRate = 0;
    low.WAITCOL = low.WAITROW = low.thresh = low.stretch = low.filt = INT_MIN;
    expected = low;
    // Lower limits differ: scan limits, update rate, stretch and filt stop at 1, the other
    // settings at 0.
    expected.COLSTART = expected.ROWSTART = expected.COLEND = expected.ROWEND = 1;
    expected.PWRI = expected.SINF = expected.SINA = expected.PCO = expected.DACREF = expected.GCO = 0;
    expected.updateRate = 1;
    expected.WAITCOL = expected.WAITROW = expected.thresh = 0;
    expected.stretch = expected.filt = 1;
    LimitToControls(low);
    EXPECT_EQ(low, expected);

    RegisterSet defaults;
    // Limiting must leave a default set as it is. A default moved outside its range fails here.
    LimitToControls(defaults);
    EXPECT_EQ(defaults, RegisterSet{}) << "the controls' initial state is inside every range";
}

}  // namespace
