#include "engine/frame_assembler.h"

#include <algorithm>

void FrameAssembler::Reset() {
    m_received = 0;
    m_boardMarksContinuations = false;
}

bool FrameAssembler::Add(const InputReport& report, int reportsPerFrame) {
    const int needed = std::clamp(reportsPerFrame, 1, kMaxReportsPerFrame);
    const bool start = IsFrameStart(report);
    if (!start) m_boardMarksContinuations = true;

    if (m_received == 0 || m_received >= needed) {
        if (!start) return false;
        m_received = 0;
    } else if (start && m_boardMarksContinuations) {
        // A frame start where a continuation belongs: the rest of the old frame was lost.
        m_received = 0;
    }
    m_partial[static_cast<size_t>(m_received)] = report;
    ++m_received;
    if (m_received < needed) return false;
    m_frame = m_partial;
    m_received = 0;
    return true;
}
