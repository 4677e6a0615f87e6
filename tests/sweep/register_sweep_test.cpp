// Register sweeps and auto-tuning on the engine, against the seeded, unpaced simulated board with
// its sensor model: what they find, and how they end early.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "sim/touch_model.h"
#include "sweep/register_sweep.h"

namespace {

// The touch for the signal: a full finger on cell (4, 4) of the model while touched.
class FingerOnModel : public TouchSource {
public:
    explicit FingerOnModel(std::shared_ptr<TouchMatrixModel> model) : m_model(std::move(model)) {
        m_model->SetScriptEnabled(false);
    }
    bool Touch(bool down) override {
        ++calls;
        if (refuse) return false;
        if (down) {
            FingerSet fingers;
            fingers.Add({4.0, 4.0, 1.0});
            m_model->SetManualFingers(fingers);
        } else {
            m_model->ReleaseManualFingers();
        }
        return true;
    }
    int calls = 0;
    bool refuse = false;

private:
    std::shared_ptr<TouchMatrixModel> m_model;
};

// Every cell reads what the gain gives: frames of two settings cannot pass for one.
class GainValues : public ValueSource {
public:
    void Measure(const BoardSettings& settings, double, ValueMatrix& cells) override {
        for (auto& row : cells) row.fill(100 + 100 * settings.gco);
    }
};

class SweepTest : public testing::Test {
protected:
    explicit SweepTest(std::shared_ptr<ValueSource> source = nullptr) {
        if (!source) source = model;
        board = std::make_shared<SimInterfaceBoard>(source, BoardPacing::None);
        bus->AddDevice(board);
        engine.Connect();
    }

    SweepResult Sweep(const std::vector<SweepRange>& ranges, SweepConfig config = Config(),
                      const SweepProgress& progress = {}) {
        RegisterSweep sweep(engine, EngineThreading::Manual, config, &touch);
        return sweep.Run(SweepSettings(RegisterSet{}, ranges), &cancel, progress);
    }

    static SweepConfig Config() {
        SweepConfig config;
        config.framesPerStep = 32;
        return config;
    }

