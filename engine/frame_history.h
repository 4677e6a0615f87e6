#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/engine_types.h"

// The frames the engine measured lately, every one, for windows that show values over time or
// statistics over the last frames, and for a recording. The engine's thread adds; any thread
// copies, a frame at a time, so that a reader holds up the engine for one frame's copy at most.
// Bounded: the oldest frame gives way to a new one.
class FrameHistory {
public:
    // About 16 s of frames at 1000 frames/s, 21 MB when full.
    static constexpr std::size_t kDefaultCapacity = 16384;

    explicit FrameHistory(std::size_t capacity = kDefaultCapacity);

    // Keeps a copy of the frame and returns its sequence number: 1 for the first, then one more
    // for each.
    std::uint64_t Add(const MeasuredFrame& frame);

    // Appends to frames the held frames with a sequence number above after, oldest first, at most
    // limit of them (the newest ones when more are held). Returns the newest sequence number
    // held, or after when there is none newer.
    std::uint64_t CopySince(std::uint64_t after, std::vector<MeasuredFrame>& frames,
                            std::size_t limit = kDefaultCapacity) const;
    // Copies into frame the oldest frame held with a sequence number above after, holding the
    // lock for that one copy; false when none is newer. A reader keeps its own position, the
    // sequence number of the frame it took last (a gap to the next one counts the frames the
    // history gave way to), and reads on up to the newest number it saw when it began, so that
    // it never copies the whole history at once nor runs on behind a writer.
    bool CopyNext(std::uint64_t after, MeasuredFrame& frame) const;
    // The newest sequence number given, 0 before the first frame.
    std::uint64_t NewestSequence() const;
    std::size_t Capacity() const { return m_capacity; }

private:
    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::vector<MeasuredFrame> m_frames;  // a ring once full: the frame of sequence s is at (s - 1) % capacity
    std::uint64_t m_newest = 0;
};
