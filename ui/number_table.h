#pragma once

#include <array>
#include <functional>
#include <unordered_map>

#include <wx/colour.h>
#include <wx/graphics.h>
#include <wx/hashmap.h>
#include <wx/window.h>

#include "core/cell_range.h"
#include "core/value_matrix.h"

// Pictures of texts in one font and colour, over a transparent background, kept so that a text
// shown again is painted as one picture instead of being laid out anew. A table of changing
// numbers shows the same few hundred texts over and over; laying each out costs far more than
// painting its picture.
class TextStamps {
public:
    // Forgets every picture; the next ones are drawn in this font and colour.
    void Reset(const wxFont& font, const wxColour& colour, double scale);

    struct Stamp {
        wxGraphicsBitmap picture;
        wxSize size;  // in the window's pixels, the text's extent
    };
    // The picture of the text, drawn the first time it is asked for.
    const Stamp& Get(const wxString& text);

private:
    wxFont m_font;
    wxColour m_colour;
    double m_scale = 1.0;
    std::unordered_map<wxString, Stamp, wxStringHash, wxStringEqual> m_stamps;
};

// A 10 x 10 table of texts drawn in one window: a header row "Col0" ... "Col9", a header column
// "Row0" ... "Row9", and the cells, all of one width that fits the widest text ever shown and
// grows with the window. Only changed cells are repainted, and the texts are painted as pictures
// kept from their first showing: a table of 100 entry fields cost ten times as much.
//
// Cells can be selected and copied: click, Shift+click or drag over cells, a header selects its
// row or column and the corner the whole table; the arrow keys (with Shift to extend), Home, End,
// Page Up, Page Down and Ctrl+A move the selection; Ctrl+C, Ctrl+Insert or the context menu's Copy
// put the selection on the clipboard as tab-separated text, one line per row, whole rows and
// columns with their headings.
class NumberTable : public wxWindow {
public:
    explicit NumberTable(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~NumberTable() override;

    // The text of a cell, 0-based; empty outside the table.
    wxString CellText(int row, int col) const;
    // Shows the text in the cell. A text wider than the cells have room for widens all of them
    // and the table's minimum size.
    void SetCellText(int row, int col, const wxString& text);

    static wxString ColumnHeader(int col) { return wxString::Format("Col%d", col); }
    static wxString RowHeader(int row) { return wxString::Format("Row%d", row); }

    // The rectangle a cell takes in the window, its grid line excluded.
    wxRect CellRect(int row, int col) const;
    // The room inside a cell that its text may fill.
    int TextRoom() const;

    // The selected cells; empty while nothing is selected.
    CellRange Selection() const;
    // Selects the rectangle from the anchor to the current cell (both 0-based, limited to the
    // table); the current cell is the one the keys move.
    void Select(int anchorRow, int anchorCol, int row, int col);
    void SelectAll() { Select(0, 0, kMatrixSize - 1, kMatrixSize - 1); }
    // The selected cells' texts, tab between cells, a line feed between rows; whole rows start
    // with their row heading and whole columns have a line of column headings first (after an
    // empty corner field when the rows are whole too). Empty while nothing is selected.
    wxString SelectionText() const;
    // Puts the selection text on the clipboard; false when nothing is selected or the clipboard
    // could not be opened.
    bool CopySelection();

    // Told the cell (0-based) that a double click lands on; headers tell nothing.
    void SetCellChosen(std::function<void(int row, int col)> chosen) { m_cellChosen = std::move(chosen); }

    bool AcceptsFocus() const override { return true; }
    bool SetFont(const wxFont& font) override;

protected:
    wxSize DoGetBestClientSize() const override;

private:
    struct Cell {
        int row;
        int col;
    };
    // Where a point lies: a cell, or a header (row or column -1), or for a point beyond the
    // table, the nearest cell or header.
    Cell HitTest(const wxPoint& point) const;

    // The least room a cell and a row need: the widest text or header, and one line.
    int MinCellWidth() const;
    int MinRowHeight() const;
    void ApplyFontAndColours();
    void LayOut();
    void RefreshSelection(const CellRange& cells);
    void MoveSelection(int row, int col, bool extend);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnFocusChanged(wxFocusEvent& event);
    void OnColoursChanged(wxSysColourChangedEvent& event);
    void OnDpiChanged(wxDPIChangedEvent& event);

    std::array<std::array<wxString, kMatrixSize>, kMatrixSize> m_texts;
    std::function<void(int, int)> m_cellChosen;

    // Sizes from the font, and the widest text shown so far.
    int m_rowHeaderWidth = 0;
    int m_headerTextWidth = 0;
    int m_widestText = 0;
    int m_lineHeight = 0;
    // The current layout: cells and rows share the window's room.
    int m_cellWidth = 0;
    int m_rowHeight = 0;
    // The cells refreshed since the last repaint.
    wxRect m_unpainted;

    bool m_hasSelection = false;
    Cell m_anchor{0, 0};
    Cell m_current{0, 0};
    // What a drag with the left button selects: cells, or whole rows or columns.
    enum class Drag { Nothing, Cells, Rows, Columns } m_drag = Drag::Nothing;

    wxColour m_selectionBackground;
    TextStamps m_plainStamps;
    TextStamps m_selectedStamps;
};
