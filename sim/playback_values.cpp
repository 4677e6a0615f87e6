/*
 * Schedules recorded frames on the board's clock. NextFrameDue ties the next frame to the board
 * time of the call and derives later due times from that anchor; Measure then hands the frame out
 * and advances. Pausing, stepping and seeking drop the anchor, so the next due frame starts a new
 * schedule.
 */
#include "sim/playback_values.h"

#include <algorithm>
#include <cmath>

PlaybackValues::PlaybackValues(const Recording& recording) : m_timeline(recording) {}

std::optional<double> PlaybackValues::NextFrameDue(double boardNowSeconds) {
    std::lock_guard lock(m_mutex);
    // Dropping the anchor while idle keeps the idle time from counting as delay to catch up on.
    if (m_next >= m_timeline.frames.size() || (m_paused && !m_oneFrame)) {
        m_anchored = false;
        return std::nullopt;
    }
    if (!m_anchored) {
        m_anchored = true;
        m_anchorSeconds = boardNowSeconds;
        m_anchorMicros = m_timeline.times[m_next];
    }
    if (m_oneFrame) return m_anchorSeconds;
    // Anchored at 10 s, a frame recorded 400000 µs after the anchor frame is due at 10.2 s at
    // speed 2.
    const double recorded = static_cast<double>(m_timeline.times[m_next] - m_anchorMicros) * 1e-6;
    return m_anchorSeconds + recorded / m_speed;
}

void PlaybackValues::Measure(const BoardSettings&, double boardTimeSeconds, ValueMatrix& cells) {
    std::lock_guard lock(m_mutex);
    const std::size_t last = m_timeline.frames.size() - 1;
    // The board asked when the frame is due first; a pause that came in between lets this one go.
    const std::size_t frame = std::min(m_next, last);
    cells = m_timeline.frames[frame];
    m_shown = frame;
    m_next = frame + 1;
    ++m_played;
    m_lastGivenSeconds = boardTimeSeconds;
    if (m_oneFrame) {
        m_oneFrame = false;
        m_anchored = false;
    }
    // m_next stays one past the last frame, which is how AtEnd and SetPaused recognise the end.
    if (m_next > last) {
        m_paused = true;
        m_anchored = false;
    }
}

std::size_t PlaybackValues::Position() const {
    std::lock_guard lock(m_mutex);
    return m_oneFrame ? m_next : m_shown;
}

std::uint64_t PlaybackValues::FramesPlayed() const {
    std::lock_guard lock(m_mutex);
    return m_played;
}

bool PlaybackValues::Paused() const {
    std::lock_guard lock(m_mutex);
    return m_paused;
}

bool PlaybackValues::AtEnd() const {
    std::lock_guard lock(m_mutex);
    return m_next >= m_timeline.frames.size();
}

double PlaybackValues::Speed() const {
    std::lock_guard lock(m_mutex);
    return m_speed;
}

void PlaybackValues::SetPaused(bool paused) {
    std::lock_guard lock(m_mutex);
    if (!paused && m_next >= m_timeline.frames.size()) m_next = 0;
    m_paused = paused;
    m_oneFrame = false;
    m_anchored = false;
}

void PlaybackValues::Step() {
    std::lock_guard lock(m_mutex);
    m_paused = true;
    m_oneFrame = m_next < m_timeline.frames.size();
    m_anchored = false;
}

void PlaybackValues::Seek(std::size_t frame) {
    std::lock_guard lock(m_mutex);
    m_next = std::min(frame, m_timeline.frames.size() - 1);
    m_shown = m_next;
    // While playing this stays false, and playback simply continues from the new frame.
    m_oneFrame = m_paused;
    m_anchored = false;
}

void PlaybackValues::SetSpeed(double speed) {
    std::lock_guard lock(m_mutex);
    // std::clamp would pass NaN through, so non-finite speeds become 1.0 first.
    m_speed = std::isfinite(speed) ? std::clamp(speed, kLeastSpeed, kMostSpeed) : 1.0;
    // The next frame keeps its gap from the last one given, at the new speed.
    if (m_anchored && m_next > 0 && m_next < m_timeline.frames.size() && m_lastGivenSeconds >= m_anchorSeconds) {
        // Re-anchoring on the last given frame leaves elapsed time unscaled: given at 5 s, with
        // the next recorded 100000 µs later, speed 2 makes that due at 5.05 s.
        m_anchorSeconds = m_lastGivenSeconds;
        m_anchorMicros = m_timeline.times[m_next - 1];
    }
}
