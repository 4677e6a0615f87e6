#include "sim/replay_source.h"

#include <algorithm>
#include <cmath>

ReplayValues::ReplayValues(const Recording& recording) : m_timeline(recording) {
    std::vector<std::int64_t> gaps;
    const std::vector<std::int64_t>& times = m_timeline.times;
    for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    if (!gaps.empty()) {
        std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
        m_gap = gaps[gaps.size() / 2];
    }
    m_round = std::max<std::int64_t>(times.back() + m_gap, 1);
}

void ReplayValues::Measure(const BoardSettings&, double boardTimeSeconds, ValueMatrix& cells) {
    if (!m_started) {
        m_started = true;
        m_startSeconds = boardTimeSeconds;
    }
    const double elapsedMicros = std::max((boardTimeSeconds - m_startSeconds) * 1e6, 0.0);
    // Nearest frame: the last one at most half a gap past the place in the round; past the round's
    // end that is the first frame of the next round.
    const double target = std::fmod(elapsedMicros, static_cast<double>(m_round)) + static_cast<double>(m_gap) / 2;
    size_t index = 0;
    if (target < static_cast<double>(m_round)) {
        const auto earlier = [](double time, std::int64_t recorded) { return time < static_cast<double>(recorded); };
        const auto after = std::upper_bound(m_timeline.times.begin(), m_timeline.times.end(), target, earlier);
        index = static_cast<size_t>(std::max<std::ptrdiff_t>(after - m_timeline.times.begin() - 1, 0));
    }
    cells = m_timeline.frames[index];
}
