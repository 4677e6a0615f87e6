// The demo program's touch window and its sample preset, on the simulated touch matrix.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include "app/calibpanel.h"
#include "core/touch.h"
#include "gui_test_support.h"
#include "sim/gui/sim_touch_window.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "sim/touch_model.h"
#include "support/board_doubles.h"
#include "views/valuegrid.h"

namespace {

// Checks the touch window from the inside out: first the mapping between cells and pixels, then
// the mouse logic that turns buttons into fingers, then the real window fed with made-up mouse and
// check box events. The window tests share one touch model with the window, so an event sent to
// the canvas can be verified in the model straight away. The last test loads the demo preset into
// the main window and follows a finger from the model through board, bus and engine to a located
// touch.
TEST(SimTouchGridGeometry, MapsCellsToPixelsAndBackWithinThePanel) {
    const TouchGridGeometry geometry = TouchGridGeometry::ForArea(400, 380);
    EXPECT_EQ(geometry.cell, (380 - TouchGridGeometry::kLabelMargin - TouchGridGeometry::kBorder) / 10);
    for (int index = 0; index < kMatrixSize; ++index) {
        EXPECT_DOUBLE_EQ(geometry.ColAt(geometry.X(index)), index);
        EXPECT_DOUBLE_EQ(geometry.RowAt(geometry.Y(index)), index);
    }
    // Rows grow downward and columns to the right; outside the grid the panel's edge holds.
    EXPECT_GT(geometry.Y(7), geometry.Y(2));
    EXPECT_GT(geometry.X(7), geometry.X(2));
    // Whole numbers are cell centres, so the panel's edge lies half a cell beyond the first and
    // last: -0.5 on one side and 9.5 on the other. Pixels farther out are held there.
    EXPECT_DOUBLE_EQ(geometry.ColAt(-50), -0.5);
    EXPECT_DOUBLE_EQ(geometry.RowAt(5000), 9.5);
    // A tiny or empty area still gives usable cells.
    EXPECT_EQ(TouchGridGeometry::ForArea(0, -10).cell, TouchGridGeometry::kMinCell);
}

TEST(SimTouchMouseFingers, SecondButtonPullsASecondFingerAwayAndTheFirstTakesOverWithoutAJump) {
    const TouchGridGeometry geometry = TouchGridGeometry::ForArea(386, 386);
    MouseFingers mouse;
    // Positions go in as x and y, but a Finger holds the row first: column 2 and row 3 give {3,
    // 2}.
    mouse.Press(MouseFingers::kLeft, geometry.X(2), geometry.Y(3), geometry);
    ASSERT_EQ(mouse.Fingers().count, 1);
    EXPECT_EQ(mouse.Fingers().fingers[0], (Finger{3, 2, 1.0}));

    mouse.Move(geometry.X(4), geometry.Y(3), geometry);
    EXPECT_EQ(mouse.Fingers().fingers[0], (Finger{3, 4, 1.0}));

    // The right button lands where the pointer is and is dragged away; the first stays.
    mouse.Press(MouseFingers::kRight, geometry.X(4), geometry.Y(3), geometry);
    // Only the finger pressed last follows the pointer, so the first stays at {3, 4} while the
    // second goes to {7, 8}.
    mouse.Move(geometry.X(8), geometry.Y(7), geometry);
    ASSERT_EQ(mouse.Fingers().count, 2);
    EXPECT_EQ(mouse.Fingers().fingers[0], (Finger{3, 4, 1.0}));
    EXPECT_EQ(mouse.Fingers().fingers[1], (Finger{7, 8, 1.0}));

    // Lifting it hands the pointer to the first finger, which moves by the pointer's moves.
    mouse.Release(MouseFingers::kRight, geometry);
    ASSERT_EQ(mouse.Fingers().count, 1);
    EXPECT_EQ(mouse.Fingers().fingers[0], (Finger{3, 4, 1.0}));
    // The pointer was left at row 7, column 8 and moves one column to the left, so the finger goes
    // from {3, 4} to {3, 3}. Taking the pointer's position instead would make it jump to {7, 7}.
    mouse.Move(geometry.X(7), geometry.Y(7), geometry);
    EXPECT_EQ(mouse.Fingers().fingers[0], (Finger{3, 3, 1.0}));

    mouse.Release(MouseFingers::kLeft, geometry);
    EXPECT_FALSE(mouse.AnyHeld());
    EXPECT_EQ(mouse.Fingers().count, 0);
    // With nothing held the pointer moves nothing.
    mouse.Move(geometry.X(1), geometry.Y(1), geometry);
    EXPECT_EQ(mouse.Fingers().count, 0);
}

class SimTouchWindowTest : public testing::Test {
protected:
    void SetUp() override {
        model = std::make_shared<TouchMatrixModel>();
        window = new SimTouchWindow(nullptr, model);
        window->Show(true);
        // The mouse helper works out pixels from the canvas size, so the tests begin only once the
        // window is on the screen.
        ASSERT_TRUE(WaitFor([this] { return window->IsShownOnScreen(); }));
    }

