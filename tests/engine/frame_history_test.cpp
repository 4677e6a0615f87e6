// The engine's history of measured frames: bounded, in order, and filled whatever the frame keeping.
#include "engine_fixture.h"

#include "core/baseline.h"
#include "engine/frame_history.h"
#include "engine/measurement_engine.h"

namespace {

std::vector<std::uint64_t> Sequences(const std::vector<MeasuredFrame>& frames) {
    std::vector<std::uint64_t> sequences;
    for (const MeasuredFrame& frame : frames) sequences.push_back(frame.sequence);
    return sequences;
}

TEST(FrameHistoryTest, CopiesTheFramesAfterASequenceNumberThatAreStillHeld) {
    FrameHistory history(4);
    for (int count = 1; count <= 6; ++count) {
        MeasuredFrame frame;
        frame.frameCount = count;
        EXPECT_EQ(history.Add(frame), static_cast<std::uint64_t>(count));
    }
    const struct {
        std::uint64_t after;
        std::size_t limit;
        std::vector<std::uint64_t> expected;
    } cases[] = {
        {0, 100, {3, 4, 5, 6}},  // the two oldest gave way
        {4, 100, {5, 6}},
        {6, 100, {}},
        {9, 100, {}},  // a reader ahead of the history (a new engine) gets nothing
        {0, 2, {5, 6}},  // a limit keeps the newest
        {0, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<MeasuredFrame> frames;
        const std::uint64_t newest = history.CopySince(c.after, frames, c.limit);
        EXPECT_EQ(Sequences(frames), c.expected) << "after " << c.after << " limit " << c.limit;
        EXPECT_EQ(newest, std::max<std::uint64_t>(c.after, 6));
        for (const MeasuredFrame& frame : frames) EXPECT_EQ(frame.frameCount, static_cast<int>(frame.sequence));
    }
}

TEST_F(SessionTest, EveryMeasuredFrameGoesIntoTheHistoryWithItsSettingsAndBaseline) {
    FrameHistory history;
    session.SetHistory(&history);
    values->last = ScriptedValues::Filled(480);
    session.Calibrate();
    RegisterSet registers;
    registers.COLEND = 4;
    session.SetRegisters(registers, 7);
    session.StartContinuous();
    for (int cycle = 0; cycle < 5; ++cycle) session.RunCycle();

    std::vector<MeasuredFrame> frames;
    history.CopySince(0, frames);
    ASSERT_EQ(Sequences(frames), (std::vector<std::uint64_t>{1, 2, 3, 4, 5})) << "calibration frames are not measurements";
    for (const MeasuredFrame& frame : frames) {
        EXPECT_EQ(frame.registers.COLEND, 4);
        EXPECT_EQ(frame.generation, 7u);
        EXPECT_TRUE(frame.calibrated);
        EXPECT_EQ(frame.baseline[0][0], 480);
        EXPECT_EQ(frame.raw[0][0], 480);
    }
}

}  // namespace
