// Where display windows open: clear of the main window's buttons, inside the screen.
#include <gtest/gtest.h>

#include "views/window_placement.h"
#include "controller_fixture.h"
#include "views/bargraph.h"
#include "views/draw.h"
#include "views/noise_map.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

namespace {

// The main window as it opens on a 1366 x 768 screen with a 24-pixel panel at the top.
const wxRect kSmallArea(0, 24, 1366, 744);
const wxRect kMain(0, 24, 860, 560);

TEST(DisplayWindowPlace, BesideTheMainWindowOrInTheLowerRightCorner) {
    const struct {
        const char* name;
        wxRect area;
        wxSize window;
        bool scales;
        wxRect expected;
    } cases[] = {
        {"a picture shrinks to the room beside", kSmallArea, {744, 744}, true, {868, 24, 498, 498}},
        {"a picture that fits keeps its size", kSmallArea, {400, 400}, true, {868, 24, 400, 400}},
        {"a table goes to the lower right", kSmallArea, {670, 480}, false, {696, 288, 670, 480}},
        {"bar graphs too", kSmallArea, {640, 400}, false, {726, 368, 640, 400}},
        {"the noise map shrinks to the room beside", kSmallArea, {540, 740}, true, {868, 24, 498, 682}},
        {"on a large screen beside", {0, 0, 1920, 1080}, {1000, 1000}, true, {868, 24, 1000, 1000}},
        {"no room at all: the area's corner", {0, 0, 900, 600}, {1000, 700}, false, {0, 0, 1000, 700}},
        {"too little room to shrink to", {0, 0, 1000, 600}, {900, 900}, true, {100, 0, 900, 900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayWindowPlace(kMain, c.window, c.area, c.scales), c.expected);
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

}  // namespace
