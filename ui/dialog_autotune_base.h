#pragma once

#include <wx/dialog.h>
#include <wx/listctrl.h>

class wxButton;
class wxGauge;
class wxPanel;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

// Layout of the "Auto-tune" window: what to sweep and how, the progress, the results as a
// table above a chart, and the automatic search and the definitions they are stated with. Its
// least size fits beside the main window on a 1366 x 768 screen.
class dialog_autotune_base : public wxDialog {
public:
    dialog_autotune_base(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Auto-tune",
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~dialog_autotune_base() override;

protected:
    wxRadioButton* m_radioRanges = nullptr;
    wxTextCtrl* m_textRanges = nullptr;
    wxRadioButton* m_radioAutomatic = nullptr;
    wxTextCtrl* m_textMinRate = nullptr;
    wxSpinCtrl* m_spinFrames = nullptr;
    wxButton* m_buttonRun = nullptr;
    wxButton* m_buttonCancel = nullptr;
    wxGauge* m_gauge = nullptr;
    wxStaticText* m_textProgress = nullptr;
    wxListCtrl* m_listResults = nullptr;
    wxPanel* m_chart = nullptr;
    wxButton* m_buttonApply = nullptr;
    wxButton* m_buttonUndoApply = nullptr;
    wxButton* m_buttonSavePreset = nullptr;
    wxButton* m_buttonExportFirmware = nullptr;
    wxButton* m_buttonClose = nullptr;
    wxTextCtrl* m_textDefinitions = nullptr;

    // Handlers; each base body skips the event.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnRun(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnApply(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUndoApply(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSavePreset(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExportFirmware(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCloseButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnModeChanged(wxCommandEvent& event) { event.Skip(); }
    virtual void OnColumnClick(wxListEvent& event) { event.Skip(); }
    virtual void OnResultSelected(wxListEvent& event) { event.Skip(); }
    virtual void OnChartPaint(wxPaintEvent& event) { event.Skip(); }
    virtual void OnProgressResized(wxSizeEvent& event) { event.Skip(); }
};
