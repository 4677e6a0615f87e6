#include "views/valuetable.h"

#include "resources/resources.h"

namespace {

// The text of a cell: at least four characters, zero-padded after the sign.
wxString FormatValue(int value) { return wxString::Format("%04i", value); }

}  // namespace

bool TableCells::Record(const CellRange& range, const ValueMatrix& values) {
    bool changed = false;
    for (int row = range.firstRow; row < range.endRow; ++row) {
        for (int col = range.firstCol; col < range.endCol; ++col) {
            Cell& cell = m_cells[row][col];
            if (cell.recorded == values[row][col]) continue;
            cell.recorded = values[row][col];
            changed = true;
        }
    }
    return changed;
}

valuetable::valuetable(wxWindow* parent)
    : frame_valuetable(parent, wxID_ANY, "Value Table", wxDefaultPosition, wxSize(670, 480),
                       wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      PacedDisplay(static_cast<wxWindow&>(*this)) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    // The table covers the whole client area; erasing the frame first would be wasted.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    SetMinSize(GetSize());
}

void valuetable::UpdateValues(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values) {
    if (m_cells.Record(ScanCells(lastCol, lastRow, firstCol, firstRow), values)) InputRecorded();
}

bool valuetable::Show(bool show) {
    ShowRequested(show);
    return frame_valuetable::Show(show);
}

void valuetable::OnClose(wxCloseEvent&) { Show(false); }

void valuetable::ShowRecordedInput() {
    m_cells.ShowChanged([this](int row, int col, int value) { m_table->SetCellText(row, col, FormatValue(value)); });
    // A number wider than any before widens the cells; the window grows to keep them whole.
    const wxSize needed = m_table->GetMinSize();
    const wxSize has = m_table->GetSize();
    if (needed.x > has.x || needed.y > has.y) FitTable();
}
