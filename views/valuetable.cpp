#include "views/valuetable.h"

#include "resources/resources.h"

namespace {

// The text of a field: at least four characters, zero-padded after the sign.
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
                       wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX),
      PacedDisplay(static_cast<wxWindow&>(*this)) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    // The toolkit paints the background colour itself; erasing it first, as the frame would by
    // default, costs a device context for every repaint of a control.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
}

void valuetable::UpdateValues(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values) {
    if (m_cells.Record(ScanCells(lastCol, lastRow, firstCol, firstRow), values)) InputRecorded();
}

bool valuetable::Show(bool show) {
    ShowRequested(show);
    return frame_valuetable::Show(show);
}

wxTextCtrl* valuetable::ValueField(int row, int col) const {
    if (row < 0 || row >= kMatrixSize || col < 0 || col >= kMatrixSize) return nullptr;
    return m_textValue[row][col];
}

void valuetable::OnClose(wxCloseEvent&) { Show(false); }

void valuetable::ShowRecordedInput() {
    // Nothing listens to the fields' text events, so the quiet setter serves.
    m_cells.ShowChanged([this](int row, int col, int value) { m_textValue[row][col]->ChangeValue(FormatValue(value)); });
}
