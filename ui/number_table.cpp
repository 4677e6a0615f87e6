#include "ui/number_table.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/hashmap.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "ui/theme_colours.h"

namespace {

// Room around a text inside its cell, and the grid lines between cells.
constexpr int kPadX = 6;
constexpr int kPadY = 3;
constexpr int kGridLine = 1;
constexpr int kLast = kMatrixSize - 1;

// Enough for every value of a full range of 10-bit numbers and more; should the table see many
// more texts, the pictures are drawn again as they come.
constexpr size_t kMostStamps = 1024;

wxColour System(wxSystemColour colour) { return wxSystemSettings::GetColour(colour); }

// The selection as cells from the anchor to the current cell, whichever way round.
CellRange Span(int anchorRow, int anchorCol, int row, int col) {
    return CellRange{std::min(anchorRow, row), std::max(anchorRow, row) + 1, std::min(anchorCol, col),
                     std::max(anchorCol, col) + 1};
}

bool Contains(const CellRange& cells, int row, int col) {
    return row >= cells.firstRow && row < cells.endRow && col >= cells.firstCol && col < cells.endCol;
}

}  // namespace

void TextStamps::Reset(const wxFont& font, const wxColour& colour, double scale) {
    m_font = font;
    m_colour = colour;
    m_scale = scale > 0 ? scale : 1.0;
    m_stamps.clear();
}

const TextStamps::Stamp& TextStamps::Get(const wxString& text) {
    const auto found = m_stamps.find(text);
    if (found != m_stamps.end()) return found->second;
    if (m_stamps.size() >= kMostStamps) m_stamps.clear();

    // Black on white at the screen's resolution; the darkness of each pixel is how much of it the
    // text covers, which becomes the picture's opacity in the wanted colour.
    wxMemoryDC measuring;
    measuring.SetFont(m_font);
    const wxSize extent = measuring.GetTextExtent(text);
    Stamp& stamp = m_stamps[text];
    stamp.size = extent;
    if (extent.x <= 0 || extent.y <= 0) return stamp;
    wxBitmap bitmap;
    bitmap.CreateWithDIPSize(extent, m_scale, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(m_font);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(text, 0, 0);
    }
    wxImage image = bitmap.ConvertToImage();
    image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    const size_t pixels = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    for (size_t i = 0; i < pixels; ++i, rgb += 3) {
        alpha[i] = static_cast<unsigned char>(255 - (rgb[0] + rgb[1] + rgb[2]) / 3);
        rgb[0] = m_colour.Red();
        rgb[1] = m_colour.Green();
        rgb[2] = m_colour.Blue();
    }
    stamp.picture = wxGraphicsRenderer::GetDefaultRenderer()->CreateBitmapFromImage(image);
    return stamp;
}

NumberTable::NumberTable(wxWindow* parent, wxWindowID id) {
    // Every pixel is painted by OnPaint, so the toolkit need not erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS, "numberTable");
    ApplyFontAndColours();
    Bind(wxEVT_PAINT, &NumberTable::OnPaint, this);
    Bind(wxEVT_SIZE, &NumberTable::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &NumberTable::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &NumberTable::OnLeftDown, this);
    // Bound later, so called first: it passes the click on to the selection.
    Bind(wxEVT_LEFT_DCLICK, &NumberTable::OnDoubleClick, this);
    Bind(wxEVT_MOTION, &NumberTable::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &NumberTable::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &NumberTable::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &NumberTable::OnKeyDown, this);
    Bind(wxEVT_CONTEXT_MENU, &NumberTable::OnContextMenu, this);
    Bind(wxEVT_MENU, &NumberTable::OnCopy, this, wxID_COPY);
    Bind(wxEVT_MENU, &NumberTable::OnSelectAll, this, wxID_SELECTALL);
    Bind(wxEVT_SET_FOCUS, &NumberTable::OnFocusChanged, this);
    Bind(wxEVT_KILL_FOCUS, &NumberTable::OnFocusChanged, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &NumberTable::OnColoursChanged, this);
    Bind(wxEVT_DPI_CHANGED, &NumberTable::OnDpiChanged, this);
}

