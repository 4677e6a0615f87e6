#include "controller/tune_runner.h"

#include <utility>

TuneRunner::~TuneRunner() {
    if (!Running()) return;
    Cancel();
    Finish();
}

bool TuneRunner::Start(const TuneRequest& request, TouchSource* touch, SweepProgress progress,
                       std::function<void()> finished) {
    if (Running()) return false;
    m_cancel.store(false);
    SweepConfig config = request.config;
    config.outputTakenElsewhere = true;
    config.generationsAfter = m_controller.BeginSweep(&m_cancel);
    MeasurementEngine& engine = m_controller.Engine();
    m_thread = std::thread([this, &engine, request, config, touch, progress = std::move(progress),
                            finished = std::move(finished)] {
        RegisterSweep sweep(engine, EngineThreading::OwnThread, config, touch);
        TuneOutcome outcome;
        if (request.automatic) {
            AutoTuneResult tune = AutoTune(sweep, request.base, &m_cancel, progress);
            outcome.sweep = std::move(tune.sweep);
            outcome.stageOf = std::move(tune.stageOf);
        } else {
            outcome.sweep = sweep.Run(SweepSettings(request.base, request.ranges), &m_cancel, progress);
        }
        {
            std::lock_guard lock(m_mutex);
            m_outcome = std::move(outcome);
            m_lastGeneration = sweep.LastGeneration();
        }
        if (finished) finished();
    });
    return true;
}

std::optional<TuneOutcome> TuneRunner::Finish() {
    if (!Running()) return std::nullopt;
    m_thread.join();
    std::lock_guard lock(m_mutex);
    m_controller.EndSweep(m_lastGeneration);
    return std::move(m_outcome);
}
