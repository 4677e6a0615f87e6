// The "Strip Chart" window: every measured frame of a cell in its trace, never a frame whose scan
// range lacks the cell, the plot's rows and columns, Pause, the cursor readout, the CSV file, the
// theme and the keyboard; and the cells chosen by a click in the value grid.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include "contrast.h"
#include "controller_fixture.h"
#include "engine/frame_history.h"
#include "gui_test_support.h"
#include "ui/ids.h"
#include "views/display_hub.h"
#include "views/display_pacer.h"
#include "ui/number_table.h"
#include "views/strip_chart.h"
#include "views/valuetable.h"
#include "views/valuegrid.h"

namespace {

using std::chrono::milliseconds;

const EngineClock::time_point kStart = EngineClock::time_point(std::chrono::hours(1));

// Each cell's raw value tells the cell: offset + 10 * row + column.
ValueMatrix Numbered(int offset) {
    ValueMatrix m;
    for (int row = 0; row < kMatrixSize; ++row)
        for (int col = 0; col < kMatrixSize; ++col) m[row][col] = offset + 10 * row + col;
    return m;
}

ValueMatrix Filled(int value) {
    ValueMatrix m;
    for (auto& row : m) row.fill(value);
    return m;
}

// A scan range, 1-based and inclusive as the registers hold it.
RegisterSet Range(int firstRow, int lastRow, int firstCol, int lastCol) {
    RegisterSet r;
    r.ROWSTART = firstRow;
    r.ROWEND = lastRow;
    r.COLSTART = firstCol;
    r.COLEND = lastCol;
    return r;
}

// A frame read ms after the start: its raw values as given, display 1000 and baseline 2000 above.
MeasuredFrame Frame(double ms, const ValueMatrix& raw, const RegisterSet& registers = RegisterSet{}) {
    MeasuredFrame frame;
    frame.readAt =
        kStart + std::chrono::duration_cast<EngineClock::duration>(std::chrono::duration<double, std::milli>(ms));
    frame.registers = registers;
    frame.raw = raw;
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            frame.display[row][col] = raw[row][col] + 1000;
            frame.baseline[row][col] = raw[row][col] + 2000;
        }
    }
    return frame;
}

wxImage Render(const wxSize& size, const std::function<void(wxDC&)>& paint) {
    wxBitmap bitmap(size, 24);
    {
        wxMemoryDC dc(bitmap);
        paint(dc);
    }
    return bitmap.ConvertToImage();
}

wxColour Pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

bool SameImage(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
}

// The window's controls, reachable from the tests.
class TestStripChart : public stripchart {
public:
    using stripchart::stripchart;
    using frame_stripchart::m_buttonAdd, frame_stripchart::m_buttonRemove, frame_stripchart::m_buttonSave,
        frame_stripchart::m_checkAutoScale, frame_stripchart::m_choiceCol, frame_stripchart::m_choiceQuantity,
        frame_stripchart::m_choiceRow, frame_stripchart::m_listTraces, frame_stripchart::m_panel,
        frame_stripchart::m_spinSpan, frame_stripchart::m_staticTextHistory, frame_stripchart::m_staticTextNote,
        frame_stripchart::m_staticTextReadout, frame_stripchart::m_textMax, frame_stripchart::m_textMin,
        frame_stripchart::m_togglePause;
};

class StripChartView : public testing::Test {
protected:
    // A history of its own, smaller than the engine's: 4096 frames, about 4 s at 1000 frames/s.
    static constexpr std::size_t kCapacity = 4096;

    void SetUp() override {
        chart->ReadFrom(history);
        chart->Show(true);
        PumpEvents();
    }
    void TearDown() override {
        chart->Destroy();
        PumpEvents();
    }

    // Adds frames and tells the chart, as the display hub does.
    void Measure(const MeasuredFrame& frame) {
        history.Add(frame);
        chart->FramesMeasured();
    }

    // Brings the chart up to date now.
    void Flush() const { DisplayPacer::FlushNow(); }

    const Trace& TraceAt(int index) const { return chart->Traces().Traces().at(index); }

    wxImage Picture() const {
        return Render(chart->Canvas()->GetClientSize(), [this](wxDC& dc) { chart->PaintPicture(dc); });
    }
    wxRect Plot() const { return chart->PlotArea(chart->Canvas()->GetClientSize()); }

