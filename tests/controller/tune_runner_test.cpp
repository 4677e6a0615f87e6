// A sweep on the controller's engine, run on a thread of its own while the test takes the
// controller's output as the window does: what it finds, how it ends early, and that the display
// and the register set agree with it afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "controller/tune_runner.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "sim/sweep_touch/held_finger_touch.h"
#include "sim/touch_model.h"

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

}  // namespace
