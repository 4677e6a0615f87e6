#include "sim/touch_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPanelCentre = 4.5;
// The largest squared distance of a cell from the panel's centre (a corner).
constexpr double kCornerDistance2 = 2.0 * kPanelCentre * kPanelCentre;

// Shape of the untouched panel (see the class comment).
constexpr double kBowlCentre = 0.05;
constexpr double kBowlDepth = 0.08;
constexpr double kColumnSlope = 0.025;
constexpr double kCellSpread = 0.03;

constexpr double kOffsetBase = 20.0;
constexpr double kOffsetPerDacref = 30.0;
constexpr int kBestPhase = 151;
constexpr double kPhaseSteps = 1024.0;

double Amplitude(int sina) { return (std::clamp(sina, 0, 63) + 1) / 64.0; }
double Gain(int gco) { return (std::clamp(gco, 0, 7) + 1) / 3.0; }
double Response(int sinf) { return (std::clamp(sinf, 0, 7) + 5) / 12.0; }
double Offset(int dacref) { return kOffsetBase + kOffsetPerDacref * std::clamp(dacref, 0, 15); }
double Phase(int pco) {
    // The phase register is 16 bits on the wire; the cosine makes any value meaningful.
    const double steps = static_cast<double>(pco) - kBestPhase;
    return 0.6 + 0.4 * std::cos(2.0 * std::numbers::pi * steps / kPhaseSteps);
}

double Signal(const BoardSettings& settings) {
    return TouchMatrixModel::kFullScale * Amplitude(settings.sina) * Gain(settings.gco) * Response(settings.sinf) *
           Phase(settings.pco);
}

bool InMatrix(int row, int col) { return row >= 0 && row < kMatrixSize && col >= 0 && col < kMatrixSize; }

}  // namespace

std::uint64_t SplitMix64::Next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double SplitMix64::NextUnit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

TouchMatrixModel::TouchMatrixModel(std::uint64_t seed) : m_noise(seed) {
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            const double dr = row - kPanelCentre;
            const double dc = col - kPanelCentre;
            const double bowl = kBowlCentre - kBowlDepth * (dr * dr + dc * dc) / kCornerDistance2;
            const double slope = kColumnSlope * dc / kPanelCentre;
            const double own = kCellSpread * (m_noise.NextUnit() - 0.5);
            m_cellFactor[static_cast<size_t>(row)][static_cast<size_t>(col)] = 1.0 + bowl + slope + own;
        }
    }
}

double TouchMatrixModel::UntouchedLevel(const BoardSettings& settings, int row, int col) const {
    if (!InMatrix(row, col)) return 0.0;
    return Offset(settings.dacref) + Signal(settings) * m_cellFactor[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

double TouchMatrixModel::Coverage(const FingerSet& fingers, int row, int col) {
    double coverage = 0.0;
    const int count = std::clamp(fingers.count, 0, FingerSet::kMaxFingers);
    for (int index = 0; index < count; ++index) {
        const Finger& finger = fingers.fingers[static_cast<size_t>(index)];
        if (!std::isfinite(finger.row) || !std::isfinite(finger.col) || !std::isfinite(finger.pressure)) continue;
        const double dr = row - finger.row;
        const double dc = col - finger.col;
        const double footprint = std::exp(-(dr * dr + dc * dc) / (2.0 * kFingerSigma * kFingerSigma));
        coverage += std::clamp(finger.pressure, 0.0, 1.0) * footprint;
    }
    return std::min(coverage, 1.0);
}

void TouchMatrixModel::MeasureLocked(const BoardSettings& settings, const FingerSet& fingers, ValueMatrix& cells) {
    const double offset = Offset(settings.dacref);
    const double signal = Signal(settings);
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            const double cellSignal = signal * m_cellFactor[static_cast<size_t>(row)][static_cast<size_t>(col)];
            const double touched = cellSignal * (1.0 - kTouchDepth * Coverage(fingers, row, col));
            // Two uniform draws give a triangular noise, most often near zero.
            const double noise = kNoiseCounts * (m_noise.NextUnit() + m_noise.NextUnit() - 1.0);
            const double value = std::clamp(offset + touched + noise, 0.0, static_cast<double>(kMaxValue));
            cells[static_cast<size_t>(row)][static_cast<size_t>(col)] = static_cast<int>(std::lround(value));
        }
    }
}

void TouchMatrixModel::MeasureWith(const BoardSettings& settings, const FingerSet& fingers, ValueMatrix& cells) {
    std::lock_guard lock(m_mutex);
    MeasureLocked(settings, fingers, cells);
}

void TouchMatrixModel::Measure(const BoardSettings& settings, double boardTimeSeconds, ValueMatrix& cells) {
    std::lock_guard lock(m_mutex);
    const FingerSet scripted = m_script.Next(boardTimeSeconds, m_manual);
    m_lastFingers = m_manual ? m_manualFingers : m_scriptEnabled && !m_scriptHeldOff ? scripted : FingerSet{};
    MeasureLocked(settings, m_lastFingers, cells);
}

void TouchMatrixModel::SetManualFingers(const FingerSet& fingers) {
    std::lock_guard lock(m_mutex);
    m_manual = true;
    m_manualFingers = fingers;
}

void TouchMatrixModel::ReleaseManualFingers() {
    std::lock_guard lock(m_mutex);
    m_manual = false;
    m_manualFingers = {};
    m_lastFingers = {};
}

bool TouchMatrixModel::ManualActive() const {
    std::lock_guard lock(m_mutex);
    return m_manual;
}

void TouchMatrixModel::SetScriptEnabled(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_scriptEnabled = enabled;
    if (!enabled && !m_manual) m_lastFingers = {};
}

void TouchMatrixModel::HoldScriptOff(bool heldOff) {
    std::lock_guard lock(m_mutex);
    m_scriptHeldOff = heldOff;
    if (heldOff && !m_manual) m_lastFingers = {};
}

bool TouchMatrixModel::ScriptEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_scriptEnabled;
}

FingerSet TouchMatrixModel::CurrentFingers() const {
    std::lock_guard lock(m_mutex);
    return m_manual ? m_manualFingers : m_lastFingers;
}
