// The demo board's touch matrix and finger script: plausible, reproducible values that the
// application's calibration and touch location turn into the touches the fingers make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/baseline.h"
#include "core/processing.h"
#include "core/touch.h"
#include "sim/finger_script.h"
#include "sim/touch_model.h"

namespace {

// Frames of a board scanning the whole matrix at the default settings come about this often.
constexpr double kFrameSeconds = 0.008;

// The processing of the sample preset presets/demo-value-grid.txt.
constexpr ProcessingParameters kDemoProcessing{5, 2, 2};

FingerSet Fingers(std::initializer_list<Finger> list) {
    FingerSet set;
    for (const Finger& finger : list) set.Add(finger);
    return set;
}

// The application's handling of a calibrated panel: 20 untouched frames averaged into the
// baseline, then the touched frames filtered against it (enough of them to settle the filter).
class CalibratedPanel {
public:
    explicit CalibratedPanel(TouchMatrixModel& model, const BoardSettings& settings = {},
                             const ProcessingParameters& processing = kDemoProcessing)
        : m_model(model), m_settings(settings), m_processing(processing) {
        ValueMatrix raw{};
        for (int pass = 1; pass <= kCalibrationPasses; ++pass) {
            m_model.MeasureWith(m_settings, {}, raw);
            AccumulateBaseline(pass, raw, kMatrixSize, kMatrixSize, m_baseline);
        }
    }

    TouchResult Touch(const FingerSet& fingers) {
        ValueMatrix raw{};
        for (int frame = 0; frame < 16; ++frame) {
            m_model.MeasureWith(m_settings, fingers, raw);
            ProcessValues(raw, m_baseline, true, m_processing, kMatrixSize, kMatrixSize, m_filterState, m_display);
        }
        return LocateTouches(kMatrixSize, kMatrixSize, 1, 1, m_display);
    }

    const ValueMatrix& Display() const { return m_display; }

private:
    TouchMatrixModel& m_model;
    BoardSettings m_settings;
    ProcessingParameters m_processing;
    ValueMatrix m_baseline{};
    ValueMatrix m_filterState{};
    ValueMatrix m_display{};
};

double MeanLevel(const TouchMatrixModel& model, const BoardSettings& settings) {
    double sum = 0.0;
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) sum += model.UntouchedLevel(settings, row, col);
    }
    return sum / (kMatrixSize * kMatrixSize);
}

bool NearCell(const TouchPoint& point, double row, double col, int tolerance) {
    return std::abs(point.x - std::lround(100 * col)) <= tolerance &&
           std::abs(point.y - std::lround(100 * row)) <= tolerance;
}

TEST(SimTouchModel, SameSeedGivesSameFramesAndAnotherSeedOthers) {
    TouchMatrixModel first(17), second(17), other(18);
    const BoardSettings settings;
    bool otherDiffers = false;
    // Long enough for the script to put fingers down.
    for (int frame = 0; frame < 600; ++frame) {
        const double time = frame * kFrameSeconds * 4;
        ValueMatrix a{}, b{}, c{};
        first.Measure(settings, time, a);
        second.Measure(settings, time, b);
        other.Measure(settings, time, c);
        ASSERT_EQ(a, b) << "frame " << frame;
        ASSERT_EQ(first.CurrentFingers(), second.CurrentFingers()) << "frame " << frame;
        otherDiffers = otherDiffers || a != c;
    }
    EXPECT_TRUE(otherDiffers);
}

TEST(SimTouchModel, DefaultLevelsLeaveHeadroomAndVarySmoothly) {
    const TouchMatrixModel model;
    const BoardSettings defaults;
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            const double level = model.UntouchedLevel(defaults, row, col);
            // A few counts of noise: quiet enough to see a touch, not the quietest setting.
            EXPECT_GE(model.NoiseAmplitude(defaults, row, col), 2.0) << row << "," << col;
            EXPECT_LE(model.NoiseAmplitude(defaults, row, col), 3.5) << row << "," << col;
            EXPECT_GE(level, 600.0) << row << "," << col;
            EXPECT_LE(level, 800.0) << row << "," << col;
            // Neighbouring cells differ by a few per cent at most.
            if (col + 1 < kMatrixSize) {
                EXPECT_LT(std::abs(model.UntouchedLevel(defaults, row, col + 1) - level), 40.0);
            }
            if (row + 1 < kMatrixSize) {
                EXPECT_LT(std::abs(model.UntouchedLevel(defaults, row + 1, col) - level), 40.0);
            }
        }
    }
}

