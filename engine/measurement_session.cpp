#include "engine/measurement_session.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "core/baseline.h"
#include "core/frame_timing.h"
#include "core/processing.h"

MeasurementSession::MeasurementSession(std::shared_ptr<HidBackend> backend) : m_hid(std::move(backend)) {}

std::vector<EngineEvent> MeasurementSession::TakeEvents() {
    std::vector<EngineEvent> events;
    events.swap(m_events);
    return events;
}

std::vector<MeasuredFrame> MeasurementSession::TakeMeasuredFrames() {
    std::vector<MeasuredFrame> frames;
    frames.swap(m_measuredFrames);
    return frames;
}

void MeasurementSession::KeepEveryFrame(bool keep) {
    m_keepEveryFrame = keep;
    if (!keep) {
        m_keptFrames.clear();
        m_measuredFrames.clear();
    }
}

bool MeasurementSession::Interrupted() const {
    return m_interrupt != nullptr && m_interrupt->load(std::memory_order_acquire);
}

int MeasurementSession::UpdateRateMs() const { return std::max(m_registers.updateRate, 1); }

void MeasurementSession::EmitFailure(EngineEvent::Kind kind, FailureCause cause, int pass, int timeLimitMs) {
    EngineEvent event;
    event.kind = kind;
    event.cause = cause;
    event.pass = pass;
    event.timeLimitMs = timeLimitMs;
    Emit(event);
}

void MeasurementSession::SetRegisters(const RegisterSet& registers, std::uint64_t generation) {
    m_registers = registers;
    m_registersGeneration = generation;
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
    m_hid.Open(&kBoardVendorId, &kBoardProductId, &kBoardVersion);
    m_assembler.Reset();
    m_newestFrameUnused = false;
    m_keptFrames.clear();
    m_snapshot.connected = m_hid.IsConnected();
    EngineEvent event;
    event.kind = EngineEvent::Kind::Connected;
    event.connected = m_snapshot.connected;
    Emit(event);
}

void MeasurementSession::Disconnect() {
    if (!m_hid.IsConnected()) return;
    CloseLink(FailureCause::None);
}

void MeasurementSession::CloseLink(FailureCause cause) {
    m_hid.Close();
    m_snapshot.connected = false;
    m_snapshot.mode = MeasurementMode::Idle;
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

bool MeasurementSession::SendConfiguration(int run) {
    OutputReport report;
    EncodeConfiguration(m_registers, run, report);
    const int result = m_hid.WriteReport(report.data(), kReportSize);
    if (result == ERROR_DEVICE_NOT_CONNECTED) {
        CloseLink(FailureCause::BoardLost);
        return false;
    }
    if (result == ERROR_SUCCESS_CODE) {
        m_boardRegisters = m_registers;
        m_boardGeneration = m_registersGeneration;
    }
    return true;
}

int MeasurementSession::ReadReport(InputReport& report, int timeoutMs) {
    const int result = m_hid.ReadReport(report.data(), kReportSize, timeoutMs);
    if (result == ERROR_DEVICE_NOT_CONNECTED) CloseLink(FailureCause::BoardLost);
    return result;
}

bool MeasurementSession::TakeReport(const InputReport& report) {
    const RegisterSet& frameRegisters = m_assembler.Received() > 0 ? m_partialFrameRegisters : m_boardRegisters;
    const RegisterSet registers = frameRegisters;
    const std::uint64_t skippedBefore = m_assembler.SkippedReports();
    const std::uint64_t abandonedBefore = m_assembler.AbandonedFrames();
    const bool completed = m_assembler.Add(report, ReportsPerFrame(registers));
    if (IsMeasuring()) {
        m_snapshot.losses.staleReports += m_assembler.SkippedReports() - skippedBefore;
        m_snapshot.losses.partialFrames += m_assembler.AbandonedFrames() - abandonedBefore;
    }
    if (!completed) {
        if (m_assembler.Received() == 1) m_partialFrameRegisters = m_boardRegisters;
        return false;
    }
    if (m_newestFrameUnused && !m_keepEveryFrame && IsMeasuring()) ++m_snapshot.losses.supersededFrames;
    m_newestFrame = m_assembler.Frame();
    // A frame that began before the last configuration report was measured with the settings
    // before it; a one-report frame began now.
    m_newestFrameRegisters = ReportsPerFrame(registers) == 1 ? m_boardRegisters : registers;
    m_newestFrameUnused = true;
    m_newestFrameReadAt = EngineClock::now();
    if (m_keepEveryFrame && IsMeasuring()) {
        if (m_keptFrames.size() >= static_cast<size_t>(kMaxKeptFrames)) {
            m_keptFrames.pop_front();
            ++m_snapshot.losses.supersededFrames;
        }
        m_keptFrames.push_back({m_newestFrame, m_newestFrameRegisters, m_newestFrameReadAt});
    }
    return true;
}

void MeasurementSession::DrainQueuedReports() {
    InputReport report;
    int taken = 0;
    while (taken < kMaxDrainedReports && m_hid.IsConnected()) {
        if (ReadReport(report, 0) != ERROR_SUCCESS_CODE) break;
        TakeReport(report);
        ++taken;
        // A full queue lost the reports that came after it: the frame they would have completed
        // must not be completed by the reports that arrive while the queue is emptied.
        if (taken == kHostQueueCapacity) {
            m_assembler.DropPartialFrame();
            if (IsMeasuring()) ++m_snapshot.losses.queueOverflows;
        }
    }
}

void MeasurementSession::DiscardQueuedReports() {
    DrainQueuedReports();
    m_assembler.DropPartialFrame();
    m_newestFrameUnused = false;
    m_keptFrames.clear();
}

MeasurementSession::ReadOutcome MeasurementSession::ReadFreshFrame(int timeLimitMs) {
    DrainQueuedReports();
    if (!m_hid.IsConnected()) return ReadOutcome::BoardLost;
    const auto deadline = EngineClock::now() + std::chrono::milliseconds(timeLimitMs);
    InputReport report;
    while (!m_newestFrameUnused) {
        if (Interrupted()) return ReadOutcome::Interrupted;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - EngineClock::now()).count();
        if (left <= 0) return ReadOutcome::NoFrame;
        const int result = ReadReport(report, static_cast<int>(std::min<long long>(left, kReadSliceMs)));
        if (result == ERROR_DEVICE_NOT_CONNECTED) return ReadOutcome::BoardLost;
        if (result == ERROR_TIMEOUT_CODE) continue;
        // Any other failure would fail again at once: the frame is not coming.
        if (result != ERROR_SUCCESS_CODE) return ReadOutcome::NoFrame;
        TakeReport(report);
    }
    m_newestFrameUnused = false;
    m_snapshot.frameReadAt = EngineClock::now();
    return ReadOutcome::Frame;
}

