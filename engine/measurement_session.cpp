#include "engine/measurement_session.h"

#include <algorithm>
#include <utility>

#include "core/baseline.h"
#include "core/board_identity.h"
#include "core/frame_timing.h"
#include "core/processing.h"

namespace {

// Whether two register sets tell the board the same: the configuration reports they make, run
// bit aside, are equal.
bool SameBoardSettings(const RegisterSet& a, const RegisterSet& b) {
    OutputReport first;
    OutputReport second;
    EncodeConfiguration(a, 0, first);
    EncodeConfiguration(b, 0, second);
    return first == second;
}

}  // namespace

MeasurementSession::MeasurementSession(std::shared_ptr<HidBackend> backend, std::shared_ptr<Clock> clock)
    : m_clock(clock ? std::move(clock) : SteadyClock()), m_hid(std::move(backend)) {}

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
    if (IsMeasuring() && m_hid.IsConnected() && !SameBoardSettings(m_registers, m_boardRegisters)) {
        ApplyConfiguration(1);
    }
}

MeasurementSession::FrameSettings MeasurementSession::SettingsOfFramesNow() const {
    if (SameBoardSettings(m_registers, m_boardRegisters)) return {m_registers, m_registersGeneration};
    // The board did not take the newest settings (a failed write): its frames carry what it has.
    FrameSettings settings{m_boardRegisters, m_boardGeneration};
    settings.registers.updateRate = m_registers.updateRate;
    settings.registers.thresh = m_registers.thresh;
    settings.registers.stretch = m_registers.stretch;
    settings.registers.filt = m_registers.filt;
    return settings;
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
    m_assembler.Reset();
    DropFramesUnderWay();
    // The first configuration report tells the board everything; what it did before the
    // connection is not known.
    m_boardSettingsKnown = false;
    m_boardRunning = false;
    m_boardQuietAfter = {};
    m_lastReportAt = {};
    // What was learnt of the board's pace stays: the same board comes back far more often than
    // another, and the newest frame periods replace the old ones soon.
    m_snapshot.connected = m_hid.IsConnected();
    EngineEvent event;
    event.kind = EngineEvent::Kind::Connected;
    event.connected = m_snapshot.connected;
    Emit(event);
}

void MeasurementSession::Disconnect() {
    if (!m_hid.IsConnected()) return;
    // A measuring board left alone would go on sending after the link is closed.
    if (m_boardRunning && !ApplyConfiguration(0)) return;
    CloseLink(FailureCause::None);
}

void MeasurementSession::StopBoard() {
    if (m_hid.IsConnected() && m_boardRunning) ApplyConfiguration(0);
    m_snapshot.mode = MeasurementMode::Idle;
}

