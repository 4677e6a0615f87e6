// The "Value Grid" and "Touch Panel" windows: the pictures they keep and paint, and when they
// take up recorded values.
#include <algorithm>
#include <climits>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/settings.h>

#include "gui_test_support.h"
#include "views/display_pacer.h"
#include "views/draw.h"
#include "views/valuegrid.h"

namespace {

const wxColour kBlack(0, 0, 0);
const wxColour kWhite(255, 255, 255);
const wxColour kYellow(255, 255, 0);

ValueMatrix Filled(int value) {
    ValueMatrix m;
    for (auto& row : m) row.fill(value);
    return m;
}

// What a painter draws onto a bitmap of the given size.
wxImage Render(const wxSize& size, const std::function<void(wxDC&)>& paint) {
    wxBitmap bitmap(size, 24);
    {
        // The block ends the device context before the bitmap is converted, as it must not be
        // selected into one by then.
        wxMemoryDC dc(bitmap);
        // Stray pixels the painter leaves alone show up as this colour.
        dc.SetBackground(wxBrush(wxColour(12, 34, 56)));
        dc.Clear();
        paint(dc);
    }
    return bitmap.ConvertToImage();
}

wxColour Pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// ---------------------------------------------------------------------------------------------
// Value grid

class ValueGridView : public testing::Test {
protected:
    void TearDown() override {
        // Deletion is queued; PumpEvents carries it out before the next test builds its own
        // window.
        grid->Destroy();
        PumpEvents();
    }

    // Paints the kept picture off screen at 600 by 600, the wireframe's own size, so that the
    // tests can use its coordinates unscaled, whatever size the window has and whether or not it
    // is shown.
    wxImage Picture() const {
        return Render(wxSize(600, 600), [this](wxDC& dc) { grid->PaintPicture(dc); });
    }

