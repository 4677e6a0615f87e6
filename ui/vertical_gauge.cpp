#include "ui/vertical_gauge.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace {

// The frame around the trough, in pixels.
constexpr int kFrame = 1;

}  // namespace

VerticalGauge::VerticalGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos,
                             const wxSize& size, const wxString& name)
    : m_range(std::max(range, 1)), m_attributes(wxWindow::GetClassDefaultAttributes()) {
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
    const wxRect changed = ChangedArea(m_value, clamped, GetClientSize());
    m_value = clamped;
    // A change too small to move the top of the bar by a pixel needs no repaint.
    if (!changed.IsEmpty()) RefreshRect(changed, false);
}

wxRect VerticalGauge::ChangedArea(int before, int after, const wxSize& size) const {
    const int heightBefore = BarHeight(std::clamp(before, 0, m_range), size.y);
    const int heightAfter = BarHeight(std::clamp(after, 0, m_range), size.y);
    if (heightBefore == heightAfter || size.x <= 0) return wxRect();
    const int bottom = size.y - kFrame;
    return wxRect(0, bottom - std::max(heightBefore, heightAfter), size.x, std::abs(heightAfter - heightBefore));
}

int VerticalGauge::BarHeight(int value, int height) const {
    const int innerHeight = height - 2 * kFrame;
    if (innerHeight <= 0) return 0;
    return static_cast<int>(std::int64_t{value} * innerHeight / m_range);
}

void VerticalGauge::Render(wxDC& dc, const wxSize& size) const {
    // The trough with a thin frame, and inside it the bar from the bottom up.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW), kFrame, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE).ChangeLightness(90),
                        wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, size.x, size.y);

    const int innerWidth = size.x - 2 * kFrame;
    const int barHeight = BarHeight(m_value, size.y);
    if (innerWidth <= 0 || barHeight <= 0) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(kFrame, size.y - kFrame - barHeight, innerWidth, barHeight);
}

void VerticalGauge::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc, GetClientSize());
}
