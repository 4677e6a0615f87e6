/*
 * Turns a FileRequest into a modal file dialog and its answer into a FileChoice, with building
 * kept apart from showing.
 */
#include "app/file_chooser.h"

#include <wx/filedlg.h>

std::unique_ptr<wxFileDialog> MakeFileDialog(const FileRequest& request) {
    return std::make_unique<wxFileDialog>(request.parent, request.message, request.defaultDir,
                                          request.defaultFile, request.wildcard, request.style,
                                          wxDefaultPosition, wxDefaultSize, "filedlg");
}

FileChoice ShowFileDialog(const FileRequest& request) {
    // The dialog is destroyed on return, so the result and path are taken out first.
    const std::unique_ptr<wxFileDialog> dialog = MakeFileDialog(request);
    FileChoice choice;
    choice.result = dialog->ShowModal();
    if (choice.result == wxID_OK) choice.path = dialog->GetPath();
    return choice;
}
