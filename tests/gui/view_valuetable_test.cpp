// The "Value Table" window: layout, formatting, scan ranges, how recorded values reach the cells
// (at the display's pace while shown, at once when shown again, never while hidden) and the
// screen, selecting and copying cells, and readability in the theme.
#include <climits>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>

#include "contrast.h"
#include "gui_test_support.h"
#include "screen_pixels.h"
#include "views/display_pacer.h"
#include "views/valuetable.h"

namespace {

ValueMatrix Filled(int value) {
    ValueMatrix m;
    for (auto& row : m) row.fill(value);
    return m;
}

// Each cell holds 100 * row + column, so that every cell's text tells where it came from.
ValueMatrix Numbered() {
    ValueMatrix m;
    for (int row = 0; row < kMatrixSize; ++row)
        for (int col = 0; col < kMatrixSize; ++col) m[row][col] = 100 * row + col;
    return m;
}

class ValueTableView : public testing::Test {
protected:
    void TearDown() override {
        table->Destroy();
        PumpEvents();
    }

    wxString Text(int row, int col) const { return table->CellText(row, col); }

    // Every cell's text, compared against what it must show.
    void ExpectCells(const std::function<wxString(int row, int col)>& expected) const {
        for (int row = 0; row < kMatrixSize; ++row)
            for (int col = 0; col < kMatrixSize; ++col)
                EXPECT_EQ(Text(row, col), expected(row, col)) << "row " << row << ", column " << col;
    }

    // Records the values on a shown table and brings it up to date.
    void ShowValues(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values) {
        table->UpdateValues(lastCol, lastRow, firstCol, firstRow, values);
        DisplayPacer::FlushNow();
    }

    valuetable* table = new valuetable(nullptr);
};

TEST_F(ValueTableView, IsBuiltHiddenWithHeadersAndEmptyCells) {
    EXPECT_FALSE(table->IsShown());
    EXPECT_EQ(table->GetTitle(), "Value Table");
    // 670 x 480, grown only where the table needs more room: every cell lies inside the window
    // and has room for a four-digit value.
    EXPECT_GE(table->GetSize().x, 670);
    EXPECT_GE(table->GetSize().y, 480);
    NumberTable* cells = table->Table();
    EXPECT_TRUE(wxRect(table->GetClientSize()).Contains(wxRect(cells->GetPosition(), cells->GetSize())));
    EXPECT_TRUE(wxRect(cells->GetClientSize()).Contains(cells->CellRect(kMatrixSize - 1, kMatrixSize - 1)));
    EXPECT_GE(cells->TextRoom(), cells->GetTextExtent("0000").x);
    EXPECT_TRUE(table->HasFlag(wxRESIZE_BORDER));
    for (int i = 0; i < kMatrixSize; ++i) {
        EXPECT_EQ(NumberTable::ColumnHeader(i), wxString::Format("Col%d", i));
        EXPECT_EQ(NumberTable::RowHeader(i), wxString::Format("Row%d", i));
    }
    ExpectCells([](int, int) { return wxString(); });
    EXPECT_EQ(table->CellText(-1, 0), "");
    EXPECT_EQ(table->CellText(0, kMatrixSize), "");
    // The headers come first, and the cells follow each other without overlapping: columns line
    // up (row 7, column 1 once sat apart) and rows stack.
    const wxRect corner = cells->CellRect(-1, -1);
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << col);
            const wxRect cell = cells->CellRect(row, col);
            EXPECT_EQ(cell.x, cells->CellRect(0, col).x);
            EXPECT_EQ(cell.y, cells->CellRect(row, 0).y);
            EXPECT_GT(cell.x, corner.GetRight());
            EXPECT_GT(cell.y, corner.GetBottom());
            if (col > 0) {
                EXPECT_GT(cell.x, cells->CellRect(row, col - 1).GetRight());
            }
            if (row > 0) {
                EXPECT_GT(cell.y, cells->CellRect(row - 1, col).GetBottom());
            }
        }
    }
}

