#include "controller/eval_controller.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "controller/status_texts.h"
#include "core/baseline.h"
#include "sim/sim_bus.h"

namespace {

using namespace status_text;

constexpr const char* kLoadCaption = "Load Preset Data";
constexpr const char* kCalibrationCaption = "Calibration";
constexpr const char* kRecordCaption = "Record";
constexpr const char* kPlaybackCaption = "Open Recording";

template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

bool SameScanRange(const RegisterSet& a, const RegisterSet& b) {
    return a.COLSTART == b.COLSTART && a.ROWSTART == b.ROWSTART && a.COLEND == b.COLEND && a.ROWEND == b.ROWEND;
}

// The settings the board measures with; the update rate and the processing are the program's.
bool SameBoardSettings(const RegisterSet& a, const RegisterSet& b) {
    return SameScanRange(a, b) && a.WAITCOL == b.WAITCOL && a.WAITROW == b.WAITROW && a.PWRI == b.PWRI &&
           a.SINF == b.SINF && a.SINA == b.SINA && a.PCO == b.PCO && a.DACREF == b.DACREF && a.GCO == b.GCO;
}

}  // namespace

EvalController::EvalController(std::shared_ptr<HidBackend> backend, EngineThreading threading,
                               std::shared_ptr<Clock> clock)
    : m_history(std::make_shared<FrameHistory>()),
      m_engine(std::make_shared<MeasurementEngine>(backend, threading, FrameKeeping::NewestOnly, clock, m_history)),
      m_connectedText(kConnectedViaUsb),
      m_boardBackend(std::move(backend)),
      m_threading(threading),
      m_clock(std::move(clock)) {
    m_state.statusFields[0] = kConnectHint;
    SendRegisters(m_registers);
    m_snapshot = EngineSnapshot{};
}

// A sweep ends first; then the engine's thread is joined, and a measuring board stopped, before
// whatever the listener feeds goes. A recording keeps the frames measured up to now and its end line.
EvalController::~EvalController() {
    EndSweepAndWait();
    StopRecording();
}

void EvalController::ToggleConnection() {
    EndSweepAndWait();
    m_engine->ToggleConnection();
}

void EvalController::StartContinuous() {
    EndSweepAndWait();
    m_engine->StartContinuous();
}

void EvalController::StartSingle() {
    EndSweepAndWait();
    m_engine->StartSingle();
}

void EvalController::Stop() {
    EndSweepAndWait();
    m_engine->Stop();
}

void EvalController::Calibrate() {
    EndSweepAndWait();
    NoteCalibrationStarting();
    m_engine->Calibrate();
}

void EvalController::ClearCalibration() {
    EndSweepAndWait();
    m_engine->ClearCalibration();
    m_baselineRegisters.reset();
    ShowBaselineField(kNoBaseline);
}

void EvalController::SetRegisters(const RegisterSet& registers) {
    if (m_playback && registers != m_registers) {
        // The controls' change is not sent: the recording was measured with its own settings.
        if (!m_refusalTold) {
            m_refusalTold = true;
            Raise(Alert::Level::Warning, kPlaybackCaption,
                  "A recording is playing: settings cannot change.\nClose the recording to measure with other settings.");
        }
        return;
    }
    SendRegisters(registers);
}

void EvalController::ReplaceEngine(std::shared_ptr<HidBackend> backend) {
    // No sweep measures on the engine that goes.
    EndSweepAndWait();
    // The old engine stops its board and joins its thread before the new one starts.
    m_engine.reset();
    // The history goes on: windows reading it see the replay's frames after the board's.
    m_engine = std::make_shared<MeasurementEngine>(std::move(backend), m_threading, m_frameKeeping, m_clock, m_history);
    if (m_outputListener) m_engine->SetOutputListener(m_outputListener);
    m_engine->SetRegisters(m_registers, ++m_registersGeneration);
    m_firstShownGeneration = m_registersGeneration;
    m_framesShown = 0;
    // The new engine holds no baseline.
    m_baselineRegisters.reset();
    m_snapshot = EngineSnapshot{};
    m_state.connected = false;
    m_state.mode = MeasurementMode::Idle;
}

