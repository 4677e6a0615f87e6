// Start-up, connecting and disconnecting, the link's name, and the board stopped when the
// controller disconnects or goes.
#include "controller_fixture.h"

namespace {

TEST_F(ControllerTest, StartsDisconnectedWithTheConnectHintAndSendsNothing) {
    // The window shows this state before any output is taken.
    const ViewState atStart = State();
    EXPECT_FALSE(atStart.connected);
    EXPECT_EQ(atStart.statusFields[0], "Press Connect (the plug) to reach the board");
    EXPECT_EQ(atStart.statusFields[1], "");
    EXPECT_EQ(atStart.statusFields[2], "");
    EXPECT_EQ(atStart.mode, MeasurementMode::Idle);
    EXPECT_FALSE(atStart.calibrated);
    EXPECT_EQ(controller->Registers(), RegisterSet{});
    EXPECT_FALSE(Take().has_value()) << "nothing measured, nothing to show";
    EXPECT_EQ(State(), atStart);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_TRUE(board->WrittenReports().empty());
}

TEST_F(ControllerTest, ConnectWithoutABoardStaysDisconnected) {
    board->Unplug();
    Command(&EvalController::ToggleConnection);
    EXPECT_FALSE(State().connected);
    EXPECT_EQ(State().statusFields[0], "TQ3620 Interface Board disconnected");
    EXPECT_TRUE(Alerts().empty()) << "the status field says it";
}

TEST_F(ControllerTest, ConnectTwiceConnectsThenDisconnectsAndReportsStopped) {
    Command(&EvalController::ToggleConnection);
    EXPECT_TRUE(State().connected);
    EXPECT_EQ(State().statusFields[0], "TQ3620 Interface Board connected via USB");
    EXPECT_EQ(State().statusFields[1], "");
    EXPECT_TRUE(board->WrittenReports().empty()) << "connecting sends nothing";

    Command(&EvalController::ToggleConnection);
    EXPECT_FALSE(State().connected);
    EXPECT_EQ(State().statusFields[0], "TQ3620 Interface Board disconnected");
    EXPECT_EQ(State().statusFields[1], "stopped");
}

TEST_F(ControllerTest, TheConnectedLinkCanBeNamed) {
    controller->SetConnectedText("Replaying capture.csv");
    EXPECT_EQ(State().statusFields[0], "Press Connect (the plug) to reach the board");
    Connect();
    EXPECT_EQ(State().statusFields[0], "Replaying capture.csv");
    Command(&EvalController::ToggleConnection);
    EXPECT_EQ(State().statusFields[0], "TQ3620 Interface Board disconnected");
    // Named while connected: the field says it at once.
    Connect();
    controller->SetConnectedText("Replaying other.csv");
    EXPECT_EQ(State().statusFields[0], "Replaying other.csv");
}

// Disconnecting, or the controller going with its window, while the board measures leaves the
// board stopped, not streaming into a closed link.
TEST_F(ControllerTest, DisconnectingOrGoingWhileMeasuringStopsTheBoard) {
    Connect();
    Command(&EvalController::StartContinuous);
    Tick();
    ASSERT_TRUE(board->Settings().run);
    Command(&EvalController::ToggleConnection);
    EXPECT_FALSE(State().connected);
    EXPECT_FALSE(board->Settings().run) << "Disconnect";

    Connect();
    Command(&EvalController::StartContinuous);
    Tick();
    ASSERT_TRUE(board->Settings().run);
    controller.reset();
    EXPECT_FALSE(board->Settings().run) << "the controller went";
}

}  // namespace