// 1000500 once showed as "10005": a cell never cuts a number, whatever its width.
TEST_F(ValueTableView, EveryNumberFitsItsCell) {
    table->Show(true);
    NumberTable* cells = table->Table();
    for (const int value : {1023, 10005, 1000500, -2147483647 - 1, 2147483647}) {
        SCOPED_TRACE(value);
        ValueMatrix values{};
        for (auto& row : values) row.fill(value);
        ShowValues(10, 10, 1, 1, values);
        // The toolkit sizes the window asynchronously.
        wxString cut;
        const auto allFit = [&] {
            const wxRect frameClient(table->GetClientSize());
            if (!frameClient.Contains(wxRect(cells->GetPosition(), cells->GetSize()))) {
                cut = "the table reaches beyond the window";
                return false;
            }
            const wxRect client(cells->GetClientSize());
            for (int row = 0; row < kMatrixSize; ++row) {
                for (int col = 0; col < kMatrixSize; ++col) {
                    const int needed = cells->GetTextExtent(Text(row, col)).x;
                    if (cells->TextRoom() < needed || !client.Contains(cells->CellRect(row, col))) {
                        cut = wxString::Format("row %d, column %d: %d px for %d px of text", row, col, cells->TextRoom(),
                                               needed);
                        return false;
                    }
                }
            }
            return true;
        };
        EXPECT_TRUE(WaitFor(allFit)) << cut;
    }
}

// The table is resizable and its cells widen with it.
TEST_F(ValueTableView, CellsWidenWithTheWindow) {
    table->Show(true);
    PumpEvents();
    const int before = table->Table()->CellRect(0, 0).width;
    table->SetSize(table->GetSize().x + 300, table->GetSize().y);
    table->Layout();
    EXPECT_GT(table->Table()->CellRect(0, 0).width, before);
}

TEST_F(ValueTableView, FormatsValuesAsAtLeastFourCharactersZeroPaddedAfterTheSign) {
    const struct {
        const char* name;
        int value;
        const char* text;
    } cases[] = {
        {"small", 7, "0007"},       {"ten bits", 1023, "1023"},         {"zero", 0, "0000"},
        {"negative", -5, "-005"},   {"wide", 12345, "12345"},           {"large negative", -1234, "-1234"},
        {"int max", INT_MAX, "2147483647"}, {"int min", INT_MIN, "-2147483648"},
    };
    table->Show(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValueMatrix values{};
        values[4][6] = c.value;
        ShowValues(7, 5, 7, 5, values);
        EXPECT_EQ(Text(4, 6), c.text);
    }
}

TEST_F(ValueTableView, OnlyTheScanRangeChangesAndOtherCellsKeepTheirText) {
    table->Show(true);
    ShowValues(10, 10, 1, 1, Filled(0));
    ExpectCells([](int, int) { return wxString("0000"); });

    // Rows 3 ... 5, columns 1 ... 10 (1-based): matrix rows 2, 3 and 4.
    ShowValues(10, 5, 1, 3, Numbered());
    ExpectCells([](int row, int col) {
        return row >= 2 && row <= 4 ? wxString::Format("%04d", 100 * row + col) : wxString("0000");
    });
}

TEST_F(ValueTableView, EmptyOrOutsideRangesWriteNothing) {
    table->Show(true);
    const struct {
        const char* name;
        int lastCol, lastRow, firstCol, firstRow;
    } ranges[] = {
        {"first column after last", 3, 10, 4, 1},
        {"first row after last", 10, 3, 1, 4},
        {"beyond the matrix", 14, 12, 11, 11},
        {"before the matrix", 0, 0, -5, -5},
        {"extreme bounds", INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.name);
        ShowValues(r.lastCol, r.lastRow, r.firstCol, r.firstRow, Numbered());
        ExpectCells([](int, int) { return wxString(); });
    }
    // A range reaching beyond the matrix is limited to it.
    ShowValues(INT_MAX, INT_MAX, INT_MIN, 10, Numbered());
    ExpectCells([](int row, int col) { return row == 9 ? wxString::Format("%04d", 900 + col) : wxString(); });
}