    // Operates a control as the user does: the toolkit sends its event.
    void Press(wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
    void Toggle(bool down) {
        chart->m_togglePause->SetValue(down);
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, chart->m_togglePause->GetId());
        event.SetEventObject(chart->m_togglePause);
        event.SetInt(down ? 1 : 0);
        chart->m_togglePause->ProcessWindowEvent(event);
    }
    void Choose(wxChoice* choice, int selection) {
        choice->SetSelection(selection);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(selection);
        choice->ProcessWindowEvent(event);
    }
    void SetSpan(int seconds) {
        chart->m_spinSpan->SetValue(seconds);
        wxSpinEvent event(wxEVT_SPINCTRL, chart->m_spinSpan->GetId());
        event.SetEventObject(chart->m_spinSpan);
        event.SetPosition(seconds);
        chart->m_spinSpan->ProcessWindowEvent(event);
    }
    void MoveMouseTo(int x, int y) {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(wxPoint(x, y));
        motion.SetEventObject(chart->Canvas());
        chart->Canvas()->ProcessWindowEvent(motion);
    }
    // The canvas column that shows the moment the given seconds before the newest frame.
    int ColumnOf(double secondsBeforeNewest, double spanSeconds) const {
        const wxRect plot = Plot();
        return plot.x + static_cast<int>((spanSeconds - secondsBeforeNewest) / spanSeconds * plot.width);
    }

    FrameHistory history{kCapacity};
    TestStripChart* chart = new TestStripChart(nullptr);
};

// The chart reads the history itself: every frame measured is a sample, not only those a window
// showed, and a cell added later takes the frames the history still holds.
TEST_F(StripChartView, EveryFrameInTheHistoryBecomesASampleOfTheCellInOrder) {
    constexpr int kBefore = 2500;
    for (int i = 0; i < kBefore; ++i) history.Add(Frame(i, Numbered(i % 50)));
    ASSERT_TRUE(chart->AddTrace(3, 5));
    Flush();
    ASSERT_EQ(TraceAt(0).samples.size(), static_cast<std::size_t>(kBefore));

    for (int i = kBefore; i < kBefore + 37; ++i) Measure(Frame(i, Numbered(i % 50)));
    Flush();
    const Trace& trace = TraceAt(0);
    ASSERT_EQ(trace.samples.size(), static_cast<std::size_t>(kBefore + 37));
    for (int i = 0; i < kBefore + 37; ++i) {
        const TraceSample& sample = trace.samples[i];
        ASSERT_EQ(sample.sequence, static_cast<std::uint64_t>(i + 1));
        ASSERT_EQ(sample.readAt, kStart + milliseconds(i));
        ASSERT_EQ(sample.raw, i % 50 + 35) << "the value of cell (3, 5), no other";
        ASSERT_EQ(sample.display, i % 50 + 1035);
        ASSERT_EQ(sample.baseline, i % 50 + 2035);
    }
}

// A frame whose scan range does not hold the cell gives its trace nothing: no value is ever
// shown under another cell.
TEST(StripTracesRange, AFrameGivesASampleOnlyToTheCellsOfItsScanRange) {
    const struct {
        const char* name;
        RegisterSet registers;
        int row, col;
        bool taken;
    } cases[] = {
        {"full range, last cell", Range(1, 10, 1, 10), 9, 9, true},
        {"rows 1..5: the fifth row", Range(1, 5, 1, 10), 4, 0, true},
        {"rows 1..5: the sixth row", Range(1, 5, 1, 10), 5, 0, false},
        {"columns from 3: the third", Range(1, 10, 3, 10), 0, 2, true},
        {"columns from 3: the second", Range(1, 10, 3, 10), 0, 1, false},
        {"a single cell", Range(7, 7, 4, 4), 6, 3, true},
        {"beside the single cell", Range(7, 7, 4, 4), 6, 4, false},
        {"an empty range", Range(1, 10, 6, 5), 0, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StripTraces traces;
        ASSERT_EQ(traces.Add(c.row, c.col), StripTraces::Added::Yes);
        MeasuredFrame frame = Frame(0, Numbered(0), c.registers);
        frame.sequence = 1;
        traces.Take({frame}, std::numeric_limits<std::uint64_t>::max());
        const auto& samples = traces.Traces()[0].samples;
        ASSERT_EQ(samples.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(samples[0].raw, 10 * c.row + c.col);
        }
    }
}

// Where frames lacked the cell the line breaks: the columns after the gap are not joined to those
// before it.
TEST(StripTracesRange, TheLineBreaksWhereFramesLackedTheCell) {
    StripTraces traces;
    ASSERT_EQ(traces.Add(3, 3), StripTraces::Added::Yes);
    std::vector<MeasuredFrame> frames;
    for (int i = 1; i <= 8; ++i) {
        // Frames 4 and 5 scan rows 1..2 only.
        frames.push_back(Frame(i, Filled(100 * i), i == 4 || i == 5 ? Range(1, 2, 1, 10) : Range(1, 10, 1, 10)));
        frames.back().sequence = static_cast<std::uint64_t>(i);
    }
    traces.Take(frames, std::numeric_limits<std::uint64_t>::max());
    // 16 columns over 8 ms: frame i at column 2 i, the last in the last column.
    std::vector<ColumnExtent> columns;
    traces.Columns(0, TraceQuantity::Raw, kStart + milliseconds(8), milliseconds(8), 16, columns);
    std::vector<int> at;
    std::vector<int> values;
    std::vector<bool> joined;
    for (const ColumnExtent& column : columns) {
        at.push_back(column.column);
        values.push_back(column.first);
        joined.push_back(column.joined);
    }
    EXPECT_EQ(at, (std::vector<int>{2, 4, 6, 12, 14, 15}));
    EXPECT_EQ(values, (std::vector<int>{100, 200, 300, 600, 700, 800}));
    EXPECT_EQ(joined, (std::vector<bool>{false, true, true, false, true, true}));
}

// Many frames in one pixel column: the column spans their lowest to their highest value, so that
// a spike of one frame shows; it starts at the first and ends at the last.
TEST(StripTracesColumns, AColumnSpansItsFramesLowestToHighest) {
    StripTraces traces;
    ASSERT_EQ(traces.Add(0, 0), StripTraces::Added::Yes);
    std::vector<MeasuredFrame> frames;
    const int values[] = {500, 502, 499, 900, 501, 120, 503, 498, 500, 505};
    for (int i = 0; i < 10; ++i) {
        frames.push_back(Frame(i + 0.5, Filled(values[i])));
        frames.back().sequence = static_cast<std::uint64_t>(i + 1);
    }
    traces.Take(frames, std::numeric_limits<std::uint64_t>::max());
    std::vector<ColumnExtent> columns;
    // Two columns over 10 ms: frames 0..4 in the first, 5..9 in the second.
    traces.Columns(0, TraceQuantity::Raw, kStart + milliseconds(10), milliseconds(10), 2, columns);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].first, 500);
    EXPECT_EQ(columns[0].low, 499);
    EXPECT_EQ(columns[0].high, 900);
    EXPECT_EQ(columns[0].last, 501);
    EXPECT_EQ(columns[1].first, 120);
    EXPECT_EQ(columns[1].low, 120);
    EXPECT_EQ(columns[1].high, 505);
    EXPECT_EQ(columns[1].last, 505);
    EXPECT_TRUE(columns[1].joined);
}

