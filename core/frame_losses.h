#pragma once

#include <cstdint>

// Frames the board sent that a running measurement lost. The board numbers nothing, so these are
// the losses the host can see; they are counted only while a measurement runs.
struct FrameLosses {
    std::uint64_t staleReports = 0;        // reports skipped where a frame start was expected
    std::uint64_t partialFrames = 0;       // frames begun whose other reports never came
    std::uint64_t queueOverflows = 0;      // the host's queue filled for longer than the board takes to fill it: reports were lost
    std::uint64_t supersededFrames = 0;    // complete frames a newer one replaced before a cycle used them
    std::uint64_t untakenFrames = 0;       // frames measured but dropped because nobody took them in time
    std::uint64_t cyclesWithoutFrame = 0;  // cycles that got no frame within the time limit

    // Frames known to be lost: every partial, superseded or untaken frame, and at least one for
    // each overflow.
    std::uint64_t FramesLost() const { return partialFrames + queueOverflows + supersededFrames + untakenFrames; }
    bool operator==(const FrameLosses&) const = default;
};