    // Destroy only queues a top-level window for deletion; pumping the events carries it out
    // before the next test starts.
    void TearDown() override {
        window->Destroy();
        PumpEvents();
    }

    // Aims at the centre of a cell, using the canvas size of the moment. ProcessEvent runs the
    // handlers before it returns, so the model can be checked right after the call.
    void Mouse(wxEventType type, int row, int col) {
        const wxSize size = window->Canvas()->GetClientSize();
        const TouchGridGeometry geometry = TouchGridGeometry::ForArea(size.GetWidth(), size.GetHeight());
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(geometry.X(col), geometry.Y(row)));
        event.SetEventObject(window->Canvas());
        window->Canvas()->GetEventHandler()->ProcessEvent(event);
    }

    std::shared_ptr<TouchMatrixModel> model;
    SimTouchWindow* window = nullptr;
};

TEST_F(SimTouchWindowTest, IsTitledAndRefreshesOnlyWhileShown) {
    EXPECT_EQ(window->GetTitle(), "Simulated Touch Matrix");
    EXPECT_TRUE(window->IsRefreshing());
    // No events are pumped between Show and the check, so refreshing has to stop and start within
    // the call itself.
    window->Show(false);
    EXPECT_FALSE(window->IsRefreshing());
    window->Show(true);
    EXPECT_TRUE(window->IsRefreshing());
}

TEST_F(SimTouchWindowTest, MouseButtonsHoldFingersOnTheMatrixAndPauseTheScript) {
    const BoardSettings settings;
    Mouse(wxEVT_LEFT_DOWN, 6, 2);
    EXPECT_TRUE(model->ManualActive());
    ASSERT_EQ(model->CurrentFingers().count, 1);
    EXPECT_EQ(model->CurrentFingers().fingers[0], (Finger{6, 2, 1.0}));

    Mouse(wxEVT_MOTION, 6, 3);
    // The second finger lands on the cell of the first, {6, 3}, and the next move drags it alone
    // to {1, 8}.
    Mouse(wxEVT_RIGHT_DOWN, 6, 3);
    Mouse(wxEVT_MOTION, 1, 8);
    ValueMatrix cells{};
    model->Measure(settings, 5.0, cells);
    ASSERT_EQ(model->CurrentFingers().count, 2);
    // Each touched cell is compared with its own untouched level, and has to read more than 100
    // below it.
    EXPECT_LT(cells[6][3], model->UntouchedLevel(settings, 6, 3) - 100);
    EXPECT_LT(cells[1][8], model->UntouchedLevel(settings, 1, 8) - 100);
    PumpEvents();  // paints with two fingers

    Mouse(wxEVT_RIGHT_UP, 1, 8);
    EXPECT_EQ(model->CurrentFingers().count, 1);
    // The script stays paused until the last button is up; the mouse capture has to end then too.
    Mouse(wxEVT_LEFT_UP, 1, 8);
    EXPECT_FALSE(model->ManualActive());
    EXPECT_FALSE(window->Canvas()->HasCapture());
}

