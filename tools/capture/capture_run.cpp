/*
 * Runs the tq3620-capture program: connects to a real or simulated board, and records frames,
 * measures their noise or sweeps register settings. CaptureMain reads the options and hands them
 * to a Capture, whose Run goes through settings, connection and calibration in that order, then
 * into Sweep or its own capture loop. The loop moves frames and events out of the engine, decides
 * from them whether the capture is over, and leaves the end line and exit status to Finish. With
 * manual threading the loop runs the engine's cycles itself; otherwise it waits for the engine's
 * output. Messages, trace and progress bar share standard error through Diagnostics.
 */
#include "tools/capture/capture_run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>

#include "core/baseline.h"
#include "core/board_identity.h"
#include "core/control_ranges.h"
#include "core/whole_file.h"
#include "hid/board_presence.h"
#include "hid/hidapi/hidapi_backend.h"
#include "presets/preset_file.h"
#include "recording/capture_file.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "sim/touch_model.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/capture_record.h"
#include "tools/capture/noise_report.h"
#include "sweep/firmware_header.h"
#include "tools/capture/sweep_report.h"
#include "sim/sweep_touch/held_finger_touch.h"
#include "tools/capture/touch_sources.h"
#include "tools/capture/trace_backend.h"

namespace {

using Kind = EngineEvent::Kind;
using std::chrono::milliseconds;

constexpr const char* kProgram = "tq3620-capture";
constexpr const char* kUdevRule = "70-tq3620-eval.rules";
// Cycles in a row without a frame that end a capture: each waited the full read time limit.
constexpr std::uint64_t kNoFrameCyclesInARow = 3;
// This thread sleeps until the engine has output for it, but looks at the stop flag at least this
// often: a signal handler cannot wake the wait.
constexpr milliseconds kStopCheckInterval{50};
// How often the progress bar is redrawn at most.
constexpr milliseconds kProgressInterval{100};
constexpr int kProgressWidth = 30;

std::string Plural(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Standard error, which the engine's thread writes too (the trace): every write is one whole line,
// or the progress line, which a message clears first.
class Diagnostics {
public:
    Diagnostics(std::ostream& err, bool progress) : m_err(err), m_progress(progress) {}

    bool ShowsProgress() const { return m_progress; }

    void Message(const std::string& text) {
        std::lock_guard lock(m_mutex);
        ClearProgress();
        m_err << kProgram << ": " << text << '\n';
        m_err.flush();
    }

    // The time is in microseconds since this object was made. The progress line is not cleared
    // first, because CaptureMain switches the bar off when tracing. The text is put together
    // before the lock is taken, which keeps the other thread's wait short.
    void Trace(const std::string& line) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(EngineClock::now() - m_start).count();
        const std::string text = "trace " + std::to_string(micros) + " " + line + "\n";
        std::lock_guard lock(m_mutex);
        m_err << text;
    }

    void Progress(const std::string& text) {
        if (!m_progress) return;
        std::lock_guard lock(m_mutex);
        // Back to the line's start, the text, and the rest of the line cleared.
        m_err << '\r' << text << "\x1b[K";
        m_err.flush();
        m_progressShown = true;
    }

    void EndProgress() {
        std::lock_guard lock(m_mutex);
        ClearProgress();
    }

private:
    // The caller must hold m_mutex. It is not taken here, because locking a std::mutex twice from
    // one thread is not allowed.
    void ClearProgress() {
        if (!m_progressShown) return;
        m_err << "\r\x1b[K";
        m_progressShown = false;
    }

    // Guards the stream and m_progressShown, which must change together for a message to know
    // whether it has a bar to clear.
    std::mutex m_mutex;
    std::ostream& m_err;
    const bool m_progress;
    bool m_progressShown = false;
    const EngineClock::time_point m_start = EngineClock::now();
};

// The simulated board of --simulate, paced as the kit is, or of --simulate-fast, which answers at
// once: it sends a frame whenever the cycle asks for one, so the same seed gives the same frames
// whatever the machine's timing.
std::shared_ptr<HidBackend> SimulatedBoard(const CaptureOptions& options, std::shared_ptr<TouchMatrixModel> model,
                                           std::shared_ptr<Clock> clock) {
    // The caller keeps the same model in m_model, so a sweep can still move the finger or stop the
    // script after the board has been built around it.
    model->SetInterference(options.interference);
    if (options.fingerOff) model->SetScriptEnabled(false);
    if (options.finger) {
        FingerSet held;
        held.Add({static_cast<double>(options.finger->row), static_cast<double>(options.finger->col), options.finger->strength});
        model->SetManualFingers(held);
    }
    const BoardPacing pacing = options.simulateFast ? BoardPacing::None : BoardPacing::RealTime;
    auto bus = std::make_shared<SimBus>();
    // The fast board keeps its own time, which moves only by the frames it sends.
    if (pacing == BoardPacing::None) clock = nullptr;
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(model, pacing, std::move(clock)));
    return bus;
}

// The board's USB id as lsusb shows it: "vvvv:pppp" in lower-case hexadecimal.
std::string BoardUsbId() {
    char id[16];
    std::snprintf(id, sizeof id, "%04x:%04x", static_cast<unsigned>(kBoardVendorId), static_cast<unsigned>(kBoardProductId));
    return id;
}

