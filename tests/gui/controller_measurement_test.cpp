// Continuous and single measurements, the tick, the run sequence on the wire, calibration and
// losing the board.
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
        EXPECT_FALSE(panel->MeasurementTimer().IsRunning());
        EXPECT_TRUE(panel->IsStopped());
        EXPECT_FALSE(panel->IsCalibrated());
    }
    EXPECT_TRUE(board->WrittenReports().empty());
}

TEST_F(ControllerTest, SingleReadsOneFrameThenStopsTheBoard) {
    values->frames.push_back(ScriptedValues::Filled(321));
    Connect();
    Command(&calibpanel::OnSingle);
    EXPECT_TRUE(panel->MeasurementTimer().IsRunning());
    EXPECT_TRUE(panel->MeasurementTimer().IsOneShot());
    ASSERT_TRUE(WaitFor([&] { return panel->FrameCount() == 1; }));
    PumpEvents();

    EXPECT_THAT(RunBits(), ElementsAre(1, 0));
    EXPECT_EQ(board->FramesSent(), 1);
    EXPECT_EQ(StatusField(1), "00000000");
    EXPECT_FALSE(panel->MeasurementTimer().IsRunning());
    EXPECT_EQ(panel->RawValues(), ScriptedValues::Filled(321));
}

TEST_F(ControllerTest, ContinuousKeepsTheBoardGoingUntilStop) {
    Connect();
    Command(&calibpanel::OnContinuous);
    EXPECT_FALSE(panel->IsStopped());
    ASSERT_TRUE(WaitFor([&] { return panel->FrameCount() >= 3; }));
    Command(&calibpanel::OnStop);

    const std::vector<int> bits = RunBits();
    ASSERT_GE(bits.size(), 5u);
    EXPECT_EQ(bits.front(), 1);
    EXPECT_EQ(bits.back(), 0);
    EXPECT_THAT(std::vector<int>(bits.begin(), bits.end() - 1), Each(1));
    EXPECT_EQ(bits.size(), static_cast<size_t>(panel->FrameCount()) + 2) << "C(1), one C(1) per tick, C(0)";
    EXPECT_EQ(StatusField(1), "stopped");
    EXPECT_FALSE(panel->MeasurementTimer().IsRunning());
}

TEST_F(ControllerTest, SingleDuringContinuousReplacesThePeriodicTimer) {
    Connect();
    Command(&calibpanel::OnContinuous);
    ASSERT_TRUE(WaitFor([&] { return panel->FrameCount() >= 1; }));
    Command(&calibpanel::OnSingle);
    board->ClearWrittenReports();
    const int ticks = panel->FrameCount();
    ASSERT_TRUE(WaitFor([&] { return !panel->MeasurementTimer().IsRunning(); }));
    EXPECT_EQ(panel->FrameCount(), ticks + 1);
    EXPECT_THAT(RunBits(), ElementsAre(0));
}

TEST_F(ControllerTest, StopWhileIdleAndDisconnectedOnlyWritesStopped) {
    Command(&calibpanel::OnStop);
    EXPECT_EQ(StatusField(1), "stopped");
    EXPECT_EQ(StatusField(0), "");
    EXPECT_TRUE(board->WrittenReports().empty());
}

TEST_F(ControllerTest, TheTickCounterWrapsAfterEightDigits) {
    Connect();
    panel->SetFrameCount(99999998);
    const char* expected[] = {"99999998", "99999999", "00000000", "00000001"};
    for (const char* text : expected) {
        Tick();
        EXPECT_EQ(StatusField(1), text);
    }
}

TEST_F(ControllerTest, ATickProcessesTheFrameAgainstTheBaseline) {
    values->frames.push_back(ScriptedValues::Filled(600));
    Connect();
    Command(&calibpanel::OnCalibration);
    EXPECT_TRUE(panel->IsCalibrated());
    EXPECT_EQ(panel->Baseline(), ScriptedValues::Filled(600));
    // From rest, a cell 30 above its baseline shows 500 + 30 at once (T 0, S 1, F 1).
    values->last = ScriptedValues::Filled(630);
    panel->SendConfiguration(1);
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

    Command(&calibpanel::OnContinuous);
    board->ClearWrittenReports();
    Command(&calibpanel::OnCalibration);
    EXPECT_THAT(RunBits(), ElementsAre(1, 1)) << "measuring: the board goes on";
    EXPECT_TRUE(panel->MeasurementTimer().IsRunning());
    const int ticks = panel->FrameCount();
    EXPECT_TRUE(WaitFor([&] { return panel->FrameCount() > ticks; }));
}

