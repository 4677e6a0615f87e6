#include "engine/measurement_engine.h"

#include <utility>

namespace {

// A later event of these kinds says all an earlier one, not yet taken, said.
bool Supersedes(const EngineEvent& later, const EngineEvent& earlier) {
    using Kind = EngineEvent::Kind;
    return later.kind == earlier.kind && (later.kind == Kind::FrameMeasured || later.kind == Kind::NoFrame);
}

}  // namespace

MeasurementEngine::MeasurementEngine(std::shared_ptr<HidBackend> backend, EngineThreading threading,
                                     FrameKeeping keeping, std::shared_ptr<Clock> clock,
                                     std::shared_ptr<FrameHistory> history)
    : m_threading(threading),
      m_history(history ? std::move(history) : std::make_shared<FrameHistory>()),
      m_session(std::move(backend), std::move(clock)) {
    m_session.SetInterruptFlag(&m_interrupt);
    m_session.KeepEveryFrame(keeping == FrameKeeping::EveryFrame);
    m_session.SetProgressHandler([this] { Publish(); });
    m_session.SetHistory(m_history.get());
    m_snapshot = m_session.Snapshot();
    if (m_threading == EngineThreading::OwnThread) m_thread = std::thread([this] { Run(); });
}

MeasurementEngine::~MeasurementEngine() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_interrupt.store(true, std::memory_order_release);
        m_commandPending.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    // The thread has ended: the session is this thread's now.
    m_session.StopBoard();
}

void MeasurementEngine::ToggleConnection() { Submit({Command::Kind::ToggleConnection}); }
void MeasurementEngine::Connect() { Submit({Command::Kind::Connect}); }
void MeasurementEngine::Disconnect() { Submit({Command::Kind::Disconnect}); }
void MeasurementEngine::StartContinuous() { Submit({Command::Kind::StartContinuous}); }
void MeasurementEngine::StartSingle() { Submit({Command::Kind::StartSingle}); }
void MeasurementEngine::Stop() { Submit({Command::Kind::Stop}); }
void MeasurementEngine::Calibrate() { Submit({Command::Kind::Calibrate}); }
void MeasurementEngine::ClearCalibration() { Submit({Command::Kind::ClearCalibration}); }

void MeasurementEngine::SetRegisters(const RegisterSet& registers, std::uint64_t generation) {
    Submit({Command::Kind::SetRegisters, registers, generation});
}

void MeasurementEngine::Settle(int milliseconds) { Submit({Command::Kind::Settle, {}, 0, milliseconds}); }

void MeasurementEngine::SetFrameCount(int count) { Submit({Command::Kind::SetFrameCount, {}, 0, count}); }

void MeasurementEngine::RestoreProcessing(const ProcessingState& processing) {
    Command command{Command::Kind::RestoreProcessing};
    command.processing = std::make_shared<const ProcessingState>(processing);
    Submit(command);
}

void MeasurementEngine::SetFrameKeeping(FrameKeeping keeping) {
    Submit({Command::Kind::SetFrameKeeping, {}, 0, keeping == FrameKeeping::EveryFrame ? 1 : 0});
}

void MeasurementEngine::BeginBatch() {
    std::lock_guard lock(m_mutex);
    m_openBatch = ++m_batches;
}

void MeasurementEngine::EndBatch() {
    std::lock_guard lock(m_mutex);
    m_openBatch = 0;
}

