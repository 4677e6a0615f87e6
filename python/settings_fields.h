#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/control_ranges.h"
#include "core/register_set.h"

// A register as scripts name it (the register set's field names), with the range its control holds.
struct SettingField {
    const char* name;
    int RegisterSet::*field;
    ControlRange range;
    const char* meaning;
};

// Every register, in the register set's order.
std::span<const SettingField> SettingFields();
const SettingField* FindSettingField(std::string_view name);
// Every register's name, separated by ", ".
std::string SettingNames();
// Why the register set cannot be applied as it is (a scan range that ends before it starts), or none.
std::optional<std::string> ScanRangeProblem(const RegisterSet& registers);