// With a fixed scale the plot's top row shows Max, its bottom row Min, and a flat trace lies on
// the row of its value.
TEST_F(StripChartView, AFlatTraceLiesOnTheRowOfItsValueOnAFixedScale) {
    chart->m_textMin->SetValue("0");
    chart->m_textMax->SetValue("1000");
    EXPECT_FALSE(chart->m_checkAutoScale->GetValue()) << "a scale typed in is fixed";
    ValueMatrix values = Filled(0);
    values[0][0] = 1000;
    values[0][1] = 0;
    values[0][2] = 500;
    values[0][3] = 100;
    for (int i = 0; i <= 600; ++i) Measure(Frame(5 * i, values));
    for (int col = 0; col < 4; ++col) ASSERT_TRUE(chart->AddTrace(0, col));
    Flush();

    const wxRect plot = Plot();
    ASSERT_GT(plot.height, 100);
    const wxImage image = Picture();
    const struct {
        const char* name;
        int slot;
        int row;  // of the canvas
    } cases[] = {
        {"Max on the top row", 0, plot.GetTop()},
        {"Min on the bottom row", 1, plot.GetBottom()},
        {"half way", 2, (plot.GetTop() + plot.GetBottom()) / 2},
        {"a tenth up", 3, plot.GetBottom() - (plot.GetBottom() - plot.GetTop()) / 10},
    };
    // The frames cover the last 3 s of the 10 s span.
    const int x = plot.GetRight() - plot.width / 10;
    const wxColour background = stripchart::PlotBackground();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxColour colour = stripchart::TraceColour(c.slot, background);
        const auto drawnAt = [&](int y) {
            return y >= plot.GetTop() && y <= plot.GetBottom() && Pixel(image, x, y) == colour;
        };
        EXPECT_TRUE(drawnAt(c.row - 1) || drawnAt(c.row) || drawnAt(c.row + 1));
        for (int off : {-5, -4, 4, 5}) EXPECT_FALSE(drawnAt(c.row + off)) << "row " << c.row + off;
        // Left of the first frame nothing is drawn.
        EXPECT_NE(Pixel(image, plot.x + plot.width / 2, c.row), colour);
    }
}

// The automatic scale fits the values within the span, with a little room, and leaves out what
// lies before it.
TEST_F(StripChartView, TheAutomaticScaleFitsTheValuesOfTheSpan) {
    ValueMatrix values = Filled(500);
    values[1][1] = 100;
    values[2][2] = 900;
    for (int i = 0; i <= 200; ++i) {
        ValueMatrix frame = values;
        // A spike 18 s before the newest frame.
        if (i == 20) frame[1][1] = 5000;
        Measure(Frame(100 * i, frame));
    }
    ASSERT_TRUE(chart->AddTrace(1, 1));
    ASSERT_TRUE(chart->AddTrace(2, 2));
    Flush();
    ASSERT_TRUE(chart->m_checkAutoScale->GetValue());
    PlotScale scale = chart->Scale();
    EXPECT_LE(scale.low, 100);
    EXPECT_GE(scale.high, 900);
    EXPECT_LT(scale.high - scale.low, 900) << "no more than a little room";
    SetSpan(20);
    scale = chart->Scale();
    EXPECT_GE(scale.high, 5000) << "the spike lies within 20 s";

    // A flat trace gets some height: it lies inside the plot, not on its edge.
    chart->RemoveTrace(0);
    chart->RemoveTrace(0);
    ASSERT_TRUE(chart->AddTrace(0, 0));
    Flush();
    scale = chart->Scale();
    EXPECT_LT(scale.low, 500);
    EXPECT_GT(scale.high, 500);
}

