// Register sweeps and auto-tuning on the engine, against the seeded, unpaced simulated board with
// its sensor model: what they find, and how they end early.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "sim/touch_model.h"
#include "sweep/register_sweep.h"

namespace {

// The touch for the signal: a full finger on cell (4, 4) of the model while touched. It keeps
// what it was asked, in order.
class FingerOnModel : public TouchSource {
public:
    explicit FingerOnModel(std::shared_ptr<TouchMatrixModel> model) : m_model(std::move(model)) {
        m_model->SetScriptEnabled(false);
    }
    bool Touch(const TouchAsk& ask) override {
        ++calls;
        asks.push_back(ask);
        if (refuse) return false;
        if (ask.down && !elsewhere) {
            FingerSet fingers;
            fingers.Add({4.0, 4.0, 1.0});
            m_model->SetManualFingers(fingers);
        } else {
            m_model->ReleaseManualFingers();
        }
        return true;
    }
    int calls = 0;
    std::vector<TouchAsk> asks;
    bool refuse = false;
    bool elsewhere = false;  // the person touches another part of the panel than asked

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
    EXPECT_EQ(touch.calls, 2) << "one touch and one lift for the whole sweep";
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
    EXPECT_EQ(result.end, SweepEnd::NoTouch);
    EXPECT_TRUE(result.steps.empty());
}

TEST_F(SweepTest, ABoardLostInMidSweepKeepsTheResultsSoFar) {
    // Gone in the touched pass, after two settings were measured both ways.
    const SweepResult result = Sweep({{SweepRegister::GCO, 0, 7, 1}}, Config(), [this](std::size_t done, std::size_t, const SweepStep&) {
        if (done == 2) board->UnplugBeforeRead(1);
    });
    EXPECT_EQ(result.end, SweepEnd::BoardLost);
    ASSERT_EQ(result.steps.size(), 2u);
    for (const SweepStep& step : result.steps) {
        EXPECT_EQ(step.untouchedFrames, 32u) << "only whole steps are kept";
        EXPECT_EQ(step.touchedFrames, 32u) << "only whole steps are kept";
    }
    EXPECT_FALSE(touch.asks.back().down) << "the finger is asked to lift";
}

TEST_F(SweepTest, ABoardLostBeforeTheTouchKeepsNothingWithoutASignal) {
    board->UnplugBeforeRead(200);
    const SweepResult result = Sweep({{SweepRegister::GCO, 0, 7, 1}});
    EXPECT_EQ(result.end, SweepEnd::BoardLost);
    EXPECT_TRUE(result.steps.empty());
    EXPECT_TRUE(touch.asks.empty());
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

// A person at a kit: the whole sweep asks once to touch and once to lift, whatever its size; the
// touch is asked for on the cell the sweep holds, for about the time the touched pass takes.
TEST_F(SweepTest, AsksOnceToTouchAndOnceToLiftAfterMeasuringEverySettingUntouched) {
    std::vector<SweepPhase> phases;
    RegisterSweep sweep(engine, EngineThreading::Manual, Config(), &touch);
    sweep.SetPhaseListener([&](const SweepPhase& phase) {
        phases.push_back(phase);
        // No touch before every setting is measured untouched; held during the touched pass;
        // lifted before the drift.
        const std::size_t asked = phase.pass == SweepPhase::Pass::Untouched ? 0u : phase.pass == SweepPhase::Pass::Touched ? 1u : 2u;
        EXPECT_EQ(touch.asks.size(), asked);
    });
    const SweepResult result = sweep.Run(SweepSettings(RegisterSet{}, {{SweepRegister::GCO, 0, 3, 1}, {SweepRegister::PWRI, 0, 1, 1}}), &cancel);
    ASSERT_EQ(result.end, SweepEnd::Complete);
    ASSERT_EQ(result.steps.size(), 8u);
    ASSERT_EQ(touch.asks.size(), 2u);
    EXPECT_EQ(sweep.TouchAsks(), 2u);
    EXPECT_TRUE(touch.asks[0].down);
    EXPECT_FALSE(touch.asks[0].again);
    EXPECT_EQ(touch.asks[0].row, 4);
    EXPECT_EQ(touch.asks[0].col, 4);
    // 8 settings of 35 frames at 100 to 108 frames/s.
    EXPECT_GT(touch.asks[0].holdSeconds, 2.0);
    EXPECT_LT(touch.asks[0].holdSeconds, 3.0);
    EXPECT_FALSE(touch.asks[1].down);
    ASSERT_EQ(phases.size(), 17u);
    for (std::size_t index = 0; index < 8; ++index) {
        EXPECT_EQ(phases[index].pass, SweepPhase::Pass::Untouched);
        EXPECT_EQ(phases[8 + index].pass, SweepPhase::Pass::Touched);
        EXPECT_EQ(phases[8 + index].done, index);
        EXPECT_EQ(phases[8 + index].holdRow, 4);
    }
    EXPECT_GT(phases[8].secondsLeft, phases[15].secondsLeft) << "the time left counts down";
    EXPECT_GT(phases[15].secondsLeft, 0.0);
    EXPECT_EQ(phases[16].pass, SweepPhase::Pass::DriftCheck);
    for (const SweepStep& step : result.steps) {
        EXPECT_GT(step.signal, 50.0) << "GCO " << step.registers.GCO;
        EXPECT_FALSE(step.drifted);
        EXPECT_FALSE(step.touchLost);
    }
}

// The finger goes away in mid-pass: the settings measured without it are measured again after
// asking again, and none is ranked on a partial signal.
TEST_F(SweepTest, ATouchThatGoesAwayIsAskedForAgainAndTheSettingsMeasuredAgain) {
    const SweepResult steady = Sweep({{SweepRegister::GCO, 0, 3, 1}});
    ASSERT_EQ(steady.end, SweepEnd::Complete);
    touch.asks.clear();
    const SweepResult result = Sweep({{SweepRegister::GCO, 0, 3, 1}}, Config(), [this](std::size_t done, std::size_t, const SweepStep&) {
        if (done == 2) model->ReleaseManualFingers();
    });
    ASSERT_EQ(result.end, SweepEnd::Complete);
    ASSERT_EQ(touch.asks.size(), 3u);
    EXPECT_TRUE(touch.asks[1].down);
    EXPECT_TRUE(touch.asks[1].again);
    EXPECT_FALSE(touch.asks[2].down);
    ASSERT_EQ(result.steps.size(), 4u);
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_FALSE(result.steps[index].touchLost);
        // Noise moves a mean by a count or two; a missing finger by the whole signal.
        EXPECT_NEAR(result.steps[index].signal, steady.steps[index].signal, 5.0) << "GCO " << index;
    }
    EXPECT_TRUE(result.Best());
}

TEST_F(SweepTest, ATouchThatStaysAwayIsNeverRanked) {
    touch.elsewhere = true;
    const SweepResult result = Sweep({{SweepRegister::GCO, 0, 1, 1}});
    ASSERT_EQ(result.end, SweepEnd::Complete);
    ASSERT_EQ(result.steps.size(), 2u);
    for (const SweepStep& step : result.steps) {
        EXPECT_TRUE(step.touchLost);
        EXPECT_FALSE(step.Eligible());
    }
    EXPECT_FALSE(result.Best());
    // No setting read the finger: asked again once for all of them, then lifted.
    ASSERT_EQ(touch.asks.size(), 3u);
    EXPECT_TRUE(touch.asks[1].again);
}

// Every cell reads higher by the same amount once the finger is lifted, as a board that warmed
// while the finger was held does.
class DriftingModel : public ValueSource {
public:
    explicit DriftingModel(std::shared_ptr<TouchMatrixModel> model) : m_model(std::move(model)) {}
    void Measure(const BoardSettings& settings, double time, ValueMatrix& cells) override {
        m_model->Measure(settings, time, cells);
        const int offset = shift.load();
        for (auto& row : cells) {
            for (auto& cell : row) cell = static_cast<std::uint16_t>(std::clamp<int>(cell + offset, 0, 1023));
        }
    }
    std::atomic<int> shift{0};

private:
    std::shared_ptr<TouchMatrixModel> m_model;
};

// The finger on the model; its lift shifts every cell.
class LiftThenShift : public TouchSource {
public:
    LiftThenShift(std::shared_ptr<TouchMatrixModel> model, DriftingModel& drifting, int shift)
        : m_finger(std::move(model)), m_drifting(drifting), m_shift(shift) {}
    bool Touch(const TouchAsk& ask) override {
        const bool answered = m_finger.Touch(ask);
        if (!ask.down) m_drifting.shift = m_shift;
        return answered;
    }

private:
    FingerOnModel m_finger;
    DriftingModel& m_drifting;
    int m_shift;
};

TEST(SweepDrift, ADriftLargerThanATenthOfTheSignalMarksTheSettings) {
    // GCO 1 first: a signal of about 100 counts, a tenth of it 10; the means of 32 frames differ
    // by a count or two of noise.
    const struct {
        int shift;
        bool drifted;
        double least;
        double most;
    } cases[] = {{0, false, 0.0, 3.0}, {4, false, 2.0, 7.0}, {200, true, 150.0, 1023.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        auto model = std::make_shared<TouchMatrixModel>(11);
        auto drifting = std::make_shared<DriftingModel>(model);
        auto bus = std::make_shared<SimBus>();
        bus->AddDevice(std::make_shared<SimInterfaceBoard>(drifting, BoardPacing::None));
        MeasurementEngine engine(bus, EngineThreading::Manual, FrameKeeping::EveryFrame);
        engine.Connect();
        LiftThenShift touch(model, *drifting, c.shift);
        SweepConfig config;
        config.framesPerStep = 32;
        RegisterSweep sweep(engine, EngineThreading::Manual, config, &touch);
        const std::atomic<bool> cancel{false};
        const SweepResult result = sweep.Run(SweepSettings(RegisterSet{}, {{SweepRegister::GCO, 1, 2, 1}}), &cancel);
        ASSERT_EQ(result.end, SweepEnd::Complete);
        ASSERT_EQ(result.steps.size(), 2u);
        for (const SweepStep& step : result.steps) {
            EXPECT_EQ(step.drifted, c.drifted) << step.drift;
            EXPECT_GE(step.drift, c.least);
            EXPECT_LE(step.drift, c.most);
        }
    }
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
    bool Touch(const TouchAsk& ask) override {
        m_values.touched = ask.down;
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
    // The finger is on the corner cell, the one the board changes when touched.
    config.holdRow = 0;
    config.holdCol = 0;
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
