/*
 * Runs measurements for Python scripts on a real, simulated or replayed board. The engine measures
 * on its own thread; a pump thread moves its frames, events and snapshots into members guarded by
 * m_mutex, and the script's thread waits on m_changed for them. A measurement empties those
 * queues, notes the losses so far, starts the engine and then waits in short slices with the
 * interpreter released, looking for Ctrl-C in between. A sweep reads the engine's output itself,
 * so the pump is parked while it runs. Most failures reach the script as exceptions, but a block
 * of frames carries its reason as a warning.
 */
#include "python/board.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include <pybind11/pybind11.h>

#include "core/board_identity.h"
#include "core/control_ranges.h"
#include "hid/hidapi/hidapi_backend.h"
#include "hid/board_presence.h"
#include "sim/playback_values.h"
#include "sim/sim_bus.h"
#include "sim/sweep_touch/held_finger_touch.h"
#include "tools/capture/sweep_report.h"

namespace py = pybind11;

namespace {

using Kind = EngineEvent::Kind;
using std::chrono::milliseconds;

// How often a wait looks for Ctrl-C: well within the 100 ms a person notices.
constexpr milliseconds kSignalCheckInterval{20};
// Frames kept for a script that has not taken them yet (about 4 minutes at 1000 frames/s); later
// ones are counted as not taken in time.
constexpr std::size_t kMaxKeptFrames = 262144;
// Cycles in a row without a frame that end a measurement, as they end a capture: each waited the
// engine's full read time limit.
constexpr std::uint64_t kNoFrameCyclesInARow = 3;
// A connection attempt and a stop each end by themselves within the transport's time limits; these
// bound the wait for the engine to say so.
constexpr milliseconds kConnectLimit{10000};
constexpr milliseconds kStopLimit{2000};

std::string BoardUsbId() {
    char id[16];
    // Two ids of four hex digits, the colon and the terminator take 10 of the 16 bytes.
    std::snprintf(id, sizeof id, "%04x:%04x", static_cast<unsigned>(kBoardVendorId), static_cast<unsigned>(kBoardProductId));
    return id;
}

// Why no board could be opened, and what to do about it.
std::string NoBoardText(HidBackend& backend) {
    const BoardPresence presence = FindBoardPresence(backend);
    // A listed board that could not be opened is told first, then one of another version; only
    // when neither is there does the text say that no board was found.
    if (presence.listed) {
        return "the TQ3620 Interface Board is there, but this user may not open it: install the udev rule "
               "70-tq3620-eval.rules and replug the board";
    }
    if (presence.otherVersion) {
        return "the board with USB id " + BoardUsbId() + " has version " + std::to_string(*presence.otherVersion) +
               "; only version " + std::to_string(kBoardVersion) + " is the TQ3620 Interface Board";
    }
    return "no TQ3620 Interface Board found (USB id " + BoardUsbId() +
           "): plug it in, or use tq3620.open(simulated=True) for the simulated board";
}

// The text becomes m_description, which capture headers and sweep reports give as the board. "no
// finger" appears only when there is neither a held nor a scripted one.
std::string SimulatedText(const BoardOptions& options) {
    std::string text = "simulated board, seed " + std::to_string(options.seed);
    if (!options.paced) text += ", unpaced";
    if (!options.finger && !options.fingerScript) text += ", no finger";
    if (options.finger) {
        char held[80];
        // Row 4, column 4 and pressure 1 give ", finger held on 4,4 at 1.00"; snprintf cuts a
        // longer text to the buffer.
        std::snprintf(held, sizeof held, ", finger held on %g,%g at %.2f", options.finger->row, options.finger->col,
                      options.finger->pressure);
        text += held;
    }
    if (options.interference) text += ", interference";
    return text;
}

// A script's own touch for a sweep: its function, called with the interpreter held.
class ScriptTouch : public TouchSource {
public:
    explicit ScriptTouch(std::function<bool(bool)> touch) : m_touch(std::move(touch)) {}
    // The script's function gets only the ask's down flag, and its answer goes back to the sweep
    // unchanged.
    bool Touch(const TouchAsk& ask) override { return m_touch(ask.down); }

private:
    std::function<bool(bool)> m_touch;
};

// The boards open in this process, closed when the interpreter exits. Guarded by the interpreter.
std::set<ScriptBoard*>& OpenBoards() {
    static std::set<ScriptBoard*> boards;
    return boards;
}

}  // namespace

