// Continuous and single measurements, the cycle, the run sequence on the wire, calibration and
// losing the board, with the engine run step by step; then the engine on its own thread.
#include <wx/msgdlg.h>

#include "controller_fixture.h"
#include "core/baseline.h"
#include "views/bargraph.h"
#include "views/valuetable.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Each;

TEST_F(ControllerTest, MeasurementCommandsWithoutABoardShowTheAlarmAndSendNothing) {
    const std::pair<const char*, void (calibpanel::*)(wxCommandEvent&)> commands[] = {
        {"Continous", &calibpanel::OnContinuous},
        {"Single", &calibpanel::OnSingle},
        {"Calibration", &calibpanel::OnCalibration},
    };
    for (const auto& [name, handler] : commands) {
        SCOPED_TRACE(name);
        wxTEST_DIALOG(Command(handler), wxExpectModal<wxMessageDialog>(wxID_OK)
                                            .Describe("the \"Please connect\" alarm"));
        EXPECT_EQ(panel->Mode(), MeasurementMode::Idle);
        EXPECT_TRUE(panel->IsStopped());
        EXPECT_FALSE(panel->IsCalibrated());
    }
    EXPECT_TRUE(board->WrittenReports().empty());
}

TEST_F(ControllerTest, SingleReadsOneFrameThenStopsTheBoard) {
    values->frames.push_back(ScriptedValues::Filled(321));
    Connect();
    Command(&calibpanel::OnSingle);
    EXPECT_EQ(panel->Mode(), MeasurementMode::SinglePending);
    Tick();

    EXPECT_THAT(RunBits(), ElementsAre(1, 0));
    EXPECT_EQ(board->FramesSent(), 1);
    EXPECT_EQ(StatusField(1), "00000000");
    EXPECT_EQ(panel->Mode(), MeasurementMode::Idle);
    EXPECT_EQ(panel->RawValues(), ScriptedValues::Filled(321));
    Tick();
    EXPECT_EQ(board->FramesSent(), 1) << "idle: no cycle reads";
}

TEST_F(ControllerTest, ContinuousKeepsTheBoardGoingUntilStop) {
    Connect();
    Command(&calibpanel::OnContinuous);
    EXPECT_FALSE(panel->IsStopped());
    for (int cycle = 0; cycle < 3; ++cycle) Tick();
    Command(&calibpanel::OnStop);

    EXPECT_THAT(RunBits(), ElementsAre(1, 1, 1, 1, 0)) << "C(1), one C(1) per cycle, C(0)";
    EXPECT_EQ(panel->FrameCount(), 3);
    EXPECT_EQ(StatusField(1), "stopped");
    EXPECT_EQ(panel->Mode(), MeasurementMode::Idle);
}

TEST_F(ControllerTest, SingleDuringContinuousEndsAfterOneMoreCycle) {
    Connect();
    Command(&calibpanel::OnContinuous);
    Tick();
    Command(&calibpanel::OnSingle);
    board->ClearWrittenReports();
    const int count = panel->FrameCount();
    Tick();
    Tick();
    EXPECT_EQ(panel->FrameCount(), count + 1);
    EXPECT_THAT(RunBits(), ElementsAre(0));
    EXPECT_EQ(panel->Mode(), MeasurementMode::Idle);
}

TEST_F(ControllerTest, StopWhileIdleAndDisconnectedOnlyWritesStopped) {
    Command(&calibpanel::OnStop);
    EXPECT_EQ(StatusField(1), "stopped");
    EXPECT_EQ(StatusField(0), "Press Connect (the plug) to reach the board") << "the hint stays";
    EXPECT_TRUE(board->WrittenReports().empty());
}

TEST_F(ControllerTest, TheFrameCounterWrapsAfterEightDigits) {
    Connect();
    panel->Engine().SetFrameCount(99999998);
    Command(&calibpanel::OnContinuous);
    for (const char* text : {"99999998", "99999999", "00000000", "00000001"}) {
        Tick();
        EXPECT_EQ(StatusField(1), text);
    }
}

TEST_F(ControllerTest, ACycleProcessesTheFrameAgainstTheBaseline) {
    values->frames.push_back(ScriptedValues::Filled(600));
    Connect();
    Command(&calibpanel::OnCalibration);
    EXPECT_TRUE(panel->IsCalibrated());
    EXPECT_EQ(panel->Baseline(), ScriptedValues::Filled(600));
    // From rest, a cell 30 above its baseline shows 500 + 30 at once (T 0, S 1, F 1).
    values->last = ScriptedValues::Filled(630);
    Command(&calibpanel::OnContinuous);
    Tick();
    EXPECT_EQ(panel->DisplayValues(), ScriptedValues::Filled(530));

    Command(&calibpanel::OnClearCalibration);
    EXPECT_FALSE(panel->IsCalibrated());
    EXPECT_EQ(panel->Baseline(), ValueMatrix{});
    Tick();
    EXPECT_EQ(panel->DisplayValues(), ScriptedValues::Filled(630));
}

