/*
 * Computes the simulated front end's signal, offset and noise from the board's registers. The
 * signal is a product of separate register factors, while the noise follows a chain from the wait
 * before a cell, through the settling time, to the disturbance still left. No state is kept, so
 * calls may come in any order.
 */
#include "sim/sensor_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/frame_timing.h"

namespace {

constexpr double kOffsetBase = 200.0;
constexpr double kOffsetPerDacref = 60.0;
constexpr double kPhaseSteps = 1024.0;
constexpr double kPhaseFloor = 0.3;

int Sinf(int sinf) { return std::clamp(sinf, 0, 7); }

}  // namespace

double SensorModel::Amplitude(int sina) { return (std::clamp(sina, 0, 63) + 1) / 64.0; }

double SensorModel::Gain(int gco) { return (std::clamp(gco, 0, 7) + 1) / 3.0; }

double SensorModel::Response(int sinf) { return (Sinf(sinf) + 1) / 8.0; }

int SensorModel::BestPhase(int sinf) { return kBestPhase[Sinf(sinf)]; }

double SensorModel::Phase(int pco, int sinf) {
    // The phase register is 16 bits on the wire; the cosine makes any value meaningful.
    const double steps = static_cast<double>(pco) - BestPhase(sinf);
    // With SINF 7 the best PCO is 151: there match is 1. At 407, a quarter turn away, match is 0.5
    // and the phase factor 0.3 + 0.7 x 0.125 = 0.3875; at 663 it is 0.3.
    const double match = (1.0 + std::cos(2.0 * std::numbers::pi * steps / kPhaseSteps)) / 2.0;
    // A cubed match makes the loss felt within a few tens of steps, as a tuned circuit's would.
    return kPhaseFloor + (1.0 - kPhaseFloor) * match * match * match;
}

// May go negative: DACREF 2 gives 80 counts, DACREF 4 gives -40. The limit to the ADC's range
// comes later, once signal and noise are added.
double SensorModel::Offset(int dacref) { return kOffsetBase - kOffsetPerDacref * std::clamp(dacref, 0, 15); }

double SensorModel::Signal(const BoardSettings& settings) {
    return kFullScale * Amplitude(settings.sina) * Gain(settings.gco) * Response(settings.sinf) *
           Phase(settings.pco, settings.sinf);
}

double SensorModel::SettlingMicroseconds(int pwri) {
    return pwri == 0 ? kSettlingMicroseconds * kLowPowerSettlingFactor : kSettlingMicroseconds;
}

double SensorModel::Residual(long long waitSteps, int pwri) {
    // A negative wait counts as none, so the residual never exceeds 1.
    const double micros = static_cast<double>(std::max(waitSteps, 0LL)) * static_cast<double>(kWaitStepMicroseconds);
    return std::exp(-micros / SettlingMicroseconds(pwri));
}

long long SensorModel::WaitBefore(const BoardSettings& settings, bool firstOfRow) {
    // The board takes 12 bits of each wait.
    const long long col = std::clamp(settings.waitCol, 0, 4095);
    const long long row = std::clamp(settings.waitRow, 0, 4095);
    return firstOfRow ? col + row : col;
}

double SensorModel::NoiseDeviation(const BoardSettings& settings, bool firstOfRow, bool interference) {
    const double gain = Gain(settings.gco);
    const double frontEnd = kFrontEndNoise * gain * (settings.pwri == 0 ? kLowPowerNoiseFactor : 1.0);
    const double disturbance = firstOfRow ? kRowSettlingNoise : kSettlingNoise;
    const double settling = disturbance * gain * Residual(WaitBefore(settings, firstOfRow), settings.pwri);
    const double hum = interference ? kInterferenceNoise[Sinf(settings.sinf)] * gain : 0.0;
    // Independent parts add as squares, so the largest dominates: parts of 0.7, 1.0 and 0.3 give
    // about 1.26, and a hum of 4 raises that to about 4.2.
    return std::sqrt(frontEnd * frontEnd + kConverterNoise * kConverterNoise + settling * settling + hum * hum);
}
