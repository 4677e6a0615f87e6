// The engine's history of measured frames: bounded, in order, and filled whatever the frame keeping.
#include "engine_fixture.h"

#include <atomic>
#include <thread>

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

// A reader takes a frame at a time from its own position: the next one held, or the oldest held
// when the history gave way meanwhile.
TEST(FrameHistoryTest, AReaderTakesTheNextFrameFromItsOwnPosition) {
    FrameHistory history(4);
    MeasuredFrame frame;
    EXPECT_FALSE(history.CopyNext(0, frame)) << "nothing held";
    for (int count = 1; count <= 6; ++count) {
        MeasuredFrame added;
        added.frameCount = count;
        history.Add(added);
    }
    const struct {
        std::uint64_t after;
        bool found;
        std::uint64_t sequence;
    } cases[] = {{0, true, 3}, {2, true, 3}, {3, true, 4}, {5, true, 6}, {6, false, 0}, {99, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        frame = MeasuredFrame{};
        ASSERT_EQ(history.CopyNext(c.after, frame), c.found);
        if (!c.found) continue;
        EXPECT_EQ(frame.sequence, c.sequence);
        EXPECT_EQ(frame.frameCount, static_cast<int>(c.sequence));
    }
}

// The engine adds while a window reads (run it under ThreadSanitizer too): every frame read is
// whole, in order, and the frames it missed are exactly those the history gave way to.
TEST(FrameHistoryTest, AReaderWhileFramesAreAddedGetsWholeFramesInOrder) {
    FrameHistory history(64);
    constexpr int kFrames = 20000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int count = 1; count <= kFrames; ++count) {
            MeasuredFrame frame;
            frame.frameCount = count;
            for (auto& row : frame.raw) row.fill(count % 1000);
            frame.display = frame.raw;
            history.Add(frame);
        }
        done = true;
    });
    std::uint64_t position = 0;
    std::uint64_t read = 0;
    std::uint64_t skipped = 0;
    MeasuredFrame frame;
    bool torn = false;
    bool disordered = false;
    for (;;) {
        const bool finished = done.load();
        while (history.CopyNext(position, frame)) {
            if (frame.sequence <= position) disordered = true;
            skipped += frame.sequence - position - 1;
            position = frame.sequence;
            ++read;
            const int expected = static_cast<int>(frame.sequence % 1000);
            if (frame.frameCount != static_cast<int>(frame.sequence) || frame.raw[0][0] != expected ||
                frame.raw[9][9] != expected || frame.display[5][5] != expected) {
                torn = true;
            }
        }
        if (finished) break;
    }
    writer.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(disordered);
    EXPECT_EQ(position, static_cast<std::uint64_t>(kFrames));
    EXPECT_EQ(read + skipped, static_cast<std::uint64_t>(kFrames));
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