    std::shared_ptr<TouchMatrixModel> model = std::make_shared<TouchMatrixModel>(11);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    std::shared_ptr<SimInterfaceBoard> board;
    MeasurementEngine engine{bus, EngineThreading::Manual, FrameKeeping::EveryFrame};
    FingerOnModel touch{model};
    std::atomic<bool> cancel{false};
};

TEST_F(SweepTest, FindsTheHighestGainThatDoesNotSaturate) {
    const SweepResult result = Sweep({{SweepRegister::GCO, 0, 7, 1}});
    ASSERT_EQ(result.end, SweepEnd::Complete);
    ASSERT_EQ(result.steps.size(), 8u);
    // At DACREF 2 the model's cells reach the ADC's top from GCO 4 on.
    for (const SweepStep& step : result.steps) {
        EXPECT_EQ(step.saturatedCells > 0, step.registers.GCO >= 4) << "GCO " << step.registers.GCO;
        EXPECT_EQ(step.untouchedFrames, 32u);
        EXPECT_EQ(step.touchedFrames, 32u);
    }
    for (int gco = 1; gco <= 3; ++gco) {
        EXPECT_GT(result.steps[gco].signal, result.steps[gco - 1].signal) << "GCO " << gco;
        EXPECT_GT(result.steps[gco].worstSnr, result.steps[gco - 1].worstSnr) << "GCO " << gco;
    }
    ASSERT_TRUE(result.Best());
    EXPECT_EQ(result.steps[*result.Best()].registers.GCO, 3);
    const std::vector<std::size_t> ranking = result.Ranking();
    ASSERT_EQ(ranking.size(), 8u);
    for (size_t place = 0; place < ranking.size(); ++place) {
        EXPECT_EQ(result.steps[ranking[place]].Eligible(), place < 4) << "eligible settings rank first";
    }
    EXPECT_EQ(touch.calls, 16) << "a touch and a lift for each setting";
}

TEST_F(SweepTest, SettingsBelowTheLeastFrameRateDoNotWin) {
    SweepConfig config = Config();
    config.minRate = 100.0;
    const SweepResult result = Sweep({{SweepRegister::WAITCOL, 5, 8, 1}}, config);
    ASSERT_EQ(result.steps.size(), 4u);
    // 10 rows and 100 cells: WAITCOL 6 gives 9.1 ms a frame, WAITCOL 7 10.1 ms.
    EXPECT_TRUE(result.steps[0].meetsRate);
    EXPECT_TRUE(result.steps[1].meetsRate);
    EXPECT_FALSE(result.steps[2].meetsRate);
    EXPECT_FALSE(result.steps[3].meetsRate);
    ASSERT_TRUE(result.Best());
    EXPECT_LE(result.steps[*result.Best()].registers.WAITCOL, 6);
}

TEST_F(SweepTest, AGivenSignalDeltaNeedsNoTouch) {
    SweepConfig config = Config();
    config.signalDelta = 40.0;
    const SweepResult result = Sweep({{SweepRegister::PWRI, 0, 1, 1}}, config);
    ASSERT_EQ(result.steps.size(), 2u);
    EXPECT_EQ(touch.calls, 0);
    for (const SweepStep& step : result.steps) {
        EXPECT_EQ(step.signal, 40.0);
        EXPECT_EQ(step.touchedFrames, 0u);
        EXPECT_NEAR(step.worstSnr, 40.0 / step.worstPeakToPeak, 1e-9);
    }
    // The power-saving mode is the noisier one.
    EXPECT_GT(result.steps[0].largestDeviation, result.steps[1].largestDeviation);
}

TEST_F(SweepTest, CancelKeepsTheSettingsMeasuredSoFar) {
    const SweepResult result = Sweep({{SweepRegister::GCO, 0, 7, 1}}, Config(), [this](std::size_t done, std::size_t total, const SweepStep&) {
        EXPECT_EQ(total, 8u);
        if (done == 2) cancel = true;
    });
    EXPECT_EQ(result.end, SweepEnd::Cancelled);
    EXPECT_TRUE(result.EndedEarly());
    EXPECT_EQ(result.steps.size(), 2u);
    EXPECT_EQ(result.plannedSteps, 8u);
}

TEST_F(SweepTest, ATouchThatDoesNotComeEndsTheSweep) {
    touch.refuse = true;
    const SweepResult result = Sweep({{SweepRegister::GCO, 0, 1, 1}});
    EXPECT_EQ(result.end, SweepEnd::Cancelled);
    EXPECT_TRUE(result.steps.empty());
}

TEST_F(SweepTest, ABoardLostInMidSweepKeepsTheResultsSoFar) {
    // Each setting reads a few hundred reports: the board goes during the third or so.
    board->UnplugBeforeRead(600);
    const SweepResult result = Sweep({{SweepRegister::GCO, 0, 7, 1}});
    EXPECT_EQ(result.end, SweepEnd::BoardLost);
    EXPECT_GE(result.steps.size(), 1u);
    EXPECT_LT(result.steps.size(), 8u);
    for (const SweepStep& step : result.steps) EXPECT_EQ(step.untouchedFrames, 32u) << "only whole steps are kept";
}

TEST_F(SweepTest, ASilentBoardEndsTheSweepAfterThreeCyclesWithoutAFrame) {
    SweepConfig config = Config();
    config.signalDelta = 20.0;
    const SweepResult first = Sweep({{SweepRegister::GCO, 0, 1, 1}}, config);
    ASSERT_EQ(first.steps.size(), 2u);
    board->SetAnswering(false);
    const SweepResult result = Sweep({{SweepRegister::GCO, 0, 1, 1}}, config);
    EXPECT_EQ(result.end, SweepEnd::NoFrames);
    EXPECT_TRUE(result.steps.empty());
}

class SettlingTest : public SweepTest {
protected:
    SettlingTest() : SweepTest(std::make_shared<GainValues>()) {}
};

TEST_F(SettlingTest, NoStepUsesAFrameOfOtherSettings) {
    SweepConfig config = Config();
    config.signalDelta = 10.0;
    for (std::uint64_t settle : {0u, 3u}) {
        config.settleFrames = settle;
        const SweepResult result = Sweep({{SweepRegister::GCO, 0, 7, 1}, {SweepRegister::PWRI, 0, 1, 1}}, config);
        ASSERT_EQ(result.steps.size(), 16u);
        for (const SweepStep& step : result.steps) EXPECT_EQ(step.worstPeakToPeak, 0) << "GCO " << step.registers.GCO;
    }
}

// As the command line runs it: the engine on its own thread, the sweep polling it.
TEST(SweepOnTheEnginesThread, MeasuresEverySettingWithTheFramesItAskedFor) {
    auto model = std::make_shared<TouchMatrixModel>(4);
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(model, BoardPacing::None));
    MeasurementEngine engine(bus, EngineThreading::OwnThread, FrameKeeping::EveryFrame);
    engine.Connect();
    FingerOnModel touch(model);
    SweepConfig config;
    config.framesPerStep = 8;
    RegisterSweep sweep(engine, EngineThreading::OwnThread, config, &touch);
    const std::atomic<bool> cancel{false};
    const SweepResult result = sweep.Run(SweepSettings(RegisterSet{}, {{SweepRegister::GCO, 2, 4, 1}}), &cancel);
    ASSERT_EQ(result.end, SweepEnd::Complete);
    ASSERT_EQ(result.steps.size(), 3u);
    for (const SweepStep& step : result.steps) {
        EXPECT_EQ(step.untouchedFrames, 8u);
        EXPECT_EQ(step.touchedFrames, 8u);
        EXPECT_GT(step.signal, 100.0) << "GCO " << step.registers.GCO;
    }
    EXPECT_GT(result.steps[2].saturatedCells, 0) << "GCO 4 saturates";
}

