#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/engine_types.h"
#include "engine/measurement_session.h"

// Where the engine does its work.
enum class EngineThreading {
    OwnThread,  // a thread of its own runs commands and the cycle at the update rate
    Manual,     // commands run at once on the caller's thread and cycles run when asked (tests)
};

// The measurement engine: owns the link to the board and runs the measurement cycle at the
// update rate, on its own thread, so that whoever shows the values never waits on the board.
// The boundary is narrow: commands go in (queued in order, never blocking), and the latest
// snapshot and the events since the last look come out.
class MeasurementEngine {
public:
    // Between cycles longer apart than this, the host's queue is emptied this often, so that it
    // never overflows and the next cycle finds the newest frame.
    static constexpr int kDrainIntervalMs = 8;
    // How long Load Preset lets the board settle.
    static constexpr int kDefaultSettleMs = 100;

    MeasurementEngine(std::shared_ptr<HidBackend> backend, EngineThreading threading);
    ~MeasurementEngine();
    MeasurementEngine(const MeasurementEngine&) = delete;
    MeasurementEngine& operator=(const MeasurementEngine&) = delete;

    // Commands. Stop and the connection commands end a wait for the board and cancel a calibration.
    void ToggleConnection();
    void Connect();
    void Disconnect();
    void StartContinuous();
    void StartSingle();
    void Stop();
    void Calibrate();
    void ClearCalibration();
    // Register sets replace one another while queued: only the last one counts.
    void SetRegisters(const RegisterSet& registers, std::uint64_t generation);
    // Waits before the next command (at most MeasurementSession::kMaxSettleMs).
    void Settle(int milliseconds);
    void SetFrameCount(int count);

    // Manual threading: runs one cycle now if a measurement runs.
    void RunCycleNow();

    // The events since the last call, oldest first, and the newest snapshot if it changed since
    // the last call (returns whether it did).
    bool TakeOutput(std::vector<EngineEvent>& events, EngineSnapshot& snapshot);

private:
    struct Command {
        enum class Kind {
            ToggleConnection, Connect, Disconnect, StartContinuous, StartSingle, Stop,
            Calibrate, ClearCalibration, SetRegisters, Settle, SetFrameCount,
        };
        Kind kind;
        RegisterSet registers{};
        std::uint64_t generation = 0;
        int value = 0;
    };

    void Submit(Command command);
    void Execute(const Command& command);
    // Hands the session's events and snapshot to the shared output.
    void Publish(bool snapshotChanged = true);
    void Run();

    const EngineThreading m_threading;
    MeasurementSession m_session;
    // Set while a command waits that should end a wait for the board.
    std::atomic<bool> m_interrupt{false};

    // Shared between the engine thread and its user; everything below is guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands;
    bool m_quit = false;
    std::vector<EngineEvent> m_events;
    EngineSnapshot m_snapshot;
    std::uint64_t m_snapshotVersion = 0;
    std::uint64_t m_snapshotVersionTaken = 0;

    // The engine thread's own schedule.
    EngineClock::time_point m_nextCycle{};
    int m_period = 1;  // milliseconds from one cycle to the next
    bool m_wasMeasuring = false;

    std::thread m_thread;  // last: starts after everything it uses
};
