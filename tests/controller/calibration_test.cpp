// Calibration: twenty frames averaged into a baseline, what the status fields and alerts say when
// it ends, a touched panel, a failure that keeps the old baseline, and the demo's watcher.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "controller_fixture.h"
#include "core/baseline.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;

const Alert kTouched{Alert::Level::Warning, "Calibration", "The panel was touched during calibration; calibrate again."};

TEST_F(ControllerTest, CalibrationAveragesTwentyFramesAndLeavesTheBoardAsItWas) {
    values->frames.push_back(ScriptedValues::Filled(600));
    for (int pass = 2; pass <= kCalibrationPasses; ++pass) values->frames.push_back(ScriptedValues::Filled(606));
    Connect();
    Command(&EvalController::Calibrate);
    EXPECT_EQ(board->FramesSent(), kCalibrationPasses);
    EXPECT_EQ(controller->Snapshot().baseline, ScriptedValues::Filled(601));
    EXPECT_THAT(RunBits(), ElementsAre(1, 0)) << "idle: the board is stopped again";
    EXPECT_EQ(State().statusFields[1], "") << "the progress is gone again";
    EXPECT_EQ(State().calibrationPass, -1);

    Command(&EvalController::StartContinuous);
    board->ClearWrittenReports();
    Command(&EvalController::Calibrate);
    EXPECT_THAT(RunBits(), ElementsAre(1, 1)) << "measuring: the board goes on";
    EXPECT_EQ(State().mode, MeasurementMode::Continuous);
    const int count = State().nextFrameCount;
    Tick();
    EXPECT_EQ(State().nextFrameCount, count + 1);
}

TEST_F(ControllerTest, TheThirdFieldTellsWhichBaselineIsInUse) {
    values->last = ScriptedValues::Filled(600);
    Connect();
    Command(&EvalController::Calibrate);
    EXPECT_EQ(State().statusFields[2], "calibration finished: new baseline in use");
    Command(&EvalController::ClearCalibration);
    EXPECT_EQ(State().statusFields[2], "no baseline in use");

    // A calibration that ends early keeps what was in use before it, and says why it ended.
    const auto lostBoard = Field(&Alert::message, HasSubstr("the TQ3620 Interface Board was disconnected"));
    board->UnplugBeforeRead(3);
    Command(&EvalController::Calibrate);
    EXPECT_THAT(Alerts(), ElementsAre(lostBoard));
    EXPECT_EQ(State().statusFields[2], "calibration stopped: no baseline in use");
    board->PlugIn();
    Connect();
    Command(&EvalController::Calibrate);
    board->UnplugBeforeRead(3);
    Command(&EvalController::Calibrate);
    EXPECT_THAT(Alerts(), ElementsAre(lostBoard));
    EXPECT_EQ(State().statusFields[2], "calibration stopped: old baseline in use");
}

// A cell that moves by far more than noise during the twenty frames was touched: its baseline
// would hold the finger. Cells that stay within noise were not.
TEST_F(ControllerTest, ATouchedCalibrationAsksForAnotherOne) {
    const auto stillFrames = [] { return std::vector<ValueMatrix>(kCalibrationPasses, ScriptedValues::Filled(600)); };
    const auto withCell = [](std::vector<ValueMatrix> frames, int first, int last, int value) {
        for (int pass = first; pass <= last; ++pass) frames[pass - 1][4][6] = value;
        return frames;
    };
    std::vector<ValueMatrix> noisy = stillFrames();
    for (int pass = 1; pass <= kCalibrationPasses; pass += 2) noisy[pass - 1] = ScriptedValues::Filled(612);
    const struct {
        const char* name;
        std::vector<ValueMatrix> frames;
        bool touched;
    } cases[] = {
        {"still", stillFrames(), false},
        {"noise", noisy, false},
        {"a finger put down and lifted", withCell(stillFrames(), 8, 12, 780), true},
        {"a finger put down at the end", withCell(stillFrames(), 19, 20, 780), true},
        {"a finger lifted at the start", withCell(stillFrames(), 1, 1, 780), true},
    };
    Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        values->frames.assign(c.frames.begin(), c.frames.end());
        Command(&EvalController::Calibrate);
        ASSERT_EQ(board->FramesSent() % kCalibrationPasses, 0) << "the calibration read all its frames";
        EXPECT_TRUE(State().calibrated) << "the new baseline is in use all the same";
        if (c.touched) {
            EXPECT_THAT(Alerts(), ElementsAre(kTouched));
            EXPECT_EQ(State().statusFields[2], "panel touched during calibration");
        } else {
            EXPECT_TRUE(Alerts().empty());
            EXPECT_EQ(State().statusFields[2], "calibration finished: new baseline in use");
        }
    }
}

