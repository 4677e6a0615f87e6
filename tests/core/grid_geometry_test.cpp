#include <algorithm>
#include <optional>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/grid_geometry.h"
#include "core/value_matrix.h"

// Readable failure messages; internal linkage, found by argument-dependent lookup.
static void PrintTo(const Segment& s, std::ostream* out) {
    *out << "(" << s.x1 << ", " << s.y1 << ")-(" << s.x2 << ", " << s.y2 << ")";
}

namespace {

ValueMatrix Filled(int value) {
    ValueMatrix matrix;
    for (auto& row : matrix) row.fill(value);
    return matrix;
}

std::vector<Segment> Lines(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values) {
    Wireframe wireframe;
    wireframe.count = -1;
    BuildWireframe(lastCol, lastRow, firstCol, firstRow, values, wireframe);
    EXPECT_GE(wireframe.count, 0);
    EXPECT_LE(wireframe.count, kMaxWireframeSegments);
    return std::vector<Segment>(wireframe.segments.begin(), wireframe.segments.begin() + wireframe.count);
}

struct GridCase {
    std::string name;
    int lastCol, lastRow, firstCol, firstRow;
    ValueMatrix values;
    std::vector<Segment> expected;
};

ValueMatrix WithRows(std::initializer_list<std::pair<int, std::vector<int>>> rows) {
    ValueMatrix values{};
    for (const auto& [row, cols] : rows) std::copy(cols.begin(), cols.end(), values[row].begin());
    return values;
}

class CoreGridGeometry : public testing::TestWithParam<GridCase> {};

TEST_P(CoreGridGeometry, DrawsTheLinesInOrder) {
    const GridCase& c = GetParam();
    EXPECT_EQ(Lines(c.lastCol, c.lastRow, c.firstCol, c.firstRow, c.values), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CoreGridGeometry,
    testing::Values(
        // Matrix row 3 alone: its polyline on the front baseline, no depth lines.
        GridCase{"OneRow", 3, 4, 1, 4, WithRows({{3, {100, 200, 300}}}), {{20, 475, 60, 450}, {60, 450, 100, 425}}},
        // Column 2 alone: only the depth lines from row 2 back to row 0.
        GridCase{"OneColumn",
                 3,
                 3,
                 3,
                 1,
                 WithRows({{0, {0, 0, 40}}, {1, {0, 0, 80}}, {2, {0, 0, 120}}}),
                 {{100, 470, 120, 460}, {120, 460, 140, 450}}},
        // Rows 3..5 (matrix rows 2..4): row 4 in front on 500, row 2 at the back on 460.
        GridCase{"LastRowInFront",
                 2,
                 5,
                 1,
                 3,
                 WithRows({{4, {400, 400}}, {3, {200, 200}}, {2, {0, 0}}}),
                 {{20, 400, 60, 400},
                  {20, 400, 40, 430},
                  {60, 400, 80, 430},
                  {40, 430, 80, 430},
                  {40, 430, 60, 460},
                  {80, 430, 100, 460},
                  {60, 460, 100, 460}}},
        GridCase{"SingleCell", 5, 5, 5, 5, Filled(500), {}},
        GridCase{"ReversedColumns", 2, 10, 5, 1, Filled(500), {}},
        GridCase{"ReversedRows", 10, 2, 1, 5, Filled(500), {}},
        GridCase{"ZeroRange", 0, 0, 0, 0, Filled(500), {}},
        GridCase{"ExtremeRangeReversed", INT_MIN, INT_MIN, INT_MAX, INT_MAX, Filled(500), {}},
        // Beyond the matrix the range is limited to it: rows 9 and 8, columns 8 and 9.
        GridCase{"RangeBeyondMatrix",
                 INT_MAX,
                 11,
                 9,
                 9,
                 WithRows({{9, {0, 0, 0, 0, 0, 0, 0, 0, 4, 8}}, {8, {0, 0, 0, 0, 0, 0, 0, 0, 12, 16}}}),
                 {{340, 499, 380, 498}, {340, 499, 360, 477}, {380, 498, 400, 476}, {360, 477, 400, 476}}},
        GridCase{"ExtremeValues",
                 2,
                 1,
                 1,
                 1,
                 WithRows({{0, {INT_MIN, INT_MAX}}}),
                 {{20, 500 + 536870912, 60, 500 - 536870911}}}),
    [](const testing::TestParamInfo<GridCase>& info) { return info.param.name; });

TEST(CoreGridGeometryFull, FlatMatrixGivesLevelRowsAndDiagonalDepthLines) {
    const std::vector<Segment> lines = Lines(10, 10, 1, 1, Filled(500));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kMaxWireframeSegments));
    int rowLines = 0;
    int depthLines = 0;
    for (const Segment& s : lines) {
        // x = 20 + 40 c + 20 i, so the depth index follows from y alone for a flat matrix.
        const int depth = (375 - s.y1) / 20;
        EXPECT_EQ(s.y1, 375 - 20 * depth);
        EXPECT_EQ((s.x1 - 20 - 20 * depth) % 40, 0);
        if (s.y2 == s.y1) {
            ++rowLines;
            EXPECT_EQ(s.x2 - s.x1, 40);
        } else {
            ++depthLines;
            EXPECT_EQ(s.x2 - s.x1, 20);
            EXPECT_EQ(s.y2 - s.y1, -20);
        }
    }
    EXPECT_EQ(rowLines, 90);
    EXPECT_EQ(depthLines, 90);
    // The front row (matrix row 9) comes first: its row line, then its depth line.
    EXPECT_EQ(lines[0], (Segment{20, 375, 60, 375}));
    EXPECT_EQ(lines[1], (Segment{20, 375, 40, 355}));
    // The back row (matrix row 0) closes the list with its last row line.
    EXPECT_EQ(lines.back(), (Segment{520, 195, 560, 195}));
}

