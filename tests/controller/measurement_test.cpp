// Continuous and single measurements, the frame counter, the cycle against the baseline, losing
// or waiting on the board, and the "not connected" alarm, with the engine run step by step.
#include "controller_fixture.h"
#include "core/baseline.h"

namespace {

using ::testing::ElementsAre;

// The board is on the simulated bus throughout, but Connect() is never called, so what is refused
// here is a command without a connection.
TEST_F(ControllerTest, MeasurementCommandsWithoutABoardRaiseTheAlarmAndSendNothing) {
    const std::pair<const char*, void (EvalController::*)()> commands[] = {
        {"Continuous", &EvalController::StartContinuous},
        {"Single", &EvalController::StartSingle},
        {"Calibration", &EvalController::Calibrate},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        Command(command);
        // Alerts() empties the queue, so each pass proves exactly one alarm for its own command.
        // Any alert left over would also fail the test in TearDown.
        EXPECT_THAT(Alerts(), ElementsAre(kPleaseConnect));
        EXPECT_EQ(State().mode, MeasurementMode::Idle);
        EXPECT_FALSE(State().calibrated);
    }
    EXPECT_TRUE(board->WrittenReports().empty());
}

TEST_F(ControllerTest, SingleReadsOneFrameThenStopsTheBoard) {
    values->frames.push_back(ScriptedValues::Filled(321));
    Connect();
    Command(&EvalController::StartSingle);
    EXPECT_EQ(State().mode, MeasurementMode::SinglePending);
    Tick();

    // Connect() clears the reports it caused, so the 1 comes from StartSingle and the 0 from the
    // cycle that read the frame.
    EXPECT_THAT(RunBits(), ElementsAre(1, 0));
    EXPECT_EQ(board->FramesSent(), 1);
    // The field shows the number of the frame just measured, counted from zero, while
    // nextFrameCount is already one ahead.
    EXPECT_EQ(State().statusFields[1], "00000000");
    EXPECT_EQ(State().mode, MeasurementMode::Idle);
    EXPECT_EQ(controller->Snapshot().raw, ScriptedValues::Filled(321));
    Tick();
    EXPECT_EQ(board->FramesSent(), 1) << "idle: no cycle reads";
}

TEST_F(ControllerTest, ContinuousKeepsTheBoardGoingUntilStop) {
    Connect();
    Command(&EvalController::StartContinuous);
    EXPECT_EQ(State().mode, MeasurementMode::Continuous);
    EXPECT_EQ(State().statusFields[1], "measuring") << "until the first frame comes";
    for (int cycle = 0; cycle < 3; ++cycle) Tick();
    // Three cycles measure frames 0, 1 and 2, so the field ends at 2 and nextFrameCount at 3.
    EXPECT_EQ(State().statusFields[1], "00000002");
    Command(&EvalController::Stop);

    EXPECT_THAT(RunBits(), ElementsAre(1, 1, 1, 1, 0)) << "C(1), one C(1) per cycle, C(0)";
    EXPECT_EQ(State().nextFrameCount, 3);
    EXPECT_EQ(State().statusFields[1], "stopped");
    EXPECT_EQ(State().mode, MeasurementMode::Idle);
}

TEST_F(ControllerTest, SingleDuringContinuousEndsAfterOneMoreCycle) {
    Connect();
    Command(&EvalController::StartContinuous);
    Tick();
    Command(&EvalController::StartSingle);
    // Cleared after StartSingle, so that the list below holds only what the two cycles write: the
    // first ends the measurement with a 0, the second finds the controller idle and neither writes
    // nor counts.
    board->ClearWrittenReports();
    const int count = State().nextFrameCount;
    Tick();
    Tick();
    EXPECT_EQ(State().nextFrameCount, count + 1);
    EXPECT_THAT(RunBits(), ElementsAre(0));
    EXPECT_EQ(State().mode, MeasurementMode::Idle);
}

TEST_F(ControllerTest, StopWhileIdleAndDisconnectedOnlyWritesStopped) {
    Command(&EvalController::Stop);
    EXPECT_EQ(State().statusFields[1], "stopped");
    EXPECT_EQ(State().statusFields[0], "Press Connect (the plug) to reach the board") << "the hint stays";
    EXPECT_TRUE(board->WrittenReports().empty());
}

TEST_F(ControllerTest, TheFrameCounterWrapsAfterEightDigits) {
    Connect();
    // Set two below the wrap, so four cycles cross it: 99999998, 99999999, then 0 and 1. Starting
    // a measurement carries on from this count and does not reset it.
    controller->Engine().SetFrameCount(99999998);
    Command(&EvalController::StartContinuous);
    for (const char* text : {"99999998", "99999999", "00000000", "00000001"}) {
        Tick();
        EXPECT_EQ(State().statusFields[1], text);
    }
}

TEST_F(ControllerTest, ACycleProcessesTheFrameAgainstTheBaseline) {
    values->frames.push_back(ScriptedValues::Filled(600));
    Connect();
    Command(&EvalController::Calibrate);
    EXPECT_TRUE(State().calibrated);
    EXPECT_EQ(controller->Snapshot().baseline, ScriptedValues::Filled(600));
    // From rest, a cell 30 above its baseline shows 500 + 30 at once (T 0, S 1, F 1).
    values->last = ScriptedValues::Filled(630);
    Command(&EvalController::StartContinuous);
    const std::optional<DisplayUpdate> calibrated = Tick();
    ASSERT_TRUE(calibrated.has_value());
    EXPECT_EQ(calibrated->display, ScriptedValues::Filled(530));
    EXPECT_EQ(calibrated->baseline, ScriptedValues::Filled(600));

    // Given while the measurement runs: the next cycle already works without a baseline, with no
    // new start needed.
    Command(&EvalController::ClearCalibration);
    EXPECT_FALSE(State().calibrated);
    EXPECT_EQ(controller->Snapshot().baseline, ValueMatrix{});
    const std::optional<DisplayUpdate> cleared = Tick();
    ASSERT_TRUE(cleared.has_value());
    // Without a baseline the raw value is shown as it is. Treating the cleared, all-zero matrix as
    // a baseline would give 500 + 630 = 1130 instead.
    EXPECT_EQ(cleared->display, ScriptedValues::Filled(630));
}

TEST_F(ControllerTest, LosingTheBoardInACycleDisconnectsAndStops) {
    Connect();
    Command(&EvalController::StartContinuous);
    // Planted after StartContinuous, so that the first read to fail belongs to the cycle and not
    // to the command.
    board->UnplugBeforeRead(1);
    Tick();
    EXPECT_FALSE(State().connected);
    EXPECT_EQ(State().mode, MeasurementMode::Idle);
    EXPECT_EQ(State().statusFields[0], "TQ3620 Interface Board disconnected");
    EXPECT_EQ(State().statusFields[1], "stopped") << "no frame came, so none is counted";
}

TEST_F(ControllerTest, ASilentBoardKeepsTheValuesAndSaysNoFrameCame) {
    // One good measurement first, so that there are values and a count of 1 which the silent board
    // must leave alone.
    values->frames.push_back(ScriptedValues::Filled(250));
    Connect();
    Command(&EvalController::StartSingle);
    Tick();
    ASSERT_EQ(State().nextFrameCount, 1);

    board->SetAnswering(false);
    // Differs from 250, so a frame that got through after all would show in the snapshot.
    values->last = ScriptedValues::Filled(999);
    Command(&EvalController::StartSingle);
    EXPECT_FALSE(Tick().has_value()) << "nothing new to show";
    EXPECT_EQ(controller->Snapshot().raw, ScriptedValues::Filled(250));
    EXPECT_EQ(State().nextFrameCount, 1) << "nothing counted";
    EXPECT_EQ(State().statusFields[1], "no frame came from the board");
    EXPECT_TRUE(State().connected);
    // A single measurement is over even when its frame never came; it does not stay pending for
    // another cycle.
    EXPECT_EQ(State().mode, MeasurementMode::Idle);

    Command(&EvalController::Calibrate);
    // A failed calibration raises an alert, where a failed cycle only writes the status field.
    // Only part of the text is matched, as the message also tells how many frames had come.
    EXPECT_THAT(Alerts(), ElementsAre(testing::Field(&Alert::message, testing::HasSubstr("no frame came from the board"))));
    EXPECT_FALSE(State().calibrated);
}

}  // namespace
