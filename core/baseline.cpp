#include "core/baseline.h"

#include "core/cell_range.h"

void AccumulateBaseline(int pass, const ValueMatrix& raw, int rowEnd, int colEnd, ValueMatrix& baseline) {
    const CellRange cells = LeadingCells(colEnd, rowEnd);
    for (int row = cells.firstRow; row < cells.endRow; ++row) {
        for (int col = cells.firstCol; col < cells.endCol; ++col) {
            if (pass <= 1) {
                baseline[row][col] = raw[row][col];
            } else {
                // 5 Z + M needs 64 bits; the quotient lies between Z and M, so it fits an int again.
                const long long sum = 5LL * baseline[row][col] + raw[row][col];
                baseline[row][col] = static_cast<int>(sum / 6);
            }
        }
    }
}

void ClearBaseline(int rowEnd, int colEnd, ValueMatrix& baseline) {
    const CellRange cells = LeadingCells(colEnd, rowEnd);
    for (int row = cells.firstRow; row < cells.endRow; ++row) {
        for (int col = cells.firstCol; col < cells.endCol; ++col) baseline[row][col] = 0;
    }
}