    valuegrid* grid = new valuegrid(nullptr);
};

TEST_F(ValueGridView, IsBuiltHiddenAndShowsItsBackgroundBeforeTheFirstValues) {
    EXPECT_FALSE(grid->IsShown());
    EXPECT_EQ(grid->GetTitle(), "Value Grid");
    EXPECT_EQ(grid->GetSize(), wxSize(600, 600));
    EXPECT_TRUE(grid->HasFlag(wxRESIZE_BORDER));
    // The colour depends on the system's theme, so the test asks for it instead of naming one. It
    // is seen only until the first values are taken up; after that the ground is black.
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    EXPECT_EQ(grid->GetBackgroundColour(), background);
    grid->Show(true);
    EXPECT_EQ(Pixel(Picture(), 300, 300), background);
}

TEST_F(ValueGridView, PaintsTheWireframeYellowOnBlack) {
    grid->Show(true);
    // The expected points fit x = 20 + 40 * column + 20 * (9 - row) and y = 500 - 20 * (9 - row) -
    // value / 4. For a value of 500 row 9 lies at 500 - 125 = 375, and row 0 at 500 - 180 - 125 =
    // 195, starting at x = 200.
    grid->UpdateGrid(10, 10, 1, 1, Filled(500));
    DisplayPacer::FlushNow();
    const wxImage image = Picture();
    // Every row is level 125 px above its baseline: the front row (matrix row 9) at y = 375
    // from x = 20 to 380, the back row (matrix row 0) at y = 195 from x = 200 to 560.
    EXPECT_EQ(Pixel(image, 200, 375), kYellow);
    EXPECT_EQ(Pixel(image, 400, 195), kYellow);
    // A depth line from (20, 375) to (40, 355).
    EXPECT_EQ(Pixel(image, 30, 365), kYellow);
    // Three points off the lines: below the front row, to the upper right of the back row, and
    // left of the front row's first point at x = 20.
    EXPECT_EQ(Pixel(image, 200, 450), kBlack);
    EXPECT_EQ(Pixel(image, 590, 100), kBlack);
    EXPECT_EQ(Pixel(image, 10, 375), kBlack);
    // Ten rows with 9 lines between neighbouring columns and ten columns with 9 lines between
    // neighbouring rows make 180.
    EXPECT_EQ(grid->Picture().count, 2 * kMatrixSize * (kMatrixSize - 1));
}

// Half the size, half the picture: the front row's line at y = 375 of 600 lies at 187 of 300.
TEST_F(ValueGridView, ThePictureScalesWithTheWindow) {
    grid->Show(true);
    grid->UpdateGrid(10, 10, 1, 1, Filled(500));
    DisplayPacer::FlushNow();
    // The same kept picture is painted at another size without a new update, so the scaling
    // happens while painting.
    const wxImage half = Render(wxSize(300, 300), [this](wxDC& dc) { grid->PaintPicture(dc); });
    EXPECT_EQ(Pixel(half, 100, 187), kYellow);
    EXPECT_EQ(Pixel(half, 200, 97), kYellow) << "the back row at 195 of 600";
    EXPECT_EQ(Pixel(half, 100, 250), kBlack);
    // 30 px below the front row's halved line at 187.
    EXPECT_EQ(Pixel(half, 200, 375 / 2 + 30), kBlack);
}

TEST_F(ValueGridView, AnEmptyRangeLeavesTheGroundBlack) {
    grid->Show(true);
    // A full wireframe comes first, so that the black pixels below show that the old lines are
    // gone and not merely that none were ever drawn.
    grid->UpdateGrid(10, 10, 1, 1, Filled(500));
    DisplayPacer::FlushNow();
    // The first two numbers are the last column and row, the next two the first column and row,
    // counted from 1 and inclusive. Rows 4 to 3 hold nothing, so no line is left.
    grid->UpdateGrid(10, 3, 1, 4, Filled(500));
    DisplayPacer::FlushNow();
    EXPECT_EQ(grid->Picture().count, 0);
    const wxImage image = Picture();
    EXPECT_EQ(Pixel(image, 200, 375), kBlack);
    EXPECT_EQ(Pixel(image, 300, 300), kBlack);
}

TEST_F(ValueGridView, HiddenGridTakesUpTheLatestValuesOnlyOnceShown) {
    // Two updates while hidden, and neither reaches the picture, not even with a flush.
    grid->UpdateGrid(10, 10, 1, 1, Filled(500));
    grid->UpdateGrid(1, 1, 1, 1, Filled(0));
    DisplayPacer::FlushNow();
    EXPECT_EQ(grid->Picture().count, 0) << "a hidden window keeps its old picture";

    // A range of one row and two columns: one line on the front baseline.
    grid->UpdateGrid(2, 4, 1, 4, Filled(0));
    grid->Show(true);
    // Show takes up the last recorded values by itself. The count is asserted because the segment
    // read next has a meaning only if there is one.
    ASSERT_EQ(grid->Picture().count, 1);
    // One column step is 40 px, from x = 20 to 60, and a value of 0 adds no height. Row 4 lies on
    // the front baseline at y = 500 because it is the last row of the range, not because of its
    // place in the matrix.
    EXPECT_EQ(grid->Picture().segments[0], (Segment{20, 500, 60, 500}));
    EXPECT_EQ(Pixel(Picture(), 40, 500), kYellow);
}

TEST_F(ValueGridView, ShownGridCatchesUpAtTheDisplaysPaceAndClosingOnlyHides) {
    grid->Show(true);
    grid->UpdateGrid(10, 10, 1, 1, Filled(500));
    // UpdateGrid only records; the picture changes later, when the pacer's turn comes, which the
    // wait below allows for.
    EXPECT_EQ(grid->Picture().count, 0) << "recording leaves the picture alone";
    ASSERT_TRUE(WaitFor([&] { return grid->Picture().count > 0; }));

    EXPECT_TRUE(grid->Close());
    PumpEvents();
    EXPECT_FALSE(grid->IsShown());
    // A destroyed window would have left this list once the events were pumped.
    EXPECT_NE(wxTopLevelWindows.Find(grid), nullptr);
}

TEST(ValueGridPainting, LinesReachingFarOutsideDrawTheirVisiblePart) {
    Wireframe wireframe;
    // Starts inside the picture and runs far below it, so it must be visible from y = 100 down to
    // the last row, 599.
    wireframe.segments[0] = {100, 100, 100, INT_MAX};
    // Its length, 4294967295, does not fit an int, so the visible part cannot be worked out with
    // plain int differences.
    wireframe.segments[1] = {INT_MIN, 300, INT_MAX, 300};
    wireframe.segments[2] = {-2000000000, -2000000000, -1900000000, INT_MIN};  // wholly outside
    wireframe.count = 3;
    // At the wireframe's own size, scale 1.
    const wxImage image = Render(wxSize(600, 600), [&](wxDC& dc) { PaintWireframe(dc, wireframe); });
    EXPECT_EQ(Pixel(image, 100, 200), kYellow);
    EXPECT_EQ(Pixel(image, 100, 599), kYellow);
    EXPECT_EQ(Pixel(image, 0, 300), kYellow);
    EXPECT_EQ(Pixel(image, 250, 300), kYellow);
    EXPECT_EQ(Pixel(image, 100, 50), kBlack);
    EXPECT_EQ(Pixel(image, 200, 200), kBlack);
}

// ---------------------------------------------------------------------------------------------
// Touch panel

class TouchPanelView : public testing::Test {
protected:
    void TearDown() override {
        panel->Destroy();
        PumpEvents();
    }

