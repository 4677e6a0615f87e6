#include "sim/playback_values.h"

#include <algorithm>
#include <cmath>

PlaybackValues::PlaybackValues(const Recording& recording) : m_timeline(recording) {}

void PlaybackValues::Measure(const BoardSettings&, double boardTimeSeconds, ValueMatrix& cells) {
    std::lock_guard lock(m_mutex);
    const double elapsed = m_started ? std::max(boardTimeSeconds - m_lastBoardSeconds, 0.0) : 0.0;
    m_started = true;
    m_lastBoardSeconds = boardTimeSeconds;
    if (!m_paused) {
        m_micros += elapsed * 1e6 * m_speed;
        // The last frame whose time has come.
        const std::vector<std::int64_t>& times = m_timeline.times;
        const auto after = std::upper_bound(times.begin() + static_cast<std::ptrdiff_t>(m_index), times.end(), m_micros,
                                            [](double time, std::int64_t at) { return time < static_cast<double>(at); });
        m_index = static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - times.begin() - 1, 0));
        if (m_index + 1 >= m_timeline.frames.size()) m_paused = true;
    }
    cells = m_timeline.frames[m_index];
}

std::size_t PlaybackValues::Position() const {
    std::lock_guard lock(m_mutex);
    return m_index;
}

bool PlaybackValues::Paused() const {
    std::lock_guard lock(m_mutex);
    return m_paused;
}

double PlaybackValues::Speed() const {
    std::lock_guard lock(m_mutex);
    return m_speed;
}

void PlaybackValues::SetPaused(bool paused) {
    std::lock_guard lock(m_mutex);
    // Playing on from the end starts again from the first frame.
    if (!paused && m_index + 1 >= m_timeline.frames.size() && m_timeline.frames.size() > 1) {
        m_index = 0;
        m_micros = 0.0;
    }
    m_paused = paused;
}

void PlaybackValues::Step() {
    std::lock_guard lock(m_mutex);
    m_paused = true;
    m_index = std::min(m_index + 1, m_timeline.frames.size() - 1);
    m_micros = static_cast<double>(m_timeline.times[m_index]);
}

void PlaybackValues::Seek(std::size_t frame) {
    std::lock_guard lock(m_mutex);
    m_index = std::min(frame, m_timeline.frames.size() - 1);
    m_micros = static_cast<double>(m_timeline.times[m_index]);
}

void PlaybackValues::SetSpeed(double speed) {
    std::lock_guard lock(m_mutex);
    m_speed = std::isfinite(speed) ? std::clamp(speed, kLeastSpeed, kMostSpeed) : 1.0;
}
