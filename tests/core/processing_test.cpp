/*
 * Runs hand-computed values through ProcessValues, which updates a filter state in place and fills
 * a display matrix. The state is what one tick hands to the next, so tests over several ticks keep
 * the same matrix across calls. StartFilterAtUntouchedLevel sets that state to 500 before a first
 * calibrated tick, and FilterStateBefore works a state back from a display. Cases at the limits of
 * int and rectangles that are empty or too large fix the edges. Parameters in braces are
 * threshold, stretch and filter depth, in this order.
 */
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/processing.h"
#include "core/value_matrix.h"

namespace {

ValueMatrix Filled(int value) {
    ValueMatrix matrix;
    for (auto& row : matrix) row.fill(value);
    return matrix;
}

// One tick on a single cell.
struct StepCase {
    std::string name;
    bool calibrated;
    int raw;
    int baseline;
    int filterBefore;
    ProcessingParameters parameters;
    int filterAfter;
    int display;
};

class CoreProcessingStep : public testing::TestWithParam<StepCase> {};

// Without a baseline in force the filter comes first, (before * (depth - 1) + raw) / depth, and
// the display is the baseline plus the stretched difference. With one in force the difference is
// reduced by the threshold, stretched and centred on 500, and the filter comes last, so state and
// display are equal. A depth below 1 counts as 1.
TEST_P(CoreProcessingStep, FiltersAndShapesOneCell) {
    const StepCase& c = GetParam();
    ValueMatrix raw{};
    ValueMatrix baseline{};
    ValueMatrix filterState{};
    ValueMatrix display{};
    raw[0][0] = c.raw;
    baseline[0][0] = c.baseline;
    filterState[0][0] = c.filterBefore;
    ProcessValues(raw, baseline, c.calibrated, c.parameters, 1, 1, filterState, display);
    EXPECT_EQ(filterState[0][0], c.filterAfter);
    EXPECT_EQ(display[0][0], c.display);
}

// RawBeyondThresholdIsStretched: 111 is 11 above 100, beyond 10, so 100 + 11 * 3 = 133.
// FilterTruncatesTowardZero: (-1001 * 1 + 0) / 2 = -500.5 gives -500.
// BelowBandFilteredAndStretched: 269 - 300 - 10 = -41, times 3 plus 500 is 377, and (0 + 377) / 2
// gives 188. CalibratedSaturatesHigh multiplies about 6.4e9 by 2.1e9, which exceeds even a signed
// 64-bit number, and still has to end at INT_MAX.
INSTANTIATE_TEST_SUITE_P(
    Cells, CoreProcessingStep,
    testing::Values(
        // Without a baseline in force.
        StepCase{"RawWithinThresholdShowsBaseline", false, 110, 100, 0, {10, 3, 1}, 110, 100},
        StepCase{"RawBeyondThresholdIsStretched", false, 111, 100, 0, {10, 3, 1}, 111, 133},
        StepCase{"RawBelowThresholdIsStretched", false, 89, 100, 0, {10, 3, 1}, 89, 67},
        StepCase{"FilterTruncatesTowardZero", false, 0, 0, -1001, {0, 1, 2}, -500, -500},
        StepCase{"FilterDepthZeroIsOne", false, 700, 0, 123, {0, 1, 0}, 700, 700},
        StepCase{"FilterDepthNegativeIsOne", false, 700, 0, 123, {0, 1, -4}, 700, 700},
        StepCase{"FilterDepthIntMinIsOne", false, 700, 0, 123, {0, 1, INT_MIN}, 700, 700},
        StepCase{"DeepFilterStaysExact", false, INT_MAX, 0, INT_MAX, {0, 1, INT_MAX}, INT_MAX, INT_MAX},
        StepCase{"DifferenceFitsOnlyInWideArithmetic", false, INT_MAX, INT_MIN, 0, {INT_MAX, 1, 1}, INT_MAX,
                 INT_MAX},
        StepCase{"StretchSaturatesHigh", false, INT_MAX, INT_MIN, 0, {0, INT_MAX, 1}, INT_MAX, INT_MAX},
        StepCase{"StretchSaturatesLow", false, INT_MIN, INT_MAX, 0, {0, INT_MAX, 1}, INT_MIN, INT_MIN},
        StepCase{"NegativeStretchSaturates", false, 1000, 0, 0, {0, INT_MIN, 1}, 1000, INT_MIN},
        // With a baseline in force.
        StepCase{"InsideBandMovesHalfwayTo500", true, 305, 300, 0, {10, 1, 1}, 250, 250},
        StepCase{"AboveBand", true, 330, 300, 0, {10, 1, 1}, 520, 520},
        StepCase{"BelowBandSubtractsThresholdToo", true, 270, 300, 0, {10, 1, 1}, 460, 460},
        StepCase{"BandEdgeIsInside", true, 310, 300, 100, {10, 1, 1}, 300, 300},
        StepCase{"BelowBandFilteredAndStretched", true, 269, 300, 0, {10, 3, 2}, 188, 188},
        StepCase{"CalibratedDepthZeroIsOne", true, 330, 300, 77, {10, 1, 0}, 520, 520},
        StepCase{"HalfwayFromIntMaxStaysExact", true, 0, 0, INT_MAX, {INT_MAX, 1, 1}, 1073742073, 1073742073},
        StepCase{"CalibratedSaturatesHigh", true, INT_MAX, INT_MIN, 0, {INT_MIN, INT_MAX, 1}, INT_MAX, INT_MAX},
        StepCase{"CalibratedSaturatesLow", true, INT_MIN, INT_MAX, 0, {0, INT_MAX, 1}, INT_MIN, INT_MIN},
        StepCase{"CalibratedExtremeDepth", true, INT_MIN, INT_MAX, INT_MIN, {INT_MAX, INT_MIN, INT_MIN}, INT_MAX,
                 INT_MAX}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST(CoreProcessing, IdentityWithoutBaseline) {
    ValueMatrix raw;
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) raw[row][col] = (row - 4) * 1000 + col * 77;
    }
    raw[9][9] = INT_MAX;
    raw[0][0] = INT_MIN;
    // The 55 must leave no trace: at depth 1 the old state has weight 0. With threshold 0, stretch
    // 1 and a zero baseline the display is then the raw value, even at INT_MIN and INT_MAX.
    ValueMatrix filterState = Filled(55);
    ValueMatrix display{};
    ProcessValues(raw, ValueMatrix{}, false, {0, 1, 1}, kMatrixSize, kMatrixSize, filterState, display);
    EXPECT_EQ(display, raw);
    EXPECT_EQ(filterState, raw);
}

TEST(CoreProcessing, FilterFollowsAStepGradually) {
    const ValueMatrix raw = Filled(400);
    ValueMatrix filterState{};
    ValueMatrix display{};
    std::vector<int> seen;
    for (int tick = 0; tick < 4; ++tick) {
        ProcessValues(raw, ValueMatrix{}, false, {0, 1, 4}, 1, 1, filterState, display);
        seen.push_back(display[0][0]);
    }
    // At depth 4: 400 / 4 = 100, (300 + 400) / 4 = 175, (525 + 400) / 4 = 231.25 and (693 + 400) /
    // 4 = 273.25, with the fractions dropped before the next tick.
    EXPECT_EQ(seen, (std::vector<int>{100, 175, 231, 273}));
}

TEST(CoreProcessing, InsideTheBandApproaches500) {
    const ValueMatrix baseline = Filled(612);
    const ValueMatrix raw = Filled(617);
    ValueMatrix filterState{};
    ValueMatrix display{};
    std::vector<int> seen;
    for (int tick = 0; tick < 3; ++tick) {
        ProcessValues(raw, baseline, true, {10, 1, 1}, 1, 1, filterState, display);
        seen.push_back(display[0][0]);
    }
    // 617 is 5 above 612, inside the band of 10, so a tick takes the mean of the state and 500:
    // 250, 375, then 437.5 cut to 437. From below it settles at 499, since 999 / 2 gives 499
    // again.
    EXPECT_EQ(seen, (std::vector<int>{250, 375, 437}));
}

// rowEnd and colEnd are exclusive and passed as they stand; the processed counts are what remains
// after limiting them to the matrix. One empty side leaves no cell, so both counts are 0 then.
struct RectangleCase {
    std::string name;
    int rowEnd;
    int colEnd;
    int processedRows;
    int processedCols;
};

class CoreProcessingRectangle : public testing::TestWithParam<RectangleCase> {};

// The rectangle always starts at row 0 and column 0 and never leaves the matrix.
TEST_P(CoreProcessingRectangle, ProcessesOnlyTheLeadingCells) {
    const RectangleCase& c = GetParam();
    // No processed cell comes out as -7 here, so a skipped cell is recognizable in both matrices.
    // Filter depth 1 keeps the old -7 from mixing into processed cells.
    constexpr int kUntouched = -7;
    for (const bool calibrated : {false, true}) {
        // Raw 300 on a zero baseline: 300 as it is, or 800 as a difference centred on 500.
        const int processedValue = calibrated ? 800 : 300;
        ValueMatrix filterState = Filled(kUntouched);
        ValueMatrix display = Filled(kUntouched);
        ProcessValues(Filled(300), ValueMatrix{}, calibrated, {0, 1, 1}, c.rowEnd, c.colEnd, filterState, display);
        for (int row = 0; row < kMatrixSize; ++row) {
            for (int col = 0; col < kMatrixSize; ++col) {
                const int expected = row < c.processedRows && col < c.processedCols ? processedValue : kUntouched;
                EXPECT_EQ(display[row][col], expected) << "row " << row << " col " << col;
                EXPECT_EQ(filterState[row][col], expected) << "row " << row << " col " << col;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, CoreProcessingRectangle,
                         testing::Values(RectangleCase{"ScanRangeInTheMiddle", 6, 5, 6, 5},
                                         RectangleCase{"Full", 10, 10, 10, 10},
                                         RectangleCase{"BeyondMatrix", 11, INT_MAX, 10, 10},
                                         RectangleCase{"ZeroRows", 0, 10, 0, 0},
                                         RectangleCase{"NegativeCols", 10, -5, 0, 0},
                                         RectangleCase{"IntMin", INT_MIN, INT_MIN, 0, 0}),
                         [](const testing::TestParamInfo<RectangleCase>& info) { return info.param.name; });

TEST(CoreProcessingStart, TheFilterStartsAtTheUntouchedLevelInTheRectangleOnly) {
    ValueMatrix filterState = Filled(7);
    StartFilterAtUntouchedLevel(6, 5, filterState);
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            EXPECT_EQ(filterState[row][col], row < 6 && col < 5 ? 500 : 7) << row << "," << col;
        }
    }
    ValueMatrix untouched = Filled(7);
    // One end at zero or below makes the rectangle empty, even when the other is INT_MAX.
    for (const auto& [rowEnd, colEnd] : {std::pair{0, 10}, std::pair{-3, -3}, std::pair{INT_MIN, INT_MAX}}) {
        StartFilterAtUntouchedLevel(rowEnd, colEnd, untouched);
        EXPECT_EQ(untouched, Filled(7));
    }
    StartFilterAtUntouchedLevel(INT_MAX, INT_MAX, untouched);
    EXPECT_EQ(untouched, Filled(500)) << "limited to the matrix";
}

// Right after a calibration an unchanged panel reads 500 from the first frame, not 250, 375, 437.
TEST(CoreProcessingStart, AnUnchangedPanelReadsUntouchedFromTheFirstFrame) {
    const ValueMatrix baseline = Filled(640);
    ValueMatrix filterState{};
    ValueMatrix display{};
    StartFilterAtUntouchedLevel(10, 10, filterState);
    for (int frame = 0; frame < 3; ++frame) {
        // Raw equals baseline, so the difference 0 is inside the band even at threshold 0, and
        // (500 + 500) / 2 stays 500.
        ProcessValues(baseline, baseline, true, {0, 1, 1}, 10, 10, filterState, display);
        EXPECT_EQ(display, Filled(500)) << "frame " << frame;
    }
}

// Worked back from a frame processed from some filter state, the state found processes the frame
// into the same display values, whatever the state was: inside and outside the band, above and
// below the baseline, at filter depths 1 to 8 and gains 1 and 3. Without a baseline the state is
// the frame's raw values.
TEST(CoreProcessingStart, TheStateWorkedBackFromAFrameGivesItsDisplayAgain) {
    const ProcessingParameters parameterSets[] = {{0, 1, 1}, {4, 3, 1}, {4, 3, 3}, {10, 1, 8}, {2, 2, 2}};
    for (const ProcessingParameters& parameters : parameterSets) {
        SCOPED_TRACE(std::to_string(parameters.thresh) + "/" + std::to_string(parameters.stretch) + "/" +
                     std::to_string(parameters.filt));
        ValueMatrix raw{}, baseline{}, stateBefore{};
        for (int row = 0; row < kMatrixSize; ++row) {
            for (int col = 0; col < kMatrixSize; ++col) {
                // The baseline differs by row. The raw values set below it run from 60 under it at
                // column 0 to 48 + 2 = 50 over it at column 9. Even at threshold 0 some cells are
                // inside the band: column 5 gives a difference of 0 where row % 3 is 0.
                baseline[row][col] = 400 + 7 * row;
                // From 60 counts below the baseline to 60 above, across the band.
                raw[row][col] = baseline[row][col] - 60 + 12 * col + (row % 3);
                stateBefore[row][col] = 300 + 53 * ((row * kMatrixSize + col) % 9);
            }
        }
        ValueMatrix state = stateBefore;
        ValueMatrix display{};
        ProcessValues(raw, baseline, true, parameters, kMatrixSize, kMatrixSize, state, display);

        ValueMatrix found = FilterStateBefore(raw, baseline, true, display, parameters, kMatrixSize, kMatrixSize);
        ValueMatrix again{};
        ProcessValues(raw, baseline, true, parameters, kMatrixSize, kMatrixSize, found, again);
        // The display is compared and not the state, which cannot be recovered exactly: inside the
        // band 500 and 501 both lead to 500, and outside it at depth 1 the old state has no
        // weight.
        EXPECT_EQ(again, display);

        const ValueMatrix uncalibrated = FilterStateBefore(raw, baseline, false, display, parameters, kMatrixSize, kMatrixSize);
        // A filter fed with its own state stays there, (raw * (depth - 1) + raw) / depth = raw, so
        // the raw values reproduce themselves at each of the depths.
        EXPECT_EQ(uncalibrated, raw);
    }
}

}  // namespace
