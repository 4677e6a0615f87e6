// A sweep on the controller's engine, run on a thread of its own while the test takes the
// controller's output as the window does: what it finds, how it ends early, and that the display
// and the register set agree with it afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "controller/status_texts.h"
#include "controller/tune_runner.h"
#include "recording/capture_file.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "sim/sweep_touch/held_finger_touch.h"
#include "sim/touch_model.h"
#include "support/temp_path.h"

namespace {

using namespace std::chrono_literals;

// A full finger on cell (4, 4) of the model while touched.
class TuneRunnerTest : public testing::Test {
protected:
    TuneRunnerTest() {
        bus->AddDevice(std::make_shared<SimInterfaceBoard>(model, BoardPacing::None));
        controller.ToggleConnection();
        TakeOutputUntil([this] { return controller.State().connected; });
    }

    // Takes the controller's output, as the window does, until the condition holds; false when
    // it did not within the time limit.
    template <typename Condition>
    bool TakeOutputUntil(Condition condition, std::chrono::seconds limit = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            if (const std::optional<DisplayUpdate> update = controller.TakeOutput()) shown.push_back(*update);
            controller.Engine().WaitForOutput(std::chrono::steady_clock::now() + 20ms);
        }
        return true;
    }

    TuneOutcome RunToEnd(const TuneRequest& request, const SweepProgress& progress = {}) {
        std::atomic<bool> finished{false};
        EXPECT_TRUE(runner.Start(request, &touch, progress, [&finished] { finished.store(true); }));
        EXPECT_TRUE(TakeOutputUntil([&finished] { return finished.load(); })) << "the sweep did not end";
        std::optional<TuneOutcome> outcome = runner.Finish();
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(TuneOutcome{});
    }

    static TuneRequest GainRequest() {
        TuneRequest request;
        request.ranges = {{SweepRegister::GCO, 2, 4, 1}};
        request.config.framesPerStep = 16;
        return request;
    }

    std::shared_ptr<TouchMatrixModel> model = std::make_shared<TouchMatrixModel>(11);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    EvalController controller{bus, EngineThreading::OwnThread};
    HeldFingerTouch touch{model, Finger{4.0, 4.0, 1.0}};
    TuneRunner runner{controller};
    std::vector<DisplayUpdate> shown;
};

