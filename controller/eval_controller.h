#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/frame_recorder.h"
#include "controller/view_state.h"
#include "presets/preset_file.h"
#include "engine/measurement_engine.h"
#include "sim/interface_board.h"
#include "sim/playback_values.h"

// The application's behaviour without its windows: owns the measurement engine and the one
// register set the board is to measure with, runs Load Preset as a script of engine commands, and
// turns the engine's output into a view state, values to show and alerts. It runs on the GUI
// thread; the engine tells, from its own thread, when output is ready (SetOutputListener), and
// the window then calls TakeOutput on its own thread.
class EvalController {
public:
    // Manual threading runs the engine's commands at once and its cycles only when asked: tests,
    // which may give the engine the clock of their simulated board.
    EvalController(std::shared_ptr<HidBackend> backend, EngineThreading threading = EngineThreading::OwnThread,
                   std::shared_ptr<Clock> clock = SteadyClock());
    ~EvalController();
    EvalController(const EvalController&) = delete;
    EvalController& operator=(const EvalController&) = delete;

    // Commands.
    void ToggleConnection();
    void StartContinuous();
    void StartSingle();
    void Stop();
    void Calibrate();
    void ClearCalibration();
    // The settings as the controls hold them; the engine gets them when they differ from the set
    // it has.
    void SetRegisters(const RegisterSet& registers);
    const RegisterSet& Registers() const { return m_registers; }
    std::uint64_t RegistersGeneration() const { return m_registersGeneration; }

    // A register sweep on this controller's engine (TuneRunner): from BeginSweep the engine keeps
    // every frame for the sweep, which numbers its settings after the generation returned, while
    // the display goes on showing the engine's snapshots. Settings handed over meanwhile wait.
    // Every command first ends the sweep through endAndWait, which cancels it, waits for its
    // thread and calls EndSweep; nothing replaces or disconnects the engine under a sweep.
    // EndSweep, given the sweep's last generation, puts back what the sweep changed: the settings
    // the controller holds go out again under a newer generation, a measurement that ran before
    // runs again, and the windows show none of the sweep's frames after it.
    std::uint64_t BeginSweep(std::atomic<bool>* cancel, std::function<void()> endAndWait);
    void EndSweep(std::uint64_t lastGeneration);
    bool Sweeping() const { return m_sweepCancel != nullptr; }
    // Why a sweep cannot start now (a recording plays, no board is connected); empty when it can.
    std::string SweepRefusal() const;
    // The engine for a sweep's thread: kept alive by the sweep even if it outlived the controller.
    std::shared_ptr<MeasurementEngine> SharedEngine() { return m_engine; }

    // Presets. Saving writes the current settings; false when the file could not be written.
    bool SavePreset(const std::string& path) const;
    // Load Preset, in two steps around the controls. First the file is read: a file that is no
    // preset changes nothing and raises an alert. Then the window shows the preset in its controls
    // (values as written; the controls limit them) and hands over the settings they took, and the
    // preset's instructions run as one batch of engine commands: connect, the settings, a settling
    // time, a calibration and a continuous measurement. Lines that set nothing raise an alert.
    std::optional<PresetReading> ReadPresetToLoad(const std::string& path);
    void ApplyPreset(const std::string& path, const PresetReading& reading, const RegisterSet& registers);

    // Output. Takes the engine's output: updates the view state, raises alerts, and keeps new
    // values to show. Returns the values to show, if any came since the last call that may be
    // shown (none measured with a scan range older than the current one).
    std::optional<DisplayUpdate> TakeOutput();
    const ViewState& State() const { return m_state; }
    // The oldest alert not shown yet, removed.
    std::optional<Alert> NextAlert();
    // Told from the engine's thread when output is ready; see MeasurementEngine::SetOutputListener.
    void SetOutputListener(std::function<void()> listener) {
        m_outputListener = listener;
        m_engine->SetOutputListener(std::move(listener));
    }

    // Manual threading: runs one measurement cycle now.
    void RunMeasurementCycle() { m_engine->RunCycleNow(); }
    MeasurementEngine& Engine() { return *m_engine; }
    // Every frame measured lately, for windows that show values over time.
    const FrameHistory& History() const { return *m_history; }
    // The newest values the engine measured, shown or not.
    const EngineSnapshot& Snapshot() const { return m_snapshot; }

    // Told true as a calibration is sent to the board and false when it has ended, whether done
    // or not: the demo keeps its own fingers off the panel meanwhile.
    void SetCalibrationWatcher(std::function<void(bool calibrating)> watcher) { m_calibrationWatcher = std::move(watcher); }
    // What status field 0 says while a board is connected; the demo names a replayed file.
    void SetConnectedText(std::string text);

    // Record: every frame measured from now on goes into a capture file in the format of
    // tq3620-capture (JSON Lines for a name ending in ".jsonl", CSV otherwise), until
    // StopRecording, a write error or a change of settings ends it (each with an alert). False,
    // with an alert, when the file cannot be created.
    bool StartRecording(const std::string& path);
    // ended: the end line's one word for how the recording ended.
    void StopRecording(const std::string& ended = "complete");
    bool IsRecording() const { return m_recorder.Active(); }
    const FrameRecorder& Recorder() const { return m_recorder; }
    // Where recordings say their frames came from.
    void SetBoardName(std::string name) { m_boardName = std::move(name); }

