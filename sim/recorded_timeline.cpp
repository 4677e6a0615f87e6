#include "sim/recorded_timeline.h"

#include <algorithm>

namespace {

// The time from one stamp to the next, limited to 0..longest; computed without overflow for any
// two int64 values.
std::int64_t Gap(std::int64_t from, std::int64_t to, std::int64_t longest) {
    if (to <= from) return 0;
    const std::uint64_t gap = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    return static_cast<std::int64_t>(std::min<std::uint64_t>(gap, static_cast<std::uint64_t>(longest)));
}

}  // namespace

RecordedTimeline::RecordedTimeline(const Recording& recording) {
    times.reserve(std::max<std::size_t>(recording.frames.size(), 1));
    frames.reserve(std::max<std::size_t>(recording.frames.size(), 1));
    std::int64_t played = 0;
    // The last stamp that moved the time line: a stamp going back is measured from it.
    std::int64_t latest = recording.frames.empty() ? 0 : recording.frames.front().timeMicros;
    for (const CaptureFrame& frame : recording.frames) {
        // Each gap is at most kLongestGapMicros, so the sum stays far from the int64 limit for
        // any number of frames a memory can hold.
        played += Gap(latest, frame.timeMicros, kLongestGapMicros);
        latest = std::max(latest, frame.timeMicros);
        times.push_back(played);
        frames.push_back(frame.raw);
    }
    if (frames.empty()) {
        times.push_back(0);
        frames.push_back(ValueMatrix{});
    }
}
