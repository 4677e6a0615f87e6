#include "ui/wxHistoryDialog.h"

#include <wx/font.h>
#include <wx/sizer.h>

namespace {

const int kBorder = 5;
// The text and the button span the dialog's width; an expanded item needs no horizontal
// centring (the toolkit rejects the combination).
const int kSpanFlags = wxEXPAND | wxALL;

}  // namespace

wxHistoryDialog::wxHistoryDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                 const wxPoint& pos, const wxSize& size, long style) {
    Create(parent, id, title, pos, size, style, "dialog");
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    auto* sizer = new wxBoxSizer(wxVERTICAL);

    m_textHistory = new wxTextCtrl(
        this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
        wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER,
        wxDefaultValidator, "text");
    m_textHistory->SetFont(wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD,
                                  false, wxEmptyString));
    sizer->Add(m_textHistory, 1, kSpanFlags, kBorder);

    // The standard identifier makes it the dialog's affirmative and escape button: Enter and
    // Escape close the dialog.
    m_buttonOK = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxSize(-1, 40), 0,
                              wxDefaultValidator, "button");
    m_buttonOK->SetFont(wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD,
                               false, wxEmptyString));
    m_buttonOK->SetDefault();
    m_buttonOK->SetFocus();
    sizer->Add(m_buttonOK, 0, kSpanFlags, kBorder);

    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);

    Bind(wxEVT_CLOSE_WINDOW, &wxHistoryDialog::OnClose, this);
    m_buttonOK->Bind(wxEVT_BUTTON, &wxHistoryDialog::OnOK, this);
}

wxHistoryDialog::~wxHistoryDialog() {
    Unbind(wxEVT_CLOSE_WINDOW, &wxHistoryDialog::OnClose, this);
    m_buttonOK->Unbind(wxEVT_BUTTON, &wxHistoryDialog::OnOK, this);
}
