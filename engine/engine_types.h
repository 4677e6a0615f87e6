#pragma once

#include <chrono>
#include <cstdint>

#include "core/register_set.h"
#include "core/value_matrix.h"

using EngineClock = std::chrono::steady_clock;

enum class MeasurementMode {
    Idle,           // no measurement runs
    Continuous,     // a cycle every update period until Stop
    SinglePending,  // one cycle after an update period, then idle
};

// Why work that needs the board did not get done.
enum class FailureCause {
    None,
    NoFrame,    // no complete frame came within the frame read's time limit
    BoardLost,  // the board was unplugged (or the transport failed for good)
    Cancelled,  // a Stop or a disconnection ended it
};

// What the engine reports to whoever shows its work, in the order it happened.
struct EngineEvent {
    enum class Kind {
        Connected,            // a connection attempt ended; connected tells whether a board was found
        Disconnected,         // the link was closed, by command or because the board was lost (cause)
        NotConnected,         // a command that needs the board came while none is connected
        Stopped,              // a Stop command was carried out
        FrameMeasured,        // a cycle used a new frame; frameCount is the count it shows
        NoFrame,              // a cycle got no frame within timeLimitMs; nothing was counted or shown
        CalibrationProgress,  // pass frames of the calibration are in
        CalibrationDone,      // the new baseline is in force
        CalibrationFailed,    // the old baseline is kept: cause, after pass frames, limit timeLimitMs
    };
    Kind kind = Kind::Connected;
    bool connected = false;
    int frameCount = 0;
    int pass = 0;
    int timeLimitMs = 0;
    FailureCause cause = FailureCause::None;
};

// The engine's state after its latest step, for the display.
struct EngineSnapshot {
    bool connected = false;
    MeasurementMode mode = MeasurementMode::Idle;
    bool calibrated = false;
    int nextFrameCount = 0;              // the count the next measured frame shows
    std::uint64_t framesMeasured = 0;    // cycles that used a new frame
    std::uint64_t registersGeneration = 0;  // of the register set the last cycle used
    RegisterSet registers;               // the register set the last cycle used
    ValueMatrix raw{};
    ValueMatrix display{};
    ValueMatrix baseline{};
    EngineClock::time_point frameReadAt{};  // when the last frame's final report was read
};
