#pragma once

#include "sim/interface_board.h"

// How the simulated board's analogue front end turns the registers into counts: our own plausible
// model, made so that every register matters and tuning has real trade-offs. Not the chip's
// datasheet. All functions are pure; out-of-range register values are limited to the register's
// width first.
//
// A cell's signal (the part a finger takes away from) is
//     signal = kFullScale x Amplitude(SINA) x Gain(GCO) x Response(SINF) x Phase(PCO, SINF) x cellFactor
// and its untouched level is Offset(DACREF) + signal, plus crosstalk from the cell scanned before
// it. The reference DAC takes counts away (the offset falls as DACREF rises), so that more gain
// fits the ADC, whose values are limited to 0 .. 1023: too much gain saturates at the top, too
// much DACREF at the bottom (a touched cell first).
//
// Noise (standard deviations in counts at the ADC), added as independent parts:
//   - front end: kFrontEndNoise x Gain, times kLowPowerNoiseFactor with PWRI 0 (the low-current
//     front end has a narrower bandwidth: less noise, but it settles kLowPowerSettlingFactor
//     times slower);
//   - converter: kConverterNoise, whatever the gain (so gain helps until it saturates);
//   - settling: kSettlingNoise x Gain x Residual(wait) for a cell after a column switch,
//     kRowSettlingNoise x Gain x Residual(wait) for a row's first cell (switching the row
//     disturbs more), the front end not yet settled after the wait before the cell (WAITCOL,
//     plus WAITROW for a row's first cell);
//   - interference (when switched on): kInterferenceNoise[SINF] x Gain, in two bands of SINF.
// Crosstalk: a cell reads kCrosstalk x Residual(wait) of the signal difference to the cell
// scanned before it (the scan goes row by row, column by column within a row).
struct SensorModel {
    static constexpr double kFullScale = 620.0;
    static constexpr double kFrontEndNoise = 0.7;
    static constexpr double kConverterNoise = 1.0;
    static constexpr double kLowPowerNoiseFactor = 0.5;
    static constexpr double kLowPowerSettlingFactor = 2.0;
    static constexpr double kSettlingNoise = 8.0;
    static constexpr double kRowSettlingNoise = 24.0;
    static constexpr double kCrosstalk = 0.3;
    static constexpr double kSettlingMicroseconds = 15.0;  // time constant of the front end at PWRI 1
    // Interference per SINF when switched on: strong at the highest frequency, weaker next to it.
    static constexpr double kInterferenceNoise[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.5, 4.0};
    // The best PCO of each SINF: the phase delay of the front end grows as the frequency falls.
    static constexpr int kBestPhase[8] = {732, 649, 566, 483, 400, 317, 234, 151};

    static double Amplitude(int sina);                // (SINA + 1) / 64
    static double Gain(int gco);                      // (GCO + 1) / 3
    static double Response(int sinf);                 // (SINF + 1) / 8
    static int BestPhase(int sinf);
    // 1 at the best PCO of the SINF, down to 0.3 half a turn (512 steps) away.
    static double Phase(int pco, int sinf);
    static double Offset(int dacref);                 // 200 - 60 x DACREF counts
    // The signal of a cell whose factor is 1, before the offset.
    static double Signal(const BoardSettings& settings);
    // The front end's settling time constant: kSettlingMicroseconds, longer with PWRI 0.
    static double SettlingMicroseconds(int pwri);
    // The part of a disturbance left after waiting so many 10 us steps: exp(-t / settling time).
    static double Residual(long long waitSteps, int pwri);
    // The wait before a cell: WAITCOL, and WAITROW too for the first cell of a row.
    static long long WaitBefore(const BoardSettings& settings, bool firstOfRow);
    // The noise's standard deviation of a cell so settled.
    static double NoiseDeviation(const BoardSettings& settings, bool firstOfRow, bool interference);
};