std::string SimulatedBoardText(const CaptureOptions& options, std::uint64_t seed) {
    std::string text = "simulated board, seed " + std::to_string(seed);
    if (options.simulateFast) text += ", unpaced";
    if (options.fingerOff) text += ", no finger";
    if (options.finger) {
        char held[64];
        std::snprintf(held, sizeof held, ", finger held on %d,%d at %.2f", options.finger->row, options.finger->col,
                      options.finger->strength);
        text += held;
    }
    if (options.interference) text += ", interference";
    return text;
}

// Stale reports and cycles without a frame are tested beside the lost frames, so that they are
// told even when no frame was lost. Two stale reports alone read as 0 lost (2 stale reports).
std::string LossText(const FrameLosses& losses) {
    if (losses.FramesLost() == 0 && losses.staleReports == 0 && losses.cyclesWithoutFrame == 0) return "none lost";
    std::string text = std::to_string(losses.FramesLost()) + " lost";
    const struct {
        std::uint64_t count;
        const char* one;
        const char* many;
    } kinds[] = {
        {losses.partialFrames, "partial frame", "partial frames"},
        {losses.queueOverflows, "host queue overflow", "host queue overflows"},
        {losses.supersededFrames, "superseded frame", "superseded frames"},
        {losses.untakenFrames, "frame not taken in time", "frames not taken in time"},
        {losses.staleReports, "stale report", "stale reports"},
        {losses.cyclesWithoutFrame, "cycle without a frame", "cycles without a frame"},
    };
    // The first kind counted opens the bracket and the later ones follow a comma. The bracket is
    // closed in any case, so a kind newly counted by FramesLost has to be added to the table as
    // well, or it could close without having opened.
    const char* separator = " (";
    for (const auto& kind : kinds) {
        if (kind.count == 0) continue;
        text += separator + Plural(kind.count, kind.one, kind.many);
        separator = ", ";
    }
    return text + ")";
}

// One run of the program with its state, meant for a single call of Run: the flags for a lost
// board, a finished stop and a reached limit are set and not taken back. It keeps references to
// the options, the environment and the diagnostics, which must outlive it.
class Capture {
public:
    Capture(const CaptureOptions& options, const CaptureEnvironment& environment, Diagnostics& diagnostics)
        : m_options(options), m_environment(environment), m_diagnostics(diagnostics),
          m_manual(environment.threading == EngineThreading::Manual) {}

    int Run();

private:
    // Capturing keeps the loop in Run going, and any other value ends it. Finish turns the value
    // into the end line's word and the exit status, and may itself change it to OutputFailed.
    enum class Outcome { Capturing, Complete, Interrupted, BoardGone, NoFrames, OutputFailed };

    // Without a flag in the environment the run cannot be interrupted.
    bool Interrupted() const { return m_environment.interrupted != nullptr && m_environment.interrupted->load(); }
    int Signal() const {
        // The number may be absent or still zero although the stop flag is set; the stop then
        // counts as Ctrl-C.
        const int number = m_environment.signal != nullptr ? m_environment.signal->load() : 0;
        return number > 0 ? number : SIGINT;
    }
    // The exit status of a capture a signal ended before it was complete: 128 + the signal.
    int InterruptedStatus() const { return Signal() == SIGINT ? kExitInterrupted : 128 + Signal(); }
    // "interrupted" for Ctrl-C, otherwise the signal's name.
    std::string InterruptedText() const {
        if (Signal() == SIGTERM) return "ended by SIGTERM";
        if (Signal() == SIGHUP) return "ended by SIGHUP";
        return "interrupted";
    }
    // Until when the capture loop may wait for the engine's output: the next look at the stop flag,
    // or the end of the capture's time, if that comes first.
    EngineClock::time_point NextLook() const {
        // With 30 ms of --seconds left the wait lasts 30 ms, not the usual 50, so the capture does
        // not run over by a whole check interval.
        EngineClock::time_point next = EngineClock::now() + kStopCheckInterval;
        if (m_options.seconds && m_recorder.Started()) {
            const auto end = m_firstReadAt + std::chrono::duration_cast<EngineClock::duration>(
                                                 std::chrono::duration<double>(*m_options.seconds));
            next = std::min(next, end);
        }
        return next;
    }
    // Cycles without a frame since the last frame.
    std::uint64_t NoFrameCyclesInARow() const {
        // The engine's count runs on from the connection, so the count at the last frame is taken
        // off: 5 now and 3 then give 2 in a row. The min stops the unsigned difference from
        // wrapping should the snapshot be behind the last frame.
        const std::uint64_t cycles = m_snapshot.losses.cyclesWithoutFrame;
        return cycles - std::min(cycles, m_recorder.NoFrameCyclesAtLastFrame());
    }
    std::optional<int> ReadSettings();
    int NoBoard(HidBackend& backend);
    std::optional<int> Calibrate();
    bool OpenOutput();
    bool FlushOutput();
    // Looks at the engine's output until an event of one of the kinds comes. None when the command
    // left no such event (manual threading) or when Ctrl-C cancelled the work first.
    std::optional<EngineEvent> Await(std::initializer_list<Kind> kinds);
    void TakeOutput();
    void TakeFrames();
    void Use(const MeasuredFrame& frame, std::int64_t micros);
    void ShowProgress(bool now);
    int Finish(Outcome outcome);
    // --sweep and --auto-tune: measures the settings and writes their rows, and the best preset.
    int Sweep();
    bool WriteBestPreset(const SweepStep& best);
    bool WriteBestHeader(const SweepStep& best, const std::string& source);

