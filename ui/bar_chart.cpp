#include "ui/bar_chart.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace {

// Room around the chart and around each label and gauge.
constexpr int kBorder = 5;
constexpr int kLeastGaugeWidth = 20;
constexpr int kLeastGaugeHeight = 100;

}  // namespace

BarChart::BarChart(wxWindow* parent, int range, int initialValue)
    : m_gauges(kMatrixSize, VerticalGauge(range, initialValue)) {
    // Every pixel is painted by OnPaint, so the toolkit need not erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "barChart");
    // Measured once: laying the labels out again for every repaint would cost more than the bars.
    for (int row = 0; row < kMatrixSize; ++row) {
        const wxSize label = GetTextExtent(Label(row));
        m_labelWidths[row] = label.x;
        m_labelHeight = std::max(m_labelHeight, label.y);
    }
    SetMinClientSize(DoGetBestClientSize());
    Bind(wxEVT_PAINT, &BarChart::OnPaint, this);
    Bind(wxEVT_SIZE, &BarChart::OnSize, this);
}

const VerticalGauge* BarChart::Gauge(int row) const {
    if (row < 0 || row >= kMatrixSize) return nullptr;
    return &m_gauges[row];
}

void BarChart::SetValue(int row, int value) {
    if (row < 0 || row >= kMatrixSize) return;
    VerticalGauge& gauge = m_gauges[row];
    const wxRect area = GaugeRect(row);
    const wxRect changed = gauge.ChangedArea(gauge.GetValue(), value, area.GetSize());
    gauge.SetValue(value);
    // A change too small to move the top of the bar by a pixel needs no repaint.
    if (!changed.IsEmpty()) RefreshRect(wxRect(changed.GetPosition() + area.GetPosition(), changed.GetSize()), false);
}

wxRect BarChart::GaugeRect(int row) const { return GaugeRect(row, GetClientSize()); }

wxRect BarChart::LabelRect(int row) const { return LabelRect(row, GetClientSize()); }

wxRect BarChart::GaugeRect(int row, const wxSize& size) const {
    // Columns of equal width inside the border; in each, the label and below it the gauge, each
    // with a border of its own.
    const int columnWidth = std::max(0, size.x - 2 * kBorder) / kMatrixSize;
    const int top = kBorder + m_labelHeight + 3 * kBorder;
    return wxRect(kBorder + row * columnWidth + kBorder, top, std::max(0, columnWidth - 2 * kBorder),
                  std::max(0, size.y - kBorder - kBorder - top));
}

wxRect BarChart::LabelRect(int row, const wxSize& size) const {
    const wxRect gauge = GaugeRect(row, size);
    return wxRect(gauge.x, 2 * kBorder, gauge.width, m_labelHeight);
}

wxSize BarChart::DoGetBestClientSize() const {
    const int widestLabel = *std::max_element(m_labelWidths.begin(), m_labelWidths.end());
    const int columnWidth = std::max(widestLabel, kLeastGaugeWidth) + 2 * kBorder;
    return wxSize(2 * kBorder + kMatrixSize * columnWidth, 5 * kBorder + m_labelHeight + kLeastGaugeHeight + kBorder);
}

void BarChart::Render(wxDC& dc, const wxSize& size) const { Render(dc, size, wxRect(size)); }

void BarChart::Render(wxDC& dc, const wxSize& size, const wxRect& area) const {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(area);
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    std::vector<VerticalGauge::Placed> gauges;
    for (int row = 0; row < kMatrixSize; ++row) {
        const wxRect label = LabelRect(row, size);
        if (label.Intersects(area)) dc.DrawText(Label(row), label.x + (label.width - m_labelWidths[row]) / 2, label.y);
        const wxRect gauge = GaugeRect(row, size);
        if (gauge.Intersects(area)) gauges.push_back({&m_gauges[row], gauge});
    }
    VerticalGauge::Render(dc, gauges);
}

void BarChart::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // A new value repaints a strip of a gauge: the labels are drawn again only where the
    // repaint reaches them (the window uncovered or resized).
    Render(dc, GetClientSize(), GetUpdateRegion().GetBox());
}

void BarChart::OnSize(wxSizeEvent& event) {
    // New sizes for every gauge: the whole picture changes.
    Refresh(false);
    event.Skip();
}