void CloseEveryBoard() {
    // A copy, because Close() takes each board out of OpenBoards(), which would invalidate the
    // iterator of a loop over the set itself.
    const std::set<ScriptBoard*> boards = OpenBoards();
    for (ScriptBoard* board : boards) board->Close();
}

// Call with m_mutex held: the pump writes m_snapshot too. The result is the starting point from
// which a measurement counts its own losses.
FrameLosses ScriptBoard::CurrentLosses() {
    // The engine's newest snapshot: the pump's copy may be older than a sweep that took the
    // engine's output itself.
    EngineSnapshot snapshot;
    m_engine->PeekSnapshot(snapshot);
    // Stored in the pump's copy as well, so that NoFrameCyclesSince does not compare the caller's
    // new mark with an older count.
    m_snapshot.losses = snapshot.losses;
    return snapshot.losses;
}

// Takes m_mutex itself; code that already holds the lock reads m_boardLost directly.
bool ScriptBoard::BoardLost() const {
    std::lock_guard lock(m_mutex);
    return m_boardLost;
}

// Picks the backend (a replay goes before the simulated option), then starts the engine and the
// pump and waits until the connection is answered. Either a connected board comes out of it or an
// exception.
ScriptBoard::ScriptBoard(const BoardOptions& options) {
    std::shared_ptr<HidBackend> backend;
    std::optional<ProcessingState> replayProcessing;
    if (options.replay) {
        std::string message;
        const std::optional<Recording> recording = ReadCaptureFile(*options.replay, message);
        if (!recording) throw py::value_error(message);
        m_replaying = true;
        // The recording's own settings become the current ones, so a later sweep starts from them.
        m_registers = recording->header.registers;
        auto bus = std::make_shared<SimBus>();
        m_simBoard = std::make_shared<SimInterfaceBoard>(std::make_shared<PlaybackValues>(*recording), BoardPacing::RealTime);
        replayProcessing = ProcessingBeforeFrame(*recording, 0);
        bus->AddDevice(m_simBoard);
        backend = bus;
        m_description = "replay of " + *options.replay;
    } else if (options.simulated) {
        // The model is shared with the simulated board, so SimulateTouch, Calibrate and Sweep can
        // change its fingers while the board runs.
        m_model = std::make_shared<TouchMatrixModel>(options.seed);
        m_model->SetInterference(options.interference);
        m_model->SetScriptEnabled(options.fingerScript);
        if (options.finger) {
            FingerSet held;
            held.Add(*options.finger);
            m_model->SetManualFingers(held);
        }
        auto bus = std::make_shared<SimBus>();
        // The unpaced board keeps its own time, which moves only by the frames it sends.
        m_simBoard = options.paced ? std::make_shared<SimInterfaceBoard>(m_model, BoardPacing::RealTime)
                                   : std::make_shared<SimInterfaceBoard>(m_model, BoardPacing::None);
        bus->AddDevice(m_simBoard);
        backend = bus;
        m_description = SimulatedText(options);
    } else {
        backend = CreateHidapiBackend();
        m_description = "TQ3620 Interface Board";
    }

    m_engine = std::make_unique<MeasurementEngine>(backend, EngineThreading::OwnThread, FrameKeeping::EveryFrame);
    m_engine->SetRegisters(m_registers, m_generation);
    m_engine->Connect();
    // A recording plays with the baseline and filter state it was measured with.
    if (replayProcessing) m_engine->RestoreProcessing(*replayProcessing);
    // The pump has to run before the wait below: it alone fills m_events, where the Connected
    // event is looked for.
    m_pump = std::thread([this] { Pump(); });
    try {
        std::optional<EngineEvent> connected;
        const bool answered = WaitUntil([&] { return (connected = TakeEvent({Kind::Connected})).has_value(); },
                                        EngineClock::now() + kConnectLimit);
        // Two different failures: no Connected event within the limit, or one that says no board
        // was opened. Only the second asks the backend for the reason.
        if (!answered) throw NoBoardError("the board did not answer the connection within 10 s: replug it");
        if (!connected->connected) throw NoBoardError(NoBoardText(*backend));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, and destroying a
        // thread that was not joined ends the process, so the pump and the engine are taken down
        // here.
        Close();
        throw;
    }
    OpenBoards().insert(this);
}

