/*
 * Builds the about dialog's controls from top to bottom in one vertical sizer and connects their
 * events. The accent colours go through ReadableAccent, while the maker's data keep the theme's
 * button text colour. The constructor binds the handlers only after the controls exist, and the
 * destructor unbinds the same three; since they are virtual, a derived class's override is the one
 * called.
 */
#include "ui/wxAboutDialog.h"

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/sizer.h>

#include <wx/settings.h>

#include "resources/resources.h"
#include "ui/theme_colours.h"

namespace {

// The maker of the evaluation kit.
const char* const kMakerShortName = "Quellwerk Sensorik";
const char* const kMakerFullName = "Quellwerk Sensorik GmbH";
const char* const kMakerBusiness = "Capacitive sensing and sensor interface ASICs";
const char* const kMakerAddress = "Am Quellberg 12, 99999 Musterstadt";
const char* const kMakerPhone = "Tel. +49 000 1234 5678";
// The label is the text shown in the dialog, the next constant the target the link opens, which
// the tool tips show too.
const char* const kMakerWebLabel = "www.example.com";
const char* const kMakerWebUrl = "https://www.example.com/";

const wxSize kLogoSize(326, 144);
const int kBorder = 5;
// The separating lines and the button span the dialog's width; an expanded item needs no
// horizontal centring (the toolkit rejects the combination).
const int kSpanFlags = wxEXPAND | wxALL;
const int kCentreFlags = wxALIGN_CENTER_HORIZONTAL | wxALL;

wxFont BoldFont(int pointSize, bool underlined = false) {
    return wxFont(pointSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD,
                  underlined, wxEmptyString);
}

// The parent window owns the new label and deletes it; the caller only adds it to the sizer and
// keeps the pointer.
wxStaticText* Label(wxWindow* parent, const wxString& text, int pointSize, const wxColour& colour) {
    auto* label =
        new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    label->Wrap(-1);
    label->SetFont(BoldFont(pointSize));
    label->SetForegroundColour(colour);
    return label;
}

wxStaticLine* Line(wxWindow* parent) {
    return new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            "staticLine");
}

}  // namespace

wxAboutDialog::wxAboutDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxPoint& pos, const wxSize& size, long style) {
    Create(parent, id, title, pos, size, style, "dialog");
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    // The dialog keeps the theme's background and text colour; the accents are made readable on
    // that background, light or dark.
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour blue = ReadableAccent(wxColour(0, 0, 255), background);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    m_bitmapLogo = new wxStaticBitmap(this, wxID_ANY, ResourceBitmap("BMP_KV_LOGO", kLogoSize),
                                      wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    m_bitmapLogo->SetToolTip(wxString(kMakerShortName) + "\n" + kMakerBusiness + "\n" +
                             kMakerWebUrl);
    sizer->Add(m_bitmapLogo, 0, kCentreFlags, kBorder);

    sizer->Add(Line(this), 0, kSpanFlags, kBorder);

    // Kept in protected members, so that a derived class can set the texts; after a change of
    // width the sizer has to be laid out again to centre them.
    m_staticAppName = Label(this, "App Name", 12, blue);
    sizer->Add(m_staticAppName, 0, kCentreFlags, kBorder);
    m_staticAppVersion = Label(this, "App Version", 12, blue);
    sizer->Add(m_staticAppVersion, 0, kCentreFlags, kBorder);

    sizer->Add(Line(this), 0, kSpanFlags, kBorder);

    m_staticCompany = Label(this, kMakerFullName, 12, text);
    sizer->Add(m_staticCompany, 0, kCentreFlags, kBorder);
    m_staticAddress = Label(this, kMakerAddress, 10, text);
    sizer->Add(m_staticAddress, 0, kCentreFlags, kBorder);
    m_staticPhone = Label(this, kMakerPhone, 10, text);
    sizer->Add(m_staticPhone, 0, kCentreFlags, kBorder);

    m_hyperlinkWeb =
        new wxGenericHyperlinkCtrl(this, wxID_ANY, kMakerWebLabel, kMakerWebUrl, wxDefaultPosition,
                                   wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
    m_hyperlinkWeb->SetFont(BoldFont(10, true));
    // On a white background pure red reaches only about 4.0 : 1, so ReadableAccent mixes in 10 per
    // cent black and gives (230, 0, 0) with about 4.8.
    m_hyperlinkWeb->SetHoverColour(ReadableAccent(wxColour(255, 0, 0), background));
    m_hyperlinkWeb->SetNormalColour(blue);
    m_hyperlinkWeb->SetVisitedColour(ReadableAccent(wxColour(128, 128, 255), background));
    m_hyperlinkWeb->SetToolTip(kMakerWebUrl);
    sizer->Add(m_hyperlinkWeb, 0, kCentreFlags, kBorder);

    sizer->Add(Line(this), 0, kSpanFlags, kBorder);

    // The standard identifier makes it the dialog's affirmative and escape button: Enter and
    // Escape close the dialog. It holds the focus at first, so that Enter does not open the link.
    m_buttonOK = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxSize(-1, 40), 0,
                              wxDefaultValidator, "button");
    m_buttonOK->SetFont(BoldFont(12));
    m_buttonOK->SetDefault();
    m_buttonOK->SetFocus();
    sizer->Add(m_buttonOK, 0, kSpanFlags, kBorder);

    // The dialog takes over the sizer. Layout spreads the items over the dialog's present size;
    // nothing here fits the dialog to its contents.
    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);

    Bind(wxEVT_CLOSE_WINDOW, &wxAboutDialog::OnClose, this);
    // Mouse events do not travel up to the parent window, so this handler has to be bound to the
    // logo itself.
    m_bitmapLogo->Bind(wxEVT_LEFT_DOWN, &wxAboutDialog::OnLogoClick, this);
    // Bound to the button, this handler runs before the dialog's own treatment of wxID_OK, which
    // follows only if the handler skips the event.
    m_buttonOK->Bind(wxEVT_BUTTON, &wxAboutDialog::OnOK, this);
}

wxAboutDialog::~wxAboutDialog() {
    // The child controls still exist here; the base class destructor deletes them afterwards.
    Unbind(wxEVT_CLOSE_WINDOW, &wxAboutDialog::OnClose, this);
    m_bitmapLogo->Unbind(wxEVT_LEFT_DOWN, &wxAboutDialog::OnLogoClick, this);
    m_buttonOK->Unbind(wxEVT_BUTTON, &wxAboutDialog::OnOK, this);
}
