#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "core/value_matrix.h"
#include "sim/finger_script.h"
#include "sim/interface_board.h"

// A small, fast generator whose output is the same on every platform and library (splitmix64).
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next();
    // Uniform in [0, 1).
    double NextUnit();

private:
    std::uint64_t m_state;
};

// The 10 x 10 touch matrix as the board's ASIC measures it, through the front end of SensorModel
// (see there for how every register acts).
//
// Each cell has a factor of about 0.93 .. 1.07 on the signal: a gentle bowl (the centre reads
// higher), a slope along the columns and a small part of its own fixed by the seed. The defaults
// (SINA 63, GCO 2, DACREF 2, SINF 7, PCO 151, WAITCOL 5, WAITROW 1, PWRI 1) read about 650 .. 750
// with a noise of about 3 counts at most: a reasonable setting, not the best one.
//
// A finger takes away part of a cell's signal: up to kTouchDepth of it under its centre at full
// pressure, falling off as a Gaussian of kFingerSigma cells, so a finger at a cell's centre lowers
// that cell by about 150 counts at the defaults and its four neighbours by a quarter of that. The
// touched signal goes through the same chain (crosstalk included) as the untouched one. Each
// frame adds to each cell a triangular noise of the cell's standard deviation, bounded by
// NoiseAmplitude, and values are limited to the ADC's 0 .. 1023.
//
// Measure takes its fingers from the finger script, or from the manual fingers while they are
// set (the Simulated Touch Matrix window sets them while a mouse button is down, the capture
// program to hold a finger on a cell; the script then stands still). The same seed and the same
// calls give the same frames. The finger state and the interference switch are guarded, so a
// window may set them while the board measures.
class TouchMatrixModel : public ValueSource {
public:
    static constexpr std::uint64_t kDefaultSeed = 0x3620;
    static constexpr double kTouchDepth = 0.25;
    static constexpr double kFingerSigma = 0.6;
    static constexpr int kMaxValue = 1023;

    explicit TouchMatrixModel(std::uint64_t seed = kDefaultSeed);

    void Measure(const BoardSettings& settings, double boardTimeSeconds, ValueMatrix& cells) override;

    // One frame with the given fingers, without the script; advances the noise.
    void MeasureWith(const BoardSettings& settings, const FingerSet& fingers, ValueMatrix& cells);

    // A cell's untouched level without noise (crosstalk included), before the limit to 0 .. 1023.
    double UntouchedLevel(const BoardSettings& settings, int row, int col) const;
    // The largest noise a frame adds to the cell (the triangular noise's bound).
    double NoiseAmplitude(const BoardSettings& settings, int row, int col) const;

    // An interfering source (a switched-mode supply, say) that raises the noise in two bands of SINF.
    void SetInterference(bool on);
    bool Interference() const;

    // How much of a cell's signal the fingers cover: 0 (untouched) .. 1.
    static double Coverage(const FingerSet& fingers, int row, int col);

    // Manual fingers: while set, they replace the script's, whose clock stands still.
    void SetManualFingers(const FingerSet& fingers);
    void ReleaseManualFingers();
    bool ManualActive() const;

    // The script may be switched off: the panel is then untouched unless a manual finger is down.
    void SetScriptEnabled(bool enabled);
    bool ScriptEnabled() const;

    // While held off, the script's fingers keep off the panel (its clock runs on), whatever
    // SetScriptEnabled says: the demo holds them off until a baseline is taken, so that a
    // calibration sees the untouched panel. Manual fingers still touch.
    void HoldScriptOff(bool heldOff);

    // The fingers of the last frame measured, or the manual fingers while they are set.
    FingerSet CurrentFingers() const;

private:
    mutable std::mutex m_mutex;
    std::array<std::array<double, kMatrixSize>, kMatrixSize> m_cellFactor{};  // fixed by the seed
    SplitMix64 m_noise;
    FingerScript m_script;
    bool m_manual = false;
    bool m_scriptEnabled = true;
    bool m_scriptHeldOff = false;
    bool m_interference = false;
    FingerSet m_manualFingers;
    FingerSet m_lastFingers;

    void MeasureLocked(const BoardSettings& settings, const FingerSet& fingers, ValueMatrix& cells);
    double CellFactor(int row, int col) const { return m_cellFactor[static_cast<size_t>(row)][static_cast<size_t>(col)]; }
};