ScriptBoard::~ScriptBoard() { Close(); }

// May be called again: erasing an absent board does nothing, and without an engine there is
// nothing left to stop. The pump uses m_engine without a lock, so it is joined before the engine
// goes.
void ScriptBoard::Close() {
    OpenBoards().erase(this);
    if (!m_engine) return;
    {
        // Set under the lock, so that a parked pump cannot check m_quit, miss the notification and
        // then sleep on.
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    // The pump never asks for the interpreter, so the join cannot deadlock with a caller that
    // holds it.
    if (m_pump.joinable()) m_pump.join();
    m_streaming = false;
    // The engine stops a measuring board (run = 0) before it goes.
    m_engine->Stop();
    m_engine.reset();
}

void ScriptBoard::ThrowIfClosed() const {
    if (!m_engine) throw std::logic_error("the board is closed: open it again with tq3620.open()");
}

// The pump thread's loop. It holds m_mutex except while it is in the engine, and looks at m_quit
// and m_pumpPaused at least about every 20 ms, since WaitForOutput has that deadline.
void ScriptBoard::Pump() {
    std::vector<MeasuredFrame> frames;
    std::vector<EngineEvent> events;
    EngineSnapshot snapshot;
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_pumpPaused) {
            // Tells PausePump that the pump is out of the engine and will take no more output
            // until it is resumed.
            m_pumpIdle = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_quit || !m_pumpPaused; });
            m_pumpIdle = false;
            continue;
        }
        // The engine is waited for without the lock, so that the script's thread can look at the
        // queues meanwhile.
        lock.unlock();
        m_engine->WaitForOutput(EngineClock::now() + kSignalCheckInterval);
        m_engine->TakeMeasuredFrames(frames);
        const bool newSnapshot = m_engine->TakeOutput(events, snapshot);
        lock.lock();
        for (MeasuredFrame& frame : frames) {
            // Outside a measurement the frames are taken from the engine and dropped, so they do
            // not pile up for the next one.
            if (!m_keepFrames) continue;
            if (m_frames.size() >= kMaxKeptFrames) {
                ++m_pumpDropped;
                continue;
            }
            // m_pumpDropped is a running total: after 3 frames dropped here, each frame kept later
            // reports 3 more untaken frames than the engine gave it.
            frame.losses.untakenFrames += m_pumpDropped;
            m_frames.push_back(std::move(frame));
        }
        for (const EngineEvent& event : events) {
            // Kept as a flag because measurements clear m_events; later calls can still tell that
            // the board is gone.
            if (event.kind == Kind::Disconnected && event.cause == FailureCause::BoardLost) m_boardLost = true;
            m_events.push_back(event);
        }
        if (newSnapshot) m_snapshot = snapshot;
        if (!frames.empty() || !events.empty() || newSnapshot) m_changed.notify_all();
    }
}

// Pausing returns once the pump is parked, so that the caller alone takes the engine's output from
// then on; resuming does not wait. The interpreter is released during the wait.
void ScriptBoard::PausePump(bool paused) {
    py::gil_scoped_release release;
    std::unique_lock lock(m_mutex);
    m_pumpPaused = paused;
    m_changed.notify_all();
    if (paused) m_changed.wait(lock, [this] { return m_pumpIdle || m_quit; });
}

// Returns true once pred holds and false when the deadline passes; on Ctrl-C it stops the board
// and throws. pred runs with m_mutex held and the interpreter released, so it must neither lock
// m_mutex nor touch Python objects. Without a deadline, pred itself has to recognise every way the
// wait can end.
bool ScriptBoard::WaitUntil(const std::function<bool()>& pred, std::optional<EngineClock::time_point> deadline) {
    for (;;) {
        bool done = false;
        {
            // Declared before the lock, so that m_mutex is given up before the interpreter is
            // taken back; the other order could deadlock with a Python thread that holds the
            // interpreter and wants m_mutex.
            py::gil_scoped_release release;
            std::unique_lock lock(m_mutex);
            EngineClock::time_point slice = EngineClock::now() + kSignalCheckInterval;
            // The deadline shortens the last slice: 50 ms are waited as about 20, 20 and 10.
            if (deadline) slice = std::min(slice, *deadline);
            // pred is checked even when the slice is already over, so a timeout of 0 still finds a
            // frame that is waiting.
            done = m_changed.wait_until(lock, slice, pred);
        }
        if (done) return true;
        if (PyErr_CheckSignals() != 0) {
            // Ctrl-C: the board stops before the script hears of it.
            StopAndWait();
            throw py::error_already_set();
        }
        if (deadline && EngineClock::now() >= *deadline) return false;
    }
}

