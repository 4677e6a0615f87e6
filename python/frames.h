#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/register_set.h"
#include "core/value_matrix.h"
#include "recording/capture_file.h"

// A frame as a script gets it: the capture's record of it, and the settings it was measured with.
struct MeasuredFrameRecord {
    CaptureFrame record;
    RegisterSet registers;
    std::uint64_t generation = 0;  // 0: read from a file, which keeps no generation
    ValueMatrix baseline{};
    bool calibrated = false;
};

// Frames measured or read together, with the header and end a capture file gives them.
struct FrameBlock {
    CaptureHeader header;
    std::vector<MeasuredFrameRecord> frames;
    std::optional<CaptureEnd> end;
    std::string warning;  // a capture read back whose last line was cut short says so here
};

// The block as a capture file of the format, written with the capture files' writer.
std::string CaptureText(const FrameBlock& block, CaptureFormat format);
// The block of a capture file read back.
FrameBlock BlockOf(const Recording& recording);
