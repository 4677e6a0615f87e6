/*
 * Builds a bare frame in two steps, default construction and then Create, and keeps
 * wxEVT_CLOSE_WINDOW bound to the virtual OnClose from constructor to destructor.
 */
#include "ui/frame_draw.h"

#include <wx/settings.h>

frame_draw::frame_draw(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style) {
    Create(parent, id, title, pos, size, style, "frame");
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));

    Bind(wxEVT_CLOSE_WINDOW, &frame_draw::OnClose, this);
}

frame_draw::~frame_draw() { Unbind(wxEVT_CLOSE_WINDOW, &frame_draw::OnClose, this); }
