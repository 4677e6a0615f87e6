// The simulated front end's trade-offs, measured from frames as a user of the board would see them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "sim/sensor_model.h"
#include "sim/touch_model.h"

namespace {

constexpr int kRow = 4;
constexpr int kCol = 4;
constexpr int kFrames = 300;

struct CellReading {
    double mean = 0.0;
    double deviation = 0.0;
    int lowest = 1023;
    int highest = 0;
};

CellReading Read(TouchMatrixModel& model, const BoardSettings& settings, const FingerSet& fingers, int row = kRow,
                 int col = kCol) {
    double sum = 0.0;
    double squares = 0.0;
    CellReading reading;
    for (int frame = 0; frame < kFrames; ++frame) {
        ValueMatrix cells{};
        model.MeasureWith(settings, fingers, cells);
        const int value = cells[row][col];
        sum += value;
        squares += static_cast<double>(value) * value;
        reading.lowest = std::min(reading.lowest, value);
        reading.highest = std::max(reading.highest, value);
    }
    reading.mean = sum / kFrames;
    reading.deviation = std::sqrt(std::max(squares / kFrames - reading.mean * reading.mean, 0.0));
    return reading;
}

FingerSet FingerOn(int row, int col) {
    FingerSet set;
    set.Add({static_cast<double>(row), static_cast<double>(col), 1.0});
    return set;
}

double Noise(const BoardSettings& settings, bool interference = false) {
    TouchMatrixModel model(5);
    model.SetInterference(interference);
    return Read(model, settings, {}).deviation;
}

double Dip(const BoardSettings& settings, int row = kRow, int col = kCol) {
    TouchMatrixModel model(5);
    return Read(model, settings, {}, row, col).mean - Read(model, settings, FingerOn(kRow, kCol), row, col).mean;
}

BoardSettings With(std::function<void(BoardSettings&)> change) {
    BoardSettings settings;
    change(settings);
    return settings;
}

// Each case: a quantity measured at two settings, the second expected to exceed the first by a factor.
struct PropertyCase {
    std::string name;
    std::function<double()> lower;
    std::function<double()> higher;
    double factor;
};

class SensorModelProperty : public testing::TestWithParam<PropertyCase> {};

TEST_P(SensorModelProperty, Holds) {
    const PropertyCase& test = GetParam();
    const double lower = test.lower();
    const double higher = test.higher();
    EXPECT_GT(higher, lower * test.factor) << test.name << ": " << lower << " vs " << higher;
}

const BoardSettings kDefaults;

INSTANTIATE_TEST_SUITE_P(
    Cases, SensorModelProperty,
    testing::Values(
        PropertyCase{"GCO 3 gives a bigger touch signal than GCO 2", [] { return Dip(kDefaults); },
                     [] { return Dip(With([](BoardSettings& s) { s.gco = 3; })); }, 1.2},
        PropertyCase{"SINA 63 gives a bigger touch signal than SINA 20", [] { return Dip(With([](BoardSettings& s) { s.sina = 20; })); },
                     [] { return Dip(kDefaults); }, 2.0},
        PropertyCase{"PCO half a turn from the best loses signal", [] { return Dip(With([](BoardSettings& s) { s.pco = 663; })); },
                     [] { return Dip(kDefaults); }, 2.0},
        PropertyCase{"interference raises the noise at SINF 7", [] { return Noise(kDefaults); },
                     [] { return Noise(kDefaults, true); }, 2.0},
        PropertyCase{"interference raises the noise at SINF 6",
                     [] { return Noise(With([](BoardSettings& s) { s.sinf = 6; })); },
                     [] { return Noise(With([](BoardSettings& s) { s.sinf = 6; }), true); }, 1.3},
        PropertyCase{"WAITCOL 1 is noisier than WAITCOL 10", [] { return Noise(With([](BoardSettings& s) { s.waitCol = 10; })); },
                     [] { return Noise(With([](BoardSettings& s) { s.waitCol = 1; })); }, 2.0},
        PropertyCase{"WAITCOL 3 is noisier than WAITCOL 10", [] { return Noise(With([](BoardSettings& s) { s.waitCol = 10; })); },
                     [] { return Noise(With([](BoardSettings& s) { s.waitCol = 3; })); }, 1.1},
        PropertyCase{"PWRI 0 is noisier than PWRI 1", [] { return Noise(kDefaults); },
                     [] { return Noise(With([](BoardSettings& s) { s.pwri = 0; })); }, 1.2},
        PropertyCase{"short waits make a touch bleed into the next cell scanned, not the one before",
                     [] { return Dip(With([](BoardSettings& s) { s.waitCol = 0; }), kRow, kCol - 1); },
                     [] { return Dip(With([](BoardSettings& s) { s.waitCol = 0; }), kRow, kCol + 1); }, 1.5}),
    [](const testing::TestParamInfo<PropertyCase>& info) { return "case" + std::to_string(info.index); });

TEST(SensorModel, InterferenceLeavesOtherFrequenciesAlone) {
    for (int sinf = 0; sinf <= 5; ++sinf) {
        const BoardSettings settings = With([sinf](BoardSettings& s) { s.sinf = sinf; });
        TouchMatrixModel quiet(9), noisy(9);
        noisy.SetInterference(true);
        // The same seed draws the same noise: the frames are equal.
        for (int frame = 0; frame < 20; ++frame) {
            ValueMatrix a{}, b{};
            quiet.MeasureWith(settings, {}, a);
            noisy.MeasureWith(settings, {}, b);
            ASSERT_EQ(a, b) << "SINF " << sinf;
        }
    }
}

TEST(SensorModel, GainRaisesTheSignalUntilValuesSaturate) {
    double previousDip = 0.0;
    bool saturated = false;
    for (int gco = 0; gco <= 7; ++gco) {
        const BoardSettings settings = With([gco](BoardSettings& s) { s.gco = gco; });
        TouchMatrixModel model(3);
        const CellReading untouched = Read(model, settings, {});
        if (untouched.highest >= 1023) {
            saturated = true;
            // The untouched cell sticks at the top: a touch no longer shows in full.
            EXPECT_EQ(untouched.lowest, 1023) << "GCO " << gco;
            continue;
        }
        ASSERT_FALSE(saturated) << "GCO " << gco << " below saturation after a saturating gain";
        const double dip = Dip(settings);
        EXPECT_GT(dip, previousDip * 1.1) << "GCO " << gco;
        previousDip = dip;
    }
    EXPECT_TRUE(saturated) << "the highest gain must saturate";
}

TEST(SensorModel, BestPhaseFollowsTheFrequency) {
    int bestOfFastest = -1;
    for (int sinf = 0; sinf <= 7; ++sinf) {
        int best = 0;
        double bestLevel = -1.0;
        for (int pco = 0; pco <= 1024; pco += 4) {
            const BoardSettings settings = With([sinf, pco](BoardSettings& s) {
                s.sinf = sinf;
                s.pco = pco;
            });
            TouchMatrixModel model(1);
            const double level = model.UntouchedLevel(settings, kRow, kCol);
            if (level > bestLevel) {
                bestLevel = level;
                best = pco;
            }
        }
        if (sinf == 7) {
            bestOfFastest = best;
            // The default phase is the best one of the default frequency.
            EXPECT_NEAR(best, 151, 4);
        } else {
            EXPECT_GT(std::abs(best - 151), 60) << "SINF " << sinf << " has its best PCO at " << best;
        }
    }
    EXPECT_GE(bestOfFastest, 0);
}

TEST(SensorModel, ShortWaitsAloneCostNoiseWhileLongOnesAreSettled) {
    // Beyond a few time constants more waiting changes nothing but the frame rate.
    EXPECT_NEAR(Noise(With([](BoardSettings& s) { s.waitCol = 20; })),
                Noise(With([](BoardSettings& s) { s.waitCol = 4000; })), 0.05);
}

TEST(SensorModel, DacrefTakesCountsAwaySoThatMoreGainFits) {
    TouchMatrixModel model(2);
    const double low = Read(model, With([](BoardSettings& s) { s.dacref = 0; }), {}).mean;
    const double high = Read(model, With([](BoardSettings& s) { s.dacref = 10; }), {}).mean;
    EXPECT_NEAR(low - high, 600.0, 2.0) << "60 counts a step";

    // GCO 6 reads beyond the ADC's top at the default DACREF; DACREF 14 makes room for it, and the
    // touch then shows more than at the highest gain that fits without.
    const BoardSettings loud = With([](BoardSettings& s) { s.gco = 6; });
    const BoardSettings compensated = With([](BoardSettings& s) {
        s.gco = 6;
        s.dacref = 14;
    });
    EXPECT_EQ(Read(model, loud, {}).lowest, 1023);
    const CellReading untouched = Read(model, compensated, {});
    EXPECT_LT(untouched.highest, 1023);
    EXPECT_GT(Read(model, compensated, FingerOn(kRow, kCol)).lowest, 0);
    EXPECT_GT(Dip(compensated), Dip(With([](BoardSettings& s) { s.gco = 3; })) * 1.5);
    // Too much DACREF takes the touched cell below the ADC's bottom first.
    const BoardSettings over = With([](BoardSettings& s) {
        s.gco = 3;
        s.dacref = 15;
    });
    EXPECT_GT(Read(model, over, {}).lowest, 0);
    EXPECT_EQ(Read(model, over, FingerOn(kRow, kCol)).lowest, 0);
}

// The low-current front end (PWRI 0) is quieter but settles twice as slowly: with long waits it
// is the better one, with short ones the worse.
TEST(SensorModel, LowCurrentIsQuieterOnceSettled) {
    const auto at = [](int pwri, int waitCol) {
        return Noise(With([pwri, waitCol](BoardSettings& s) {
            s.pwri = pwri;
            s.waitCol = waitCol;
            s.waitRow = 10;
        }));
    };
    // Settled (WAITCOL 20 is 6.7 time constants of PWRI 0): front end 0.35 against 0.7 counts,
    // with the converter's 1 count: 1.06 against 1.22.
    EXPECT_LT(at(0, 20), at(1, 20) / 1.1);
    // WAITCOL 4: 40 us is 2.7 time constants at PWRI 1 but 1.3 at PWRI 0.
    EXPECT_GT(at(0, 4), at(1, 4) * 1.5);
}

// Switching the row disturbs the front end more than switching the column: without WAITROW a
// row's first cell is the noisiest, with enough of it no more than the others.
TEST(SensorModel, WaitrowSettlesTheFirstCellOfARow) {
    const auto noiseOf = [](int waitRow, int col) {
        TouchMatrixModel model(5);
        return Read(model, With([waitRow](BoardSettings& s) {
                        s.waitCol = 4;
                        s.waitRow = waitRow;
                    }),
                    {}, kRow, col)
            .deviation;
    };
    // WAITCOL 4 leaves 7 % of a disturbance: 0.56 counts after a column switch, 1.7 after a row's.
    EXPECT_GT(noiseOf(0, 0), noiseOf(0, kCol) * 1.3);
    EXPECT_LT(noiseOf(4, 0), noiseOf(4, kCol) * 1.05);
}

// The interference comes in before the gain: its noise grows with GCO as the signal does.
TEST(SensorModel, InterferenceIsAmplifiedByTheGain) {
    const auto hum = [](int gco) {
        const BoardSettings settings = With([gco](BoardSettings& s) {
            s.gco = gco;
            s.waitCol = 20;
        });
        const double quiet = Noise(settings);
        const double noisy = Noise(settings, true);
        return std::sqrt(noisy * noisy - quiet * quiet);
    };
    // At SINF 7 the interference's part is 4 x gain: 2.7 counts at GCO 1, 5.3 at GCO 3. Over 300
    // frames a deviation is measured within a few per cent.
    EXPECT_NEAR(hum(3) / hum(1), 2.0, 0.2);
}

}  // namespace