// A person who never answers: each prompt waits, in short slices, until the sweep is cancelled or
// its 300 s are up, as the window's and the command line's prompts do.
class NobodyAnswers : public TouchSource {
public:
    explicit NobodyAnswers(const std::atomic<bool>* cancel) : m_cancel(cancel) {}
    bool Touch(const TouchAsk&) override {
        asked.store(true);
        const auto deadline = std::chrono::steady_clock::now() + 300s;
        while (!m_cancel->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
        return false;
    }
    std::atomic<bool> asked{false};

private:
    const std::atomic<bool>* m_cancel;
};

// A capture of five frames to play.
std::string CaptureText() {
    CaptureHeader header;
    header.program = "tq3620-capture 1.1.0";
    header.board = "simulated board";
    std::ostringstream out;
    const std::unique_ptr<CaptureWriter> writer = MakeCaptureWriter(CaptureFormat::Csv, out);
    writer->WriteHeader(header);
    for (int k = 0; k < 5; ++k) {
        CaptureFrame frame;
        frame.frame = static_cast<std::uint64_t>(k);
        frame.timeMicros = 10000 * k;
        for (auto& row : frame.raw) row.fill(static_cast<std::uint16_t>(300 + k));
        writer->WriteFrame(frame);
    }
    writer->WriteEnd(CaptureEnd{5, {}, "complete"});
    return out.str();
}

TEST_F(TuneRunnerTest, FindsTheModelsBestGainWhileTheDisplayShowsTheSweep) {
    std::vector<std::size_t> reported;
    std::atomic<std::size_t> total{0};
    const TuneOutcome outcome = RunToEnd(GainRequest(), [&](std::size_t done, std::size_t of, const SweepStep&) {
        reported.push_back(done);
        total = of;
    });
    ASSERT_EQ(outcome.sweep.end, SweepEnd::Complete);
    ASSERT_EQ(outcome.sweep.steps.size(), 3u);
    EXPECT_THAT(reported, testing::ElementsAre(1, 2, 3));
    EXPECT_EQ(total.load(), 3u);
    // At DACREF 2 the model saturates from GCO 4 on; below, more gain is more signal.
    ASSERT_TRUE(outcome.sweep.Best());
    EXPECT_EQ(outcome.sweep.steps[*outcome.sweep.Best()].registers.GCO, 3);
    EXPECT_THAT(outcome.sweep.Ranking(), testing::ElementsAre(1, 0, 2));

    // The display showed values measured with the sweep's settings, under their own settings.
    const bool sweepShown = std::any_of(shown.begin(), shown.end(), [](const DisplayUpdate& update) {
        return update.registers.GCO == 4;
    });
    EXPECT_TRUE(sweepShown);
    // Afterwards the controller's own settings are the engine's again, under a newer generation.
    EXPECT_EQ(controller.Registers().GCO, RegisterSet{}.GCO);
    controller.StartSingle();
    const std::uint64_t generation = controller.RegistersGeneration();
    ASSERT_TRUE(TakeOutputUntil([&] { return controller.Snapshot().registersGeneration == generation && controller.Snapshot().framesMeasured > 0; }));
    EXPECT_EQ(controller.Snapshot().registers, controller.Registers());
}

TEST_F(TuneRunnerTest, SettingsHandedOverDuringTheSweepWaitForItsEnd) {
    RegisterSet chosen = controller.Registers();
    TuneRequest request = GainRequest();
    std::atomic<bool> finished{false};
    ASSERT_TRUE(runner.Start(request, &touch, {}, [&finished] { finished.store(true); }));
    chosen.SINA = 20;
    controller.SetRegisters(chosen);
    ASSERT_TRUE(TakeOutputUntil([&finished] { return finished.load(); }));
    const TuneOutcome outcome = runner.Finish().value();
    ASSERT_EQ(outcome.sweep.steps.size(), 3u);
    for (const SweepStep& step : outcome.sweep.steps) EXPECT_EQ(step.registers.SINA, RegisterSet{}.SINA) << "the sweep's base";
    EXPECT_EQ(controller.Registers().SINA, 20);
    controller.StartSingle();
    ASSERT_TRUE(TakeOutputUntil([&] { return controller.Snapshot().registers.SINA == 20; }));
}

// Cancelled by the window, or by a command for the measurement from the main window: the
// settings measured so far are kept and the result says it ended early.
TEST_F(TuneRunnerTest, CancelEndsTheSweepKeepingTheSettingsSoFar) {
    for (const bool byStopCommand : {false, true}) {
        SCOPED_TRACE(byStopCommand ? "Stop in the main window" : "Cancel in the window");
        TuneRequest request;
        request.ranges = {{SweepRegister::GCO, 0, 7, 1}};
        request.config.framesPerStep = 16;
        std::atomic<bool> firstDone{false};
        std::atomic<bool> finished{false};
        ASSERT_TRUE(runner.Start(request, &touch, [&](std::size_t, std::size_t, const SweepStep&) { firstDone.store(true); },
                                 [&finished] { finished.store(true); }));
        ASSERT_TRUE(TakeOutputUntil([&firstDone] { return firstDone.load(); }));
        if (byStopCommand) {
            controller.Stop();
        } else {
            runner.Cancel();
        }
        ASSERT_TRUE(TakeOutputUntil([&finished] { return finished.load(); }));
        const TuneOutcome outcome = runner.Finish().value();
        EXPECT_EQ(outcome.sweep.end, SweepEnd::Cancelled);
        EXPECT_TRUE(outcome.sweep.EndedEarly());
        EXPECT_GE(outcome.sweep.steps.size(), 1u);
        EXPECT_LT(outcome.sweep.steps.size(), 8u);
        EXPECT_FALSE(controller.Sweeping());
    }
}

// While the prompt waits for a person who does not answer, each of these ends the prompt and the
// sweep within a second, and no sweep runs on an engine that went.
TEST_F(TuneRunnerTest, EveryCommandEndsAPendingPromptAndTheSweepWithinASecond) {
    const std::string recording = UniqueTempPath("tune_runner_test.csv");
    std::ofstream(recording) << CaptureText();
    const struct {
        const char* name;
        std::function<void()> command;
    } commands[] = {
        {"Cancel", [this] { runner.Cancel(); }},
        {"Stop", [this] { controller.Stop(); }},
        {"Connect",
         [this] {
             controller.ToggleConnection();
             ASSERT_TRUE(TakeOutputUntil([this] { return !controller.State().connected; }));
         }},
        {"Start", [this] { controller.StartContinuous(); }},
        {"Calibrate", [this] { controller.Calibrate(); }},
        {"Open Recording", [this, &recording] { controller.OpenRecording(recording, BoardPacing::None); }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        // The window has seen what the last command did to the connection.
        ASSERT_TRUE(TakeOutputUntil([this] {
            EngineSnapshot now;
            controller.Engine().PeekSnapshot(now);
            return now.connected == controller.State().connected;
        }));
        if (!controller.State().connected) {
            controller.ToggleConnection();
            ASSERT_TRUE(TakeOutputUntil([this] {
                EngineSnapshot now;
                controller.Engine().PeekSnapshot(now);
                return controller.State().connected && now.connected;
            }));
        }
        NobodyAnswers person(runner.CancelFlag());
        std::atomic<bool> finished{false};
        ASSERT_TRUE(runner.Start(GainRequest(), &person, {}, [&finished] { finished.store(true); }));
        ASSERT_TRUE(TakeOutputUntil([&] { return person.asked.load() || finished.load(); }));
        ASSERT_TRUE(person.asked.load()) << "ended before asking: " << SweepEndName(runner.Finish()->sweep.end);
        const auto before = std::chrono::steady_clock::now();
        command.command();
        ASSERT_TRUE(TakeOutputUntil([&finished] { return finished.load(); }, 1s)) << "the prompt still holds the sweep";
        const std::optional<TuneOutcome> outcome = runner.Finish();
        const auto took = std::chrono::steady_clock::now() - before;
        EXPECT_LT(took, 1s);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->sweep.end, SweepEnd::Cancelled);
        EXPECT_FALSE(controller.Sweeping());
        EXPECT_FALSE(runner.Running());
        controller.CloseRecording();
    }
    std::remove(recording.c_str());
}

// Open Recording while the sweep measures: the sweep ends and is waited for before the engine
// goes; the playback then measures, and a sweep does not start on it.
TEST_F(TuneRunnerTest, OpenRecordingEndsTheSweepFirstAndASweepDoesNotStartOnAPlayback) {
    const std::string recording = UniqueTempPath("tune_runner_test.csv");
    std::ofstream(recording) << CaptureText();
    std::atomic<bool> measuring{false};
    TuneRequest request = GainRequest();
    request.ranges = {{SweepRegister::GCO, 0, 7, 1}};
    ASSERT_TRUE(runner.Start(request, &touch, {}, {}, [&measuring](const SweepPhase&) { measuring.store(true); }));
    ASSERT_TRUE(TakeOutputUntil([&measuring] { return measuring.load(); }));
    ASSERT_TRUE(controller.OpenRecording(recording, BoardPacing::None));
    EXPECT_FALSE(runner.Running()) << "ended and waited for";
    EXPECT_FALSE(controller.Sweeping());
    const std::optional<TuneOutcome> outcome = runner.Finish();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->sweep.end, SweepEnd::Cancelled);
    ASSERT_TRUE(TakeOutputUntil([this] { return controller.Snapshot().framesMeasured > 0 && controller.Snapshot().raw[0][0] >= 300; }));

