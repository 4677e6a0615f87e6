/*
 * Checks the running baseline kept for each matrix cell and the detection of a touch while the
 * frames for it are collected. A first pass copies the raw frame into the baseline, and each later
 * pass replaces a cell with (5 x old + raw) / 6, truncated toward zero. The caller owns the matrix
 * and hands it back on every pass, so passes have to run in order starting from 1. The remaining
 * tests cover which leading rows and columns are averaged or cleared, and how far a cell may move
 * between frames before it counts as touched.
 */
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/baseline.h"
#include "core/value_matrix.h"

namespace {

ValueMatrix Filled(int value) {
    ValueMatrix matrix;
    for (auto& row : matrix) row.fill(value);
    return matrix;
}

// The baseline of cell [0][0] after each pass of a calibration over the given raw values.
std::vector<int> Passes(const std::vector<int>& rawPerPass, int start = 0) {
    // The same matrix goes through every pass, because the result of one pass is the old value
    // that the next one weighs by five.
    ValueMatrix baseline = Filled(start);
    std::vector<int> seen;
    for (int pass = 1; pass <= static_cast<int>(rawPerPass.size()); ++pass) {
        // Pass numbers count from 1 while the vector counts from 0, hence the minus one. The 1 by
        // 1 rectangle limits the averaging to the one cell that is read back.
        AccumulateBaseline(pass, Filled(rawPerPass[pass - 1]), 1, 1, baseline);
        seen.push_back(baseline[0][0]);
    }
    return seen;
}

struct ConstantCase {
    std::string name;
    int raw;
};

class CoreBaselineConstant : public testing::TestWithParam<ConstantCase> {};

TEST_P(CoreBaselineConstant, AConstantFrameGivesItselfExactly) {
    const std::vector<int> frames(kCalibrationPasses, GetParam().raw);
    // The start value 12345 must leave no trace. If pass 1 averaged it in, a raw value of 733
    // would give (61725 + 733) / 6 = 10409 instead of 733. The INT_MAX and INT_MIN cases also need
    // a sum wider than int, since six times either limit does not fit.
    EXPECT_EQ(Passes(frames, 12345), frames);
}

// The lambda turns the name field into the test name, so names must be unique and hold only
// letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Values, CoreBaselineConstant,
                         testing::Values(ConstantCase{"Typical", 733}, ConstantCase{"Negative", -45},
                                         ConstantCase{"IntMax", INT_MAX}, ConstantCase{"IntMin", INT_MIN}),
                         [](const testing::TestParamInfo<ConstantCase>& info) { return info.param.name; });

// Pass 2 gives (5 x 600 + 606) / 6 = 601, and pass 3 gives 3611 / 6 = 601.8, cut to 601 again.
// From there a raw value less than 6 above the average no longer lifts it, so the baseline never
// reaches 606.
TEST(CoreBaseline, TruncationHoldsTheAverageBelowARise) {
    std::vector<int> frames(kCalibrationPasses, 606);
    frames[0] = 600;
    const std::vector<int> seen = Passes(frames);
    EXPECT_EQ(seen[0], 600);
    for (int pass = 2; pass <= kCalibrationPasses; ++pass) EXPECT_EQ(seen[pass - 1], 601) << "pass " << pass;
}

TEST(CoreBaseline, NegativeAveragesTruncateTowardZero) {
    // Pass 3: (5 x -601 - 606) / 6 = -601.8 gives -601, the mirror of the positive case.
    EXPECT_EQ(Passes({-600, -606, -606}), (std::vector<int>{-600, -601, -601}));
}

TEST(CoreBaseline, OppositeExtremesAverageWithoutOverflow) {
    // (5 x INT_MAX + INT_MIN) / 6 = 8589934587 / 6
    EXPECT_EQ(Passes({INT_MAX, INT_MIN}), (std::vector<int>{INT_MAX, 1431655764}));
    // The mirrored sum is -8589934593, and a sixth of it is -1431655765.5. Truncation drops the
    // half toward zero, where rounding down would end in 766.
    EXPECT_EQ(Passes({INT_MIN, INT_MAX}), (std::vector<int>{INT_MIN, -1431655765}));
}

// Zero and INT_MIN behave like pass 1. Averaging would show at once: (5 x 900 + 300) / 6 is 800,
// not 300.
TEST(CoreBaseline, PassNumbersBelowOneStartAfresh) {
    ValueMatrix baseline = Filled(900);
    AccumulateBaseline(0, Filled(300), 1, 1, baseline);
    EXPECT_EQ(baseline[0][0], 300);
    AccumulateBaseline(INT_MIN, Filled(200), 1, 1, baseline);
    EXPECT_EQ(baseline[0][0], 200);
}

