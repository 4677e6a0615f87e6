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

}  // namespace

void BuildWireframe(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values,
                    Wireframe& out) {
    out.count = 0;
    const CellRange range = ScanCells(lastCol, lastRow, firstCol, firstRow);
    if (range.Empty()) return;
    const int depthCount = range.endRow - range.firstRow;
    for (int depth = 0; depth < depthCount; ++depth) {
        const int row = range.endRow - 1 - depth;
        const int baseline = kFrontBaseline - kDepthStep * depth;
        for (int col = range.firstCol; col < range.endCol; ++col) {
            const int x = kColumnPitch * col + kLeftMargin + kDepthStep * depth;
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
