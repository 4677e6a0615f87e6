/*
 * Produces frames of cell values from register settings and fingers. Each cell's fixed factor and
 * finger coverage scale the signal from SensorModel; the level then gains offset and crosstalk,
 * and after that noise, before it is limited and rounded. One generator supplies first the cell
 * factors and then all frame noise, so the order of draws decides what a seed reproduces. The
 * public methods that read or change the finger state, the interference switch or the noise take
 * m_mutex, and MeasureLocked relies on its caller holding it.
 */
#include "sim/touch_model.h"

#include <algorithm>
#include <cmath>
#include "sim/sensor_model.h"

namespace {

constexpr double kPanelCentre = 4.5;
// The largest squared distance of a cell from the panel's centre (a corner).
constexpr double kCornerDistance2 = 2.0 * kPanelCentre * kPanelCentre;

// Shape of the untouched panel (see the class comment).
constexpr double kBowlCentre = 0.05;
constexpr double kBowlDepth = 0.08;
constexpr double kColumnSlope = 0.025;
constexpr double kCellSpread = 0.03;

// The triangular noise of two uniform draws has a sixth of its squared bound as variance.
const double kTriangularBound = std::sqrt(6.0);

bool InMatrix(int row, int col) { return row >= 0 && row < kMatrixSize && col >= 0 && col < kMatrixSize; }

// Brings the scan window's bounds into the matrix, so that the previous cell found from them is a
// valid index.
int MatrixIndex(int index) { return std::clamp(index, 0, kMatrixSize - 1); }

// Where a cell stands in the board's scan (row by row, column by column within a row): whether it
// opens a row, and the cell scanned just before it in the same frame, if any.
struct ScanPlace {
    bool firstOfRow = false;
    bool hasPrevious = false;
    int previousRow = 0;
    int previousCol = 0;
};

ScanPlace PlaceInScan(const BoardSettings& settings, int row, int col) {
    const int rowStart = MatrixIndex(settings.rowStart);
    const int rowEnd = MatrixIndex(settings.rowEnd);
    const int colStart = MatrixIndex(settings.colStart);
    const int colEnd = MatrixIndex(settings.colEnd);
    ScanPlace place;
    // A cell outside the scan window keeps the defaults: no crosstalk, and noise with the column
    // wait alone.
    if (row < rowStart || row > rowEnd || col < colStart || col > colEnd) return place;
    place.firstOfRow = col == colStart;
    if (col > colStart) {
        place = {false, true, row, col - 1};
    } else if (row > rowStart) {
        // A later row opens after the last scanned column of the row above: with columns 2..5 and
        // rows 0..3, cell (1,2) follows (0,5). The window's first cell, (0,2), opens a row but has
        // no previous cell in the frame.
        place = {true, true, row - 1, colEnd};
    }
    return place;
}

using SignalMatrix = std::array<std::array<double, kMatrixSize>, kMatrixSize>;

// A cell's level: its signal and what the previous cell's signal left in the unsettled front end.
double Level(const BoardSettings& settings, const SignalMatrix& signal, int row, int col) {
    const double own = signal[static_cast<size_t>(row)][static_cast<size_t>(col)];
    const ScanPlace place = PlaceInScan(settings, row, col);
    double crosstalk = 0.0;
    if (place.hasPrevious) {
        const double previous = signal[static_cast<size_t>(place.previousRow)][static_cast<size_t>(place.previousCol)];
        // Pulls the cell towards the one before it. With a previous signal of 600, an own signal
        // of 500 and no wait, the residual is 1 and the cell gains 0.3 x 100 = 30 counts; a wait
        // of 50 us at PWRI 1 leaves about 1 count.
        crosstalk = SensorModel::kCrosstalk * SensorModel::Residual(SensorModel::WaitBefore(settings, place.firstOfRow), settings.pwri) *
                    (previous - own);
    }
    return SensorModel::Offset(settings.dacref) + own + crosstalk;
}

}  // namespace

std::uint64_t SplitMix64::Next() {
    // The state only steps by a constant, with unsigned wrap-around intended; the mixing below
    // works on a copy and never feeds back into it.
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and 1.0 is never
// reached.
double SplitMix64::NextUnit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

TouchMatrixModel::TouchMatrixModel(std::uint64_t seed) : m_noise(seed) {
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            const double dr = row - kPanelCentre;
            const double dc = col - kPanelCentre;
            // The bowl runs from nearly +0.05 at the centre to -0.03 in a corner; the slope adds
            // up to 0.025 either way and the cell's own part up to 0.015.
            const double bowl = kBowlCentre - kBowlDepth * (dr * dr + dc * dc) / kCornerDistance2;
            const double slope = kColumnSlope * dc / kPanelCentre;
            // Takes one draw per cell in row order. Another loop order or an extra draw would
            // change both the panel and the later noise of a given seed.
            const double own = kCellSpread * (m_noise.NextUnit() - 0.5);
            m_cellFactor[static_cast<size_t>(row)][static_cast<size_t>(col)] = 1.0 + bowl + slope + own;
        }
    }
}

