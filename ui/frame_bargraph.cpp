/*
 * Builds a frame whose client area is filled by one BarChart, stretched by a sizer, and keeps the
 * close event bound from construction to destruction.
 */
#include "ui/frame_bargraph.h"

#include <wx/settings.h>
#include <wx/sizer.h>

frame_bargraph::frame_bargraph(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style) {
    Create(parent, id, title, pos, size, style, "frame");
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER));

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    m_chart = new BarChart(this, kGaugeRange, kInitialGaugeValue);
    mainSizer->Add(m_chart, 1, wxEXPAND);

    // The window keeps the size it was given.
    SetSizer(mainSizer);
    Layout();

    // OnClose is virtual, so a derived class's override is reached through this binding without
    // one of its own.
    Bind(wxEVT_CLOSE_WINDOW, &frame_bargraph::OnClose, this);
}

frame_bargraph::~frame_bargraph() { Unbind(wxEVT_CLOSE_WINDOW, &frame_bargraph::OnClose, this); }