    const CaptureOptions& m_options;
    const CaptureEnvironment& m_environment;
    Diagnostics& m_diagnostics;
    const bool m_manual;

    RegisterSet m_registers;
    bool m_calibrate = false;
    // Set only when Run builds the simulated board itself. Sweep goes by it to choose between a
    // simulated finger and a person's.
    std::shared_ptr<TouchMatrixModel> m_model;  // of the simulated board
    CaptureHeader m_header;
    std::unique_ptr<MeasurementEngine> m_engine;
    EngineSnapshot m_snapshot;
    std::vector<EngineEvent> m_events;  // of the last look
    int m_timeLimitMs = 0;               // of the last cycle without a frame
    FailureCause m_noFrameCause = FailureCause::NoFrame;  // and why it got none
    bool m_boardLost = false;
    bool m_stopped = false;

    std::ofstream m_file;
    // Points to m_file or to the environment's stream and owns neither.
    std::ostream* m_output = nullptr;
    std::unique_ptr<CaptureWriter> m_writer;
    // Holds a value in a noise measurement only, and so also serves as the sign of that mode.
    // There is no m_writer then.
    std::optional<CellStatistics> m_noise;

    std::vector<MeasuredFrame> m_frames;
    std::optional<std::uint64_t> m_target;  // frames to capture
    std::uint64_t m_count = 0;               // frames used
    bool m_limitReached = false;
    CaptureRecorder m_recorder;
    EngineClock::time_point m_firstReadAt{};
    std::int64_t m_lastSinceFirst = 0;
    EngineClock::time_point m_lastProgress{};
};

// Lays the settings over each other: defaults, then the preset, then the options of the command
// line, so an option overrides the preset. Returns a status if the program must end, and nothing
// if it can go on.
std::optional<int> Capture::ReadSettings() {
    m_calibrate = m_options.calibrate;
    if (m_options.presetPath) {
        const std::string& path = *m_options.presetPath;
        // As Load Preset: a file that is no preset is refused rather than read as all defaults.
        const PresetReading reading = ReadPreset(path);
        if (reading.outcome == PresetReading::Outcome::Unreadable) {
            m_diagnostics.Message("cannot read the preset " + path + ": " + reading.reason);
            return kExitUsage;
        }
        if (reading.outcome == PresetReading::Outcome::NoPresetKey) {
            m_diagnostics.Message("the file " + path + " holds no preset entry");
            return kExitUsage;
        }
        for (const std::string& unused : reading.unused) {
            m_diagnostics.Message("warning: the preset " + path + " sets nothing on " + unused);
        }
        // Values the reader limited to their controls' ranges.
        std::vector<PresetWarning> warnings;
        // A second reading of the file, now for the values and the warnings. The first one above
        // settled whether the file can be read and holds any preset entry at all.
        const Preset preset = ReadPresetFile(path, &warnings);
        for (const PresetWarning& warning : warnings) {
            if (!warning.outOfRange) continue;
            m_diagnostics.Message("warning: preset " + path + " line " + std::to_string(warning.line) + ": " +
                                  warning.text);
        }
        m_registers = preset.registers;
        // Must follow the copy above, which would overwrite the timing set here.
        ApplyPresetTiming(preset, m_registers);
        // Either source can ask for a calibration. A preset without one does not take back
        // --calibrate.
        m_calibrate = m_calibrate || preset.calibrate;
    }
    // Comes before the command line's values, which were already held to their controls' ranges
    // when they were parsed.
    LimitToControls(m_registers);
    if (m_options.pwri) m_registers.PWRI = *m_options.pwri;
    if (m_options.waitRow) m_registers.WAITROW = *m_options.waitRow;
    if (m_options.waitCol) m_registers.WAITCOL = *m_options.waitCol;
    if (m_options.rateMs) m_registers.updateRate = *m_options.rateMs;
    return std::nullopt;
}

// Finds out why the connection failed, from the most helpful answer to the least: a board that is
// listed but may not be opened, one with the same USB id but another version, or none. The first
// has an exit status of its own, because the remedy is a udev rule and not a cable.
int Capture::NoBoard(HidBackend& backend) {
    const BoardPresence presence = FindBoardPresence(backend);
    if (presence.listed) {
        m_diagnostics.Message(std::string("the TQ3620 Interface Board is there, but this user may not open it: ") +
                              "install the udev rule " + kUdevRule + " and replug the board");
        return kExitNoAccess;
    }
    if (presence.otherVersion) {
        m_diagnostics.Message("the board with USB id " + BoardUsbId() + " has version " +
                              std::to_string(*presence.otherVersion) + "; only version " + std::to_string(kBoardVersion) +
                              " is the TQ3620 Interface Board");
        return kExitNoBoard;
    }
    m_diagnostics.Message("no TQ3620 Interface Board found (USB id " + BoardUsbId() + ")");
    return kExitNoBoard;
}

// Fetches the engine's events and snapshot and keeps what later steps need. The next look replaces
// the events, so a lost board and a finished stop are noted in flags that stay set.
void Capture::TakeOutput() {
    m_engine->TakeOutput(m_events, m_snapshot);
    for (const EngineEvent& event : m_events) {
        if (event.kind == Kind::NoFrame) {
            m_timeLimitMs = event.timeLimitMs;
            m_noFrameCause = event.cause;
        }
        // A disconnection counts as a lost board only with this cause; any other one does not end
        // the capture as unplugged.
        if (event.kind == Kind::Disconnected && event.cause == FailureCause::BoardLost) m_boardLost = true;
        if (event.kind == Kind::Stopped) m_stopped = true;
        if (event.kind == Kind::CalibrationProgress) {
            const std::string passes = std::to_string(event.pass) + "/" + std::to_string(kCalibrationPasses);
            m_diagnostics.Progress("calibrating " + passes);
        }
    }
}

