// The fault matrix with the engine on its own thread, as the application runs it: a board that
// stops answering while the engine waits on it, and one unplugged while it measures. Each row
// states where the controller ends; the window stays responsive throughout, and every row ends
// with the fault gone and a whole new frame measured. (The faults met with the engine run step
// by step are the controller's own tests.)
#include <functional>

#include "controller_fixture.h"
#include "support/board_doubles.h"

namespace {

enum class BoardKind {
    ZeroLatency,  // answers at once
    RealTime,     // paced on the steady clock: a wait for it takes real time
};

enum class Action {
    Continuous,
    Calibration,
};

enum class Fault {
    SilentUntilStop,       // stops answering; a Stop ends the engine's long wait
    UnplugWhileMeasuring,  // unplugged while the engine measures on its own
};

enum class ValuesEnd { Any, Kept };

// Every row ends stopped, with the old baseline and without a message box.
struct End {
    bool connected = false;
    ValuesEnd values = ValuesEnd::Any;
};

struct FaultRow {
    const char* name;
    BoardKind board;
    Action action;
    Fault fault;
    End end;
};

const FaultRow kRows[] = {
    {"ThreadSilentInACycle", BoardKind::RealTime, Action::Continuous, Fault::SilentUntilStop,
     {.connected = true, .values = ValuesEnd::Kept}},
    {"ThreadSilentInACalibration", BoardKind::RealTime, Action::Calibration, Fault::SilentUntilStop,
     {.connected = true}},
    {"ThreadUnpluggedWhileMeasuring", BoardKind::ZeroLatency, Action::Continuous, Fault::UnplugWhileMeasuring, {}},
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

class ControllerFaultMatrix : public testing::TestWithParam<FaultRow> {
protected:
    void SetUp() override {
        const FaultRow& row = GetParam();
        board = std::make_shared<RecordingBoard>(
            frames, row.board == BoardKind::ZeroLatency ? BoardPacing::None : BoardPacing::RealTime);
        bus->AddDevice(board);
        panel = new TestPanel(nullptr, bus, EngineThreading::OwnThread);

        // Every row starts with a baseline in force, so that it shows whether one is kept.
        ASSERT_NO_FATAL_FAILURE(Connect());
        Do(&calibpanel::OnCalibration);
        ASSERT_TRUE(WaitFor([&] { return panel->Controller().State().calibrated && !StatusField(1).StartsWith("calibrating"); }));
    }

    void TearDown() override {
        panel->Destroy();
        PumpEvents();
    }

    void Do(void (calibpanel::*handler)(wxCommandEvent&)) {
        wxCommandEvent event;
        (panel->*handler)(event);
    }

    wxString StatusField(int field) const {
        panel->BringUpToDate();
        return panel->m_statusBar->GetStatusText(field);
    }

    void Connect() {
        if (!panel->Controller().State().connected) Do(&calibpanel::OnConnect);
        ASSERT_TRUE(WaitFor([&] { return panel->Controller().State().connected; })) << "the simulated board did not connect";
    }

    void StopMeasuring() {
        Do(&calibpanel::OnStop);
        ASSERT_TRUE(WaitFor([&] { return panel->Controller().State().mode == MeasurementMode::Idle && StatusField(1) == "stopped"; }));
    }

    // Brings the controller to where the action starts, with a healthy board.
    void Prepare() {
        board->PlugIn();
        board->SetAnswering(true);
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(StopMeasuring());
    }

    void Perform(Action action) {
        switch (action) {
        case Action::Continuous: Do(&calibpanel::OnContinuous); break;
        case Action::Calibration: Do(&calibpanel::OnCalibration); break;
        }
    }

    // Whether value is the number of a frame the board measured after it had measured before.
    bool MeasuredSince(int value, int before) const {
        for (int frame = before + 1; frame <= board->FramesSent(); ++frame)
            if (frame % 1024 == value) return true;
        return false;
    }

    // A posted event is handled while the engine waits on the board.
    void ExpectResponsive() {
        bool handled = false;
        wxTheApp->CallAfter([&handled] { handled = true; });
        EXPECT_TRUE(WaitFor([&] { return handled; })) << "the window did not handle a posted event";
    }

    bool Holds(const End& end) const {
        return panel->Controller().State().connected == end.connected &&
               panel->Controller().State().mode == MeasurementMode::Idle && StatusField(1) == "stopped";
    }

    // Runs the action and the fault, as perform does, and checks where it ends.
    void RunWithFault(const std::function<void()>& perform) {
        const FaultRow& row = GetParam();
        ASSERT_NO_FATAL_FAILURE(Prepare());
        const ValueMatrix baselineBefore = panel->Controller().Snapshot().baseline;
        const ValueMatrix rawBefore = panel->Controller().Snapshot().raw;
        perform();

        const End& end = row.end;
        EXPECT_TRUE(WaitFor([&] { return Holds(end); }));
        EXPECT_EQ(panel->Controller().State().connected, end.connected);
        EXPECT_EQ(StatusField(0), end.connected ? "TQ3620 Interface Board connected via USB"
                                                : "TQ3620 Interface Board disconnected");
        EXPECT_EQ(panel->Controller().State().mode, MeasurementMode::Idle);
        EXPECT_EQ(StatusField(1), "stopped");
        EXPECT_TRUE(panel->Controller().State().calibrated);
        EXPECT_EQ(panel->Controller().Snapshot().baseline, baselineBefore) << "the old baseline is kept";
        if (end.values == ValuesEnd::Kept) {
            EXPECT_EQ(panel->Controller().Snapshot().raw, rawBefore);
        }
        ExpectMeasuringAgain();
    }

    // With the fault gone: connected again if need be, a new continuous measurement shows a whole
    // frame the board measured after it started, or the one it was measuring then.
    void ExpectMeasuringAgain() {
        SCOPED_TRACE("measuring again");
        board->PlugIn();
        board->SetAnswering(true);
        panel->m_textWaitCol->SetValue("5");
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(StopMeasuring());
        const int framesBefore = board->FramesSent();
        const int countBefore = panel->Controller().State().nextFrameCount;
        Do(&calibpanel::OnContinuous);
        ASSERT_TRUE(WaitFor([&] { return panel->Controller().State().nextFrameCount != countBefore; }));
        EXPECT_TRUE(MeasuredSince(UniformValue(panel->Controller().Snapshot().raw, panel->Controller().Registers()), framesBefore - 1));
        StopMeasuring();
    }

    std::shared_ptr<NumberedFrames> frames = std::make_shared<NumberedFrames>();
    std::shared_ptr<RecordingBoard> board;
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    TestPanel* panel = nullptr;
};

TEST_P(ControllerFaultMatrix, EndsWhereTheRowSaysAndMeasuresAgain) {
    const FaultRow& row = GetParam();
    switch (row.fault) {
    case Fault::SilentUntilStop:
        // A frame time limit of over four seconds: the Stop ends the wait long before it.
        panel->m_textWaitCol->SetValue("2000");
        RunWithFault([&] {
            board->SetAnswering(false);
            const int reads = board->ReadCount();
            Perform(row.action);
            ASSERT_TRUE(WaitFor([&] { return board->ReadCount() > reads + 1; })) << "the engine waits on the board";
            ExpectResponsive();
            const wxString waiting = row.action == Action::Calibration ? "calibrating: 0 of 20 frames" : "measuring";
            EXPECT_TRUE(WaitFor([&] { return StatusField(1) == waiting; })) << "the engine goes on waiting";
            Do(&calibpanel::OnStop);
        });
        break;
    case Fault::UnplugWhileMeasuring:
        RunWithFault([&] {
            const int count = panel->Controller().State().nextFrameCount;
            Perform(row.action);
            ASSERT_TRUE(WaitFor([&] { return panel->Controller().State().nextFrameCount > count + 2; }));
            board->Unplug();
            ExpectResponsive();
        });
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ControllerFaultMatrix, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

}  // namespace
