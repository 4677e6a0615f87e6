#pragma once

#include <cstdint>
#include <vector>

#include "core/value_matrix.h"
#include "recording/capture_file.h"

// A recording's raw values on the time line they are played on. The file's time stamps are
// taken as they come, whatever they hold: a time before the previous frame's (out of order, or
// at the far end of the int64 range) counts as that frame's time, frames of one time follow one
// another at once, and a gap longer than kLongestGapMicros is played as that long, so that a
// damaged or sparse file never holds the playback still for long.
struct RecordedTimeline {
    static constexpr std::int64_t kLongestGapMicros = 5'000'000;

    // The recording has at least one frame (ReadCapture gives no other); an empty one still gives
    // one frame of zeros, so that a player always has a frame to show.
    explicit RecordedTimeline(const Recording& recording);

    std::vector<std::int64_t> times;  // microseconds from the first frame, never decreasing
    std::vector<ValueMatrix> frames;
};