void EvalController::UpdateFrameKeeping() {
    const FrameKeeping keeping =
        m_recorder.Active() || m_playback ? FrameKeeping::EveryFrame : FrameKeeping::NewestOnly;
    if (keeping == m_frameKeeping) return;
    m_frameKeeping = keeping;
    // A sweep keeps every frame anyway, and sets the keeping again when it ends.
    if (m_sweepCancel == nullptr) m_engine->SetFrameKeeping(keeping);
}

bool EvalController::OpenRecording(const std::string& path, BoardPacing pacing) {
    std::string message;
    std::optional<Recording> recording = ReadCaptureFile(path, message);
    if (!recording) {
        Raise(Alert::Level::Error, kPlaybackCaption, "Could not play the recording:\n" + message);
        return false;
    }
    if (!message.empty()) Raise(Alert::Level::Warning, kPlaybackCaption, "The recording was cut short:\n" + message);
    // The sweep's settings would be taken for the user's, and the sweep's engine goes.
    EndSweepAndWait();
    // A recording made from this playback would record the playback's frames: it ends here.
    StopRecording();
    if (!m_playback) {
        m_registersBeforePlayback = m_registers;
        m_baselineRegistersBeforePlayback = m_baselineRegisters;
        m_baselineTextBeforePlayback = m_baselineText;
        m_connectedTextBeforePlayback = m_connectedText;
        m_boardNameBeforePlayback = m_boardName;
        m_stateBeforePlayback = m_state;
        m_measurementStateBeforePlayback = m_measurementState;
        // The board's engine waits, stopped, with its connection and baseline.
        m_boardWasMeasuring = m_state.connected && m_state.mode == MeasurementMode::Continuous;
        m_engine->Stop();
        m_engine->SetOutputListener(nullptr);
        m_boardEngine = std::move(m_engine);
    }
    m_playback = std::make_shared<PlaybackValues>(*recording);
    m_recording = std::make_shared<const Recording>(std::move(*recording));
    m_refusalTold = false;
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(m_playback, pacing,
                                                       pacing == BoardPacing::RealTime ? m_clock : nullptr));
    m_registers = m_recording->header.registers;
    m_frameKeeping = FrameKeeping::EveryFrame;
    ReplaceEngine(bus);
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    m_connectedText = "Replaying " + name;
    m_boardName = "the recording " + name;
    m_engine->BeginBatch();
    m_engine->Connect();
    RestoreRecordedProcessing(0);
    m_engine->StartContinuous();
    m_engine->EndBatch();
    UpdateMeasurementField(false);
    ShowConnectionField();
    ShowRecordedCalibration();
    return true;
}

void EvalController::CloseRecording() {
    if (!m_playback) return;
    EndSweepAndWait();
    StopRecording();
    // The playback's engine stops and joins its thread; the board's takes over where it was.
    m_engine.reset();
    m_playback.reset();
    m_recording.reset();
    m_engine = std::move(m_boardEngine);
    m_registers = m_registersBeforePlayback;
    m_baselineRegisters = m_baselineRegistersBeforePlayback;
    m_engine->SetRegisters(m_registers, ++m_registersGeneration);
    m_firstShownGeneration = m_registersGeneration;
    m_framesShown = 0;
    m_connectedText = m_connectedTextBeforePlayback;
    m_boardName = m_boardNameBeforePlayback;
    m_state.connected = m_stateBeforePlayback.connected;
    m_state.calibrated = m_stateBeforePlayback.calibrated;
    m_state.mode = MeasurementMode::Idle;
    m_baselineText = m_baselineTextBeforePlayback;
    ShowBaselineField();
    m_measurementState = m_stateBeforePlayback.connected ? kStopped : m_measurementStateBeforePlayback;
    UpdateFrameKeeping();
    if (m_outputListener) m_engine->SetOutputListener(m_outputListener);
    if (m_boardWasMeasuring) m_engine->StartContinuous();
    UpdateMeasurementField(false);
    ShowConnectionField();
}

