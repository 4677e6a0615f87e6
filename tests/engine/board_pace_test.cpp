// The board's pace learnt from its frames' arrival.
#include <gtest/gtest.h>

#include "core/frame_timing.h"
#include "engine/board_pace.h"

namespace {

using std::chrono::microseconds;

// The whole matrix at the default waits: 5.1 ms of scan and three reports of 1 ms each on the
// wire; the formula allows 2 ms a report, 11.1 ms a frame.
TEST(BoardPaceTest, LearnsTheExtraTimePerCellAndIgnoresALateWakeUp) {
    const RegisterSet whole;
    BoardPace pace;
    EXPECT_EQ(pace.FrameTime(whole), microseconds(11100)) << "the formula until a frame came";

    Clock::TimePoint at{};
    pace.Started(at);
    // 150 us more per cell: a frame every 8.1 + 15 ms.
    for (int frame = 0; frame < 5; ++frame) pace.FrameEnded(whole, at += microseconds(23100));
    pace.FrameEnded(whole, at += microseconds(60000));  // read late
    pace.FrameEnded(whole, at += microseconds(1000));   // then at once
    EXPECT_EQ(pace.FrameTime(whole), microseconds(11100 + 15000));

    // The extra time is the converter's: a 4 x 4 range takes 16 cells' worth of it.
    RegisterSet small;
    small.ROWEND = small.COLEND = 4;
    EXPECT_EQ(pace.FrameTime(small), microseconds(FrameTimeMicroseconds(small) + 16 * 150));

    // Frames lost in between say nothing about the period.
    pace.LoseStep();
    pace.FrameEnded(whole, at += microseconds(500000));
    EXPECT_EQ(pace.FrameTime(whole), microseconds(11100 + 15000));
}

TEST(BoardPaceTest, ABoardAsFastAsTheFormulaIsNeverTakenAsFaster) {
    const RegisterSet whole;
    BoardPace pace;
    Clock::TimePoint at{};
    pace.Started(at);
    for (int frame = 0; frame < 8; ++frame) pace.FrameEnded(whole, at += microseconds(5000));
    EXPECT_EQ(pace.FrameTime(whole), microseconds(11100));
}

}  // namespace
