#pragma once

#include <wx/frame.h>

// Layout of the "Value Grid" window: a bare frame; the window derived from it draws the
// wireframe over its whole client area.
class frame_valuegrid : public wxFrame {
public:
    frame_valuegrid(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Value Grid",
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(600, 600),
                    long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX);
    ~frame_valuegrid() override;

protected:
    // The base body skips the event, so that the toolkit destroys the frame.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
};