void EvalController::PausePlayback(bool paused) {
    if (!m_playback) return;
    const bool startsAgain = !paused && m_playback->AtEnd();
    m_playback->SetPaused(paused);
    if (startsAgain) RestoreRecordedProcessing(0);
    if (paused) {
        m_engine->Stop();
    } else if (m_state.mode != MeasurementMode::Continuous) {
        m_engine->StartContinuous();
    }
}

void EvalController::StepPlayback() {
    if (!m_playback) return;
    m_playback->Step();
    if (m_state.mode == MeasurementMode::Continuous) m_engine->Stop();
    m_engine->StartSingle();
}

void EvalController::SeekPlayback(std::size_t frame) {
    if (!m_playback) return;
    m_playback->Seek(frame);
    RestoreRecordedProcessing(m_playback->Position());
    if (m_playback->Paused()) m_engine->StartSingle();
}

void EvalController::ShowRecordedCalibration() {
    m_state.statusFields[2] = m_recording->header.calibrated ? kRecordedWithBaseline : kRecordedWithoutBaseline;
}

void EvalController::RestoreRecordedProcessing(std::size_t frame) {
    m_engine->RestoreProcessing(ProcessingBeforeFrame(*m_recording, frame));
}

bool EvalController::EndSweepAndWait() {
    if (m_sweepCancel == nullptr) return false;
    m_sweepCancel->store(true);
    // Cancels, joins the sweep's thread and calls EndSweep.
    const std::function<void()> endAndWait = m_endSweepAndWait;
    if (endAndWait) endAndWait();
    return true;
}

std::string EvalController::SweepRefusal() const {
    if (m_playback) return "A recording is playing: close it (File > Close Recording) to tune the board.";
    if (!m_state.connected) return "Connect the board first.";
    return {};
}

std::uint64_t EvalController::BeginSweep(std::atomic<bool>* cancel, std::function<void()> endAndWait) {
    m_sweepCancel = cancel;
    m_endSweepAndWait = std::move(endAndWait);
    m_registersBeforeSweep = m_registers;
    m_modeBeforeSweep = m_snapshot.mode;
    m_engine->SetFrameKeeping(FrameKeeping::EveryFrame);
    // The sweep measures with other settings than the baseline's.
    if (m_baselineRegisters) m_state.statusFields[2] = kBaselineOtherSettings;
    return m_registersGeneration;
}

void EvalController::EndSweep(std::uint64_t lastGeneration) {
    if (m_sweepCancel == nullptr) return;
    m_sweepCancel = nullptr;
    m_endSweepAndWait = nullptr;
    m_engine->SetFrameKeeping(m_frameKeeping);
    std::vector<MeasuredFrame> unused;
    m_engine->TakeMeasuredFrames(unused);
    // The sweep's generations are used up; the held settings go out under a newer one, and no
    // window shows a frame of the sweep's after it.
    m_registersGeneration = std::max(m_registersGeneration, lastGeneration);
    ++m_registersGeneration;
    m_engine->SetRegisters(m_registers, m_registersGeneration);
    m_firstShownGeneration = m_registersGeneration;
    // Back to where the user was: a measurement that ran runs again; otherwise one frame of the
    // settings puts the sweep's last frame out of every window.
    EngineSnapshot now;
    m_engine->PeekSnapshot(now);
    if (now.connected && m_modeBeforeSweep == MeasurementMode::Continuous) {
        m_engine->StartContinuous();
    } else if (now.connected) {
        m_engine->StartSingle();
    }
    UpdateMeasurementField(false);
    ShowBaselineField();
}

