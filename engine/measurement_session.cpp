#include "engine/measurement_session.h"

#include <algorithm>
#include <utility>

#include "core/baseline.h"
#include "core/board_identity.h"
#include "core/report.h"

MeasurementSession::MeasurementSession(std::shared_ptr<HidBackend> backend, std::shared_ptr<Clock> clock)
    : m_clock(clock ? std::move(clock) : SteadyClock()),
      m_hid(std::move(backend)),
      m_reader(m_hid, *m_clock, m_ledger, [this] { CloseLink(FailureCause::BoardLost); }) {}

std::vector<EngineEvent> MeasurementSession::TakeEvents() {
    std::vector<EngineEvent> events;
    events.swap(m_events);
    return events;
}

EngineSnapshot MeasurementSession::Snapshot() const {
    EngineSnapshot snapshot;
    snapshot.connected = m_hid.IsConnected();
    snapshot.mode = m_mode;
    m_processor.ShowIn(snapshot);
    snapshot.losses = m_reader.Losses();
    return snapshot;
}

void MeasurementSession::KeepEveryFrame(bool keep) {
    m_reader.KeepEveryFrame(keep);
    m_processor.KeepMeasuredFrames(keep);
}

int MeasurementSession::UpdateRateMs() const { return std::max(m_ledger.Registers().updateRate, 1); }

void MeasurementSession::SetMode(MeasurementMode mode) {
    m_mode = mode;
    m_reader.SetMeasuring(mode != MeasurementMode::Idle);
}

void MeasurementSession::EmitFailure(EngineEvent::Kind kind, FailureCause cause, int pass, int timeLimitMs) {
    EngineEvent event;
    event.kind = kind;
    event.cause = cause;
    event.pass = pass;
    event.timeLimitMs = timeLimitMs;
    Emit(event);
}

void MeasurementSession::SetRegisters(const RegisterSet& registers, std::uint64_t generation) {
    m_ledger.Set(registers, generation);
    if (IsMeasuring() && m_hid.IsConnected() && !m_ledger.BoardHasNewest()) {
        ApplyConfiguration(1);
    }
}

void MeasurementSession::ToggleConnection() {
    if (m_hid.IsConnected()) {
        Disconnect();
    } else {
        Connect();
    }
}

void MeasurementSession::Connect() {
    if (m_hid.IsConnected()) return;
    const int vendorId = kBoardVendorId, productId = kBoardProductId, version = kBoardVersion;
    m_hid.Open(&vendorId, &productId, &version);
    m_reader.Connected();
    m_ledger.Connected();
    EngineEvent event;
    event.kind = EngineEvent::Kind::Connected;
    event.connected = m_hid.IsConnected();
    Emit(event);
}

void MeasurementSession::Disconnect() {
    if (!m_hid.IsConnected()) return;
    // A measuring board left alone would go on sending after the link is closed.
    if (m_ledger.BoardRunning() && !ApplyConfiguration(0)) return;
    CloseLink(FailureCause::None);
}

void MeasurementSession::StopBoard() {
    if (m_hid.IsConnected() && m_ledger.BoardRunning()) ApplyConfiguration(0);
    SetMode(MeasurementMode::Idle);
}

void MeasurementSession::CloseLink(FailureCause cause) {
    m_hid.Close();
    m_ledger.LinkClosed();
    SetMode(MeasurementMode::Idle);
    EngineEvent event;
    event.kind = EngineEvent::Kind::Disconnected;
    event.cause = cause;
    Emit(event);
}

bool MeasurementSession::RequireConnection() {
    if (m_hid.IsConnected()) return true;
    EngineEvent event;
    event.kind = EngineEvent::Kind::NotConnected;
    Emit(event);
    return false;
}

