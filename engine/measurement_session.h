#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "core/register_set.h"
#include "core/report.h"
#include "engine/board_pace.h"
#include "engine/engine_types.h"
#include "engine/frame_assembler.h"
#include "engine/frame_history.h"
#include "hid/usb_hid_device.h"

// The measurement work on one thread, with no GUI: connecting, the configuration reports, the
// measurement cycle, calibration and losing the board. Every operation returns when its work is
// done or has failed; a failure is reported as an event, never as a call back into a window.
// Reads wait at most the frame read's time limit, in short slices, and an interrupt request ends
// a wait early.
//
// Every frame is measured with the settings the board had when it scanned it, and carries them:
// a new configuration reaches the board in one step (see ApplyConfiguration), after which no frame
// the board may have begun before it is used.
class MeasurementSession {
public:
    // The longest single wait for a report: an interrupt request is seen at least this often.
    static constexpr int kReadSliceMs = 10;
    // Reports taken from the host's queue at once: more than it can hold.
    static constexpr int kMaxDrainedReports = 4 * kHostQueueCapacity;
    // The tick counter runs through eight digits and starts again.
    static constexpr int kMaxFrameCount = 99999999;
    // Longest settling pause a command may ask for.
    static constexpr int kMaxSettleMs = 1000;
    // Complete frames that may wait for a cycle when every frame is kept; more are superseded.
    static constexpr int kMaxKeptFrames = 8192;
    // The reports of one frame follow one another at the report interval (1 ms); a longer pause
    // before a report means a new frame began.
    static constexpr std::chrono::microseconds kFrameGap{2000};
    // How late after its due time a board's last report of a frame may still arrive.
    static constexpr std::chrono::microseconds kReportSlack{2000};

    explicit MeasurementSession(std::shared_ptr<HidBackend> backend, std::shared_ptr<Clock> clock = SteadyClock());

    // While the flag is set, waits end early and a calibration is cancelled.
    void SetInterruptFlag(const std::atomic<bool>* flag) { m_interrupt = flag; }
    // Called in the middle of long work (a calibration) when its events should go out at once.
    void SetProgressHandler(std::function<void()> handler) { m_progressHandler = std::move(handler); }
    // Every measured frame is also added to this history, for windows that show values over time.
    void SetHistory(FrameHistory* history) { m_history = history; }
    // For a recording: while a measurement runs, every complete frame is measured and processed,
    // in order, however many come between two cycles, and handed out by TakeMeasuredFrames.
    // Without it (the display's way) a cycle uses the newest frame and supersedes older ones.
    void KeepEveryFrame(bool keep);

    // Commands.
    // A register set that changes what the board measures reaches a measuring board at once; an
    // idle board gets it with the next start. One that changes only the processing applies to
    // frames processed from now on.
    void SetRegisters(const RegisterSet& registers, std::uint64_t generation);
    void ToggleConnection();
    void Connect();  // when not connected
    // Stops a measuring board first.
    void Disconnect();
    void StartContinuous();
    void StartSingle();
    void Stop();
    void Calibrate();
    void ClearCalibration();
    // Frames from the next one on are processed with this baseline and filter state.
    void RestoreProcessing(const ProcessingState& processing);
    // Frames the board begins within this many milliseconds (at most kMaxSettleMs) of the last
    // change of its settings, or of the next one when the newest set has not reached it yet, are
    // not used: the front end settles after new settings.
    void Settle(int milliseconds);
    void SetFrameCount(int count);
    // The end of the session (the program closes): a measuring board is told to stop.
    void StopBoard();

    // The cycle: reads the newest complete frame the board has sent (waiting only when nothing
    // newer than the last frame used has come), counts it, keeps the board going or stops it, and
    // processes the values. Does nothing while idle.
    void RunCycle();
    // Takes the reports the host has queued, keeping the newest complete frame for the next
    // cycle. Called often between cycles (every kPollInterval), so that the host's queue never
    // fills and each report's read time is close to its arrival.
    void DrainQueuedReports();
    static constexpr std::chrono::microseconds kPollInterval{500};
    // Between cycles: drains the host's queue every kPollInterval until the given time, or until
    // the link closes or stop is set. While every frame is kept and a measurement runs, the frames
    // that came are measured at once, and it returns (true) so that they go out.
    bool PollReportsUntil(Clock::TimePoint until, const std::atomic<bool>* stop);

    bool IsConnected() const { return m_hid.IsConnected(); }
    MeasurementMode Mode() const { return m_snapshot.mode; }
    bool IsMeasuring() const { return m_snapshot.mode != MeasurementMode::Idle; }
    // The period of the cycle in milliseconds, at least 1.
    int UpdateRateMs() const;
    Clock& TimeBase() const { return *m_clock; }

