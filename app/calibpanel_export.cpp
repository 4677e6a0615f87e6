// File > Export Image: a shown display window's image as a PNG file.
#include <algorithm>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "app/calibpanel.h"
#include "views/window_image.h"

namespace {

constexpr const char* kExportCaption = "Export Image";

// The window's title without spaces or punctuation, then the time: "NoiseMap_20250102_030405.png".
wxString ProposedName(const wxWindow& window) {
    wxString name;
    for (const wxUniChar character : window.GetLabel()) {
        if (wxIsalnum(character)) name += character;
    }
    // The time counts whole seconds, so two exports of one window within the same second propose
    // the same name.
    return name + wxDateTime::Now().Format("_%Y%m%d_%H%M%S.png");
}

}  // namespace

// Settles the window first, then the path, and writes last: a cancelled or declined step returns
// before SaveWindowImage is reached.
void calibpanel::OnExportImage(wxCommandEvent&) {
    const std::vector<wxWindow*> shown = m_displays->ShownWindows();
    if (shown.empty()) {
        wxMessageBox("No display window is shown: open the window whose image you want first.", kExportCaption,
                     wxOK | wxICON_INFORMATION, nullptr);
        return;
    }
    wxWindow* window = shown.front();
    if (shown.size() > 1) {
        wxArrayString titles;
        // Titles go in the order of shown, so the dialog's selection is also the index into shown.
        for (const wxWindow* each : shown) titles.Add(each->GetLabel());
        wxSingleChoiceDialog dialog(this, "The image of which window?", kExportCaption, titles);
        // The window the user worked in last is the likely one.
        const auto active = std::find(shown.begin(), shown.end(), m_displays->LastActiveWindow());
        // If the last active window is not among those shown, the dialog keeps its own initial
        // selection.
        if (active != shown.end()) dialog.SetSelection(static_cast<int>(active - shown.begin()));
        if (dialog.ShowModal() != wxID_OK) return;
        const int selection = dialog.GetSelection();
        // Checked before the cast below, which would turn wxNOT_FOUND (-1) into a huge index.
        if (selection < 0 || selection >= static_cast<int>(shown.size())) return;
        window = shown[static_cast<std::size_t>(selection)];
    }

    const FileChoice choice =
        m_fileChooser({this, kExportCaption, ".", ProposedName(*window), "PNG images (*.png)|*.png", wxFD_SAVE});
    if (choice.result != wxID_OK) return;
    wxString path = choice.path;
    // "map" becomes "map.png", while "map.jpg" stays as typed. This must come before the existence
    // check, so that the question names the file that is written; the chooser, called without
    // wxFD_OVERWRITE_PROMPT, does not ask about the unfinished name.
    if (wxFileName(path).GetExt().empty()) path += ".png";
    if (wxFile::Exists(path)) {
        const int answer = wxMessageBox("File already exists. Overwrite file:\n" + path, kExportCaption,
                                        wxYES_NO | wxICON_QUESTION, nullptr);
        if (answer != wxYES) return;
    }
    wxString error;
    if (!SaveWindowImage(*window, path, &error)) {
        wxMessageBox("Could not write file:\n" + path + "\n" + error, kExportCaption, wxOK | wxICON_ERROR, nullptr);
    }
}
