/*
 * Keeps the latest frames in a vector that grows to its capacity and then overwrites its oldest
 * slot. Sequence numbers start at 1 and fix each frame's slot, so readers compute positions
 * instead of searching. One mutex covers each whole call, so a long CopySince holds up Add, while
 * CopyNext holds it up for one frame.
 */
#include "engine/frame_history.h"

#include <algorithm>

FrameHistory::FrameHistory(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}

std::uint64_t FrameHistory::Add(const MeasuredFrame& frame) {
    std::lock_guard lock(m_mutex);
    const std::uint64_t sequence = ++m_newest;
    const std::size_t slot = static_cast<std::size_t>((sequence - 1) % m_capacity);
    // While filling, slot equals the vector's size, so the appended frame lands there.
    if (m_frames.size() < m_capacity) {
        m_frames.push_back(frame);
    } else {
        m_frames[slot] = frame;
    }
    m_frames[slot].sequence = sequence;
    return sequence;
}

std::uint64_t FrameHistory::CopySince(std::uint64_t after, std::vector<MeasuredFrame>& frames, std::size_t limit) const {
    std::lock_guard lock(m_mutex);
    if (after >= m_newest || limit == 0) return std::max(after, m_newest);
    const std::uint64_t oldestHeld = m_newest - m_frames.size() + 1;
    std::uint64_t first = std::max(after + 1, oldestHeld);
    // With newest 10 and limit 3, first becomes 8, giving 8, 9 and 10.
    if (m_newest - first + 1 > limit) first = m_newest - limit + 1;
    for (std::uint64_t sequence = first; sequence <= m_newest; ++sequence) {
        frames.push_back(m_frames[static_cast<std::size_t>((sequence - 1) % m_capacity)]);
    }
    return m_newest;
}

bool FrameHistory::CopyNext(std::uint64_t after, MeasuredFrame& frame) const {
    std::lock_guard lock(m_mutex);
    if (after >= m_newest) return false;
    const std::uint64_t oldestHeld = m_newest - m_frames.size() + 1;
    const std::uint64_t sequence = std::max(after + 1, oldestHeld);
    frame = m_frames[static_cast<std::size_t>((sequence - 1) % m_capacity)];
    return true;
}

std::uint64_t FrameHistory::NewestSequence() const {
    std::lock_guard lock(m_mutex);
    return m_newest;
}