TEST_F(ControllerTest, CalibrationAveragesTwentyFramesAndLeavesTheBoardAsItWas) {
    values->frames.push_back(ScriptedValues::Filled(600));
    for (int pass = 2; pass <= kCalibrationPasses; ++pass) values->frames.push_back(ScriptedValues::Filled(606));
    Connect();
    Command(&calibpanel::OnCalibration);
    EXPECT_EQ(board->FramesSent(), kCalibrationPasses);
    EXPECT_EQ(panel->Baseline(), ScriptedValues::Filled(601));
    EXPECT_THAT(RunBits(), ElementsAre(1, 0)) << "idle: the board is stopped again";
    EXPECT_EQ(StatusField(1), "") << "the progress is gone again";

    Command(&calibpanel::OnContinuous);
    board->ClearWrittenReports();
    Command(&calibpanel::OnCalibration);
    EXPECT_THAT(RunBits(), ElementsAre(1, 1)) << "measuring: the board goes on";
    EXPECT_EQ(panel->Mode(), MeasurementMode::Continuous);
    const int count = panel->FrameCount();
    Tick();
    EXPECT_EQ(panel->FrameCount(), count + 1);
}

TEST_F(ControllerTest, LosingTheBoardInACycleDisconnectsAndStops) {
    Connect();
    Command(&calibpanel::OnContinuous);
    board->UnplugBeforeRead(1);
    Tick();
    EXPECT_FALSE(panel->IsConnected());
    EXPECT_TRUE(panel->IsStopped());
    EXPECT_EQ(panel->Mode(), MeasurementMode::Idle);
    EXPECT_EQ(StatusField(0), "TQ3620 Interface Board disconnected");
    EXPECT_EQ(StatusField(1), "stopped") << "no frame came, so none is counted";
    EXPECT_FALSE(panel->m_menuItemConnect->IsChecked());
}

TEST_F(ControllerTest, ACalibrationThatLosesTheBoardKeepsTheOldBaselineAndSaysWhy) {
    values->frames.push_back(ScriptedValues::Filled(400));
    Connect();
    Command(&calibpanel::OnCalibration);
    ASSERT_EQ(panel->Baseline(), ScriptedValues::Filled(400));
    values->last = ScriptedValues::Filled(700);
    board->UnplugBeforeRead(5);
    wxTEST_DIALOG(Command(&calibpanel::OnCalibration),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("why the calibration failed"));
    EXPECT_FALSE(panel->IsConnected());
    EXPECT_TRUE(panel->IsCalibrated());
    EXPECT_EQ(panel->Baseline(), ScriptedValues::Filled(400));
    EXPECT_EQ(StatusField(1), "stopped");
}

TEST_F(ControllerTest, ASilentBoardKeepsTheValuesAndSaysNoFrameCame) {
    values->frames.push_back(ScriptedValues::Filled(250));
    Connect();
    Command(&calibpanel::OnSingle);
    Tick();
    ASSERT_EQ(panel->FrameCount(), 1);

    board->SetAnswering(false);
    values->last = ScriptedValues::Filled(999);
    Command(&calibpanel::OnSingle);
    Tick();
    EXPECT_EQ(panel->RawValues(), ScriptedValues::Filled(250));
    EXPECT_EQ(panel->FrameCount(), 1) << "nothing counted";
    EXPECT_EQ(StatusField(1), "no frame came from the board");
    EXPECT_TRUE(panel->IsConnected());
    EXPECT_EQ(panel->Mode(), MeasurementMode::Idle);

    wxTEST_DIALOG(Command(&calibpanel::OnCalibration),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("why the calibration failed"));
    EXPECT_FALSE(panel->IsCalibrated());
}

TEST_F(ControllerTest, ACycleHandsTheScanRangeToEveryWindow) {
    ValueMatrix frame{};
    for (int r = 0; r < kMatrixSize; ++r)
        for (int c = 0; c < kMatrixSize; ++c) frame[r][c] = 100 * r + c;
    values->frames.push_back(frame);
    Connect();
    // Rows 3..5 and columns 2..4.
    panel->m_choiceStartRow->SetSelection(3);
    panel->m_choiceEndRow->SetSelection(5);
    panel->m_choiceStartCol->SetSelection(2);
    panel->m_choiceEndCol->SetSelection(4);
    panel->UpdateRegisters();
    Command(&calibpanel::OnContinuous);
    Tick();

    // The processing covers rows 0..5 and columns 0..4 from whatever the raw values hold there.
    for (int r = 0; r < kMatrixSize; ++r) {
        for (int c = 0; c < kMatrixSize; ++c) {
            const bool scanned = r >= 3 && r <= 5 && c >= 2 && c <= 4;
            EXPECT_EQ(panel->RawValues()[r][c], scanned ? frame[r][c] : 0) << r << "," << c;
        }
    }

    valuetable* table = panel->ValueTableWindow();
    table->BringUpToDate();
    EXPECT_EQ(table->CellText(3, 2), "0302");
    EXPECT_EQ(table->CellText(5, 4), "0504");
    EXPECT_EQ(table->CellText(2, 2), "");
    EXPECT_EQ(table->CellText(3, 5), "");

    for (int column = 0; column < kMatrixSize; ++column) {
        bargraph* graph = panel->BarGraphWindow(column);
        graph->BringUpToDate();
        for (int row = 0; row < kMatrixSize; ++row) {
            const int expected = column < 5 && row < 6 ? panel->DisplayValues()[row][column] : 50;
            EXPECT_EQ(graph->Gauge(row)->GetValue(), expected) << column << "," << row;
        }
    }
    EXPECT_EQ(panel->BarGraphWindow(4)->Gauge(4)->GetValue(), 404);
    Command(&calibpanel::OnStop);
}