NumberTable::~NumberTable() {
    if (HasCapture()) ReleaseMouse();
}

wxString NumberTable::CellText(int row, int col) const {
    if (row < 0 || row > kLast || col < 0 || col > kLast) return wxString();
    return m_texts[row][col];
}

void NumberTable::SetCellText(int row, int col, const wxString& text) {
    if (row < 0 || row > kLast || col < 0 || col > kLast) return;
    wxString& shown = m_texts[row][col];
    if (shown == text) return;
    shown = text;
    const int width = text.empty() ? 0 : m_plainStamps.Get(text).size.x;
    if (width <= m_widestText) {
        // The toolkit repaints the rectangle around everything refreshed since the last repaint,
        // and merging each cell into a region of many costs more than painting them: one
        // growing rectangle is asked for instead.
        m_unpainted.Union(CellRect(row, col));
        RefreshRect(m_unpainted, false);
        return;
    }
    // The cells never shrink again, so that the table does not jump as numbers come and go.
    m_widestText = width;
    InvalidateBestSize();
    SetMinClientSize(DoGetBestClientSize());
    LayOut();
    Refresh(false);
}

wxRect NumberTable::CellRect(int row, int col) const {
    const int headerHeight = MinRowHeight();
    const int x = col < 0 ? 0 : m_rowHeaderWidth + kGridLine + col * (m_cellWidth + kGridLine);
    const int y = row < 0 ? 0 : headerHeight + kGridLine + row * (m_rowHeight + kGridLine);
    return wxRect(x, y, col < 0 ? m_rowHeaderWidth : m_cellWidth, row < 0 ? headerHeight : m_rowHeight);
}

int NumberTable::TextRoom() const { return m_cellWidth - 2 * kPadX; }

CellRange NumberTable::Selection() const {
    if (!m_hasSelection) return CellRange{};
    return Span(m_anchor.row, m_anchor.col, m_current.row, m_current.col);
}

void NumberTable::Select(int anchorRow, int anchorCol, int row, int col) {
    const CellRange before = Selection();
    const Cell currentBefore = m_current;
    m_anchor = {std::clamp(anchorRow, 0, kLast), std::clamp(anchorCol, 0, kLast)};
    m_current = {std::clamp(row, 0, kLast), std::clamp(col, 0, kLast)};
    m_hasSelection = true;
    const CellRange after = Selection();
    if (after == before && m_current.row == currentBefore.row && m_current.col == currentBefore.col) return;
    RefreshSelection(before);
    RefreshSelection(after);
    // The focus frame moves from the old current cell.
    RefreshRect(CellRect(currentBefore.row, currentBefore.col), false);
}

wxString NumberTable::SelectionText() const {
    const CellRange cells = Selection();
    if (cells.Empty()) return {};
    // Whole rows or columns carry their headings, so that a spreadsheet shows which they were.
    const bool wholeRows = cells.firstCol == 0 && cells.endCol == kMatrixSize;
    const bool wholeColumns = cells.firstRow == 0 && cells.endRow == kMatrixSize;
    wxString text;
    if (wholeColumns) {
        for (int col = cells.firstCol; col < cells.endCol; ++col) {
            if (col > cells.firstCol || wholeRows) text += '\t';
            text += ColumnHeader(col);
        }
        text += '\n';
    }
    for (int row = cells.firstRow; row < cells.endRow; ++row) {
        if (row > cells.firstRow) text += '\n';
        if (wholeRows) text += RowHeader(row) + '\t';
        for (int col = cells.firstCol; col < cells.endCol; ++col) {
            if (col > cells.firstCol) text += '\t';
            text += m_texts[row][col];
        }
    }
    return text;
}