void MeasurementSession::CloseLink(FailureCause cause) {
    m_hid.Close();
    m_boardRunning = false;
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

bool MeasurementSession::ApplyConfiguration(int run) {
    OutputReport report;
    EncodeConfiguration(m_registers, run, report);
    const bool changes = !m_boardSettingsKnown || !SameBoardSettings(m_registers, m_boardRegisters);
    const TimePoint before = m_clock->Now();
    const bool mayBeSending = m_boardRunning || before < m_boardQuietAfter;
    const int result = m_hid.WriteReport(report.data(), kReportSize);
    if (result == ERROR_DEVICE_NOT_CONNECTED) {
        CloseLink(FailureCause::BoardLost);
        return false;
    }
    // A failed transfer leaves the board as it was; the next configuration report tries again.
    if (result != ERROR_SUCCESS_CODE) return true;

    const TimePoint now = m_clock->Now();
    if (changes) {
        // The frame the board is scanning was begun with the old settings: it may end as late as
        // a whole frame of them from now. The front end may have been asked time to settle.
        if (mayBeSending) {
            const RegisterSet& old = m_boardSettingsKnown ? m_boardRegisters : m_registers;
            m_oldFramesUntil = std::max(m_oldFramesUntil, now + m_pace.FrameTime(old) + kReportSlack);
            m_settling = true;
        }
        if (m_settleAfterChange > Clock::Duration::zero()) {
            // A frame is used only if it began after the settling time: its last report comes a
            // whole frame after it began.
            m_oldFramesUntil =
                std::max(m_oldFramesUntil, now + m_settleAfterChange + m_pace.FrameTime(m_registers) + kReportSlack);
            m_settling = true;
            m_settleAfterChange = Clock::Duration::zero();
        }
        m_lastChangeAt = now;
        DropFramesUnderWay();
    }
    m_boardRegisters = m_registers;
    m_boardGeneration = m_registersGeneration;
    m_boardSettingsKnown = true;
    if (run == 1) {
        // A quiet board begins its first frame at once: that frame ends a frame period from now.
        if (!mayBeSending) {
            m_pace.Started(now);
        }
        m_boardRunning = true;
    } else if (m_boardRunning) {
        m_boardRunning = false;
        m_boardQuietAfter = now + m_pace.FrameTime(m_boardRegisters) + kReportSlack;
    }
    return true;
}

void MeasurementSession::DropFramesUnderWay() {
    m_pace.LoseStep();
    m_assembler.LoseStep();
    m_newestFrameUnused = false;
    m_keptFrames.clear();
}

bool MeasurementSession::QueueOverflowed(TimePoint now) const {
    // The board sends at least a frame per frame time (which allows for slow reports): the
    // reports it must have sent since the queue was last seen empty.
    const auto frameTime = std::max<std::chrono::microseconds>(m_pace.FrameTime(m_boardRegisters), std::chrono::microseconds(1));
    const long long frames = (now - m_lastEmptyAt) / frameTime;
    return frames * ReportsPerFrame(m_boardRegisters) > kHostQueueCapacity;
}

int MeasurementSession::ReadReport(int timeoutMs) {
    InputReport report;
    const TimePoint start = m_clock->Now();
    const int result = m_hid.ReadReport(report.data(), kReportSize, timeoutMs);
    const TimePoint readAt = m_clock->Now();
    if (result == ERROR_DEVICE_NOT_CONNECTED) {
        CloseLink(FailureCause::BoardLost);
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
        if (IsMeasuring() && m_assembler.Received() > 0) ++m_snapshot.losses.partialFrames;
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
        if (IsMeasuring()) {
            if (overflowed) {
                ++m_snapshot.losses.queueOverflows;
            } else if (m_assembler.Received() > 0) {
                ++m_snapshot.losses.partialFrames;
            }
        }
        m_assembler.LoseStep();
        m_pace.LoseStep();
    }
    return result;
}

bool MeasurementSession::TakeReport(const InputReport& report, TimePoint earliestArrival, TimePoint arrivedAfter,
                                    TimePoint readAt) {
    const bool afterGap = arrivedAfter - m_lastReportAt >= kFrameGap;
    m_lastReportAt = readAt;
    // Possibly begun with the settings before the last change.
    if (earliestArrival < m_oldFramesUntil) return false;

    const std::uint64_t skippedBefore = m_assembler.SkippedReports();
    const std::uint64_t abandonedBefore = m_assembler.AbandonedFrames();
    const bool completed = m_assembler.Add(report, ReportsPerFrame(m_boardRegisters), afterGap);
    if (IsMeasuring() && !m_settling) {
        m_snapshot.losses.staleReports += m_assembler.SkippedReports() - skippedBefore;
        m_snapshot.losses.partialFrames += m_assembler.AbandonedFrames() - abandonedBefore;
    }
    // A frame lost on the way makes the time since the last one no frame period.
    if (m_assembler.SkippedReports() != skippedBefore || m_assembler.AbandonedFrames() != abandonedBefore) {
        m_pace.LoseStep();
    }
    if (!completed) return false;
    m_pace.FrameEnded(m_boardRegisters, readAt);
    m_settling = false;
    if (m_newestFrameUnused && !m_keepEveryFrame && IsMeasuring()) ++m_snapshot.losses.supersededFrames;
    m_newestFrame = m_assembler.Frame();
    m_newestFrameUnused = true;
    m_newestFrameReadAt = readAt;
    if (m_keepEveryFrame && IsMeasuring()) {
        if (m_keptFrames.size() >= static_cast<size_t>(kMaxKeptFrames)) {
            m_keptFrames.pop_front();
            ++m_snapshot.losses.supersededFrames;
        }
        m_keptFrames.push_back({m_newestFrame, m_newestFrameReadAt});
    }
    return true;
}

void MeasurementSession::DrainQueuedReports() {
    for (int taken = 0; taken < kMaxDrainedReports && m_hid.IsConnected(); ++taken) {
        if (ReadReport(0) != ERROR_SUCCESS_CODE) break;
    }
}

bool MeasurementSession::PollReportsUntil(TimePoint until, const std::atomic<bool>* stop) {
    for (;;) {
        DrainQueuedReports();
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
    if (!m_keepEveryFrame || m_snapshot.mode != MeasurementMode::Continuous || m_keptFrames.empty()) return false;
    while (!m_keptFrames.empty()) {
        const int count = MeasureFrame(m_keptFrames.front().reports);
        ProcessMeasuredFrame(count, m_keptFrames.front().readAt);
        m_keptFrames.pop_front();
        ++m_framesMeasuredSinceCycle;
    }
    // The newest frame is among those measured.
    m_newestFrameUnused = false;
    return true;
}

void MeasurementSession::DiscardQueuedReports() {
    DrainQueuedReports();
    DropFramesUnderWay();
}

int MeasurementSession::ReadTimeLimitMs() const {
    const auto oldFramesLeft = std::max(m_oldFramesUntil - m_clock->Now(), Clock::Duration::zero());
    const auto slower = 2 * m_pace.ExtraTime(m_boardRegisters);
    return FrameReadTimeLimitMs(m_boardRegisters) +
           static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(oldFramesLeft + slower).count());
}

MeasurementSession::ReadOutcome MeasurementSession::ReadFreshFrame(int timeLimitMs) {
    const auto deadline = m_clock->Now() + std::chrono::milliseconds(timeLimitMs);
    bool mayHoldReports = true;
    for (;;) {
        // What has come is taken first, so that the wait below starts on an empty queue and the
        // report it gets arrived as it returns. A wait that timed out found it empty.
        if (mayHoldReports) DrainQueuedReports();
        if (m_newestFrameUnused) break;
        if (!m_hid.IsConnected()) return ReadOutcome::BoardLost;
        if (Interrupted()) return ReadOutcome::Interrupted;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock->Now()).count();
        if (left <= 0) return ReadOutcome::NoFrame;
        long long slice = std::min<long long>(left, kReadSliceMs);
        // A wait that ends at the boundary of old frames leaves the next one to begin after it, so
        // that a report it gets is known to be new however late it wakes.
        const auto oldFramesLeft = m_oldFramesUntil - m_clock->Now();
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

void MeasurementSession::BeginMeasuring(MeasurementMode mode) {
    if (!RequireConnection()) return;
    const bool wasIdle = m_snapshot.mode == MeasurementMode::Idle;
    if (!ApplyConfiguration(1)) return;
    if (wasIdle) DiscardQueuedReports();
    if (!m_hid.IsConnected()) return;
    m_snapshot.mode = mode;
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
    m_snapshot.mode = MeasurementMode::Idle;
    EngineEvent event;
    event.kind = EngineEvent::Kind::Stopped;
    Emit(event);
}

void MeasurementSession::RunCycle() {
    if (!IsMeasuring()) return;
    const bool continuous = m_snapshot.mode == MeasurementMode::Continuous;
    // Frames taken as they came since the last cycle: the board delivers; it is only told to go on.
    if (continuous && m_framesMeasuredSinceCycle > 0 && !m_newestFrameUnused) {
        m_framesMeasuredSinceCycle = 0;
        ApplyConfiguration(1);
        return;
    }
    m_framesMeasuredSinceCycle = 0;
    const int timeLimitMs = ReadTimeLimitMs();
    const ReadOutcome outcome = ReadFreshFrame(timeLimitMs);
    // Kept frames (a recording) that came before the newest one, or before the board was lost,
    // are measured first, in order.
    const size_t newest = outcome == ReadOutcome::Frame ? 1 : 0;
    while (m_keptFrames.size() > newest) {
        const int count = MeasureFrame(m_keptFrames.front().reports);
        ProcessMeasuredFrame(count, m_keptFrames.front().readAt);
        m_keptFrames.pop_front();
    }
    if (outcome == ReadOutcome::BoardLost || outcome == ReadOutcome::Interrupted) return;

    if (outcome != ReadOutcome::Frame) {
        ++m_snapshot.losses.cyclesWithoutFrame;
        const FailureCause cause = outcome == ReadOutcome::NoFrame ? FailureCause::NoFrame : FailureCause::TransferFailed;
        EmitFailure(EngineEvent::Kind::NoFrame, cause, 0, timeLimitMs);
        // The board is told to go on (or to stop) all the same: it may have missed the last report.
        ApplyConfiguration(continuous ? 1 : 0);
        if (!continuous) m_snapshot.mode = MeasurementMode::Idle;
        return;
    }

    const int count = MeasureFrame(m_newestFrame);
    ProcessMeasuredFrame(count, m_newestFrameReadAt);
    ApplyConfiguration(continuous ? 1 : 0);
    m_keptFrames.clear();
    if (m_snapshot.mode == MeasurementMode::SinglePending) m_snapshot.mode = MeasurementMode::Idle;
}

int MeasurementSession::MeasureFrame(const FrameReports& frame) {
    // Every frame that reaches here was measured with the settings the board has now.
    UnpackFrame(frame, m_boardRegisters, m_snapshot.raw);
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

void MeasurementSession::ProcessMeasuredFrame(int frameCount, TimePoint readAt) {
    const FrameSettings settings = SettingsOfFramesNow();
    const RegisterSet& r = settings.registers;
    const ProcessingParameters parameters{r.thresh, r.stretch, r.filt};
    ProcessValues(m_snapshot.raw, m_snapshot.baseline, m_snapshot.calibrated, parameters, r.ROWEND, r.COLEND,
                  m_filterState, m_snapshot.display);
    m_snapshot.registers = r;
    m_snapshot.registersGeneration = settings.generation;
    m_snapshot.frameReadAt = readAt;
    if (!m_keepEveryFrame && m_history == nullptr) return;
    MeasuredFrame frame;
    frame.frameCount = frameCount;
    frame.readAt = readAt;
    frame.registers = r;
    frame.generation = m_snapshot.registersGeneration;
    frame.raw = m_snapshot.raw;
    frame.display = m_snapshot.display;
    frame.baseline = m_snapshot.baseline;
    frame.calibrated = m_snapshot.calibrated;
    frame.losses = m_snapshot.losses;
    if (m_history != nullptr) frame.sequence = m_history->Add(frame);
    if (m_keepEveryFrame) m_measuredFrames.push_back(std::move(frame));
}

void MeasurementSession::Calibrate() {
    if (!RequireConnection()) return;
    const bool wasIdle = m_snapshot.mode == MeasurementMode::Idle;
    if (!ApplyConfiguration(1)) {
        EmitFailure(EngineEvent::Kind::CalibrationFailed, FailureCause::BoardLost, 0, 0);
        return;
    }
    if (wasIdle) DiscardQueuedReports();
    EngineEvent started;
    started.kind = EngineEvent::Kind::CalibrationProgress;
    Emit(started);
    if (m_progressHandler) m_progressHandler();

    // The settings as the calibration started: commands wait until it ends, so every frame it
    // reads was measured with them. A new baseline replaces the old one only whole.
    const RegisterSet registers = SettingsOfFramesNow().registers;
    ValueMatrix baseline = m_snapshot.baseline;
    CalibrationSpread spread;
    FailureCause cause = FailureCause::None;
    int passesDone = 0;
    int timeLimitMs = 0;
    for (int pass = 1; pass <= kCalibrationPasses; ++pass) {
        timeLimitMs = ReadTimeLimitMs();
        const ReadOutcome outcome = ReadFreshFrame(timeLimitMs);
        if (outcome != ReadOutcome::Frame) {
            cause = outcome == ReadOutcome::NoFrame          ? FailureCause::NoFrame
                    : outcome == ReadOutcome::TransferFailed ? FailureCause::TransferFailed
                    : outcome == ReadOutcome::BoardLost      ? FailureCause::BoardLost
                                                             : FailureCause::Cancelled;
            break;
        }
        UnpackFrame(m_newestFrame, m_boardRegisters, m_snapshot.raw);
        AccumulateBaseline(pass, m_snapshot.raw, registers.ROWEND, registers.COLEND, baseline);
        spread.Add(m_snapshot.raw, registers.ROWEND, registers.COLEND);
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
        // The display filter starts where an untouched panel leaves it, without a warm-up.
        StartFilterAtUntouchedLevel(registers.ROWEND, registers.COLEND, m_filterState);
        EngineEvent done;
        done.kind = EngineEvent::Kind::CalibrationDone;
        done.touched = spread.Touched();
        Emit(done);
    } else {
        EmitFailure(EngineEvent::Kind::CalibrationFailed, cause, passesDone, timeLimitMs);
    }
    // The board goes on for a running measurement, a pending Single included, and stops otherwise.
    if (m_hid.IsConnected()) ApplyConfiguration(IsMeasuring() ? 1 : 0);
}

void MeasurementSession::ClearCalibration() {
    ClearBaseline(m_registers.ROWEND, m_registers.COLEND, m_snapshot.baseline);
    m_snapshot.calibrated = false;
}

void MeasurementSession::RestoreProcessing(const ProcessingState& processing) {
    m_snapshot.baseline = processing.baseline;
    m_snapshot.calibrated = processing.calibrated;
    m_filterState = processing.filterState;
}

void MeasurementSession::Settle(int milliseconds) {
    const std::chrono::milliseconds time(std::clamp(milliseconds, 0, kMaxSettleMs));
    // Settings not yet on the board settle from when they reach it; so do the first ones after
    // connecting, whatever the board held before.
    if (!m_boardSettingsKnown || !SameBoardSettings(m_registers, m_boardRegisters)) {
        m_settleAfterChange = time;
        return;
    }
    // A frame is used only if it began after the settling time: its reports end a whole frame
    // after it began.
    const TimePoint until = m_lastChangeAt + time + m_pace.FrameTime(m_boardRegisters) + kReportSlack;
    if (until <= m_clock->Now() || until <= m_oldFramesUntil) return;
    m_oldFramesUntil = until;
    m_settling = true;
    DropFramesUnderWay();
}

void MeasurementSession::SetFrameCount(int count) {
    m_frameCount = std::clamp(count, 0, kMaxFrameCount);
    m_snapshot.nextFrameCount = m_frameCount;
}
