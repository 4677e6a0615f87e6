#include "engine/frame_assembler.h"

#include <algorithm>

void FrameAssembler::Reset() {
    m_received = 0;
    m_boardMarksContinuations = false;
    m_inStep = false;
}

void FrameAssembler::LoseStep() {
    m_received = 0;
    m_inStep = false;
}

bool FrameAssembler::Add(const InputReport& report, int reportsPerFrame, bool afterGap) {
    const int needed = std::clamp(reportsPerFrame, 1, kMaxReportsPerFrame);
    const bool start = IsFrameStart(report);
    if (!start) m_boardMarksContinuations = true;

    const bool startExpected = m_received == 0 || m_received >= needed;
    if (m_boardMarksContinuations) {
        if (startExpected) {
            if (!start) {
                ++m_skippedReports;
                return false;
            }
            if (m_received > 0) ++m_abandonedFrames;
            m_received = 0;
        } else if (start) {
            // A frame start where a continuation belongs: the rest of the old frame was lost.
            ++m_abandonedFrames;
            m_received = 0;
        }
    } else if (!m_inStep) {
        // A frame of one report has no step to keep.
        if (!afterGap && needed > 1) {
            ++m_skippedReports;
            return false;
        }
        m_inStep = true;
        m_received = 0;
    } else if (startExpected) {
        if (m_received > 0) ++m_abandonedFrames;
        m_received = 0;
    } else if (afterGap) {
        // A pause inside a frame: its other reports were lost, and this one begins the next.
        ++m_abandonedFrames;
        m_received = 0;
    }
    m_partial[static_cast<size_t>(m_received)] = report;
    ++m_received;
    if (m_received < needed) return false;
    m_frame = m_partial;
    m_received = 0;
    return true;
}