bool NumberTable::CopySelection() {
    if (!m_hasSelection) return false;
    wxClipboardLocker clipboard;
    if (!clipboard) return false;
    return wxTheClipboard->SetData(new wxTextDataObject(SelectionText()));
}

bool NumberTable::SetFont(const wxFont& font) {
    if (!wxWindow::SetFont(font)) return false;
    ApplyFontAndColours();
    Refresh(false);
    return true;
}

wxSize NumberTable::DoGetBestClientSize() const {
    return wxSize(m_rowHeaderWidth + kGridLine + kMatrixSize * (MinCellWidth() + kGridLine),
                  MinRowHeight() + kGridLine + kMatrixSize * (MinRowHeight() + kGridLine));
}

int NumberTable::MinCellWidth() const { return std::max(m_headerTextWidth, m_widestText) + 2 * kPadX; }

int NumberTable::MinRowHeight() const { return m_lineHeight + 2 * kPadY; }

NumberTable::Cell NumberTable::HitTest(const wxPoint& point) const {
    const int headerHeight = MinRowHeight();
    const auto index = [](int offset, int start, int pitch) {
        if (offset < start) return -1;
        return std::min((offset - start) / std::max(pitch, 1), kLast);
    };
    return Cell{index(point.y, headerHeight, m_rowHeight + kGridLine),
                index(point.x, m_rowHeaderWidth, m_cellWidth + kGridLine)};
}

void NumberTable::ApplyFontAndColours() {
    m_lineHeight = GetTextExtent("0").y;
    m_headerTextWidth = 0;
    m_rowHeaderWidth = 0;
    for (int i = 0; i < kMatrixSize; ++i) {
        m_headerTextWidth = std::max(m_headerTextWidth, GetTextExtent(ColumnHeader(i)).x);
        m_rowHeaderWidth = std::max(m_rowHeaderWidth, GetTextExtent(RowHeader(i)).x + 2 * kPadX);
    }
    // The theme's selection colour, darkened or lightened where its text would not stand out.
    m_selectionBackground = ReadableAccent(System(wxSYS_COLOUR_HIGHLIGHT), System(wxSYS_COLOUR_HIGHLIGHTTEXT));
    const double scale = GetContentScaleFactor();
    m_plainStamps.Reset(GetFont(), System(wxSYS_COLOUR_WINDOWTEXT), scale);
    m_selectedStamps.Reset(GetFont(), System(wxSYS_COLOUR_HIGHLIGHTTEXT), scale);
    // Room for four digits from the start, and for every text shown in the new font.
    m_widestText = GetTextExtent("0000").x;
    for (const auto& row : m_texts) {
        for (const wxString& text : row) {
            if (!text.empty()) m_widestText = std::max(m_widestText, m_plainStamps.Get(text).size.x);
        }
    }
    InvalidateBestSize();
    SetMinClientSize(DoGetBestClientSize());
    LayOut();
}

void NumberTable::LayOut() {
    // Every cell has the same size; room left over by the division stays beyond the last ones.
    const wxSize client = GetClientSize();
    m_cellWidth = std::max(MinCellWidth(), (client.x - m_rowHeaderWidth - kGridLine) / kMatrixSize - kGridLine);
    m_rowHeight = std::max(MinRowHeight(), (client.y - MinRowHeight() - kGridLine) / kMatrixSize - kGridLine);
}

void NumberTable::RefreshSelection(const CellRange& cells) {
    if (cells.Empty()) return;
    RefreshRect(CellRect(cells.firstRow, cells.firstCol).Union(CellRect(cells.endRow - 1, cells.endCol - 1)), false);
}

void NumberTable::MoveSelection(int row, int col, bool extend) {
    if (extend && m_hasSelection) {
        Select(m_anchor.row, m_anchor.col, row, col);
    } else {
        Select(row, col, row, col);
    }
}