std::optional<EngineEvent> Capture::Await(std::initializer_list<Kind> kinds) {
    bool cancelled = false;
    for (;;) {
        TakeOutput();
        for (const EngineEvent& event : m_events) {
            if (std::find(kinds.begin(), kinds.end(), event.kind) != kinds.end()) return event;
        }
        if (m_manual) return std::nullopt;
        // The stop is asked for once, and the loop then goes on until the engine reports how the
        // work ended. An interrupted calibration therefore still returns an event if it sends one
        // of the awaited kinds.
        if (Interrupted() && !cancelled) {
            // Stop cancels a calibration; a connection attempt ends by itself.
            m_engine->Stop();
            cancelled = true;
        }
        m_engine->WaitForOutput(EngineClock::now() + kStopCheckInterval);
    }
}

// Returns nothing when the baseline was taken, otherwise the exit status, with the reason already
// told. The progress line is cleared before any message on the result.
std::optional<int> Capture::Calibrate() {
    m_diagnostics.Progress("calibrating");
    m_engine->Calibrate();
    const std::optional<EngineEvent> result = Await({Kind::CalibrationDone, Kind::CalibrationFailed});
    m_diagnostics.EndProgress();
    if (result && result->kind == Kind::CalibrationDone) return std::nullopt;
    // No event at all is treated as a cancelled calibration and so ends in the interruption
    // message at the bottom.
    const FailureCause cause = result ? result->cause : FailureCause::Cancelled;
    if (cause == FailureCause::NoFrame) {
        // The result holds an event here: a missing one was given the cause Cancelled above, never
        // NoFrame.
        m_diagnostics.Message("the calibration got no frame from the board within " +
                              std::to_string(result->timeLimitMs) + " ms");
        return kExitNoFrames;
    }
    if (cause == FailureCause::TransferFailed) {
        m_diagnostics.Message("reading from the board failed during the calibration");
        return kExitNoFrames;
    }
    if (cause == FailureCause::BoardLost) {
        m_diagnostics.Message("the board was unplugged during the calibration");
        return kExitBoardGone;
    }
    m_diagnostics.Message(InterruptedText() + " during the calibration");
    return InterruptedStatus();
}

// Run calls this once the board is connected and calibrated, so a missing board does not empty a
// file from an earlier capture.
bool Capture::OpenOutput() {
    if (!m_options.outputPath || *m_options.outputPath == "-") {
        m_output = m_environment.out;
        return true;
    }
    // Binary mode keeps line ends as they are written on any platform, and trunc discards what the
    // file held.
    m_file.open(*m_options.outputPath, std::ios::binary | std::ios::trunc);
    if (!m_file) {
        m_diagnostics.Message("cannot write " + *m_options.outputPath + ": " + std::strerror(errno));
        return false;
    }
    m_output = &m_file;
    return true;
}

// The one place where failed writes are noticed. A stream keeps its error state, so a row that
// failed earlier shows up at the next flush, and the message is given here rather than by the
// callers.
bool Capture::FlushOutput() {
    m_output->flush();
    if (*m_output) return true;
    const std::string name = m_output == &m_file ? *m_options.outputPath : std::string("standard output");
    m_diagnostics.Message("cannot write " + name + ": " + std::strerror(errno));
    return false;
}

// Either way the frame passes through the recorder, which keeps the loss counts right. A noise
// measurement then adds the raw values to its statistics and writes nothing until the end.
void Capture::Use(const MeasuredFrame& frame, std::int64_t micros) {
    if (m_noise) {
        m_recorder.Count(frame, micros);
        m_noise->Add(frame.raw);
        return;
    }
    m_writer->WriteFrame(m_recorder.Record(frame, micros));
}

// Takes over the frames the engine has kept and uses them up to the limit. Frames beyond it are
// dropped, so --frames 100 gives 100 even when more arrive together.
void Capture::TakeFrames() {
    m_engine->TakeMeasuredFrames(m_frames);
    for (const MeasuredFrame& frame : m_frames) {
        if (m_limitReached) return;
        // The environment can supply the capture's clock. Without one, the time the frame was read
        // is used.
        const std::int64_t micros =
            m_environment.frameMicros
                ? m_environment.frameMicros(frame)
                : std::chrono::duration_cast<std::chrono::microseconds>(frame.readAt.time_since_epoch()).count();
        // Has to come before SinceFirst, which marks the recorder as started on its first call.
        if (!m_recorder.Started()) m_firstReadAt = frame.readAt;
        const std::int64_t sinceFirst = m_recorder.SinceFirst(micros);
        // The end is exclusive: with --seconds 2 a frame at 1999999 us is used, while one at
        // 2000000 us ends the capture and is left out.
        if (m_options.seconds && static_cast<double>(sinceFirst) >= *m_options.seconds * 1e6) {
            m_limitReached = true;
            return;
        }
        m_lastSinceFirst = sinceFirst;
        Use(frame, micros);
        ++m_count;
        if (m_target && m_count >= *m_target) m_limitReached = true;
    }
}

