#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "controller/eval_controller.h"
#include "sweep/register_sweep.h"
#include "sweep/sweep_plan.h"

// What the Auto-tune window asks for: the given ranges on top of base, or the staged search
// (kAutoTuneSearch) starting from base.
struct TuneRequest {
    RegisterSet base;
    std::vector<SweepRange> ranges;
    bool automatic = false;
    SweepConfig config;
};

// What a sweep found; stageOf is filled by the staged search only.
struct TuneOutcome {
    SweepResult sweep;
    std::vector<std::size_t> stageOf;
};

// Runs a sweep on the controller's engine on a thread of its own, so that the window that asked
// stays responsive and the display keeps showing the engine's snapshots. The controller is only
// called on the caller's thread (Start and Finish); the sweep thread calls the engine, which needs
// a thread of its own (EngineThreading::OwnThread).
class TuneRunner {
public:
    explicit TuneRunner(EvalController& controller) : m_controller(controller) {}
    // Cancels a running sweep and waits for it.
    ~TuneRunner();
    TuneRunner(const TuneRunner&) = delete;
    TuneRunner& operator=(const TuneRunner&) = delete;

    // Starts the sweep; false when one runs already. progress is told after each setting and
    // finished once at the end, both on the sweep's thread; then the caller calls Finish on its
    // own thread. The touch source must live until Finish.
    bool Start(const TuneRequest& request, TouchSource* touch, SweepProgress progress, std::function<void()> finished);
    // Asks the sweep to end after the setting it measures; Finish then has the results so far.
    void Cancel() { m_cancel.store(true); }
    bool Running() const { return m_thread.joinable(); }
    // Waits for the sweep's end, hands the engine back to the controller and returns what was
    // measured; nothing when no sweep was started.
    std::optional<TuneOutcome> Finish();

private:
    EvalController& m_controller;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
    std::mutex m_mutex;
    TuneOutcome m_outcome;            // guarded by m_mutex
    std::uint64_t m_lastGeneration = 0;  // guarded by m_mutex
};
