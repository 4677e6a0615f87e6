// Where display windows open: clear of the main window's buttons, inside the screen.
#include <gtest/gtest.h>

#include "views/window_placement.h"
#include "controller_fixture.h"
#include "views/bargraph.h"
#include "views/draw.h"
#include "views/noise_map.h"
#include "views/strip_chart.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

namespace {

// The main window as it opens on a 1366 x 768 screen with a 24-pixel panel at the top: a row of
// buttons across it, a field at its right end below them and one low at its left.
const wxRect kSmallArea(0, 24, 1366, 744);
const wxRect kMain(0, 24, 860, 560);
const std::vector<wxRect> kControls = {{20, 100, 830, 30}, {700, 150, 150, 30}, {20, 400, 300, 30}};

std::string Text(const wxRect& rect) {
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
           std::to_string(rect.height);
}

TEST(DisplayWindowPlace, BesideTheMainWindowOrInALowerCornerClearOfItsControls) {
    const struct {
        const char* name;
        PlacementRoom room;
        wxSize window;
        wxSize least;
        bool scales;
        wxRect expected;
    } cases[] = {
        {"a picture shrinks to the room beside", {kSmallArea, kMain, kControls, {}}, {744, 744}, {200, 200}, true, {868, 24, 498, 498}},
        {"a picture that fits keeps its size", {kSmallArea, kMain, kControls, {}}, {400, 400}, {200, 200}, true, {868, 24, 400, 400}},
        {"a table too wide for beside goes to the lower right", {kSmallArea, kMain, kControls, {}}, {670, 480}, {500, 260}, false, {696, 288, 670, 480}},
        {"a table that would cover a control there takes its least size",
         {kSmallArea, kMain, {{20, 100, 830, 30}, {700, 300, 150, 30}, {20, 400, 300, 30}}, {}}, {670, 480}, {500, 260}, false, {866, 508, 500, 260}},
        {"left of the main window where only there is room", {kSmallArea, {500, 24, 860, 560}, {}, {}}, {400, 400}, {200, 200}, true, {92, 24, 400, 400}},
        {"below a display window already shown beside",
         {kSmallArea, kMain, kControls, {{868, 24, 400, 400}}}, {300, 300}, {100, 100}, true, {868, 468, 300, 300}},
        {"clear of a shown window, over the main window's empty part, rather than over the shown window",
         {kSmallArea, kMain, kControls, {{868, 24, 498, 744}}}, {400, 400}, {100, 100}, true, {460, 368, 400, 400}},
        {"below a shown window, smaller, rather than over it",
         {kSmallArea, kMain, kControls, {{868, 24, 498, 498}}}, {498, 498}, {200, 200}, true, {868, 530, 238, 238}},
        {"where every place overlaps a shown window: the least overlap, not exactly over it",
         {{0, 0, 1000, 600}, {0, 0, 600, 560}, {{0, 0, 600, 560}}, {{608, 0, 392, 392}}}, {392, 392}, {392, 392}, false,
         {608, 208, 392, 392}},
        {"too little room beside: a third of the picture in the corner", {{0, 0, 1000, 600}, {0, 0, 860, 560}, kControls, {}}, {900, 900}, {100, 100}, true, {700, 300, 300, 300}},
        {"every place covers a control: the one covering the least",
         {{0, 0, 900, 600}, {0, 0, 860, 560}, {{0, 0, 900, 150}}, {}}, {500, 500}, {500, 500}, false, {400, 100, 500, 500}},
        {"no room at all: the area's corner at the least size", {{0, 0, 900, 600}, {0, 0, 860, 560}, kControls, {}}, {1000, 700}, {950, 650}, false, {0, 0, 950, 650}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayWindowPlace(c.room, c.window, c.least, c.scales), c.expected);
    }
}

// On the test's screen every display window opens clear of the main window's buttons.
TEST_F(ControllerTest, DisplayWindowsOpenClearOfTheMainWindowsButtons) {
    panel->Move(0, 0);
    panel->Show(true);
    ASSERT_TRUE(WaitFor([&] { return panel->IsShownOnScreen(); }));
    std::vector<wxRect> buttons;
    for (wxWindow* page : {panel->m_notebook->GetPage(0), panel->m_notebook->GetPage(1)}) {
        for (wxWindow* child : page->GetChildren()) {
            if (dynamic_cast<wxButton*>(child) != nullptr) buttons.push_back(child->GetScreenRect());
        }
    }
    ASSERT_FALSE(buttons.empty());
    const struct {
        void (calibpanel::*command)(wxCommandEvent&);
        wxWindow* window;
    } opened[] = {
        {&calibpanel::OnValueTable, (&panel->Displays().ValueTable())},
        {&calibpanel::OnValueGrid, (&panel->Displays().ValueGrid())},
        {&calibpanel::OnTouchPanel, (&panel->Displays().TouchPanel())},
        {&calibpanel::OnBarGraph, (&panel->Displays().BarGraph(0))},
        {&calibpanel::OnNoiseMap, &panel->Displays().NoiseMap()},
    };
    const wxRect screen = WorkAreaOf(panel);
    for (const auto& o : opened) {
        SCOPED_TRACE(o.window->GetLabel().utf8_string());
        Command(o.command);
        const wxRect rect = o.window->GetRect();
        EXPECT_TRUE(screen.Contains(rect));
        for (const wxRect& button : buttons) EXPECT_FALSE(rect.Intersects(button));
    }
}

// On a 1366 x 768 screen, with the main window's own controls on both pages, every display window
// is given a place that covers none of them. The page not shown when the places are chosen
// counts as much as the one shown.
TEST_F(ControllerTest, OnASmallScreenDisplayWindowsAreGivenPlacesClearOfEveryPagesControls) {
    panel->Move(0, 24);
    panel->Show(true);
    ASSERT_TRUE(WaitFor([&] { return panel->IsShownOnScreen(); }));
    std::vector<wxRect> controls;
    for (std::size_t page = 0; page < panel->m_notebook->GetPageCount(); ++page) {
        panel->m_notebook->SetSelection(page);
        PumpEvents();
        for (wxWindow* child : panel->m_notebook->GetPage(page)->GetChildren()) {
            if (child->IsShownOnScreen() && dynamic_cast<wxControl*>(child) != nullptr) controls.push_back(child->GetScreenRect());
        }
    }
    panel->m_notebook->SetSelection(0);
    PumpEvents();
    ASSERT_GE(controls.size(), 20u);

    PlacementRoom room{wxRect(0, 24, 1366, 744), panel->GetRect(), ControlRects(*panel), {}};
    const struct {
        wxWindow* window;
        bool scales;
    } windows[] = {
        {&panel->Displays().ValueTable(), false}, {&panel->Displays().ValueGrid(), true},
        {&panel->Displays().TouchPanel(), true},  {&panel->Displays().BarGraph(0), false},
        {&panel->Displays().NoiseMap(), true},    {&panel->Displays().StripChart(), false},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window->GetLabel().utf8_string());
        const wxRect place = DisplayWindowPlace(room, w.window->GetSize(), LeastSizeOf(*w.window), w.scales);
        EXPECT_TRUE(room.area.Contains(place)) << Text(place);
        for (const wxRect& control : controls) EXPECT_FALSE(place.Intersects(control)) << Text(place) << " covers " << Text(control);
        for (const wxRect& shown : room.shownWindows) EXPECT_NE(place, shown) << "exactly over a shown window";
        room.shownWindows.push_back(place);
    }
}

