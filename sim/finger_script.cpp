#include "sim/finger_script.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kPanelCentre = 4.5;

// The phases of one cycle, in seconds from its start.
constexpr double kGlideStart = 0.7;
constexpr double kGlideEnd = 7.3;
constexpr double kPairStart = 7.9;
constexpr double kSecondLands = 8.4;
constexpr double kPairEnd = 11.3;

// A finger takes this long to land or lift.
constexpr double kRampSeconds = 0.15;

// The gliding finger: a 2:3 Lissajous curve that spans the panel from border cell to border cell.
constexpr double kGlideAmplitude = 3.6;
constexpr double kGlideRowPeriod = 5.5;
constexpr double kGlideColPeriod = 8.25;
constexpr double kGlidePhase = 0.4;

// The pair: opposite each other through the panel's centre, 3 cells from it, so they are always
// at least 4 cells apart in row or column; they turn by a little over half a circle.
constexpr double kPairRadius = 3.0;
constexpr double kPairTurnPeriod = 6.0;
constexpr double kPairStartAngle = 0.6;

double Smoothstep(double x) {
    const double t = std::clamp(x, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Contact of a finger that is down from start to end: rises and falls over kRampSeconds.
double Contact(double t, double start, double end) {
    if (t < start || t >= end) return 0.0;
    return std::min(Smoothstep((t - start) / kRampSeconds), Smoothstep((end - t) / kRampSeconds));
}

}  // namespace

void FingerSet::Add(const Finger& finger) {
    if (count < kMaxFingers) fingers[static_cast<size_t>(count++)] = finger;
}

FingerSet FingerScript::At(double scriptSeconds) {
    FingerSet set;
    if (!(scriptSeconds >= 0.0) || !std::isfinite(scriptSeconds)) return set;
    const double t = std::fmod(scriptSeconds, kCycleSeconds);

    if (const double contact = Contact(t, kGlideStart, kGlideEnd); contact > 0.0) {
        // A light wobble of the pressure, as a real finger has.
        const double pressure = contact * (0.92 + 0.08 * std::sin(kTwoPi * t / 1.7));
        set.Add({kPanelCentre + kGlideAmplitude * std::sin(kTwoPi * t / kGlideRowPeriod + kGlidePhase),
                 kPanelCentre + kGlideAmplitude * std::sin(kTwoPi * t / kGlideColPeriod), pressure});
        return set;
    }

    const double angle = kPairStartAngle + kTwoPi * (t - kPairStart) / kPairTurnPeriod;
    const double rowOffset = kPairRadius * std::sin(angle);
    const double colOffset = kPairRadius * std::cos(angle);
    if (const double first = Contact(t, kPairStart, kPairEnd); first > 0.0) {
        set.Add({kPanelCentre + rowOffset, kPanelCentre + colOffset, first});
    }
    if (const double second = Contact(t, kSecondLands, kPairEnd); second > 0.0) {
        set.Add({kPanelCentre - rowOffset, kPanelCentre - colOffset, second});
    }
    return set;
}

FingerSet FingerScript::Next(double boardTimeSeconds, bool held) {
    const double gap = std::isfinite(boardTimeSeconds) ? std::max(boardTimeSeconds - m_lastBoardTime, 0.0) : 0.0;
    const bool idleBefore = !m_started || (gap > kIdleGapSeconds && gap > kIdleFactor * m_lastGap);
    if (idleBefore) {
        m_scriptTime = -kSessionRestSeconds;
    } else if (!held) {
        m_scriptTime += gap;
    }
    // Keep the clock within one cycle so that its precision never wears down.
    if (m_scriptTime >= kCycleSeconds) m_scriptTime = std::fmod(m_scriptTime, kCycleSeconds);
    m_started = true;
    m_lastGap = gap;
    if (std::isfinite(boardTimeSeconds)) m_lastBoardTime = boardTimeSeconds;
    return At(m_scriptTime);
}