TEST_F(StripChartView, ANinthCellIsRefusedWithANoteAndOneCellIsChartedOnce) {
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(chart->AddTrace(i, 9 - i)) << i;
    EXPECT_EQ(chart->m_listTraces->GetCount(), 8u);
    EXPECT_EQ(chart->m_listTraces->GetString(0), "R0 C9");

    EXPECT_FALSE(chart->AddTrace(9, 9));
    EXPECT_EQ(chart->Traces().Traces().size(), 8u);
    EXPECT_TRUE(chart->NoteText().Contains("At most 8"))
        << chart->NoteText();
    EXPECT_TRUE(chart->NoteText().Contains("R9 C9"));

    // The Add button and the list work alike.
    Choose(chart->m_choiceRow, 2);
    Choose(chart->m_choiceCol, 7);
    Press(chart->m_buttonAdd);
    EXPECT_TRUE(chart->NoteText().Contains("R2 C7 is charted already"));
    chart->m_listTraces->SetSelection(2);
    Press(chart->m_buttonRemove);
    EXPECT_EQ(chart->m_listTraces->GetCount(), 7u);
    Choose(chart->m_choiceRow, 9);
    Choose(chart->m_choiceCol, 9);
    Press(chart->m_buttonAdd);
    ASSERT_EQ(chart->Traces().Traces().size(), 8u);
    EXPECT_EQ(chart->m_listTraces->GetString(7), "R9 C9");
    // The new trace takes the colour the removed one left; the others keep theirs.
    EXPECT_EQ(TraceAt(7).slot, 2);
    EXPECT_EQ(TraceAt(2).slot, 3);

    for (const auto& [row, col] : {std::pair{-1, 0}, {0, 10}, {INT_MIN, INT_MAX}}) {
        EXPECT_FALSE(chart->AddTrace(row, col));
    }
}

// At the window's default size, eight traces: every legend entry lies whole on the canvas above
// the plot, none over another; Min and Max show the automatic scale in use; the pause note is
// whole, wrapped to the window's width.
TEST_F(StripChartView, AtTheDefaultSizeEveryLegendEntryTheScaleAndTheNoteAreReadable) {
    for (int i = 0; i <= 100; ++i) {
        ValueMatrix frame = Filled(600);
        frame[9][9] = 560 + i;
        frame[0][0] = 745;
        Measure(Frame(10 * i, frame));
    }
    const int cells[8][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {8, 8}, {9, 9}};
    for (const auto& cell : cells) ASSERT_TRUE(chart->AddTrace(cell[0], cell[1]));
    Flush();
    chart->Canvas()->Refresh();
    chart->Canvas()->Update();
    PumpEvents();

    const wxSize canvas = chart->Canvas()->GetClientSize();
    const std::vector<wxRect> legend = chart->LegendEntries(canvas);
    ASSERT_EQ(legend.size(), 8u);
    for (std::size_t index = 0; index < legend.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(wxRect(canvas).Contains(legend[index])) << legend[index].x << "," << legend[index].y << " "
                                                             << legend[index].width << " of " << canvas.x;
        EXPECT_LT(legend[index].GetBottom(), Plot().y);
        for (std::size_t other = 0; other < index; ++other) EXPECT_FALSE(legend[index].Intersects(legend[other]));
    }

    ASSERT_TRUE(chart->m_checkAutoScale->GetValue());
    long low = 0, high = 0;
    ASSERT_TRUE(chart->m_textMin->GetValue().ToLong(&low)) << chart->m_textMin->GetValue();
    ASSERT_TRUE(chart->m_textMax->GetValue().ToLong(&high)) << chart->m_textMax->GetValue();
    EXPECT_LE(low, 560);
    EXPECT_GT(low, 500) << "the scale in use, not 0";
    EXPECT_GE(high, 745);
    EXPECT_LT(high, 800) << "the scale in use, not 1023";
    // Turned off, the automatic scale stays as Min and Max showed it.
    chart->m_checkAutoScale->SetValue(false);
    wxCommandEvent untick(wxEVT_CHECKBOX, chart->m_checkAutoScale->GetId());
    untick.SetEventObject(chart->m_checkAutoScale);
    chart->m_checkAutoScale->ProcessWindowEvent(untick);
    EXPECT_EQ(chart->Scale().low, low);
    EXPECT_EQ(chart->Scale().high, high);

    Toggle(true);
    PumpEvents();
    const wxString note = chart->m_staticTextNote->GetLabel();
    wxString joined = note;
    joined.Replace("\n", " ");
    EXPECT_EQ(joined, chart->NoteText()) << "the whole note, wrapped at spaces";
    wxClientDC dc(chart->m_staticTextNote);
    dc.SetFont(chart->m_staticTextNote->GetFont());
    const wxSize room = chart->m_staticTextNote->GetClientSize();
    wxCoord width = 0, height = 0;
    dc.GetMultiLineTextExtent(note, &width, &height);
    EXPECT_LE(width, room.x) << note;
    EXPECT_LE(height, room.y) << note;
    Toggle(false);
}

