#pragma once

#include <array>

#include "core/value_matrix.h"
#include "ui/frame_bargraph.h"
#include "views/display_pacer.h"

// A bar graph window: the values of one matrix column as ten gauges, one per row. It records
// every update, shown or hidden, and sets the gauges to the latest values at the display's pace
// while it is shown, and at once when it is shown again.
class bargraph : public frame_bargraph, public PacedDisplay {
public:
    // The column only names the window; the caller keeps the window at that index.
    bargraph(wxWindow* parent, int column);

    // Records the values of rows 0 ... rowCount - 1 of the column; the gauges of the other rows
    // keep their values.
    void UpdateColumn(int column, int rowCount, const ValueMatrix& values);

    // Showing the window shows the latest recorded values.
    bool Show(bool show = true) override;

    // The gauge of a matrix row, 0-based; null outside the matrix.
    const VerticalGauge* Gauge(int row) const { return m_chart->Gauge(row); }
    // The chart that shows the gauges.
    BarChart* Chart() const { return m_chart; }

protected:
    // Closing only hides the window.
    void OnClose(wxCloseEvent& event) override;

private:
    void ShowRecordedInput() override;

    // The latest value recorded for each row's gauge.
    std::array<int, kMatrixSize> m_levels;
};