TEST(CoreGridGeometryFull, SpansTheWindowForTenBitValues) {
    ValueMatrix values = Filled(0);
    values[0].fill(1023);  // the back row at full height
    const std::vector<Segment> lines = Lines(10, 10, 1, 1, values);
    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    for (const Segment& s : lines) {
        minX = std::min({minX, s.x1, s.x2});
        maxX = std::max({maxX, s.x1, s.x2});
        minY = std::min({minY, s.y1, s.y2});
        maxY = std::max({maxY, s.y1, s.y2});
    }
    EXPECT_EQ(minX, 20);
    EXPECT_EQ(maxX, 560);
    EXPECT_EQ(minY, 65);
    EXPECT_EQ(maxY, 500);
}

// A click picks the cell whose node (where its lines meet, at its value's height) lies nearest.
TEST(CoreGridGeometryNodes, AClickPicksTheNearestNodeOfTheRangeWithinTheDistance) {
    ValueMatrix tall = Filled(500);
    tall[9][0] = 1000;
    ValueMatrix extreme = Filled(500);
    extreme[9][0] = INT_MAX;
    extreme[9][1] = INT_MIN;
    const struct {
        const char* name;
        int lastCol, lastRow, firstCol, firstRow;
        ValueMatrix values;
        int x, y;
        std::optional<GridCell> expected;
    } cases[] = {
        // Row 3 lies 6 rows behind the front row: x = 20 + 40 * 5 + 20 * 6, y = 500 - 20 * 6 - 500 / 4.
        {"on the node", 10, 10, 1, 1, Filled(500), 340, 255, GridCell{3, 5}},
        {"beside the node", 10, 10, 1, 1, Filled(500), 345, 250, GridCell{3, 5}},
        {"far from every node", 10, 10, 1, 1, Filled(500), 590, 590, std::nullopt},
        {"the node follows its value", 10, 10, 1, 1, tall, 20, 250, GridCell{9, 0}},
        {"not where the value would be lower", 10, 10, 1, 1, tall, 20, 375, GridCell{8, 0}},
        // Three nodes 20 px away: (8, 0) up and right, (9, 0) left and (9, 1) right; the first wins.
        {"equally near", 10, 10, 1, 1, Filled(500), 40, 375, GridCell{8, 0}},
        // Matrix rows 2..4, columns 0..1: row 4 in front.
        {"in a smaller range", 2, 5, 1, 3, Filled(400), 20, 400, GridCell{4, 0}},
        {"a cell outside the range is never picked", 2, 5, 1, 3, Filled(500), 380, 375, std::nullopt},
        {"empty range", 2, 10, 5, 1, Filled(500), 20, 375, std::nullopt},
        {"values at the limits", 10, 10, 1, 1, extreme, 20, 375, GridCell{8, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<GridCell> picked = NearestGridNode(c.lastCol, c.lastRow, c.firstCol, c.firstRow, c.values, c.x, c.y, 30);
        ASSERT_EQ(picked.has_value(), c.expected.has_value());
        if (picked) {
            EXPECT_EQ(picked->row, c.expected->row);
            EXPECT_EQ(picked->col, c.expected->col);
        }
    }
}

}  // namespace
