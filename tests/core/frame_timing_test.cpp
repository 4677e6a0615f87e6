// How long a frame takes on the board, and how long a frame read may wait for one.
#include <gtest/gtest.h>

#include "core/frame_timing.h"

namespace {

struct TimingCase {
    const char* name;
    RegisterSet registers;
    long long frameMicroseconds;
};

RegisterSet With(int waitCol, int waitRow, int colStart = 1, int rowStart = 1, int colEnd = 10, int rowEnd = 10) {
    RegisterSet r;
    r.WAITCOL = waitCol;
    r.WAITROW = waitRow;
    r.COLSTART = colStart;
    r.ROWSTART = rowStart;
    r.COLEND = colEnd;
    r.ROWEND = rowEnd;
    return r;
}

class FrameTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(FrameTiming, FollowsTheSettingsAsTheBoardReceivesThem) {
    const TimingCase& c = GetParam();
    EXPECT_EQ(FrameTimeMicroseconds(c.registers), c.frameMicroseconds);
    const int limit = FrameReadTimeLimitMs(c.registers);
    EXPECT_GE(limit * 1000LL, 2 * c.frameMicroseconds) << "a frame under way and a whole new one";
    EXPECT_LE(limit, 10000);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FrameTiming,
    testing::Values(
        // 10 rows x 1 + 100 cells x 5 steps of 10 us, three reports of 2 ms.
        TimingCase{"Defaults", RegisterSet{}, 10 * (10 * 1 + 100 * 5) + 3 * 2000},
        TimingCase{"LongestWaits", With(4095, 4095), 10 * (10 * 4095LL + 100 * 4095LL) + 3 * 2000},
        TimingCase{"FourByFour", With(5, 1, 1, 1, 4, 4), 10 * (4 * 1 + 16 * 5) + 2000},
        // Only 12 bits go out: 4096 is 0 on the wire, -1 is 4095.
        TimingCase{"WaitsAsSent", With(4096, 0, 1, 1, 1, 1), 2000},
        TimingCase{"NegativeWait", With(-1, 0, 1, 1, 1, 1), 10 * 4095 + 2000},
        TimingCase{"ReversedRangeCountsTheWholeMatrix", With(5, 1, 8, 1, 2, 10), 10 * (10 * 1 + 100 * 5) + 3 * 2000}),
    [](const testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The board's own pace, which the simulated board keeps: 1 ms a report.
TEST(BoardFrameRate, IsTheInverseOfTheScanAndTheReportsOnTheWire) {
    EXPECT_NEAR(BoardFrameRate(RegisterSet{}), 1e6 / 8100.0, 1e-9);           // 5.1 ms scan, 3 reports
    EXPECT_NEAR(BoardFrameRate(With(7, 1)), 1e6 / 10100.0, 1e-9);             // just below 100 frames/s
    EXPECT_NEAR(BoardFrameRate(With(0, 0, 1, 1, 4, 4)), 1000.0, 1e-9);        // 16 cells, one report, no wait
}

}  // namespace
