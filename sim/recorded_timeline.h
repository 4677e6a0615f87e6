#pragma once

#include <cstdint>
#include <vector>

#include "core/value_matrix.h"
#include "recording/capture_file.h"

// A recording's raw values on its own time line, as the sources that play it back read them.
struct RecordedTimeline {
    // The recording has at least one frame (ReadCapture gives no other); an empty one still gives
    // one frame of zeros, so that a player always has a frame to show.
    explicit RecordedTimeline(const Recording& recording);

    std::vector<std::int64_t> times;  // microseconds from the first frame, never decreasing
    std::vector<ValueMatrix> frames;
};
