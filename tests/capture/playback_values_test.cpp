// A recording's time stamps as the playback reads them: whatever a file holds, every frame is
// played once, in order, and no wait is longer than the longest gap.
#include <gtest/gtest.h>

#include <limits>

#include "sim/playback_values.h"

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLongest = RecordedTimeline::kLongestGapMicros;

Recording Stamped(const std::vector<std::int64_t>& times) {
    Recording recording;
    for (size_t i = 0; i < times.size(); ++i) {
        CaptureFrame frame;
        frame.frame = i;
        frame.timeMicros = times[i];
        for (auto& row : frame.raw) row.fill(static_cast<int>(i));
        recording.frames.push_back(frame);
    }
    return recording;
}

TEST(RecordedTimeline, TimeStampsOfAnyKindGiveAPlayableTimeLine) {
    const struct {
        const char* name;
        std::vector<std::int64_t> stamps;
        std::vector<std::int64_t> played;
    } cases[] = {
        {"from zero", {0, 8100, 16200}, {0, 8100, 16200}},
        {"not from zero", {5000, 15000}, {0, 10000}},
        {"repeated", {0, 10, 10, 10, 20}, {0, 10, 10, 10, 20}},
        {"going back: as the frame before", {0, 100, 50, 200}, {0, 100, 100, 200}},
        {"a huge gap: the longest", {0, 10, 10 + 3600'000'000LL, 20 + 3600'000'000LL}, {0, 10, 10 + kLongest, 20 + kLongest}},
        {"the int64 limits", {kMin, kMax, kMin, kMax}, {0, kLongest, kLongest, kLongest}},
        {"negative", {-30, -20, 0}, {0, 10, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordedTimeline(Stamped(c.stamps)).times, c.played);
    }
}

// Frames played against a board clock that runs as the playback asks.
TEST(PlaybackValues, EachFramePlaysOnceAtItsTimeAndThePlaybackPausesAfterTheLast) {
    PlaybackValues playback(Stamped({0, 10000, 10000, 40000}));
    playback.SetSpeed(2.0);
    const double start = 7.0;  // the board's clock does not start at zero
    const double expected[] = {start, start + 0.005, start + 0.005, start + 0.020};
    ValueMatrix cells{};
    double now = start;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const std::optional<double> due = playback.NextFrameDue(now);
        ASSERT_TRUE(due);
        EXPECT_DOUBLE_EQ(*due, expected[k]);
        now = *due;
        playback.Measure(BoardSettings{}, now, cells);
        EXPECT_EQ(cells[2][3], k);
    }
    EXPECT_TRUE(playback.Paused());
    EXPECT_FALSE(playback.NextFrameDue(now + 10.0)) << "no frame after the last";
    EXPECT_EQ(playback.FramesPlayed(), 4u);

    // Played on from the end: from the first frame, at once.
    playback.SetPaused(false);
    EXPECT_EQ(playback.NextFrameDue(100.0), 100.0);
    playback.Measure(BoardSettings{}, 100.0, cells);
    EXPECT_EQ(cells[0][0], 0);

    // Paused, only a step gives a frame, and only one.
    playback.SetPaused(true);
    EXPECT_FALSE(playback.NextFrameDue(101.0));
    playback.Step();
    EXPECT_EQ(playback.Position(), 1u);
    EXPECT_EQ(playback.NextFrameDue(102.0), 102.0);
    playback.Measure(BoardSettings{}, 102.0, cells);
    EXPECT_EQ(cells[0][0], 1);
    EXPECT_FALSE(playback.NextFrameDue(103.0));
    // A seek while paused shows the frame sought.
    playback.Seek(3);
    EXPECT_EQ(playback.NextFrameDue(104.0), 104.0);
    playback.Measure(BoardSettings{}, 104.0, cells);
    EXPECT_EQ(cells[0][0], 3);
    EXPECT_FALSE(playback.NextFrameDue(105.0));
}

// A change of speed keeps the next frame's gap from the frame before, at the new speed.
TEST(PlaybackValues, ASpeedChangeScalesTheGapsToCome) {
    PlaybackValues playback(Stamped({0, 40000, 80000}));
    ValueMatrix cells{};
    ASSERT_EQ(playback.NextFrameDue(1.0), 1.0);
    playback.Measure(BoardSettings{}, 1.0, cells);
    EXPECT_DOUBLE_EQ(*playback.NextFrameDue(1.01), 1.04);
    playback.SetSpeed(4.0);
    EXPECT_DOUBLE_EQ(*playback.NextFrameDue(1.01), 1.01);
    playback.Measure(BoardSettings{}, 1.01, cells);
    EXPECT_DOUBLE_EQ(*playback.NextFrameDue(1.011), 1.02);
    playback.SetSpeed(100.0);
    EXPECT_EQ(playback.Speed(), PlaybackValues::kMostSpeed);
}

}  // namespace
