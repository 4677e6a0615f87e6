#include "views/recent_noise.h"

#include <algorithm>
#include <cmath>

#include "core/touch.h"

namespace {

CellRange ScanRangeOf(const RegisterSet& r) { return ScanCells(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART); }

bool HasTouch(const MeasuredFrame& frame) {
    const RegisterSet& r = frame.registers;
    return LocateTouches(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, frame.display).count > 0;
}

}  // namespace

void RecentNoise::Add(const MeasuredFrame& frame) {
    if (!m_registers || frame.generation != m_generation || ScanRangeOf(frame.registers) != Range()) {
        StartAgain(frame);
    }
    m_calibrated = frame.calibrated;
    // Without a baseline the display values are raw values: at a low gain every cell would look
    // touched. No touch is looked for then, and every frame counts.
    const bool touched = frame.calibrated && HasTouch(frame);
    if (touched && MeasuringSignal()) TakeSignalFrame(frame.raw);
    if (touched && m_leaveOutTouched) {
        ++m_touchedLeftOut;
        return;
    }
    m_raw.push_back(frame.raw);
    while (m_raw.size() > static_cast<std::size_t>(m_frameCount)) m_raw.pop_front();
}

void RecentNoise::StartAgain(const MeasuredFrame& frame) {
    m_registers = frame.registers;
    m_generation = frame.generation;
    m_raw.clear();
    m_touchedLeftOut = 0;
    // A measured signal belongs to the settings it was measured with; a given one stays.
    if (m_signal && m_signal->measured) m_signal.reset();
    CancelSignalMeasurement();
}

void RecentNoise::SetFrameCount(int frames) {
    m_frameCount = std::clamp(frames, kFewestFrames, kMostFrames);
    while (m_raw.size() > static_cast<std::size_t>(m_frameCount)) m_raw.pop_front();
}

void RecentNoise::SetLeaveOutTouched(bool leaveOut) {
    if (leaveOut == m_leaveOutTouched) return;
    m_leaveOutTouched = leaveOut;
    m_raw.clear();
    m_touchedLeftOut = 0;
}

CellRange RecentNoise::Range() const { return m_registers ? ScanRangeOf(*m_registers) : CellRange{}; }

std::vector<CellStatistics::Cell> RecentNoise::Cells() const {
    if (!m_registers) return {};
    CellStatistics statistics(*m_registers);
    for (const ValueMatrix& raw : m_raw) statistics.Add(raw);
    return statistics.Cells();
}

void RecentNoise::SetGivenSignal(std::optional<double> counts) {
    if (counts) {
        m_signal = NoiseSignal{*counts, false};
    } else {
        m_signal.reset();
    }
}

bool RecentNoise::StartSignalMeasurement() {
    if (m_raw.empty()) return false;
    std::vector<double> means;
    for (const CellStatistics::Cell& cell : Cells()) means.push_back(cell.mean);
    m_untouchedMeans = std::move(means);
    m_touchedRaw.clear();
    return true;
}

void RecentNoise::CancelSignalMeasurement() {
    m_untouchedMeans.reset();
    m_touchedRaw.clear();
}

void RecentNoise::TakeSignalFrame(const ValueMatrix& raw) {
    m_touchedRaw.push_back(raw);
    if (m_touchedRaw.size() < static_cast<std::size_t>(kSignalFrames)) return;
    CellStatistics touched(*m_registers);
    for (const ValueMatrix& frame : m_touchedRaw) touched.Add(frame);
    const std::vector<CellStatistics::Cell> cells = touched.Cells();
    NoiseSignal signal{0.0, true};
    signal.frames = kSignalFrames;
    for (std::size_t i = 0; i < cells.size() && i < m_untouchedMeans->size(); ++i) {
        const double change = std::abs(cells[i].mean - (*m_untouchedMeans)[i]);
        if (i == 0 || change > signal.counts) {
            signal.counts = change;
            signal.row = cells[i].row;
            signal.col = cells[i].col;
        }
    }
    m_signal = signal;
    CancelSignalMeasurement();
}
