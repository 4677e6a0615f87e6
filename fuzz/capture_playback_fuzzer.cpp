// A capture file as anyone may hand one over, read by the capture reader and, when it reads,
// played back frame for frame: every frame is given once, in order, at times that never go back
// and never wait longer than the longest gap allows, whatever its time stamps hold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_input.h"
#include "recording/capture_file.h"
#include "sim/playback_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the speed; the rest is the file.
    if (size == 0) return 0;
    const double speeds[] = {PlaybackValues::kLeastSpeed, 1.0, PlaybackValues::kMostSpeed, -1.0, 1e300};
    const double speed = speeds[data[0] % 5];
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    CaptureReadError error;
    const std::optional<Recording> recording = ReadCapture(in, error);
    if (!recording) {
        FUZZ_CHECK(error.line >= 1);
        return 0;
    }
    FUZZ_CHECK(!recording->frames.empty());

    const RecordedTimeline timeline(*recording);
    FUZZ_CHECK(timeline.times.size() == recording->frames.size());
    FUZZ_CHECK(timeline.times.front() == 0);
    for (std::size_t i = 1; i < timeline.times.size(); ++i) {
        const std::int64_t gap = timeline.times[i] - timeline.times[i - 1];
        FUZZ_CHECK(gap >= 0 && gap <= RecordedTimeline::kLongestGapMicros);
    }

    PlaybackValues playback(*recording);
    playback.SetSpeed(speed);
    const double longestWait = RecordedTimeline::kLongestGapMicros * 1e-6 / PlaybackValues::kLeastSpeed;
    double now = 1000.0;
    ValueMatrix cells{};
    for (std::size_t i = 0; i < recording->frames.size(); ++i) {
        const std::optional<double> due = playback.NextFrameDue(now);
        FUZZ_CHECK(due && std::isfinite(*due));
        FUZZ_CHECK(*due >= now - 1e-9 || i > 0);
        FUZZ_CHECK(*due <= now + longestWait + 1e-6);
        now = std::max(now, *due);
        playback.Measure(BoardSettings{}, now, cells);
        FUZZ_CHECK(cells == recording->frames[i].raw);
        FUZZ_CHECK(playback.Position() == i);
    }
    // The end: paused, no frame more.
    FUZZ_CHECK(playback.Paused());
    FUZZ_CHECK(!playback.NextFrameDue(now + 1.0));
    FUZZ_CHECK(playback.FramesPlayed() == recording->frames.size());
    return 0;
}