// Redraws the bar unless the last redraw was under kProgressInterval ago. Finish passes true, so
// that the last state is drawn in any case.
void Capture::ShowProgress(bool now) {
    if (!m_diagnostics.ShowsProgress()) return;
    const auto clock = EngineClock::now();
    if (!now && clock - m_lastProgress < kProgressInterval) return;
    m_lastProgress = clock;
    const double seconds = static_cast<double>(m_lastSinceFirst) / 1e6;
    std::string text;
    // Negative means that no end is known, and then no bar is drawn, just the counts.
    double fraction = -1.0;
    if (m_target) {
        fraction = static_cast<double>(m_count) / static_cast<double>(*m_target);
    } else if (m_options.seconds) {
        fraction = seconds / *m_options.seconds;
    }
    if (fraction >= 0.0) {
        // 250 of 1000 frames give 0.25 * 30 = 7.5, cut to 7 marks and 23 dots. The clamp keeps
        // both lengths from going below zero.
        const int filled = std::clamp(static_cast<int>(fraction * kProgressWidth), 0, kProgressWidth);
        text = "[" + std::string(static_cast<size_t>(filled), '#') +
               std::string(static_cast<size_t>(kProgressWidth - filled), '.') + "] ";
    }
    text += m_target ? std::to_string(m_count) + "/" + std::to_string(*m_target) + " frames"
                     : Plural(m_count, "frame", "frames");
    char time[32];
    std::snprintf(time, sizeof time, ", %.1f s", seconds);
    text += time;
    if (m_options.seconds) {
        std::snprintf(time, sizeof time, "/%.1f s", *m_options.seconds);
        text += time;
    }
    if (m_recorder.LostAtLastFrame() > 0) text += ", " + std::to_string(m_recorder.LostAtLastFrame()) + " lost";
    if (!m_target && !m_options.seconds) text += " (Ctrl-C ends the capture)";
    m_diagnostics.Progress(text);
}

// Stops the engine, collects what it still holds, writes the end of the output and returns the
// exit status. After a failed output the collecting and writing are skipped, as there is nowhere
// to put the frames.
int Capture::Finish(Outcome outcome) {
    // Whatever was measured before the stop still goes out, up to the limit: the frames are taken
    // while the stop is under way, and the last ones once it is done.
    m_engine->Stop();
    if (outcome != Outcome::OutputFailed) {
        for (;;) {
            TakeFrames();
            TakeOutput();
            // In manual mode no other thread is at work, so one pass is enough; otherwise the loop
            // waits for the Stopped event.
            if (m_stopped || m_manual) break;
            m_engine->WaitForOutput(EngineClock::now() + kStopCheckInterval);
        }
        // Frames may have come between the last take and the look that showed the stop, so they
        // are fetched once more.
        TakeFrames();
    }
    ShowProgress(true);
    m_diagnostics.EndProgress();

    // A capture without a limit has no other end than a signal, so being interrupted is its
    // success further down.
    const bool unlimited = !m_target && !m_options.seconds;
    CaptureEnd end;
    end.frames = m_count;
    end.losses = m_snapshot.losses;
    switch (outcome) {
    case Outcome::Interrupted: end.ended = "interrupted"; break;
    case Outcome::BoardGone: end.ended = "board-gone"; break;
    case Outcome::NoFrames: end.ended = "no-frames"; break;
    default: end.ended = "complete"; break;
    }
    if (outcome != Outcome::OutputFailed) {
        if (m_noise) {
            // Without a single frame there are no statistics, and no report is written.
            if (m_noise->Frames() > 0) {
                WriteNoiseReport(*m_output, m_options.format, m_header, *m_noise, m_options.signalDelta, end);
            }
        } else {
            m_writer->WriteEnd(end);
        }
        // May change the outcome after the end line was worded, which is why the status is chosen
        // in a second switch below.
        if (!FlushOutput()) outcome = Outcome::OutputFailed;
    }

    const std::string counted = Plural(m_count, "frame", "frames") + ", " + LossText(end.losses);
    switch (outcome) {
    case Outcome::Capturing:
    case Outcome::Complete:
        m_diagnostics.Message(counted);
        return kExitSuccess;
    case Outcome::Interrupted:
        m_diagnostics.Message(InterruptedText() + ": " + counted);
        return unlimited ? kExitSuccess : InterruptedStatus();
    case Outcome::BoardGone:
        m_diagnostics.Message("the board was unplugged during the capture: " + counted);
        return kExitBoardGone;
    case Outcome::NoFrames:
        if (m_noFrameCause == FailureCause::TransferFailed) {
            m_diagnostics.Message("reading from the board failed, " + std::to_string(kNoFrameCyclesInARow) +
                                  " times in a row: " + counted);
        } else {
            m_diagnostics.Message("no frame came from the board within " + std::to_string(m_timeLimitMs) + " ms, " +
                                  std::to_string(kNoFrameCyclesInARow) + " times in a row: " + counted);
        }
        return kExitNoFrames;
    // FlushOutput has already told the reason, so no second message is given.
    case Outcome::OutputFailed:
        return kExitOutputFailed;
    }
    return kExitSuccess;
}

bool Capture::WriteBestPreset(const SweepStep& best) {
    if (WritePresetFile(*m_options.bestPresetPath, WholePreset(best.registers))) return true;
    m_diagnostics.Message("cannot write the preset " + *m_options.bestPresetPath);
    return false;
}

