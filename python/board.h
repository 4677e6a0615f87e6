#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/measurement_engine.h"
#include "python/frames.h"
#include "recording/capture_file.h"
#include "sim/interface_board.h"
#include "sim/touch_model.h"
#include "sweep/register_sweep.h"
#include "tools/capture/capture_record.h"

// The three ways a board fails a script; each message says what to do.
struct NoBoardError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct BoardGoneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct SilentBoardError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Closes every board still open (at the interpreter's exit), so that each measuring one stops.
void CloseEveryBoard();

// Where a board's frames come from.
struct BoardOptions {
    bool simulated = false;
    bool paced = true;  // the simulated board sends its frames at the kit's pace
    bool interference = false;
    std::uint64_t seed = TouchMatrixModel::kDefaultSeed;
    std::optional<Finger> finger;  // held on the simulated matrix
    bool fingerScript = false;     // the simulated fingers move by themselves, as in the demo
    std::optional<std::string> replay;  // a capture played back as the board
};

// A sweep's outcome, as the capture tool reports it.
struct SweepRun {
    std::string report;  // the capture tool's sweep report (CSV with its definitions)
    SweepEnd end = SweepEnd::Complete;
};

struct SweepRequest {
    std::vector<SweepRange> ranges;  // empty: the auto-tune
    SweepConfig config;
    std::optional<Finger> heldFinger;               // the simulated board's touch
    std::function<bool(bool)> touch;                // a script's touch (down/up), or empty
    std::function<void(std::size_t, std::size_t, const SweepStep&)> progress;
    std::string search;                             // the ranges as text
};

// One board for a script: the engine on its own thread, keeping every frame, and a thread that
// takes the engine's output as it comes so that no frame is dropped while the script is busy.
class ScriptBoard {
public:
    // Connects; throws NoBoardError when there is no board to connect to.
    explicit ScriptBoard(const BoardOptions& options);
    ~ScriptBoard();
    ScriptBoard(const ScriptBoard&) = delete;
    ScriptBoard& operator=(const ScriptBoard&) = delete;

    // Stops a measuring board (run = 0) and closes the link. Idempotent.
    void Close();
    bool Closed() const { return !m_engine; }
    const std::string& Description() const { return m_description; }

    RegisterSet Settings() const { return m_registers; }
    // Applies the registers as one engine step; settleMs > 0 drops the frames the board begins
    // within that time, as Load Preset does.
    void Configure(const RegisterSet& registers, int settleMs = 0);

    MeasuredFrameRecord Single();
    // Measures until n frames or the seconds are reached (at least one of them given). A block
    // that a lost or silent board ended early has end->ended say so and the reason in warning.
    FrameBlock Frames(std::optional<std::uint64_t> count, std::optional<double> seconds);

    // A stream: measuring from Open to Close, every frame handed out in order.
    void OpenStream();
    // The next frame; waits at most timeoutSeconds (none: until a frame or a failure).
    std::optional<MeasuredFrameRecord> NextStreamFrame(std::optional<double> timeoutSeconds);
    void CloseStream();
    bool Streaming() const { return m_streaming; }

    void Calibrate();
    void ClearCalibration();
    bool Calibrated();

    SweepRun Sweep(const SweepRequest& request);
    // The simulated finger a sweep holds by default, or none for a real board or a replay.
    bool HasTouchModel() const { return m_model != nullptr && !m_replaying; }

    // The simulated board's manual finger: put down on a cell, or lifted (none).
    void SimulateTouch(const std::optional<Finger>& finger);

    // Test hooks of the simulated board.
    bool SimulatedRunBit() const;
    void SimulateUnplug();
    void SimulateSilence();

    // The header a capture file of this board's frames gets.
    CaptureHeader HeaderFor(const MeasuredFrame& first) const;

private:
    enum class BlockEnd { Running, Complete, BoardGone, NoFrames };
    void Pump();
    void PausePump(bool paused);
    void ThrowIfClosed() const;
    // Waits until pred (m_mutex held) or the deadline, with the interpreter released, looking for
    // Ctrl-C at least every 20 ms; on Ctrl-C stops the board and throws. False at the deadline.
    bool WaitUntil(const std::function<bool()>& pred, std::optional<EngineClock::time_point> deadline);
    // Takes an event of one of the kinds from what the pump collected; m_mutex held.
    std::optional<EngineEvent> TakeEvent(std::initializer_list<EngineEvent::Kind> kinds);
    // Stops the board and waits (bounded) until the engine says so.
    void StopAndWait();
    [[noreturn]] void ThrowBoardGone(const std::string& during);
    [[noreturn]] void ThrowSilent(const std::string& during, FailureCause cause, int limitMs);
    std::uint64_t NoFrameCyclesSince(std::uint64_t mark) const;
    bool BoardLost() const;
    // The losses counted so far; m_mutex held.
    FrameLosses CurrentLosses();

    std::string m_description;
    bool m_replaying = false;
    std::shared_ptr<TouchMatrixModel> m_model;
    std::shared_ptr<SimInterfaceBoard> m_simBoard;
    std::unique_ptr<MeasurementEngine> m_engine;
    RegisterSet m_registers;
    std::uint64_t m_generation = 1;

    // Shared with the pump thread, guarded by m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_quit = false;
    bool m_pumpPaused = false;
    bool m_pumpIdle = false;
    bool m_keepFrames = false;
    std::deque<MeasuredFrame> m_frames;
    std::vector<EngineEvent> m_events;
    EngineSnapshot m_snapshot;
    bool m_boardLost = false;
    std::uint64_t m_pumpDropped = 0;  // frames beyond kMaxKeptFrames, counted as not taken in time
    std::thread m_pump;

    bool m_streaming = false;
    CaptureRecorder m_streamRecorder;
    std::uint64_t m_streamNoFrameMark = 0;
};
