#pragma once

#include <array>
#include <memory>

#include <wx/timer.h>

#include "app/file_chooser.h"
#include "app/preset_file.h"
#include "core/register_set.h"
#include "core/report.h"
#include "core/value_matrix.h"
#include "hid/usb_hid_device.h"
#include "ui/frame_calib.h"
#include "views/display_pacer.h"

class valuetable;
class valuegrid;
class draw;
class bargraph;

// The main window's controller: owns the register image, the value matrices, the display
// windows, the measurement timer and the link to the Interface Board, and runs every command.
// Its operations live in one file per concern (connection, protocol, measurement, calibration,
// register controls, presets, information dialogs). Like the display windows, it shows the tick
// counter at the display's pace: writing a status field costs more than the rest of a tick.
class calibpanel : public frame_calib, public PacedDisplay {
public:
    // Input reports with status bit 7 that a frame read skips before it gives up on the frame:
    // more than the two continuation reports a reader can land on mid-frame.
    static constexpr int kMaxSkippedReports = 4;

    calibpanel(wxWindow* parent, std::shared_ptr<HidBackend> backend);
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

    // Protocol.
    virtual void UpdateRegisters();
    void SendConfiguration(int run);
    // Reads one frame into the raw values. False when a read failed (timed out, closed transport,
    // device gone) or no frame start came: the frame is then abandoned and the raw values keep
    // their old contents.
    bool ReadFrame();

    // Measurement.
    void OnContinuous(wxCommandEvent& event) override;
    void OnSingle(wxCommandEvent& event) override;
    void OnStop(wxCommandEvent& event) override;
    virtual void OnTimer(wxTimerEvent& event);

    // Calibration.
    void OnCalibration(wxCommandEvent& event) override;
    void OnClearCalibration(wxCommandEvent& event) override;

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
    virtual void OnHistory();

    // State, for the windows' owner and for tests.
    const RegisterSet& Registers() const { return m_registers; }
    const ValueMatrix& RawValues() const { return m_rawValues; }
    const ValueMatrix& DisplayValues() const { return m_display; }
    const ValueMatrix& Baseline() const { return m_baseline; }
    bool IsCalibrated() const { return m_calibrated; }
    bool IsStopped() const { return m_stopped; }
    int FrameCount() const { return m_frameCount; }
    void SetFrameCount(int count) { m_frameCount = count; }
    const wxString& PresetPath() const { return m_presetPath; }
    wxTimer& MeasurementTimer() { return *m_timer; }
    UsbHidDevice& Transport() { return *m_hid; }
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

    // A read or write returned this code: a lost board disconnects.
    void HandleTransportResult(int result);
    // The "Please connect" alarm when the board is not connected; true when it is.
    bool RequireConnection();
    // Starts the measurement timer with the current update rate.
    void StartTimer(bool oneShot);
    void ApplyPresetToControls(const Preset& preset);
    // Writes the measurement state into status field 1 at once, dropping a tick count not shown yet.
    void ShowMeasurementState(const wxString& text);
    // Shows the count of the last tick in status field 1.
    void ShowRecordedInput() override;

    OutputReport m_outReport{};
    FrameReports m_inReports{};
    RegisterSet m_registers;
    ValueMatrix m_display{};
    ValueMatrix m_blankValues{};
    ValueMatrix m_rawValues{};
    ValueMatrix m_filterState{};
    ValueMatrix m_baseline{};
    bool m_calibrated = false;
    bool m_paddle = false;
    bool m_calibrateOnLoad = false;
    int m_openWindow = 0;
    bool m_autoconnect = false;
    wxCommandEvent m_commandEvent;
    int m_frameCount = 0;
    int m_tickToShow = 0;  // the count the last tick recorded for status field 1
    wxString m_presetPath;
    std::array<bargraph*, kMatrixSize> m_barGraphs{};
    valuetable* m_valueTable = nullptr;
    valuegrid* m_valueGrid = nullptr;
    draw* m_touchPanel = nullptr;
    wxTimer* m_timer = nullptr;
    bool m_stopped = true;
    std::unique_ptr<UsbHidDevice> m_hid;
    FileChooser m_fileChooser = ShowFileDialog;
};
