// Sweep time per setting against the frames per setting and the board's frame time: the engine on
// its own thread and the simulated board paced as the kit is (or unpaced, for the host's own cost).
// Each setting measures the settling frames and the frames per setting untouched, then again
// touched, so the board alone needs 2 x (settle + frames) frame times; "board_ms" states that.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "core/frame_timing.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "sim/sweep_touch/held_finger_touch.h"
#include "sim/touch_model.h"
#include "sweep/register_sweep.h"

namespace {

// Arguments: frames per setting, WAITCOL (with WAITROW 0 over the whole matrix), paced (0 or 1).
void BM_SweepStep(benchmark::State& state) {
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    RegisterSet registers;
    registers.WAITCOL = static_cast<int>(state.range(1));
    registers.WAITROW = 0;
    const bool paced = state.range(2) != 0;

    auto model = std::make_shared<TouchMatrixModel>(5);
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(model, paced ? BoardPacing::RealTime : BoardPacing::None));
    MeasurementEngine engine(bus, EngineThreading::OwnThread, FrameKeeping::EveryFrame);
    engine.SetRegisters(registers, 0);
    engine.Connect();
    HeldFingerTouch touch(model, Finger{4.0, 4.0, 1.0});
    SweepConfig config;
    config.framesPerStep = frames;
    RegisterSweep sweep(engine, EngineThreading::OwnThread, config, &touch);
    const std::atomic<bool> cancel{false};
    // Two settings that differ, so that each step is a change of settings.
    RegisterSet other = registers;
    other.GCO = 3;

    for (auto _ : state) {
        const SweepResult result = sweep.Run({registers, other}, &cancel);
        if (result.steps.size() != 2) state.SkipWithError("the sweep ended early");
    }
    const double frameMs = 1000.0 / BoardFrameRate(registers);
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["frame_ms"] = frameMs;
    state.counters["board_ms"] = paced ? 2.0 * static_cast<double>(config.settleFrames + frames) * frameMs : 0.0;
    state.counters["step_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2.0,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                   benchmark::Counter::kIs1000);
}
BENCHMARK(BM_SweepStep)
    ->ArgNames({"frames", "waitcol", "paced"})
    ->ArgsProduct({{16, 64}, {0, 5, 25}, {1}})
    ->Args({64, 5, 0})
    ->Args({256, 5, 0})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