bool Capture::WriteBestHeader(const SweepStep& best, const std::string& source) {
    const std::string program = std::string(kProgram) + " " + TQ_VERSION;
    std::string reason;
    if (ReplaceFileContents(*m_options.bestHeaderPath, FirmwareHeader(best, program, source), &reason)) return true;
    m_diagnostics.Message("cannot write the header " + *m_options.bestHeaderPath + ": " + reason);
    return false;
}

// Goes from options to files in one pass: chooses who touches the board, measures the settings,
// writes the report, gives the warnings and then, for a complete sweep, writes the best setting.
// It writes its own output and uses neither OpenOutput nor m_writer.
int Capture::Sweep() {
    SweepConfig config;
    // Options not given leave the defaults of SweepConfig in place.
    config.framesPerStep = m_options.framesPerStep.value_or(config.framesPerStep);
    config.settleFrames = m_options.settleFrames.value_or(config.settleFrames);
    config.minRate = m_options.minRate.value_or(0.0);
    config.signalDelta = m_options.signalDelta;
    const HeldFinger finger = m_options.finger.value_or(HeldFinger{});
    config.holdRow = finger.row;
    config.holdCol = finger.col;

    SweepReportHeader header;
    header.capture = m_header;
    header.config = config;
    header.search = m_options.sweep ? *m_options.sweep : kAutoTuneSearch;
    // A person answers at the prompts: on the kit, and with --finger ask, for the simulated finger.
    std::unique_ptr<PromptedTouch> person;
    // Declared after person, to which it may hold a pointer, so it is destroyed first.
    std::unique_ptr<TouchSource> touch;
    if (!config.signalDelta && (!m_model || m_options.fingerAsks)) {
        // A negative input means there is nothing to read answers from, so a sweep that relies on
        // a person is refused before anything is measured.
        if (m_environment.input < 0) {
            m_diagnostics.Message("a sweep needs a touch or --signal-delta");
            return kExitUsage;
        }
        person = std::make_unique<PromptedTouch>([this](const std::string& text) { m_diagnostics.Message(text); },
                                                 m_environment.input, m_environment.interrupted);
    }
    const char* asked = m_options.sweep ? "asked for once for the sweep" : "asked for once for each stage";
    if (config.signalDelta) {
        // The finger script would wander into the noise measurements.
        if (m_model && !m_options.finger) m_model->SetScriptEnabled(false);
        header.touch = "none: the signal delta given";
    } else if (m_model) {
        touch = std::make_unique<HeldFingerTouch>(
            m_model, Finger{static_cast<double>(finger.row), static_cast<double>(finger.col), finger.strength}, person.get());
        char text[160];
        std::snprintf(text, sizeof text, "a simulated finger held on %d,%d at %.2f%s%s", finger.row, finger.col,
                      finger.strength, person ? ", following the answers at the prompts, " : "", person ? asked : "");
        header.touch = text;
    } else {
        header.touch = std::string("a person's touch, ") + asked;
    }
    // Null when the signal is given as a number. With a simulated finger that follows prompts,
    // touch is used and consults person itself.
    TouchSource* const touchSource = touch ? touch.get() : person.get();

    RegisterSweep sweep(*m_engine, m_environment.threading, config, touchSource);
    // While the finger is held, which cell and for how long; otherwise the settings done.
    std::string phaseText;
    // Passes the sweep's current phase to the progress line. The count is of the setting in work,
    // so with 0 of 140 done it reads 1/140.
    sweep.SetPhaseListener([this, &phaseText](const SweepPhase& phase) {
        char text[120];
        switch (phase.pass) {
        case SweepPhase::Pass::Untouched:
            std::snprintf(text, sizeof text, "untouched %zu/%zu", phase.done + 1, phase.total);
            break;
        case SweepPhase::Pass::Touched:
            std::snprintf(text, sizeof text, "hold cell %d,%d: %.0f s left, touched %zu/%zu", phase.holdRow,
                          phase.holdCol, std::ceil(phase.secondsLeft), phase.done + 1, phase.total);
            break;
        case SweepPhase::Pass::DriftCheck:
            std::snprintf(text, sizeof text, "untouched again for the drift");
            break;
        }
        phaseText = text;
        if (m_diagnostics.ShowsProgress()) m_diagnostics.Progress(phaseText);
    });
    const SweepProgress progress = [this, &phaseText](std::size_t done, std::size_t total, const SweepStep& last) {
        if (!m_diagnostics.ShowsProgress()) return;
        // Whole-number arithmetic: 70 of 140 settings give 70 * 30 / 140 = 15 marks. An empty plan
        // avoids the division, and the min keeps the unsigned width of the rest from wrapping.
        const std::size_t filled = total > 0 ? std::min<std::size_t>(done * kProgressWidth / total, kProgressWidth) : 0;
        char text[160];
        std::snprintf(text, sizeof text, "[%s%s] %zu/%zu settings, last: worst SNR %.1f, %.0f frames/s",
                      std::string(filled, '#').c_str(), std::string(kProgressWidth - filled, '.').c_str(), done, total,
                      last.worstSnr, last.boardRate);
        m_diagnostics.Progress(text);
    };
    SweepResult result;
    // Filled by the auto-tune, which works in stages, and left empty for --sweep.
    std::vector<std::size_t> stageOf;
    if (m_options.sweep) {
        result = sweep.Run(SweepSettings(m_registers, m_options.sweepRanges), m_environment.interrupted, progress);
    } else {
        AutoTuneResult tune = AutoTune(sweep, m_registers, m_environment.interrupted, progress);
        result = std::move(tune.sweep);
        stageOf = std::move(tune.stageOf);
    }
    m_diagnostics.EndProgress();

    // The report is put together in memory and written in one go after the measuring. This comes
    // before the sweep's end is examined, so the settings measured up to an interruption or an
    // unplugged board are still reported.
    std::ostringstream text;
    WriteSweepReport(text, header, result, stageOf);
    if (!m_options.outputPath || *m_options.outputPath == "-") {
        *m_environment.out << text.str();
        m_environment.out->flush();
        if (!*m_environment.out) {
            m_diagnostics.Message("cannot write standard output");
            return kExitOutputFailed;
        }
    } else if (std::string reason; !ReplaceFileContents(*m_options.outputPath, text.str(), &reason)) {
        m_diagnostics.Message("cannot write " + *m_options.outputPath + ": " + reason);
        return kExitOutputFailed;
    }

    const std::string counted = Plural(result.steps.size(), "setting", "settings") + " of " +
                                std::to_string(result.plannedSteps) + " measured";
    // Both counts lead to warnings and leave the exit status as it is.
    const std::size_t drifted = static_cast<std::size_t>(
        std::count_if(result.steps.begin(), result.steps.end(), [](const SweepStep& step) { return step.drifted; }));
    if (drifted > 0) {
        m_diagnostics.Message("warning: " + Plural(drifted, "setting", "settings") +
                              " measured while the untouched values drifted by more than a tenth of the signal "
                              "(column drifted): let the board warm up, or measure again");
    }
    const std::size_t lost = static_cast<std::size_t>(
        std::count_if(result.steps.begin(), result.steps.end(), [](const SweepStep& step) { return step.touchLost; }));
    if (lost > 0) {
        m_diagnostics.Message("warning: the touch went away twice at " + Plural(lost, "setting", "settings") +
                              ": not ranked (column touch_lost)");
    }
    // Every end but Complete returns here, so no best preset or header is written from a sweep
    // that was cut short.
    switch (result.end) {
    case SweepEnd::BoardLost:
        m_diagnostics.Message("the board was unplugged during the sweep: " + counted);
        return kExitBoardGone;
    case SweepEnd::NoFrames:
        m_diagnostics.Message("no frame came from the board within the read time limit: " + counted);
        return kExitNoFrames;
    case SweepEnd::Cancelled:
        m_diagnostics.Message(InterruptedText() + ": " + counted);
        return InterruptedStatus();
    case SweepEnd::NoTouch:
        // A signal can also end the wait for an answer, so it is tested first; otherwise Ctrl-C at
        // a prompt would be reported as a missing answer.
        if (Interrupted()) {
            m_diagnostics.Message(InterruptedText() + ": " + counted);
            return InterruptedStatus();
        }
        if (person && person->InputEnded()) {
            m_diagnostics.Message("standard input ended at a prompt, so nobody answers it: " + counted);
        } else {
            m_diagnostics.Message("no answer at a prompt within " + std::to_string(PromptedTouch::kAnswerSeconds) +
                                  " s: " + counted);
        }
        return kExitNoAnswer;
    case SweepEnd::Complete:
        break;
    }
    // Empty when no setting qualifies for the first rank. That is a failure only if a file for the
    // best setting was asked for, because that file is then missing.
    const std::optional<std::size_t> best = result.Best();
    if (!best) {
        const bool wanted = m_options.bestPresetPath || m_options.bestHeaderPath;
        const char* unwritten = !wanted                    ? ""
                                : !m_options.bestHeaderPath ? ": no preset written"
                                : !m_options.bestPresetPath ? ": no header written"
                                                            : ": no preset or header written";
        m_diagnostics.Message(counted + "; none reached the least frame rate without saturating" + unwritten);
        return wanted ? kExitOutputFailed : kExitSuccess;
    }
    const SweepStep& winner = result.steps[*best];
    const RegisterSet& r = winner.registers;
    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "; best: SINF=%d SINA=%d PCO=%d DACREF=%d GCO=%d PWRI=%d WAITROW=%d WAITCOL=%d, worst SNR %.2f, %.1f frames/s",
                  r.SINF, r.SINA, r.PCO, r.DACREF, r.GCO, r.PWRI, r.WAITROW, r.WAITCOL, winner.worstSnr, winner.boardRate);
    m_diagnostics.Message(counted + summary);
    // The preset goes first, and if it cannot be written the header is not tried.
    if (m_options.bestPresetPath && !WriteBestPreset(winner)) return kExitOutputFailed;
    // Tells in the firmware header where the setting comes from: the ranges swept or the
    // auto-tune, the board, and how many settings it was ranked among.
    const std::string source = (m_options.sweep ? "the sweep " + *m_options.sweep : std::string("the auto-tune")) +
                               " on " + m_header.board + ", ranked first of " + std::to_string(result.steps.size());
    if (m_options.bestHeaderPath && !WriteBestHeader(winner, source)) return kExitOutputFailed;
    return kExitSuccess;
}