    EXPECT_FALSE(runner.Start(GainRequest(), &touch, {}, {})) << "a sweep would rank the recording's frames";
    EXPECT_THAT(controller.SweepRefusal(), testing::HasSubstr("A recording is playing"));
    EXPECT_FALSE(controller.Sweeping());
    controller.CloseRecording();
    std::remove(recording.c_str());
}

// Closing the application while the prompt waits: the controller ends the sweep before its engine.
TEST(TuneRunnerClose, TheControllerGoingEndsAPendingPromptAndTheSweepWithinASecond) {
    auto model = std::make_shared<TouchMatrixModel>(11);
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(model, BoardPacing::None));
    auto controller = std::make_unique<EvalController>(bus, EngineThreading::OwnThread);
    controller->ToggleConnection();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!controller->State().connected && std::chrono::steady_clock::now() < deadline) {
        controller->TakeOutput();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(controller->State().connected);
    auto runner = std::make_unique<TuneRunner>(*controller);
    NobodyAnswers person(runner->CancelFlag());
    TuneRequest request;
    request.ranges = {{SweepRegister::GCO, 2, 3, 1}};
    request.config.framesPerStep = 8;
    ASSERT_TRUE(runner->Start(request, &person, {}, {}));
    while (!person.asked.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(person.asked.load());
    const auto before = std::chrono::steady_clock::now();
    controller.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_FALSE(runner->Running());
}

// After a sweep the user is back where they were: the measurement that ran runs again with the
// settings from before, and no frame of the sweep's is shown after it.
TEST_F(TuneRunnerTest, AfterASweepTheMeasurementRunsAgainWithTheSettingsFromBefore) {
    controller.StartContinuous();
    ASSERT_TRUE(TakeOutputUntil([this] { return controller.State().mode == MeasurementMode::Continuous && !shown.empty(); }));
    const RegisterSet before = controller.Registers();
    const TuneOutcome outcome = RunToEnd(GainRequest());
    ASSERT_EQ(outcome.sweep.end, SweepEnd::Complete);
    shown.clear();
    ASSERT_TRUE(TakeOutputUntil([this] { return shown.size() >= 3; }));
    EXPECT_EQ(controller.State().mode, MeasurementMode::Continuous) << "measuring again";
    for (const DisplayUpdate& update : shown) EXPECT_EQ(update.registers, before) << "a frame of the sweep's shown after it";
    EXPECT_EQ(controller.Snapshot().registers, before);
}

// Stopped before the sweep: one frame of the settings from before replaces the sweep's last in
// every window, and the board stops again.
TEST_F(TuneRunnerTest, AfterASweepFromAStoppedBoardOneFrameOfTheSettingsFromBeforeIsShown) {
    const RegisterSet before = controller.Registers();
    const TuneOutcome outcome = RunToEnd(GainRequest());
    ASSERT_EQ(outcome.sweep.end, SweepEnd::Complete);
    shown.clear();
    ASSERT_TRUE(TakeOutputUntil([this] { return !shown.empty(); }));
    EXPECT_EQ(shown.back().registers, before);
    ASSERT_TRUE(TakeOutputUntil([this] { return controller.State().mode == MeasurementMode::Idle; }));
}

// The frame history the windows read: a generation names one register set, the sweep's and the
// settings sent after it alike.
TEST_F(TuneRunnerTest, NoGenerationNamesTwoRegisterSets) {
    controller.StartContinuous();
    ASSERT_TRUE(TakeOutputUntil([this] { return !shown.empty(); }));
    // Every setting of the sweep's differs from the controller's.
    TuneRequest request = GainRequest();
    request.ranges = {{SweepRegister::GCO, 3, 4, 1}};
    const TuneOutcome outcome = RunToEnd(request);
    ASSERT_EQ(outcome.sweep.end, SweepEnd::Complete);
    const std::uint64_t since = controller.History().NewestSequence();
    ASSERT_TRUE(TakeOutputUntil([&] { return controller.History().NewestSequence() >= since + 5; }));
    std::vector<MeasuredFrame> frames;
    controller.History().CopySince(0, frames, controller.History().Capacity());
    std::map<std::uint64_t, RegisterSet> named;
    for (const MeasuredFrame& frame : frames) {
        const auto [at, added] = named.emplace(frame.generation, frame.registers);
        EXPECT_EQ(at->second, frame.registers) << "generation " << frame.generation << " names two register sets";
    }
    EXPECT_GE(named.size(), 4u) << "the settings from before, the sweep's two, and those after";
}

// The window takes the engine's events during a sweep, the sweep only its snapshot: a board lost
// in mid-sweep is told to the window, which here takes its output only once the sweep ended.
TEST(TuneRunnerEvents, TheWindowGetsTheEnginesEventsOfTheSweep) {
    auto model = std::make_shared<TouchMatrixModel>(11);
    auto board = std::make_shared<SimInterfaceBoard>(model, BoardPacing::None);
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(board);
    EvalController controller(bus, EngineThreading::OwnThread);
    controller.ToggleConnection();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!controller.State().connected && std::chrono::steady_clock::now() < deadline) {
        controller.TakeOutput();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(controller.State().connected);
    HeldFingerTouch touch(model, Finger{4.0, 4.0, 1.0});
    TuneRunner runner(controller);
    TuneRequest request;
    request.ranges = {{SweepRegister::GCO, 0, 7, 1}};
    request.config.framesPerStep = 8;
    std::atomic<bool> finished{false};
    ASSERT_TRUE(runner.Start(request, &touch, [&board](std::size_t done, std::size_t, const SweepStep&) {
        if (done == 2) board->UnplugBeforeRead(1);
    }, [&finished] { finished.store(true); }));
    while (!finished.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    const std::optional<TuneOutcome> outcome = runner.Finish();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->sweep.end, SweepEnd::BoardLost);
    // What the window takes next: the sweep's frames and the loss are there, left for it. (The
    // status bar alone cannot tell: the sweep's closing Stop reads "stopped" either way.)
    std::vector<EngineEvent> events;
    EngineSnapshot snapshot;
    controller.Engine().TakeOutput(events, snapshot);
    EXPECT_FALSE(snapshot.connected);
    const auto has = [&events](EngineEvent::Kind kind) {
        return std::any_of(events.begin(), events.end(), [kind](const EngineEvent& e) { return e.kind == kind; });
    };
    EXPECT_TRUE(has(EngineEvent::Kind::FrameMeasured)) << "the window missed the sweep's frames";
    EXPECT_TRUE(has(EngineEvent::Kind::Disconnected)) << "the window missed the board's loss";
}

// The status bar tells when the registers differ from those the baseline was taken with, during
// a sweep and after Apply, and not after Undo Apply.
TEST_F(TuneRunnerTest, TheStatusBarSaysWhenTheBaselineWasTakenWithOtherSettings) {
    controller.Calibrate();
    ASSERT_TRUE(TakeOutputUntil([this] { return controller.State().statusFields[2] == status_text::kCalibrationFinished; }));
    std::atomic<bool> finished{false};
    ASSERT_TRUE(runner.Start(GainRequest(), &touch, {}, [&finished] { finished.store(true); }));
    EXPECT_EQ(controller.State().statusFields[2], status_text::kBaselineOtherSettings) << "during the sweep";
    ASSERT_TRUE(TakeOutputUntil([&finished] { return finished.load(); }));
    const TuneOutcome outcome = runner.Finish().value();
    EXPECT_EQ(controller.State().statusFields[2], status_text::kCalibrationFinished) << "back to the baseline's settings";
    const RegisterSet before = controller.Registers();
    ASSERT_NE(outcome.sweep.steps.back().registers, before);
    controller.SetRegisters(outcome.sweep.steps.back().registers);  // Apply
    EXPECT_EQ(controller.State().statusFields[2], status_text::kBaselineOtherSettings);
    controller.SetRegisters(before);  // Undo Apply
    EXPECT_EQ(controller.State().statusFields[2], status_text::kCalibrationFinished);
    RegisterSet processing = before;
    processing.thresh = 7;
    controller.SetRegisters(processing);
    EXPECT_EQ(controller.State().statusFields[2], status_text::kCalibrationFinished) << "the threshold is not the board's";
}

}  // namespace