// Takes the first event of one of the kinds, and drops all events before it. From NoFrame,
// Stopped, Connected, asking for Stopped leaves only Connected; without a match the queue stays as
// it is. Call with m_mutex held.
std::optional<EngineEvent> ScriptBoard::TakeEvent(std::initializer_list<Kind> kinds) {
    for (auto it = m_events.begin(); it != m_events.end(); ++it) {
        if (std::find(kinds.begin(), kinds.end(), it->kind) != kinds.end()) {
            const EngineEvent event = *it;
            m_events.erase(m_events.begin(), it + 1);
            return event;
        }
    }
    return std::nullopt;
}

// Ends a measurement and discards the frames not yet taken. Call with the interpreter held and
// m_mutex free. When the engine does not report the stop within kStopLimit, it returns all the
// same.
void ScriptBoard::StopAndWait() {
    m_streaming = false;
    {
        std::lock_guard lock(m_mutex);
        m_keepFrames = false;
        m_frames.clear();
        // Cleared before the stop is asked for, so that a Stopped event from earlier cannot end
        // the wait below.
        m_events.clear();
    }
    m_engine->Stop();
    py::gil_scoped_release release;
    std::unique_lock lock(m_mutex);
    m_changed.wait_until(lock, EngineClock::now() + kStopLimit,
                         [this] { return m_boardLost || TakeEvent({Kind::Stopped}).has_value(); });
}

void ScriptBoard::ThrowBoardGone(const std::string& during) {
    throw BoardGoneError("the board was unplugged " + during + ": plug it in again and open it with tq3620.open()");
}

// Never returns, like ThrowBoardGone, so callers need no return value after it. limitMs matters
// only for causes other than a failed transfer.
void ScriptBoard::ThrowSilent(const std::string& during, FailureCause cause, int limitMs) {
    if (cause == FailureCause::TransferFailed) {
        throw SilentBoardError("reading from the board failed " + during +
                               ": check the USB cable and replug the board");
    }
    throw SilentBoardError("no frame came from the board within " + std::to_string(limitMs) + " ms " + during +
                           ": check that it is powered and answering, or replug it");
}

// Settings and baseline come from the first frame rather than from m_registers, so the header
// tells what that frame was really measured with.
CaptureHeader ScriptBoard::HeaderFor(const MeasuredFrame& first) const {
    CaptureHeader header;
    header.program = std::string("tq3620 ") + TQ_VERSION + " (Python)";
    header.board = m_description;
    header.registers = first.registers;
    header.calibrated = first.calibrated;
    header.baseline = first.baseline;
    return header;
}

void ScriptBoard::Configure(const RegisterSet& registers, int settleMs) {
    ThrowIfClosed();
    m_registers = registers;
    // Each change of settings gets a new number, which frames carry back in their records; that
    // tells a frame of the new settings from one still measured with the old.
    ++m_generation;
    m_engine->SetRegisters(m_registers, m_generation);
    if (settleMs > 0) m_engine->Settle(settleMs);
}