void EvalController::SendRegisters(const RegisterSet& registers) {
    if (m_sweepCancel != nullptr) {
        // Sent when the sweep ends; meanwhile the sweep decides what the board measures.
        m_registers = registers;
        return;
    }
    if (m_registersGeneration > 0 && registers == m_registers) return;
    const bool newRange = !SameScanRange(registers, m_registers);
    m_registers = registers;
    ++m_registersGeneration;
    m_engine->SetRegisters(registers, m_registersGeneration);
    ShowBaselineField();
    if (newRange && m_registersGeneration > 1) {
        // The values shown so far belong to other cells: none is shown until the new range's come.
        m_firstShownGeneration = m_registersGeneration;
        // An empty range is told at once, not with the next frame.
        UpdateMeasurementField(false);
    }
}

bool EvalController::SavePreset(const std::string& path) const {
    Preset preset;
    preset.registers = m_registers;
    preset.paddle = m_paddle;
    return WritePresetFile(path, preset);
}

std::optional<PresetReading> EvalController::ReadPresetToLoad(const std::string& path) {
    PresetReading reading = ReadPreset(path);
    // A file that cannot be a preset changes nothing: reading it as all defaults would reset every
    // setting without a word.
    if (reading.outcome == PresetReading::Outcome::Unreadable) {
        Raise(Alert::Level::Error, kLoadCaption,
              "Could not read file:\n" + path + "\n" + reading.reason + ".\nNo setting was changed.");
        return std::nullopt;
    }
    if (reading.outcome == PresetReading::Outcome::NoPresetKey) {
        Raise(Alert::Level::Error, kLoadCaption, "The file holds no preset entry:\n" + path + "\nNo setting was changed.");
        return std::nullopt;
    }
    return reading;
}

void EvalController::ApplyPreset(const std::string& path, const PresetReading& reading, const RegisterSet& registers) {
    EndSweepAndWait();
    const Preset& preset = reading.preset;
    m_paddle = preset.paddle;
    // One batch: without a board its alarm shows once. Connecting does nothing when a board is
    // connected; the new settings reach the board and settle before the calibration measures.
    m_engine->BeginBatch();
    if (preset.autoconnect) m_engine->Connect();
    SendRegisters(registers);
    m_engine->Settle(MeasurementEngine::kDefaultSettleMs);
    if (preset.calibrate) Calibrate();
    if (preset.openWindow == 1 || preset.openWindow == 2) m_engine->StartContinuous();
    m_engine->EndBatch();
    // A partial preset is allowed, but what it put back to the defaults is said.
    std::string message;
    if (!reading.unused.empty())
        message = "The preset was loaded. These lines of\n" + path + "\nset nothing:\n" + UnusedLinesText(reading.unused);
    if (!reading.reset.empty()) {
        message += message.empty() ? "The preset was loaded. " + path + "\ndoes not give these settings,"
                                   : "\n\nThe file does not give these settings,";
        message += " which were reset to their defaults:\n" + ResetEntriesText(reading.reset);
    }
    if (!message.empty()) Raise(Alert::Level::Warning, kLoadCaption, message);
}

std::optional<DisplayUpdate> EvalController::TakeOutput() {
    std::optional<DisplayUpdate> update;
    EngineSnapshot snapshot;
    if (m_engine->TakeOutput(m_takenEvents, snapshot)) {
        m_snapshot = snapshot;
        m_state.connected = snapshot.connected;
        m_state.mode = snapshot.mode;
        m_state.calibrated = snapshot.calibrated;
        m_state.nextFrameCount = snapshot.nextFrameCount;
        if (snapshot.framesMeasured != m_framesShown && snapshot.registersGeneration >= m_firstShownGeneration) {
            m_framesShown = snapshot.framesMeasured;
            update = DisplayUpdate{snapshot.registers, snapshot.registersGeneration, snapshot.raw, snapshot.display,
                                   snapshot.baseline};
        }
    }
    for (const EngineEvent& event : m_takenEvents) HandleEngineEvent(event);
    // Kept for a recording, the frames are read from the history; while a sweep runs they are its.
    if (m_frameKeeping == FrameKeeping::EveryFrame && m_sweepCancel == nullptr) m_engine->TakeMeasuredFrames(m_unusedFrames);
    // A playback pauses itself after its last frame: the board stops there.
    if (m_playback && m_playback->Paused() && m_state.mode == MeasurementMode::Continuous) m_engine->Stop();
    RecordFrames();
    ShowConnectionField();
    return update;
}

