// The automatic search against the simulated board's sensor model: what it names is compared with
// the model's optimum, worked out here from the model's formulas as the README states them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/frame_timing.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "sim/sweep_touch/held_finger_touch.h"
#include "sim/touch_model.h"
#include "sweep/register_sweep.h"
#include "support/board_doubles.h"

namespace {

// The README's model, written out again: signal, offset, noise of a cell after a column switch
// and of a row's first cell, and whether the ADC's ends are reached.
struct ReadmeModel {
    bool interference = false;

    static double Signal(const RegisterSet& r) {
        const double steps = r.PCO - (151 + 83 * (7 - r.SINF));
        const double match = (1.0 + std::cos(2.0 * M_PI * steps / 1024.0)) / 2.0;
        const double phase = 0.3 + 0.7 * match * match * match;
        return 620.0 * (r.SINA + 1) / 64.0 * (r.GCO + 1) / 3.0 * (r.SINF + 1) / 8.0 * phase;
    }
    static double Offset(const RegisterSet& r) { return 200.0 - 60.0 * r.DACREF; }

    double Deviation(const RegisterSet& r, bool firstOfRow) const {
        const double gain = (r.GCO + 1) / 3.0;
        const double frontEnd = 0.7 * gain * (r.PWRI == 0 ? 0.5 : 1.0);
        const double tau = r.PWRI == 0 ? 30.0 : 15.0;
        const double wait = 10.0 * (r.WAITCOL + (firstOfRow ? r.WAITROW : 0));
        const double settling = (firstOfRow ? 24.0 : 8.0) * gain * std::exp(-wait / tau);
        const double hum = !interference ? 0.0 : r.SINF == 7 ? 4.0 * gain : r.SINF == 6 ? 1.5 * gain : 0.0;
        return std::sqrt(frontEnd * frontEnd + 1.0 + settling * settling + hum * hum);
    }
    // The noisiest cell's deviation: it sets the worst SNR, the signal being the same for all.
    double WorstDeviation(const RegisterSet& r) const { return std::max(Deviation(r, false), Deviation(r, true)); }
    // Proportional to the worst cell's SNR.
    double Snr(const RegisterSet& r) const { return Signal(r) / WorstDeviation(r); }

    // Clear of both ends with room: the cell factors lie within 0.93 .. 1.07, the finger takes a
    // quarter of the signal under it, and the triangular noise reaches 2.45 deviations.
    bool ClearlyUnsaturated(const RegisterSet& r) const {
        const double noise = 2.45 * WorstDeviation(r);
        return Offset(r) + 1.08 * Signal(r) + noise < 1023.0 && Offset(r) + 0.75 * 0.92 * Signal(r) - noise > 0.0;
    }
};

struct Optimum {
    RegisterSet registers;
    double snr = 0.0;
};

// The best over the values the search can reach: every SINF, gain, DACREF, PWRI and wait it
// searches, SINA on its grid, each SINF at its best phase.
Optimum ModelOptimum(const ReadmeModel& model, double minRate) {
    Optimum best;
    RegisterSet r;
    for (r.SINF = 0; r.SINF <= 7; ++r.SINF) {
        r.PCO = 151 + 83 * (7 - r.SINF);
        for (r.GCO = 0; r.GCO <= 7; ++r.GCO) {
            for (r.DACREF = 0; r.DACREF <= 15; ++r.DACREF) {
                for (r.SINA = 15; r.SINA <= 63; r.SINA += 16) {
                    for (r.PWRI = 0; r.PWRI <= 1; ++r.PWRI) {
                        for (r.WAITCOL = 1; r.WAITCOL <= 12; ++r.WAITCOL) {
                            for (r.WAITROW = 0; r.WAITROW <= 4; ++r.WAITROW) {
                                if (BoardFrameRate(r) < minRate || !model.ClearlyUnsaturated(r)) continue;
                                if (model.Snr(r) > best.snr) best = {r, model.Snr(r)};
                            }
                        }
                    }
                }
            }
        }
    }
    return best;
}

std::string Describe(const RegisterSet& r) {
    return "SINF " + std::to_string(r.SINF) + " PCO " + std::to_string(r.PCO) + " GCO " + std::to_string(r.GCO) +
           " DACREF " + std::to_string(r.DACREF) + " SINA " + std::to_string(r.SINA) + " PWRI " + std::to_string(r.PWRI) +
           " WAITCOL " + std::to_string(r.WAITCOL) + " WAITROW " + std::to_string(r.WAITROW);
}

// The seeded, unpaced board on an engine the search runs cycle by cycle: the same frames each run.
// Board and engine share one clock that moves only when waited on, so that how busy the host is
// changes neither which frames a step waits out nor the interference they hold.
class AutoTuneTest : public testing::Test {
protected:
    AutoTuneTest() {
        bus->AddDevice(std::make_shared<SimInterfaceBoard>(model, BoardPacing::None, clock));
        engine.Connect();
    }

