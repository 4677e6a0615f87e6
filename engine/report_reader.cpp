#include "engine/report_reader.h"

#include <algorithm>
#include <utility>

#include "core/frame_timing.h"

ReportReader::ReportReader(UsbHidDevice& hid, Clock& clock, SettingsLedger& ledger, std::function<void()> boardLost)
    : m_hid(hid), m_clock(clock), m_ledger(ledger), m_boardLost(std::move(boardLost)) {}

bool ReportReader::Interrupted() const {
    return m_interrupt != nullptr && m_interrupt->load(std::memory_order_acquire);
}

void ReportReader::KeepEveryFrame(bool keep) {
    m_keepEveryFrame = keep;
    if (!keep) m_keptFrames.clear();
}

void ReportReader::Connected() {
    m_assembler.Reset();
    DropFramesUnderWay();
    m_lastReportAt = {};
}

void ReportReader::DropFramesUnderWay() {
    m_pace.LoseStep();
    m_assembler.LoseStep();
    m_newestFrameUnused = false;
    m_keptFrames.clear();
}

ReportReader::KeptFrame ReportReader::TakeOldestKeptFrame() {
    KeptFrame frame = std::move(m_keptFrames.front());
    m_keptFrames.pop_front();
    if (m_keptFrames.empty()) m_newestFrameUnused = false;
    return frame;
}

bool ReportReader::QueueOverflowed(TimePoint now) const {
    // The board sends at least a frame per frame time (which allows for slow reports): the
    // reports it must have sent since the queue was last seen empty.
    const RegisterSet& board = m_ledger.BoardRegisters();
    const auto frameTime = std::max<std::chrono::microseconds>(m_pace.FrameTime(board), std::chrono::microseconds(1));
    const long long frames = (now - m_lastEmptyAt) / frameTime;
    return frames * ReportsPerFrame(board) > kHostQueueCapacity;
}

int ReportReader::ReadReport(int timeoutMs) {
    InputReport report;
    const TimePoint start = m_clock.Now();
    const int result = m_hid.ReadReport(report.data(), kReportSize, timeoutMs);
    const TimePoint readAt = m_clock.Now();
    if (result == ERROR_DEVICE_NOT_CONNECTED) {
        m_boardLost();
        return result;
    }
    if (result == ERROR_TIMEOUT_CODE) {
        m_lastEmptyAt = readAt;
        m_reportsSinceEmpty = 0;
        return result;
    }
    if (result != ERROR_SUCCESS_CODE) {
        // A failed or broken transfer may have taken a report with it: the reports that follow
        // must not complete the frame under way.
        if (m_measuring && m_assembler.Received() > 0) ++m_losses.partialFrames;
        m_assembler.LoseStep();
        m_pace.LoseStep();
        return result;
    }

    // A read that waits is made only on a queue just found empty (see ReadFreshFrame): it returns
    // as the report arrives, and leaves the queue as empty as it found it. One that does not wait
    // knows only that its report came after the queue was last seen empty, and counts towards a
    // full queue.
    // A read that woke up late says only that the report came after the wait began; the boundary
    // of old frames needs that earliest time, the gap between reports the wake-up.
    TimePoint arrivedAfter = m_lastEmptyAt;
    TimePoint earliestArrival = m_lastEmptyAt;
    if (timeoutMs > 0) {
        m_lastEmptyAt = std::max(m_lastEmptyAt, start);
        earliestArrival = m_lastEmptyAt;
        arrivedAfter = readAt;
        m_reportsSinceEmpty = 0;
    } else {
        ++m_reportsSinceEmpty;
    }
    TakeReport(report, earliestArrival, arrivedAfter, readAt);
    if (m_reportsSinceEmpty == kHostQueueCapacity) {
        // A full queue may have lost the reports that came after this one, and with them the
        // rest of the frame under way: the reports that follow must not complete it. Only a
        // queue full for longer than the board needs to fill it certainly lost reports; short of
        // that, the frame dropped here is the only loss.
        const bool overflowed = QueueOverflowed(readAt);
        if (m_measuring) {
            if (overflowed) {
                ++m_losses.queueOverflows;
            } else if (m_assembler.Received() > 0) {
                ++m_losses.partialFrames;
            }
        }
        m_assembler.LoseStep();
        m_pace.LoseStep();
    }
    return result;
}

