#pragma once

#include <array>
#include <vector>

#include <wx/window.h>

#include "core/value_matrix.h"
#include "ui/vertical_gauge.h"

// Ten vertical gauges side by side, one per matrix row, each under its label "ROW0" ... "ROW9",
// drawn in one window that they share equally. A new value repaints only the rows of pixels it
// changes. One window instead of twenty controls: the toolkit's work for every control (a paint
// context for each repaint, its share of every idle pass) cost more than the drawing.
class BarChart : public wxWindow {
public:
    BarChart(wxWindow* parent, int range, int initialValue);

    static wxString Label(int row) { return wxString::Format("ROW%d", row); }

    // The gauge of a matrix row, 0-based; null outside the matrix.
    const VerticalGauge* Gauge(int row) const;
    // Shows the value in the row's gauge.
    void SetValue(int row, int value);

    // Where the row's gauge and label lie in the window.
    wxRect GaugeRect(int row) const;
    wxRect LabelRect(int row) const;

    // Draws the whole chart over the rectangle (0, 0, size).
    void Render(wxDC& dc, const wxSize& size) const;

    // A chart only shows values; it takes no input.
    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestClientSize() const override;

private:
    wxRect GaugeRect(int row, const wxSize& size) const;
    wxRect LabelRect(int row, const wxSize& size) const;
    // Draws what of the chart lies in the area.
    void Render(wxDC& dc, const wxSize& size, const wxRect& area) const;
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    std::vector<VerticalGauge> m_gauges;  // one per matrix row
    std::array<int, kMatrixSize> m_labelWidths{};
    int m_labelHeight = 0;
};
