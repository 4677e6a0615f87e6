#include "views/valuetable.h"

#include <algorithm>

#include "resources/resources.h"

namespace {

// The text of a field: at least four characters, zero-padded after the sign.
wxString FormatValue(int value) { return wxString::Format("%04i", value); }

// Room a field needs beside its text (the toolkit's padding and cursor).
constexpr int kFieldTextRoom = 8;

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
    // The toolkit paints the background colour itself; erasing it first, as the frame would by
    // default, costs a device context for every repaint of a control.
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

wxTextCtrl* valuetable::ValueField(int row, int col) const {
    if (row < 0 || row >= kMatrixSize || col < 0 || col >= kMatrixSize) return nullptr;
    return m_textValue[row][col];
}

void valuetable::OnClose(wxCloseEvent&) { Show(false); }

void valuetable::ShowRecordedInput() {
    // Nothing listens to the fields' text events, so the quiet setter serves.
    int widest = 0;
    m_cells.ShowChanged([this, &widest](int row, int col, int value) {
        const wxString text = FormatValue(value);
        m_textValue[row][col]->ChangeValue(text);
        if (text.length() > 4) widest = std::max(widest, m_textValue[row][col]->GetTextExtent(text).x);
    });
    if (widest > 0) FitFieldsTo(widest);
}

void valuetable::FitFieldsTo(int textWidth) {
    // A field never cuts a number: all fields grow, and the window with them, until the widest
    // text fits. They do not shrink again, so the table does not jump.
    const int needed = textWidth + kFieldTextRoom;
    wxTextCtrl* any = m_textValue[0][0];
    if (any->GetClientSize().x >= needed && any->GetMinSize().x >= needed) return;
    for (auto& row : m_textValue) {
        for (wxTextCtrl* field : row) field->SetMinSize(wxSize(std::max(needed, field->GetMinSize().x), -1));
    }
    const wxSize fitting = GetSizer()->ComputeFittingWindowSize(this);
    SetMinSize(wxSize(std::max(GetMinSize().x, fitting.x), std::max(GetMinSize().y, fitting.y)));
    SetSize(std::max(GetSize().x, fitting.x), std::max(GetSize().y, fitting.y));
    Layout();
}