void EvalController::ShowConnectionField() {
    m_state.recording = m_recorder.Active();
    if (m_state.recording) {
        const double bytes = static_cast<double>(m_recorder.Bytes());
        const std::string size = bytes < 1e6 ? Format("%.0f kB", bytes / 1e3) : Format("%.1f MB", bytes / 1e6);
        m_state.statusFields[0] =
            Format(kRecording, static_cast<unsigned long long>(m_recorder.Frames()), size.c_str());
        return;
    }
    m_state.statusFields[0] = m_state.connected ? m_connectedText
                              : m_connectionTried ? std::string(kDisconnected)
                                                  : std::string(kConnectHint);
}

bool EvalController::StartRecording(const std::string& path) {
    StopRecording();
    FrameRecorder::Start start;
    start.path = path;
    start.format = path.ends_with(".jsonl") ? CaptureFormat::JsonLines : CaptureFormat::Csv;
    start.header.program = std::string("tq3620-eval ") + TQ_VERSION;
    start.header.board = m_boardName;
    start.header.registers = m_registers;
    start.header.calibrated = m_snapshot.calibrated;
    start.header.baseline = m_snapshot.baseline;
    start.afterSequence = History().NewestSequence();
    start.firstGeneration = m_registersGeneration;
    start.lossesSoFar = m_snapshot.losses;
    std::string reason;
    if (!m_recorder.Begin(start, reason)) {
        Raise(Alert::Level::Error, kRecordCaption, "Could not create the recording:\n" + path + "\n" + reason + ".");
        return false;
    }
    // Every frame the board measures, as the capture program keeps them, not the newest of each cycle.
    UpdateFrameKeeping();
    ShowConnectionField();
    return true;
}

void EvalController::StopRecording(const std::string& ended) {
    if (!m_recorder.Active()) return;
    RecordFrames();
    m_recorder.End(ended);
    UpdateFrameKeeping();
    ShowConnectionField();
}

void EvalController::RecordFrames() {
    if (!m_recorder.Active()) return;
    const std::string path = m_recorder.Path();
    switch (m_recorder.Take(History())) {
    case FrameRecorder::Outcome::Recording:
        return;
    case FrameRecorder::Outcome::WriteFailed:
        Raise(Alert::Level::Error, kRecordCaption,
              "Could not write the recording:\n" + path + "\n" + m_recorder.FailureText() +
                  ".\nThe recording stopped; the file holds the " + std::to_string(m_recorder.Frames()) +
                  " frames before it, whole.");
        break;
    case FrameRecorder::Outcome::SettingsChanged:
        m_recorder.End("settings-changed");
        Raise(Alert::Level::Warning, kRecordCaption,
              "The settings changed, so the recording ended:\n" + path + "\nholds the " +
                  std::to_string(m_recorder.Frames()) +
                  " frames measured with the settings before. Record again for the new settings.");
        break;
    }
}