TEST(SimTouchModel, LevelsRiseWithAmplitudeAndGain) {
    const TouchMatrixModel model;
    BoardSettings settings;
    for (int sina = 1; sina <= 63; ++sina) {
        BoardSettings lower = settings;
        lower.sina = sina - 1;
        settings.sina = sina;
        EXPECT_GT(MeanLevel(model, settings), MeanLevel(model, lower)) << "SINA " << sina;
    }
    settings = {};
    for (int gco = 1; gco <= 7; ++gco) {
        BoardSettings lower = settings;
        lower.gco = gco - 1;
        settings.gco = gco;
        EXPECT_GT(MeanLevel(model, settings), MeanLevel(model, lower)) << "GCO " << gco;
    }
    // The measured values follow, up to the ADC's limit.
    TouchMatrixModel measured;
    double previous = -1.0;
    for (int gco = 0; gco <= 7; ++gco) {
        settings = {};
        settings.gco = gco;
        ValueMatrix cells{};
        measured.MeasureWith(settings, {}, cells);
        double sum = 0.0;
        for (const auto& row : cells) {
            for (int value : row) sum += value;
        }
        EXPECT_GE(sum / 100.0, previous - 1.0) << "GCO " << gco;
        previous = sum / 100.0;
    }
}

TEST(SimTouchModel, ValuesStayWithinTenBitsForAnySettings) {
    struct Case {
        const char* name;
        BoardSettings settings;
    };
    BoardSettings highest;
    highest.sina = 63;
    highest.gco = 7;
    highest.dacref = 15;
    highest.sinf = 7;
    BoardSettings lowest;
    lowest.sina = 0;
    lowest.gco = 0;
    lowest.dacref = 0;
    lowest.sinf = 0;
    lowest.pco = 663;  // the phase furthest from the best
    BoardSettings wild;
    wild.sina = -40;
    wild.gco = 1000;
    wild.dacref = -7;
    wild.sinf = 99;
    wild.pco = 65535;
    const Case cases[] = {{"highest", highest}, {"lowest", lowest}, {"out of range", wild}, {"defaults", {}}};
    const FingerSet touches[] = {{}, Fingers({{0, 0, 1}, {9, 9, 1}}), Fingers({{4, 4, 1}, {4.2, 4.1, 1}})};
    TouchMatrixModel model;
    for (const Case& test : cases) {
        for (const FingerSet& fingers : touches) {
            for (int frame = 0; frame < 20; ++frame) {
                ValueMatrix cells{};
                model.MeasureWith(test.settings, fingers, cells);
                for (const auto& row : cells) {
                    for (int value : row) {
                        ASSERT_GE(value, 0) << test.name;
                        ASSERT_LE(value, 1023) << test.name;
                    }
                }
            }
        }
    }
    // The highest settings saturate the ADC, as a real amplifier would.
    ValueMatrix cells{};
    model.MeasureWith(highest, {}, cells);
    EXPECT_EQ(cells[4][4], 1023);
}

TEST(SimTouchModel, NoiseIsAFewCountsAroundTheLevel) {
    TouchMatrixModel model;
    const BoardSettings settings;
    constexpr int kFrames = 400;
    std::vector<std::vector<int>> samples(kMatrixSize * kMatrixSize);
    for (int frame = 0; frame < kFrames; ++frame) {
        ValueMatrix cells{};
        model.MeasureWith(settings, {}, cells);
        for (int row = 0; row < kMatrixSize; ++row) {
            for (int col = 0; col < kMatrixSize; ++col) samples[static_cast<size_t>(row * kMatrixSize + col)].push_back(cells[row][col]);
        }
    }
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            const std::vector<int>& values = samples[static_cast<size_t>(row * kMatrixSize + col)];
            const double level = model.UntouchedLevel(settings, row, col);
            double sum = 0.0;
            for (int value : values) {
                ASSERT_LE(std::abs(value - level), model.NoiseAmplitude(settings, row, col) + 0.5) << row << "," << col;
                sum += value;
            }
            EXPECT_NEAR(sum / kFrames, level, 0.6) << row << "," << col;
            EXPECT_GE(std::set<int>(values.begin(), values.end()).size(), 4u) << "no noise at " << row << "," << col;
        }
    }
}

