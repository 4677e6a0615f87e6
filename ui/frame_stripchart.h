#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

// Layout of the "Strip Chart" window. A row of settings on top: which values (raw, display or
// baseline), the span in seconds, automatic or fixed scale with its least and greatest value,
// Pause and Save CSV. Below, the plot on a canvas of its own, and beside it the cells charted:
// a row and a column to add, the list of traces and Remove. Under the plot a line for the values
// under the mouse and a line for notes. Every control is reached with Tab; the buttons also with
// Alt and their underlined letter.
class frame_stripchart : public wxFrame {
public:
    frame_stripchart(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Strip Chart",
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(900, 520),
                     long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                                  wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    ~frame_stripchart() override;

    // The span's limits and its value at first, in seconds.
    static constexpr int kShortestSpan = 1;
    static constexpr int kLongestSpan = 60;
    static constexpr int kInitialSpan = 10;

protected:
    wxPanel* m_panel = nullptr;
    wxStaticText* m_staticTextQuantity = nullptr;
    wxChoice* m_choiceQuantity = nullptr;
    wxStaticText* m_staticTextSpan = nullptr;
    wxSpinCtrl* m_spinSpan = nullptr;
    wxStaticText* m_staticTextHistory = nullptr;
    wxCheckBox* m_checkAutoScale = nullptr;
    wxStaticText* m_staticTextMin = nullptr;
    wxTextCtrl* m_textMin = nullptr;
    wxStaticText* m_staticTextMax = nullptr;
    wxTextCtrl* m_textMax = nullptr;
    wxToggleButton* m_togglePause = nullptr;
    wxButton* m_buttonSave = nullptr;
    wxWindow* m_canvas = nullptr;
    wxStaticText* m_staticTextRow = nullptr;
    wxChoice* m_choiceRow = nullptr;
    wxStaticText* m_staticTextCol = nullptr;
    wxChoice* m_choiceCol = nullptr;
    wxButton* m_buttonAdd = nullptr;
    wxListBox* m_listTraces = nullptr;
    wxButton* m_buttonRemove = nullptr;
    wxStaticText* m_staticTextReadout = nullptr;
    wxStaticText* m_staticTextNote = nullptr;

    // Handlers; each base body skips the event so that the toolkit's own handling goes on.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnQuantity(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSpan(wxSpinEvent& event) { event.Skip(); }
    virtual void OnAutoScale(wxCommandEvent& event) { event.Skip(); }
    virtual void OnScaleText(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPause(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSave(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAdd(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRemove(wxCommandEvent& event) { event.Skip(); }

private:
    // Binds (true) or unbinds (false) every event of the window, in the same order both ways.
    void BindEvents(bool bind);
};
