#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/value_matrix.h"
#include "recording/capture_file.h"
#include "sim/interface_board.h"
#include "sim/recorded_timeline.h"

// Plays a recording as the board's measured values under the user's control: at a speed, paused,
// one frame at a time, or from any frame on. Each frame the board measures gets the raw values of
// the recorded frame at the playback's position, which moves with the board's clock times the
// speed. At the last frame the playback pauses. The board's thread measures; any thread controls.
class PlaybackValues : public ValueSource {
public:
    static constexpr double kLeastSpeed = 0.25;
    static constexpr double kMostSpeed = 4.0;

    // The recording has at least one frame (ReadCapture gives no other).
    explicit PlaybackValues(const Recording& recording);

    void Measure(const BoardSettings& settings, double boardTimeSeconds, ValueMatrix& cells) override;

    std::size_t FrameTotal() const { return m_timeline.frames.size(); }
    // The recorded frame the board measures now, from 0.
    std::size_t Position() const;
    bool Paused() const;
    double Speed() const;

    void SetPaused(bool paused);
    // Pauses on the next frame (the last stays).
    void Step();
    // Goes on from the frame, limited to the recording.
    void Seek(std::size_t frame);
    // Limited to kLeastSpeed..kMostSpeed.
    void SetSpeed(double speed);

private:
    const RecordedTimeline m_timeline;
    mutable std::mutex m_mutex;
    std::size_t m_index = 0;
    double m_micros = 0.0;  // the position on the recording's time line
    double m_speed = 1.0;
    bool m_paused = false;
    bool m_started = false;
    double m_lastBoardSeconds = 0.0;
};
