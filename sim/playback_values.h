#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "core/value_matrix.h"
#include "recording/capture_file.h"
#include "sim/interface_board.h"
#include "sim/recorded_timeline.h"

// Plays a recording as the board's measured values, frame for frame: the board measures each
// recorded frame once, in order, at its recorded time (RecordedTimeline) scaled by the speed,
// and no other frame. Behind on its schedule (a speed faster than the board can measure) it
// catches up as fast as the board measures. After the last frame it pauses; playing on from
// there starts again from the first frame. Paused, it gives no frame, except the one a Step or
// a Seek asks for. The board's thread measures; any thread controls.
class PlaybackValues : public ValueSource {
public:
    static constexpr double kLeastSpeed = 0.25;
    static constexpr double kMostSpeed = 4.0;

    // The recording has at least one frame (ReadCapture gives no other).
    explicit PlaybackValues(const Recording& recording);

    std::optional<double> NextFrameDue(double boardNowSeconds) override;
    void Measure(const BoardSettings& settings, double boardTimeSeconds, ValueMatrix& cells) override;

    std::size_t FrameTotal() const { return m_timeline.frames.size(); }
    // The recorded frame shown last, or the one a Step or Seek shows next, from 0.
    std::size_t Position() const;
    // Frames given to the board since the playback began.
    std::uint64_t FramesPlayed() const;
    bool Paused() const;
    // After the last frame: playing on starts again from the first.
    bool AtEnd() const;
    double Speed() const;

    // Playing on from the end starts again from the first frame.
    void SetPaused(bool paused);
    // Pauses, and gives the next recorded frame once (after the last, none).
    void Step();
    // Goes on from the frame, limited to the recording; paused, gives that frame once.
    void Seek(std::size_t frame);
    // Limited to kLeastSpeed..kMostSpeed; the frames to come keep their gaps at the new speed.
    void SetSpeed(double speed);

private:
    const RecordedTimeline m_timeline;
    mutable std::mutex m_mutex;
    std::size_t m_next = 0;   // the next frame to give
    std::size_t m_shown = 0;  // the frame given last
    std::uint64_t m_played = 0;
    bool m_paused = false;
    bool m_oneFrame = false;  // paused, yet the frame m_next is to be given (Step, Seek)
    double m_speed = 1.0;
    // The schedule: frame i is due at m_anchorSeconds + (times[i] - m_anchorMicros) / speed.
    // Set anew where the playback starts, goes on after a pause, a step or a seek.
    bool m_anchored = false;
    double m_anchorSeconds = 0.0;
    std::int64_t m_anchorMicros = 0;
    double m_lastGivenSeconds = 0.0;  // the board time of the frame given last
};
