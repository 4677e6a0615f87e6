// The bar graph windows and their gauges: titles, which rows follow a column, the gauges'
// range and look, when recorded values reach the gauges and the screen, and readable labels.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "contrast.h"
#include "gui_test_support.h"
#include "screen_pixels.h"
#include "views/bargraph.h"
#include "views/display_pacer.h"

namespace {

// Each cell holds 100 * row + column.
ValueMatrix Numbered() {
    // A value tells its cell: 203 comes from row 2, column 3. The largest, 909, lies below the
    // gauges' range of 1024, so no gauge clamps it.
    ValueMatrix m;
    for (int row = 0; row < kMatrixSize; ++row)
        for (int col = 0; col < kMatrixSize; ++col) m[row][col] = 100 * row + col;
    return m;
}

// Builds a new, hidden graph for each test. The tests either show it and force the recorded values
// into the gauges with DisplayPacer::FlushNow, or wait for them to arrive at the display's pace.
class BarGraphView : public testing::Test {
protected:
    void TearDown() override {
        // Destroying a top-level window only queues its deletion; pumping the events carries it
        // out, so that the window does not live on into the next test.
        graph->Destroy();
        PumpEvents();
    }

    // The gauges' values in row order, so that one comparison covers the rows that must change as
    // well as those that must not.
    std::vector<int> GaugeValues() const {
        std::vector<int> values;
        for (int row = 0; row < kMatrixSize; ++row) values.push_back(graph->Gauge(row)->GetValue());
        return values;
    }