// The controller with the engine on its own thread, as the application runs it.
class ThreadedControllerTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        panel->Destroy();
        PumpEvents();
        panel = new TestPanel(nullptr, bus, EngineThreading::OwnThread);
    }
};

TEST_F(ThreadedControllerTest, ContinuousMeasuresOnTheEngineThreadUntilStop) {
    values->last = ScriptedValues::Filled(345);
    Command(&calibpanel::OnConnect);
    ASSERT_TRUE(WaitFor([&] { return panel->IsConnected(); }));
    Command(&calibpanel::OnValueTable);
    Command(&calibpanel::OnContinuous);
    ASSERT_TRUE(WaitFor([&] { return panel->FrameCount() >= 5; }));
    EXPECT_EQ(panel->DisplayValues(), ScriptedValues::Filled(345));
    valuetable* table = panel->ValueTableWindow();
    EXPECT_TRUE(WaitFor([&] { return table->CellText(9, 9) == "0345"; }));

    Command(&calibpanel::OnStop);
    ASSERT_TRUE(WaitFor([&] { return panel->Mode() == MeasurementMode::Idle && StatusField(1) == "stopped"; }));
    const int count = panel->FrameCount();
    EXPECT_EQ(RunBits().back(), 0);
    PumpEvents();
    EXPECT_EQ(panel->FrameCount(), count) << "no cycle after Stop";
}

TEST_F(ThreadedControllerTest, TheAlarmComesFromTheEngineInOrderWithTheCommands) {
    board->Unplug();
    // The Stop after the refused command shows "stopped" only once the alarm before it was handled.
    wxTEST_DIALOG(
        {
            Command(&calibpanel::OnContinuous);
            Command(&calibpanel::OnStop);
            EXPECT_TRUE(WaitFor([&] { return StatusField(1) == "stopped"; }));
        },
        wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the \"Please connect\" alarm"));
    EXPECT_EQ(panel->Mode(), MeasurementMode::Idle);
}

}  // namespace

namespace {

// Each value tells its frame (hundreds, modulo 10), its row (tens) and its column (ones).
class CodedCells : public ValueSource {
public:
    void Measure(const BoardSettings&, double, ValueMatrix& cells) override {
        const int number = ++m_measured;
        for (int row = 0; row < kMatrixSize; ++row)
            for (int column = 0; column < kMatrixSize; ++column) cells[row][column] = (number % 10) * 100 + 10 * row + column;
    }

private:
    int m_measured = 0;
};

// The scan range switched back and forth while a board paced in real time measures at a 2 ms
// rate: the value table never shows a value under another cell's position.
TEST_F(ThreadedControllerTest, ARangeChangedWhileMeasuringNeverShowsAValueUnderAnotherCell) {
    panel->Destroy();
    PumpEvents();
    auto pacedBus = std::make_shared<SimBus>();
    pacedBus->AddDevice(std::make_shared<SimInterfaceBoard>(std::make_shared<CodedCells>(), BoardPacing::RealTime));
    panel = new TestPanel(nullptr, pacedBus, EngineThreading::OwnThread);
    Command(&calibpanel::OnConnect);
    ASSERT_TRUE(WaitFor([&] { return panel->IsConnected(); }));
    Command(&calibpanel::OnValueTable);
    Command(&calibpanel::OnContinuous);
    valuetable* table = panel->ValueTableWindow();
    const auto choose = [&](wxChoice* choice, int selection) {
        choice->SetSelection(selection);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        choice->ProcessWindowEvent(event);
    };
    int looks = 0;
    for (int round = 0; round < 10; ++round) {
        const int last = round % 2 == 0 ? 3 : 9;
        choose(panel->m_choiceEndRow, last);
        choose(panel->m_choiceEndCol, last);
        const int count = panel->FrameCount();
        // Looks at the table while frames come: every field shown holds its own cell's value.
        ASSERT_TRUE(WaitFor([&] {
            table->BringUpToDate();
            ++looks;
            for (int row = 0; row < kMatrixSize; ++row) {
                for (int column = 0; column < kMatrixSize; ++column) {
                    const wxString text = table->CellText(row, column);
                    long value = 0;
                    if (text.empty() || !text.ToLong(&value) || value == 0) continue;
                    EXPECT_EQ(value % 100, 10 * row + column) << "round " << round << ": " << text;
                }
            }
            return panel->FrameCount() >= count + 5;
        }));
        if (HasFailure()) break;
    }
    EXPECT_GT(looks, 10);
    Command(&calibpanel::OnStop);
}

}  // namespace