bool MeasurementSession::ApplyConfiguration(int run) {
    OutputReport report;
    EncodeConfiguration(m_ledger.Registers(), run, report);
    const TimePoint before = m_clock->Now();
    const int result = m_hid.WriteReport(report.data(), kReportSize);
    if (result == ERROR_DEVICE_NOT_CONNECTED) {
        CloseLink(FailureCause::BoardLost);
        return false;
    }
    // A failed transfer leaves the board as it was; the next configuration report tries again.
    if (result != ERROR_SUCCESS_CODE) return true;

    const TimePoint now = m_clock->Now();
    const SettingsLedger::Sent sent = m_ledger.ConfigurationSent(run, before, now, m_reader.Pace());
    if (sent.changed) m_reader.DropFramesUnderWay();
    // A quiet board begins its first frame at once: that frame ends a frame period from now.
    if (sent.startedQuiet) m_reader.BoardStarted(now);
    return true;
}

bool MeasurementSession::PollReportsUntil(TimePoint until, const std::atomic<bool>* stop) {
    for (;;) {
        m_reader.DrainQueuedReports();
        if (MeasureKeptFrames()) return true;
        if (!m_hid.IsConnected() || (stop != nullptr && stop->load(std::memory_order_acquire))) return false;
        const TimePoint now = m_clock->Now();
        if (now >= until) return false;
        m_clock->SleepUntil(std::min<TimePoint>(until, now + kPollInterval));
    }
}

bool MeasurementSession::MeasureKeptFrames() {
    // A pending Single waits for its cycle; a running measurement that keeps every frame takes
    // them as they come, so that its pace is the board's and not the update rate's.
    if (!m_reader.KeepsEveryFrame() || m_mode != MeasurementMode::Continuous || m_reader.KeptFrameCount() == 0) {
        return false;
    }
    // Taking the last kept frame uses the newest one too.
    while (m_reader.KeptFrameCount() > 0) {
        const ReportReader::KeptFrame kept = m_reader.TakeOldestKeptFrame();
        MeasureFrame(kept.reports, kept.readAt);
        ++m_framesMeasuredSinceCycle;
    }
    return true;
}

void MeasurementSession::BeginMeasuring(MeasurementMode mode) {
    if (!RequireConnection()) return;
    const bool wasIdle = m_mode == MeasurementMode::Idle;
    if (!ApplyConfiguration(1)) return;
    // A new measurement shows what the board measures now.
    if (wasIdle) m_reader.DiscardQueuedReports();
    if (!m_hid.IsConnected()) return;
    SetMode(mode);
    EngineEvent event;
    event.kind = EngineEvent::Kind::Started;
    event.mode = mode;
    Emit(event);
}

void MeasurementSession::StartContinuous() { BeginMeasuring(MeasurementMode::Continuous); }

void MeasurementSession::StartSingle() { BeginMeasuring(MeasurementMode::SinglePending); }

void MeasurementSession::Stop() {
    // A closed link fails the write without effect.
    ApplyConfiguration(0);
    SetMode(MeasurementMode::Idle);
    EngineEvent event;
    event.kind = EngineEvent::Kind::Stopped;
    Emit(event);
}

void MeasurementSession::RunCycle() {
    if (!IsMeasuring()) return;
    const bool continuous = m_mode == MeasurementMode::Continuous;
    // Frames taken as they came since the last cycle: the board delivers; it is only told to go on.
    if (continuous && m_framesMeasuredSinceCycle > 0 && !m_reader.HasUnusedFrame()) {
        m_framesMeasuredSinceCycle = 0;
        ApplyConfiguration(1);
        return;
    }
    m_framesMeasuredSinceCycle = 0;
    const int timeLimitMs = m_reader.ReadTimeLimitMs();
    const ReadOutcome outcome = m_reader.ReadFreshFrame(timeLimitMs);
    // Kept frames (a recording) that came before the newest one, or before the board was lost,
    // are measured first, in order.
    const size_t newest = outcome == ReadOutcome::Frame ? 1 : 0;
    while (m_reader.KeptFrameCount() > newest) {
        const ReportReader::KeptFrame kept = m_reader.TakeOldestKeptFrame();
        MeasureFrame(kept.reports, kept.readAt);
    }
    if (outcome == ReadOutcome::BoardLost || outcome == ReadOutcome::Interrupted) return;

    if (outcome != ReadOutcome::Frame) {
        m_reader.CountCycleWithoutFrame();
        const FailureCause cause = outcome == ReadOutcome::NoFrame ? FailureCause::NoFrame : FailureCause::TransferFailed;
        EmitFailure(EngineEvent::Kind::NoFrame, cause, 0, timeLimitMs);
        // The board is told to go on (or to stop) all the same: it may have missed the last report.
        ApplyConfiguration(continuous ? 1 : 0);
        if (!continuous) SetMode(MeasurementMode::Idle);
        return;
    }

    MeasureFrame(m_reader.NewestFrame(), m_reader.NewestFrameReadAt());
    ApplyConfiguration(continuous ? 1 : 0);
    m_reader.ClearKeptFrames();
    if (m_mode == MeasurementMode::SinglePending) SetMode(MeasurementMode::Idle);
}

