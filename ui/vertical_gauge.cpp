#include "ui/vertical_gauge.h"

#include <algorithm>
#include <cstdint>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

VerticalGauge::VerticalGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos,
                             const wxSize& size, const wxString& name)
    : m_range(std::max(range, 1)) {
    // Every pixel is painted by OnPaint, so the toolkit need not erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, name);
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &VerticalGauge::OnPaint, this);
}

VerticalGauge::~VerticalGauge() { Unbind(wxEVT_PAINT, &VerticalGauge::OnPaint, this); }

void VerticalGauge::SetValue(int value) {
    const int clamped = std::clamp(value, 0, m_range);
    if (clamped == m_value) return;
    m_value = clamped;
    Refresh(false);
}

void VerticalGauge::Render(wxDC& dc, const wxSize& size) const {
    // The trough with a thin frame, and inside it the bar from the bottom up.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE).ChangeLightness(90),
                        wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, size.x, size.y);

    const int innerWidth = size.x - 2;
    const int innerHeight = size.y - 2;
    if (innerWidth <= 0 || innerHeight <= 0) return;
    const int barHeight = static_cast<int>(std::int64_t{m_value} * innerHeight / m_range);
    if (barHeight <= 0) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(1, 1 + innerHeight - barHeight, innerWidth, barHeight);
}

void VerticalGauge::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc, GetClientSize());
}
