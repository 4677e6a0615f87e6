/*
 * Draws framed vertical gauges and works out which part of one changes with its value. Render and
 * ChangedArea both take the bar's height from BarHeight, so the rows reported as changed are the
 * ones in which the drawn bars differ.
 */
#include "ui/vertical_gauge.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <wx/settings.h>

namespace {

// The frame around the trough, in pixels.
constexpr int kFrame = 1;

}  // namespace

// BarHeight divides by the range, so it is at least 1; SetValue needs it set already.
VerticalGauge::VerticalGauge(int range, int value) : m_range(std::max(range, 1)) { SetValue(value); }

void VerticalGauge::SetValue(int value) { m_value = std::clamp(value, 0, m_range); }

wxRect VerticalGauge::ChangedArea(int before, int after, const wxSize& size) const {
    const int heightBefore = BarHeight(std::clamp(before, 0, m_range), size.y);
    const int heightAfter = BarHeight(std::clamp(after, 0, m_range), size.y);
    if (heightBefore == heightAfter || size.x <= 0) return wxRect();
    const int bottom = size.y - kFrame;
    // Relative to the gauge's own top left corner. With range 100 and height 102, going from 50 to
    // 60 gives bars of 50 and 60 pixels and a rectangle at y = 101 - 60 = 41, 10 high.
    return wxRect(0, bottom - std::max(heightBefore, heightAfter), size.x, std::abs(heightAfter - heightBefore));
}

int VerticalGauge::BarHeight(int value, int height) const {
    const int innerHeight = height - 2 * kFrame;
    if (innerHeight <= 0) return 0;
    // The 64-bit product cannot overflow, and the division rounds down, so only the full value
    // fills the trough.
    return static_cast<int>(std::int64_t{value} * innerHeight / m_range);
}

void VerticalGauge::Render(wxDC& dc, const std::vector<Placed>& gauges) {
    // The trough with a thin frame, and inside it the bar from the bottom up.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW), kFrame, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE).ChangeLightness(90),
                        wxBRUSHSTYLE_SOLID));
    for (const Placed& placed : gauges) dc.DrawRectangle(placed.area);

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), wxBRUSHSTYLE_SOLID));
    for (const Placed& placed : gauges) {
        const wxRect& area = placed.area;
        const int innerWidth = area.width - 2 * kFrame;
        const int barHeight = placed.gauge->BarHeight(placed.gauge->m_value, area.height);
        if (innerWidth <= 0 || barHeight <= 0) continue;
        dc.DrawRectangle(area.x + kFrame, area.GetBottom() + 1 - kFrame - barHeight, innerWidth, barHeight);
    }
}