void ReportReader::TakeReport(const InputReport& report, TimePoint earliestArrival, TimePoint arrivedAfter,
                              TimePoint readAt) {
    const bool afterGap = arrivedAfter - m_lastReportAt >= kFrameGap;
    m_lastReportAt = readAt;
    // Possibly begun with the settings before the last change.
    if (earliestArrival < m_ledger.OldFramesUntil()) return;

    const RegisterSet& board = m_ledger.BoardRegisters();
    const std::uint64_t skippedBefore = m_assembler.SkippedReports();
    const std::uint64_t abandonedBefore = m_assembler.AbandonedFrames();
    const bool completed = m_assembler.Add(report, ReportsPerFrame(board), afterGap);
    if (m_measuring && !m_ledger.Settling()) {
        m_losses.staleReports += m_assembler.SkippedReports() - skippedBefore;
        m_losses.partialFrames += m_assembler.AbandonedFrames() - abandonedBefore;
    }
    // A frame lost on the way makes the time since the last one no frame period.
    if (m_assembler.SkippedReports() != skippedBefore || m_assembler.AbandonedFrames() != abandonedBefore) {
        m_pace.LoseStep();
    }
    if (!completed) return;
    m_pace.FrameEnded(board, readAt);
    m_ledger.FrameCompleted();
    if (m_newestFrameUnused && !m_keepEveryFrame && m_measuring) ++m_losses.supersededFrames;
    m_newestFrame = m_assembler.Frame();
    m_newestFrameUnused = true;
    m_newestFrameReadAt = readAt;
    if (m_keepEveryFrame && m_measuring) {
        if (m_keptFrames.size() >= static_cast<size_t>(kMaxKeptFrames)) {
            m_keptFrames.pop_front();
            ++m_losses.supersededFrames;
        }
        m_keptFrames.push_back({m_newestFrame, m_newestFrameReadAt});
    }
}

void ReportReader::DrainQueuedReports() {
    for (int taken = 0; taken < kMaxDrainedReports && m_hid.IsConnected(); ++taken) {
        if (ReadReport(0) != ERROR_SUCCESS_CODE) break;
    }
}

void ReportReader::DiscardQueuedReports() {
    DrainQueuedReports();
    DropFramesUnderWay();
}

int ReportReader::ReadTimeLimitMs() const {
    const RegisterSet& board = m_ledger.BoardRegisters();
    const auto oldFramesLeft = std::max(m_ledger.OldFramesUntil() - m_clock.Now(), Clock::Duration::zero());
    const auto slower = 2 * m_pace.ExtraTime(board);
    return FrameReadTimeLimitMs(board) +
           static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(oldFramesLeft + slower).count());
}

ReportReader::ReadOutcome ReportReader::ReadFreshFrame(int timeLimitMs) {
    const auto deadline = m_clock.Now() + std::chrono::milliseconds(timeLimitMs);
    bool mayHoldReports = true;
    for (;;) {
        // What has come is taken first, so that the wait below starts on an empty queue and the
        // report it gets arrived as it returns. A wait that timed out found it empty.
        if (mayHoldReports) DrainQueuedReports();
        if (m_newestFrameUnused) break;
        if (!m_hid.IsConnected()) return ReadOutcome::BoardLost;
        if (Interrupted()) return ReadOutcome::Interrupted;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock.Now()).count();
        if (left <= 0) return ReadOutcome::NoFrame;
        long long slice = std::min<long long>(left, kReadSliceMs);
        // A wait that ends at the boundary of old frames leaves the next one to begin after it, so
        // that a report it gets is known to be new however late it wakes.
        const auto oldFramesLeft = m_ledger.OldFramesUntil() - m_clock.Now();
        if (oldFramesLeft > Clock::Duration::zero()) {
            slice = std::min<long long>(slice, std::chrono::ceil<std::chrono::milliseconds>(oldFramesLeft).count());
        }
        const int result = ReadReport(static_cast<int>(slice));
        if (result == ERROR_DEVICE_NOT_CONNECTED) return ReadOutcome::BoardLost;
        // Any other failure would fail again at once: the frame is not coming.
        if (result != ERROR_SUCCESS_CODE && result != ERROR_TIMEOUT_CODE) return ReadOutcome::TransferFailed;
        if (m_newestFrameUnused) break;
        mayHoldReports = result == ERROR_SUCCESS_CODE;
    }
    m_newestFrameUnused = false;
    return ReadOutcome::Frame;
}
