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

TEST(SweepRanking, TakesSnrsWithinTheUncertaintyForEqualAndPutsTheFasterFirst) {
    SweepResult result;
    auto step = [](double worst, double uncertainty, double rate, std::uint64_t frames = 64) {
        SweepStep s;
        s.worstSnr = worst;
        s.snrUncertainty = uncertainty;
        s.boardRate = rate;
        s.meetsRate = true;
        s.untouchedFrames = frames;
        return s;
    };
    result.steps = {step(10.0, 1.0, 50.0),  // the best SNR, but slow
                    step(9.2, 0.5, 120.0),  // within 1.0 of it: equal, and faster
                    step(8.5, 1.0, 200.0),  // beyond the best's uncertainty
                    step(7.0, 1.0, 100.0, 128),  // measured with more frames
                    step(9.5, 1.0, 20.0, 1)};
    result.steps[4].saturatedCells = 3;
    EXPECT_THAT(result.Ranking(), testing::ElementsAre(3, 1, 0, 2, 4));
    EXPECT_EQ(result.Best(), 3u);
}

// Every cell reads 100 more for each frame the board measured since its settings last changed,
// and 600 while touched, but for cell (0, 0), which then reads touchedCorner: the frames a step
// took, and whether it saw the touch's saturation, show in its figures.
class CountingValues : public ValueSource {
public:
    void Measure(const BoardSettings& settings, double, ValueMatrix& cells) override {
        const bool changed = settings.gco != m_last.gco || settings.run != m_last.run;
        m_last = settings;
        m_sinceChange = changed ? 0 : m_sinceChange + 1;
        for (auto& row : cells) row.fill(touched ? 600 : 100 + 10 * std::min(m_sinceChange, 40));
        if (touched) cells[0][0] = touchedCorner;
    }
    std::atomic<bool> touched{false};
    int touchedCorner = 600;

private:
    BoardSettings m_last;
    int m_sinceChange = 0;
};

class FlagTouch : public TouchSource {
public:
    explicit FlagTouch(CountingValues& values) : m_values(values) {}
    bool Touch(bool down) override {
        m_values.touched = down;
        return true;
    }

private:
    CountingValues& m_values;
};

// A fresh board and engine for each step measured.
SweepStep MeasureCounted(std::uint64_t settle, std::uint64_t frames, int touchedCorner) {
    auto values = std::make_shared<CountingValues>();
    values->touchedCorner = touchedCorner;
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(values, BoardPacing::None));
    MeasurementEngine engine(bus, EngineThreading::Manual, FrameKeeping::EveryFrame);
    engine.Connect();
    FlagTouch touch(*values);
    SweepConfig config;
    config.settleFrames = settle;
    config.framesPerStep = frames;
    RegisterSweep sweep(engine, EngineThreading::Manual, config, &touch);
    RegisterSet registers;
    registers.GCO = 5;
    const std::atomic<bool> cancel{false};
    const SweepResult result = sweep.Run({registers}, &cancel);
    EXPECT_EQ(result.steps.size(), 1u);
    return result.steps.empty() ? SweepStep{} : result.steps.front();
}

TEST(CountedFrames, DropsExactlyTheSettlingFramesAskedFor) {
    for (const std::uint64_t settle : {0u, 1u, 3u}) {
        SCOPED_TRACE(settle);
        // The untouched frames are those numbered settle .. settle + 3 since the change: their
        // mean is 100 + 10 x (settle + 1.5), 600 less that the signal.
        const SweepStep step = MeasureCounted(settle, 4, 600);
        EXPECT_EQ(step.untouchedFrames, 4u);
        EXPECT_DOUBLE_EQ(step.signal, 600.0 - (100.0 + 10.0 * (static_cast<double>(settle) + 1.5)));
        EXPECT_EQ(step.worstPeakToPeak, 30);
    }
}

TEST(CountedFrames, ASettingThatSaturatesOnlyUnderTheFingerIsNotEligible) {
    const SweepStep low = MeasureCounted(3, 8, 0);
    EXPECT_EQ(low.saturatedCells, 1);
    EXPECT_FALSE(low.Eligible());
    const SweepStep high = MeasureCounted(3, 8, 1023);
    EXPECT_EQ(high.saturatedCells, 1);
    EXPECT_FALSE(high.Eligible());
    EXPECT_TRUE(MeasureCounted(3, 8, 600).Eligible());
}

}  // namespace
