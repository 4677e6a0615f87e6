#pragma once

#include <array>

// A finger on the touch matrix, in cell coordinates: row downward and column to the right, a
// finger at (r, c) resting on the centre of cell [r][c]. Positions between cells are allowed.
struct Finger {
    double row = 0.0;
    double col = 0.0;
    double pressure = 0.0;  // 0 = lifted .. 1 = full contact

    bool operator==(const Finger&) const = default;
};

// The fingers on the panel at one moment: none, one or two.
struct FingerSet {
    static constexpr int kMaxFingers = 2;
    int count = 0;
    std::array<Finger, kMaxFingers> fingers{};

    void Add(const Finger& finger);
    bool operator==(const FingerSet&) const = default;
};

// What the demo board's fingers do when nobody touches the Simulated Touch Matrix window. The
// script runs on its own clock, which follows the board time of the frames measured:
// - every measuring session (the first frame, or a frame after the board stood idle) starts with
//   the panel untouched for a while, so that a calibration taken then sees no finger;
// - then, in a cycle of kCycleSeconds: a short pause, one finger gliding over the panel along a
//   Lissajous curve, another pause, then two fingers circling the panel's centre opposite each
//   other (the second lands a moment after the first), and a last pause;
// - while held (a manual finger is down), the script's clock stands still and it resumes where
//   it stopped.
// Everything is a function of the board times passed in, so a run is reproducible.
class FingerScript {
public:
    // Length of one cycle of the script, and the untouched time at the start of a session.
    static constexpr double kCycleSeconds = 12.0;
    static constexpr double kSessionRestSeconds = 1.3;
    // A gap between two frames longer than this, and than kIdleFactor times the gap before it,
    // means the board was idle (a slow update rate gives long but steady gaps).
    static constexpr double kIdleGapSeconds = 0.5;
    static constexpr double kIdleFactor = 3.0;

    // The fingers for a frame measured at boardTimeSeconds; held: a manual finger is down.
    FingerSet Next(double boardTimeSeconds, bool held);

    // The fingers at a time of the script's own clock (0 = start of a cycle, negative = the
    // untouched start of a session).
    static FingerSet At(double scriptSeconds);

    // The script's clock, for tests.
    double ScriptTime() const { return m_scriptTime; }

private:
    bool m_started = false;
    double m_lastBoardTime = 0.0;
    double m_lastGap = 0.0;
    double m_scriptTime = 0.0;
};
