/*
 * Runs a register sweep on its own thread between the controller's BeginSweep and EndSweep, both
 * called outside that thread. The sweep thread leaves its outcome and last generation under
 * m_mutex; Join waits for it and hands the generation back, and Finish gives out the outcome. A
 * thread that has ended still counts as running until it is joined.
 */
#include "controller/tune_runner.h"

#include <utility>

TuneRunner::~TuneRunner() { EndNow(); }

bool TuneRunner::Start(const TuneRequest& request, TouchSource* touch, SweepProgress progress,
                       std::function<void()> finished, SweepPhaseListener phase) {
    if (Running() || !m_controller.SweepRefusal().empty()) return false;
    m_cancel.store(false);
    {
        std::lock_guard lock(m_mutex);
        m_outcome.reset();
    }
    SweepConfig config = request.config;
    // The window takes the engine's events: the sweep only looks at its snapshot.
    config.outputTakenElsewhere = true;
    config.generationsAfter = m_controller.BeginSweep(&m_cancel, [this] { EndNow(); });
    std::shared_ptr<MeasurementEngine> engine = m_controller.SharedEngine();
    // The lambda's own shared pointer keeps the engine alive for as long as the sweep uses it.
    m_thread = std::thread([this, engine = std::move(engine), request, config, touch, progress = std::move(progress),
                            finished = std::move(finished), phase = std::move(phase)] {
        RegisterSweep sweep(*engine, EngineThreading::OwnThread, config, touch);
        sweep.SetPhaseListener(phase);
        TuneOutcome outcome;
        if (request.automatic) {
            AutoTuneResult tune = AutoTune(sweep, request.base, &m_cancel, progress);
            outcome.sweep = std::move(tune.sweep);
            outcome.stageOf = std::move(tune.stageOf);
        } else {
            outcome.sweep = sweep.Run(SweepSettings(request.base, request.ranges), &m_cancel, progress);
        }
        outcome.touchAsks = sweep.TouchAsks();
        {
            std::lock_guard lock(m_mutex);
            m_outcome = std::move(outcome);
            m_lastGeneration = sweep.LastGeneration();
        }
        // Called after the outcome is stored and the lock released, but still on the sweep's
        // thread: calling Finish from here would make the thread join itself.
        if (finished) finished();
    });
    return true;
}

void TuneRunner::Join() {
    if (!Running()) return;
    m_thread.join();
    std::uint64_t lastGeneration = 0;
    {
        std::lock_guard lock(m_mutex);
        lastGeneration = m_lastGeneration;
    }
    m_controller.EndSweep(lastGeneration);
}

void TuneRunner::EndNow() {
    if (!Running()) return;
    Cancel();
    Join();
}

std::optional<TuneOutcome> TuneRunner::Finish() {
    Join();
    std::lock_guard lock(m_mutex);
    std::optional<TuneOutcome> outcome = std::move(m_outcome);
    // A moved-from optional still holds a value, so without the reset a second Finish would return
    // an emptied outcome.
    m_outcome.reset();
    return outcome;
}
