// The "Value Table" window: layout, formatting, scan ranges, and how recorded values reach the
// fields (at the display's pace while shown, at once when shown again, never while hidden).
#include <climits>
#include <functional>

#include <gtest/gtest.h>

#include "gui_test_support.h"
#include "views/display_pacer.h"
#include "views/valuetable.h"

namespace {

ValueMatrix Filled(int value) {
    ValueMatrix m;
    for (auto& row : m) row.fill(value);
    return m;
}

// Each cell holds 100 * row + column, so that every field's text tells where it came from.
ValueMatrix Numbered() {
    ValueMatrix m;
    for (int row = 0; row < kMatrixSize; ++row)
        for (int col = 0; col < kMatrixSize; ++col) m[row][col] = 100 * row + col;
    return m;
}

// The layout's members, reachable from the tests.
class TestTable : public valuetable {
public:
    using valuetable::valuetable;
    using frame_valuetable::m_staticTextCol;
    using frame_valuetable::m_staticTextCorner;
    using frame_valuetable::m_staticTextRow;
    using frame_valuetable::m_textValue;
};

class ValueTableView : public testing::Test {
protected:
    void TearDown() override {
        table->Destroy();
        PumpEvents();
    }

    wxString Text(int row, int col) const { return table->ValueField(row, col)->GetValue(); }

    // Every field's text, compared against what it must show.
    void ExpectFields(const std::function<wxString(int row, int col)>& expected) const {
        for (int row = 0; row < kMatrixSize; ++row)
            for (int col = 0; col < kMatrixSize; ++col)
                EXPECT_EQ(Text(row, col), expected(row, col)) << "row " << row << ", column " << col;
    }

    // Records the values on a shown table and brings it up to date.
    void ShowValues(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values) {
        table->UpdateValues(lastCol, lastRow, firstCol, firstRow, values);
        DisplayPacer::FlushNow();
    }

    TestTable* table = new TestTable(nullptr);
};

TEST_F(ValueTableView, IsBuiltHiddenWithHeadersAndEmptyReadOnlyFields) {
    EXPECT_FALSE(table->IsShown());
    EXPECT_EQ(table->GetTitle(), "Value Table");
    // 670 x 480, grown only where the toolkit's controls need more room: every field lies inside
    // the window and shows a four-digit value whole.
    EXPECT_GE(table->GetSize().x, 670);
    EXPECT_GE(table->GetSize().y, 480);
    const wxRect client(table->GetClientSize());
    wxTextCtrl* last = table->ValueField(kMatrixSize - 1, kMatrixSize - 1);
    EXPECT_TRUE(client.Contains(wxRect(last->GetPosition(), last->GetSize())));
    EXPECT_GE(last->GetClientSize().x, last->GetTextExtent("0000").x);
    EXPECT_TRUE(table->HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(table->m_staticTextCorner->GetLabel(), "");
    for (int i = 0; i < kMatrixSize; ++i) {
        EXPECT_EQ(table->m_staticTextCol[i]->GetLabel(), wxString::Format("Col%d", i));
        EXPECT_EQ(table->m_staticTextRow[i]->GetLabel(), wxString::Format("Row%d", i));
    }
    ExpectFields([](int, int) { return wxString(); });
    EXPECT_FALSE(table->ValueField(3, 4)->IsEditable());
    EXPECT_EQ(table->ValueField(-1, 0), nullptr);
    EXPECT_EQ(table->ValueField(0, kMatrixSize), nullptr);
    // Every column of fields lines up (row 7, column 1 once sat apart).
    for (int col = 0; col < kMatrixSize; ++col) {
        for (int row = 1; row < kMatrixSize; ++row) {
            EXPECT_EQ(table->m_textValue[row][col]->GetPosition().x, table->m_textValue[0][col]->GetPosition().x)
                << "row " << row << ", column " << col;
        }
    }
}

// 1000500 once showed as "10005": a field never cuts a number, whatever its width.
TEST_F(ValueTableView, EveryNumberFitsItsField) {
    table->Show(true);
    for (const int value : {1023, 1000500, -2147483647 - 1, 2147483647}) {
        SCOPED_TRACE(value);
        ValueMatrix values{};
        for (auto& row : values) row.fill(value);
        ShowValues(10, 10, 1, 1, values);
        // The toolkit sizes the window and its fields asynchronously.
        wxString cut;
        const auto allFit = [&] {
            const wxRect client(table->GetClientSize());
            for (int row = 0; row < kMatrixSize; ++row) {
                for (int col = 0; col < kMatrixSize; ++col) {
                    wxTextCtrl* field = table->ValueField(row, col);
                    const int needed = field->GetTextExtent(field->GetValue()).x;
                    if (field->GetClientSize().x < needed || !client.Contains(wxRect(field->GetPosition(), field->GetSize()))) {
                        cut = wxString::Format("row %d, column %d: %d px for %d px of text", row, col,
                                               field->GetClientSize().x, needed);
                        return false;
                    }
                }
            }
            return true;
        };
        EXPECT_TRUE(WaitFor(allFit)) << cut;
    }
}

// The table is resizable and its fields widen with it.
TEST_F(ValueTableView, FieldsWidenWithTheWindow) {
    table->Show(true);
    PumpEvents();
    const int before = table->ValueField(0, 0)->GetSize().x;
    table->SetSize(table->GetSize().x + 300, table->GetSize().y);
    table->Layout();
    EXPECT_GT(table->ValueField(0, 0)->GetSize().x, before);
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

TEST_F(ValueTableView, OnlyTheScanRangeChangesAndOtherFieldsKeepTheirText) {
    table->Show(true);
    ShowValues(10, 10, 1, 1, Filled(0));
    ExpectFields([](int, int) { return wxString("0000"); });

    // Rows 3 ... 5, columns 1 ... 10 (1-based): matrix rows 2, 3 and 4.
    ShowValues(10, 5, 1, 3, Numbered());
    ExpectFields([](int row, int col) {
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
        ExpectFields([](int, int) { return wxString(); });
    }
    // A range reaching beyond the matrix is limited to it.
    ShowValues(INT_MAX, INT_MAX, INT_MIN, 10, Numbered());
    ExpectFields([](int row, int col) { return row == 9 ? wxString::Format("%04d", 900 + col) : wxString(); });
}

TEST_F(ValueTableView, HiddenTableShowsTheLatestValuesOnlyOnceShown) {
    table->UpdateValues(10, 10, 1, 1, Filled(3));
    table->UpdateValues(10, 2, 1, 1, Filled(8));
    DisplayPacer::FlushNow();
    EXPECT_EQ(Text(0, 0), "") << "a hidden window's fields are not written";

    table->Show(true);
    ExpectFields([](int row, int) { return wxString(row < 2 ? "0008" : "0003"); });
}

TEST_F(ValueTableView, ShownTableCatchesUpAtTheDisplaysPace) {
    table->Show(true);
    table->UpdateValues(10, 10, 1, 1, Filled(21));
    table->UpdateValues(10, 10, 1, 1, Filled(42));
    EXPECT_EQ(Text(5, 5), "") << "recording leaves the fields alone";
    ASSERT_TRUE(WaitFor([&] { return Text(9, 9) == "0042"; }));
    ExpectFields([](int, int) { return wxString("0042"); });
}

TEST_F(ValueTableView, OnlyFieldsWhoseValueChangedAreWritten) {
    table->Show(true);
    ShowValues(10, 10, 1, 1, Filled(5));
    // Marks that stay unless the table writes the field again.
    table->ValueField(1, 1)->ChangeValue("mark");
    table->ValueField(2, 2)->ChangeValue("mark");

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

}  // namespace
