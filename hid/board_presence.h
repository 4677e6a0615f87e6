#pragma once

#include <optional>

#include "hid/hid_backend.h"

// What the system lists of the Interface Board when it cannot be opened: the board itself (so the
// user may not open it), or only a device with its USB id and another version.
struct BoardPresence {
    bool listed = false;
    std::optional<int> otherVersion;
};

BoardPresence FindBoardPresence(HidBackend& backend);
