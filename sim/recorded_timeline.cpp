#include "sim/recorded_timeline.h"

RecordedTimeline::RecordedTimeline(const Recording& recording) {
    const std::int64_t first = recording.frames.empty() ? 0 : recording.frames.front().timeMicros;
    for (const CaptureFrame& frame : recording.frames) {
        times.push_back(frame.timeMicros - first);
        frames.push_back(frame.raw);
    }
    if (frames.empty()) {
        times.push_back(0);
        frames.push_back(ValueMatrix{});
    }
}
