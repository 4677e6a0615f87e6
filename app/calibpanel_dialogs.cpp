// The About and History dialogs.
#include "app/calibpanel.h"
#include "dialogs/about_dialog.h"
#include "dialogs/history_dialog.h"

// Both handlers show their dialog modally, so control comes back only once the user has closed it,
// and the dialog is deleted then.
void calibpanel::OnAbout(wxCommandEvent&) {
    CAboutDialog* dialog = new CAboutDialog(this);
    dialog->ShowModal();
    delete dialog;
}

void calibpanel::OnHistory(wxCommandEvent&) {
    CHistoryDialog* dialog = new CHistoryDialog(this);
    dialog->ShowModal();
    delete dialog;
}
