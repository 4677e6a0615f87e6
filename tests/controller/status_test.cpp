// What the measurement field says apart from the counter: an empty scan range, and a read from
// the board that failed while the board stayed connected.
#include <atomic>

#include "controller_fixture.h"

namespace {

using ::testing::ElementsAre;

TEST_F(ControllerTest, AnEmptyScanRangeIsToldInsteadOfTheCounter) {
    values->last = ScriptedValues::Filled(600);
    Connect();
    // Pointers to members let one loop body run the same steps on the column pair and the row pair
    // of registers.
    const struct {
        const char* name;
        int RegisterSet::*first;
        int RegisterSet::*last;
    } ranges[] = {
        {"columns", &RegisterSet::COLSTART, &RegisterSet::COLEND},
        {"rows", &RegisterSet::ROWSTART, &RegisterSet::ROWEND},
    };
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.name);
        RegisterSet registers = controller->Registers();
        // Start 7 with End 3 leaves no line to scan. Only one pair is reversed in each pass, so
        // the message has to come from that pair alone.
        registers.*range.first = 7;
        registers.*range.last = 3;
        controller->SetRegisters(registers);
        EXPECT_EQ(State().statusFields[1], "empty scan range: Start is after End") << "at once";
        Command(&EvalController::StartContinuous);
        Tick();
        Tick();
        EXPECT_EQ(State().statusFields[1], "empty scan range: Start is after End") << "while measuring";
        Command(&EvalController::Stop);
        // The full range 1 to 10 goes back before the next pass, which reads its registers from
        // the controller again. A column range left reversed would produce the message by itself
        // and hide a failure of the row check.
        registers.*range.first = 1;
        registers.*range.last = 10;
        controller->SetRegisters(registers);
        EXPECT_EQ(State().statusFields[1], "stopped");
    }
}

// The board stays on the bus, but its reads fail.
class BoardWithFailingReads : public RecordingBoard {
public:
    using RecordingBoard::RecordingBoard;
    int HandleRead(unsigned char* buffer, int length, int timeoutMs) override {
        // Until the flag is set, reads go to the base class, so the same board can first connect
        // normally.
        return failReads ? ERROR_GEN_FAILURE_CODE : RecordingBoard::HandleRead(buffer, length, timeoutMs);
    }
    std::atomic<bool> failReads{false};
};

TEST_F(ControllerTest, AFailedReadIsToldApartFromASilentBoard) {
    const auto failing = std::make_shared<BoardWithFailingReads>(values);
    board = failing;
    bus = std::make_shared<SimBus>();
    bus->AddDevice(board);
    // The controller takes its bus at construction, so the one on the new bus has to be built
    // anew.
    controller = std::make_unique<EvalController>(bus, EngineThreading::Manual);
    Connect();

    // Set only after Connect, so the failure hits the measurement and not the connection.
    failing->failReads = true;
    Command(&EvalController::StartSingle);
    Tick();
    EXPECT_EQ(State().statusFields[1], "reading from the board failed");
    EXPECT_TRUE(State().connected);

    Command(&EvalController::Calibrate);
    EXPECT_THAT(Alerts(), ElementsAre(Alert{Alert::Level::Warning, "Calibration",
                                            "Calibration failed after 0 of 20 frames: reading from the board "
                                            "failed.\nThe previous baseline is kept."}));
    // No calibration has succeeded in this test, so the baseline kept is none at all.
    EXPECT_EQ(State().statusFields[2], "calibration stopped: no baseline in use");
    EXPECT_TRUE(State().connected);
}

}  // namespace