TEST_F(SimTouchWindowTest, HidingLiftsTheFingersHeld) {
    Mouse(wxEVT_LEFT_DOWN, 4, 4);
    ASSERT_TRUE(model->ManualActive());
    // No button release is sent here, so hiding must lift the finger itself. It must also give up
    // the capture, as wxWidgets asserts when a window is destroyed while holding it.
    window->Show(false);
    EXPECT_FALSE(model->ManualActive());
    EXPECT_FALSE(window->Canvas()->HasCapture());
}

TEST_F(SimTouchWindowTest, CheckBoxSwitchesTheScript) {
    wxCheckBox* check = window->ScriptCheckBox();
    EXPECT_EQ(check->GetLabel(), "Automatic fingers");
    EXPECT_TRUE(check->GetValue());
    // SetValue changes the box without sending an event, so the click's event is built by hand and
    // carries the new state as its integer.
    check->SetValue(false);
    wxCommandEvent event(wxEVT_CHECKBOX, check->GetId());
    event.SetEventObject(check);
    event.SetInt(0);
    check->GetEventHandler()->ProcessEvent(event);
    EXPECT_FALSE(model->ScriptEnabled());
}

TEST_F(SimTouchWindowTest, CheckBoxSwitchesTheInterference) {
    wxCheckBox* check = window->InterferenceCheckBox();
    EXPECT_EQ(check->GetLabel(), "Interference");
    EXPECT_FALSE(check->GetValue());
    // The box starts unchecked, so going on first and then off makes both passes a real change.
    for (const bool on : {true, false}) {
        check->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, check->GetId());
        event.SetEventObject(check);
        event.SetInt(on ? 1 : 0);
        check->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(model->Interference(), on);
    }
}

// The sample preset connects, calibrates, opens the value grid and measures; the untouched panel
// then reads neutral and a finger is located where it is.
TEST(SimTouchDemoPreset, CalibratesAndMeasuresSoThatAFingerIsLocated) {
    const std::filesystem::path preset =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "presets" / "demo-value-grid.txt";
    ASSERT_TRUE(std::filesystem::exists(preset)) << preset;

    auto model = std::make_shared<TouchMatrixModel>();
    // The demo keeps its automatic fingers off the panel while it calibrates.
    model->SetScriptEnabled(false);
    auto bus = std::make_shared<SimBus>();
    // Board and engine share a clock that moves only when waited on: the preset's settling time
    // takes the board's frames of that time, however fast the host.
    auto clock = std::make_shared<ManualClock>();
    // The board gets the same model the test keeps, which lets the test put a finger on the panel
    // later.
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(model, BoardPacing::None, clock));
    auto* panel = new calibpanel(nullptr, bus, EngineThreading::Manual, clock);
    panel->LoadPreset(wxString::FromUTF8(preset.string()));

    EXPECT_TRUE(panel->Controller().State().connected);
    EXPECT_TRUE(panel->Controller().State().calibrated);
    // False only when the mode is Continuous, so this requires the preset to leave the measurement
    // running.
    EXPECT_FALSE((panel->Controller().State().mode != MeasurementMode::Continuous));
    EXPECT_TRUE(panel->Displays().ValueGrid().IsShown());

    // With manual threading the test runs the measurement cycles itself, here a fixed number of
    // them.
    auto ticks = [panel](int count) {
        for (int tick = 0; tick < count; ++tick) panel->RunMeasurementCycle();
    };
    ticks(20);
    EXPECT_EQ(LocateTouches(10, 10, 1, 1, panel->Controller().Snapshot().display).count, 0);
    for (const auto& row : panel->Controller().Snapshot().display) {
        for (int value : row) EXPECT_NEAR(value, 500, 5);
    }

    FingerSet finger;
    finger.Add({4, 6, 1.0});
    model->SetManualFingers(finger);
    ticks(20);
    const TouchResult touch = LocateTouches(10, 10, 1, 1, panel->Controller().Snapshot().display);
    ASSERT_EQ(touch.count, 1);
    // Touch positions count 100 to a cell, with x from the column and y from the row: the finger
    // at row 4, column 6 is expected near x 600 and y 400. A tolerance of 30 stays well inside the
    // cell.
    EXPECT_NEAR(touch.points[0].x, 600, 30);
    EXPECT_NEAR(touch.points[0].y, 400, 30);

    panel->Destroy();
    PumpEvents();
}

}  // namespace
