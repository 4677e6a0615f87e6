/*
 * Numbers the frames of a capture, times them from the first one and works out how many were lost
 * before each. Record and Count advance the same state, so frames must be passed once each and in
 * the order measured.
 */
#include "tools/capture/capture_record.h"

#include <algorithm>

#include "core/touch.h"

std::int64_t CaptureRecorder::SinceFirst(std::int64_t micros) {
    if (!m_started) {
        m_started = true;
        m_firstMicros = micros;
    }
    return micros - m_firstMicros;
}

std::uint64_t CaptureRecorder::MissedBefore(const MeasuredFrame& frame) {
    const std::uint64_t lost = frame.losses.FramesLost();
    // The loss counts are running totals, so the difference is what is new: 7 now and 5 at the
    // last frame give 2. The min makes a total below the last one give 0 instead of wrapping
    // round.
    const std::uint64_t missed = lost - std::min(lost, m_lostAtLastFrame);
    m_lostAtLastFrame = lost;
    m_noFrameCyclesAtLastFrame = frame.losses.cyclesWithoutFrame;
    return missed;
}

void CaptureRecorder::Count(const MeasuredFrame& frame, std::int64_t micros) {
    SinceFirst(micros);
    MissedBefore(frame);
    ++m_frames;
}

CaptureFrame CaptureRecorder::Record(const MeasuredFrame& frame, std::int64_t micros) {
    CaptureFrame record;
    record.frame = m_frames++;
    record.timeMicros = SinceFirst(micros);
    record.missedBefore = MissedBefore(frame);
    record.raw = frame.raw;
    record.display = frame.display;
    // As the touch panel locates touches: in the display values, over the frame's scan range.
    const RegisterSet& r = frame.registers;
    record.touches = LocateTouches(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, frame.display);
    return record;
}
