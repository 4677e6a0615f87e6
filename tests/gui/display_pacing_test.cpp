// What the display windows show and when: frames spaced by the display's pace, and new values
// reaching the screen.
#include <chrono>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "gui_test_support.h"
#include "screen_pixels.h"
#include "views/display_pacer.h"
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

}  // namespace
