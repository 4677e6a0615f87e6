// The measurement commands shown in the status bar and the display windows, with the engine run
// step by step; then the engine on its own thread, as the application runs it.
#include <wx/msgdlg.h>

#include "controller_fixture.h"
#include "views/bargraph.h"
#include "views/valuetable.h"

namespace {

// The command reaches the controller; the status bar counts the frame and the table shows it.
TEST_F(ControllerTest, SingleShowsItsFrameInTheStatusBarAndTheTable) {
    values->frames.push_back(ScriptedValues::Filled(321));
    Connect();
    Command(&calibpanel::OnValueTable);
    Command(&calibpanel::OnSingle);
    Tick();
    EXPECT_EQ(StatusField(1), "00000000");
    valuetable* table = (&panel->Displays().ValueTable());
    table->BringUpToDate();
    EXPECT_EQ(table->CellText(9, 9), "0321");
    EXPECT_EQ(panel->Controller().State().mode, MeasurementMode::Idle);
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

    // The table shows the scan range's cells; the processing, and so the bar graphs, cover rows
    // 0..5 and columns 0..4.
    valuetable* table = (&panel->Displays().ValueTable());
    table->BringUpToDate();
    EXPECT_EQ(table->CellText(3, 2), "0302");
    EXPECT_EQ(table->CellText(5, 4), "0504");
    EXPECT_EQ(table->CellText(2, 2), "");
    EXPECT_EQ(table->CellText(3, 5), "");

    for (int column = 0; column < kMatrixSize; ++column) {
        bargraph* graph = (&panel->Displays().BarGraph(column));
        graph->BringUpToDate();
        for (int row = 0; row < kMatrixSize; ++row) {
            const int expected = column < 5 && row < 6 ? panel->Controller().Snapshot().display[row][column] : 50;
            EXPECT_EQ(graph->Gauge(row)->GetValue(), expected) << column << "," << row;
        }
    }
    EXPECT_EQ(panel->Displays().BarGraph(4).Gauge(4)->GetValue(), 404);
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
    ASSERT_TRUE(WaitFor([&] { return panel->Controller().State().connected; }));
    Command(&calibpanel::OnValueTable);
    Command(&calibpanel::OnContinuous);
    ASSERT_TRUE(WaitFor([&] { return panel->Controller().State().nextFrameCount >= 5; }));
    EXPECT_EQ(panel->Controller().Snapshot().display, ScriptedValues::Filled(345));
    valuetable* table = (&panel->Displays().ValueTable());
    EXPECT_TRUE(WaitFor([&] { return table->CellText(9, 9) == "0345"; }));

    Command(&calibpanel::OnStop);
    ASSERT_TRUE(WaitFor([&] { return panel->Controller().State().mode == MeasurementMode::Idle && StatusField(1) == "stopped"; }));
    const int count = panel->Controller().State().nextFrameCount;
    EXPECT_EQ(RunBits().back(), 0);
    PumpEvents();
    EXPECT_EQ(panel->Controller().State().nextFrameCount, count) << "no cycle after Stop";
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
    EXPECT_EQ(panel->Controller().State().mode, MeasurementMode::Idle);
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
    ASSERT_TRUE(WaitFor([&] { return panel->Controller().State().connected; }));
    Command(&calibpanel::OnValueTable);
    Command(&calibpanel::OnContinuous);
    valuetable* table = (&panel->Displays().ValueTable());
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
        const int count = panel->Controller().State().nextFrameCount;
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
            return panel->Controller().State().nextFrameCount >= count + 5;
        }));
        if (HasFailure()) break;
    }
    EXPECT_GT(looks, 10);
    Command(&calibpanel::OnStop);
}

}  // namespace
