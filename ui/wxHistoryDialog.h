#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

// Layout of the "History" dialog: a read-only rich text field over an "OK" button. The handlers
// below only skip their events; the dialog class derived from this one overrides them.
class wxHistoryDialog : public wxDialog {
public:
    wxHistoryDialog(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxString& title = wxEmptyString, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);
    ~wxHistoryDialog() override;

protected:
    wxTextCtrl* m_textHistory = nullptr;
    wxButton* m_buttonOK = nullptr;

    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnOK(wxCommandEvent& event) { event.Skip(); }
};