TEST(SimTouchModel, FingerLowersTheCellUnderItByOneToTwoHundredCounts) {
    TouchMatrixModel model;
    const BoardSettings settings;
    ValueMatrix cells{};
    model.MeasureWith(settings, Fingers({{3, 6, 1.0}}), cells);
    const double dip = model.UntouchedLevel(settings, 3, 6) - cells[3][6];
    EXPECT_GE(dip, 100.0);
    EXPECT_LE(dip, 200.0);
    // A footprint about a cell wide: the neighbours feel it, two cells away nothing is left.
    const double side = model.UntouchedLevel(settings, 3, 7) - cells[3][7];
    EXPECT_GT(side, 15.0);
    EXPECT_LT(side, dip / 2);
    EXPECT_LE(std::abs(model.UntouchedLevel(settings, 3, 8) - cells[3][8]), model.NoiseAmplitude(settings, 3, 8) + 0.5);

    // Half the pressure, about half the dip.
    model.MeasureWith(settings, Fingers({{3, 6, 0.5}}), cells);
    EXPECT_NEAR(model.UntouchedLevel(settings, 3, 6) - cells[3][6], dip / 2, 8.0);
}

// The single-touch position is the weighted mean of the whole scan range, so the untouched
// cells, which the filter leaves at 499 when it settles from below, pull a finger near the border
// a little toward the panel's centre; it still lands nearest to its own cell.
TEST(SimTouchModel, FingerOnACellIsLocatedOnThatCellAfterCalibration) {
    struct Case {
        int row;
        int col;
        int tolerance;
    };
    for (const Case cell : {Case{4, 4, 10}, Case{5, 5, 10}, Case{2, 7, 45}, Case{7, 1, 45}, Case{1, 8, 45}, Case{8, 5, 45}}) {
        TouchMatrixModel model;
        CalibratedPanel panel(model);
        const TouchResult untouched = panel.Touch({});
        EXPECT_EQ(untouched.count, 0);
        const TouchResult result = panel.Touch(Fingers({{static_cast<double>(cell.row), static_cast<double>(cell.col), 1.0}}));
        ASSERT_EQ(result.count, 1) << cell.row << "," << cell.col;
        EXPECT_TRUE(NearCell(result.points[0], cell.row, cell.col, cell.tolerance))
            << cell.row << "," << cell.col << " found at " << result.points[0].x << "," << result.points[0].y;
        // The display dips well below the neutral 500 under the finger and stays near it elsewhere.
        EXPECT_LT(panel.Display()[cell.row][cell.col], 300);
        EXPECT_NEAR(panel.Display()[(cell.row + 5) % 10][(cell.col + 5) % 10], 500, 5);
    }
}

// The controls' defaults (Threshold 0, Stretch 1, Filter 1) leave the untouched cells' noise in
// the display, a few counts either side of 500; a finger is still found on its own cell.
TEST(SimTouchModel, FingerIsFoundOnItsCellAtDefaultProcessing) {
    constexpr ProcessingParameters kDefaults{0, 1, 1};
    for (const Finger finger : {Finger{4, 4, 1}, Finger{1, 8, 1}, Finger{8, 1, 1}, Finger{0, 0, 1}, Finger{9, 9, 1}}) {
        TouchMatrixModel model;
        CalibratedPanel panel(model, {}, kDefaults);
        const TouchResult result = panel.Touch(Fingers({finger}));
        ASSERT_GE(result.count, 1) << finger.row << "," << finger.col;
        EXPECT_TRUE(NearCell(result.points[0], finger.row, finger.col, 50))
            << finger.row << "," << finger.col << " found at " << result.points[0].x << "," << result.points[0].y;
    }
}

