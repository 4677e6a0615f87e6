#pragma once

#include "core/report.h"

// Puts frames together from the input reports a board sends. A frame is one to three reports;
// its first report has status bit 7 clear. Where a frame start is expected, reports with bit 7 set
// are skipped. A board that sets bit 7 on its continuation reports tells lost reports apart: once
// it has been seen to set the bit, a report with bit 7 clear where a continuation is expected
// starts a new frame instead of completing the old one, so a frame never mixes two board frames.
// A board that has never set the bit gets its reports taken in order.
class FrameAssembler {
public:
    // Forgets the partial frame and what was learnt about the board (a new connection).
    void Reset();
    // Forgets the partial frame only (reports may have been lost, or the board restarted).
    void DropPartialFrame() { m_received = 0; }

    // Takes one report of a frame that needs reportsPerFrame reports (limited to 1..3). True when
    // it completes a frame, which Frame() then holds until the next completed frame.
    bool Add(const InputReport& report, int reportsPerFrame);
    const FrameReports& Frame() const { return m_frame; }
    // Reports of the partial frame taken so far (0 when none is under way).
    int Received() const { return m_received; }

    bool BoardMarksContinuations() const { return m_boardMarksContinuations; }

private:
    FrameReports m_partial{};
    FrameReports m_frame{};
    int m_received = 0;
    bool m_boardMarksContinuations = false;
};