TEST_F(ValueTableView, HiddenTableShowsTheLatestValuesOnlyOnceShown) {
    table->UpdateValues(10, 10, 1, 1, Filled(3));
    table->UpdateValues(10, 2, 1, 1, Filled(8));
    DisplayPacer::FlushNow();
    EXPECT_EQ(Text(0, 0), "") << "a hidden window's cells are not written";

    table->Show(true);
    ExpectCells([](int row, int) { return wxString(row < 2 ? "0008" : "0003"); });
}

TEST_F(ValueTableView, ShownTableCatchesUpAtTheDisplaysPace) {
    table->Show(true);
    table->UpdateValues(10, 10, 1, 1, Filled(21));
    table->UpdateValues(10, 10, 1, 1, Filled(42));
    EXPECT_EQ(Text(5, 5), "") << "recording leaves the cells alone";
    ASSERT_TRUE(WaitFor([&] { return Text(9, 9) == "0042"; }));
    ExpectCells([](int, int) { return wxString("0042"); });
}

TEST_F(ValueTableView, OnlyCellsWhoseValueChangedAreWritten) {
    table->Show(true);
    ShowValues(10, 10, 1, 1, Filled(5));
    // Marks that stay unless the window writes the cell again.
    table->Table()->SetCellText(1, 1, "mark");
    table->Table()->SetCellText(2, 2, "mark");

    ValueMatrix values = Filled(5);
    values[2][2] = 6;
    ShowValues(10, 10, 1, 1, values);
    EXPECT_EQ(Text(1, 1), "mark");
    EXPECT_EQ(Text(2, 2), "0006");

    // A value that changes and changes back before the screen catches up is not written either.
    table->UpdateValues(10, 10, 1, 1, Filled(9));
    table->UpdateValues(10, 10, 1, 1, values);
    DisplayPacer::FlushNow();
    EXPECT_EQ(Text(1, 1), "mark");
}

TEST_F(ValueTableView, ClosingHidesAndReopeningShowsValuesRecordedMeanwhile) {
    table->Show(true);
    ShowValues(10, 10, 1, 1, Filled(1));
    EXPECT_TRUE(table->Close());
    PumpEvents();
    EXPECT_FALSE(table->IsShown());
    EXPECT_NE(wxTopLevelWindows.Find(table), nullptr) << "closing does not destroy the window";

    table->UpdateValues(10, 10, 1, 1, Filled(77));
    DisplayPacer::FlushNow();
    EXPECT_EQ(Text(0, 0), "0001");
    table->Show(true);
    EXPECT_EQ(Text(0, 0), "0077");
}

// Mouse and key events as the toolkit delivers them to the table. A row or column of -1 is its
// header.
class TableInput {
public:
    explicit TableInput(NumberTable* table) : m_table(table) {}

    void Press(int row, int col, bool shift = false) { Mouse(wxEVT_LEFT_DOWN, Middle(row, col), shift, true); }
    void DragTo(const wxPoint& at) { Mouse(wxEVT_MOTION, at, false, true); }
    void DragTo(int row, int col) { DragTo(Middle(row, col)); }
    void Release(int row, int col) { Mouse(wxEVT_LEFT_UP, Middle(row, col), false, false); }
    void Click(int row, int col, bool shift = false) {
        Press(row, col, shift);
        Release(row, col);
    }
    void Key(int key, int modifiers = wxMOD_NONE) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetEventObject(m_table);
        m_table->ProcessWindowEvent(event);
    }
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_table);
        m_table->ProcessWindowEvent(event);
    }

private:
    wxPoint Middle(int row, int col) const {
        const wxRect area = m_table->CellRect(row, col);
        return area.GetPosition() + area.GetSize() / 2;
    }
    void Mouse(wxEventType type, const wxPoint& at, bool shift, bool leftDown) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetShiftDown(shift);
        event.SetLeftDown(leftDown);
        event.SetEventObject(m_table);
        m_table->ProcessWindowEvent(event);
    }

    NumberTable* m_table;
};

