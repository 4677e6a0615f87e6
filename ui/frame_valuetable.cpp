/*
 * Fills a frame with one number table through a sizer, fits the frame to it and binds the close
 * event to the virtual OnClose.
 */
#include "ui/frame_valuetable.h"

#include <algorithm>

#include <wx/settings.h>
#include <wx/sizer.h>

frame_valuetable::frame_valuetable(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& pos, const wxSize& size, long style) {
    Create(parent, id, title, pos, size, style, "frame");
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER));

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    m_table = new NumberTable(this);
    mainSizer->Add(m_table, 1, wxEXPAND);
    SetSizer(mainSizer);
    // The window keeps the size it was given, and grows only where the table would not fit.
    FitTable();

    Bind(wxEVT_CLOSE_WINDOW, &frame_valuetable::OnClose, this);
}

frame_valuetable::~frame_valuetable() { Unbind(wxEVT_CLOSE_WINDOW, &frame_valuetable::OnClose, this); }

// Needs the sizer already set. Each side is taken on its own and never shrinks: a 670 x 480 window
// whose table needs 700 x 400 becomes 700 x 480.
void frame_valuetable::FitTable() {
    const wxSize fitting = GetSizer()->ComputeFittingWindowSize(this);
    const wxSize size = GetSize();
    SetMinSize(wxSize(std::max(GetMinSize().x, fitting.x), std::max(GetMinSize().y, fitting.y)));
    if (fitting.x > size.x || fitting.y > size.y) SetSize(std::max(size.x, fitting.x), std::max(size.y, fitting.y));
    Layout();
}