    const EngineSnapshot& Snapshot() const { return m_snapshot; }
    // Events since the last call, oldest first.
    std::vector<EngineEvent> TakeEvents();
    // Frames measured since the last call, oldest first, when every frame is kept.
    std::vector<MeasuredFrame> TakeMeasuredFrames();

private:
    using TimePoint = Clock::TimePoint;
    enum class ReadOutcome { Frame, NoFrame, TransferFailed, BoardLost, Interrupted };

    bool Interrupted() const;
    void Emit(EngineEvent event) { m_events.push_back(event); }
    void EmitFailure(EngineEvent::Kind kind, FailureCause cause, int pass, int timeLimitMs);
    // The "not connected" answer of the commands that need a board; true when one is connected.
    bool RequireConnection();
    // Sends the configuration report with the current registers and the run bit: the one step
    // that applies new settings. When they change what the board measures, or the board may still
    // be sending a frame from before, every frame it may have begun before the report is dropped:
    // what was queued, the partial frame and the frame still being scanned. False when the board
    // was lost.
    bool ApplyConfiguration(int run);
    void CloseLink(FailureCause cause);
    void BeginMeasuring(MeasurementMode mode);
    // Drops whatever the board queued before now: a new measurement shows what it measures now.
    void DiscardQueuedReports();
    // Forgets every frame under way or waiting: they were measured otherwise.
    void DropFramesUnderWay();
    // One report, waiting at most timeoutMs; an unplugged board closes the link. Keeps the times
    // that tell frames apart: when the queue was last seen empty, when the last report came.
    // Returns the read's result.
    int ReadReport(int timeoutMs);
    // Feeds a report to the assembler; true when it completed a frame, now the newest one.
    // earliestArrival: the report certainly came after it; arrivedAfter: the best guess of its
    // arrival (a waiting read's wake-up).
    bool TakeReport(const InputReport& report, TimePoint earliestArrival, TimePoint arrivedAfter, TimePoint readAt);
    // Whether the host's queue, found full, filled for longer than the board needs to fill it:
    // then reports were lost.
    bool QueueOverflowed(TimePoint now) const;
    ReadOutcome ReadFreshFrame(int timeLimitMs);
    // The time limit of a frame read now: the frame time of the settings, and the frames the
    // board may still send from before the last change.
    int ReadTimeLimitMs() const;
    // The settings a frame measured now carries: what the board has, processed as the newest set
    // says, with the generation of that set.
    struct FrameSettings {
        RegisterSet registers;
        std::uint64_t generation = 0;
    };
    FrameSettings SettingsOfFramesNow() const;
    // The parts of a cycle that use a frame: unpacking and counting it (returns the count it
    // shows), then processing it.
    int MeasureFrame(const FrameReports& frame);
    // Measures the kept frames that came, when a running measurement takes them as they come;
    // true when it measured any.
    bool MeasureKeptFrames();
    void ProcessMeasuredFrame(int frameCount, TimePoint readAt);

    std::shared_ptr<Clock> m_clock;
    UsbHidDevice m_hid;
    const std::atomic<bool>* m_interrupt = nullptr;
    std::function<void()> m_progressHandler;

    RegisterSet m_registers;             // as the controls last set them
    std::uint64_t m_registersGeneration = 0;
    RegisterSet m_boardRegisters;        // as the last configuration report sent them
    std::uint64_t m_boardGeneration = 0;
    bool m_boardSettingsKnown = false;   // false until the first configuration report since connecting
    bool m_boardRunning = false;         // the last run bit sent was 1
    // Until then a board told to stop (or found connected) may still send its last frame.
    TimePoint m_boardQuietAfter{};
    // Until then a board may still send frames begun before the last configuration report.
    TimePoint m_oldFramesUntil{};
    // From a change until the first frame after it: reports skipped on the way are no loss.
    bool m_settling = false;
    TimePoint m_lastChangeAt{};                 // the last change of the board's settings
    Clock::Duration m_settleAfterChange{};      // asked for the next change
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

    // Every complete frame while a measurement runs, when every frame is kept.
    struct KeptFrame {
        FrameReports reports{};
        TimePoint readAt{};
    };
    bool m_keepEveryFrame = false;
    FrameHistory* m_history = nullptr;
    std::deque<KeptFrame> m_keptFrames;
    int m_framesMeasuredSinceCycle = 0;  // taken as they came since the last cycle
    std::vector<MeasuredFrame> m_measuredFrames;

    ValueMatrix m_filterState{};
    int m_frameCount = 0;
    EngineSnapshot m_snapshot;
    std::vector<EngineEvent> m_events;
};