TEST_F(ControllerTest, ACalibrationThatLosesTheBoardKeepsTheOldBaselineAndSaysWhy) {
    values->frames.push_back(ScriptedValues::Filled(400));
    Connect();
    Command(&EvalController::Calibrate);
    ASSERT_EQ(controller->Snapshot().baseline, ScriptedValues::Filled(400));
    values->last = ScriptedValues::Filled(700);
    board->UnplugBeforeRead(5);
    Command(&EvalController::Calibrate);
    EXPECT_THAT(Alerts(), ElementsAre(Alert{Alert::Level::Warning, "Calibration",
                                            "Calibration failed after 0 of 20 frames: the TQ3620 Interface Board "
                                            "was disconnected.\nThe previous baseline is kept."}));
    EXPECT_FALSE(State().connected);
    EXPECT_TRUE(State().calibrated);
    EXPECT_EQ(controller->Snapshot().baseline, ScriptedValues::Filled(400));
    EXPECT_EQ(State().statusFields[1], "stopped");
}

// The demo keeps its fingers off the panel while told a calibration runs.
TEST_F(ControllerTest, TheCalibrationWatcherIsToldOfEachCalibrationThatReachesTheBoard) {
    std::vector<bool> told;
    controller->SetCalibrationWatcher([&](bool calibrating) {
        // The board has measured nothing of the calibration when it begins, everything when it ends.
        EXPECT_EQ(board->FramesSent(), calibrating ? 0 : kCalibrationPasses);
        told.push_back(calibrating);
    });
    Command(&EvalController::Calibrate);
    EXPECT_THAT(Alerts(), ElementsAre(kPleaseConnect));
    EXPECT_TRUE(told.empty()) << "not connected: nothing began";

    values->last = ScriptedValues::Filled(600);
    Connect();
    Command(&EvalController::Calibrate);
    EXPECT_THAT(told, ElementsAre(true, false));
}

// Holds the board in the middle of measuring one frame until the test lets it go on: an engine on
// its own thread waits there with the frames before it done.
class HeldFrame : public ValueSource {
public:
    explicit HeldFrame(int heldFrame) : m_heldFrame(heldFrame) {}

    void Measure(const BoardSettings&, double, ValueMatrix& cells) override {
        std::unique_lock lock(m_mutex);
        if (++m_measured == m_heldFrame) {
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
        }
        cells = ScriptedValues::Filled(600);
    }
    bool WaitUntilHeld() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_held; });
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const int m_heldFrame;
    int m_measured = 0;
    bool m_held = false;
    bool m_released = false;
};

// Takes the controller's output until its state satisfies the condition or five seconds pass.
bool TakeUntil(EvalController& controller, const std::function<bool(const ViewState&)>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        controller.TakeOutput();
        if (condition(controller.State())) return true;
        if (!controller.Engine().WaitForOutput(deadline)) {
            controller.TakeOutput();
            return condition(controller.State());
        }
    }
}

// The engine measures on its own thread, as in the application; the window sees the frames come in.
TEST(ControllerCalibrationProgress, TheMeasurementFieldCountsTheFramesIn) {
    auto held = std::make_shared<HeldFrame>(6);
    auto board = std::make_shared<RecordingBoard>(held);
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(board);
    EvalController controller(bus, EngineThreading::OwnThread);
    // Before the controller goes: its engine must not stay held.
    struct ReleaseAtEnd {
        HeldFrame& frame;
        ~ReleaseAtEnd() { frame.Release(); }
    } releaseAtEnd{*held};

    controller.ToggleConnection();
    ASSERT_TRUE(TakeUntil(controller, [](const ViewState& state) { return state.connected; }));
    controller.Calibrate();
    ASSERT_TRUE(held->WaitUntilHeld());
    EXPECT_TRUE(TakeUntil(controller, [](const ViewState& state) { return state.calibrationPass == 5; }));
    EXPECT_EQ(controller.State().statusFields[1], "calibrating: 5 of 20 frames");
    EXPECT_FALSE(controller.State().calibrated);

    held->Release();
    EXPECT_TRUE(TakeUntil(controller, [](const ViewState& state) { return state.calibrated; }));
    EXPECT_EQ(controller.State().calibrationPass, -1);
    EXPECT_EQ(controller.State().statusFields[1], "") << "the progress is gone again";
    EXPECT_EQ(controller.State().statusFields[2], "calibration finished: new baseline in use");
    EXPECT_FALSE(controller.NextAlert().has_value());
}

}  // namespace