// From Threshold 5 on no untouched cell shows above 500, so no cell ever had a negative weight and
// positions are what they were before such cells were given weight zero.
TEST(SimTouchModel, NoCellAboveUntouchedLevelFromThresholdFive) {
    for (const ProcessingParameters processing : {ProcessingParameters{5, 1, 1}, kDemoProcessing, ProcessingParameters{8, 4, 3}}) {
        TouchMatrixModel model;
        CalibratedPanel panel(model, {}, processing);
        for (const FingerSet& fingers : {FingerSet{}, Fingers({{3, 3, 1}}), Fingers({{2, 2, 1}, {7, 6, 1}}), FingerSet{}}) {
            panel.Touch(fingers);
            for (int row = 0; row < kMatrixSize; ++row) {
                for (int col = 0; col < kMatrixSize; ++col) {
                    EXPECT_LE(panel.Display()[row][col], 500) << "T " << processing.thresh << " at " << row << "," << col;
                }
            }
        }
    }
}

// Right after a calibration the untouched panel shows no touch, not two phantom ones while the
// filter rises from 0.
TEST(SimTouchModel, NoTouchRightAfterACalibration) {
    for (const ProcessingParameters processing : {ProcessingParameters{0, 1, 1}, kDemoProcessing}) {
        TouchMatrixModel model;
        ValueMatrix raw{}, baseline{}, filterState{}, display{};
        for (int pass = 1; pass <= kCalibrationPasses; ++pass) {
            model.MeasureWith({}, {}, raw);
            AccumulateBaseline(pass, raw, kMatrixSize, kMatrixSize, baseline);
        }
        StartFilterAtUntouchedLevel(kMatrixSize, kMatrixSize, filterState);
        for (int frame = 0; frame < 5; ++frame) {
            model.MeasureWith({}, {}, raw);
            ProcessValues(raw, baseline, true, processing, kMatrixSize, kMatrixSize, filterState, display);
            EXPECT_EQ(LocateTouches(kMatrixSize, kMatrixSize, 1, 1, display).count, 0) << "frame " << frame;
        }
    }
}

// The calibration's frames tell an untouched panel from one a finger moved on.
TEST(SimTouchModel, AFingerMovingDuringTheCalibrationIsSeenAndNoiseIsNot) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        TouchMatrixModel model(seed);
        CalibrationSpread untouched;
        ValueMatrix raw{};
        for (int pass = 1; pass <= kCalibrationPasses; ++pass) {
            model.MeasureWith({}, {}, raw);
            untouched.Add(raw, kMatrixSize, kMatrixSize);
        }
        EXPECT_FALSE(untouched.Touched()) << "seed " << seed << ", largest move " << untouched.LargestMove();

        CalibrationSpread touched;
        for (int pass = 1; pass <= kCalibrationPasses; ++pass) {
            // A finger gliding across the panel, a fifth of a cell a frame.
            const double col = 2.0 + 0.2 * pass;
            model.MeasureWith({}, Fingers({{4.0, col, 1.0}}), raw);
            touched.Add(raw, kMatrixSize, kMatrixSize);
        }
        EXPECT_TRUE(touched.Touched()) << "seed " << seed;
    }
}

TEST(SimTouchModel, TwoFingersFarApartAreTwoTouches) {
    struct Case {
        const char* name;
        Finger first;
        Finger second;
    };
    const Case cases[] = {
        {"diagonal", {2, 2, 1}, {7, 7, 1}},
        {"same column", {1, 5, 1}, {8, 5, 1}},
        {"three columns apart", {4, 3, 1}, {4, 6, 1}},
        {"between cells", {1.5, 2.5, 1}, {7.5, 6.5, 1}},
    };
    for (const Case& test : cases) {
        TouchMatrixModel model;
        CalibratedPanel panel(model);
        const TouchResult result = panel.Touch(Fingers({test.first, test.second}));
        ASSERT_EQ(result.count, 2) << test.name;
        for (const Finger& finger : {test.first, test.second}) {
            EXPECT_TRUE(NearCell(result.points[0], finger.row, finger.col, 30) ||
                        NearCell(result.points[1], finger.row, finger.col, 30))
                << test.name << ": no touch near " << finger.row << "," << finger.col;
        }
    }
}