// Cells as 0-based rows first ... last and columns first ... last, inclusive.
CellRange Cells(int firstRow, int lastRow, int firstCol, int lastCol) {
    return CellRange{firstRow, lastRow + 1, firstCol, lastCol + 1};
}

std::string Describe(const CellRange& cells) {
    if (cells.Empty()) return "nothing";
    return "rows " + std::to_string(cells.firstRow) + ".." + std::to_string(cells.endRow - 1) + ", columns " +
           std::to_string(cells.firstCol) + ".." + std::to_string(cells.endCol - 1);
}

TEST_F(ValueTableView, CellsAreSelectedWithTheMouseAndTheKeys) {
    table->Show(true);
    NumberTable* cells = table->Table();
    TableInput input(cells);
    EXPECT_TRUE(cells->Selection().Empty()) << "nothing is selected at first";
    const int last = kMatrixSize - 1;
    const struct {
        const char* name;
        std::function<void()> act;
        CellRange selected;
    } steps[] = {
        {"click", [&] { input.Click(2, 3); }, Cells(2, 2, 3, 3)},
        {"Shift+click extends from the clicked cell", [&] { input.Click(4, 6, true); }, Cells(2, 4, 3, 6)},
        {"Shift+click before it", [&] { input.Click(0, 1, true); }, Cells(0, 2, 1, 3)},
        {"drag", [&] { input.Press(5, 5); input.DragTo(7, 2); input.Release(7, 2); }, Cells(5, 7, 2, 5)},
        {"drag beyond the table", [&] {
             input.Press(8, 8);
             input.DragTo(cells->CellRect(last, last).GetBottomRight() + wxPoint(500, 500));
             input.Release(last, last);
         }, Cells(8, last, 8, last)},
        {"column header", [&] { input.Click(-1, 4); }, Cells(0, last, 4, 4)},
        {"Shift+click on another column header", [&] { input.Click(-1, 6, true); }, Cells(0, last, 4, 6)},
        {"row header", [&] { input.Click(3, -1); }, Cells(3, 3, 0, last)},
        {"drag over row headers", [&] { input.Press(3, -1); input.DragTo(5, -1); input.Release(5, -1); }, Cells(3, 5, 0, last)},
        {"corner", [&] { input.Click(-1, -1); }, Cells(0, last, 0, last)},
        {"click, then Right", [&] { input.Click(4, 4); input.Key(WXK_RIGHT); }, Cells(4, 4, 5, 5)},
        {"Shift+Down twice", [&] { input.Key(WXK_DOWN, wxMOD_SHIFT); input.Key(WXK_DOWN, wxMOD_SHIFT); }, Cells(4, 6, 5, 5)},
        {"Left without Shift moves the current cell alone", [&] { input.Key(WXK_LEFT); }, Cells(6, 6, 4, 4)},
        {"Ctrl+Home", [&] { input.Key(WXK_HOME, wxMOD_CONTROL); }, Cells(0, 0, 0, 0)},
        {"Up and Left at the corner stay", [&] { input.Key(WXK_UP); input.Key(WXK_LEFT); }, Cells(0, 0, 0, 0)},
        {"End", [&] { input.Key(WXK_END); }, Cells(0, 0, last, last)},
        {"Shift+Page Down", [&] { input.Key(WXK_PAGEDOWN, wxMOD_SHIFT); }, Cells(0, last, last, last)},
        {"Ctrl+End, then Right and Down at the corner", [&] {
             input.Key(WXK_END, wxMOD_CONTROL);
             input.Key(WXK_RIGHT);
             input.Key(WXK_DOWN);
         }, Cells(last, last, last, last)},
        {"Home, then Shift+Page Up", [&] { input.Key(WXK_HOME); input.Key(WXK_PAGEUP, wxMOD_SHIFT); }, Cells(0, last, 0, 0)},
        {"Ctrl+A", [&] { input.Click(5, 5); input.Key('A', wxMOD_CONTROL); }, Cells(0, last, 0, last)},
        {"the menu's Select All", [&] { input.Click(5, 5); input.Command(wxID_SELECTALL); }, Cells(0, last, 0, last)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(Describe(cells->Selection()), Describe(step.selected));
    }
    EXPECT_FALSE(cells->HasCapture()) << "the mouse is released after every click and drag";
}

// What the clipboard holds as text; a marker when it holds none.
wxString ClipboardText() {
    wxClipboardLocker clipboard;
    if (!clipboard) return "<clipboard not opened>";
    wxTextDataObject text;
    if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(text)) return "<no text>";
    return text.GetText();
}