// Each step returns its own exit status when it fails, so what follows can rely on a connected
// board and a finished calibration.
int Capture::Run() {
    if (const std::optional<int> status = ReadSettings()) return *status;

    // A backend supplied by the environment takes precedence over both the simulated board and the
    // real one. m_model then stays null, even with --simulate.
    std::shared_ptr<HidBackend> backend = m_environment.backend;
    const std::uint64_t seed = m_options.seed.value_or(TouchMatrixModel::kDefaultSeed);
    if (!backend && m_options.simulate) {
        m_model = std::make_shared<TouchMatrixModel>(seed);
        backend = SimulatedBoard(m_options, m_model, m_environment.simulatedBoardClock);
    }
    if (!backend) backend = CreateHidapiBackend();
    // The engine talks through link, which traces if asked to. The plain backend is kept for
    // NoBoard, so its search for the board does not go through the trace.
    std::shared_ptr<HidBackend> link = backend;
    if (m_options.trace) {
        link = std::make_shared<TracingBackend>(backend,
                                                [this](const std::string& line) { m_diagnostics.Trace(line); });
    }

    // Asks for every frame to be kept, since the output is to hold all that the board delivered.
    m_engine = std::make_unique<MeasurementEngine>(link, m_environment.threading, FrameKeeping::EveryFrame);
    m_engine->SetRegisters(m_registers, 1);
    m_engine->Connect();
    const std::optional<EngineEvent> connected = Await({Kind::Connected});
    // A Connected event also reports a failed attempt, with connected false, so both the event and
    // its flag are tested.
    if (!connected || !connected->connected) return NoBoard(*backend);
    // Await lets a connection attempt run to its end, so a signal that came meanwhile is acted on
    // here.
    if (Interrupted()) {
        m_diagnostics.Message(InterruptedText());
        return InterruptedStatus();
    }
    if (m_calibrate) {
        if (const std::optional<int> status = Calibrate()) return *status;
    }
    m_header.program = std::string(kProgram) + " " + TQ_VERSION;
    m_header.board = m_options.simulate ? SimulatedBoardText(m_options, seed) : "TQ3620 Interface Board";
    m_header.registers = m_registers;
    // Branches off before the output is opened, as a sweep replaces its file as a whole at the
    // end.
    if (m_options.sweep || m_options.autoTune) return Sweep();
    if (!OpenOutput()) return kExitOutputFailed;

    // The snapshot dates from the last look at the engine, which was the one that brought the
    // calibration's result if there was a calibration.
    m_header.calibrated = m_snapshot.calibrated;
    m_header.baseline = m_snapshot.baseline;
    if (m_options.noiseFrames) {
        m_noise.emplace(m_registers);
        m_target = m_options.noiseFrames;
    } else {
        m_target = m_options.frames;
        m_writer = MakeCaptureWriter(m_options.format, *m_output);
        // Written and flushed before the measuring starts, so an output that cannot take it ends
        // the program at once.
        m_writer->WriteHeader(m_header);
        if (!FlushOutput()) return kExitOutputFailed;
    }

    // One round of the loop takes frames, then events, then decides. The tests are ordered by
    // precedence: a capture that has reached its limit is complete even if the board was lost or
    // Ctrl-C pressed in the same round.
    m_engine->StartContinuous();
    Outcome outcome = Outcome::Capturing;
    while (outcome == Outcome::Capturing) {
        // Without an engine thread, this call is what produces the frames taken next.
        if (m_manual) m_engine->RunCycleNow();
        TakeFrames();
        TakeOutput();
        if (m_limitReached) {
            outcome = Outcome::Complete;
        } else if (m_boardLost) {
            outcome = Outcome::BoardGone;
        } else if (NoFrameCyclesInARow() >= kNoFrameCyclesInARow) {
            outcome = Outcome::NoFrames;
        } else if (Interrupted()) {
            outcome = Outcome::Interrupted;
        } else if (!m_manual && m_options.seconds && m_recorder.Started() &&
                   EngineClock::now() - m_firstReadAt >= std::chrono::duration<double>(*m_options.seconds)) {
            // On the engine's thread the board may fall silent; the time is up all the same.
            outcome = Outcome::Complete;
        }
        // The flush in each round gets rows to a reader promptly and notices a closed pipe early.
        // Its failure overrides any outcome chosen above. A noise measurement has written nothing
        // yet and skips it.
        if (!m_noise && !FlushOutput()) outcome = Outcome::OutputFailed;
        if (outcome != Outcome::Capturing) break;
        ShowProgress(false);
        if (!m_manual) m_engine->WaitForOutput(NextLook());
    }
    return Finish(outcome);
}

}  // namespace

int CaptureMain(const std::vector<std::string>& arguments, const CaptureEnvironment& environment) {
    CaptureOptions options;
    std::string error;
    // A mistake goes to the error stream with a pointer to the help, while help and version asked
    // for go to the normal output and count as success.
    if (!ParseCaptureOptions(arguments, options, error)) {
        *environment.err << kProgram << ": " << error << " (see " << kProgram << " --help)\n";
        return kExitUsage;
    }
    if (options.help) {
        *environment.out << CaptureUsage();
        return kExitSuccess;
    }
    if (options.version) {
        *environment.out << kProgram << " " << TQ_VERSION << "\n";
        return kExitSuccess;
    }
    // The bar and the trace would write over each other on standard error, so tracing switches the
    // bar off. Diagnostics::Trace relies on this.
    Diagnostics diagnostics(*environment.err, environment.progress && !options.trace);
    Capture capture(options, environment, diagnostics);
    return capture.Run();
}