void MeasurementSession::MeasureFrame(const FrameReports& frame, TimePoint readAt) {
    // Every frame that reaches here was measured with the settings the board has now.
    const int count = m_processor.Count(frame, m_ledger.BoardRegisters());
    EngineEvent measured;
    measured.kind = EngineEvent::Kind::FrameMeasured;
    measured.frameCount = count;
    Emit(measured);
    const SettingsLedger::FrameSettings settings = m_ledger.SettingsOfFramesNow();
    m_processor.Process(count, readAt, settings.registers, settings.generation, m_reader.Losses());
}

void MeasurementSession::Calibrate() {
    if (!RequireConnection()) return;
    const bool wasIdle = m_mode == MeasurementMode::Idle;
    if (!ApplyConfiguration(1)) {
        EmitFailure(EngineEvent::Kind::CalibrationFailed, FailureCause::BoardLost, 0, 0);
        return;
    }
    if (wasIdle) m_reader.DiscardQueuedReports();
    EngineEvent started;
    started.kind = EngineEvent::Kind::CalibrationProgress;
    Emit(started);
    if (m_progressHandler) m_progressHandler();

    // The settings as the calibration started: commands wait until it ends, so every frame it
    // reads was measured with them.
    m_processor.BeginCalibration(m_ledger.SettingsOfFramesNow().registers);
    FailureCause cause = FailureCause::None;
    int passesDone = 0;
    int timeLimitMs = 0;
    for (int pass = 1; pass <= kCalibrationPasses; ++pass) {
        timeLimitMs = m_reader.ReadTimeLimitMs();
        const ReadOutcome outcome = m_reader.ReadFreshFrame(timeLimitMs);
        if (outcome != ReadOutcome::Frame) {
            cause = outcome == ReadOutcome::NoFrame          ? FailureCause::NoFrame
                    : outcome == ReadOutcome::TransferFailed ? FailureCause::TransferFailed
                    : outcome == ReadOutcome::BoardLost      ? FailureCause::BoardLost
                                                             : FailureCause::Cancelled;
            break;
        }
        m_processor.AddCalibrationFrame(pass, m_reader.NewestFrame(), m_ledger.BoardRegisters());
        passesDone = pass;
        EngineEvent progress;
        progress.kind = EngineEvent::Kind::CalibrationProgress;
        progress.pass = pass;
        Emit(progress);
        if (m_progressHandler) m_progressHandler();
    }

    if (cause == FailureCause::None) {
        EngineEvent done;
        done.kind = EngineEvent::Kind::CalibrationDone;
        done.touched = m_processor.FinishCalibration();
        Emit(done);
    } else {
        EmitFailure(EngineEvent::Kind::CalibrationFailed, cause, passesDone, timeLimitMs);
    }
    // The board goes on for a running measurement, a pending Single included, and stops otherwise.
    if (m_hid.IsConnected()) ApplyConfiguration(IsMeasuring() ? 1 : 0);
}

void MeasurementSession::ClearCalibration() { m_processor.ClearCalibration(m_ledger.Registers()); }

void MeasurementSession::RestoreProcessing(const ProcessingState& processing) { m_processor.Restore(processing); }

void MeasurementSession::Settle(int milliseconds) {
    if (m_ledger.Settle(milliseconds, m_clock->Now(), m_reader.Pace())) m_reader.DropFramesUnderWay();
}

void MeasurementSession::SetFrameCount(int count) { m_processor.SetFrameCount(count); }
