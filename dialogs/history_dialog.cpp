#include "dialogs/history_dialog.h"

#include <initializer_list>

#include <wx/colour.h>
#include <wx/font.h>

#include <wx/settings.h>

#include "dialogs/centre_when_shown.h"
#include "resources/resources.h"
#include "ui/theme_colours.h"

namespace {

wxTextAttr Style(const wxColour& colour, int pointSize, wxFontStyle style, wxFontWeight weight,
                 bool underlined) {
    const wxFont font(pointSize, wxFONTFAMILY_TELETYPE, style, weight, underlined, wxEmptyString);
    return wxTextAttr(colour, wxNullColour, font);
}

void Append(wxTextCtrl* text, const wxTextAttr& style, std::initializer_list<const char*> lines) {
    text->SetDefaultStyle(style);
    for (const char* line : lines) text->AppendText(line);
}

}  // namespace

CHistoryDialog::CHistoryDialog(wxWindow* parent)
    : wxHistoryDialog(parent, wxID_ANY, "History", wxDefaultPosition, wxSize(400, 600),
                      wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    WriteHistoryText(m_textHistory);
    CentreWhenShown(*this);
}

void CHistoryDialog::OnClose(wxCloseEvent&) { Finish(wxID_CLOSE); }

void CHistoryDialog::OnOK(wxCommandEvent&) { Finish(wxID_OK); }

void CHistoryDialog::Finish(int returnCode) {
    SetReturnCode(returnCode);
    // A modal dialog belongs to whoever opened it, who deletes it once ShowModal() returns:
    // queueing it for deletion here would let the modal loop's idle time free it before then.
    if (IsModal()) {
        EndModal(returnCode);
    } else {
        Destroy();
    }
}

void WriteHistoryText(wxTextCtrl* text) {
    // The theme's text colour, and blue and red made readable on the theme's background: fixed
    // black was unreadable in a dark theme.
    const wxColour background = text->GetBackgroundColour();
    const wxColour plain = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const wxColour blue = ReadableAccent(wxColour(0, 0, 255), background);
    const wxColour red = ReadableAccent(wxColour(255, 0, 0), background);
    const wxTextAttr title = Style(blue, 12, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, true);
    const wxTextAttr heading = Style(plain, 10, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, true);
    const wxTextAttr item = Style(plain, 10, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false);
    const wxTextAttr note = Style(red, 10, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD, false);

    Append(text, title, {"TQ3620 Evaluation GUI", " - History\n", "\n"});
    Append(text, heading, {"Hardware Configuration on Kit\n", "\n"});
    Append(text, item,
           {"  CY7C64356\n", "  OLED Novaled\n", "  DISPLAY S64128K Displaytech \n",
            "  2 x TQ3620\n", "  10 x 10 Touch Matrix\n", "\n"});
    Append(text, heading, {"Version v1.0\n", "\n"});
    Append(text, item,
           {"  Added Firmware from PSOC v1.0\n", "  Added low level display and PC functions\n",
            "\n"});
    // This version's entry: About names it, and History must not end a version earlier.
    Append(text, heading, {"Version v1.1\n", "\n"});
    Append(text, item,
           {"  Added Strip Chart, Noise Map and Auto-tune window\n", "  Added register sweeps and capture files\n",
            "  Added simulated Interface Board (demo)\n", "\n"});
    Append(text, note, {"...on development...\n"});
    text->ScrollLines(-1);
}
