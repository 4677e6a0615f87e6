#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <wx/timer.h>

#include "app/file_chooser.h"
#include "presets/preset_file.h"
#include "core/register_set.h"
#include "core/value_matrix.h"
#include "engine/measurement_engine.h"
#include "ui/frame_calib.h"
#include "views/display_pacer.h"

class valuetable;
class valuegrid;
class draw;
class bargraph;

// The main window's controller: owns the register image, the display windows and the
// measurement engine, which holds the link to the Interface Board and runs the measurement cycle
// on a thread of its own. Commands go to the engine; the engine's results and events come back at
// the display's pace and are shown here. The GUI thread never waits on the board. Its operations
// live in one file per concern (connection, protocol, measurement, calibration, register
// controls, presets, information dialogs). Like the display windows, it shows the tick counter at
// the display's pace: writing a status field costs more than the rest of a cycle.
class calibpanel : public frame_calib, public PacedDisplay {
public:
    // Manual threading runs the engine's commands at once and its cycles only when asked: tests.
    // Tests with manual threading may give the engine the clock of their simulated board.
    calibpanel(wxWindow* parent, std::shared_ptr<HidBackend> backend,
               EngineThreading threading = EngineThreading::OwnThread, std::shared_ptr<Clock> clock = SteadyClock());
    ~calibpanel() override;

    bool Show(bool show = true) override;

    // Connection.
    void OnConnect(wxCommandEvent& event) override;
    void ShowConnection(bool connected);
    void OnExit(wxCommandEvent& event) override;

    // Display commands.
    void OnValueTable(wxCommandEvent& event) override;
    void OnValueGrid(wxCommandEvent& event) override;
    void OnTouchPanel(wxCommandEvent& event) override;
    void OnBarGraph(wxCommandEvent& event) override;

    // Protocol: the register image follows the controls, and the engine gets every change.
    virtual void UpdateRegisters();

    // Measurement.
    void OnContinuous(wxCommandEvent& event) override;
    void OnSingle(wxCommandEvent& event) override;
    void OnStop(wxCommandEvent& event) override;

    // Calibration.
    void OnCalibration(wxCommandEvent& event) override;
    // Tells the calibration watcher (the demo's fingers) that a calibration is about to run.
    void NoteCalibrationStarting();
    void OnClearCalibration(wxCommandEvent& event) override;
    // A calibration ended with a new baseline; touched: a cell moved during its frames by more
    // than noise allows, so the baseline holds a touch and the user is told to calibrate again.
    void ShowCalibrationDone(bool touched);
    // Told true as a calibration is sent to the board and false when it has ended, whether done
    // or not: the demo keeps its own fingers off the panel meanwhile.
    void SetCalibrationWatcher(std::function<void(bool calibrating)> watcher) {
        m_calibrationWatcher = std::move(watcher);
    }
    // What status field 0 says while a board is connected; the demo names a replayed file.
    void SetConnectedText(const wxString& text);

