/*
 * Checks how scan limits, counted from 1 with the last one included, become half-open ranges
 * counted from 0. The arguments name columns before rows, whereas the resulting range lists row
 * begin and end before column begin and end. Both functions keep the bounds within 0 to 10, and
 * reversed limits stay reversed in the result, so callers learn from Empty that nothing is
 * covered.
 */
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "core/cell_range.h"

namespace {

struct ScanCase {
    std::string name;
    int lastCol, lastRow, firstCol, firstRow;
    CellRange expected;
};

class CellRangeScan : public testing::TestWithParam<ScanCase> {};

TEST_P(CellRangeScan, LimitsTheRangeToTheMatrix) {
    const ScanCase& c = GetParam();
    EXPECT_EQ(ScanCells(c.lastCol, c.lastRow, c.firstCol, c.firstRow), c.expected);
}

// Only the first limit is lowered by one: columns 3 to 5 and rows 2 to 4 become rows 1 to 4 and
// columns 2 to 5, ends excluded. A first limit of INT_MIN must be clamped before the subtraction,
// which would otherwise overflow.
INSTANTIATE_TEST_SUITE_P(
    Ranges, CellRangeScan,
    testing::Values(ScanCase{"Full", 10, 10, 1, 1, {0, 10, 0, 10}},
                    ScanCase{"Inner", 5, 4, 3, 2, {1, 4, 2, 5}},
                    ScanCase{"SingleCell", 7, 9, 7, 9, {8, 9, 6, 7}},
                    ScanCase{"ZeroFirst", 10, 10, 0, 0, {0, 10, 0, 10}},
                    ScanCase{"NegativeFirst", 10, 10, -5, -5, {0, 10, 0, 10}},
                    ScanCase{"LastBeyondMatrix", 11, INT_MAX, 1, 1, {0, 10, 0, 10}},
                    ScanCase{"ExtremesAround", INT_MAX, INT_MAX, INT_MIN, INT_MIN, {0, 10, 0, 10}},
                    ScanCase{"FirstBeyondMatrix", 10, 10, 11, 11, {10, 10, 10, 10}},
                    ScanCase{"ZeroLast", 0, 0, 1, 1, {0, 0, 0, 0}},
                    ScanCase{"ExtremesReversed", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {10, 0, 10, 0}},
                    ScanCase{"ReversedRows", 10, 3, 1, 5, {4, 3, 0, 10}}),
    [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(CellRange, EmptyWhenEitherExtentIsEmpty) {
    EXPECT_FALSE(ScanCells(1, 1, 1, 1).Empty());
    EXPECT_TRUE(ScanCells(10, 3, 1, 5).Empty());
    EXPECT_TRUE(ScanCells(3, 10, 5, 1).Empty());
    // Both extents are negative here, 9 to 1, so a test on their product would wrongly see 64
    // cells. Each axis has to be checked by itself.
    EXPECT_TRUE(ScanCells(1, 1, 10, 10).Empty());
    EXPECT_TRUE(ScanCells(0, 10, 0, 1).Empty());
}

TEST(CellRange, LeadingCellsStartAtTheFirstRowAndColumn) {
    EXPECT_EQ(LeadingCells(5, 6), (CellRange{0, 6, 0, 5}));
    EXPECT_EQ(LeadingCells(10, 10), (CellRange{0, 10, 0, 10}));
    EXPECT_EQ(LeadingCells(INT_MAX, 11), (CellRange{0, 10, 0, 10}));
    EXPECT_TRUE(LeadingCells(0, 10).Empty());
    EXPECT_TRUE(LeadingCells(10, -5).Empty());
    EXPECT_TRUE(LeadingCells(INT_MIN, INT_MIN).Empty());
}

}  // namespace
