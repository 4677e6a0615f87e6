/*
 * Count unpacks a frame into m_raw, and Process turns m_raw into m_display and hands out a
 * MeasuredFrame. Process must therefore follow its Count before another Count or
 * AddCalibrationFrame overwrites m_raw. Calibration gathers its passes in m_calibration and
 * touches the baseline in use at FinishCalibration. Nothing here locks, so callers must not
 * overlap calls.
 */
#include "engine/frame_processor.h"

#include <algorithm>
#include <utility>

#include "core/processing.h"

void FrameProcessor::KeepMeasuredFrames(bool keep) {
    m_keepMeasuredFrames = keep;
    if (!keep) m_measuredFrames.clear();
}

std::vector<MeasuredFrame> FrameProcessor::TakeMeasuredFrames() {
    std::vector<MeasuredFrame> frames;
    // The swap empties the member, so no frame is handed out twice.
    frames.swap(m_measuredFrames);
    return frames;
}

int FrameProcessor::Count(const FrameReports& frame, const RegisterSet& boardRegisters) {
    UnpackFrame(frame, boardRegisters, m_raw);
    const int count = m_frameCount;
    // The frame showing 99999999 is followed by one showing 0; m_framesMeasured keeps counting.
    m_frameCount = m_frameCount >= kMaxFrameCount ? 0 : m_frameCount + 1;
    ++m_framesMeasured;
    return count;
}

void FrameProcessor::Process(int frameCount, Clock::TimePoint readAt, const RegisterSet& settings,
                             std::uint64_t generation, const FrameLosses& losses) {
    const ProcessingParameters parameters{settings.thresh, settings.stretch, settings.filt};
    ProcessValues(m_raw, m_baseline, m_calibrated, parameters, settings.ROWEND, settings.COLEND, m_filterState,
                  m_display);
    m_registers = settings;
    m_generation = generation;
    m_readAt = readAt;
    // The fields ShowIn reads are already set; returning here saves copying the matrices when
    // nobody wants the frame.
    if (!m_keepMeasuredFrames && m_history == nullptr) return;
    MeasuredFrame frame;
    frame.frameCount = frameCount;
    frame.readAt = readAt;
    frame.registers = settings;
    frame.generation = generation;
    frame.raw = m_raw;
    frame.display = m_display;
    frame.baseline = m_baseline;
    frame.calibrated = m_calibrated;
    frame.losses = losses;
    // Add comes before the move, so the kept frame still has its contents and carries the
    // history's sequence number.
    if (m_history != nullptr) frame.sequence = m_history->Add(frame);
    if (m_keepMeasuredFrames) m_measuredFrames.push_back(std::move(frame));
}

void FrameProcessor::SetFrameCount(int count) { m_frameCount = std::clamp(count, 0, kMaxFrameCount); }

void FrameProcessor::BeginCalibration(const RegisterSet& settings) {
    // Starts from a copy of the present baseline with a fresh spread, discarding any calibration
    // left unfinished.
    m_calibration = Calibration{settings, m_baseline, CalibrationSpread{}};
}

void FrameProcessor::AddCalibrationFrame(int pass, const FrameReports& frame, const RegisterSet& boardRegisters) {
    const RegisterSet& r = m_calibration.settings;
    // Unpacking follows the registers the board measured with, while the row and column limits
    // below stay those the calibration began with.
    UnpackFrame(frame, boardRegisters, m_raw);
    AccumulateBaseline(pass, m_raw, r.ROWEND, r.COLEND, m_calibration.baseline);
    m_calibration.spread.Add(m_raw, r.ROWEND, r.COLEND);
}

bool FrameProcessor::FinishCalibration() {
    const RegisterSet& r = m_calibration.settings;
    // Until this copy, frames are processed with the old baseline, so an abandoned calibration
    // leaves it intact.
    m_baseline = m_calibration.baseline;
    m_calibrated = true;
    // The display filter starts where an untouched panel leaves it, without a warm-up.
    StartFilterAtUntouchedLevel(r.ROWEND, r.COLEND, m_filterState);
    return m_calibration.spread.Touched();
}

void FrameProcessor::ClearCalibration(const RegisterSet& settings) {
    // The filter state is left as it was, unlike in FinishCalibration.
    ClearBaseline(settings.ROWEND, settings.COLEND, m_baseline);
    m_calibrated = false;
}

void FrameProcessor::Restore(const ProcessingState& processing) {
    m_baseline = processing.baseline;
    m_calibrated = processing.calibrated;
    m_filterState = processing.filterState;
}

void FrameProcessor::ShowIn(EngineSnapshot& snapshot) const {
    snapshot.calibrated = m_calibrated;
    // This is the count the next frame will get, one past the last counted, or 0 after the wrap.
    snapshot.nextFrameCount = m_frameCount;
    snapshot.framesMeasured = m_framesMeasured;
    snapshot.registersGeneration = m_generation;
    snapshot.registers = m_registers;
    snapshot.raw = m_raw;
    snapshot.display = m_display;
    snapshot.baseline = m_baseline;
    snapshot.frameReadAt = m_readAt;
}
