#pragma once

#include <cstdint>
#include <string>

#include "core/register_set.h"
#include "core/value_matrix.h"
#include "engine/engine_types.h"

// What the main window shows of the measurement, apart from the values: the connection, the
// mode, the three status fields and the calibration's progress. The window compares it with what
// it shows and writes only what changed.
struct ViewState {
    bool connected = false;
    MeasurementMode mode = MeasurementMode::Idle;
    bool calibrated = false;
    int calibrationPass = -1;  // frames of a running calibration that are in; -1 when none runs
    int nextFrameCount = 0;    // the count the next measured frame shows
    // Status fields: 0 the link to the board, 1 the measurement, 2 the baseline in use.
    std::string statusFields[3];
    // Field 1 changes with every frame: shown at the display's pace rather than at once.
    bool measurementFieldPaced = false;
    // Frames are being recorded into a file; field 0 then tells how many and how big it is.
    bool recording = false;

    bool operator==(const ViewState&) const = default;
};

// Values to show and the settings they were measured with; the range places them in their cells.
struct DisplayUpdate {
    RegisterSet registers;
    std::uint64_t generation = 0;
    ValueMatrix raw{};
    ValueMatrix display{};
    ValueMatrix baseline{};
};

// A message for the user, shown one at a time in the order raised.
struct Alert {
    enum class Level { Error, Warning };
    Level level = Level::Error;
    std::string caption;
    std::string message;

    bool operator==(const Alert&) const = default;
};
