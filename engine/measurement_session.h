#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "core/register_set.h"
#include "engine/engine_types.h"
#include "engine/frame_history.h"
#include "engine/frame_processor.h"
#include "engine/report_reader.h"
#include "engine/settings_ledger.h"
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
//
// The session runs the commands and the cycle; its parts keep their own state: the settings
// ledger (the settings as set and as on the board, which frames are old), the report reader
// (reads with time limits, frames from reports, losses) and the frame processor (values,
// calibration, the frames handed out).
class MeasurementSession {
public:
    // The longest single wait for a report: an interrupt request is seen at least this often.
    static constexpr int kReadSliceMs = ReportReader::kReadSliceMs;
    // Longest settling pause a command may ask for.
    static constexpr int kMaxSettleMs = SettingsLedger::kMaxSettleMs;

    explicit MeasurementSession(std::shared_ptr<HidBackend> backend, std::shared_ptr<Clock> clock = SteadyClock());

    // While the flag is set, waits end early and a calibration is cancelled.
    void SetInterruptFlag(const std::atomic<bool>* flag) { m_reader.SetInterruptFlag(flag); }
    // Called in the middle of long work (a calibration) when its events should go out at once.
    void SetProgressHandler(std::function<void()> handler) { m_progressHandler = std::move(handler); }
    // Every measured frame is also added to this history, for windows that show values over time.
    void SetHistory(FrameHistory* history) { m_processor.SetHistory(history); }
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
    void DrainQueuedReports() { m_reader.DrainQueuedReports(); }
    static constexpr std::chrono::microseconds kPollInterval{500};
    // Between cycles: drains the host's queue every kPollInterval until the given time, or until
    // the link closes or stop is set. While every frame is kept and a measurement runs, the frames
    // that came are measured at once, and it returns (true) so that they go out.
    bool PollReportsUntil(Clock::TimePoint until, const std::atomic<bool>* stop);

    bool IsConnected() const { return m_hid.IsConnected(); }
    MeasurementMode Mode() const { return m_mode; }
    bool IsMeasuring() const { return m_mode != MeasurementMode::Idle; }
    // The period of the cycle in milliseconds, at least 1.
    int UpdateRateMs() const;
    Clock& TimeBase() const { return *m_clock; }

    // The state after the latest step, put together from the parts.
    EngineSnapshot Snapshot() const;
    // Events since the last call, oldest first.
    std::vector<EngineEvent> TakeEvents();
    // Frames measured since the last call, oldest first, when every frame is kept.
    std::vector<MeasuredFrame> TakeMeasuredFrames() { return m_processor.TakeMeasuredFrames(); }

private:
    using TimePoint = Clock::TimePoint;
    using ReadOutcome = ReportReader::ReadOutcome;

    void Emit(EngineEvent event) { m_events.push_back(event); }
    void EmitFailure(EngineEvent::Kind kind, FailureCause cause, int pass, int timeLimitMs);
    // The reader learns whether losses count and frames are kept from the mode.
    void SetMode(MeasurementMode mode);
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
    // Unpacks, counts and processes a frame the board measured with the settings it has now.
    void MeasureFrame(const FrameReports& frame, TimePoint readAt);
    // Measures the kept frames that came, when a running measurement takes them as they come;
    // true when it measured any.
    bool MeasureKeptFrames();

    std::shared_ptr<Clock> m_clock;
    UsbHidDevice m_hid;
    std::function<void()> m_progressHandler;
    SettingsLedger m_ledger;
    ReportReader m_reader;  // reads m_ledger
    FrameProcessor m_processor;

    MeasurementMode m_mode = MeasurementMode::Idle;
    int m_framesMeasuredSinceCycle = 0;  // taken as they came since the last cycle
    std::vector<EngineEvent> m_events;
};
