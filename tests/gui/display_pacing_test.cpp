// What the display windows show and when: frames spaced by the display's pace, and new values
// reaching the screen.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "gui_test_support.h"
#include "screen_pixels.h"
#include "views/display_pacer.h"
#include "views/draw.h"
#include "views/valuegrid.h"

namespace {

using Clock = std::chrono::steady_clock;

// A shown window that records when it brings itself up to date.
class FrameClock : public wxFrame, public PacedDisplay {
public:
    FrameClock() : wxFrame(nullptr, wxID_ANY, "pacer"), PacedDisplay(static_cast<wxWindow&>(*this)) {}

    bool Show(bool show = true) override {
        ShowRequested(show);
        return wxFrame::Show(show);
    }
    void Record() { InputRecorded(); }

    std::vector<Clock::time_point> shown;

private:
    void ShowRecordedInput() override { shown.push_back(Clock::now()); }
};

// Input comes far faster than a screen refreshes; the window takes it up at most once a display
// frame. Only the lower bound is checked: a busy machine makes frames come later, never sooner.
TEST(DisplayPacing, InputComingEveryMillisecondIsShownAtMostOnceADisplayFrame) {
    auto* window = new FrameClock;
    window->Show(true);
    constexpr size_t kFrames = 8;
    ASSERT_TRUE(WaitFor([&] {
        window->Record();
        return window->shown.size() >= kFrames;
    }));
    // The GLib timer counts whole milliseconds; a frame never comes before its period is over.
    constexpr auto kShortest = std::chrono::milliseconds(DisplayPacer::kFrameMilliseconds - 1);
    for (size_t i = 1; i < window->shown.size(); ++i) {
        EXPECT_GE(window->shown[i] - window->shown[i - 1], kShortest) << "frames " << i - 1 << " and " << i;
    }
    window->Destroy();
    PumpEvents();
}

ValueMatrix Filled(int value) {
    ValueMatrix m;
    for (auto& row : m) row.fill(value);
    return m;
}

// New values in the same scan range are a new picture, and they reach the screen.
TEST(ValueGridRepainting, NewValuesInTheSameRangeReachTheScreen) {
    auto* grid = new valuegrid(nullptr);
    grid->Move(0, 0);
    grid->Show(true);
    // Row 9 (the front row) lies 125 px above its baseline y = 500 at value 500, and 200 px
    // above it at value 800; x = 200 is on that row's line.
    const wxPoint low(200, 375);
    const wxPoint high(200, 300);
    grid->UpdateGrid(10, 10, 1, 1, Filled(500));
    ASSERT_TRUE(WaitFor([&] {
        const wxImage screen = ScreenPixels(*grid);
        return ScreenPixel(screen, low.x, low.y) == wxColour(255, 255, 0) &&
               ScreenPixel(screen, high.x, high.y) == wxColour(0, 0, 0);
    })) << "the first values never showed";

    ValueMatrix raised = Filled(500);
    raised[9].fill(800);
    grid->UpdateGrid(10, 10, 1, 1, raised);
    EXPECT_TRUE(WaitFor([&] {
        const wxImage screen = ScreenPixels(*grid);
        return ScreenPixel(screen, high.x, high.y) == wxColour(255, 255, 0) &&
               ScreenPixel(screen, low.x, low.y) == wxColour(0, 0, 0);
    })) << "the new values of the same range never showed";
    grid->Destroy();
    PumpEvents();
}

// What the panel's canvas should show, painted off screen.
wxImage ExpectedPicture(const draw& panel) {
    const wxSize size = panel.Canvas()->GetClientSize();
    wxBitmap bitmap(size, 24);
    {
        wxMemoryDC dc(bitmap);
        panel.PaintPicture(dc);
    }
    return bitmap.ConvertToImage();
}

// Screen and picture agree on every fourth pixel each way; the edges of circles may be smoothed a
// little differently on the screen than in memory.
bool Near(const wxColour& a, const wxColour& b) {
    return std::abs(a.Red() - b.Red()) <= 40 && std::abs(a.Green() - b.Green()) <= 40 && std::abs(a.Blue() - b.Blue()) <= 40;
}

bool ScreenShowsThePicture(const draw& panel, wxString& difference) {
    const wxImage screen = ScreenPixels(*panel.Canvas());
    const wxImage expected = ExpectedPicture(panel);
    if (!screen.IsOk() || screen.GetSize() != expected.GetSize()) {
        difference = "no screen image of the canvas's size";
        return false;
    }
    for (int y = 0; y < screen.GetHeight(); y += 4) {
        for (int x = 0; x < screen.GetWidth(); x += 4) {
            if (!Near(ScreenPixel(screen, x, y), ScreenPixel(expected, x, y))) {
                difference = wxString::Format("at %d,%d the screen shows %s, the picture %s", x, y,
                                              ScreenPixel(screen, x, y).GetAsString(wxC2S_HTML_SYNTAX),
                                              ScreenPixel(expected, x, y).GetAsString(wxC2S_HTML_SYNTAX));
                return false;
            }
        }
    }
    return true;
}

// The panel repaints only where markers were and are; whatever happens to it, the screen must
// show the whole picture: no part left black or stale.
TEST(TouchPanelRepainting, TheScreenAlwaysShowsTheWholePicture) {
    auto* panel = new draw(nullptr);
    panel->Move(0, 0);
    panel->Show(true);
    panel->ClearPanel();
    const auto touched = [](std::initializer_list<std::pair<int, int>> cells) {
        ValueMatrix values = Filled(500);
        for (const auto& [row, col] : cells) values[row][col] = 250;
        return values;
    };
    auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", wxPoint(100, 100), wxSize(500, 400));
    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"cleared", [] {}},
        {"one touch", [&] { panel->UpdateTouch(10, 10, 1, 1, touched({{2, 3}})); }},
        {"it moves", [&] { panel->UpdateTouch(10, 10, 1, 1, touched({{7, 6}})); }},
        {"two touches", [&] { panel->UpdateTouch(10, 10, 1, 1, touched({{1, 1}, {8, 8}})); }},
        {"covered", [&] { cover->Show(); cover->Raise(); }},
        {"moved while covered", [&] { panel->UpdateTouch(10, 10, 1, 1, touched({{3, 3}})); }},
        {"uncovered", [&] { cover->Hide(); }},
        {"hidden and shown", [&] {
             panel->Show(false);
             panel->UpdateTouch(10, 10, 1, 1, touched({{5, 5}}));
             panel->Show(true);
         }},
        {"made smaller", [&] { panel->SetClientSize(500, 420); }},
        {"moved on the smaller panel", [&] { panel->UpdateTouch(10, 10, 1, 1, touched({{9, 0}})); }},
        {"made larger", [&] { panel->SetClientSize(900, 900); }},
        {"no touch", [&] { panel->UpdateTouch(10, 10, 1, 1, Filled(500)); }},
        {"cleared again", [&] {
             panel->UpdateTouch(10, 10, 1, 1, touched({{4, 8}}));
             panel->ClearPanel();
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        if (std::string(step.name) == "covered") {
            ASSERT_TRUE(WaitFor([&] { return cover->IsShownOnScreen(); }));
            continue;
        }
        wxString difference;
        EXPECT_TRUE(WaitFor([&] { return ScreenShowsThePicture(*panel, difference); })) << difference;
    }
    cover->Destroy();
    panel->Destroy();
    PumpEvents();
}

}  // namespace
