// What the controller hands to the window: values with the settings they were measured with,
// never a value of an older scan range after a new one was chosen; and the listener told when
// there is output to take.
#include <thread>

#include "controller_fixture.h"

namespace {

// A frame whose every value tells its row (hundreds) and column (ones).
ValueMatrix CodedFrame() {
    ValueMatrix frame{};
    for (int r = 0; r < kMatrixSize; ++r)
        for (int c = 0; c < kMatrixSize; ++c) frame[r][c] = 100 * r + c;
    return frame;
}

TEST_F(ControllerTest, ACycleHandsItsValuesWithTheScanRangeTheyWereMeasuredWith) {
    const ValueMatrix frame = CodedFrame();
    values->frames.push_back(frame);
    Connect();
    // Rows 4..6 and columns 3..5, 1-based.
    RegisterSet registers;
    registers.ROWSTART = 4;
    registers.ROWEND = 6;
    registers.COLSTART = 3;
    registers.COLEND = 5;
    controller->SetRegisters(registers);
    Command(&EvalController::StartContinuous);
    const std::optional<DisplayUpdate> update = Tick();

    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->registers, registers);
    EXPECT_EQ(update->generation, controller->RegistersGeneration());
    // The board sends the scan range's cells; the others hold nothing.
    for (int r = 0; r < kMatrixSize; ++r) {
        for (int c = 0; c < kMatrixSize; ++c) {
            const bool scanned = r >= 3 && r <= 5 && c >= 2 && c <= 4;
            EXPECT_EQ(update->raw[r][c], scanned ? frame[r][c] : 0) << r << "," << c;
            // Without a baseline a cell shows its raw value.
            if (scanned) {
                EXPECT_EQ(update->display[r][c], frame[r][c]) << r << "," << c;
            }
        }
    }
}

// The window places values by the range they come with: a frame of the old range, taken after a
// new range was chosen, would show under the wrong cells, or leave the table looking stale.
TEST_F(ControllerTest, NoValuesOfAnOlderScanRangeAreHandedOutAfterARangeChange) {
    values->last = ScriptedValues::Filled(77);
    Connect();
    Command(&EvalController::StartContinuous);
    ASSERT_TRUE(Tick().has_value());
    const RegisterSet wholeMatrix = controller->Registers();

    // Measured with the whole matrix, not yet taken when rows 1..5 are chosen.
    controller->RunMeasurementCycle();
    RegisterSet fewerRows = wholeMatrix;
    fewerRows.ROWEND = 5;
    controller->SetRegisters(fewerRows);
    EXPECT_FALSE(Take().has_value());

    const std::optional<DisplayUpdate> next = Tick();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->registers, fewerRows);
    EXPECT_EQ(next->generation, controller->RegistersGeneration());
}

TEST_F(ControllerTest, ValuesMeasuredBeforeASettingOtherThanTheRangeChangedComeWithTheirOwnSettings) {
    values->last = ScriptedValues::Filled(77);
    Connect();
    Command(&EvalController::StartContinuous);
    Tick();
    const RegisterSet before = controller->Registers();
    const std::uint64_t generationBefore = controller->RegistersGeneration();

    controller->RunMeasurementCycle();
    RegisterSet louder = before;
    louder.SINA = 20;
    controller->SetRegisters(louder);
    const std::optional<DisplayUpdate> update = Take();
    ASSERT_TRUE(update.has_value()) << "the same cells: shown";
    EXPECT_EQ(update->registers, before);
    EXPECT_EQ(update->generation, generationBefore);
    EXPECT_GT(controller->RegistersGeneration(), generationBefore);

    const std::optional<DisplayUpdate> next = Tick();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->registers, louder);
}

// With manual threading the listener is told on the thread that gave the command or ran the cycle.
TEST_F(ControllerTest, TheListenerIsToldWhenACommandProducesOutputAndNotWhileIdle) {
    Take();
    int told = 0;
    std::thread::id toldOn;
    controller->SetOutputListener([&] {
        ++told;
        toldOn = std::this_thread::get_id();
    });
    EXPECT_EQ(told, 0) << "nothing waited to be taken";

    controller->ToggleConnection();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(toldOn, std::this_thread::get_id());
    // Told once until the output is taken.
    controller->StartContinuous();
    EXPECT_EQ(told, 1);
    Take();
    EXPECT_TRUE(State().connected);
    EXPECT_EQ(State().mode, MeasurementMode::Continuous);

    controller->RunMeasurementCycle();
    EXPECT_EQ(told, 2) << "a measured frame";
    Take();
    controller->Stop();
    EXPECT_EQ(told, 3);
    Take();

    // Idle: neither cycles asked for nor a register set the engine has tell anything.
    controller->RunMeasurementCycle();
    controller->RunMeasurementCycle();
    controller->SetRegisters(controller->Registers());
    EXPECT_EQ(told, 3);
    EXPECT_FALSE(Take().has_value());
}

}  // namespace
