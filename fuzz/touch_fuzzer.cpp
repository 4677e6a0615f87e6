// The touch locator with any matrix and any scan range.
// Input: last column, last row, first column, first row (ints), the matrix (100 ints), then a
// second matrix (100 ints) whose cells replace those outside the scan range.
// Checks: at most two touches; the result depends only on the cells inside the range; every
// touch lies within the range; the marker corner of any touch is computed without overflow.
#include <cstdint>

#include "core/touch.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const int lastCol = input.Int();
    const int lastRow = input.Int();
    const int firstCol = input.Int();
    const int firstRow = input.Int();
    const ValueMatrix values = input.Matrix();
    const ValueMatrix other = input.Matrix();

    const TouchResult result = LocateTouches(lastCol, lastRow, firstCol, firstRow, values);
    FUZZ_CHECK(result.count >= 0 && result.count <= 2);

    const Bounds range = Bounds::Of(firstRow, lastRow, firstCol, lastCol);
    ValueMatrix mixed = values;
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            if (!range.Contains(row, col)) mixed[row][col] = other[row][col];
        }
    }
    const TouchResult again = LocateTouches(lastCol, lastRow, firstCol, firstRow, mixed);
    FUZZ_CHECK(again.count == result.count);
    for (int i = 0; i < result.count; ++i) FUZZ_CHECK(again.points[i] == result.points[i]);

    for (int i = 0; i < result.count; ++i) {
        const TouchPoint& point = result.points[i];
        FUZZ_CHECK(point.x >= kTouchPixelsPerCell * range.firstCol);
        FUZZ_CHECK(point.x <= kTouchPixelsPerCell * (range.endCol - 1));
        FUZZ_CHECK(point.y >= kTouchPixelsPerCell * range.firstRow);
        FUZZ_CHECK(point.y <= kTouchPixelsPerCell * (range.endRow - 1));
        const TouchPoint corner = TouchMarkerCorner(point);
        FUZZ_CHECK(corner.x <= point.x && corner.y <= point.y);
    }
    return 0;
}
