#pragma once

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

// Layout of the "About" dialog: the maker's logo, the application's name and version, the
// maker's name, address, telephone number and web link, and an "OK" button. The handlers below
// only skip their events; the dialog class derived from this one overrides them.
class wxAboutDialog : public wxDialog {
public:
    wxAboutDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxDEFAULT_DIALOG_STYLE);
    ~wxAboutDialog() override;

protected:
    wxStaticBitmap* m_bitmapLogo = nullptr;
    wxStaticText* m_staticAppName = nullptr;
    wxStaticText* m_staticAppVersion = nullptr;
    wxStaticText* m_staticCompany = nullptr;
    wxStaticText* m_staticAddress = nullptr;
    wxStaticText* m_staticPhone = nullptr;
    // The toolkit-independent link: the native GTK one ignores the colours set on it.
    wxGenericHyperlinkCtrl* m_hyperlinkWeb = nullptr;
    wxButton* m_buttonOK = nullptr;

    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnLogoClick(wxMouseEvent& event) { event.Skip(); }
    virtual void OnOK(wxCommandEvent& event) { event.Skip(); }
};
