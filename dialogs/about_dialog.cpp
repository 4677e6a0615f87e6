#include "dialogs/about_dialog.h"

#include "dialogs/browser_launcher.h"
#include "dialogs/centre_when_shown.h"
#include "resources/resources.h"
#include "ui/application_identity.h"

CAboutDialog::CAboutDialog(wxWindow* parent)
    : wxAboutDialog(parent, wxID_ANY, "About", wxDefaultPosition, wxSize(340, 436),
                    wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    m_staticAppName->SetLabel(kApplicationName);
    m_staticAppVersion->SetLabel(wxString("Version ") + kApplicationVersion);
    CentreWhenShown(*this);
}

void CAboutDialog::OnClose(wxCloseEvent&) { Finish(wxID_CLOSE); }

void CAboutDialog::OnLogoClick(wxMouseEvent&) { LaunchBrowser(m_hyperlinkWeb->GetURL()); }

void CAboutDialog::OnOK(wxCommandEvent&) { Finish(wxID_OK); }

void CAboutDialog::Finish(int returnCode) {
    SetReturnCode(returnCode);
    // A modal dialog belongs to whoever opened it, who deletes it once ShowModal() returns:
    // queueing it for deletion here would let the modal loop's idle time free it before then.
    if (IsModal()) {
        EndModal(returnCode);
    } else {
        Destroy();
    }
}