    // Register controls.
    void OnScroll(wxScrollEvent& event) override;
    void OnValueChanged(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;

    // Presets: the commands ask for a file, the file work takes a path.
    void OnSavePreset(wxCommandEvent& event) override;
    void OnLoadPreset(wxCommandEvent& event) override;
    // Writes the current settings; false when the file could not be written.
    bool SavePreset(const wxString& path);
    // Sets the controls from the file and carries out its instructions.
    void LoadPreset(const wxString& path);
    void SetFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    // Information dialogs.
    void OnAbout(wxCommandEvent& event) override;
    void OnHistory(wxCommandEvent& event) override;

    // Takes the engine's events and newest results and shows them. Runs at the display's pace;
    // commands run it too, so that what they change shows at once where the engine is quick.
    void DeliverEngineOutput();
    // Manual threading: runs one measurement cycle now and shows its results.
    void RunMeasurementCycle();
    MeasurementEngine& Engine() { return *m_engine; }

    // State as the engine last reported it, for the windows' owner and for tests.
    const RegisterSet& Registers() const { return m_registers; }
    const ValueMatrix& RawValues() const { return m_rawValues; }
    const ValueMatrix& DisplayValues() const { return m_display; }
    const ValueMatrix& Baseline() const { return m_baseline; }
    bool IsConnected() const { return m_connected; }
    bool IsCalibrated() const { return m_calibrated; }
    bool IsStopped() const { return m_stopped; }
    MeasurementMode Mode() const { return m_mode; }
    // The count the next measured frame shows.
    int FrameCount() const { return m_frameCount; }
    const wxString& PresetPath() const { return m_presetPath; }
    valuetable* ValueTableWindow() { return m_valueTable; }
    valuegrid* ValueGridWindow() { return m_valueGrid; }
    draw* TouchPanelWindow() { return m_touchPanel; }
    bargraph* BarGraphWindow(int column) { return m_barGraphs.at(column); }

private:
    // A slider, its value field and the register they set; the pair shares one identifier.
    struct SliderPair {
        wxSlider* slider = nullptr;
        wxTextCtrl* field = nullptr;
        int RegisterSet::*value = nullptr;
    };
    // The pair with the identifier, or one with null members for any other identifier.
    SliderPair FindSliderPair(int id) const;

    // The numeric settings as the controls show them.
    RegisterSet RegistersFromControls() const;
    // Hands the register set to the engine if it differs from the last one handed over.
    void SendRegisters(const RegisterSet& registers);
    void ApplyPresetToControls(const Preset& preset);
    // Marks the wait and processing fields whose text is not the number in use.
    void ShowLimitedFields();

    void ApplySnapshot(const EngineSnapshot& snapshot);
    void HandleEngineEvent(const EngineEvent& event);
    void OnEngineTimer(wxTimerEvent& event);
    // Writes the measurement state into status field 1 at once, dropping a count not shown yet.
    void ShowMeasurementState(const wxString& text);
    // Shows the last measurement state, or the calibration's progress, in status field 1.
    void ShowRecordedInput() override;
    void ShowCalibrationFailure(const EngineEvent& event);
    void EndCalibration();
    // The first time a display window is shown, it is placed clear of the main window's controls.
    void PlaceOnFirstShow(wxWindow& window, bool scales);
    // Field 1's text: the measurement state, or a warning that the scan range is empty.
    wxString MeasurementStateText() const;

    RegisterSet m_registers;
    ValueMatrix m_display{};
    ValueMatrix m_blankValues{};
    ValueMatrix m_rawValues{};
    ValueMatrix m_baseline{};
    bool m_calibrated = false;
    bool m_paddle = false;
    bool m_calibrateOnLoad = false;
    int m_openWindow = 0;
    bool m_autoconnect = false;
    wxCommandEvent m_commandEvent;
    int m_frameCount = 0;
    wxString m_presetPath;
    std::array<bargraph*, kMatrixSize> m_barGraphs{};
    valuetable* m_valueTable = nullptr;
    valuegrid* m_valueGrid = nullptr;
    draw* m_touchPanel = nullptr;
    bool m_stopped = true;
    bool m_connected = false;
    MeasurementMode m_mode = MeasurementMode::Idle;

    std::unique_ptr<MeasurementEngine> m_engine;
    // Brings the engine's output to the screen at the display's pace.
    wxTimer m_engineTimer;
    RegisterSet m_sentRegisters;
    std::uint64_t m_registersGeneration = 0;
    // Results computed with registers older than this generation are not shown (a new scan range
    // blanked the table).
    std::uint64_t m_firstShownGeneration = 0;
    std::uint64_t m_framesShown = 0;
    std::deque<EngineEvent> m_pendingEvents;
    std::vector<EngineEvent> m_takenEvents;

    wxString m_measurementState;  // what status field 1 shows when no calibration runs
    int m_calibrationPass = -1;   // frames of a running calibration that are in; -1 when none runs
    FileChooser m_fileChooser = ShowFileDialog;
    std::map<const wxTextCtrl*, wxString> m_ownFieldTips;
    std::function<void(bool)> m_calibrationWatcher;
    std::set<const wxWindow*> m_placedWindows;
    bool m_calibrationWatched = false;  // the watcher was told that a calibration runs
    wxString m_connectedText;
};