TEST(SweepRanking, PutsEligibleSettingsFirstByWorstThenMedianSnr) {
    SweepResult result;
    auto step = [](double worst, double median, bool meetsRate, int saturated) {
        SweepStep s;
        s.worstSnr = worst;
        s.medianSnr = median;
        s.meetsRate = meetsRate;
        s.saturatedCells = saturated;
        return s;
    };
    result.steps = {step(9.0, 12.0, false, 0),  // fast enough? no
                    step(5.0, 8.0, true, 0),
                    step(20.0, 30.0, true, 3),  // saturates
                    step(5.0, 9.0, true, 0),
                    step(7.0, 7.5, true, 0)};
    EXPECT_THAT(result.Ranking(), testing::ElementsAre(4, 3, 1, 2, 0));
    EXPECT_EQ(result.Best(), 4u);
    result.steps = {step(9.0, 12.0, false, 0)};
    EXPECT_FALSE(result.Best()) << "no eligible setting, no best";
}

// With the interference on, SINF 7 and 6 are noisy: the search must move to SINF 5, find its own
// phase (PCO 317) and the most gain that does not saturate.
TEST_F(SweepTest, AutoTuneFindsTheModelsBestSettingAwayFromTheInterference) {
    model->SetInterference(true);
    SweepConfig config = Config();
    config.framesPerStep = 24;
    config.minRate = 50.0;
    RegisterSweep sweep(engine, EngineThreading::Manual, config, &touch);
    std::size_t reported = 0;
    const AutoTuneResult tune = AutoTune(sweep, RegisterSet{}, &cancel, [&](std::size_t done, std::size_t total, const SweepStep&) {
        EXPECT_LE(done, total);
        reported = done;
    });
    ASSERT_EQ(tune.sweep.end, SweepEnd::Complete);
    ASSERT_TRUE(tune.best);
    const RegisterSet& best = tune.sweep.steps[*tune.best].registers;
    EXPECT_EQ(best.SINF, 5);
    // The phase's peak is flat: 80 steps away the model's signal is 12 % lower, less than one
    // count of the worst cell's peak-to-peak noise (5 to 6 counts at the gain the phase is
    // searched with), so over 24 frames a step noise may pick any grid point within that.
    EXPECT_NEAR(best.PCO, 317, 80) << "the signal there is more than a count of noise below the peak's";
    EXPECT_GE(best.GCO, 3);
    EXPECT_EQ(best.SINA, 63);
    EXPECT_EQ(best.PWRI, 1);
    EXPECT_EQ(tune.sweep.steps[*tune.best].saturatedCells, 0);
    EXPECT_EQ(tune.stageOf.size(), tune.sweep.steps.size());
    EXPECT_EQ(reported, tune.sweep.steps.size());
    // No setting measured twice.
    for (size_t a = 0; a < tune.sweep.steps.size(); ++a) {
        for (size_t b = a + 1; b < tune.sweep.steps.size(); ++b) {
            ASSERT_FALSE(tune.sweep.steps[a].registers == tune.sweep.steps[b].registers) << a << " and " << b;
        }
    }
    EXPECT_LT(tune.sweep.steps.size(), 150u);
}

}  // namespace
