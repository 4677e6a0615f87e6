#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/engine_types.h"
#include "engine/frame_history.h"
#include "engine/measurement_session.h"

// Where the engine does its work.
enum class EngineThreading {
    OwnThread,  // a thread of its own runs commands and the cycle at the update rate
    Manual,     // commands run at once on the caller's thread and cycles run when asked (tests)
};

// Which frames the engine measures.
enum class FrameKeeping {
    NewestOnly,  // a cycle uses the newest frame (the display's way)
    EveryFrame,  // every frame the board delivers is measured and handed out (a recording)
};

// The measurement engine: owns the link to the board and runs the measurement cycle at the
// update rate, on its own thread, so that whoever shows the values never waits on the board.
// The boundary is narrow: commands go in (queued in order, never blocking), and the latest
// snapshot and the events since the last look come out; for a recording, every measured frame too.
class MeasurementEngine {
public:
    // How long Load Preset lets the board settle.
    static constexpr int kDefaultSettleMs = 100;

    // Measured frames that may wait to be taken; later ones are dropped and counted.
    static constexpr size_t kMaxUntakenFrames = 16384;

    // The clock is the time base of frame times and of the engine's schedule (tests share theirs
    // with a simulated board; with a thread of its own the engine needs the steady clock). The
    // history may outlive the engine and go on with a later one (a replay in place of the board);
    // without one the engine keeps its own.
    MeasurementEngine(std::shared_ptr<HidBackend> backend, EngineThreading threading,
                      FrameKeeping keeping = FrameKeeping::NewestOnly, std::shared_ptr<Clock> clock = SteadyClock(),
                      std::shared_ptr<FrameHistory> history = nullptr);
    // A measuring board is told to stop before the engine goes.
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
    // Register sets replace one another while queued: only the last one counts. A measuring board
    // gets a set that changes its measurement at once, and no frame it began before is used.
    void SetRegisters(const RegisterSet& registers, std::uint64_t generation);
    // Frames the board begins within this time (at most MeasurementSession::kMaxSettleMs) of the
    // last change of its settings, or of the next one when they have not reached it yet, are not
    // used.
    void Settle(int milliseconds);
    void SetFrameCount(int count);
    // Processes the frames from the next one on with this baseline and filter state: a recording's
    // frames as they were processed when measured.
    void RestoreProcessing(const ProcessingState& processing);
    // Changes which frames are measured from the next cycle on: a register sweep on the
    // application's engine needs every frame, the display only the newest.
    void SetFrameKeeping(FrameKeeping keeping);

    // Commands sent between BeginBatch and EndBatch are one batch (Load Preset's): an alert that
    // several of them raise (no board connected) is reported once.
    void BeginBatch();
    void EndBatch();

    // Manual threading: runs one cycle now if a measurement runs.
    void RunCycleNow();
    // Manual threading: takes what the board sends until the given time, as the engine's thread
    // does between cycles.
    void PollReportsUntil(Clock::TimePoint until);

    // The events since the last call, oldest first, and the newest snapshot if it changed since
    // the last call (returns whether it did).
    bool TakeOutput(std::vector<EngineEvent>& events, EngineSnapshot& snapshot);
    // FrameKeeping::EveryFrame: the frames measured since the last call, oldest first.
    void TakeMeasuredFrames(std::vector<MeasuredFrame>& frames);
    // The newest snapshot, left for whoever takes the output: a sweep watching the link while
    // the application's window takes the output for its display.
    void PeekSnapshot(EngineSnapshot& snapshot);

    // Told when output (events, a new snapshot or measured frames) is ready to take, on the
    // thread that made it: once, then not again until output has been taken, so that a listener
    // posting to another thread posts one message per take. It must return quickly and must not
    // call the engine. Told at once if output is waiting when it is set.
    void SetOutputListener(std::function<void()> listener);
    // Waits until output is ready to take or the deadline passes; true when output is ready.
    bool WaitForOutput(std::chrono::steady_clock::time_point deadline);

    // Every frame measured lately, whatever the frame keeping; readable from any thread.
    const FrameHistory& History() const { return *m_history; }

private:
    struct Command {
        enum class Kind {
            ToggleConnection, Connect, Disconnect, StartContinuous, StartSingle, Stop,
            Calibrate, ClearCalibration, SetRegisters, Settle, SetFrameCount, SetFrameKeeping, RestoreProcessing,
        };
        Kind kind;
        RegisterSet registers{};
        std::uint64_t generation = 0;
        int value = 0;
        std::uint64_t batch = 0;  // 0: none
        std::shared_ptr<const ProcessingState> processing{};
    };

    void Submit(Command command);
    void Execute(const Command& command);
    // Hands the session's events and snapshot to the shared output; batch is that of the command
    // that caused them.
    void Publish(bool snapshotChanged = true, std::uint64_t batch = 0);
    void Run();
    // Whether output waits to be taken; m_mutex held.
    bool OutputReady() const;
    // Tells the listener, if it is to be told; m_mutex held on entry, released on return.
    void NotifyOutput(std::unique_lock<std::mutex>& lock);

    const EngineThreading m_threading;
    const std::shared_ptr<FrameHistory> m_history;
    MeasurementSession m_session;
    // Set while a command waits that should end a wait for the board.
    std::atomic<bool> m_interrupt{false};
    // Set while any command waits: ends the polling between cycles.
    std::atomic<bool> m_commandPending{false};

    // Shared between the engine thread and its user; everything below is guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands;
    bool m_quit = false;
    std::vector<EngineEvent> m_events;
    EngineSnapshot m_snapshot;
    std::uint64_t m_snapshotVersion = 0;
    std::uint64_t m_snapshotVersionTaken = 0;
    std::vector<MeasuredFrame> m_measuredFrames;
    std::uint64_t m_untakenFrames = 0;  // dropped because m_measuredFrames was full
    std::uint64_t m_batches = 0;
    std::uint64_t m_openBatch = 0;
    std::uint64_t m_lastAlertBatch = 0;
    std::condition_variable m_outputReady;
    std::function<void()> m_outputListener;
    bool m_listenerArmed = true;  // the listener has not been told of the output waiting  // the engine thread's: the batch whose alert went out

    // The engine thread's own schedule.
    Clock::TimePoint m_nextCycle{};
    int m_period = 1;  // milliseconds from one cycle to the next
    bool m_wasMeasuring = false;

    std::thread m_thread;  // last: starts after everything it uses
};