// Pause holds the picture while the engine goes on measuring; Pause again shows the frames
// measured meanwhile, as far as the history holds them.
TEST_F(StripChartView, PauseHoldsThePictureWhileFramesComeAndResumeCatchesUp) {
    ASSERT_TRUE(chart->AddTrace(2, 2));
    for (int i = 0; i < 100; ++i) Measure(Frame(10 * i, Filled(300 + i)));
    Flush();
    ASSERT_EQ(TraceAt(0).samples.size(), 100u);
    const wxImage before = Picture();

    Toggle(true);
    for (int i = 100; i < 200; ++i) Measure(Frame(10 * i, Filled(900 - i)));
    Flush();
    EXPECT_EQ(TraceAt(0).samples.size(), 100u);
    EXPECT_EQ(chart->Traces().NewestSequence(), 100u);
    EXPECT_TRUE(SameImage(Picture(), before)) << "the picture holds";
    // A cell added while paused fills in up to the pause.
    ASSERT_TRUE(chart->AddTrace(4, 4));
    Flush();
    EXPECT_EQ(TraceAt(1).samples.size(), 100u);
    EXPECT_EQ(TraceAt(1).samples.back().raw, 399);

    Toggle(false);
    Flush();
    EXPECT_EQ(TraceAt(0).samples.size(), 200u);
    EXPECT_EQ(TraceAt(1).samples.size(), 200u);
    EXPECT_EQ(TraceAt(0).samples.back().raw, 701);
    EXPECT_FALSE(SameImage(Picture(), before));
}

