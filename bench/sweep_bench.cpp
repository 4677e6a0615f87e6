// Sweep time per setting against the frames per setting and the board's frame time: the engine on
// its own thread and the simulated board paced as the kit is (or unpaced, for the host's own cost).
// Each setting measures the settling frames and the frames per setting untouched, then again
// touched, so the board alone needs 2 x (settle + frames) frame times; "board_ms" states that.
// Then the default auto-tune on the paced board, the search as it is beside the uniform one it
// replaced: how long each takes and what each names, on a few seeds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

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

// The search before it measured coarse stages with fewer frames, left saturating settings early
// and measured its best candidates again: seven stages around the best so far, every setting with
// the same frames, no setting twice, PWRI searched last and alone.
AutoTuneResult UniformSearch(RegisterSweep& sweep, const RegisterSet& start, const std::atomic<bool>* cancel) {
    AutoTuneResult tune;
    RegisterSet best = start;
    for (int stage = 0; stage < 7; ++stage) {
        const int pco = std::clamp(best.PCO, kPcoSlider.min, kPcoSlider.max);
        const std::vector<SweepRange> stages[] = {
            {{SweepRegister::SINF, 0, 7, 1}, {SweepRegister::PCO, 0, 1024, 128}},
            {{SweepRegister::PCO, std::max(pco - 96, kPcoSlider.min), std::min(pco + 96, kPcoSlider.max), 16}},
            {{SweepRegister::GCO, 0, 7, 1}, {SweepRegister::DACREF, 0, 15, 5}},
            {{SweepRegister::SINA, 15, 63, 16}},
            {{SweepRegister::WAITCOL, 1, 12, 1}},
            {{SweepRegister::WAITROW, 0, 4, 1}},
            {{SweepRegister::PWRI, 0, 1, 1}},
        };
        std::vector<RegisterSet> fresh;
        for (const RegisterSet& registers : SweepSettings(best, stages[stage])) {
            const bool measured = std::any_of(tune.sweep.steps.begin(), tune.sweep.steps.end(),
                                              [&registers](const SweepStep& step) { return step.registers == registers; });
            if (!measured) fresh.push_back(registers);
        }
        const SweepResult part = sweep.Run(fresh, cancel);
        tune.sweep.steps.insert(tune.sweep.steps.end(), part.steps.begin(), part.steps.end());
        if (const std::optional<std::size_t> found = tune.sweep.Best()) best = tune.sweep.steps[*found].registers;
        if (part.EndedEarly()) return tune;
    }
    tune.best = tune.sweep.Best();
    return tune;
}

// The default auto-tune (64 frames per step, 3 settling frames, least rate 100, the default
// waits to start from) with the interference on, on the board paced as the kit; the search as it
// is (1) or the uniform one before it (0), on the given seed. The counters name the best setting.
void BM_AutoTune(benchmark::State& state) {
    const bool current = state.range(0) != 0;
    const auto seed = static_cast<std::uint64_t>(state.range(1));
    auto model = std::make_shared<TouchMatrixModel>(seed);
    model->SetInterference(true);
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(model, BoardPacing::RealTime));
    MeasurementEngine engine(bus, EngineThreading::OwnThread, FrameKeeping::EveryFrame);
    engine.Connect();
    HeldFingerTouch touch(model, Finger{4.0, 4.0, 1.0});
    SweepConfig config;
    config.minRate = 100.0;
    const std::atomic<bool> cancel{false};
    AutoTuneResult tune;
    for (auto _ : state) {
        RegisterSweep sweep(engine, EngineThreading::OwnThread, config, &touch);
        tune = current ? AutoTune(sweep, RegisterSet{}, &cancel) : UniformSearch(sweep, RegisterSet{}, &cancel);
        if (!tune.best) state.SkipWithError("no best setting");
    }
    if (!tune.best) return;
    const RegisterSet& best = tune.sweep.steps[*tune.best].registers;
    state.counters["settings"] = static_cast<double>(tune.sweep.steps.size());
    state.counters["SINF"] = best.SINF;
    state.counters["PCO"] = best.PCO;
    state.counters["GCO"] = best.GCO;
    state.counters["DACREF"] = best.DACREF;
    state.counters["SINA"] = best.SINA;
    state.counters["PWRI"] = best.PWRI;
    state.counters["WAITCOL"] = best.WAITCOL;
    state.counters["WAITROW"] = best.WAITROW;
    state.counters["worst_snr"] = tune.sweep.steps[*tune.best].worstSnr;
}
BENCHMARK(BM_AutoTune)
    ->ArgNames({"current", "seed"})
    ->ArgsProduct({{0, 1}, {1, 2, 3}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
