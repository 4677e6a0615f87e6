#pragma once

#include <cstdint>

#include "core/report.h"

// Puts frames together from the input reports a board sends. A frame is one to three reports;
// its first report has status bit 7 clear. Where a frame start is expected, reports with bit 7 set
// are skipped. A board that sets bit 7 on its continuation reports tells lost reports apart: once
// it has been seen to set the bit, a report with bit 7 clear where a continuation is expected
// starts a new frame instead of completing the old one, so a frame never mixes two board frames.
//
// A board that has never set the bit gets its reports taken in order while the assembler is in
// step. Its reports look alike, so what tells its frames apart is time: the reports of one frame
// follow one another on the wire, and a frame begins only after the board has scanned it. Once
// step may have been lost (a new connection, reports lost or dropped), such a board's report is
// taken as a frame start only when it came after a read gap (frames of one report need none); a
// gap where a continuation is expected means the rest of that frame was lost.
class FrameAssembler {
public:
    // Forgets the partial frame and what was learnt about the board (a new connection).
    void Reset();
    // Forgets the partial frame: reports may have been lost, or the frames that follow were
    // measured otherwise. Not counted: the caller knows why.
    void LoseStep();

    // Takes one report of a frame that needs reportsPerFrame reports (limited to 1..3); afterGap
    // tells that the report came after a read gap. True when it completes a frame, which Frame()
    // then holds until the next completed frame.
    bool Add(const InputReport& report, int reportsPerFrame, bool afterGap);
    const FrameReports& Frame() const { return m_frame; }
    // Reports of the partial frame taken so far (0 when none is under way).
    int Received() const { return m_received; }

    bool BoardMarksContinuations() const { return m_boardMarksContinuations; }
    // False while a board that does not mark its continuation reports waits for a read gap.
    bool InStep() const { return m_inStep || m_boardMarksContinuations; }

    // Since creation: reports skipped where a frame start was expected, and partial frames
    // abandoned because a new frame started (LoseStep is not counted).
    std::uint64_t SkippedReports() const { return m_skippedReports; }
    std::uint64_t AbandonedFrames() const { return m_abandonedFrames; }

private:
    FrameReports m_partial{};
    FrameReports m_frame{};
    int m_received = 0;
    bool m_boardMarksContinuations = false;
    bool m_inStep = false;
    std::uint64_t m_skippedReports = 0;
    std::uint64_t m_abandonedFrames = 0;
};
