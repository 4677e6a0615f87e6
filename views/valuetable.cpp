#include "views/valuetable.h"

#include <charconv>

#include "resources/resources.h"

namespace {

// The text of a cell: at least four characters, zero-padded after the sign. Written by hand: the
// table formats up to 6000 values a second, and the toolkit's printf is several times slower.
wxString FormatValue(int value) {
    char digits[16];
    const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const int length = static_cast<int>(end - digits);
    const int sign = value < 0 ? 1 : 0;
    char text[20];
    int at = 0;
    if (sign != 0) text[at++] = '-';
    for (int zeros = 4 - sign - length; zeros > 0; --zeros) text[at++] = '0';
    for (const char* digit = digits; digit != end; ++digit) text[at++] = *digit;
    return wxString::FromAscii(text, static_cast<size_t>(at));
}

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
