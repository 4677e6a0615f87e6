// The bar graph windows and their gauges: titles, which rows follow a column, the gauges'
// range and look, and when recorded values reach the gauges.
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "gui_test_support.h"
#include "views/bargraph.h"
#include "views/display_pacer.h"

namespace {

// Each cell holds 100 * row + column.
ValueMatrix Numbered() {
    ValueMatrix m;
    for (int row = 0; row < kMatrixSize; ++row)
        for (int col = 0; col < kMatrixSize; ++col) m[row][col] = 100 * row + col;
    return m;
}

// The layout's members, reachable from the tests.
class TestBarGraph : public bargraph {
public:
    using bargraph::bargraph;
    using frame_bargraph::m_gaugeRow;
    using frame_bargraph::m_staticTextRow;
};

class BarGraphView : public testing::Test {
protected:
    void TearDown() override {
        graph->Destroy();
        PumpEvents();
    }

    std::vector<int> GaugeValues() const {
        std::vector<int> values;
        for (int row = 0; row < kMatrixSize; ++row) values.push_back(graph->Gauge(row)->GetValue());
        return values;
    }

    TestBarGraph* graph = new TestBarGraph(nullptr, 4);
};

TEST_F(BarGraphView, IsBuiltHiddenWithLabelledGaugesAtFifty) {
    EXPECT_FALSE(graph->IsShown());
    EXPECT_EQ(graph->GetTitle(), "Bar Graph Column 4");
    EXPECT_EQ(graph->GetSize(), wxSize(640, 400));
    EXPECT_TRUE(graph->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(graph->HasFlag(wxMAXIMIZE_BOX));
    for (int row = 0; row < kMatrixSize; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(graph->m_staticTextRow[row]->GetLabel(), wxString::Format("ROW%d", row));
        EXPECT_EQ(graph->m_gaugeRow[row], graph->Gauge(row));
        EXPECT_EQ(graph->Gauge(row)->GetRange(), 1024);
        EXPECT_EQ(graph->Gauge(row)->GetValue(), 50);
        EXPECT_EQ(graph->Gauge(row)->GetName(), "gauge");
        EXPECT_EQ(graph->Gauge(row)->GetMinSize(), wxSize(20, 600));
        // Side by side, each label above its gauge.
        EXPECT_LT(graph->m_staticTextRow[row]->GetPosition().y, graph->Gauge(row)->GetPosition().y);
        if (row > 0) {
            EXPECT_GT(graph->Gauge(row)->GetPosition().x, graph->Gauge(row - 1)->GetPosition().x);
        }
    }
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
    graph->UpdateColumn(3, 6, Numbered());
    DisplayPacer::FlushNow();
    EXPECT_EQ(GaugeValues(), (std::vector<int>{3, 103, 203, 303, 403, 503, 50, 50, 50, 50}));

    graph->UpdateColumn(7, 2, Numbered());
    DisplayPacer::FlushNow();
    EXPECT_EQ(GaugeValues(), (std::vector<int>{7, 107, 203, 303, 403, 503, 50, 50, 50, 50}));

    // Counts and columns outside the matrix neither reach beyond it nor fail.
    graph->UpdateColumn(0, INT_MAX, Numbered());
    DisplayPacer::FlushNow();
    EXPECT_EQ(GaugeValues(), (std::vector<int>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
    for (const auto& [column, rowCount] : {std::pair{-1, 10}, {kMatrixSize, 10}, {INT_MIN, 10}, {2, -3}, {2, INT_MIN}}) {
        graph->UpdateColumn(column, rowCount, ValueMatrix{});
    }
    DisplayPacer::FlushNow();
    EXPECT_EQ(GaugeValues(), (std::vector<int>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
}

TEST_F(BarGraphView, GaugesClampValuesToTheirRange) {
    graph->Show(true);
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
        graph->UpdateColumn(1, 1, values);
        DisplayPacer::FlushNow();
        EXPECT_EQ(graph->Gauge(0)->GetValue(), c.shown);
    }
}

TEST_F(BarGraphView, HiddenGraphTakesUpTheLatestValuesOnlyOnceShown) {
    graph->UpdateColumn(2, 10, Numbered());
    DisplayPacer::FlushNow();
    EXPECT_EQ(graph->Gauge(9)->GetValue(), 50) << "a hidden window's gauges are not set";
    graph->Show(true);
    EXPECT_EQ(graph->Gauge(9)->GetValue(), 902);

    ValueMatrix values{};
    values[9][2] = 77;
    graph->UpdateColumn(2, 10, values);
    EXPECT_EQ(graph->Gauge(9)->GetValue(), 902) << "recording leaves the gauges alone";
    ASSERT_TRUE(WaitFor([&] { return graph->Gauge(9)->GetValue() == 77; }));
}

TEST_F(BarGraphView, ClosingHidesWithoutDestroyingEvenBeforeTheWindowIsMapped) {
    // The toolkit reports the request to show at once; a window closed before the window
    // system mapped it gets a second report when the late mapping arrives.
    int shows = 0;
    graph->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
        shows += event.IsShown() ? 1 : 0;
        event.Skip();
    });
    // A gauge is painted once the window is up.
    int paints = 0;
    graph->Gauge(0)->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    const auto expectHiddenNotDestroyed = [&] {
        PumpEvents();
        EXPECT_FALSE(graph->IsShown());
        EXPECT_NE(wxTopLevelWindows.Find(graph), nullptr) << "closing does not destroy the window";
    };

    // Closed at once: the late mapping must not mark it shown again.
    graph->Show(true);
    EXPECT_TRUE(graph->Close());
    ASSERT_TRUE(WaitFor([&] { return shows >= 2; }));
    expectHiddenNotDestroyed();

    // Shown again, and closed once it is up.
    graph->Show(true);
    ASSERT_TRUE(WaitFor([&] { return paints > 0; }));
    EXPECT_TRUE(graph->IsShown());
    EXPECT_TRUE(graph->Close());
    expectHiddenNotDestroyed();
}

// The gauge fills its width from the bottom edge up, in proportion to its value.
TEST_F(BarGraphView, GaugeBarFillsUpwardInProportionToItsValue) {
    VerticalGauge* gauge = graph->Gauge(0);
    const wxColour bar = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    // A frame of 1 px around 600 px of bar height.
    const wxSize size(20, 602);
    const auto render = [&](int value) {
        gauge->SetValue(value);
        wxBitmap bitmap(size, 24);
        {
            wxMemoryDC dc(bitmap);
            gauge->Render(dc, size);
        }
        return bitmap.ConvertToImage();
    };
    const auto isBar = [&](const wxImage& image, int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) == bar;
    };
    const wxImage half = render(512);
    EXPECT_TRUE(isBar(half, 10, 600));
    EXPECT_TRUE(isBar(half, 1, 302));
    EXPECT_TRUE(isBar(half, 18, 302));
    EXPECT_FALSE(isBar(half, 10, 300));
    const wxImage empty = render(0);
    EXPECT_FALSE(isBar(empty, 10, 600));
    const wxImage full = render(1024);
    EXPECT_TRUE(isBar(full, 10, 1));
    EXPECT_TRUE(isBar(full, 10, 600));
}

// A new value repaints only the rows between the old and the new top of the bar; painting those
// rows over the old picture gives the picture of the new value.
TEST_F(BarGraphView, RepaintingTheChangedRowsGivesThePictureOfTheNewValue) {
    VerticalGauge* gauge = graph->Gauge(0);
    const wxSize size(20, 602);
    const auto render = [&](wxBitmap& bitmap, const wxRect& clip) {
        wxMemoryDC dc(bitmap);
        if (!clip.IsEmpty()) dc.SetClippingRegion(clip);
        gauge->Render(dc, size);
    };
    const auto sameImage = [](const wxImage& a, const wxImage& b) {
        return a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
    };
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
        const wxRect changed = gauge->ChangedArea(c.before, c.after, size);
        EXPECT_EQ(!changed.IsEmpty(), c.changes);
        wxBitmap repainted(size, 24);
        gauge->SetValue(c.before);
        render(repainted, wxRect());
        gauge->SetValue(c.after);
        if (c.changes) render(repainted, changed);
        wxBitmap full(size, 24);
        render(full, wxRect());
        EXPECT_TRUE(sameImage(repainted.ConvertToImage(), full.ConvertToImage()));
    }
}

TEST_F(BarGraphView, ShownGaugeRepaintsTheRowsANewValueChanges) {
    VerticalGauge* gauge = graph->Gauge(3);
    wxRegion repainted;
    gauge->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        repainted.Union(gauge->GetUpdateRegion());
        event.Skip();
    });
    graph->Show(true);
    ASSERT_TRUE(WaitFor([&] { return !repainted.IsEmpty(); }));

    repainted.Clear();
    ValueMatrix values{};
    values[3][0] = 900;
    graph->UpdateColumn(0, 4, values);
    DisplayPacer::FlushNow();
    const wxRect changed = gauge->ChangedArea(50, 900, gauge->GetClientSize());
    ASSERT_FALSE(changed.IsEmpty());
    ASSERT_TRUE(WaitFor([&] { return repainted.Contains(changed) == wxInRegion; }));
}

}  // namespace