TEST_F(ControllerTest, LosingTheBoardInATickDisconnectsAndStops) {
    Connect();
    Command(&calibpanel::OnContinuous);
    board->UnplugBeforeRead(1);
    Tick();
    EXPECT_FALSE(panel->Transport().IsConnected());
    EXPECT_TRUE(panel->IsStopped());
    EXPECT_FALSE(panel->MeasurementTimer().IsRunning());
    EXPECT_EQ(StatusField(0), "TQ3620 Interface Board disconnected");
    EXPECT_EQ(StatusField(1), "00000000") << "the tick completes with the values at hand";
    EXPECT_FALSE(panel->m_menuItemConnect->IsChecked());
}

TEST_F(ControllerTest, LosingTheBoardInACalibrationStillEndsCalibrated) {
    values->frames.push_back(ScriptedValues::Filled(400));
    Connect();
    board->UnplugBeforeRead(5);
    Command(&calibpanel::OnCalibration);
    EXPECT_FALSE(panel->Transport().IsConnected());
    EXPECT_TRUE(panel->IsCalibrated());
    EXPECT_EQ(panel->Baseline(), ScriptedValues::Filled(400));
    EXPECT_EQ(StatusField(1), "stopped");
}

TEST_F(ControllerTest, ABoardThatStopsAnsweringLeavesTheRawValuesAndReturns) {
    values->frames.push_back(ScriptedValues::Filled(250));
    Connect();
    Command(&calibpanel::OnSingle);
    ASSERT_TRUE(WaitFor([&] { return !panel->MeasurementTimer().IsRunning(); }));
    board->SetAnswering(false);
    values->last = ScriptedValues::Filled(999);
    EXPECT_FALSE(panel->ReadFrame());
    Tick();
    EXPECT_EQ(panel->RawValues(), ScriptedValues::Filled(250));
    EXPECT_TRUE(panel->Transport().IsConnected());
}

TEST_F(ControllerTest, StaleReportsBeforeAFrameAreSkippedWithinABound) {
    values->frames.push_back(ScriptedValues::Filled(123));
    Connect();
    Command(&calibpanel::OnSingle);
    board->SendStaleReportsBeforeNextFrame(calibpanel::kMaxSkippedReports);
    EXPECT_TRUE(panel->ReadFrame());
    EXPECT_EQ(panel->RawValues(), ScriptedValues::Filled(123));

    board->SendStaleReportsBeforeNextFrame(calibpanel::kMaxSkippedReports + 1);
    values->last = ScriptedValues::Filled(7);
    EXPECT_FALSE(panel->ReadFrame());
    EXPECT_EQ(panel->RawValues(), ScriptedValues::Filled(123));
}

TEST_F(ControllerTest, AChangedUpdateRateTakesEffectOnTheNextTick) {
    Connect();
    Command(&calibpanel::OnContinuous);
    EXPECT_EQ(panel->MeasurementTimer().GetInterval(), 2);
    panel->m_sliderUpdateRate->SetValue(40);
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, panel->m_sliderUpdateRate->GetId());
    panel->OnScroll(scroll);
    EXPECT_EQ(panel->MeasurementTimer().GetInterval(), 2) << "the running period is kept until the tick";
    Tick();
    EXPECT_EQ(panel->MeasurementTimer().GetInterval(), 40);
    Command(&calibpanel::OnStop);
}

}  // namespace

namespace {

TEST_F(ControllerTest, ATickHandsTheScanRangeToEveryWindow) {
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
    panel->SendConfiguration(1);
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
    EXPECT_EQ(table->ValueField(3, 2)->GetValue(), "0302");
    EXPECT_EQ(table->ValueField(5, 4)->GetValue(), "0504");
    EXPECT_EQ(table->ValueField(2, 2)->GetValue(), "");
    EXPECT_EQ(table->ValueField(3, 5)->GetValue(), "");

    for (int column = 0; column < kMatrixSize; ++column) {
        bargraph* graph = panel->BarGraphWindow(column);
        graph->BringUpToDate();
        for (int row = 0; row < kMatrixSize; ++row) {
            const int expected = column < 5 && row < 6 ? panel->DisplayValues()[row][column] : 50;
            EXPECT_EQ(graph->Gauge(row)->GetValue(), expected) << column << "," << row;
        }
    }
    EXPECT_EQ(panel->BarGraphWindow(4)->Gauge(4)->GetValue(), 404);
}

}  // namespace
