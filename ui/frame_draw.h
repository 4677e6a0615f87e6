#pragma once

#include <wx/frame.h>

// Layout of the "Touch Panel" window: a bare frame; the window derived from it draws the touch
// markers over its whole client area.
class frame_draw : public wxFrame {
public:
    frame_draw(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Touch Panel",
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(1000, 1000),
               long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxTAB_TRAVERSAL);
    ~frame_draw() override;

protected:
    // The base body skips the event, so that the toolkit destroys the frame.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
};
