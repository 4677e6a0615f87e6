// Construction, the commands, and showing the controller's output.
#include "app/calibpanel.h"

#include <algorithm>

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "app/termination_signals.h"
#include "controller/status_texts.h"
#include "dialogs/about_dialog.h"
#include "dialogs/history_dialog.h"
#include "resources/resources.h"
#include "ui/application_identity.h"
#include "ui/ids.h"
#include "views/window_placement.h"

namespace {

constexpr const char* kSaveCaption = "Save Configuration Data";
constexpr const char* kLoadCaption = "Load Preset Data";

void ShowWriteError(const wxString& path) {
    wxMessageBox("Could not write file:\n" + path, kSaveCaption, wxOK | wxICON_ERROR, nullptr);
}

}  // namespace

calibpanel::calibpanel(wxWindow* parent, std::shared_ptr<HidBackend> backend, EngineThreading threading,
                       std::shared_ptr<Clock> clock)
    : frame_calib(parent, wxID_ANY, "App Name", wxDefaultPosition, wxSize(675, 439),
                  wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxSYSTEM_MENU | wxTAB_TRAVERSAL),
      PacedDisplay(static_cast<wxWindow&>(*this)) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    SetTitle(wxString(kApplicationName) + " " + kApplicationVersion);
    // Menu and tool help never replaces the status fields.
    SetStatusBarPane(-1);
    // A third field tells which baseline is in use. Each field is as wide as its longest text in
    // the theme's font, and the window at least as wide as the three.
    int widths[3] = {};
    for (int field = 0; field < 3; ++field) {
        for (const char* text : status_text::kLongestOfField[field]) {
            if (text != nullptr) widths[field] = std::max(widths[field], m_statusBar->GetTextExtent(text).x);
        }
        widths[field] += 2 * m_statusBar->GetBorderX() + 16;
    }
    const int leastWidth = widths[0] + widths[1] + widths[2] + 24;
    widths[0] = -1;
    m_statusBar->SetFieldsCount(3);
    m_statusBar->SetStatusWidths(3, widths);
    const wxSize least = GetSizer()->GetMinSize();
    if (least.x < leastWidth) {
        GetSizer()->SetMinSize(leastWidth, least.y);
        GetSizer()->Fit(this);
    }

    m_controller = std::make_unique<EvalController>(std::move(backend), threading, std::move(clock));
    m_displays = std::make_unique<DisplayHub>(*this);
    m_controller->SetRegisters(RegistersFromControls());
    m_displays->ReadFramesFrom(m_controller->History());
    ShowState(m_controller->State());
    m_outputTimer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowOutput(); }, m_outputTimer.GetId());
    // The engine's thread only posts; the output is taken here, on the window's thread.
    m_controller->SetOutputListener([this] { CallAfter(&calibpanel::OnOutputReady); });
}

calibpanel::~calibpanel() {
    m_outputTimer.Stop();
    // A sweep on the engine ends before the engine goes.
    if (m_autoTune) m_autoTune->EndSweep();
    // The display windows stop reading the engine's frame history before it goes with the engine.
    m_displays.reset();
    // Joins the engine's thread, which stops a measuring board, before the windows it fed go.
    m_controller.reset();
}

bool calibpanel::Show(bool show) {
    ShowRequested(show);
    return frame_calib::Show(show);
}

void calibpanel::OnConnect(wxCommandEvent&) {
    // The engine knows whether a board is connected now: it connects or disconnects.
    m_controller->ToggleConnection();
    ShowOutput();
}

void calibpanel::OnExit(wxCommandEvent&) { Destroy(); }

void calibpanel::EndBySignal(int signal) {
    m_controller->StopRecording(termination_signals::Name(signal));
    Destroy();
}

void calibpanel::OnValueTable(wxCommandEvent&) { m_displays->ShowValueTable(); }

void calibpanel::OnValueGrid(wxCommandEvent&) { m_displays->ShowValueGrid(); }

void calibpanel::OnTouchPanel(wxCommandEvent&) { m_displays->ShowTouchPanel(); }

void calibpanel::OnBarGraph(wxCommandEvent&) { m_displays->ShowBarGraph(m_choiceColumn->GetSelection()); }

void calibpanel::OnStripChart(wxCommandEvent&) { m_displays->ShowStripChart(); }
void calibpanel::OnNoiseMap(wxCommandEvent&) { m_displays->ShowNoiseMap(); }

void calibpanel::OnContinuous(wxCommandEvent&) {
    // The engine answers "not connected" itself, in order with the commands before this one.
    m_controller->StartContinuous();
    ShowOutput();
}