void EvalController::HandleEngineEvent(const EngineEvent& event) {
    using Kind = EngineEvent::Kind;
    switch (event.kind) {
    case Kind::Connected:
        m_connectionTried = true;
        break;
    case Kind::Disconnected:
        m_connectionTried = true;
        m_measurementState = kStopped;
        UpdateMeasurementField(false);
        break;
    case Kind::NotConnected:
        // A calibration the engine refused has ended before it began.
        EndCalibration();
        Raise(Alert::Level::Error, "alarm", "Please connect TQ3620 Interface Board !!!!");
        break;
    case Kind::Started:
        // Until its first frame comes, a measurement shows that it runs.
        m_measurementState = kMeasuring;
        UpdateMeasurementField(false);
        break;
    case Kind::Stopped:
        m_measurementState = kStopped;
        UpdateMeasurementField(false);
        break;
    case Kind::FrameMeasured:
        m_measurementState = Format("%08i", event.frameCount);
        UpdateMeasurementField(true);
        break;
    case Kind::NoFrame:
        m_measurementState = event.cause == FailureCause::TransferFailed ? kReadFailed : kNoFrame;
        UpdateMeasurementField(false);
        break;
    case Kind::CalibrationProgress:
        m_state.calibrationPass = event.pass;
        UpdateMeasurementField(true);
        break;
    case Kind::CalibrationDone:
        EndCalibration();
        // The engine's registers when the calibration ran: no sweep runs meanwhile.
        m_baselineRegisters = m_registers;
        ShowBaselineField(event.touched ? kTouched : kCalibrationFinished);
        if (event.touched) {
            Raise(Alert::Level::Warning, kCalibrationCaption, "The panel was touched during calibration; calibrate again.");
        }
        break;
    case Kind::CalibrationFailed:
        EndCalibration();
        ShowCalibrationFailure(event);
        break;
    }
}

void EvalController::UpdateMeasurementField(bool paced) {
    // Such a range measures nothing: the table would show zeros while the counter runs.
    const RegisterSet& r = m_registers;
    const bool emptyRange = r.COLSTART > r.COLEND || r.ROWSTART > r.ROWEND;
    std::string text;
    if (m_state.calibrationPass >= 0) {
        text = Format(kCalibrating, m_state.calibrationPass, kCalibrationPasses);
    } else {
        text = emptyRange ? std::string(kEmptyScanRange) : m_measurementState;
    }
    m_state.statusFields[1] = text;
    m_state.measurementFieldPaced = paced;
}

void EvalController::NoteCalibrationStarting() {
    // Before the engine takes its first frame; the end comes with the engine's event.
    if (m_state.connected && m_calibrationWatcher && !m_calibrationWatched) {
        m_calibrationWatched = true;
        m_calibrationWatcher(true);
    }
}

void EvalController::EndCalibration() {
    m_state.calibrationPass = -1;
    UpdateMeasurementField(true);
    if (m_calibrationWatched) {
        m_calibrationWatched = false;
        if (m_calibrationWatcher) m_calibrationWatcher(false);
    }
}

void EvalController::ShowCalibrationFailure(const EngineEvent& event) {
    // The engine keeps the previous baseline, or none.
    ShowBaselineField(m_state.calibrated ? kStoppedKeepingBaseline : kStoppedWithoutBaseline);
    std::string why;
    switch (event.cause) {
    case FailureCause::NoFrame:
        why = Format("no frame came from the board within %i ms", event.timeLimitMs);
        break;
    case FailureCause::TransferFailed:
        why = "reading from the board failed";
        break;
    case FailureCause::BoardLost:
        why = "the TQ3620 Interface Board was disconnected";
        break;
    case FailureCause::Cancelled:
    case FailureCause::None:
        // Stopped or disconnected on purpose: the user knows why.
        return;
    }
    Raise(Alert::Level::Warning, kCalibrationCaption,
          Format("Calibration failed after %i of %i frames: ", event.pass, kCalibrationPasses) + why +
              ".\nThe previous baseline is kept.");
}

void EvalController::ShowBaselineField(std::string text) {
    m_baselineText = std::move(text);
    ShowBaselineField();
}

void EvalController::ShowBaselineField() {
    const bool otherSettings = m_baselineRegisters && !SameBoardSettings(*m_baselineRegisters, m_registers);
    m_state.statusFields[2] = otherSettings ? std::string(kBaselineOtherSettings) : m_baselineText;
}

void EvalController::SetConnectedText(std::string text) {
    m_connectedText = std::move(text);
    ShowConnectionField();
}

void EvalController::Raise(Alert::Level level, std::string caption, std::string message) {
    m_alerts.push_back({level, std::move(caption), std::move(message)});
}

std::optional<Alert> EvalController::NextAlert() {
    if (m_alerts.empty()) return std::nullopt;
    Alert alert = std::move(m_alerts.front());
    m_alerts.pop_front();
    return alert;
}