void MeasurementSession::BeginMeasuring(MeasurementMode mode) {
    if (!RequireConnection()) return;
    const bool wasIdle = m_snapshot.mode == MeasurementMode::Idle;
    if (!SendConfiguration(1)) return;
    if (wasIdle) DiscardQueuedReports();
    if (m_hid.IsConnected()) m_snapshot.mode = mode;
}

void MeasurementSession::StartContinuous() { BeginMeasuring(MeasurementMode::Continuous); }

void MeasurementSession::StartSingle() { BeginMeasuring(MeasurementMode::SinglePending); }

void MeasurementSession::Stop() {
    // A closed link fails the write without effect.
    SendConfiguration(0);
    m_snapshot.mode = MeasurementMode::Idle;
    EngineEvent event;
    event.kind = EngineEvent::Kind::Stopped;
    Emit(event);
}

void MeasurementSession::RunCycle() {
    if (!IsMeasuring()) return;
    const int timeLimitMs = FrameReadTimeLimitMs(m_boardRegisters);
    const ReadOutcome outcome = ReadFreshFrame(timeLimitMs);
    // Kept frames (a recording) that came before the newest one, or before the board was lost,
    // are measured first, in order.
    const size_t newest = outcome == ReadOutcome::Frame ? 1 : 0;
    while (m_keptFrames.size() > newest) {
        const int count = MeasureFrame(m_keptFrames.front().reports, m_keptFrames.front().registers);
        ProcessMeasuredFrame(count, m_keptFrames.front().readAt);
        m_keptFrames.pop_front();
    }
    if (outcome == ReadOutcome::BoardLost || outcome == ReadOutcome::Interrupted) return;

    const bool continuous = m_snapshot.mode == MeasurementMode::Continuous;
    if (outcome == ReadOutcome::NoFrame) {
        ++m_snapshot.losses.cyclesWithoutFrame;
        EmitFailure(EngineEvent::Kind::NoFrame, FailureCause::NoFrame, 0, timeLimitMs);
        // The board is told to go on (or to stop) all the same: it may have missed the last report.
        SendConfiguration(continuous ? 1 : 0);
        if (!continuous) m_snapshot.mode = MeasurementMode::Idle;
        return;
    }

    const int count = MeasureFrame(m_newestFrame, m_newestFrameRegisters);
    SendConfiguration(continuous ? 1 : 0);
    ProcessMeasuredFrame(count, m_newestFrameReadAt);
    m_keptFrames.clear();
    if (m_snapshot.mode == MeasurementMode::SinglePending) m_snapshot.mode = MeasurementMode::Idle;
}