struct RectangleCase {
    std::string name;
    int rowEnd;
    int colEnd;
    int coveredRows;
    int coveredCols;
};

// Each cell gets its own positive value, for example 204 at [2][3]. A swapped row and column
// therefore shows up, and no cell can be mistaken for a cleared 0 or for the negative filler of
// the averaging test.
ValueMatrix Distinct() {
    ValueMatrix matrix;
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) matrix[row][col] = 100 * row + col + 1;
    }
    return matrix;
}

class CoreBaselineRectangle : public testing::TestWithParam<RectangleCase> {};

TEST_P(CoreBaselineRectangle, AveragesOnlyTheLeadingCells) {
    const RectangleCase& c = GetParam();
    constexpr int kOld = -9;
    ValueMatrix baseline = Filled(kOld);
    const ValueMatrix raw = Distinct();
    // Pass 1 copies raw values unchanged, so a covered cell must equal its raw value and the
    // others must keep the filler.
    AccumulateBaseline(1, raw, c.rowEnd, c.colEnd, baseline);
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            const bool covered = row < c.coveredRows && col < c.coveredCols;
            EXPECT_EQ(baseline[row][col], covered ? raw[row][col] : kOld) << "row " << row << " col " << col;
        }
    }
}

TEST_P(CoreBaselineRectangle, ClearsOnlyTheLeadingCells) {
    const RectangleCase& c = GetParam();
    ValueMatrix baseline = Distinct();
    ClearBaseline(c.rowEnd, c.colEnd, baseline);
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            const bool covered = row < c.coveredRows && col < c.coveredCols;
            // The reference matrix is built anew because the one under test has been changed in
            // place.
            EXPECT_EQ(baseline[row][col], covered ? 0 : Distinct()[row][col]) << "row " << row << " col " << col;
        }
    }
}

// The ends are exclusive: a row end of 7 covers rows 0 to 6. Ends past the matrix stop at 10, and
// a zero or negative end on either axis leaves the whole matrix untouched.
INSTANTIATE_TEST_SUITE_P(Ranges, CoreBaselineRectangle,
                         testing::Values(RectangleCase{"RowsUpToSix", 7, 10, 7, 10},
                                         RectangleCase{"FiveByFive", 5, 5, 5, 5},
                                         RectangleCase{"Full", 10, 10, 10, 10},
                                         RectangleCase{"BeyondMatrix", 11, INT_MAX, 10, 10},
                                         RectangleCase{"ZeroRows", 0, 10, 0, 0},
                                         RectangleCase{"NegativeCols", 10, -5, 0, 0},
                                         RectangleCase{"IntMin", INT_MIN, INT_MIN, 0, 0}),
                         [](const testing::TestParamInfo<RectangleCase>& info) { return info.param.name; });

// A cell that moves by more than the allowance during the frames was touched; the rectangle is
// that of the first frame, and cells outside it never count.
TEST(CoreCalibrationSpread, ACellMovingMoreThanNoiseAllowsIsATouch) {
    // The allowance is 40 between the lowest and highest value seen: 598 to 638 passes, 600 to 641
    // is a touch. Direction does not matter, and a single frame has no spread. The extremes case
    // differs by 4294967295, which does not fit in an int.
    const struct {
        const char* name;
        std::vector<int> cell;  // raw values of cell [2][3] frame by frame, the rest 600
        int rowEnd;
        int colEnd;
        bool touched;
    } cases[] = {
        {"still", {600, 600, 600}, 10, 10, false},
        {"noise up to the allowance", {598, 622, 638, 605}, 10, 10, false},
        {"a finger lifted", {480, 481, 600, 601}, 10, 10, true},
        {"a finger put down", {600, 600, 520, 470}, 10, 10, true},
        {"just above the allowance", {600, 641}, 10, 10, true},
        {"outside the rectangle", {600, 100, 900}, 2, 10, false},
        {"one frame only", {100}, 10, 10, false},
        {"extremes", {INT_MIN, INT_MAX}, 10, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The object gathers values over all frames added to it, so each case needs a fresh one.
        CalibrationSpread spread;
        for (int value : c.cell) {
            ValueMatrix frame = Filled(600);
            frame[2][3] = value;
            spread.Add(frame, c.rowEnd, c.colEnd);
        }
        EXPECT_EQ(spread.Touched(), c.touched);
    }
}

}  // namespace