void NumberTable::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    m_unpainted = wxRect();
    const wxRegion& update = GetUpdateRegion();
    const wxRect box = update.GetBox();
    const auto needed = [&update](const wxRect& area) { return update.Contains(area) != wxOutRegion; };

    // The face colour beyond the table, the grid lines' colour under it; cells and headers cover
    // all but the lines.
    const wxRect table(wxPoint(0, 0), CellRect(kLast, kLast).GetBottomRight() + wxPoint(kGridLine + 1, kGridLine + 1));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(System(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(box);
    dc.SetBrush(wxBrush(System(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawRectangle(box.Intersect(table));

    // Headers, laid out anew each time: they repaint only when the window does.
    dc.SetFont(GetFont());
    dc.SetTextForeground(System(wxSYS_COLOUR_BTNTEXT));
    dc.SetBrush(wxBrush(System(wxSYS_COLOUR_BTNFACE)));
    const auto header = [&](const wxRect& area, const wxString& text) {
        if (!needed(area)) return;
        dc.DrawRectangle(area);
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, area.x + (area.width - extent.x) / 2, area.y + (area.height - extent.y) / 2);
    };
    header(CellRect(-1, -1), wxString());
    for (int i = 0; i < kMatrixSize; ++i) {
        header(CellRect(-1, i), ColumnHeader(i));
        header(CellRect(i, -1), RowHeader(i));
    }

    // Cells, their texts right-aligned as numbers are in a table.
    const CellRange selection = Selection();
    const wxBrush plain(System(wxSYS_COLOUR_WINDOW));
    const wxBrush selected(m_selectionBackground);
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            const wxRect area = CellRect(row, col);
            if (!needed(area)) continue;
            const bool inSelection = Contains(selection, row, col);
            dc.SetBrush(inSelection ? selected : plain);
            dc.DrawRectangle(area);
            const wxString& text = m_texts[row][col];
            if (text.empty()) continue;
            const TextStamps::Stamp& stamp = (inSelection ? m_selectedStamps : m_plainStamps).Get(text);
            const int x = area.GetRight() + 1 - kPadX - stamp.size.x;
            const int y = area.y + (area.height - stamp.size.y) / 2;
            if (gc != nullptr && !stamp.picture.IsNull()) {
                gc->DrawBitmap(stamp.picture, x, y, stamp.size.x, stamp.size.y);
            } else {
                dc.SetTextForeground(System(inSelection ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT));
                dc.DrawText(text, x, y);
            }
        }
    }

    // The current cell, framed while the table has the focus.
    const wxRect current = CellRect(m_current.row, m_current.col);
    if (HasFocus() && needed(current)) {
        const bool inSelection = Contains(selection, m_current.row, m_current.col);
        dc.SetPen(wxPen(System(inSelection ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT), 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(wxRect(current).Deflate(1));
    }
}

void NumberTable::OnSize(wxSizeEvent& event) {
    LayOut();
    Refresh(false);
    event.Skip();
}

void NumberTable::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    const Cell hit = HitTest(event.GetPosition());
    const bool extend = event.ShiftDown() && m_hasSelection;
    if (hit.row < 0 && hit.col < 0) {
        SelectAll();
        m_drag = Drag::Nothing;
    } else if (hit.row < 0) {
        Select(0, extend ? m_anchor.col : hit.col, kLast, hit.col);
        m_drag = Drag::Columns;
    } else if (hit.col < 0) {
        Select(extend ? m_anchor.row : hit.row, 0, hit.row, kLast);
        m_drag = Drag::Rows;
    } else {
        if (extend) {
            Select(m_anchor.row, m_anchor.col, hit.row, hit.col);
        } else {
            Select(hit.row, hit.col, hit.row, hit.col);
        }
        m_drag = Drag::Cells;
    }
    if (m_drag != Drag::Nothing && !HasCapture()) CaptureMouse();
}

void NumberTable::OnMotion(wxMouseEvent& event) {
    if (m_drag == Drag::Nothing || !event.LeftIsDown()) return;
    // Beyond the table the nearest cell counts; Select limits what it is given to the table.
    const Cell hit = HitTest(event.GetPosition());
    switch (m_drag) {
    case Drag::Cells: Select(m_anchor.row, m_anchor.col, hit.row, hit.col); break;
    case Drag::Columns: Select(0, m_anchor.col, kLast, hit.col); break;
    case Drag::Rows: Select(m_anchor.row, 0, hit.row, kLast); break;
    case Drag::Nothing: break;
    }
}

void NumberTable::OnLeftUp(wxMouseEvent&) {
    m_drag = Drag::Nothing;
    if (HasCapture()) ReleaseMouse();
}

void NumberTable::OnDoubleClick(wxMouseEvent& event) {
    event.Skip();
    // A point beyond the table is taken as its nearest cell: only a cell itself counts.
    const Cell cell = HitTest(event.GetPosition());
    if (!m_cellChosen || cell.row < 0 || cell.col < 0 || !CellRect(cell.row, cell.col).Contains(event.GetPosition())) return;
    m_cellChosen(cell.row, cell.col);
}

void NumberTable::OnCaptureLost(wxMouseCaptureLostEvent&) { m_drag = Drag::Nothing; }

void NumberTable::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool control = event.ControlDown();
    if (control && (key == 'C' || key == WXK_INSERT)) {
        CopySelection();
        return;
    }
    if (control && key == 'A') {
        SelectAll();
        return;
    }
    int row = m_current.row;
    int col = m_current.col;
    switch (key) {
    case WXK_LEFT: --col; break;
    case WXK_RIGHT: ++col; break;
    case WXK_UP: --row; break;
    case WXK_DOWN: ++row; break;
    case WXK_HOME:
        col = 0;
        if (control) row = 0;
        break;
    case WXK_END:
        col = kLast;
        if (control) row = kLast;
        break;
    case WXK_PAGEUP: row = 0; break;
    case WXK_PAGEDOWN: row = kLast; break;
    case WXK_TAB:
        // The table takes every key (the arrows among them), so it passes the focus on itself.
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    default:
        event.Skip();
        return;
    }
    MoveSelection(row, col, event.ShiftDown());
}

void NumberTable::OnContextMenu(wxContextMenuEvent& event) {
    // From the keyboard the menu opens at the current cell; a right click outside the selection
    // selects the cell clicked first.
    wxPoint at = CellRect(m_current.row, m_current.col).GetPosition();
    if (event.GetPosition() != wxDefaultPosition) {
        at = ScreenToClient(event.GetPosition());
        const Cell hit = HitTest(at);
        if (hit.row >= 0 && hit.col >= 0 && !Contains(Selection(), hit.row, hit.col)) {
            Select(hit.row, hit.col, hit.row, hit.col);
        }
    }
    wxMenu menu;
    menu.Append(wxID_COPY, "&Copy\tCtrl+C");
    menu.Append(wxID_SELECTALL, "Select &All\tCtrl+A");
    menu.Enable(wxID_COPY, m_hasSelection);
    PopupMenu(&menu, at);
}

void NumberTable::OnCopy(wxCommandEvent&) { CopySelection(); }

void NumberTable::OnSelectAll(wxCommandEvent&) { SelectAll(); }

void NumberTable::OnFocusChanged(wxFocusEvent& event) {
    RefreshRect(CellRect(m_current.row, m_current.col), false);
    event.Skip();
}

void NumberTable::OnColoursChanged(wxSysColourChangedEvent& event) {
    ApplyFontAndColours();
    Refresh(false);
    event.Skip();
}

void NumberTable::OnDpiChanged(wxDPIChangedEvent& event) {
    ApplyFontAndColours();
    Refresh(false);
    event.Skip();
}