MeasuredFrameRecord ScriptBoard::Single() {
    ThrowIfClosed();
    if (m_streaming) throw std::logic_error("a stream is open: take the next frame from it, or close it first");
    FrameLosses before;
    {
        std::lock_guard lock(m_mutex);
        if (m_boardLost) ThrowBoardGone("before the measurement");
        // Left-over events and frames go first, so that an old NoFrame or frame is not taken for
        // the answer to this measurement.
        m_events.clear();
        m_frames.clear();
        m_keepFrames = true;
        before = CurrentLosses();
    }
    m_engine->StartSingle();
    std::optional<EngineEvent> failed;
    // No deadline is needed: a frame, a lost board, NoFrame and NotConnected each end the wait.
    WaitUntil([&] {
        if (!m_frames.empty() || m_boardLost) return true;
        failed = TakeEvent({Kind::NoFrame, Kind::NotConnected});
        return failed.has_value();
    }, std::nullopt);
    std::unique_lock lock(m_mutex);
    m_keepFrames = false;
    // A frame that arrived counts even when the board was lost right after it.
    if (!m_frames.empty()) {
        const MeasuredFrame frame = std::move(m_frames.front());
        m_frames.clear();
        CaptureRecorder recorder(before);
        MeasuredFrameRecord result;
        result.record = recorder.Record(frame, 0);
        result.registers = frame.registers;
        result.generation = frame.generation;
        result.baseline = frame.baseline;
        result.calibrated = frame.calibrated;
        return result;
    }
    const bool gone = m_boardLost || (failed && failed->kind == Kind::NotConnected);
    lock.unlock();
    if (gone) ThrowBoardGone("during the measurement");
    // failed is set here: without a frame and without a lost board, only an event can have ended
    // the wait.
    ThrowSilent("for the single measurement", failed->cause, failed->timeLimitMs);
}

// Call with m_mutex held. The min keeps the unsigned subtraction from wrapping: 5 cycles against a
// mark of 7 give 0, not a huge number.
std::uint64_t ScriptBoard::NoFrameCyclesSince(std::uint64_t mark) const {
    const std::uint64_t cycles = m_snapshot.losses.cyclesWithoutFrame;
    return cycles - std::min(cycles, mark);
}

namespace {

std::int64_t FrameMicros(const MeasuredFrame& frame) {
    return std::chrono::duration_cast<std::chrono::microseconds>(frame.readAt.time_since_epoch()).count();
}

// The recorder carries its state from frame to frame, so the frames must be passed in the order
// they were measured, each once.
MeasuredFrameRecord RecordOf(CaptureRecorder& recorder, const MeasuredFrame& frame) {
    MeasuredFrameRecord result;
    result.record = recorder.Record(frame, FrameMicros(frame));
    result.registers = frame.registers;
    result.generation = frame.generation;
    result.baseline = frame.baseline;
    result.calibrated = frame.calibrated;
    return result;
}

}  // namespace

