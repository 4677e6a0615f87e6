#pragma once

#include <wx/textctrl.h>

#include "ui/wxHistoryDialog.h"

// The "History" dialog: the kit's hardware and the application's version history, read-only.
// "OK" and the close box end it.
class CHistoryDialog : public wxHistoryDialog {
public:
    explicit CHistoryDialog(wxWindow* parent);

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnOK(wxCommandEvent& event) override;

private:
    void Finish(int returnCode);
};

// Appends the styled history text (title, headings, items and a closing note) to the control
// and scrolls it one line up.
void WriteHistoryText(wxTextCtrl* text);
