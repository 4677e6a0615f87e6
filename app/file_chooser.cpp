#include "app/file_chooser.h"

#include <wx/filedlg.h>

FileChoice ShowFileDialog(const FileRequest& request) {
    wxFileDialog dialog(request.parent, request.message, request.defaultDir, request.defaultFile,
                        request.wildcard, request.style, wxDefaultPosition, wxDefaultSize, "filedlg");
    FileChoice choice;
    choice.result = dialog.ShowModal();
    if (choice.result == wxID_OK) choice.path = dialog.GetPath();
    return choice;
}
