#pragma once

#include <string>

#include "sweep/register_sweep.h"

// A C header with a measured setting for the product's firmware: each register as a named
// constant with its value and meaning, the configuration report's bytes as the board gets them
// (EncodeConfiguration, run bit set), and what the setting measured with the definitions used.
// program: who wrote it ("tq3620-capture 1.1.0"); source: where the setting came from.
std::string FirmwareHeader(const SweepStep& step, const std::string& program, const std::string& source);
