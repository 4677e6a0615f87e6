// Baseline averaging and clearing with any int inputs.
// Input: last row, last column (ints), the starting baseline (100 ints), then up to twenty raw
// frames (100 ints each) folded in as passes 1, 2, ...
// Checks: only rows 0..last row-1 and columns 0..last column-1 inside the matrix change; pass 1
// takes the raw values; every later pass lands between the old baseline and the raw value and,
// where 5 Z + M fits an int, is exactly (5 Z + M) / 6; clearing zeroes the same cells only.
#include <algorithm>
#include <cstdint>

#include "core/baseline.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const int rowEnd = input.Int();
    const int colEnd = input.Int();
    ValueMatrix baseline = input.Matrix();
    const Bounds cells = Bounds::Of(1, rowEnd, 1, colEnd);

    for (int pass = 1; pass <= kCalibrationPasses && !input.AtEnd(); ++pass) {
        const ValueMatrix raw = input.Matrix();
        const ValueMatrix before = baseline;
        AccumulateBaseline(pass, raw, rowEnd, colEnd, baseline);
        for (int row = 0; row < kMatrixSize; ++row) {
            for (int col = 0; col < kMatrixSize; ++col) {
                const int z = before[row][col], m = raw[row][col], now = baseline[row][col];
                if (!cells.Contains(row, col)) {
                    FUZZ_CHECK(now == z);
                } else if (pass == 1) {
                    FUZZ_CHECK(now == m);
                } else {
                    FUZZ_CHECK(now >= std::min(z, m) && now <= std::max(z, m));
                    int fiveZ, sum;
                    if (!__builtin_mul_overflow(5, z, &fiveZ) && !__builtin_add_overflow(fiveZ, m, &sum))
                        FUZZ_CHECK(now == sum / 6);
                }
            }
        }
    }

    const ValueMatrix before = baseline;
    ClearBaseline(rowEnd, colEnd, baseline);
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col)
            FUZZ_CHECK(baseline[row][col] == (cells.Contains(row, col) ? 0 : before[row][col]));
    }
    return 0;
}
