#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

// Layout of the "Noise Map" window: the number of frames, the quantity the map shows and whether
// frames with a touch count; the signal for the SNR (a delta typed in, or measured while a cell
// is touched and held); the map's canvas; the lines that state what is counted and the worst
// cells; the definitions, in a read-only text that scrolls; Copy and Save CSV. Every control lies on one panel, so that Tab reaches
// each of them, the canvas included.
class frame_noise : public wxFrame {
public:
    // The map's quantities, in the order of the choice.
    static constexpr int kPeakToPeakItem = 0;
    static constexpr int kStandardDeviationItem = 1;
    static constexpr int kSnrItem = 2;

    frame_noise(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Noise Map",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(540, 740),
                long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                             wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    ~frame_noise() override;

protected:
    wxPanel* m_panel = nullptr;
    wxStaticText* m_staticTextFrames = nullptr;
    wxSpinCtrl* m_spinFrames = nullptr;
    wxStaticText* m_staticTextQuantity = nullptr;
    wxChoice* m_choiceQuantity = nullptr;
    wxCheckBox* m_checkLeaveOutTouched = nullptr;
    wxStaticText* m_staticTextSignal = nullptr;
    wxTextCtrl* m_textSignal = nullptr;
    wxToggleButton* m_toggleMeasureSignal = nullptr;
    wxWindow* m_canvas = nullptr;
    wxStaticText* m_staticTextCounted = nullptr;
    wxStaticText* m_staticTextWorst = nullptr;
    wxStaticText* m_staticTextSignalNote = nullptr;
    wxStaticText* m_staticTextSnr = nullptr;
    wxTextCtrl* m_textDefinitions = nullptr;
    wxButton* m_buttonCopy = nullptr;
    wxButton* m_buttonSaveCsv = nullptr;

    // Handlers; each base body skips the event so that the toolkit's own handling goes on (the
    // frame is destroyed on close).
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnFrameCount(wxSpinEvent& event) { event.Skip(); }
    virtual void OnQuantity(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLeaveOutTouched(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSignalText(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMeasureSignal(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCopy(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveCsv(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCanvasContextMenu(wxContextMenuEvent& event) { event.Skip(); }

private:
    void BindEvents(bool bind);
};