void calibpanel::OnSingle(wxCommandEvent&) {
    m_controller->StartSingle();
    ShowOutput();
}

void calibpanel::OnStop(wxCommandEvent&) {
    m_controller->Stop();
    ShowOutput();
}

void calibpanel::OnCalibration(wxCommandEvent&) {
    // The engine reads the twenty frames; the window stays responsive and shows their progress.
    m_controller->Calibrate();
    ShowOutput();
}

void calibpanel::OnClearCalibration(wxCommandEvent&) {
    m_controller->ClearCalibration();
    ShowOutput();
}

void calibpanel::RunMeasurementCycle() {
    m_controller->RunMeasurementCycle();
    ShowOutput();
}

void calibpanel::OnSavePreset(wxCommandEvent&) {
    const wxString proposed = wxDateTime::Now().Format("ConfigurationData_%Y%m%d_%H%M%S.txt");
    const FileChoice choice = m_fileChooser({this, kSaveCaption, ".", proposed, "*.txt", wxFD_SAVE});
    // A cancelled dialog keeps the last preset for the next Load.
    if (choice.result != wxID_OK) return;
    m_presetPath = choice.path;

    if (wxFile::Exists(choice.path)) {
        const int answer = wxMessageBox("File already exists. Overwrite file:\n" + choice.path, kSaveCaption,
                                        wxYES_NO | wxICON_QUESTION, nullptr);
        if (answer != wxYES) return;
        if (!wxFile::Access(choice.path, wxFile::write)) {
            ShowWriteError(choice.path);
            return;
        }
    }
    if (!SavePreset(choice.path)) ShowWriteError(choice.path);
}

bool calibpanel::SavePreset(const wxString& path) {
    UpdateRegisters();
    return m_controller->SavePreset(path.utf8_string());
}

void calibpanel::OnLoadPreset(wxCommandEvent&) {
    // The dialog opens in the folder of the last preset, with its name proposed.
    const wxFileName last(m_presetPath);
    const wxString folder = last.GetPath().empty() ? wxString(".") : last.GetPath();
    const FileChoice choice = m_fileChooser({this, kLoadCaption, folder, last.GetFullName(), "*.txt", wxFD_OPEN});
    if (choice.result != wxID_OK) return;
    m_presetPath = choice.path;
    LoadPreset(choice.path);
}

void calibpanel::LoadPreset(const wxString& path) {
    const std::string file = path.utf8_string();
    if (const std::optional<PresetReading> reading = m_controller->ReadPresetToLoad(file)) {
        ShowPreset(reading->preset);
        m_controller->ApplyPreset(file, *reading, RegistersFromControls());
        if (reading->preset.openWindow == 1) m_displays->ShowValueTable();
        if (reading->preset.openWindow == 2) m_displays->ShowValueGrid();
    }
    ShowOutput();
}

void calibpanel::OnRecord(wxCommandEvent&) {
    if (m_controller->IsRecording()) {
        m_controller->StopRecording();
    } else {
        const wxString proposed = wxDateTime::Now().Format("Recording_%Y%m%d_%H%M%S.csv");
        const FileChoice choice =
            m_fileChooser({this, "Record", ".", proposed, "CSV (*.csv)|*.csv|JSON Lines (*.jsonl)|*.jsonl",
                           wxFD_SAVE | wxFD_OVERWRITE_PROMPT});
        if (choice.result == wxID_OK) m_controller->StartRecording(choice.path.utf8_string());
    }
    // The check mark follows the recording, not the click: a cancelled choice records nothing.
    m_shown.recording = !m_controller->State().recording;
    ShowOutput();
}

void calibpanel::OnOpenRecording(wxCommandEvent&) {
    const FileChoice choice = m_fileChooser(
        {this, "Open Recording", ".", wxEmptyString, "Captures (*.csv;*.jsonl)|*.csv;*.jsonl|All files|*", wxFD_OPEN});
    if (choice.result == wxID_OK) OpenRecording(choice.path);
}

bool calibpanel::OpenRecording(const wxString& path) {
    const bool playing = m_controller->OpenRecording(path.utf8_string());
    if (playing && m_playbackBar == nullptr) {
        m_playbackBar = new PlaybackBar(this, *m_controller, [this] { CallAfter(&calibpanel::CloseRecording); });
        m_playbackBar->Show();
    }
    ShowOutput();
    return playing;
}

void calibpanel::CloseRecording() {
    m_controller->CloseRecording();
    if (m_playbackBar != nullptr) {
        m_playbackBar->Destroy();
        m_playbackBar = nullptr;
    }
    ShowOutput();
}

void calibpanel::OnAbout(wxCommandEvent&) {
    CAboutDialog dialog(this);
    dialog.ShowModal();
}