TEST(SimTouchModel, ManualFingersReplaceTheScriptWhoseClockStandsStill) {
    TouchMatrixModel model;
    const BoardSettings settings;
    ValueMatrix cells{};
    double time = 0.0;
    auto measure = [&] {
        model.Measure(settings, time, cells);
        time += kFrameSeconds;
    };
    // Into the gliding finger's phase.
    while (time < FingerScript::kSessionRestSeconds + 3.0) measure();
    const FingerSet beforeHold = model.CurrentFingers();
    ASSERT_EQ(beforeHold.count, 1);

    const FingerSet manual = Fingers({{2, 3, 1.0}});
    model.SetManualFingers(manual);
    EXPECT_TRUE(model.ManualActive());
    EXPECT_EQ(model.CurrentFingers(), manual);
    for (int frame = 0; frame < 250; ++frame) {
        measure();
        ASSERT_EQ(model.CurrentFingers(), manual);
    }
    EXPECT_LT(cells[2][3], model.UntouchedLevel(settings, 2, 3) - 100);

    // Released, the script carries on from where it stood: one frame later it has moved by one
    // frame's worth only.
    model.ReleaseManualFingers();
    EXPECT_FALSE(model.ManualActive());
    EXPECT_EQ(model.CurrentFingers().count, 0);
    measure();
    const FingerSet afterHold = model.CurrentFingers();
    ASSERT_EQ(afterHold.count, 1);
    EXPECT_NEAR(afterHold.fingers[0].row, beforeHold.fingers[0].row, 0.1);
    EXPECT_NEAR(afterHold.fingers[0].col, beforeHold.fingers[0].col, 0.1);
}

TEST(SimTouchModel, ScriptSwitchedOffLeavesThePanelUntouched) {
    TouchMatrixModel model;
    model.SetScriptEnabled(false);
    const BoardSettings settings;
    ValueMatrix cells{};
    for (double time = 0.0; time < FingerScript::kCycleSeconds * 1.5; time += 0.05) {
        model.Measure(settings, time, cells);
        ASSERT_EQ(model.CurrentFingers().count, 0) << time;
        for (int row = 0; row < kMatrixSize; ++row) {
            for (int col = 0; col < kMatrixSize; ++col) {
                ASSERT_LE(std::abs(cells[row][col] - model.UntouchedLevel(settings, row, col)),
                          model.NoiseAmplitude(settings, row, col) + 0.5);
            }
        }
    }
    // A manual finger still works.
    model.SetManualFingers(Fingers({{5, 5, 1.0}}));
    model.Measure(settings, 20.0, cells);
    EXPECT_LT(cells[5][5], model.UntouchedLevel(settings, 5, 5) - 100);
}

// Held off (the demo, until a baseline is taken), the script's fingers keep off the panel while
// the user's choice stays as it was; released, they come back.
TEST(SimTouchModel, ScriptHeldOffKeepsOffThePanelUntilReleased) {
    TouchMatrixModel model;
    model.HoldScriptOff(true);
    const BoardSettings settings;
    ValueMatrix cells{};
    bool touchedAfterRelease = false;
    for (double time = 0.0; time < FingerScript::kCycleSeconds * 2; time += 0.05) {
        if (time >= FingerScript::kCycleSeconds) model.HoldScriptOff(false);
        model.Measure(settings, time, cells);
        if (time < FingerScript::kCycleSeconds) {
            ASSERT_EQ(model.CurrentFingers().count, 0) << time;
        } else {
            touchedAfterRelease = touchedAfterRelease || model.CurrentFingers().count > 0;
        }
    }
    EXPECT_TRUE(model.ScriptEnabled());
    EXPECT_TRUE(touchedAfterRelease);
    model.HoldScriptOff(true);
    model.SetManualFingers(Fingers({{5, 5, 1.0}}));
    model.Measure(settings, 30.0, cells);
    EXPECT_LT(cells[5][5], model.UntouchedLevel(settings, 5, 5) - 100) << "a manual finger still touches";
}