// Measures until count frames are taken or seconds have passed since the first frame, whichever
// comes first. With neither given, it goes on until the board fails or Ctrl-C is pressed.
FrameBlock ScriptBoard::Frames(std::optional<std::uint64_t> count, std::optional<double> seconds) {
    ThrowIfClosed();
    if (m_streaming) throw std::logic_error("a stream is open: take its frames, or close it first");
    FrameLosses before;
    {
        std::lock_guard lock(m_mutex);
        if (m_boardLost) ThrowBoardGone("before the measurement");
        m_events.clear();
        m_frames.clear();
        m_keepFrames = true;
        before = CurrentLosses();
    }
    CaptureRecorder recorder(before);
    FrameBlock block;
    // Capped, so that a very large count does not claim its memory in advance; the vector still
    // grows beyond it.
    if (count) block.frames.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*count, kMaxKeptFrames)));
    BlockEnd end = BlockEnd::Running;
    EngineClock::time_point firstReadAt{};
    std::optional<EngineEvent> lastNoFrame;

    // Takes the frames collected so far, up to the limit; m_mutex held.
    const auto take = [&] {
        while (!m_frames.empty() && end == BlockEnd::Running) {
            MeasuredFrame& frame = m_frames.front();
            if (!recorder.Started()) firstReadAt = frame.readAt;
            // The time runs from the first frame, and the end is exclusive: with 0.5 seconds a
            // frame at 499000 microseconds is taken, while one at 500000 ends the block and is
            // left out.
            if (seconds && static_cast<double>(recorder.SinceFirst(FrameMicros(frame))) >= *seconds * 1e6) {
                end = BlockEnd::Complete;
                break;
            }
            if (block.frames.empty()) block.header = HeaderFor(frame);
            block.frames.push_back(RecordOf(recorder, frame));
            m_frames.pop_front();
            if (count && block.frames.size() >= *count) end = BlockEnd::Complete;
        }
        // Failures are looked at only after the waiting frames are taken, so frames read before an
        // unplugging stay in the block.
        if (end != BlockEnd::Running) return;
        if (const std::optional<EngineEvent> failure = TakeEvent({Kind::NoFrame})) lastNoFrame = failure;
        // Counts from the last frame, or from the start when none has come, so only cycles in a
        // row add up. With 10 before the start and 12 at the last frame, a total of 15 makes three
        // and ends the block.
        const std::uint64_t mark = std::max(recorder.NoFrameCyclesAtLastFrame(), before.cyclesWithoutFrame);
        if (m_boardLost) {
            end = BlockEnd::BoardGone;
        } else if (NoFrameCyclesSince(mark) >= kNoFrameCyclesInARow && lastNoFrame) {
            end = BlockEnd::NoFrames;
        } else if (seconds && recorder.Started() &&
                   EngineClock::now() - firstReadAt >= std::chrono::duration<double>(*seconds)) {
            // The board may fall silent; the time is up all the same.
            end = BlockEnd::Complete;
        }
    };

    m_engine->StartContinuous();
    WaitUntil([&] {
        take();
        return end != BlockEnd::Running;
    }, std::nullopt);
    StopAndWait();

    CaptureEnd captureEnd;
    captureEnd.frames = block.frames.size();
    {
        // Read after the stop, so that losses the pump has passed on up to then are included.
        std::lock_guard lock(m_mutex);
        captureEnd.losses = m_snapshot.losses;
    }
    captureEnd.ended = end == BlockEnd::BoardGone ? "board-gone" : end == BlockEnd::NoFrames ? "no-frames" : "complete";
    block.end = captureEnd;
    // A block that ended early is handed back with why, so that its frames are not lost with it.
    try {
        // The helpers are called for their wording; the catch below turns their exception into the
        // block's warning.
        if (end == BlockEnd::BoardGone) ThrowBoardGone("during the measurement");
        if (end == BlockEnd::NoFrames) {
            ThrowSilent(std::to_string(kNoFrameCyclesInARow) + " times in a row", lastNoFrame->cause,
                        lastNoFrame->timeLimitMs);
        }
    } catch (const std::runtime_error& failure) {
        block.warning = failure.what();
    }
    return block;
}

void ScriptBoard::OpenStream() {
    ThrowIfClosed();
    if (m_streaming) throw std::logic_error("a stream is open already: take its frames, or close it first");
    {
        std::lock_guard lock(m_mutex);
        if (m_boardLost) ThrowBoardGone("before the measurement");
        m_events.clear();
        m_frames.clear();
        m_keepFrames = true;
        const FrameLosses before = CurrentLosses();
        // The recorder and the mark are members because a stream lasts over many calls of
        // NextStreamFrame.
        m_streamRecorder = CaptureRecorder(before);
        m_streamNoFrameMark = before.cyclesWithoutFrame;
    }
    // From here until StopAndWait, Single, Frames, Calibrate and Sweep refuse to run, as they
    // would take the stream's frames or disturb its measurement.
    m_streaming = true;
    m_engine->StartContinuous();
}

// Returns nothing on a timeout, and the stream stays open for another try. A failure stops the
// board, closes the stream and throws.
std::optional<MeasuredFrameRecord> ScriptBoard::NextStreamFrame(std::optional<double> timeoutSeconds) {
    ThrowIfClosed();
    if (!m_streaming) throw std::logic_error("the stream is closed");
    std::optional<EngineEvent> lastNoFrame;
    bool failed = false;
    std::optional<EngineClock::time_point> deadline;
    if (timeoutSeconds) {
        deadline = EngineClock::now() +
                   std::chrono::duration_cast<EngineClock::duration>(std::chrono::duration<double>(*timeoutSeconds));
    }
    const bool ready = WaitUntil([&] {
        // Waiting frames are handed out before a failure is looked at, so the script still gets
        // all that were kept before the board failed.
        if (!m_frames.empty()) return true;
        if (const std::optional<EngineEvent> failure = TakeEvent({Kind::NoFrame})) lastNoFrame = failure;
        const std::uint64_t mark = std::max(m_streamRecorder.NoFrameCyclesAtLastFrame(), m_streamNoFrameMark);
        failed = m_boardLost || (lastNoFrame && NoFrameCyclesSince(mark) >= kNoFrameCyclesInARow);
        return failed;
    }, deadline);
    if (!ready) return std::nullopt;
    {
        std::lock_guard lock(m_mutex);
        if (!m_frames.empty()) {
            MeasuredFrameRecord result = RecordOf(m_streamRecorder, m_frames.front());
            m_frames.pop_front();
            return result;
        }
    }
    // Asked before the stop, so that the error names what ended the stream and not something that
    // happened while stopping.
    const bool gone = BoardLost();
    StopAndWait();
    if (gone) ThrowBoardGone("during the stream");
    ThrowSilent(std::to_string(kNoFrameCyclesInARow) + " times in a row", lastNoFrame->cause, lastNoFrame->timeLimitMs);
}