int MeasurementSession::MeasureFrame(const FrameReports& frame, const RegisterSet& frameRegisters) {
    UnpackFrame(frame, frameRegisters, m_snapshot.raw);
    const int count = m_frameCount;
    EngineEvent measured;
    measured.kind = EngineEvent::Kind::FrameMeasured;
    measured.frameCount = count;
    Emit(measured);
    m_frameCount = m_frameCount >= kMaxFrameCount ? 0 : m_frameCount + 1;
    m_snapshot.nextFrameCount = m_frameCount;
    ++m_snapshot.framesMeasured;
    return count;
}

void MeasurementSession::ProcessMeasuredFrame(int frameCount, EngineClock::time_point readAt) {
    const RegisterSet& r = m_registers;
    const ProcessingParameters parameters{r.thresh, r.stretch, r.filt};
    ProcessValues(m_snapshot.raw, m_snapshot.baseline, m_snapshot.calibrated, parameters, r.ROWEND, r.COLEND,
                  m_filterState, m_snapshot.display);
    m_snapshot.registers = r;
    m_snapshot.registersGeneration = m_registersGeneration;
    if (!m_keepEveryFrame) return;
    MeasuredFrame frame;
    frame.frameCount = frameCount;
    frame.readAt = readAt;
    frame.registers = r;
    frame.raw = m_snapshot.raw;
    frame.display = m_snapshot.display;
    frame.losses = m_snapshot.losses;
    m_measuredFrames.push_back(frame);
}

void MeasurementSession::Calibrate() {
    if (!RequireConnection()) return;
    const bool wasIdle = m_snapshot.mode == MeasurementMode::Idle;
    if (!SendConfiguration(1)) {
        EmitFailure(EngineEvent::Kind::CalibrationFailed, FailureCause::BoardLost, 0, 0);
        return;
    }
    if (wasIdle) DiscardQueuedReports();
    EngineEvent started;
    started.kind = EngineEvent::Kind::CalibrationProgress;
    Emit(started);
    if (m_progressHandler) m_progressHandler();

    // The scan range as the calibration started; a new baseline replaces the old one only whole.
    const RegisterSet registers = m_registers;
    ValueMatrix baseline = m_snapshot.baseline;
    FailureCause cause = FailureCause::None;
    int passesDone = 0;
    int timeLimitMs = 0;
    for (int pass = 1; pass <= kCalibrationPasses; ++pass) {
        timeLimitMs = FrameReadTimeLimitMs(m_boardRegisters);
        const ReadOutcome outcome = ReadFreshFrame(timeLimitMs);
        if (outcome != ReadOutcome::Frame) {
            cause = outcome == ReadOutcome::NoFrame     ? FailureCause::NoFrame
                    : outcome == ReadOutcome::BoardLost ? FailureCause::BoardLost
                                                        : FailureCause::Cancelled;
            break;
        }
        UnpackFrame(m_newestFrame, m_newestFrameRegisters, m_snapshot.raw);
        AccumulateBaseline(pass, m_snapshot.raw, registers.ROWEND, registers.COLEND, baseline);
        passesDone = pass;
        EngineEvent progress;
        progress.kind = EngineEvent::Kind::CalibrationProgress;
        progress.pass = pass;
        Emit(progress);
        if (m_progressHandler) m_progressHandler();
    }

    if (cause == FailureCause::None) {
        m_snapshot.baseline = baseline;
        m_snapshot.calibrated = true;
        EngineEvent done;
        done.kind = EngineEvent::Kind::CalibrationDone;
        Emit(done);
    } else {
        EmitFailure(EngineEvent::Kind::CalibrationFailed, cause, passesDone, timeLimitMs);
    }
    if (m_hid.IsConnected()) SendConfiguration(m_snapshot.mode == MeasurementMode::Continuous ? 1 : 0);
}

void MeasurementSession::ClearCalibration() {
    ClearBaseline(m_registers.ROWEND, m_registers.COLEND, m_snapshot.baseline);
    m_snapshot.calibrated = false;
}

void MeasurementSession::Settle(int milliseconds) {
    const auto until = EngineClock::now() + std::chrono::milliseconds(std::clamp(milliseconds, 0, kMaxSettleMs));
    while (!Interrupted()) {
        const auto now = EngineClock::now();
        if (now >= until) return;
        std::this_thread::sleep_for(std::min<EngineClock::duration>(until - now, std::chrono::milliseconds(kReadSliceMs)));
    }
}

void MeasurementSession::SetFrameCount(int count) {
    m_frameCount = std::clamp(count, 0, kMaxFrameCount);
    m_snapshot.nextFrameCount = m_frameCount;
}
