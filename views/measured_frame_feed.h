#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/engine_types.h"

// Where a window reads the frames measured lately: the engine's frame history, or in tests a
// history of their own. Only the engine's types: the windows need not know the engine.
struct MeasuredFrameFeed {
    // Appends the frames held with a sequence number above after, oldest first, and returns the
    // newest sequence number held (as FrameHistory::CopySince does).
    std::function<std::uint64_t(std::uint64_t after, std::vector<MeasuredFrame>& frames)> copySince;
    // How many frames the source holds at most.
    std::size_t capacity = 0;
};
