#pragma once

#include <cstdint>
#include <vector>

#include "core/value_matrix.h"
#include "recording/capture_file.h"
#include "sim/interface_board.h"
#include "sim/recorded_timeline.h"

// Plays a capture back as the board's measured values, at the recorded pace: a frame the board
// measures at board time t, counted from the first frame it measures, gets the raw values of the
// recorded frame nearest to t on the recording's time line. After its last frame the recording
// starts again, one usual frame gap later, for as long as the board measures; the board's clock
// runs on while it stands idle, and so does the recording.
class ReplayValues : public ValueSource {
public:
    // The recording has at least one frame (ReadCapture gives no other).
    explicit ReplayValues(const Recording& recording);

    void Measure(const BoardSettings& settings, double boardTimeSeconds, ValueMatrix& cells) override;

    // From the first frame to the first frame of the next round, in microseconds (at least 1).
    std::int64_t RoundMicros() const { return m_round; }

private:
    const RecordedTimeline m_timeline;
    std::int64_t m_gap = 0;    // the usual time between two frames (the median)
    std::int64_t m_round = 1;
    bool m_started = false;
    double m_startSeconds = 0.0;
};
