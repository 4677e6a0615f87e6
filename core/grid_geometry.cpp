#include "core/grid_geometry.h"

#include "core/cell_range.h"

namespace {

constexpr int kColumnPitch = 40;
constexpr int kDepthStep = 20;
constexpr int kFrontBaseline = 500;
constexpr int kLeftMargin = 20;
constexpr int kHeightDivisor = 4;

// A value of any int rises at most 2^29 px, so the baseline minus it stays in range.
int PointY(int baseline, int value) { return baseline - value / kHeightDivisor; }

// The baseline and left end of the row at a depth behind the front row.
int RowBaseline(int depth) { return kFrontBaseline - kDepthStep * depth; }
int NodeX(int col, int depth) { return kColumnPitch * col + kLeftMargin + kDepthStep * depth; }

}  // namespace

void BuildWireframe(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values,
                    Wireframe& out) {
    out.count = 0;
    const CellRange range = ScanCells(lastCol, lastRow, firstCol, firstRow);
    if (range.Empty()) return;
    const int depthCount = range.endRow - range.firstRow;
    for (int depth = 0; depth < depthCount; ++depth) {
        const int row = range.endRow - 1 - depth;
        const int baseline = RowBaseline(depth);
        for (int col = range.firstCol; col < range.endCol; ++col) {
            const int x = NodeX(col, depth);
            const int y = PointY(baseline, values[row][col]);
            if (col + 1 < range.endCol) {
                out.segments[out.count++] = {x, y, x + kColumnPitch, PointY(baseline, values[row][col + 1])};
            }
            if (depth + 1 < depthCount) {
                out.segments[out.count++] = {x, y, x + kDepthStep,
                                             PointY(baseline - kDepthStep, values[row - 1][col])};
            }
        }
    }
}

std::optional<GridCell> NearestGridNode(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values,
                                        int x, int y, int maxDistance) {
    const CellRange range = ScanCells(lastCol, lastRow, firstCol, firstRow);
    std::optional<GridCell> nearest;
    // In doubles: a node of a value near the int limits lies some 2^29 px away, and its squared
    // distance would overflow an int.
    const double farthestSquared = static_cast<double>(maxDistance) * maxDistance;
    double nearestSquared = 0;
    for (int row = range.firstRow; row < range.endRow; ++row) {
        const int depth = range.endRow - 1 - row;
        for (int col = range.firstCol; col < range.endCol; ++col) {
            const double dx = static_cast<double>(NodeX(col, depth)) - x;
            const double dy = static_cast<double>(PointY(RowBaseline(depth), values[row][col])) - y;
            const double squared = dx * dx + dy * dy;
            // Of nodes equally near, the first in the matrix.
            if (squared <= farthestSquared && (!nearest || squared < nearestSquared)) {
                nearestSquared = squared;
                nearest = GridCell{row, col};
            }
        }
    }
    return nearest;
}