// The mouse over the plot shows the time under it and each trace's value then; where a trace's
// cell was outside the scan range it has none.
TEST_F(StripChartView, TheCursorReadoutShowsTheValueAtTheTimeUnderTheMouse) {
    // 10 s of frames 10 ms apart: 100 before 5 s, 700 from then on. Row 2 is outside the scan
    // range from 4 s to 6 s.
    for (int i = 0; i <= 1000; ++i) {
        const int ms = 10 * i;
        const RegisterSet range = ms >= 4000 && ms <= 6000 ? Range(1, 2, 1, 10) : Range(1, 10, 1, 10);
        Measure(Frame(ms, Filled(ms < 5000 ? 100 : 700), range));
    }
    ASSERT_TRUE(chart->AddTrace(1, 1));
    ASSERT_TRUE(chart->AddTrace(2, 2));
    Flush();

    const wxRect plot = Plot();
    const double column = 10.0 / plot.width;
    const struct {
        const char* name;
        double before;  // seconds before the newest frame
        const char* values;
    } cases[] = {
        {"early", 7.5, "R1 C1: 100    R2 C2: 100"},
        {"late", 2.5, "R1 C1: 700    R2 C2: 700"},
        {"row 2 outside the range", 4.8, "R1 C1: 700    R2 C2: n/a"},
        {"the newest frame", 0, "R1 C1: 700    R2 C2: 700"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MoveMouseTo(std::min(ColumnOf(c.before, 10), plot.GetRight()), plot.y + plot.height / 2);
        const wxString readout = chart->m_staticTextReadout->GetLabelText();
        double seconds = 0;
        ASSERT_TRUE(readout.BeforeFirst(' ').ToCDouble(&seconds)) << readout;
        EXPECT_NEAR(seconds, -c.before, column) << readout;
        EXPECT_TRUE(readout.EndsWith(c.values)) << readout;
    }
    // Beside the plot and away from the canvas there is nothing to read.
    MoveMouseTo(plot.x - 3, plot.y);
    EXPECT_EQ(chart->m_staticTextReadout->GetLabelText(), "");
    MoveMouseTo(plot.x + plot.width / 2, plot.y);
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    chart->Canvas()->ProcessWindowEvent(leave);
    EXPECT_EQ(chart->m_staticTextReadout->GetLabelText(), "");
}

class StripChartFile : public StripChartView {
protected:
    void SetUp() override {
        StripChartView::SetUp();
        folder = wxFileName::CreateTempFileName("strip");
        wxRemoveFile(folder);
        ASSERT_TRUE(wxFileName::Mkdir(folder + "/taken", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    }
    void TearDown() override {
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
        StripChartView::TearDown();
    }
    std::string Read(const wxString& path) const {
        std::ifstream file(path.utf8_string(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    std::size_t FilesIn(const wxString& dir) const {
        wxArrayString files;
        return wxDir::GetAllFiles(dir, &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    }

    wxString folder;
};

// One line a frame, the chosen values under "R3C4 display"-style names, an empty field where the
// frame's scan range lacked the cell.
TEST_F(StripChartFile, SaveWritesEveryFrameOfTheSpanAsPlotted) {
    for (int i = 0; i < 5; ++i) Measure(Frame(i, Numbered(100 * i), i == 2 ? Range(1, 2, 1, 10) : Range(1, 10, 1, 10)));
    ASSERT_TRUE(chart->AddTrace(1, 2));
    ASSERT_TRUE(chart->AddTrace(3, 4));
    Choose(chart->m_choiceQuantity, 1);
    Flush();
    const wxString path = folder + "/chart.csv";
    chart->SetSavePathChooser([&](wxWindow*) { return path; });
    Press(chart->m_buttonSave);
    EXPECT_EQ(Read(path),
              "time_s,R1C2 display,R3C4 display\n"
              "0.000000,1012,1034\n"
              "0.001000,1112,1134\n"
              "0.002000,1212,\n"
              "0.003000,1312,1334\n"
              "0.004000,1412,1434\n");
    EXPECT_TRUE(chart->NoteText().StartsWith("Saved 5 frames"))
        << chart->NoteText();

    // The file holds what the plot shows: the span's frames, in the quantity chosen.
    SetSpan(1);
    for (int i = 5; i < 1600; ++i) Measure(Frame(i, Numbered(i)));
    Flush();
    Choose(chart->m_choiceQuantity, 2);
    ASSERT_TRUE(chart->SaveCsv(path));
    std::istringstream lines(Read(path));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "time_s,R1C2 baseline,R3C4 baseline");
    std::vector<std::string> rows;
    while (std::getline(lines, line)) rows.push_back(line);
    // From 1599 - 1000 ms to 1599 ms, both ends included.
    ASSERT_EQ(rows.size(), 1001u);
    EXPECT_EQ(rows.front(), "0.000000,2611,2633");
    EXPECT_EQ(rows.back(), "1.000000,3611,3633");

    // A cancelled dialog writes nothing.
    wxRemoveFile(path);
    chart->SetSavePathChooser([](wxWindow*) { return wxString(); });
    Press(chart->m_buttonSave);
    EXPECT_FALSE(wxFileExists(path));
}

// A file that cannot be written is reported, and nothing is left half written.
TEST_F(StripChartFile, AFailedSaveIsReportedAndLeavesNothingBehind) {
    for (int i = 0; i < 5; ++i) Measure(Frame(i, Numbered(i)));
    ASSERT_TRUE(chart->AddTrace(0, 0));
    Flush();
    const struct {
        const char* name;
        wxString path;
    } cases[] = {
        {"a folder that does not exist", folder + "/missing/chart.csv"},
        {"a folder in the file's place", folder + "/taken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = FilesIn(folder);
        bool saved = true;
        wxTEST_DIALOG(saved = chart->SaveCsv(c.path),
                      wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the write error"));
        EXPECT_FALSE(saved);
        EXPECT_TRUE(chart->NoteText().StartsWith("Could not write"));
        EXPECT_EQ(FilesIn(folder), before) << "no temporary file left";
    }
    EXPECT_TRUE(wxDirExists(folder + "/taken"));
    EXPECT_FALSE(wxFileExists(folder + "/missing/chart.csv"));

    // Nothing charted, nothing to save: said in the window, no file written.
    chart->RemoveTrace(0);
    EXPECT_FALSE(chart->SaveCsv(folder + "/empty.csv"));
    EXPECT_FALSE(wxFileExists(folder + "/empty.csv"));
    EXPECT_TRUE(chart->NoteText().Contains("nothing to save"));
}

// The span asked for reaches further back than the history holds at the rate the frames come:
// the window says how far the history reaches.
TEST_F(StripChartView, ASpanLongerThanTheHistoryHoldsIsToldBesideIt) {
    ASSERT_TRUE(chart->AddTrace(0, 0));
    // 1000 frames/s: the 4096 frames held last about 4 s.
    for (int i = 0; i < 2500; ++i) Measure(Frame(i, Filled(1)));
    Flush();
    EXPECT_EQ(chart->m_staticTextHistory->GetLabelText(), "history: about 4 s");
    EXPECT_TRUE(chart->m_staticTextHistory->GetToolTipText().Contains("1000 frames/s"));
    SetSpan(3);
    EXPECT_EQ(chart->m_staticTextHistory->GetLabelText(), "");
    SetSpan(5);
    EXPECT_EQ(chart->m_staticTextHistory->GetLabelText(), "history: about 4 s");
}

// Runs in the light theme and again in a dark one (see tests/CMakeLists.txt): the plot takes the
// theme's colours, its text reaches 4.5 : 1, and every trace colour 3 : 1 on the plot and stays
// apart from the others.
TEST_F(StripChartView, TheChartIsReadableInTheTheme) {
    const wxColour background = stripchart::PlotBackground();
    EXPECT_GE(ContrastRatio(stripchart::PlotText(), background), 4.5);
    for (int slot = 0; slot < StripTraces::kMaxTraces; ++slot) {
        SCOPED_TRACE(slot);
        const wxColour colour = stripchart::TraceColour(slot, background);
        EXPECT_GE(ContrastRatio(colour, background), 3.0) << colour.GetAsString(wxC2S_HTML_SYNTAX);
        for (int other = 0; other < slot; ++other) {
            const wxColour second = stripchart::TraceColour(other, background);
            const int distance = std::abs(colour.Red() - second.Red()) + std::abs(colour.Green() - second.Green()) +
                                 std::abs(colour.Blue() - second.Blue());
            EXPECT_GE(distance, 80) << "slot " << other;
        }
    }
    const wxColour panel = chart->m_panel->GetBackgroundColour();
    for (wxStaticText* label : {chart->m_staticTextNote, chart->m_staticTextReadout, chart->m_staticTextHistory}) {
        EXPECT_GE(ContrastRatio(label->GetForegroundColour(), panel), 4.5);
    }

    // The picture as painted: the plot's background, and legend text that stands out from it.
    ASSERT_TRUE(chart->AddTrace(6, 1));
    for (int i = 0; i < 100; ++i) Measure(Frame(10 * i, Filled(500 + i % 7)));
    Flush();
    const wxImage image = Picture();
    const wxRect plot = Plot();
    EXPECT_EQ(Pixel(image, 1, 1), background);
    double strongest = 1;
    bool swatch = false;
    for (int y = 0; y < plot.y - 1; ++y) {
        for (int x = plot.x; x < plot.x + 100; ++x) {
            const wxColour pixel = Pixel(image, x, y);
            if (pixel == stripchart::TraceColour(0, background)) {
                swatch = true;
            } else {
                strongest = std::max(strongest, ContrastRatio(pixel, background));
            }
        }
    }
    EXPECT_TRUE(swatch) << "the legend shows the trace's colour";
    EXPECT_GE(strongest, 4.5) << "the legend names the cell readably";
    EXPECT_TRUE(chart->m_choiceQuantity->IsEnabled());
}

// Every control is reached with Tab, in the order of the window, pressed for real; the
// buttons also with Alt and a letter of their own. A choice keeps the focus inside its combo box,
// where the toolkit does not tell it: there the focus is nowhere the test can see, for one Tab.
TEST_F(StripChartView, EveryControlIsReachedByKeyboard) {
    chart->Raise();
    ASSERT_TRUE(WaitFor([&] { return chart->m_choiceQuantity->HasFocus(); }))
        << "the window opens on its first control";
    const struct {
        const char* name;
        wxWindow* control;  // null: a choice
    } order[] = {
        {"span", chart->m_spinSpan},
        {"Auto scale", chart->m_checkAutoScale},
        {"Min", chart->m_textMin},
        {"Max", chart->m_textMax},
        {"Pause", chart->m_togglePause},
        {"Save", chart->m_buttonSave},
        {"row", nullptr},
        {"column", nullptr},
        {"Add", chart->m_buttonAdd},
        {"list", chart->m_listTraces},
        {"Remove", chart->m_buttonRemove},
        {"values", nullptr},
        {"span", chart->m_spinSpan},
    };
    const std::vector<wxWindow*> seen = {chart->m_spinSpan,  chart->m_checkAutoScale, chart->m_textMin,
                                         chart->m_textMax,   chart->m_togglePause,    chart->m_buttonSave,
                                         chart->m_buttonAdd, chart->m_listTraces,     chart->m_buttonRemove};
    const auto focused = [&]() -> wxWindow* {
        for (wxWindow* control : seen) {
            if (control->HasFocus()) return control;
        }
        return nullptr;
    };
    wxUIActionSimulator keyboard;
    for (const auto& step : order) {
        SCOPED_TRACE(step.name);
        wxWindow* before = focused();
        keyboard.Char(WXK_TAB);
        if (step.control != nullptr) {
            EXPECT_TRUE(WaitFor([&] { return step.control->HasFocus(); }));
        } else {
            EXPECT_TRUE(WaitFor([&] { return focused() == nullptr; }))
                << "the focus stays on " << (before ? before->GetName().utf8_string() : "");
        }
    }
    keyboard.Char('p', wxMOD_ALT);
    EXPECT_TRUE(WaitFor([&] { return chart->m_togglePause->GetValue(); })) << "Alt+P";
    keyboard.Char('u', wxMOD_ALT);
    EXPECT_TRUE(WaitFor([&] { return !chart->m_checkAutoScale->GetValue(); })) << "Alt+U";
    keyboard.Char('a', wxMOD_ALT);
    EXPECT_TRUE(WaitFor([&] { return chart->Traces().Traces().size() == 1; })) << "Alt+A";
}

// ---------------------------------------------------------------------------------------------
// In the application: the engine's frames, the value grid's clicks, the menu and the tool.

// Frames the engine measured between two takes of its output reach the chart too.
TEST_F(ControllerTest, EveryMeasuredFrameReachesTheStripChartNotOnlyTheShownOnes) {
    Connect();
    Command(&calibpanel::OnContinuous);
    Command(&calibpanel::OnStripChart);
    ASSERT_TRUE(panel->Displays().StripChart().IsShown());
    ASSERT_TRUE(panel->Displays().AddTraceCell(2, 3));
    for (int i = 0; i < 6; ++i) values->frames.push_back(ScriptedValues::Filled(400 + i));
    // Five cycles whose values no window shows, then one that is shown.
    for (int i = 0; i < 5; ++i) panel->Controller().RunMeasurementCycle();
    Tick();
    DisplayPacer::FlushNow();
    const Trace& trace = panel->Displays().StripChart().Traces().Traces().at(0);
    ASSERT_EQ(trace.samples.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(trace.samples[i].raw, 400 + i);
}

// A click where a cell's lines meet in the value grid charts that cell.
TEST_F(ControllerTest, AClickOnACellOfTheValueGridChartsIt) {
    values->last = ScriptedValues::Filled(500);
    Connect();
    Command(&calibpanel::OnContinuous);
    Tick();
    ASSERT_EQ(panel->Controller().Snapshot().display[3][5], 500);
    Command(&calibpanel::OnValueGrid);
    valuegrid& grid = panel->Displays().ValueGrid();
    DisplayPacer::FlushNow();
    // Cell (3, 5) of a flat 500: row 3 lies six rows behind the front one, at x = 20 + 40 * 5 + 20 * 6
    // and y = 500 - 20 * 6 - 500 / 4 of the 600 x 600 picture, which scales to the window.
    const wxSize client = grid.GetClientSize();
    const double scale = std::min(client.x, client.y) / 600.0;
    const auto click = [&](double x, double y) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(wxPoint(static_cast<int>(x * scale), static_cast<int>(y * scale)));
        down.SetEventObject(&grid);
        grid.ProcessWindowEvent(down);
    };
    click(340, 255);
    stripchart& chart = panel->Displays().StripChart();
    EXPECT_TRUE(chart.IsShown());
    ASSERT_EQ(chart.Traces().Traces().size(), 1u);
    EXPECT_EQ(chart.Traces().Traces()[0].row, 3);
    EXPECT_EQ(chart.Traces().Traces()[0].col, 5);
    // Far from every node: nothing.
    click(590, 590);
    EXPECT_EQ(chart.Traces().Traces().size(), 1u);
}

// A double click on a cell of the value table charts that cell; one on a header charts nothing.
TEST_F(ControllerTest, ADoubleClickOnACellOfTheValueTableChartsIt) {
    Command(&calibpanel::OnValueTable);
    NumberTable& table = *panel->Displays().ValueTable().Table();
    const auto doubleClick = [&](const wxPoint& at) {
        wxMouseEvent click(wxEVT_LEFT_DCLICK);
        click.SetPosition(at);
        click.SetEventObject(&table);
        table.ProcessWindowEvent(click);
    };
    const wxRect cell = table.CellRect(6, 2);
    doubleClick(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
    stripchart& chart = panel->Displays().StripChart();
    EXPECT_TRUE(chart.IsShown());
    ASSERT_EQ(chart.Traces().Traces().size(), 1u);
    EXPECT_EQ(chart.Traces().Traces()[0].row, 6);
    EXPECT_EQ(chart.Traces().Traces()[0].col, 2);
    // The column header above the first column.
    const wxRect first = table.CellRect(0, 0);
    doubleClick(wxPoint(first.x + first.width / 2, first.y / 2));
    EXPECT_EQ(chart.Traces().Traces().size(), 1u);
}

TEST_F(ControllerTest, TheViewMenuAndTheToolShowTheStripChart) {
    EXPECT_FALSE(panel->Displays().StripChart().IsShown());
    wxCommandEvent tool(wxEVT_MENU, ID_TOOL_STRIP_CHART);
    panel->ProcessWindowEvent(tool);
    EXPECT_TRUE(panel->Displays().StripChart().IsShown());
    panel->Displays().StripChart().Close();
    PumpEvents();
    EXPECT_FALSE(panel->Displays().StripChart().IsShown());
    EXPECT_NE(wxTopLevelWindows.Find(&panel->Displays().StripChart()), nullptr) << "closing only hides";
    wxCommandEvent item(wxEVT_MENU, panel->m_menuItemStripChart->GetId());
    panel->ProcessWindowEvent(item);
    EXPECT_TRUE(panel->Displays().StripChart().IsShown());
}

}  // namespace
