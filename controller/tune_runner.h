#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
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
    std::size_t touchAsks = 0;  // how often the touch was asked for or asked to lift
};

// Runs a sweep on the controller's engine on a thread of its own, so that the window that asked
// stays responsive and the display keeps showing the engine's snapshots. The controller is only
// called on the caller's thread; the sweep thread calls the engine (EngineThreading::OwnThread),
// which it shares, so that the engine cannot go under it. Any command of the controller's ends
// the sweep and waits for it first (EndNow); the outcome then waits for Finish.
class TuneRunner {
public:
    explicit TuneRunner(EvalController& controller) : m_controller(controller) {}
    // Cancels a running sweep and waits for it.
    ~TuneRunner();
    TuneRunner(const TuneRunner&) = delete;
    TuneRunner& operator=(const TuneRunner&) = delete;

    // Starts the sweep; false when one runs already or the controller refuses a sweep now
    // (EvalController::SweepRefusal). progress and phase are told on the sweep's thread, finished
    // once at its end; then the caller calls Finish on its own thread. The touch source must live
    // until Finish.
    bool Start(const TuneRequest& request, TouchSource* touch, SweepProgress progress, std::function<void()> finished,
               SweepPhaseListener phase = {});
    // Asks the sweep to end within a poll interval, a pending touch prompt included (it watches
    // CancelFlag); Finish then has the results so far.
    void Cancel() { m_cancel.store(true); }
    const std::atomic<bool>* CancelFlag() const { return &m_cancel; }
    bool Running() const { return m_thread.joinable(); }
    // Ends the sweep now: cancels it, waits for its thread and hands the engine back to the
    // controller. The outcome waits for Finish.
    void EndNow();
    // Ends the sweep if it runs (waiting for it) and returns what was measured, once; nothing when
    // no sweep was started since the last Finish.
    std::optional<TuneOutcome> Finish();

private:
    // Joins the sweep's thread and hands the engine back; the outcome is kept for Finish.
    void Join();

    EvalController& m_controller;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::optional<TuneOutcome> m_outcome;  // guarded by m_mutex
    std::uint64_t m_lastGeneration = 0;    // guarded by m_mutex
};