void PutOnClipboard(const wxString& text) {
    wxClipboardLocker clipboard;
    ASSERT_FALSE(!clipboard);
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

// Tabs between cells, a line feed between rows; a cell never given a value is an empty field.
TEST_F(ValueTableView, SelectedCellsAreCopiedAsTabSeparatedRows) {
    table->Show(true);
    // Columns 0 ... 6 have values, 7 ... 9 none.
    ShowValues(7, 10, 1, 1, Numbered());
    NumberTable* cells = table->Table();
    TableInput input(cells);
    EXPECT_EQ(cells->SelectionText(), "");
    EXPECT_FALSE(cells->CopySelection()) << "nothing selected, nothing copied";

    cells->Select(2, 4, 3, 6);
    EXPECT_EQ(cells->SelectionText(), "0204\t0205\t0206\n0304\t0305\t0306");
    cells->Select(5, 8, 5, 5);
    EXPECT_EQ(cells->SelectionText(), "0505\t0506\t\t");
    cells->Select(9, 9, 9, 9);
    EXPECT_EQ(cells->SelectionText(), "");
    // Whole columns start with a line of their headings; the whole table has both headings.
    cells->Select(0, 5, 9, 6);
    EXPECT_EQ(cells->SelectionText(),
              "Col5\tCol6\n0005\t0006\n0105\t0106\n0205\t0206\n0305\t0306\n0405\t0406\n"
              "0505\t0506\n0605\t0606\n0705\t0706\n0805\t0806\n0905\t0906");
    cells->SelectAll();
    const wxArrayString all = wxSplit(cells->SelectionText(), '\n', '\0');
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(all[0], "\tCol0\tCol1\tCol2\tCol3\tCol4\tCol5\tCol6\tCol7\tCol8\tCol9");
    EXPECT_EQ(all[1], "Row0\t0000\t0001\t0002\t0003\t0004\t0005\t0006\t\t\t");
    EXPECT_EQ(all[10], "Row9\t0900\t0901\t0902\t0903\t0904\t0905\t0906\t\t\t");

    const struct {
        const char* name;
        std::function<void()> copy;
    } ways[] = {
        {"Ctrl+C", [&] { input.Key('C', wxMOD_CONTROL); }},
        {"Ctrl+Insert", [&] { input.Key(WXK_INSERT, wxMOD_CONTROL); }},
        {"the menu's Copy", [&] { input.Command(wxID_COPY); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        cells->Select(1, 0, 8, kMatrixSize - 1);
        PutOnClipboard("stale");
        way.copy();
        // What a spreadsheet reads from the clipboard: 8 whole rows, each its heading and 10
        // fields, each the text shown.
        const wxArrayString rows = wxSplit(ClipboardText(), '\n', '\0');
        ASSERT_EQ(rows.size(), 8u) << ClipboardText();
        for (int row = 0; row < 8; ++row) {
            const wxArrayString fields = wxSplit(rows[row], '\t', '\0');
            ASSERT_EQ(fields.size(), static_cast<size_t>(kMatrixSize + 1)) << rows[row];
            EXPECT_EQ(fields[0], wxString::Format("Row%d", row + 1));
            for (int col = 0; col < kMatrixSize; ++col) {
                EXPECT_EQ(fields[col + 1], Text(row + 1, col)) << "row " << row + 1 << ", column " << col;
            }
        }
        EXPECT_EQ(rows[0].BeforeFirst('\t'), "Row1");
        EXPECT_EQ(rows[7].AfterLast('\t'), "");
    }
}

// The keys pressed for real (XTest), so that the table takes the focus and the keys from the
// toolkit as a user's.
TEST_F(ValueTableView, CellsSelectedAndCopiedByKeyboard) {
    table->Show(true);
    table->Raise();
    ShowValues(10, 10, 1, 1, Numbered());
    NumberTable* cells = table->Table();
    EXPECT_TRUE(cells->AcceptsFocusFromKeyboard());
    cells->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return cells->HasFocus(); }));
    PutOnClipboard("stale");
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_RIGHT);
    EXPECT_TRUE(WaitFor([&] { return cells->Selection() == Cells(0, 0, 1, 1); })) << Describe(cells->Selection());
    keyboard.Char(WXK_DOWN, wxMOD_SHIFT);
    EXPECT_TRUE(WaitFor([&] { return cells->Selection() == Cells(0, 1, 1, 1); })) << Describe(cells->Selection());
    keyboard.Char('c', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return ClipboardText() == "0001\n0101"; })) << ClipboardText();
}