double TouchMatrixModel::UntouchedLevel(const BoardSettings& settings, int row, int col) const {
    if (!InMatrix(row, col)) return 0.0;
    const double signal = SensorModel::Signal(settings);
    SignalMatrix cells{};
    // The whole matrix is filled because Level also reads the previously scanned cell. No lock is
    // needed: the cell factors do not change after construction.
    for (int r = 0; r < kMatrixSize; ++r) {
        for (int c = 0; c < kMatrixSize; ++c) cells[static_cast<size_t>(r)][static_cast<size_t>(c)] = signal * CellFactor(r, c);
    }
    return Level(settings, cells, row, col);
}

double TouchMatrixModel::NoiseAmplitude(const BoardSettings& settings, int row, int col) const {
    if (!InMatrix(row, col)) return 0.0;
    const bool firstOfRow = PlaceInScan(settings, row, col).firstOfRow;
    // Interference() takes m_mutex, which is not recursive, so this method must not be called with
    // the lock held. MeasureLocked reads m_interference directly for that reason.
    return kTriangularBound * SensorModel::NoiseDeviation(settings, firstOfRow, Interference());
}

double TouchMatrixModel::Coverage(const FingerSet& fingers, int row, int col) {
    double coverage = 0.0;
    const int count = std::clamp(fingers.count, 0, FingerSet::kMaxFingers);
    for (int index = 0; index < count; ++index) {
        const Finger& finger = fingers.fingers[static_cast<size_t>(index)];
        // A NaN would spread through the sum into the cell's value, so such a finger is left out
        // whole.
        if (!std::isfinite(finger.row) || !std::isfinite(finger.col) || !std::isfinite(finger.pressure)) continue;
        const double dr = row - finger.row;
        const double dc = col - finger.col;
        // One cell from the finger's centre this is exp(-1 / 0.72), about 0.25; on the diagonal it
        // is about 0.06.
        const double footprint = std::exp(-(dr * dr + dc * dc) / (2.0 * kFingerSigma * kFingerSigma));
        coverage += std::clamp(finger.pressure, 0.0, 1.0) * footprint;
    }
    // Overlapping fingers add up, but a cell never loses more than kTouchDepth of its signal.
    return std::min(coverage, 1.0);
}

// The caller holds m_mutex. The touched signal of all cells is worked out before any level,
// because crosstalk needs the previous cell's signal with the fingers already on it.
void TouchMatrixModel::MeasureLocked(const BoardSettings& settings, const FingerSet& fingers, ValueMatrix& cells) {
    const double signal = SensorModel::Signal(settings);
    SignalMatrix touched{};
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            touched[static_cast<size_t>(row)][static_cast<size_t>(col)] =
                signal * CellFactor(row, col) * (1.0 - kTouchDepth * Coverage(fingers, row, col));
        }
    }
    // Each cell uses two draws, inside the scan window or not, so the generator advances equally
    // in every frame whatever the settings.
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            const bool firstOfRow = PlaceInScan(settings, row, col).firstOfRow;
            const double bound = kTriangularBound * SensorModel::NoiseDeviation(settings, firstOfRow, m_interference);
            // Two uniform draws give a triangular noise, most often near zero.
            const double noise = bound * (m_noise.NextUnit() + m_noise.NextUnit() - 1.0);
            // Noise is added before the limit, so a cell well above 1023 reads a steady 1023.
            const double value = std::clamp(Level(settings, touched, row, col) + noise, 0.0, static_cast<double>(kMaxValue));
            cells[static_cast<size_t>(row)][static_cast<size_t>(col)] = static_cast<int>(std::lround(value));
        }
    }
}

// Leaves the script and the last fingers alone, so CurrentFingers does not show the fingers given
// here.
void TouchMatrixModel::MeasureWith(const BoardSettings& settings, const FingerSet& fingers, ValueMatrix& cells) {
    std::lock_guard lock(m_mutex);
    MeasureLocked(settings, fingers, cells);
}

void TouchMatrixModel::Measure(const BoardSettings& settings, double boardTimeSeconds, ValueMatrix& cells) {
    std::lock_guard lock(m_mutex);
    // The script is asked on every frame, even when its fingers go unused, so that it keeps
    // following the board time while switched off or held off.
    const FingerSet scripted = m_script.Next(boardTimeSeconds, m_manual);
    // Manual fingers win over everything; the script's count only when it is both enabled and not
    // held off.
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
    // The last frame may have been measured with the manual fingers; without this CurrentFingers
    // would go on reporting them until the next Measure.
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
    // Manual fingers show at once, before any frame has been measured with them.
    return m_manual ? m_manualFingers : m_lastFingers;
}

void TouchMatrixModel::SetInterference(bool on) {
    std::lock_guard lock(m_mutex);
    m_interference = on;
}

bool TouchMatrixModel::Interference() const {
    std::lock_guard lock(m_mutex);
    return m_interference;
}
