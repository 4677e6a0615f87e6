/*
 * Turns raw cell values into display values through a recursive filter whose state the caller
 * keeps between frames. ProcessValues updates that state in place, so a second call for the same
 * frame advances the filter again. FilterStateBefore runs the calibrated step backwards and checks
 * its guesses with the same CalibratedStep, so a change to the step's formula must be matched in
 * the solving there.
 */
#include "core/processing.h"

#include <algorithm>

#include "core/cell_range.h"
#include "core/wide_int.h"

namespace {

constexpr int kCentre = kUntouchedDisplayLevel;

// Division in wide arithmetic truncates toward zero, as the 32-bit division does.
int CalibratedStep(WideInt raw, WideInt baseline, WideInt filtered, WideInt thresh, WideInt stretch,
                   WideInt depth) {
    const WideInt d = raw - baseline + kCentre;
    if (d > kCentre + thresh || d < kCentre - thresh) {
        // With raw 130, baseline 100, thresh 10, stretch 2, depth 4 and a state of 500, this gives
        // (1500 + 40 + 500) / 4 = 510.
        return SaturateToInt(((depth - 1) * filtered + (d - kCentre - thresh) * stretch + kCentre) / depth);
    }
    // Inside the band the state halves its distance to 500 whatever the depth: 540 becomes 520,
    // then 510.
    return SaturateToInt((filtered + kCentre) / 2);
}

}  // namespace

void StartFilterAtUntouchedLevel(int rowEnd, int colEnd, ValueMatrix& filterState) {
    // LeadingCells takes the column count first, the reverse of this function's order.
    const CellRange cells = LeadingCells(colEnd, rowEnd);
    for (int row = cells.firstRow; row < cells.endRow; ++row) {
        for (int col = cells.firstCol; col < cells.endCol; ++col) filterState[row][col] = kCentre;
    }
}

void ProcessValues(const ValueMatrix& raw, const ValueMatrix& baseline, bool calibrated,
                   const ProcessingParameters& parameters, int rowEnd, int colEnd,
                   ValueMatrix& filterState, ValueMatrix& display) {
    const CellRange cells = LeadingCells(colEnd, rowEnd);
    const WideInt thresh = parameters.thresh;
    const WideInt stretch = parameters.stretch;
    // Keeps the divisor at 1 or more; FilterStateBefore applies the same limit so that both use
    // the same depth.
    const WideInt depth = std::max(parameters.filt, 1);
    for (int row = cells.firstRow; row < cells.endRow; ++row) {
        for (int col = cells.firstCol; col < cells.endCol; ++col) {
            const WideInt m = raw[row][col];
            const WideInt z = baseline[row][col];
            int& state = filterState[row][col];
            if (calibrated) {
                // The stretched result is itself the filter state, whereas the other branch
                // filters unstretched values and applies the stretch only to the display.
                state = CalibratedStep(m, z, state, thresh, stretch, depth);
                display[row][col] = state;
            } else {
                state = SaturateToInt(((depth - 1) * state + m) / depth);
                const WideInt difference = state - z;
                const WideInt magnitude = difference < 0 ? -difference : difference;
                // A difference equal to thresh still shows the baseline: with baseline 0, thresh 5
                // and stretch 3, a state of 5 shows 0 and 6 shows 18.
                display[row][col] = magnitude > thresh ? SaturateToInt(z + difference * stretch) : baseline[row][col];
            }
        }
    }
}

ValueMatrix FilterStateBefore(const ValueMatrix& raw, const ValueMatrix& baseline, bool calibrated,
                              const ValueMatrix& display, const ProcessingParameters& parameters, int rowEnd,
                              int colEnd) {
    ValueMatrix state{};
    StartFilterAtUntouchedLevel(kMatrixSize, kMatrixSize, state);
    const CellRange cells = LeadingCells(colEnd, rowEnd);
    const WideInt thresh = parameters.thresh;
    const WideInt stretch = parameters.stretch;
    const WideInt depth = std::max(parameters.filt, 1);
    for (int row = cells.firstRow; row < cells.endRow; ++row) {
        for (int col = cells.firstCol; col < cells.endCol; ++col) {
            const WideInt m = raw[row][col];
            if (!calibrated) {
                state[row][col] = raw[row][col];
                continue;
            }
            const WideInt z = baseline[row][col];
            const WideInt target = display[row][col];
            // Inside the band the step halves the way to the untouched level: twice the target less
            // that level gives it. Outside, the step moves (depth - 1) / depth of the way from the
            // state: the state solved for, give or take the truncation. The first that gives the
            // target is taken.
            const WideInt y = (m - z - thresh) * stretch + kCentre;
            // Continuing the example of raw 130, y is 540 and a target of 510 gives (2040 - 540) /
            // 3 = 500. At depth 1 the step outside the band ignores the state, so the target
            // serves and the division by zero is avoided.
            const WideInt solved = depth > 1 ? (depth * target - y) / (depth - 1) : target;
            const WideInt candidates[] = {2 * target - kCentre, solved, solved - 1, solved + 1, solved - 2, solved + 2};
            for (const WideInt candidate : candidates) {
                const int start = SaturateToInt(candidate);
                if (CalibratedStep(m, z, start, thresh, stretch, depth) == target) {
                    state[row][col] = start;
                    break;
                }
            }
        }
    }
    return state;
}