    // The 4 shows up in the title; the column whose values are shown comes with each UpdateColumn
    // call and may be another one. The window is released through Destroy in TearDown, not with
    // delete.
    bargraph* graph = new bargraph(nullptr, 4);
};

TEST_F(BarGraphView, IsBuiltHiddenWithLabelledGaugesAtFifty) {
    EXPECT_FALSE(graph->IsShown());
    EXPECT_EQ(graph->GetTitle(), "Bar Graph Column 4");
    EXPECT_EQ(graph->GetSize(), wxSize(640, 400));
    EXPECT_TRUE(graph->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(graph->HasFlag(wxMAXIMIZE_BOX));
    BarChart* chart = graph->Chart();
    // The chart's position is relative to the graph's client area, so it is compared with a
    // rectangle that starts at (0, 0).
    EXPECT_TRUE(wxRect(graph->GetClientSize()).Contains(wxRect(chart->GetPosition(), chart->GetSize())));
    for (int row = 0; row < kMatrixSize; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(BarChart::Label(row), wxString::Format("ROW%d", row));
        EXPECT_EQ(graph->Gauge(row), chart->Gauge(row));
        EXPECT_EQ(graph->Gauge(row)->GetRange(), 1024);
        EXPECT_EQ(graph->Gauge(row)->GetValue(), 50);
        // Side by side inside the chart, each label above its gauge and as wide as its text.
        const wxRect gauge = chart->GaugeRect(row);
        const wxRect label = chart->LabelRect(row);
        EXPECT_TRUE(wxRect(chart->GetClientSize()).Contains(gauge));
        EXPECT_GE(gauge.width, 20);
        EXPECT_GE(gauge.height, 200);
        // GetBottom is the last row of pixels inside the label, so a strict comparison already
        // means that the two do not overlap.
        EXPECT_LT(label.GetBottom(), gauge.y);
        EXPECT_GE(label.width, chart->GetTextExtent(BarChart::Label(row)).x);
        if (row > 0) {
            // GetRight is likewise the last column inside, so neighbouring gauges may touch but
            // not share a pixel.
            EXPECT_GT(gauge.x, chart->GaugeRect(row - 1).GetRight());
        }
    }
    // A row past the end gives null instead of a gauge.
    EXPECT_EQ(graph->Gauge(kMatrixSize), nullptr);
}

TEST(BarGraphTitles, NameTheColumnFromZeroToNine) {
    for (int column = 0; column < kMatrixSize; ++column) {
        auto* graph = new bargraph(nullptr, column);
        EXPECT_EQ(graph->GetTitle(), wxString::Format("Bar Graph Column %d", column));
        graph->Destroy();
    }
    PumpEvents();
}

TEST_F(BarGraphView, GaugesOfRowsBeforeTheRowCountFollowTheColumnAndTheOthersKeepTheirValues) {
    graph->Show(true);
    // Column 3 with a row count of 6 sets rows 0 to 5 to 3, 103 up to 503; rows 6 to 9 keep the
    // initial 50.
    graph->UpdateColumn(3, 6, Numbered());
    DisplayPacer::FlushNow();
    EXPECT_EQ(GaugeValues(), (std::vector<int>{3, 103, 203, 303, 403, 503, 50, 50, 50, 50}));

    // With a count of 2 just rows 0 and 1 move to column 7. Rows 2 to 5 still hold column 3's
    // values from the update before.
    graph->UpdateColumn(7, 2, Numbered());
    DisplayPacer::FlushNow();
    EXPECT_EQ(GaugeValues(), (std::vector<int>{7, 107, 203, 303, 403, 503, 50, 50, 50, 50}));

    // Counts and columns outside the matrix neither reach beyond it nor fail.
    graph->UpdateColumn(0, INT_MAX, Numbered());
    DisplayPacer::FlushNow();
    EXPECT_EQ(GaugeValues(), (std::vector<int>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
    // The first element names std::pair so that the plain braces after it can take the same type.
    for (const auto& [column, rowCount] : {std::pair{-1, 10}, {kMatrixSize, 10}, {INT_MIN, 10}, {2, -3}, {2, INT_MIN}}) {
        // The matrix is all zeros, so an update that got through would show in rows 1 to 9, which
        // hold 100 to 900 at this point.
        graph->UpdateColumn(column, rowCount, ValueMatrix{});
    }
    DisplayPacer::FlushNow();
    EXPECT_EQ(GaugeValues(), (std::vector<int>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
}

TEST_F(BarGraphView, GaugesClampValuesToTheirRange) {
    graph->Show(true);
    // 1024 itself belongs to the range and 1025 is the first value cut down to it. The two int
    // limits also cover arithmetic that would overflow before the clamping.
    const struct {
        const char* name;
        int value;
        int shown;
    } cases[] = {
        {"half", 512, 512}, {"empty", 0, 0},        {"full", 1024, 1024},       {"above", 1025, 1024},
        {"below", -1, 0},   {"int max", INT_MAX, 1024}, {"int min", INT_MIN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValueMatrix values{};
        values[0][1] = c.value;
        // Column 1 with a row count of 1 reaches gauge 0 and no other.
        graph->UpdateColumn(1, 1, values);
        DisplayPacer::FlushNow();
        EXPECT_EQ(graph->Gauge(0)->GetValue(), c.shown);
    }
}

TEST_F(BarGraphView, HiddenGraphTakesUpTheLatestValuesOnlyOnceShown) {
    // The flush does not touch a hidden window. The values stay recorded and Show takes them up at
    // once, without another flush: row 9, column 2 is 902.
    graph->UpdateColumn(2, 10, Numbered());
    DisplayPacer::FlushNow();
    EXPECT_EQ(graph->Gauge(9)->GetValue(), 50) << "a hidden window's gauges are not set";
    graph->Show(true);
    EXPECT_EQ(graph->Gauge(9)->GetValue(), 902);

    ValueMatrix values{};
    values[9][2] = 77;
    // No flush follows here, so the gauge has to reach 77 by the pacer's own timing while WaitFor
    // waits.
    graph->UpdateColumn(2, 10, values);
    EXPECT_EQ(graph->Gauge(9)->GetValue(), 902) << "recording leaves the gauges alone";
    ASSERT_TRUE(WaitFor([&] { return graph->Gauge(9)->GetValue() == 77; }));
}

TEST_F(BarGraphView, ClosingHidesWithoutDestroyingEvenBeforeTheWindowIsMapped) {
    // The toolkit reports the request to show at once; a window closed before the window
    // system mapped it gets a second report when the late mapping arrives.
    int shows = 0;
    graph->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
        // Hiding sends the same event with IsShown false, which must not count as a report of
        // showing.
        shows += event.IsShown() ? 1 : 0;
        event.Skip();
    });
    // The chart is painted once the window is up.
    int paints = 0;
    graph->Chart()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        // The count says that painting has started. Without the Skip below it the chart's own
        // paint handler would not run.
        ++paints;
        event.Skip();
    });
    // Pumps first, so that late reports, or a deletion queued by the close handler, take effect
    // before the checks. A deleted window would be missing from wxTopLevelWindows.
    const auto expectHiddenNotDestroyed = [&] {
        PumpEvents();
        EXPECT_FALSE(graph->IsShown());
        EXPECT_NE(wxTopLevelWindows.Find(graph), nullptr) << "closing does not destroy the window";
    };

    // Closed at once: the late mapping must not mark it shown again.
    graph->Show(true);
    // Close returns false when the handler vetoes the event, so hiding has to count as an accepted
    // close.
    EXPECT_TRUE(graph->Close());
    // The first report comes from Show itself, the second from the late mapping. Checking before
    // the second would miss the moment at which the window could be marked shown again.
    ASSERT_TRUE(WaitFor([&] { return shows >= 2; }));
    expectHiddenNotDestroyed();

    // Shown again, and closed once it is up.
    graph->Show(true);
    // A paint proves that the window is mapped, so this close takes the ordinary path, unlike the
    // one above.
    ASSERT_TRUE(WaitFor([&] { return paints > 0; }));
    EXPECT_TRUE(graph->IsShown());
    EXPECT_TRUE(graph->Close());
    expectHiddenNotDestroyed();
}

// The gauge fills its width from the bottom edge up, in proportion to its value.
TEST(VerticalGaugePicture, BarFillsUpwardInProportionToItsValue) {
    VerticalGauge gauge(1024);
    const wxColour bar = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    // A frame of 1 px around 600 px of bar height.
    const wxSize size(20, 602);
    // Paints off screen, so the result depends on neither a window nor the display.
    const auto render = [&](int value) {
        gauge.SetValue(value);
        wxBitmap bitmap(size, 24);
        {
            // The inner block ends the device context and so releases the bitmap before it is
            // converted.
            wxMemoryDC dc(bitmap);
            gauge.Render(dc, wxRect(size));
        }
        return bitmap.ConvertToImage();
    };
    const auto isBar = [&](const wxImage& image, int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) == bar;
    };
    // Half of 1024 fills 300 of the 600 rows, y = 301 to 600: y = 302 is bar and y = 300 is not.
    // The columns 1 and 18 are the outermost ones inside the frame of a 20 px wide gauge.
    const wxImage half = render(512);
    EXPECT_TRUE(isBar(half, 10, 600));
    EXPECT_TRUE(isBar(half, 1, 302));
    EXPECT_TRUE(isBar(half, 18, 302));
    EXPECT_FALSE(isBar(half, 10, 300));
    // At 0 not even the lowest row inside the frame, y = 600, is bar.
    const wxImage empty = render(0);
    EXPECT_FALSE(isBar(empty, 10, 600));
    // At the full range the bar reaches the topmost row inside the frame, y = 1.
    const wxImage full = render(1024);
    EXPECT_TRUE(isBar(full, 10, 1));
    EXPECT_TRUE(isBar(full, 10, 600));
}

// A new value repaints only the rows between the old and the new top of the bar; painting those
// rows over the old picture gives the picture of the new value.
TEST(VerticalGaugePicture, RepaintingTheChangedRowsGivesThePictureOfTheNewValue) {
    VerticalGauge gauge(1024);
    const wxSize size(20, 602);
    // An empty clip stands for painting everything. The gauge is drawn at its full size either
    // way; the clip just limits which pixels of the bitmap may change.
    const auto render = [&](wxBitmap& bitmap, const wxRect& clip) {
        wxMemoryDC dc(bitmap);
        if (!clip.IsEmpty()) dc.SetClippingRegion(clip);
        gauge.Render(dc, wxRect(size));
    };
    const auto sameImage = [](const wxImage& a, const wxImage& b) {
        // Image data takes 3 bytes a pixel. The sizes are compared first, because std::equal reads
        // as many bytes from b as a has.
        return a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
    };
    // The bar's height is value * 600 / 1024, and the expectations fit rounding down: 300 gives
    // 175 rows, 301 and 302 both give 176. So the step from 300 to 301 changes one row and the
    // next step none. -5 and 2000 act as 0 and 1024.
    const struct {
        const char* name;
        int before;
        int after;
        bool changes;
    } cases[] = {
        {"rises", 50, 800, true},
        {"falls", 800, 300, true},
        {"one pixel", 300, 301, true},
        {"less than a pixel", 301, 302, false},
        {"empty to full", 0, 1024, true},
        {"full to empty", 1024, 0, true},
        {"beyond the range", -5, 2000, true},
        {"same value", 512, 512, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The area follows from the two values and the size passed in, not from the value the
        // gauge holds at the time.
        const wxRect changed = gauge.ChangedArea(c.before, c.after, size);
        EXPECT_EQ(!changed.IsEmpty(), c.changes);
        wxBitmap repainted(size, 24);
        gauge.SetValue(c.before);
        render(repainted, wxRect());
        gauge.SetValue(c.after);
        // An empty area must not go to render, which would take it as "no clip" and paint
        // everything. A case without a change compares the untouched old picture with the new one
        // instead.
        if (c.changes) render(repainted, changed);
        wxBitmap full(size, 24);
        render(full, wxRect());
        EXPECT_TRUE(sameImage(repainted.ConvertToImage(), full.ConvertToImage()));
    }
}

TEST_F(BarGraphView, ShownGraphRepaintsOnlyTheRowsOfPixelsANewValueChanges) {
    BarChart* chart = graph->Chart();
    // Gathers the areas of all paints, since the toolkit may split one change into several paint
    // events.
    wxRegion repainted;
    chart->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        // The update region has a meaning only while the paint event is being handled, so it is
        // read here and not after the wait.
        repainted.Union(chart->GetUpdateRegion());
        event.Skip();
    });
    graph->Show(true);
    ASSERT_TRUE(WaitFor([&] { return !repainted.IsEmpty(); }));
    // Lets paints left over from showing the window finish, so that they do not land in the region
    // after it is cleared.
    PumpEvents();

    repainted.Clear();
    ValueMatrix values{};
    // 50 is what the gauges hold from the start, so of the four rows updated below only row 3
    // changes, from 50 to 900.
    for (auto& row : values) row.fill(50);
    values[3][0] = 900;
    graph->UpdateColumn(0, 4, values);
    DisplayPacer::FlushNow();
    const wxRect gauge = chart->GaugeRect(3);
    wxRect changed = graph->Gauge(3)->ChangedArea(50, 900, gauge.GetSize());
    ASSERT_FALSE(changed.IsEmpty());
    // ChangedArea counts from the gauge's own corner, while the paint events report positions
    // within the chart.
    changed.Offset(gauge.GetPosition());
    // wxInRegion means that the whole rectangle was repainted; a partial overlap gives another
    // result. The comparison of the bounding box after it then rules out anything painted beyond
    // it.
    ASSERT_TRUE(WaitFor([&] { return repainted.Contains(changed) == wxInRegion; }));
    EXPECT_EQ(repainted.GetBox(), changed) << "the other gauges and the labels stay as they are";
}

// The chart's picture painted off screen, and the screen's; they agree on the gauges, whatever
// happens to the window (the labels' text may be smoothed differently on the screen, and colours
// may round a count apart).
wxImage ChartPicture(const BarChart& chart) {
    const wxSize size = chart.GetClientSize();
    wxBitmap bitmap(size, 24);
    {
        // The device context has to end before the bitmap is converted, hence the inner block.
        wxMemoryDC dc(bitmap);
        chart.Render(dc, size);
    }
    return bitmap.ConvertToImage();
}

// Stops at the first pixel that differs and describes it in difference. On success difference is
// not written and may still hold the text of an earlier attempt, so it counts only when the result
// is false.
bool ScreenShowsTheGauges(const BarChart& chart, wxString& difference) {
    const wxImage screen = ScreenPixels(chart);
    const wxImage expected = ChartPicture(chart);
    // During a resize the screen's image may not match the chart yet. Returning here keeps the
    // loops below from reading outside the smaller image and lets the caller try again.
    if (!screen.IsOk() || screen.GetSize() != expected.GetSize()) {
        difference = "no screen image of the chart's size";
        return false;
    }
    for (int row = 0; row < kMatrixSize; ++row) {
        const wxRect gauge = chart.GaugeRect(row);
        for (int y = gauge.y; y <= gauge.GetBottom(); ++y) {
            // The bar spans the gauge's width, so a third of the columns is enough, but its top
            // may lie at any height, so no row is left out.
            for (int x = gauge.x; x <= gauge.GetRight(); x += 3) {
                const wxColour shown = ScreenPixel(screen, x, y);
                const wxColour wanted = ScreenPixel(expected, x, y);
                if (std::abs(shown.Red() - wanted.Red()) > 8 || std::abs(shown.Green() - wanted.Green()) > 8 ||
                    std::abs(shown.Blue() - wanted.Blue()) > 8) {
                    difference = wxString::Format("gauge %d at %d,%d: the screen shows %s, the picture %s", row, x, y,
                                                  shown.GetAsString(wxC2S_HTML_SYNTAX), wanted.GetAsString(wxC2S_HTML_SYNTAX));
                    return false;
                }
            }
        }
    }
    return true;
}

TEST_F(BarGraphView, TheScreenShowsEveryGaugesValue) {
    // At the screen's corner the graph lies under the cover, which takes up 200 by 150 px from
    // (100, 100).
    graph->Move(0, 0);
    graph->Show(true);
    graph->Raise();
    BarChart* chart = graph->Chart();
    auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", wxPoint(100, 100), wxSize(200, 150));
    // The steps build on each other: each starts from the window and values the one before left.
    // uncovered says whether the screen can be compared after the step.
    const struct {
        const char* name;
        std::function<void()> act;
        bool uncovered;
    } steps[] = {
        {"at first", [] {}, true},
        {"new values", [&] { graph->UpdateColumn(4, kMatrixSize, Numbered()); }, true},
        {"covered", [&] { cover->Show(); cover->Raise(); }, false},
        {"changed while covered", [&] {
             // Moves gauge 1 from 104 to 1000 and gauge 2 from 204 to 0 while the cover is up. The
             // screen is compared after the next step, when the cover is gone.
             ValueMatrix values = Numbered();
             values[1][4] = 1000;
             values[2][4] = 0;
             graph->UpdateColumn(4, kMatrixSize, values);
         }, false},
        {"uncovered", [&] { cover->Hide(); }, true},
        {"made wider", [&] { graph->SetClientSize(900, 500); }, true},
        {"rows of pixels changed", [&] {
             // Starts from the numbered values again, so gauge 1 falls back from 1000 to 104,
             // gauge 2 rises from 0 to 204 and gauge 9 falls from 904 to 20, all in one update.
             ValueMatrix values = Numbered();
             values[9][4] = 20;
             graph->UpdateColumn(4, kMatrixSize, values);
         }, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // The gauges hold the values at once; the screen follows.
        DisplayPacer::FlushNow();
        if (!step.uncovered) {
            // The screen would show the cover's pixels, so nothing is compared. The wait makes
            // sure that the next step really meets a covered window.
            ASSERT_TRUE(WaitFor([&] { return cover->IsShownOnScreen(); }));
            continue;
        }
        wxString difference;
        EXPECT_TRUE(WaitFor([&] { return ScreenShowsTheGauges(*chart, difference); })) << difference;
    }
    EXPECT_EQ(graph->Gauge(9)->GetValue(), 20);
    cover->Destroy();
}

// Runs in the light theme and again in a dark one (see tests/CMakeLists.txt): what the screen
// shows of each label reaches 4.5 : 1 on the chart's background.
TEST_F(BarGraphView, LabelsAreReadable) {
    graph->Move(0, 0);
    graph->Show(true);
    graph->Raise();
    BarChart* chart = graph->Chart();
    for (const int row : {0, 9}) {
        SCOPED_TRACE(row);
        // Declared outside the polled function so that the failure message can print the ratio of
        // the last attempt.
        double best = 0;
        EXPECT_TRUE(WaitFor([&] {
            const wxImage screen = ScreenPixels(*chart);
            const wxRect label = chart->LabelRect(row);
            if (!screen.IsOk() || !wxRect(screen.GetSize()).Contains(label)) return false;
            // Two pixels above the label lies plain chart background, read from the same screen
            // image as the text.
            const wxColour background = ScreenPixel(screen, label.x, label.y - 2);
            // 1 is the ratio of two equal colours, the lowest there is. Resetting it on each
            // attempt keeps a reading from an earlier screen from counting.
            best = 1;
            for (int y = label.y; y <= label.GetBottom(); ++y) {
                // Smoothing blends the edges of the letters with the background, so the strongest
                // pixel stands for the text's colour.
                for (int x = label.x; x <= label.GetRight(); ++x) best = std::max(best, ContrastRatio(ScreenPixel(screen, x, y), background));
            }
            return best >= 4.5;
        })) << best;
    }
}

}  // namespace
