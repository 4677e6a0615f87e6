/*
 * Checks how LocateTouches turns a matrix of readings into no more than two points, and how
 * TouchMarkerCorner shifts a point. Each table row gives a range, a background value and a few
 * differing cells; Matrix builds the input from them, and Found cuts the result down to the points
 * that count. The expected points show the scale: x is the column index times 100 and y the row
 * index times 100, so a touch on row 4, column 6 is (600, 400).
 */
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/touch.h"
#include "core/value_matrix.h"

// Readable failure messages; internal linkage, found by argument-dependent lookup.
static void PrintTo(const TouchPoint& point, std::ostream* out) {
    *out << "(" << point.x << ", " << point.y << ")";
}

namespace {

// Row and column are zero-based matrix indices, unlike the one-based bounds in Range. Matrix does
// not check them, so they must stay within 0 to 9.
struct CellValue {
    int row;
    int col;
    int value;
};

// Bounds are one-based and inclusive, and the last ones come first, so {10, 8, 1, 3} means columns
// 1 to 10 and rows 3 to 8, which are row indices 2 to 7.
struct Range {
    int lastCol = 10;
    int lastRow = 10;
    int firstCol = 1;
    int firstRow = 1;
};

struct TouchCase {
    std::string name;
    Range range;
    int background;
    std::vector<CellValue> cells;
    // Compared as a whole vector, so order and number matter; empty means no touch.
    std::vector<TouchPoint> expected;  // peak first
};

// Cells are written after the fill and in list order, so a cell listed twice keeps its later
// value.
ValueMatrix Matrix(int background, const std::vector<CellValue>& cells) {
    ValueMatrix values;
    for (auto& row : values) row.fill(background);
    for (const CellValue& cell : cells) values[cell.row][cell.col] = cell.value;
    return values;
}

// Entries past count are left out of the comparison. The count must already be known to lie within
// the array.
std::vector<TouchPoint> Found(const TouchResult& result) {
    return std::vector<TouchPoint>(result.points.begin(), result.points.begin() + result.count);
}

class CoreTouch : public testing::TestWithParam<TouchCase> {};

TEST_P(CoreTouch, FindsTheTouches) {
    const TouchCase& c = GetParam();
    // All four bounds are plain ints, so swapping two would still compile.
    const TouchResult result = LocateTouches(c.range.lastCol, c.range.lastRow, c.range.firstCol, c.range.firstRow,
                                             Matrix(c.background, c.cells));
    // These two assertions end the test on a bad count, before Found uses it as an iterator
    // offset.
    ASSERT_GE(result.count, 0);
    ASSERT_LE(result.count, 2);
    EXPECT_EQ(Found(result), c.expected);
}

constexpr Range kFull{};
// Strong cells just outside a range, which must not be read.
constexpr int kOutsideTouch = 0;

// Expected points follow from weights of 500 minus the value, averaged and truncated. Noise case:
// weights 200 at x 800 and 50 at x 700 give (160000 + 35000) / 250 = 780. Against a peak of 200, a
// distant 101 is a second touch, while 99 is merged into one mean: (20000 + 49500) / 299 = 232.
// The names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Matrices, CoreTouch,
    testing::Values(
        TouchCase{"AllAt460IsNoTouch", kFull, 460, {}, {}},
        TouchCase{"Weight41IsATouch", kFull, 500, {{4, 6, 459}}, {{600, 400}}},
        TouchCase{"SingleCellCentresOnIt", kFull, 500, {{3, 7, 300}}, {{700, 300}}},
        TouchCase{"TwoTouchesColumnPeakFirst", kFull, 500, {{1, 5, 300}, {1, 1, 300}}, {{100, 100}, {500, 100}}},
        TouchCase{"ColumnsVisitedFirst", kFull, 500, {{1, 5, 300}, {5, 1, 300}}, {{100, 500}, {500, 100}}},
        TouchCase{"SecondAtHalfPeakIsOneTouch", kFull, 500, {{1, 1, 300}, {1, 5, 401}}, {{232, 100}}},
        TouchCase{"SecondAboveHalfPeakIsATouch", kFull, 500, {{1, 1, 300}, {1, 5, 399}}, {{100, 100}, {500, 100}}},
        TouchCase{"NeighbourNeverSecond", kFull, 500, {{4, 4, 100}, {4, 5, 100}, {5, 5, 100}}, {{466, 433}}},
        TouchCase{"BlocksMoveInwardAtFirstAndLastColumn",
                  kFull,
                  500,
                  {{5, 0, 100}, {5, 2, 400}, {5, 9, 100}, {5, 7, 400}},
                  {{40, 500}, {860, 500}}},
        TouchCase{"BlocksMoveInwardAtLastAndFirstRow",
                  {10, 8, 1, 3},
                  500,
                  {{7, 2, 100}, {5, 2, 400}, {2, 8, 100}, {4, 8, 400}, {8, 2, kOutsideTouch}, {1, 8, kOutsideTouch}},
                  {{200, 660}, {800, 240}}},
        // Cells above the untouched level weigh nothing, so the mean never leaves the panel.
        TouchCase{"CellsAboveUntouchedWeighNothing", kFull, 500, {{4, 4, 300}, {4, 6, 600}}, {{400, 400}}},
        TouchCase{"UntouchedNoiseAboveLevelKeepsTouchOnIt",
                  kFull,
                  503,
                  {{2, 8, 300}, {2, 7, 450}},
                  {{780, 200}}},
        TouchCase{"OneRowRangeClipsBlocks",
                  {10, 5, 1, 5},
                  kOutsideTouch,
                  {{4, 0, 500}, {4, 1, 300}, {4, 2, 500}, {4, 3, 500}, {4, 4, 500}, {4, 5, 500}, {4, 6, 500},
                   {4, 7, 300}, {4, 8, 500}, {4, 9, 500}},
                  {{100, 400}, {700, 400}}},
        TouchCase{"TwoColumnRangeClipsBlocks",
                  {5, 10, 4, 1},
                  500,
                  {{1, 3, 300}, {8, 4, 300}, {1, 2, kOutsideTouch}, {8, 5, kOutsideTouch}, {0, 5, kOutsideTouch}},
                  {{300, 100}, {400, 800}}},
        TouchCase{"OneColumnRangeClipsBlocks",
                  {6, 10, 6, 1},
                  500,
                  {{0, 5, 300}, {1, 5, 450}, {9, 5, 300}, {0, 6, kOutsideTouch}, {9, 4, kOutsideTouch}},
                  {{500, 20}, {500, 900}}},
        TouchCase{"OppositeCellDoesNotCancelTouch", kFull, 500, {{4, 4, 300}, {6, 6, 700}}, {{400, 400}}},
        TouchCase{"CellAboveLevelInBlockWeighsNothing",
                  kFull,
                  500,
                  {{2, 2, 300}, {2, 7, 300}, {3, 3, 700}},
                  {{200, 200}, {700, 200}}},
        TouchCase{"ReversedColumnsIsNoTouch", {3, 10, 5, 1}, 500, {{0, 3, 0}, {0, 4, 0}}, {}},
        TouchCase{"ReversedRowsIsNoTouch", {10, 3, 1, 5}, 500, {{3, 0, 0}, {4, 0, 0}}, {}},
        TouchCase{"ZeroRangeIsNoTouch", {0, 0, 0, 0}, 0, {}, {}},
        TouchCase{"RangeBeyondMatrixIsLimited", {INT_MAX, 11, -5, 0}, 500, {{9, 9, 300}}, {{900, 900}}},
        TouchCase{"ExtremeRangeReversed", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0, {}, {}},
        TouchCase{"HugeWeightsEverywhere", kFull, INT_MIN, {}, {{100, 100}, {100, 200}}},
        TouchCase{"ExtremeValuesStayOnThePanel",
                  kFull,
                  500,
                  {{0, 9, INT_MIN}, {0, 0, INT_MAX}, {1, 0, 1500}},
                  {{900, 0}}},
        TouchCase{"ExtremeValuesBelowStayOnThePanel",
                  kFull,
                  INT_MAX,
                  {{9, 0, INT_MIN}, {0, 9, INT_MIN + 1}},
                  {{0, 900}, {900, 0}}}),
    [](const testing::TestParamInfo<TouchCase>& info) { return info.param.name; });

TEST(CoreTouchMarker, CornerIsTenPixelsUpAndLeftWithoutOverflow) {
    EXPECT_EQ(TouchMarkerCorner({100, 100}), (TouchPoint{90, 90}));
    EXPECT_EQ(TouchMarkerCorner({500, 100}), (TouchPoint{490, 90}));
    EXPECT_EQ(TouchMarkerCorner({INT_MAX, 0}), (TouchPoint{INT_MAX - 10, -10}));
    // Both coordinates stop at INT_MIN: x has no room to move, and y has only 5 of the 10 pixels.
    EXPECT_EQ(TouchMarkerCorner({INT_MIN, INT_MIN + 5}), (TouchPoint{INT_MIN, INT_MIN}));
}

}  // namespace