// The pixels of an area of the table as the screen shows them.
wxImage ScreenArea(NumberTable* cells, const wxRect& area) {
    const wxImage screen = ScreenPixels(*cells);
    if (!screen.IsOk() || !wxRect(screen.GetSize()).Contains(area)) return wxImage();
    return screen.GetSubImage(area);
}

bool SamePixels(const wxImage& a, const wxImage& b) {
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

// A value that changes is painted: the changed cell comes to look exactly like a cell that showed
// the new value all along.
TEST_F(ValueTableView, ANewValueReachesTheScreen) {
    table->Move(0, 0);
    table->Show(true);
    table->Raise();
    NumberTable* cells = table->Table();
    ValueMatrix values = Filled(1000);
    values[1][1] = 9999;
    ShowValues(10, 10, 1, 1, values);
    const auto cell = [&](int row, int col) { return ScreenArea(cells, cells->CellRect(row, col)); };
    ASSERT_TRUE(WaitFor([&] {
        const wxImage changing = cell(5, 5);
        return SamePixels(changing, cell(5, 6)) && !SamePixels(changing, cell(1, 1));
    })) << "the first values never showed";

    values[5][5] = 9999;
    ShowValues(10, 10, 1, 1, values);
    EXPECT_TRUE(WaitFor([&] { return SamePixels(cell(5, 5), cell(1, 1)); })) << "the new value never showed";
    EXPECT_FALSE(SamePixels(cell(5, 6), cell(1, 1))) << "the cell beside it still shows its own value";
}

// The strongest contrast between a pixel of the area and the pixel near its top left corner,
// which lies on the area's background.
double TextContrast(const wxImage& area) {
    if (!area.IsOk()) return 0;
    const wxColour background = ScreenPixel(area, 3, 3);
    double best = 1;
    for (int y = 0; y < area.GetHeight(); ++y) {
        for (int x = 0; x < area.GetWidth(); ++x) best = std::max(best, ContrastRatio(ScreenPixel(area, x, y), background));
    }
    return best;
}

// Runs in the light theme and again in a dark one (see tests/CMakeLists.txt): what the screen
// shows of each kind of text reaches 4.5 : 1 on its own background.
TEST_F(ValueTableView, CellsHeadersAndSelectionAreReadable) {
    table->Move(0, 0);
    table->Show(true);
    table->Raise();
    NumberTable* cells = table->Table();
    ShowValues(10, 10, 1, 1, Filled(8888));
    cells->Select(3, 3, 4, 4);
    const struct {
        const char* name;
        int row;
        int col;
    } texts[] = {
        {"cell", 6, 6}, {"selected cell", 4, 4}, {"column header", -1, 4}, {"row header", 6, -1},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.name);
        double contrast = 0;
        EXPECT_TRUE(WaitFor([&] {
            contrast = TextContrast(ScreenArea(cells, cells->CellRect(text.row, text.col)));
            return contrast >= 4.5;
        })) << contrast;
    }
}

}  // namespace
