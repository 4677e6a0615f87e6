// Costs of the per-tick computations on a full 10 x 10 scan range.
#include <benchmark/benchmark.h>

#include "core/baseline.h"
#include "core/grid_geometry.h"
#include "core/processing.h"
#include "core/register_set.h"
#include "core/report.h"
#include "core/touch.h"
#include "core/value_matrix.h"

namespace {

// Times six core computations separately with Google Benchmark. Each benchmark builds its inputs
// before the loop over state, so that setup stays out of the measured time. DoNotOptimize, with
// ClobberMemory where a result is written into an outer variable, keeps the compiler from dropping
// work whose result nobody reads. Three of the benchmarks share one fixed pattern that wraps at
// 1024, e.g. row 9, column 5 gives 873 + 155 = 1028, stored as 4.
ValueMatrix Ramp() {
    ValueMatrix values{};
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) values[row][col] = (row * 97 + col * 31) % 1024;
    }
    return values;
}

void BM_UnpackFrame(benchmark::State& state) {
    FrameReports reports{};
    for (auto& report : reports) {
        // The cast keeps the low eight bits: i = 37 would give 259, stored as 3.
        for (int i = 0; i < kReportSize; ++i) report[i] = static_cast<unsigned char>(i * 7);
    }
    const RegisterSet registers;
    ValueMatrix raw{};
    for (auto _ : state) {
        UnpackFrame(reports, registers, raw);
        benchmark::DoNotOptimize(raw);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UnpackFrame);

void BM_ProcessValues(benchmark::State& state) {
    const bool calibrated = state.range(0) != 0;
    const ValueMatrix raw = Ramp();
    ValueMatrix baseline{};
    // A level inside the ramp's range, so raw cells lie on both sides of it: 0 at [0][0], 997 at
    // [9][4].
    for (auto& row : baseline) row.fill(480);
    const ProcessingParameters parameters{10, 2, 4};
    // Outside the loop, so the filter state carries over from one iteration to the next.
    ValueMatrix filterState{};
    ValueMatrix display{};
    for (auto _ : state) {
        ProcessValues(raw, baseline, calibrated, parameters, kMatrixSize, kMatrixSize, filterState, display);
        benchmark::DoNotOptimize(display);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProcessValues)->ArgName("calibrated")->Arg(0)->Arg(1);

void BM_AccumulateBaseline(benchmark::State& state) {
    const ValueMatrix raw = Ramp();
    ValueMatrix baseline = raw;
    for (auto _ : state) {
        AccumulateBaseline(2, raw, kMatrixSize, kMatrixSize, baseline);
        benchmark::DoNotOptimize(baseline);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AccumulateBaseline);

void BM_LocateTouches(benchmark::State& state) {
    ValueMatrix values{};
    for (auto& row : values) row.fill(kNeutralLevel);
    // Two pairs of neighbouring cells away from the neutral level, one pair along a row and one
    // along a column.
    values[2][2] = 250;
    values[2][3] = 400;
    values[7][6] = 280;
    values[6][6] = 420;
    for (auto _ : state) {
        TouchResult result = LocateTouches(kMatrixSize, kMatrixSize, 1, 1, values);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_LocateTouches);

void BM_BuildWireframe(benchmark::State& state) {
    const ValueMatrix values = Ramp();
    Wireframe wireframe;
    for (auto _ : state) {
        BuildWireframe(kMatrixSize, kMatrixSize, 1, 1, values, wireframe);
        benchmark::DoNotOptimize(wireframe);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildWireframe);

void BM_EncodeConfiguration(benchmark::State& state) {
    const RegisterSet registers;
    OutputReport report{};
    int run = 0;
    for (auto _ : state) {
        EncodeConfiguration(registers, run, report);
        // Alternates 0 and 1, so successive iterations encode different input.
        run ^= 1;
        benchmark::DoNotOptimize(report);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EncodeConfiguration);

}  // namespace
