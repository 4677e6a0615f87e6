#include "core/cell_range.h"

#include <algorithm>

#include "core/value_matrix.h"

namespace {

// Register values are arbitrary ints, so the 1-based to 0-based shift is done in 64 bits.
int ClampToMatrix(long long index) { return static_cast<int>(std::clamp<long long>(index, 0, kMatrixSize)); }

}  // namespace

CellRange ScanCells(int lastCol, int lastRow, int firstCol, int firstRow) {
    CellRange range;
    range.firstRow = ClampToMatrix(static_cast<long long>(firstRow) - 1);
    range.endRow = ClampToMatrix(lastRow);
    range.firstCol = ClampToMatrix(static_cast<long long>(firstCol) - 1);
    range.endCol = ClampToMatrix(lastCol);
    return range;
}

CellRange LeadingCells(int lastCol, int lastRow) { return ScanCells(lastCol, lastRow, 1, 1); }
