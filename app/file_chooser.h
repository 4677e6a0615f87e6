#pragma once

#include <functional>
#include <memory>

#include <wx/string.h>

class wxFileDialog;
class wxWindow;

// What the user chose in a file dialog: its result (wxID_OK when a file was chosen) and the path
// (empty when cancelled).
struct FileChoice {
    int result = 0;
    wxString path;
};

// The request for a file dialog. The dialog opens in defaultDir with defaultFile, a name without
// a folder, proposed.
struct FileRequest {
    wxWindow* parent = nullptr;
    wxString message;
    wxString defaultDir;
    wxString defaultFile;
    wxString wildcard;
    long style = 0;
};

// The preset commands ask for their file through this, so that tests can answer in place of the
// user (a dialog shown under a test hook cannot return a path).
using FileChooser = std::function<FileChoice(const FileRequest&)>;

// The wxFileDialog for the request, not yet shown.
std::unique_ptr<wxFileDialog> MakeFileDialog(const FileRequest& request);

// Shows a modal wxFileDialog for the request.
FileChoice ShowFileDialog(const FileRequest& request);