void calibpanel::OnHistory(wxCommandEvent&) {
    CHistoryDialog dialog(this);
    dialog.ShowModal();
}

void calibpanel::ShowAtTopLeftOfWorkArea() {
    m_displays->HoldPlace(*this, wxRect(WorkAreaOf(nullptr).GetTopLeft(), GetSize()));
    Show(true);
}

void calibpanel::OnAutoTune(wxCommandEvent&) {
    if (!m_autoTune) {
        const auto choosePath = [this](wxWindow* parent) {
            const wxString proposed = wxDateTime::Now().Format("TunedPreset_%Y%m%d_%H%M%S.txt");
            const FileChoice choice =
                m_fileChooser({parent, "Save as Preset", ".", proposed, "*.txt", wxFD_SAVE | wxFD_OVERWRITE_PROMPT});
            return choice.result == wxID_OK ? choice.path : wxString();
        };
        const auto chooseHeaderPath = [this](wxWindow* parent) {
            const wxString proposed = wxDateTime::Now().Format("tq3620_tuned_%Y%m%d_%H%M%S.h");
            const FileChoice choice = m_fileChooser(
                {parent, "Export for Firmware", ".", proposed, "C headers (*.h)|*.h", wxFD_SAVE | wxFD_OVERWRITE_PROMPT});
            return choice.result == wxID_OK ? choice.path : wxString();
        };
        m_autoTune = new dialog_autotune(this, *m_controller, [this] { return RegistersFromControls(); },
                                         [this](const RegisterSet& registers) { ShowRegisters(registers); }, choosePath,
                                         m_sweepTouch, chooseHeaderPath);
    }
    // Beside the main window where the screen has room, else clear of its controls.
    m_displays->PlaceOnFirstShow(*m_autoTune, false);
    m_autoTune->Show();
    m_autoTune->Raise();
}

void calibpanel::OnOutputReady() {
    // At most once a display frame: output that comes sooner waits for the frame.
    const auto frame = std::chrono::milliseconds(DisplayPacer::kFrameMilliseconds);
    const auto since = std::chrono::steady_clock::now() - m_lastOutputTaken;
    if (since >= frame) {
        ShowOutput();
    } else if (!m_outputTimer.IsRunning()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(frame - since);
        m_outputTimer.StartOnce(std::max(1, static_cast<int>(wait.count())));
    }
}

void calibpanel::ShowOutput() {
    m_outputTimer.Stop();
    m_lastOutputTaken = std::chrono::steady_clock::now();
    ++m_outputsTaken;
    const std::optional<DisplayUpdate> update = m_controller->TakeOutput();
    ShowState(m_controller->State());
    if (update) m_displays->ShowValues(update->registers, update->display);
    ShowAlerts();
}

void calibpanel::ShowState(const ViewState& state) {
    if (!m_connectionShown || state.connected != m_shown.connected) ShowConnection(state.connected);
    if (!m_connectionShown || state.recording != m_shown.recording) {
        m_menuItemRecord->Check(state.recording);
        m_toolBar->ToggleTool(ID_TOOL_RECORD, state.recording);
    }
    for (int field : {0, 2}) {
        if (state.statusFields[field] != m_shown.statusFields[field] || !m_connectionShown) {
            SetStatusText(wxString::FromUTF8(state.statusFields[field]), field);
        }
    }
    if (state.statusFields[1] != m_shown.statusFields[1]) {
        const wxString text = wxString::FromUTF8(state.statusFields[1]);
        if (state.measurementFieldPaced) {
            m_pacedMeasurementText = text;
            InputRecorded();
        } else {
            DiscardPendingInput();
            SetStatusText(text, 1);
        }
    }
    m_shown = state;
    m_connectionShown = true;
}

void calibpanel::ShowRecordedInput() { SetStatusText(m_pacedMeasurementText, 1); }

void calibpanel::ShowConnection(bool connected) {
    m_menuItemConnect->Check(connected);
    ShowConnectTool(connected);
}

void calibpanel::ShowAlerts() {
    // One at a time: a message box runs a nested event loop, in which output is shown again; the
    // alerts raised meanwhile wait for this one to close.
    if (m_showingAlert) return;
    m_showingAlert = true;
    while (const std::optional<Alert> alert = m_controller->NextAlert()) {
        const long icon = alert->level == Alert::Level::Error ? wxICON_ERROR : wxICON_WARNING;
        wxMessageBox(wxString::FromUTF8(alert->message), wxString::FromUTF8(alert->caption), wxOK | icon, nullptr);
    }
    m_showingAlert = false;
}