void ScriptBoard::CloseStream() {
    if (!m_engine || !m_streaming) return;
    StopAndWait();
}

void ScriptBoard::Calibrate() {
    ThrowIfClosed();
    if (m_streaming) throw std::logic_error("a stream is open: close it before calibrating");
    {
        std::lock_guard lock(m_mutex);
        if (m_boardLost) ThrowBoardGone("before the calibration");
        m_events.clear();
    }
    m_engine->Calibrate();
    // As in the demo: the scripted fingers keep off the panel while the baseline is taken.
    if (m_model) m_model->HoldScriptOff(true);
    // Lets the scripted fingers back on every way out, Ctrl-C and exceptions included; without a
    // model it does nothing.
    struct ScriptRelease {
        TouchMatrixModel* model;
        ~ScriptRelease() {
            if (model) model->HoldScriptOff(false);
        }
    } release{m_model.get()};
    std::optional<EngineEvent> result;
    WaitUntil([&] {
        // The event is looked for before m_boardLost, so a calibration that finished counts even
        // if the board was lost just after.
        result = TakeEvent({Kind::CalibrationDone, Kind::CalibrationFailed, Kind::NotConnected});
        return result.has_value() || m_boardLost;
    }, std::nullopt);
    if (result && result->kind == Kind::CalibrationDone) return;
    // A lost board can show in four ways: no event but the flag, NotConnected, a failure with that
    // cause, or the flag set since the wait ended.
    if (!result || result->kind == Kind::NotConnected || result->cause == FailureCause::BoardLost || BoardLost()) {
        ThrowBoardGone("during the calibration");
    }
    ThrowSilent("during the calibration (the previous baseline is kept)", result->cause, result->timeLimitMs);
}

void ScriptBoard::ClearCalibration() {
    ThrowIfClosed();
    m_engine->ClearCalibration();
}

bool ScriptBoard::Calibrated() {
    ThrowIfClosed();
    EngineSnapshot snapshot;
    m_engine->PeekSnapshot(snapshot);
    return snapshot.calibrated;
}

