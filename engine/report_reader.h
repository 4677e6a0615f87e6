#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>

#include "core/clock.h"
#include "core/frame_losses.h"
#include "core/report.h"
#include "engine/board_pace.h"
#include "engine/frame_assembler.h"
#include "engine/settings_ledger.h"
#include "hid/usb_hid_device.h"

// Reads the board's reports and puts frames together from them: every read has a time limit, a
// long wait is made in short slices, and each report's arrival is known closely enough to tell
// frames apart, to drop the frames the settings ledger calls old and to learn the board's pace.
// It keeps the newest complete frame for the next cycle (and, when every frame is kept, every
// complete frame in order) and counts what a running measurement lost on the way.
class ReportReader {
public:
    using TimePoint = Clock::TimePoint;
    enum class ReadOutcome { Frame, NoFrame, TransferFailed, BoardLost, Interrupted };
    // A complete frame's reports and when its last one was read.
    struct KeptFrame {
        FrameReports reports{};
        TimePoint readAt{};
    };

    // The longest single wait for a report: an interrupt request is seen at least this often.
    static constexpr int kReadSliceMs = 10;
    // Reports taken from the host's queue at once: more than it can hold.
    static constexpr int kMaxDrainedReports = 4 * kHostQueueCapacity;
    // Complete frames that may wait for a cycle when every frame is kept; more are superseded.
    static constexpr int kMaxKeptFrames = 8192;
    // The reports of one frame follow one another at the report interval (1 ms); a longer pause
    // before a report means a new frame began.
    static constexpr std::chrono::microseconds kFrameGap{2000};

    // boardLost is called as soon as a read finds the board unplugged; the link is the caller's
    // to close.
    ReportReader(UsbHidDevice& hid, Clock& clock, SettingsLedger& ledger, std::function<void()> boardLost);

    // While the flag is set, a frame read ends early.
    void SetInterruptFlag(const std::atomic<bool>* flag) { m_interrupt = flag; }
    // While a measurement runs, losses are counted and, when every frame is kept, frames are kept.
    void SetMeasuring(bool measuring) { m_measuring = measuring; }
    void KeepEveryFrame(bool keep);
    bool KeepsEveryFrame() const { return m_keepEveryFrame; }

    // A new link: what was learnt of the board's ways goes, its pace stays (the same board comes
    // back far more often than another, and new frame periods soon replace the old ones).
    void Connected();
    // Forgets every frame under way or waiting: they were measured otherwise.
    void DropFramesUnderWay();
    // A quiet board was started at this time.
    void BoardStarted(TimePoint at) { m_pace.Started(at); }
    const BoardPace& Pace() const { return m_pace; }

    // Takes the reports the host has queued, keeping the newest complete frame.
    void DrainQueuedReports();
    // Drops whatever the board queued before now.
    void DiscardQueuedReports();
    // The time limit of a frame read now: the frame time of the board's settings, and the frames
    // it may still send from before their last change.
    int ReadTimeLimitMs() const;
    // Waits at most timeLimitMs for a complete frame newer than the last one used, and marks it
    // used: it is NewestFrame().
    ReadOutcome ReadFreshFrame(int timeLimitMs);

    bool HasUnusedFrame() const { return m_newestFrameUnused; }
    const FrameReports& NewestFrame() const { return m_newestFrame; }
    TimePoint NewestFrameReadAt() const { return m_newestFrameReadAt; }
    // Frames kept as they came, oldest first; the newest complete frame, if kept, is the last.
    std::size_t KeptFrameCount() const { return m_keptFrames.size(); }
    // Takes the oldest kept frame (there must be one); once the last is taken the newest frame,
    // among them, is used.
    KeptFrame TakeOldestKeptFrame();
    void ClearKeptFrames() { m_keptFrames.clear(); }

    // What running measurements lost since the reader was made.
    const FrameLosses& Losses() const { return m_losses; }
    void CountCycleWithoutFrame() { ++m_losses.cyclesWithoutFrame; }

private:
    bool Interrupted() const;
    // One report, waiting at most timeoutMs. Keeps the times that tell frames apart: when the
    // queue was last seen empty, when the last report came. Returns the read's result.
    int ReadReport(int timeoutMs);
    // Feeds a report to the assembler. earliestArrival: the report certainly came after it;
    // arrivedAfter: the best guess of its arrival (a waiting read's wake-up).
    void TakeReport(const InputReport& report, TimePoint earliestArrival, TimePoint arrivedAfter, TimePoint readAt);
    // Whether the host's queue, found full, filled for longer than the board needs to fill it:
    // then reports were lost.
    bool QueueOverflowed(TimePoint now) const;

    UsbHidDevice& m_hid;
    Clock& m_clock;
    SettingsLedger& m_ledger;
    std::function<void()> m_boardLost;
    const std::atomic<bool>* m_interrupt = nullptr;
    bool m_measuring = false;
    bool m_keepEveryFrame = false;

    // When the host's queue was last seen empty, and when the last report was read.
    TimePoint m_lastEmptyAt{};
    TimePoint m_lastReportAt{};
    int m_reportsSinceEmpty = 0;
    // How long the board really takes for a frame (the boundary, the settle, time limits).
    BoardPace m_pace;

    FrameAssembler m_assembler;
    FrameReports m_newestFrame{};
    bool m_newestFrameUnused = false;
    TimePoint m_newestFrameReadAt{};
    std::deque<KeptFrame> m_keptFrames;
    FrameLosses m_losses;
};
