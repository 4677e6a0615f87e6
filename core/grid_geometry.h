#pragma once

#include <array>
#include <optional>

#include "core/value_matrix.h"

// One straight line of the wireframe, in window pixels.
struct Segment {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool operator==(const Segment&) const = default;
};

// At most 10 rows of 9 row lines and 9 row gaps of 10 depth lines.
inline constexpr int kMaxWireframeSegments = 2 * kMatrixSize * (kMatrixSize - 1);

// The lines of the pseudo-3-D wireframe, in drawing order.
struct Wireframe {
    std::array<Segment, kMaxWireframeSegments> segments{};
    int count = 0;
};

// Builds the wireframe of the scan range (1-based, inclusive, in the display operations' argument
// order): the last row of the range in front on baseline y = 500, each row behind it 20 px right
// and 20 px up, columns 40 px apart from x = 20, heights value / 4 above the row's baseline.
// The range is limited to the matrix; an empty range gives no lines.
void BuildWireframe(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values,
                    Wireframe& out);

// A cell of the matrix, 0-based.
struct GridCell {
    int row = 0;
    int col = 0;
    bool operator==(const GridCell&) const = default;
};

// The cell of the scan range (arguments as for BuildWireframe) whose node in the wireframe, where
// its lines meet at the height of its value, lies nearest the point (x, y) in the wireframe's
// pixels; none when the range is empty or every node lies farther than maxDistance pixels.
std::optional<GridCell> NearestGridNode(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values,
                                        int x, int y, int maxDistance);