    // Open recording: an engine of its own measures a simulated board that plays the capture
    // file frame for frame (PlaybackValues), with the settings it was recorded with, every frame
    // handed on; the board's engine waits meanwhile, stopped. CloseRecording gives the board's
    // engine back as it was: connected if it was, with its baseline and settings, measuring if it
    // was. The file is read whole first: one that is no capture changes nothing and raises an
    // alert; a capture cut short plays its whole frames with a warning naming the line. Settings
    // cannot change while a recording plays.
    bool OpenRecording(const std::string& path, BoardPacing pacing = BoardPacing::RealTime);
    void CloseRecording();
    // The playing recording's position and speed; null when none plays.
    PlaybackValues* Playback() { return m_playback.get(); }
    // A paused playback is a stopped board: no frame comes, the frame counter stands. Playing on
    // from the end starts again from the first frame.
    void PausePlayback(bool paused);
    // Pauses, and measures the next recorded frame once.
    void StepPlayback();
    // Goes on from the frame; paused, measures that frame once.
    void SeekPlayback(std::size_t frame);

private:
    // Ends a running sweep and waits for it; false when none runs.
    bool EndSweepAndWait();
    void HandleEngineEvent(const EngineEvent& event);
    void NoteCalibrationStarting();
    void EndCalibration();
    void ShowCalibrationFailure(const EngineEvent& event);
    // Status field 2: the baseline's own text, or that it was taken with other settings.
    void ShowBaselineField(std::string text);
    void ShowBaselineField();
    void SendRegisters(const RegisterSet& registers);
    // Sets status field 1 from the measurement state, the calibration's progress, or an empty range.
    void UpdateMeasurementField(bool paced);
    void Raise(Alert::Level level, std::string caption, std::string message);
    void RecordFrames();
    // A new engine over the back end, with the registers and the output listener of the old one.
    void ReplaceEngine(std::shared_ptr<HidBackend> backend);
    void ShowConnectionField();
    // Every frame the board measures, while a recording is made or played; the newest otherwise.
    void UpdateFrameKeeping();
    // Status field 2 while a recording plays: the baseline the recording was measured with.
    void ShowRecordedCalibration();
    // The recorded frame the playback's board measures next is processed as it was recorded.
    void RestoreRecordedProcessing(std::size_t frame);

    // Before the engine: every engine the controller makes adds to this one history.
    const std::shared_ptr<FrameHistory> m_history;
    std::shared_ptr<MeasurementEngine> m_engine;
    RegisterSet m_registers;
    std::uint64_t m_registersGeneration = 0;
    // Values measured with registers older than this generation are not shown (a new scan range).
    std::uint64_t m_firstShownGeneration = 0;
    std::uint64_t m_framesShown = 0;
    EngineSnapshot m_snapshot;
    ViewState m_state;
    std::string m_measurementState;
    std::string m_connectedText;
    std::deque<Alert> m_alerts;
    std::vector<EngineEvent> m_takenEvents;
    bool m_paddle = false;
    bool m_connectionTried = false;  // status field 0 no longer shows the hint to connect
    std::atomic<bool>* m_sweepCancel = nullptr;  // while a sweep runs
    std::function<void()> m_endSweepAndWait;     // while a sweep runs
    RegisterSet m_registersBeforeSweep;
    MeasurementMode m_modeBeforeSweep = MeasurementMode::Idle;
    std::string m_baselineText;                   // status field 2 as the calibration left it
    std::optional<RegisterSet> m_baselineRegisters;  // the settings the baseline in use was taken with
    std::function<void(bool)> m_calibrationWatcher;
    bool m_calibrationWatched = false;  // the watcher was told that a calibration runs
    FrameRecorder m_recorder;
    std::shared_ptr<HidBackend> m_boardBackend;
    EngineThreading m_threading;
    std::shared_ptr<Clock> m_clock;
    std::function<void()> m_outputListener;
    FrameKeeping m_frameKeeping = FrameKeeping::NewestOnly;
    std::vector<MeasuredFrame> m_unusedFrames;  // the frames kept for a recording, read from the history
    std::shared_ptr<PlaybackValues> m_playback;
    std::shared_ptr<const Recording> m_recording;  // the one playing
    // The board's engine while a recording plays, and what it was doing.
    std::shared_ptr<MeasurementEngine> m_boardEngine;
    bool m_boardWasMeasuring = false;
    ViewState m_stateBeforePlayback;
    std::string m_measurementStateBeforePlayback;
    RegisterSet m_registersBeforePlayback;
    std::optional<RegisterSet> m_baselineRegistersBeforePlayback;
    std::string m_baselineTextBeforePlayback;
    std::string m_connectedTextBeforePlayback;
    std::string m_boardNameBeforePlayback;
    bool m_refusalTold = false;  // this playback already told that settings cannot change
    std::string m_boardName = "TQ3620 Interface Board";
};
