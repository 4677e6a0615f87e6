// A capture played back as the simulated board's measured values.
#include <gtest/gtest.h>

#include "sim/replay_source.h"

namespace {

// Frames recorded 10 ms apart, each holding its index in every cell.
Recording Recorded(int frames, std::int64_t firstMicros = 5000) {
    Recording recording;
    for (int i = 0; i < frames; ++i) {
        CaptureFrame frame;
        frame.frame = static_cast<std::uint64_t>(i);
        frame.timeMicros = firstMicros + 10000 * i;
        for (auto& row : frame.raw) row.fill(i);
        recording.frames.push_back(frame);
    }
    return recording;
}

struct PaceCase {
    double boardSeconds;  // after the first frame the board measures
    int frame;            // the recorded frame it gets
};

TEST(ReplayValues, GivesTheNearestRecordedFrameAndStartsAgainAfterTheLast) {
    ReplayValues replay(Recorded(3));
    EXPECT_EQ(replay.RoundMicros(), 30000) << "three frames and one gap";
    const double start = 42.0;  // the board's clock does not start at zero
    const PaceCase cases[] = {
        {0.0, 0},   {0.0049, 0}, {0.0051, 1}, {0.010, 1}, {0.0203, 2}, {0.0249, 2},
        {0.0251, 0}, {0.030, 0},  {0.041, 1}, {3.0, 0},   {3.0102, 1},
    };
    BoardSettings settings;
    ValueMatrix cells{};
    for (const PaceCase& c : cases) {
        replay.Measure(settings, start + c.boardSeconds, cells);
        EXPECT_EQ(cells[3][7], c.frame) << c.boardSeconds;
    }
}

TEST(ReplayValues, ASingleFrameIsPlayedForEver) {
    ReplayValues replay(Recorded(1));
    ValueMatrix cells{};
    for (const double t : {0.0, 0.5, 1e6}) {
        cells[0][0] = -1;
        replay.Measure(BoardSettings{}, t, cells);
        EXPECT_EQ(cells[0][0], 0);
    }
}

TEST(ReplayValues, FramesRecordedInOneBurstDoNotStopThePlay) {
    Recording recording = Recorded(4);
    for (CaptureFrame& frame : recording.frames) frame.timeMicros = 7;
    ReplayValues replay(recording);
    EXPECT_EQ(replay.RoundMicros(), 1);
    ValueMatrix cells{};
    replay.Measure(BoardSettings{}, 1.0, cells);
    replay.Measure(BoardSettings{}, 2.5, cells);
    EXPECT_EQ(cells[0][0], 3) << "the last of frames recorded at one time";
}

}  // namespace