void MeasurementEngine::Submit(Command command) {
    {
        std::lock_guard lock(m_mutex);
        command.batch = m_openBatch;
    }
    if (m_threading == EngineThreading::Manual) {
        Execute(command);
        Publish(true, command.batch);
        return;
    }
    using Kind = Command::Kind;
    const bool endsWaits = command.kind == Kind::Stop || command.kind == Kind::ToggleConnection ||
                           command.kind == Kind::Disconnect;
    {
        std::lock_guard lock(m_mutex);
        if (command.kind == Kind::SetRegisters && !m_commands.empty() &&
            m_commands.back().kind == Kind::SetRegisters) {
            m_commands.back() = command;
        } else {
            m_commands.push_back(command);
        }
        if (endsWaits) m_interrupt.store(true, std::memory_order_release);
        m_commandPending.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
}

void MeasurementEngine::Execute(const Command& command) {
    using Kind = Command::Kind;
    switch (command.kind) {
    case Kind::ToggleConnection: m_session.ToggleConnection(); break;
    case Kind::Connect: m_session.Connect(); break;
    case Kind::Disconnect: m_session.Disconnect(); break;
    case Kind::StartContinuous: m_session.StartContinuous(); break;
    case Kind::StartSingle: m_session.StartSingle(); break;
    case Kind::Stop: m_session.Stop(); break;
    case Kind::Calibrate: m_session.Calibrate(); break;
    case Kind::ClearCalibration: m_session.ClearCalibration(); break;
    case Kind::SetRegisters: m_session.SetRegisters(command.registers, command.generation); break;
    case Kind::Settle: m_session.Settle(command.value); break;
    case Kind::SetFrameCount: m_session.SetFrameCount(command.value); break;
    case Kind::SetFrameKeeping: m_session.KeepEveryFrame(command.value != 0); break;
    case Kind::RestoreProcessing: m_session.RestoreProcessing(*command.processing); break;
    }
}

void MeasurementEngine::RunCycleNow() {
    // As on the engine's own thread, no measurement means no cycle and nobody woken.
    if (m_threading != EngineThreading::Manual || !m_session.IsMeasuring()) return;
    m_session.RunCycle();
    Publish();
}

void MeasurementEngine::PollReportsUntil(Clock::TimePoint until) {
    if (m_threading != EngineThreading::Manual) return;
    // Frames measured on the way go out as they are measured, as on the engine's thread.
    while (m_session.PollReportsUntil(until, nullptr)) Publish(false);
    Publish(false);
}

void MeasurementEngine::Publish(bool snapshotChanged, std::uint64_t batch) {
    std::vector<EngineEvent> events = m_session.TakeEvents();
    std::vector<MeasuredFrame> frames = m_session.TakeMeasuredFrames();
    // Draining changes nothing shown unless it lost the board.
    if (!snapshotChanged && events.empty() && frames.empty()) return;
    // One alert for a batch of commands that each found no board.
    std::erase_if(events, [&](const EngineEvent& event) {
        if (event.kind != EngineEvent::Kind::NotConnected) return false;
        const bool repeated = batch != 0 && batch == m_lastAlertBatch;
        m_lastAlertBatch = batch;
        return repeated;
    });
    std::unique_lock lock(m_mutex);
    for (const EngineEvent& event : events) {
        if (!m_events.empty() && Supersedes(event, m_events.back())) {
            m_events.back() = event;
        } else {
            m_events.push_back(event);
        }
    }
    for (MeasuredFrame& frame : frames) {
        if (m_measuredFrames.size() >= kMaxUntakenFrames) {
            ++m_untakenFrames;
            continue;
        }
        frame.losses.untakenFrames = m_untakenFrames;
        m_measuredFrames.push_back(frame);
    }
    m_snapshot = m_session.Snapshot();
    m_snapshot.losses.untakenFrames = m_untakenFrames;
    ++m_snapshotVersion;
    NotifyOutput(lock);
}

bool MeasurementEngine::OutputReady() const {
    return !m_events.empty() || !m_measuredFrames.empty() || m_snapshotVersion != m_snapshotVersionTaken;
}

void MeasurementEngine::NotifyOutput(std::unique_lock<std::mutex>& lock) {
    m_outputReady.notify_all();
    if (!m_outputListener || !m_listenerArmed || !OutputReady()) {
        lock.unlock();
        return;
    }
    m_listenerArmed = false;
    // Called without the lock: the listener may take another lock that a taker holds.
    const std::function<void()> listener = m_outputListener;
    lock.unlock();
    listener();
}

void MeasurementEngine::SetOutputListener(std::function<void()> listener) {
    std::unique_lock lock(m_mutex);
    m_outputListener = std::move(listener);
    m_listenerArmed = true;
    NotifyOutput(lock);
}

bool MeasurementEngine::WaitForOutput(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    return m_outputReady.wait_until(lock, deadline, [this] { return OutputReady(); });
}

bool MeasurementEngine::TakeOutput(std::vector<EngineEvent>& events, EngineSnapshot& snapshot) {
    std::lock_guard lock(m_mutex);
    m_listenerArmed = true;
    events.clear();
    events.swap(m_events);
    if (m_snapshotVersion == m_snapshotVersionTaken) return false;
    m_snapshotVersionTaken = m_snapshotVersion;
    snapshot = m_snapshot;
    return true;
}

void MeasurementEngine::PeekSnapshot(EngineSnapshot& snapshot) {
    std::lock_guard lock(m_mutex);
    snapshot = m_snapshot;
}

void MeasurementEngine::TakeMeasuredFrames(std::vector<MeasuredFrame>& frames) {
    std::lock_guard lock(m_mutex);
    m_listenerArmed = true;
    frames.clear();
    frames.swap(m_measuredFrames);
}

void MeasurementEngine::Run() {
    using std::chrono::milliseconds;
    Clock& clock = m_session.TimeBase();
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!m_commands.empty()) {
            const Command command = m_commands.front();
            m_commands.pop_front();
            // A command that ends waits has been taken: later waits run normally again, unless
            // another such command is still queued.
            bool anotherEndsWaits = false;
            for (const Command& queued : m_commands) {
                anotherEndsWaits = anotherEndsWaits || queued.kind == Command::Kind::Stop ||
                                   queued.kind == Command::Kind::ToggleConnection ||
                                   queued.kind == Command::Kind::Disconnect;
            }
            m_interrupt.store(anotherEndsWaits, std::memory_order_release);
            lock.unlock();
            Execute(command);
            Publish(true, command.batch);
            lock.lock();
            // A measurement (re)started has its first cycle one whole period after the command.
            if (command.kind == Command::Kind::StartContinuous || command.kind == Command::Kind::StartSingle) {
                m_wasMeasuring = false;
            }
            continue;
        }

        const bool measuring = m_session.IsMeasuring();
        const auto now = clock.Now();
        if (!measuring) {
            m_wasMeasuring = false;
            m_wake.wait(lock);
            continue;
        }
        // A measurement that has just started has its first cycle one update period from now.
        if (!m_wasMeasuring) {
            m_wasMeasuring = true;
            m_period = m_session.UpdateRateMs();
            m_nextCycle = now + milliseconds(m_period);
        }
        // A new update rate counts from the last cycle: a faster one need not wait out the old period.
        if (m_session.UpdateRateMs() != m_period) {
            m_nextCycle += milliseconds(m_session.UpdateRateMs() - m_period);
            m_period = m_session.UpdateRateMs();
        }
        if (now >= m_nextCycle) {
            lock.unlock();
            m_session.RunCycle();
            Publish();
            lock.lock();
            // The period counts from the cycle's due time, so the rate holds; a changed rate
            // counts from the next cycle. A cycle that ran late does not make the next ones crowd.
            m_period = m_session.UpdateRateMs();
            m_nextCycle += milliseconds(m_period);
            const auto after = clock.Now();
            if (m_nextCycle < after) m_nextCycle = after;
            if (!m_session.IsMeasuring()) m_wasMeasuring = false;
            continue;
        }
        // Until the cycle is due the board's reports are taken as they come (and frames that are
        // all kept are measured and go out at once); a command ends it.
        m_commandPending.store(false, std::memory_order_release);
        const Clock::TimePoint until = m_nextCycle;
        lock.unlock();
        m_session.PollReportsUntil(until, &m_commandPending);
        Publish(false);
        lock.lock();
    }
}
