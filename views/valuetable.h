#pragma once

#include <array>
#include <optional>

#include "core/cell_range.h"
#include "core/value_matrix.h"
#include "ui/frame_valuetable.h"
#include "views/display_pacer.h"

// What the table's cells are to show: the value each cell was last given, and the value it
// shows. A cell that was never given a value stays empty; a cell outside the range given keeps
// its older value.
class TableCells {
public:
    // Records the values of the cells in the range; false when none of them changed.
    bool Record(const CellRange& range, const ValueMatrix& values);

    // Calls show(row, column, value) for each cell whose recorded value is not shown yet, and
    // counts it as shown.
    template <typename Show>
    void ShowChanged(Show&& show) {
        for (int row = 0; row < kMatrixSize; ++row) {
            for (int col = 0; col < kMatrixSize; ++col) {
                Cell& cell = m_cells[row][col];
                if (!cell.recorded || cell.shown == cell.recorded) continue;
                show(row, col, *cell.recorded);
                cell.shown = cell.recorded;
            }
        }
    }

private:
    struct Cell {
        std::optional<int> recorded;
        std::optional<int> shown;
    };
    std::array<std::array<Cell, kMatrixSize>, kMatrixSize> m_cells{};
};

// The "Value Table" window: the values of the scan range as four-digit numbers in a drawn table,
// whose cells can be selected and copied. It records every update, shown or hidden, and shows
// the latest values at the display's pace while it is shown, and at once when it is shown again.
class valuetable : public frame_valuetable, public PacedDisplay {
public:
    explicit valuetable(wxWindow* parent);

    // Records the values of the scan range (1-based, inclusive, clipped to the matrix); an empty
    // range records nothing.
    void UpdateValues(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values);

    // Showing the window shows the latest recorded values.
    bool Show(bool show = true) override;

    // The text a matrix cell shows, 0-based; empty outside the matrix.
    wxString CellText(int row, int col) const { return m_table->CellText(row, col); }
    // The table that shows the values.
    NumberTable* Table() const { return m_table; }

protected:
    // Closing only hides the window.
    void OnClose(wxCloseEvent& event) override;

private:
    void ShowRecordedInput() override;

    TableCells m_cells;
};
