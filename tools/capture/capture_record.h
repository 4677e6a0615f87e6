#pragma once

#include <cstdint>

#include "engine/engine_types.h"
#include "recording/capture_file.h"

// A capture's record of a measured frame: its number, its time since the capture's first frame,
// the frames known lost since the frame before it, its values and the touches the touch panel
// locates in them. Shared by tq3620-capture and the Python module, so that both count alike.
class CaptureRecorder {
public:
    // before: the engine's loss counts when the capture starts (they count from the connection).
    explicit CaptureRecorder(const FrameLosses& before = {})
        : m_lostAtLastFrame(before.FramesLost()), m_noFrameCyclesAtLastFrame(before.cyclesWithoutFrame) {}

    // micros: the frame's time on the capture's clock.
    CaptureFrame Record(const MeasuredFrame& frame, std::int64_t micros);
    // Counts a frame used without keeping its record (a noise measurement).
    void Count(const MeasuredFrame& frame, std::int64_t micros);

    // The frame's time since the capture's first frame (0 for the first).
    std::int64_t SinceFirst(std::int64_t micros);
    bool Started() const { return m_started; }
    std::uint64_t Frames() const { return m_frames; }
    // Frames known lost up to the last frame counted.
    std::uint64_t LostAtLastFrame() const { return m_lostAtLastFrame; }
    std::uint64_t NoFrameCyclesAtLastFrame() const { return m_noFrameCyclesAtLastFrame; }

private:
    // Frames known lost between the last frame counted and this one.
    std::uint64_t MissedBefore(const MeasuredFrame& frame);

    bool m_started = false;
    std::int64_t m_firstMicros = 0;
    std::uint64_t m_frames = 0;
    std::uint64_t m_lostAtLastFrame = 0;
    std::uint64_t m_noFrameCyclesAtLastFrame = 0;
};
