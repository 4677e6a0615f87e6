// Save Preset and Load Preset.
#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "app/calibpanel.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

namespace {

constexpr const char* kSaveCaption = "Save Configuration Data";
constexpr const char* kLoadCaption = "Load Preset Data";

void ShowWriteError(const wxString& path) {
    wxMessageBox("Could not write file:\n" + path, kSaveCaption, wxOK | wxICON_ERROR, nullptr);
}

}  // namespace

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
    Preset preset;
    preset.registers = m_registers;
    preset.paddle = m_paddle;
    return WritePresetFile(path.utf8_string(), preset);
}

void calibpanel::OnLoadPreset(wxCommandEvent&) {
    // The dialog opens in the folder of the last preset, with its name proposed.
    const wxFileName last(m_presetPath);
    const wxString folder = last.GetPath().empty() ? wxString(".") : last.GetPath();
    const FileChoice choice =
        m_fileChooser({this, "Load Preset Data", folder, last.GetFullName(), "*.txt", wxFD_OPEN});
    if (choice.result != wxID_OK) return;
    m_presetPath = choice.path;
    LoadPreset(choice.path);
}

void calibpanel::LoadPreset(const wxString& path) {
    const PresetReading reading = ReadPreset(path.utf8_string());
    // A file that cannot be a preset changes nothing: reading it as all defaults would reset every
    // setting without a word.
    if (reading.outcome == PresetReading::Outcome::Unreadable) {
        wxMessageBox("Could not read file:\n" + path + "\n" + wxString::FromUTF8(reading.reason) +
                         ".\nNo setting was changed.",
                     kLoadCaption, wxOK | wxICON_ERROR, nullptr);
        return;
    }
    if (reading.outcome == PresetReading::Outcome::NoPresetKey) {
        wxMessageBox("The file holds no preset entry:\n" + path + "\nNo setting was changed.", kLoadCaption,
                     wxOK | wxICON_ERROR, nullptr);
        return;
    }
    const Preset& preset = reading.preset;
    m_paddle = preset.paddle;
    m_calibrateOnLoad = preset.calibrate;
    m_openWindow = preset.openWindow;
    m_autoconnect = preset.autoconnect;

    ApplyPresetToControls(preset);

    // The engine carries these out in order, as one batch: without a board its alarm shows once.
    // Connecting does nothing when a board is connected; the new settings reach the board and
    // settle before the calibration measures.
    m_engine->BeginBatch();
    if (m_autoconnect) m_engine->Connect();
    UpdateRegisters();
    m_engine->Settle(MeasurementEngine::kDefaultSettleMs);
    if (m_calibrateOnLoad) {
        NoteCalibrationStarting();
        m_engine->Calibrate();
    }
    if (m_openWindow == 1) {
        m_valueTable->Show(true);
        m_engine->StartContinuous();
    } else if (m_openWindow == 2) {
        m_valueGrid->Show(true);
        m_engine->StartContinuous();
    }
    m_engine->EndBatch();
    DeliverEngineOutput();
    if (!reading.unused.empty()) {
        wxMessageBox("The preset was loaded. These lines of\n" + path + "\nset nothing:\n" +
                         wxString::FromUTF8(UnusedLinesText(reading.unused)),
                     kLoadCaption, wxOK | wxICON_WARNING, nullptr);
    }
}

void calibpanel::ApplyPresetToControls(const Preset& preset) {
    const RegisterSet& r = preset.registers;
    // Selections set by program send no choice event.
    m_choiceStartCol->SetSelection(r.COLSTART - 1);
    m_choiceStartRow->SetSelection(r.ROWSTART - 1);
    m_choiceEndCol->SetSelection(r.COLEND - 1);
    m_choiceEndRow->SetSelection(r.ROWEND - 1);

    // Each field's text event runs OnValueChanged, which moves the field's slider.
    const auto show = [](wxTextCtrl* field, int value) { field->SetValue(wxString::Format("%i", value)); };
    show(m_textSinf, r.SINF);
    show(m_textSina, r.SINA);
    show(m_textPco, r.PCO);
    show(m_textDacref, r.DACREF);
    show(m_textGco, r.GCO);
    show(m_textThreshold, r.thresh);
    show(m_textStretch, r.stretch);
    show(m_textFilter, r.filt);

    m_sliderSinf->SetValue(r.SINF);
    m_sliderSina->SetValue(r.SINA);
    m_sliderPco->SetValue(r.PCO);
    m_sliderDacref->SetValue(r.DACREF);
    m_sliderGco->SetValue(r.GCO);
}
