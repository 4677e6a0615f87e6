#pragma once

#include <chrono>
#include <map>
#include <memory>

#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/file_chooser.h"
#include "app/playback_bar.h"
#include "controller/eval_controller.h"
#include "dialogs/dialog_autotune.h"
#include "ui/frame_calib.h"
#include "views/display_hub.h"
#include "views/display_pacer.h"

// The main window: the controls, the menus and the status bar. Its handlers read the controls,
// call the controller, and show what the controller's view state says; the display hub shows the
// values. The controller's engine tells when it has output, and the window takes it on its own
// thread, at most once per display frame, so an idle engine wakes nothing. Like the display
// windows, it shows the frame counter at the display's pace: writing a status field costs more
// than the rest of a cycle.
class calibpanel : public frame_calib, public PacedDisplay {
public:
    // Manual threading runs the engine's commands at once and its cycles only when asked: tests.
    // Tests with manual threading may give the engine the clock of their simulated board.
    calibpanel(wxWindow* parent, std::shared_ptr<HidBackend> backend,
               EngineThreading threading = EngineThreading::OwnThread, std::shared_ptr<Clock> clock = SteadyClock());
    ~calibpanel() override;

    bool Show(bool show = true) override;
    // Shows the window in the work area's top left corner, where the display windows and the
    // Auto-tune window find room beside it, and keeps it there through a window manager's own
    // placement: how the application opens it.
    void ShowAtTopLeftOfWorkArea();

    // Reads the controls into a register set and hands it to the controller.
    void UpdateRegisters();
    // Writes the settings of the presets and their file work, which take a path.
    bool SavePreset(const wxString& path);
    void LoadPreset(const wxString& path);
    void SetFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    // Shows the settings in the controls, as Load Preset does, and sends them: the Auto-tune
    // window's Apply.
    void ShowRegisters(const RegisterSet& registers);
    // The touch a sweep's signal comes from, given the Auto-tune window's prompt; without one the
    // prompt asks the user.
    void SetSweepTouch(dialog_autotune::TouchFactory touch) { m_sweepTouch = std::move(touch); }
    // The Auto-tune window, once opened.
    dialog_autotune* AutoTuneWindow() const { return m_autoTune; }
    const wxString& PresetPath() const { return m_presetPath; }

    // Closes the window as the user would, after ending a recording with the signal's name as
    // its end line's ending: the sweep and its prompt end, the board stops.
    void EndBySignal(int signal);

    // Takes the controller's output and shows it, then the alerts it raised, one at a time.
    void ShowOutput();
    // Manual threading: runs one measurement cycle now and shows its results.
    void RunMeasurementCycle();

    EvalController& Controller() { return *m_controller; }
    DisplayHub& Displays() { return *m_displays; }
    // How often the window took the controller's output: its wake-ups, for benchmarks.
    std::uint64_t OutputsTaken() const { return m_outputsTaken; }

    // Commands.
    void OnConnect(wxCommandEvent& event) override;
    void OnExit(wxCommandEvent& event) override;
    void OnValueTable(wxCommandEvent& event) override;
    void OnValueGrid(wxCommandEvent& event) override;
    void OnTouchPanel(wxCommandEvent& event) override;
    void OnBarGraph(wxCommandEvent& event) override;
    void OnStripChart(wxCommandEvent& event) override;
    void OnNoiseMap(wxCommandEvent& event) override;
    // Asks which shown display window (when more than one is shown) and for a file, and writes
    // the window's image there as a PNG.
    void OnExportImage(wxCommandEvent& event) override;
    void OnContinuous(wxCommandEvent& event) override;
    void OnSingle(wxCommandEvent& event) override;
    void OnStop(wxCommandEvent& event) override;
    void OnCalibration(wxCommandEvent& event) override;
    void OnClearCalibration(wxCommandEvent& event) override;
    void OnScroll(wxScrollEvent& event) override;
    void OnValueChanged(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnSavePreset(wxCommandEvent& event) override;
    void OnLoadPreset(wxCommandEvent& event) override;
    // Starts a recording into a file the user chooses, or stops the one running.
    void OnRecord(wxCommandEvent& event) override;
    // Plays a capture file the user chooses through every window, with the Playback window.
    void OnOpenRecording(wxCommandEvent& event) override;
    bool OpenRecording(const wxString& path);
    void CloseRecording();
    PlaybackBar* Playback() { return m_playbackBar; }
    void OnAbout(wxCommandEvent& event) override;
    void OnHistory(wxCommandEvent& event) override;
    void OnAutoTune(wxCommandEvent& event) override;

private:
    // A slider, its value field and the register they set; the pair shares one identifier.
    struct SliderPair {
        wxSlider* slider = nullptr;
        wxTextCtrl* field = nullptr;
    };
    // The pair with the identifier, or one with null members for any other identifier.
    SliderPair FindSliderPair(int id) const;

    // The settings as the controls show them: a slider's position, not the number typed beside it.
    RegisterSet RegistersFromControls() const;
    // Sets the controls to the preset's values as written, without the controls' change events;
    // the sliders limit them to their ranges.
    void ShowPreset(const Preset& preset);
    // Marks the fields whose text is not the number in use.
    void ShowLimitedFields();

    // Called from the engine's thread: output is ready.
    void OnOutputReady();
    void ShowState(const ViewState& state);
    void ShowConnection(bool connected);
    void ShowAlerts();
    // Shows the measurement field's paced text.
    void ShowRecordedInput() override;

    std::unique_ptr<EvalController> m_controller;
    std::unique_ptr<DisplayHub> m_displays;
    ViewState m_shown;
    bool m_connectionShown = false;
    wxString m_pacedMeasurementText;
    // Output is taken at most once a display frame; a later readiness waits for this timer.
    wxTimer m_outputTimer;
    std::chrono::steady_clock::time_point m_lastOutputTaken{};
    std::uint64_t m_outputsTaken = 0;
    bool m_showingAlert = false;
    wxString m_presetPath;
    FileChooser m_fileChooser = ShowFileDialog;
    std::map<const wxTextCtrl*, wxString> m_ownFieldTips;
    PlaybackBar* m_playbackBar = nullptr;  // while a recording plays; the toolkit owns it
    wxWeakRef<dialog_autotune> m_autoTune;
    dialog_autotune::TouchFactory m_sweepTouch;
};
