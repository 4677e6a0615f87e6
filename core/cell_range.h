#pragma once

// A rectangle of matrix cells as 0-based half-open bounds that always lie inside the 10 x 10
// matrix, whatever register values it was made from; empty when either extent is empty.
struct CellRange {
    int firstRow = 0;
    int endRow = 0;  // one past the last row
    int firstCol = 0;
    int endCol = 0;  // one past the last column

    bool Empty() const { return firstRow >= endRow || firstCol >= endCol; }
    bool operator==(const CellRange&) const = default;
};

// The scan range given 1-based and inclusive (last column, last row, first column, first row,
// the argument order of the display operations), limited to the matrix.
CellRange ScanCells(int lastCol, int lastRow, int firstCol, int firstRow);

// The rectangle that processing and calibration cover: rows 0..lastRow-1 and columns
// 0..lastCol-1 (it always starts at row 0 and column 0), limited to the matrix.
CellRange LeadingCells(int lastCol, int lastRow);