// Runs a sweep over the given ranges, or an auto-tune when there are none, and returns the report
// text and how it ended. The script's settings are put back afterwards.
SweepRun ScriptBoard::Sweep(const SweepRequest& request) {
    ThrowIfClosed();
    if (m_streaming) throw std::logic_error("a stream is open: close it before a sweep");
    if (BoardLost()) ThrowBoardGone("before the sweep");
    std::unique_ptr<TouchSource> touch;
    std::string touchText;
    SweepConfig config = request.config;
    // The sweep numbers its own settings after the current generation, so its frames cannot pass
    // for frames of the script's settings.
    config.generationsAfter = m_generation;
    // The first that applies is used: a given signal delta (touch stays null), the script's
    // function, then a simulated finger, by default at 4,4 with pressure 1. Without any of them
    // the sweep is refused.
    if (config.signalDelta) {
        touchText = "none: the signal delta given";
    } else if (request.touch) {
        touch = std::make_unique<ScriptTouch>(request.touch);
        touchText = "the script's touch, asked for at each setting";
    } else if (HasTouchModel()) {
        const Finger finger = request.heldFinger.value_or(Finger{4.0, 4.0, 1.0});
        touch = std::make_unique<HeldFingerTouch>(m_model, finger);
        char text[96];
        std::snprintf(text, sizeof text, "a simulated finger held on %g,%g at %.2f", finger.row, finger.col,
                      finger.pressure);
        touchText = text;
    } else {
        throw py::value_error("a sweep needs a touch: give touch=a function that asks for it, or signal_delta=counts");
    }

    SweepReportHeader header;
    header.capture.program = std::string("tq3620 ") + TQ_VERSION + " (Python)";
    header.capture.board = m_description;
    header.capture.registers = m_registers;
    header.config = config;
    header.search = request.ranges.empty() ? kAutoTuneSearch : request.search;
    header.touch = touchText;

    // The sweep takes the engine's output itself meanwhile, on a thread of its own, so that this
    // one can look for Ctrl-C; the script's functions run with the interpreter taken back.
    PausePump(true);
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    SweepResult result;
    std::vector<std::size_t> stageOf;
    std::exception_ptr failure;
    RegisterSweep sweep(*m_engine, EngineThreading::OwnThread, config, touch.get());
    // The worker uses this function's locals by reference, so every path has to reach the join
    // below before leaving.
    std::thread worker([&] {
        try {
            if (request.ranges.empty()) {
                AutoTuneResult tune = AutoTune(sweep, m_registers, &cancel, request.progress);
                result = std::move(tune.sweep);
                stageOf = std::move(tune.stageOf);
            } else {
                result = sweep.Run(SweepSettings(m_registers, request.ranges), &cancel, request.progress);
            }
        } catch (...) {
            // An exception must not leave a thread's function, as that ends the process; it is
            // kept and thrown again on the script's thread once the board is restored.
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            done = true;
        }
        m_changed.notify_all();
    });
    bool interrupted = false;
    for (;;) {
        {
            // The worker needs the interpreter to call the script's functions, so it must be free
            // while this thread waits.
            py::gil_scoped_release release;
            std::unique_lock lock(m_mutex);
            if (m_changed.wait_for(lock, kSignalCheckInterval, [&] { return done.load(); })) break;
        }
        // Ctrl-C only asks the sweep to cancel, and the loop goes on until the worker is done. The
        // Python error stays pending meanwhile, so signals are not checked again.
        if (!interrupted && PyErr_CheckSignals() != 0) {
            interrupted = true;
            cancel = true;
        }
    }
    {
        py::gil_scoped_release release;
        worker.join();
    }
    touch.reset();
    // The board's own settings again, after the sweep's.
    m_generation = std::max(m_generation, sweep.LastGeneration()) + 1;
    m_engine->Stop();
    m_engine->SetRegisters(m_registers, m_generation);
    PausePump(false);
    // Ctrl-C goes before an exception kept from the worker, which is then dropped.
    if (interrupted) {
        StopAndWait();
        throw py::error_already_set();
    }
    if (failure) std::rethrow_exception(failure);
    if (result.end == SweepEnd::BoardLost) {
        std::lock_guard lock(m_mutex);
        // The sweep took the engine's events itself, so the pump never saw the disconnection and
        // the flag is set here.
        m_boardLost = true;
    }
    std::ostringstream text;
    WriteSweepReport(text, header, result, stageOf);
    return SweepRun{text.str(), result.end};
}

void ScriptBoard::SimulateTouch(const std::optional<Finger>& finger) {
    if (!HasTouchModel()) throw std::logic_error("only the simulated board takes a simulated touch");
    if (finger) {
        FingerSet fingers;
        fingers.Add(*finger);
        m_model->SetManualFingers(fingers);
    } else {
        m_model->ReleaseManualFingers();
    }
}

bool ScriptBoard::SimulatedRunBit() const {
    // A replay has a simulated board too, so this and the two methods below also work on it,
    // whereas SimulateTouch needs a touch model.
    if (!m_simBoard) throw std::logic_error("not a simulated board");
    return m_simBoard->Settings().run;
}

void ScriptBoard::SimulateUnplug() {
    if (!m_simBoard) throw std::logic_error("not a simulated board");
    m_simBoard->UnplugBeforeRead(1);
}

void ScriptBoard::SimulateSilence() {
    if (!m_simBoard) throw std::logic_error("not a simulated board");
    m_simBoard->SetAnswering(false);
}
