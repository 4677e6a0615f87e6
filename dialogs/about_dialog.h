#pragma once

#include "ui/wxAboutDialog.h"

// The "About" dialog: the application's name and version under the maker's logo. "OK" and the
// close box end it; clicking the logo opens the maker's web site and leaves the dialog open.
class CAboutDialog : public wxAboutDialog {
public:
    explicit CAboutDialog(wxWindow* parent);

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnLogoClick(wxMouseEvent& event) override;
    void OnOK(wxCommandEvent& event) override;

private:
    void Finish(int returnCode);
};