    // At 1000 px a cell of the matrix is 100 px wide, so the touches' positions hold unscaled:
    // cell (2, 3) gives the position (300, 200), as x comes from the column and y from the row.
    wxImage Picture() const {
        return Render(wxSize(1000, 1000), [this](wxDC& dc) { panel->PaintPicture(dc); });
    }

    draw* panel = new draw(nullptr);
};

TEST_F(TouchPanelView, IsBuiltHiddenResizableAndFittingTheScreen) {
    EXPECT_FALSE(panel->IsShown());
    EXPECT_EQ(panel->GetTitle(), "Touch Panel");
    EXPECT_TRUE(panel->HasFlag(wxRESIZE_BORDER));
    // The client area leaves out what the desktop keeps for itself, such as a task bar.
    const wxRect screen = wxDisplay(0u).GetClientArea();
    EXPECT_LE(panel->GetSize().x, screen.width);
    EXPECT_LE(panel->GetSize().y, screen.height);
    EXPECT_EQ(panel->GetClientSize().x, panel->GetClientSize().y) << "square, as the matrix";
    EXPECT_EQ(panel->GetBackgroundColour(), kWhite) << "an uncovered part reads as panel";
}

// A window of another size shows the same picture scaled: the marker of a touch on cell (2, 3)
// centred at (310, 210) of 1000 lies at (155, 105) of 500.
TEST(TouchPanelPainting, TheMarkersScaleWithThePanel) {
    TouchResult touches;
    touches.count = 1;
    touches.points[0] = {300, 200};
    const wxImage image = Render(wxSize(500, 500), [&](wxDC& dc) { PaintTouches(dc, touches); });
    EXPECT_EQ(Pixel(image, 155, 105), kBlack);
    // The circle's radius of 20 px halves to 10, so 7 px from the centre is still black and 15 px
    // is white.
    EXPECT_EQ(Pixel(image, 155 + 7, 105), kBlack);
    EXPECT_EQ(Pixel(image, 155 + 15, 105), kWhite);
    // The marker's place at full size must stay white: it moves with the scale and does not just
    // shrink.
    EXPECT_EQ(Pixel(image, 310, 210), kWhite);
    // Not square: scaled to the smaller side, white beyond.
    const wxImage wide = Render(wxSize(800, 400), [&](wxDC& dc) { PaintTouches(dc, touches); });
    // The smaller side gives a scale of 400 / 1000 = 0.4, which puts the centre at 310 * 0.4 = 124
    // and 210 * 0.4 = 84. The picture ends at x = 400, so x = 700 lies beyond it.
    EXPECT_EQ(Pixel(wide, 124, 84), kBlack);
    EXPECT_EQ(Pixel(wide, 700, 200), kWhite);
}

TEST_F(TouchPanelView, PaintsEachTouchAsABlackCircleOnWhite) {
    panel->Show(true);
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> touchedCells;  // (row, column) at 300, the rest at 500
        std::vector<wxPoint> centres;                    // circle centres: position + 10
    } cases[] = {
        {"one touch", {{2, 3}}, {{310, 210}}},
        {"two touches", {{1, 1}, {1, 5}}, {{110, 110}, {510, 110}}},
        {"no touch", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValueMatrix values = Filled(500);
        // A pressed cell reads lower than the untouched ones, so 300 among 500s makes a touch.
        for (const auto& [row, col] : c.touchedCells) values[row][col] = 300;
        panel->UpdateTouch(10, 10, 1, 1, values);
        DisplayPacer::FlushNow();
        // Asserted before the pixels are looked at, so that a wrong number of touches is reported
        // as such.
        ASSERT_EQ(panel->Touches().count, static_cast<int>(c.centres.size()));
        const wxImage image = Picture();
        for (const wxPoint& centre : c.centres) {
            EXPECT_EQ(Pixel(image, centre.x, centre.y), kBlack);
            // The 40 px circle: filled 15 px from its centre, white 30 px away.
            EXPECT_EQ(Pixel(image, centre.x + 15, centre.y), kBlack);
            EXPECT_EQ(Pixel(image, centre.x + 30, centre.y), kWhite);
            EXPECT_EQ(Pixel(image, centre.x, centre.y - 30), kWhite);
        }
        EXPECT_EQ(Pixel(image, 700, 700), kWhite);
    }
}

TEST_F(TouchPanelView, ClearingShowsWhiteUntilTheNextUpdate) {
    ValueMatrix values = Filled(500);
    values[4][4] = 100;
    // Before anything the window shows its background; clearing makes it white.
    EXPECT_EQ(Pixel(Picture(), 410, 410), panel->GetBackgroundColour());
    // Recorded while the panel is hidden; Show takes it up without a flush. The touch on cell (4,
    // 4) has its centre at (410, 410).
    panel->UpdateTouch(10, 10, 1, 1, values);
    panel->Show(true);
    EXPECT_EQ(Pixel(Picture(), 410, 410), kBlack);

    // Values recorded before the clearing are dropped with it.
    panel->UpdateTouch(10, 10, 1, 1, values);
    panel->ClearPanel();
    // Flushing after the clearing shows that the update recorded before it is really dropped and
    // does not come back at the pacer's next turn.
    DisplayPacer::FlushNow();
    EXPECT_EQ(panel->Touches().count, 0);
    EXPECT_EQ(Pixel(Picture(), 410, 410), kWhite);

    panel->UpdateTouch(10, 10, 1, 1, values);
    DisplayPacer::FlushNow();
    EXPECT_EQ(Pixel(Picture(), 410, 410), kBlack);
}

TEST_F(TouchPanelView, HiddenPanelTakesUpTheLatestValuesOnlyOnceShownAndClosingOnlyHides) {
    ValueMatrix values = Filled(500);
    values[0][0] = 0;
    panel->UpdateTouch(10, 10, 1, 1, values);
    DisplayPacer::FlushNow();
    EXPECT_EQ(panel->Touches().count, 0);
    panel->Show(true);
    ASSERT_EQ(panel->Touches().count, 1);
    EXPECT_EQ(panel->Touches().points[0], (TouchPoint{0, 0}));

    values[0][0] = 500;
    values[9][9] = 0;
    panel->UpdateTouch(10, 10, 1, 1, values);
    // Cell (9, 9) gives (900, 900). There is no flush, so a shown panel has to follow at the
    // pacer's own timing.
    ASSERT_TRUE(WaitFor([&] { return panel->Touches().points[0] == TouchPoint{900, 900}; }));

    EXPECT_TRUE(panel->Close());
    PumpEvents();
    EXPECT_FALSE(panel->IsShown());
    EXPECT_NE(wxTopLevelWindows.Find(panel), nullptr);
}

TEST(TouchPanelPainting, MarkersFarOutsideThePanelAreLeftOut) {
    TouchResult touches;
    touches.count = 2;
    // Adding the 10 px to the centre would already go past INT_MAX, so such a marker has to be
    // ruled out without overflowing.
    touches.points[0] = {INT_MAX, INT_MIN};
    // The centre lies at (-10, 995), outside the panel, but the radius of 20 reaches x = 10, so
    // the pixel at (0, 995) is black.
    touches.points[1] = {-20, 985};  // partly inside: its lower right part shows
    const wxImage image = Render(wxSize(1000, 1000), [&](wxDC& dc) { PaintTouches(dc, touches); });
    EXPECT_EQ(Pixel(image, 999, 0), kWhite);
    EXPECT_EQ(Pixel(image, 0, 995), kBlack);
    EXPECT_EQ(Pixel(image, 500, 500), kWhite);
}

// A change of touches repaints only the markers' areas; painting those over the old picture gives
// the picture of the new touches.
TEST(TouchPanelPainting, RepaintingTheChangedAreaGivesThePictureOfTheNewTouches) {
    const wxSize size(1000, 1000);
    // Builds a result from a list of points. The copy does not check the length, so a list must
    // not be longer than the result's fixed array; the cases below use two points at most.
    const auto touches = [](std::vector<TouchPoint> points) {
        TouchResult result;
        result.count = static_cast<int>(points.size());
        std::copy(points.begin(), points.end(), result.points.begin());
        return result;
    };
    const struct {
        const char* name;
        TouchResult before;
        TouchResult after;
    } cases[] = {
        {"a touch moves", touches({{310, 210}}), touches({{317, 204}})},
        {"a second touch comes", touches({{100, 100}}), touches({{100, 100}, {500, 100}})},
        {"two touches become one between them", touches({{100, 100}, {500, 100}}), touches({{300, 100}})},
        {"the touch ends", touches({{450, 450}}), touches({})},
        {"a touch begins", touches({}), touches({{0, 0}})},
        {"partly off the panel", touches({{-20, 985}}), touches({{990, -25}})},
        {"from far off", touches({{INT_MAX, INT_MIN}}), touches({{500, 500}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wxBitmap repainted(size, 24);
        {
            wxMemoryDC dc(repainted);
            PaintTouches(dc, c.before);
        }
        // One area or several may come back, as the old and the new markers can lie far apart.
        // Each gets a new device context, because setting a second clipping region on the same one
        // would narrow it to what both have in common.
        for (const wxRect& changed : TouchesChangedArea(c.before, c.after, size)) {
            wxMemoryDC dc(repainted);
            dc.SetClippingRegion(changed);
            PaintTouches(dc, c.after);
        }
        // The reference is painted from scratch with the new touches. The comparison then covers
        // the whole panel, so a leftover of an old marker outside the changed areas would fail the
        // case.
        const wxImage expected = Render(size, [&](wxDC& dc) { PaintTouches(dc, c.after); });
        const wxImage actual = repainted.ConvertToImage();
        EXPECT_TRUE(std::equal(actual.GetData(), actual.GetData() + 3 * size.x * size.y, expected.GetData()));
    }
}

TEST_F(TouchPanelView, ShownPanelRepaintsWhereAMarkerWasAndWhereItIsNow) {
    wxRegion repainted;
    // The picture is painted by the canvas inside the window, so its paint events are the ones to
    // watch. Skip passes them on to the canvas's own handler.
    panel->Canvas()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        repainted.Union(panel->Canvas()->GetUpdateRegion());
        event.Skip();
    });
    ValueMatrix values = Filled(500);
    values[2][3] = 300;
    panel->UpdateTouch(10, 10, 1, 1, values);
    panel->Show(true);
    ASSERT_TRUE(WaitFor([&] { return !repainted.IsEmpty(); }));

    repainted.Clear();
    // The touch leaves cell (2, 3) and a new one appears on (7, 6), so the first place has to be
    // repainted white and the second black.
    values[2][3] = 500;
    values[7][6] = 300;
    panel->UpdateTouch(10, 10, 1, 1, values);
    DisplayPacer::FlushNow();
    // The centres of the old and the new circle.
    ASSERT_TRUE(WaitFor([&] {
        // The two places may be repainted by separate paint events; the region adds them up, so
        // the wait ends when both are in it.
        return repainted.Contains(wxPoint(310, 210)) == wxInRegion && repainted.Contains(wxPoint(610, 710)) == wxInRegion;
    }));
}

}  // namespace
