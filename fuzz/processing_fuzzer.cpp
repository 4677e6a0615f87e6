// One tick's value processing with any int inputs.
// Input: the calibrated flag (byte), threshold, stretch, filter depth, last row, last column
// (ints), then the raw, baseline, filter-state and display matrices (100 ints each).
// Checks: only rows 0..last row-1 and columns 0..last column-1 inside the matrix change; wherever
// the processing in plain 32-bit arithmetic would not overflow, its result is exactly that.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/processing.h"
#include "fuzz_input.h"

namespace {

struct Cell {
    int filtered;
    int display;
};

// The processing of one cell in int arithmetic; nothing when a step overflows. A filter depth
// below 1 counts as 1.
std::optional<Cell> PlainProcessing(int m, int z, int b, int t, int s, int f, bool calibrated) {
    bool overflow = false;
    const auto add = [&](int x, int y) { int r; overflow |= __builtin_add_overflow(x, y, &r); return r; };
    const auto sub = [&](int x, int y) { int r; overflow |= __builtin_sub_overflow(x, y, &r); return r; };
    const auto mul = [&](int x, int y) { int r; overflow |= __builtin_mul_overflow(x, y, &r); return r; };
    f = std::max(f, 1);
    Cell cell{};
    if (calibrated) {
        const int d = add(sub(m, z), 500);
        if (d > add(500, t) || d < sub(500, t)) {
            cell.filtered = add(add(mul(f - 1, b), mul(sub(sub(d, 500), t), s)), 500) / f;
        } else {
            cell.filtered = add(b, 500) / 2;
        }
        cell.display = cell.filtered;
    } else {
        cell.filtered = add(mul(f - 1, b), m) / f;
        const int difference = sub(cell.filtered, z);
        if (difference == INT32_MIN) return std::nullopt;  // its magnitude is not an int
        cell.display = std::abs(difference) > t ? add(z, mul(difference, s)) : z;
    }
    if (overflow) return std::nullopt;
    return cell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const bool calibrated = input.Byte() & 1;
    ProcessingParameters parameters;
    parameters.thresh = input.Int();
    parameters.stretch = input.Int();
    parameters.filt = input.Int();
    const int rowEnd = input.Int();
    const int colEnd = input.Int();
    const ValueMatrix raw = input.Matrix();
    const ValueMatrix baseline = input.Matrix();
    const ValueMatrix filterBefore = input.Matrix();
    const ValueMatrix displayBefore = input.Matrix();

    ValueMatrix filterState = filterBefore;
    ValueMatrix display = displayBefore;
    ProcessValues(raw, baseline, calibrated, parameters, rowEnd, colEnd, filterState, display);

    const Bounds cells = Bounds::Of(1, rowEnd, 1, colEnd);
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            if (!cells.Contains(row, col)) {
                FUZZ_CHECK(filterState[row][col] == filterBefore[row][col]);
                FUZZ_CHECK(display[row][col] == displayBefore[row][col]);
                continue;
            }
            const std::optional<Cell> plain =
                PlainProcessing(raw[row][col], baseline[row][col], filterBefore[row][col], parameters.thresh,
                                parameters.stretch, parameters.filt, calibrated);
            if (!plain) continue;
            FUZZ_CHECK(filterState[row][col] == plain->filtered);
            FUZZ_CHECK(display[row][col] == plain->display);
        }
    }
    return 0;
}
