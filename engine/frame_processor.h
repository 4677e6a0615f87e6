#pragma once

#include <cstdint>
#include <vector>

#include "core/baseline.h"
#include "core/clock.h"
#include "core/frame_losses.h"
#include "core/processing.h"
#include "core/register_set.h"
#include "core/report.h"
#include "core/value_matrix.h"
#include "engine/engine_types.h"
#include "engine/frame_history.h"

// Turns the board's frames into the values shown: unpacks and counts each frame, processes it
// with the baseline and the display filter, and hands it to the history and, when every frame is
// kept, to whoever takes the measured frames. A calibration builds a new baseline beside the one
// in use, which it replaces only whole.
class FrameProcessor {
public:
    // The tick counter runs through eight digits and starts again.
    static constexpr int kMaxFrameCount = 99999999;

    // Every measured frame is also added to this history.
    void SetHistory(FrameHistory* history) { m_history = history; }
    // While set, every measured frame is kept for TakeMeasuredFrames; cleared, those kept go.
    void KeepMeasuredFrames(bool keep);
    // Frames measured since the last call, oldest first.
    std::vector<MeasuredFrame> TakeMeasuredFrames();

    // Unpacks and counts a frame the board measured with boardRegisters; returns the count it shows.
    int Count(const FrameReports& frame, const RegisterSet& boardRegisters);
    // Processes the frame counted last as the settings of the given generation say.
    void Process(int frameCount, Clock::TimePoint readAt, const RegisterSet& settings, std::uint64_t generation,
                 const FrameLosses& losses);
    void SetFrameCount(int count);

    // A calibration with these settings begins: its passes' frames build a new baseline.
    void BeginCalibration(const RegisterSet& settings);
    // The frame of a pass (from 1), measured with boardRegisters.
    void AddCalibrationFrame(int pass, const FrameReports& frame, const RegisterSet& boardRegisters);
    // Every pass is in: the new baseline is in force. Returns whether a cell moved by more than
    // noise allows during the passes.
    bool FinishCalibration();
    void ClearCalibration(const RegisterSet& settings);
    // Frames from the next one on are processed with this baseline and filter state.
    void Restore(const ProcessingState& processing);

    // Fills in the snapshot's frame: values, baseline, settings and counts.
    void ShowIn(EngineSnapshot& snapshot) const;

private:
    FrameHistory* m_history = nullptr;
    bool m_keepMeasuredFrames = false;
    std::vector<MeasuredFrame> m_measuredFrames;

    int m_frameCount = 0;  // the count the next frame shows
    std::uint64_t m_framesMeasured = 0;
    ValueMatrix m_raw{};
    ValueMatrix m_display{};
    ValueMatrix m_filterState{};
    ValueMatrix m_baseline{};
    bool m_calibrated = false;
    // The frame shown last.
    RegisterSet m_registers;
    std::uint64_t m_generation = 0;
    Clock::TimePoint m_readAt{};

    // The calibration under way.
    struct Calibration {
        RegisterSet settings;
        ValueMatrix baseline{};
        CalibrationSpread spread;
    };
    Calibration m_calibration;
};
