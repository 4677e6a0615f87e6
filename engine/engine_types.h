#pragma once

#include <chrono>
#include <cstdint>

#include "core/frame_losses.h"
#include "core/processing.h"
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
    NoFrame,         // no complete frame came within the frame read's time limit
    TransferFailed,  // a read from the board failed (the board is still there)
    BoardLost,       // the board was unplugged (or the transport failed for good)
    Cancelled,       // a Stop or a disconnection ended it
};

// What the engine reports to whoever shows its work, in the order it happened.
struct EngineEvent {
    enum class Kind {
        Connected,            // a connection attempt ended; connected tells whether a board was found
        Disconnected,         // the link was closed, by command or because the board was lost (cause)
        NotConnected,         // a command that needs the board came while none is connected
        Started,              // a measurement started (mode); its first frame is on its way
        Stopped,              // a Stop command was carried out
        FrameMeasured,        // a cycle used a new frame; frameCount is the count it shows
        NoFrame,              // a cycle got no frame (cause: within timeLimitMs, or the read failed); nothing was counted or shown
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
    MeasurementMode mode = MeasurementMode::Idle;
    bool touched = false;  // CalibrationDone: a cell moved by more than noise allows during its frames
};

// One frame as a cycle measured and processed it: what a recording keeps of every frame.
struct MeasuredFrame {
    int frameCount = 0;                // the count the cycle showed for it
    EngineClock::time_point readAt{};  // when its final report was read
    RegisterSet registers;             // the settings it was measured and processed with
    std::uint64_t generation = 0;      // of that register set
    ValueMatrix raw{};
    ValueMatrix display{};
    ValueMatrix baseline{};            // the baseline it was processed with (zeros before the first)
    bool calibrated = false;           // a baseline was in use
    FrameLosses losses;                // counted up to this frame
    std::uint64_t sequence = 0;        // its place in the engine's frame history, from 1
};

// The engine's state after its latest step, for the display.
struct EngineSnapshot {
    bool connected = false;
    MeasurementMode mode = MeasurementMode::Idle;
    bool calibrated = false;
    int nextFrameCount = 0;              // the count the next measured frame shows
    std::uint64_t framesMeasured = 0;    // cycles that used a new frame
    std::uint64_t registersGeneration = 0;  // of the settings the shown frame was measured with
    RegisterSet registers;               // the settings the shown frame was measured and processed with
    ValueMatrix raw{};
    ValueMatrix display{};
    ValueMatrix baseline{};
    EngineClock::time_point frameReadAt{};  // when the last frame's final report was read
    FrameLosses losses;
};