// Walks the script over two cycles at the board's frame rate and records what it does.
TEST(SimFingerScript, MovesOneFingerSmoothlyAndNowAndThenASecondFarAway) {
    FingerScript script;
    FingerSet previous;
    double firstTouch = -1.0;
    int pauses = 0;
    int twoFingerFrames = 0;
    int oneFingerFrames = 0;
    bool wasDown = false;
    for (double time = 0.0; time < FingerScript::kSessionRestSeconds + 2 * FingerScript::kCycleSeconds; time += kFrameSeconds) {
        const FingerSet now = script.Next(time, false);
        ASSERT_GE(now.count, 0);
        ASSERT_LE(now.count, 2);
        for (int index = 0; index < now.count; ++index) {
            const Finger& finger = now.fingers[static_cast<size_t>(index)];
            ASSERT_GE(finger.row, -0.5);
            ASSERT_LE(finger.row, 9.5);
            ASSERT_GE(finger.col, -0.5);
            ASSERT_LE(finger.col, 9.5);
            ASSERT_GT(finger.pressure, 0.0);
            ASSERT_LE(finger.pressure, 1.0);
            // Smooth: a finger that stays down moves a fraction of a cell per frame.
            if (index < previous.count) {
                const Finger& before = previous.fingers[static_cast<size_t>(index)];
                ASSERT_LT(std::hypot(finger.row - before.row, finger.col - before.col), 0.1) << time;
            }
        }
        if (now.count == 2) {
            ++twoFingerFrames;
            const double rows = std::abs(now.fingers[0].row - now.fingers[1].row);
            const double cols = std::abs(now.fingers[0].col - now.fingers[1].col);
            ASSERT_GE(std::max(rows, cols), 3.0) << time;
        }
        if (now.count == 1) ++oneFingerFrames;
        if (now.count > 0 && firstTouch < 0) firstTouch = time;
        if (wasDown && now.count == 0) ++pauses;
        wasDown = now.count > 0;
        previous = now;
    }
    // The session starts untouched; every cycle has a gliding finger, a pair and pauses.
    EXPECT_GE(firstTouch, FingerScript::kSessionRestSeconds);
    EXPECT_GT(oneFingerFrames * kFrameSeconds, 2 * 5.0);
    EXPECT_GT(twoFingerFrames * kFrameSeconds, 2 * 2.0);
    EXPECT_GE(pauses, 4);
}

TEST(SimFingerScript, RestartsUntouchedAfterTheBoardStoodIdle) {
    struct Case {
        const char* name;
        double frameGap;
    };
    // Steady gaps, short or long (a slow update rate), never count as idleness.
    for (const Case test : {Case{"fast frames", kFrameSeconds}, Case{"one frame a second", 1.0}}) {
        FingerScript script;
        double time = 0.0;
        int fingersSeen = 0;
        for (; time < 30.0; time += test.frameGap) fingersSeen += script.Next(time, false).count > 0 ? 1 : 0;
        EXPECT_GT(fingersSeen, 0) << test.name;
        const double before = script.ScriptTime();

        // After a stop of a few seconds the panel is untouched for a while, then the script
        // begins its cycle again.
        time += 5.0;
        EXPECT_EQ(script.Next(time, false).count, 0) << test.name;
        EXPECT_LT(script.ScriptTime(), 0.0) << test.name << " (was " << before << ")";
    }
}

TEST(SimFingerScript, HeldScriptKeepsItsTime) {
    FingerScript script;
    double time = 0.0;
    for (; time < 4.0; time += kFrameSeconds) script.Next(time, false);
    const double held = script.ScriptTime();
    for (int frame = 0; frame < 100; ++frame, time += kFrameSeconds) script.Next(time, true);
    EXPECT_DOUBLE_EQ(script.ScriptTime(), held);
    script.Next(time, false);
    EXPECT_NEAR(script.ScriptTime(), held + kFrameSeconds, 1e-9);
    EXPECT_EQ(script.Next(time, false), FingerScript::At(script.ScriptTime()));
}

}  // namespace