    AutoTuneResult Tune(const RegisterSet& start, double minRate) {
        SweepConfig config;
        config.minRate = minRate;
        RegisterSweep sweep(engine, EngineThreading::Manual, config, &touch);
        return AutoTune(sweep, start, &cancel);
    }

    std::shared_ptr<TouchMatrixModel> model = std::make_shared<TouchMatrixModel>(11);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    MeasurementEngine engine{bus, EngineThreading::Manual, FrameKeeping::EveryFrame, clock};
    HeldFingerTouch touch{model, Finger{4.0, 4.0, 1.0}};
    std::atomic<bool> cancel{false};
};

struct OptimumCase {
    bool interference;
    double minRate;
};

class AutoTuneAgainstTheModel : public AutoTuneTest, public testing::WithParamInterface<OptimumCase> {};

TEST_P(AutoTuneAgainstTheModel, NamesASettingAsGoodAsTheModelsOptimumWithinAFewCounts) {
    const OptimumCase test = GetParam();
    model->SetInterference(test.interference);
    const ReadmeModel readme{test.interference};
    const Optimum optimum = ModelOptimum(readme, test.minRate);
    ASSERT_GT(optimum.snr, 0.0);

    const AutoTuneResult tune = Tune(RegisterSet{}, test.minRate);
    ASSERT_EQ(tune.sweep.end, SweepEnd::Complete);
    ASSERT_TRUE(tune.best);
    EXPECT_EQ(tune.stageOf[*tune.best], kAutoTuneStages) << "named from the candidates measured again";
    const RegisterSet& best = tune.sweep.steps[*tune.best].registers;
    SCOPED_TRACE("named " + Describe(best) + "; the model's optimum " + Describe(optimum.registers));
    EXPECT_GE(BoardFrameRate(best), test.minRate);
    EXPECT_EQ(tune.sweep.steps[*tune.best].saturatedCells, 0);
    // The search tells settings apart by their peak-to-peak noise in whole counts, and takes
    // settings within half a count of each other for equal, the faster first: each of the waits
    // (WAITCOL, WAITROW) may so give up to a count of the optimum's peak-to-peak noise, and the
    // measurement a count more (128 frames of a triangular noise span about 4.4 of its deviations).
    const double peakToPeak = 4.4 * readme.WorstDeviation(optimum.registers);
    const double tolerance = 3.0 / (peakToPeak + 3.0);
    EXPECT_GE(readme.Snr(best), optimum.snr * (1.0 - tolerance));
    // What the optimum owes to the registers, the search finds too: a frequency away from the
    // interference (SINF 7 and 6 give the signal of one more step of gain, so either may win when
    // the interference is off), the gain the reference DAC makes room for, the low-current front
    // end only where the waits it needs still meet the least rate. Not the row wait: at the long
    // column waits the search settles on, a row's first cell is less than a count noisier without
    // it at the gain the waits are searched at, so the faster setting rightly wins that tie.
    if (test.interference) {
        EXPECT_EQ(best.SINF, optimum.registers.SINF);
    }
    EXPECT_GE(best.SINF, optimum.registers.SINF - 1);
    EXPECT_EQ(best.PWRI, optimum.registers.PWRI);
    EXPECT_EQ(best.SINA, 63);
    EXPECT_GE(best.GCO, 5);
    EXPECT_GE(best.DACREF, 5) << "no gain above GCO 3 fits without the reference DAC";
}

// 50 frames/s leaves time for the low-current front end's longer waits, 100 does not.
INSTANTIATE_TEST_SUITE_P(Cases, AutoTuneAgainstTheModel,
                         testing::Values(OptimumCase{false, 50.0}, OptimumCase{false, 100.0}, OptimumCase{true, 50.0},
                                         OptimumCase{true, 100.0}),
                         [](const testing::TestParamInfo<OptimumCase>& info) {
                             return std::string(info.param.interference ? "Interference" : "Quiet") + "AtLeast" +
                                    std::to_string(static_cast<int>(info.param.minRate));
                         });

TEST_F(AutoTuneTest, NamesTheSameBestFromDifferentStartingSettings) {
    model->SetInterference(true);
    RegisterSet defaults;
    RegisterSet loud;
    loud.SINF = 6;
    loud.GCO = 4;
    RegisterSet slow;
    slow.SINF = 4;
    slow.PCO = 483;
    slow.SINA = 47;
    slow.GCO = 3;
    slow.DACREF = 0;
    slow.WAITCOL = 8;
    slow.WAITROW = 2;
    std::vector<RegisterSet> named;
    for (const RegisterSet& start : {defaults, loud, slow}) {
        const AutoTuneResult tune = Tune(start, 100.0);
        ASSERT_EQ(tune.sweep.end, SweepEnd::Complete);
        ASSERT_TRUE(tune.best);
        named.push_back(tune.sweep.steps[*tune.best].registers);
    }
    for (std::size_t index = 1; index < named.size(); ++index) {
        SCOPED_TRACE(Describe(named[0]) + " against " + Describe(named[index]));
        EXPECT_EQ(named[index].SINF, named[0].SINF);
        // Next to the most gain that fits, one step of gain changes the model's SNR by 4 %, less
        // than half a count of the peak-to-peak noise the search ranks by.
        EXPECT_NEAR(named[index].GCO, named[0].GCO, 1);
        EXPECT_EQ(named[index].SINA, named[0].SINA);
        // The phase's peak is flat: 80 steps from it the signal is 12 % lower, about a count of
        // the worst cell's peak-to-peak noise, so the search may end anywhere within that.
        EXPECT_NEAR(named[index].PCO, named[0].PCO, 80);
    }
}

TEST_F(AutoTuneTest, MeasuresTheBestCandidatesAgainWithMoreFramesAndNoOtherSettingTwice) {
    std::size_t reported = 0;
    SweepConfig config;
    config.minRate = 100.0;
    config.framesPerStep = 32;
    RegisterSweep sweep(engine, EngineThreading::Manual, config, &touch);
    const AutoTuneResult tune = AutoTune(sweep, RegisterSet{}, &cancel, [&](std::size_t done, std::size_t total, const SweepStep&) {
        EXPECT_LE(done, total);
        reported = done;
    });
    ASSERT_EQ(tune.sweep.end, SweepEnd::Complete);
    ASSERT_EQ(tune.stageOf.size(), tune.sweep.steps.size());
    EXPECT_EQ(reported, tune.sweep.steps.size());
    std::vector<std::size_t> again;
    for (std::size_t index = 0; index < tune.sweep.steps.size(); ++index) {
        const SweepStep& step = tune.sweep.steps[index];
        const std::size_t stage = tune.stageOf[index];
        if (stage == kAutoTuneStages) again.push_back(index);
        const std::uint64_t frames = stage == 1 ? 8 : stage < kAutoTuneStages ? 16 : 64;
        // A saturating setting is left after its first frame that saturates.
        if (step.saturatedCells > 0) {
            EXPECT_LT(step.untouchedFrames + step.touchedFrames, 2 * frames) << index;
            continue;
        }
        EXPECT_GE(step.boardRate, 100.0) << "a setting too slow is not measured when the one it varies is not";
        EXPECT_EQ(step.untouchedFrames, frames) << "stage " << stage;
    }
    ASSERT_EQ(again.size(), kAutoTuneCandidates);
    ASSERT_TRUE(tune.best);
    EXPECT_NE(std::find(again.begin(), again.end(), *tune.best), again.end());
    for (std::size_t a = 0; a < tune.sweep.steps.size(); ++a) {
        for (std::size_t b = a + 1; b < tune.sweep.steps.size(); ++b) {
            if (!(tune.sweep.steps[a].registers == tune.sweep.steps[b].registers)) continue;
            // Only a candidate measured again, once before.
            EXPECT_EQ(tune.stageOf[b], kAutoTuneStages) << a << " and " << b;
            EXPECT_LT(tune.stageOf[a], kAutoTuneStages) << a << " and " << b;
        }
    }
    EXPECT_LT(tune.sweep.steps.size(), 180u);
}

// The person at the kit, who answers every ask at once and counts them.
class CountingPerson : public TouchSource {
public:
    bool Touch(const TouchAsk& ask) override {
        asks.push_back(ask);
        return true;
    }
    std::vector<TouchAsk> asks;
};

// A person at a kit does the default auto-tune with a touch and a lift a stage, not one each a
// setting: the prompts of all its stages together stay at two a stage.
TEST_F(AutoTuneTest, TheDefaultAutoTuneAsksOnceToTouchAndOnceToLiftAStage) {
    model->SetInterference(true);
    CountingPerson person;
    HeldFingerTouch finger(model, Finger{4.0, 4.0, 1.0}, &person);
    SweepConfig config;
    config.minRate = 100.0;
    RegisterSweep sweep(engine, EngineThreading::Manual, config, &finger);
    const AutoTuneResult tune = AutoTune(sweep, RegisterSet{}, &cancel);
    ASSERT_EQ(tune.sweep.end, SweepEnd::Complete);
    EXPECT_GT(tune.sweep.steps.size(), 60u);
    ASSERT_FALSE(person.asks.empty());
    EXPECT_LE(person.asks.size(), 2 * kAutoTuneStages);
    for (std::size_t index = 0; index < person.asks.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(person.asks[index].down, index % 2 == 0) << "a touch, then a lift, in turn";
        EXPECT_FALSE(person.asks[index].again);
    }
}

}  // namespace
