/*
 * Creates a bare frame and binds its close event to the virtual OnClose, so that an override takes
 * effect; the destructor unbinds it with the same arguments.
 */
#include "ui/frame_valuegrid.h"

#include <wx/settings.h>

frame_valuegrid::frame_valuegrid(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style) {
    Create(parent, id, title, pos, size, style, "frame");
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));

    Bind(wxEVT_CLOSE_WINDOW, &frame_valuegrid::OnClose, this);
}

frame_valuegrid::~frame_valuegrid() { Unbind(wxEVT_CLOSE_WINDOW, &frame_valuegrid::OnClose, this); }