// A main window not shown yet has no client area on the screen to ask the toolkit about: its
// controls are found from its position, where they will show.
TEST_F(ControllerTest, TheControlsOfAMainWindowNotYetShownAreFoundWhereItWillShowThem) {
    panel->Move(300, 200);
    ASSERT_FALSE(panel->IsShownOnScreen());
    const std::vector<wxRect> beforeShowing = ControlRects(*panel);
    ASSERT_GE(beforeShowing.size(), 20u);
    const wxRect main(300, 200, panel->GetSize().x, panel->GetSize().y);
    for (const wxRect& control : beforeShowing) EXPECT_TRUE(main.Contains(control)) << Text(control) << " outside " << Text(main);

}

// A window manager that places a new window itself, right after it is shown, over the main
// window, while the toolkit still guesses a small size: the window goes back to its place and
// its size.
TEST_F(ControllerTest, AWindowManagersOwnPlacementRightAfterShowingIsPutRight) {
    panel->Move(0, 0);
    panel->Show(true);
    ASSERT_TRUE(WaitFor([&] { return panel->IsShownOnScreen(); }));
    Command(&calibpanel::OnValueGrid);
    wxWindow& grid = panel->Displays().ValueGrid();
    const wxRect place = grid.GetRect();
    ASSERT_FALSE(panel->GetRect().Intersects(place));
    grid.SetSize(0, 0, 50, 50);
    EXPECT_TRUE(WaitFor([&] { return grid.GetRect() == place; })) << Text(grid.GetRect()) << " instead of " << Text(place);
}

}  // namespace
