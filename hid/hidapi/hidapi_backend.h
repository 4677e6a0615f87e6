#pragma once

#include <memory>

#include "hid/hid_backend.h"

// The system's HID interfaces through hidapi (hidraw on Linux).
std::shared_ptr<HidBackend> CreateHidapiBackend();
