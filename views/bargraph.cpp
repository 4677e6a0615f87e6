/*
 * Records a matrix column's values and copies them to the chart's gauges later, at the display's
 * pace: UpdateColumn stores them in m_levels and reports input only when one changed, and
 * ShowRecordedInput sets every gauge from there.
 */
#include "views/bargraph.h"

#include <algorithm>

#include "resources/resources.h"

bargraph::bargraph(wxWindow* parent, int column)
    : frame_bargraph(parent, wxID_ANY, "Bar Graph", wxDefaultPosition, wxSize(640, 400),
                     wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxRESIZE_BORDER),
      PacedDisplay(static_cast<wxWindow&>(*this)) {
    // UpdateColumn compares new values with these, so they need a defined value before the first
    // update.
    m_levels.fill(kInitialGaugeValue);
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    // The chart covers the whole client area; erasing the frame first would be wasted.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    SetTitle(wxString::Format("Bar Graph Column %d", column));
}

void bargraph::UpdateColumn(int column, int rowCount, const ValueMatrix& values) {
    if (column < 0 || column >= kMatrixSize) return;
    const int rows = std::clamp(rowCount, 0, kMatrixSize);
    bool changed = false;
    for (int row = 0; row < rows; ++row) {
        if (m_levels[row] == values[row][column]) continue;
        m_levels[row] = values[row][column];
        changed = true;
    }
    if (changed) InputRecorded();
}

bool bargraph::Show(bool show) {
    ShowRequested(show);
    return frame_bargraph::Show(show);
}

// The event is not skipped, so the default handling does not destroy the window and pointers to it
// stay valid.
void bargraph::OnClose(wxCloseEvent&) { Show(false); }

void bargraph::ShowRecordedInput() {
    for (int row = 0; row < kMatrixSize; ++row) m_chart->SetValue(row, m_levels[row]);
}
