/*
 * One constant table ties each register's name to its RegisterSet member, its allowed range and
 * its description. The lookup by name and the list of names both walk that table, so a register
 * added there is known to both. ScanRangeProblem stands apart: it compares registers with each
 * other, which a range per register cannot do.
 */
#include "python/settings_fields.h"

namespace {

constexpr SettingField kFields[] = {
    {"COLSTART", &RegisterSet::COLSTART, kScanRangeChoice, "first column scanned (1-based)"},
    {"ROWSTART", &RegisterSet::ROWSTART, kScanRangeChoice, "first row scanned (1-based)"},
    {"COLEND", &RegisterSet::COLEND, kScanRangeChoice, "last column scanned (1-based, inclusive)"},
    {"ROWEND", &RegisterSet::ROWEND, kScanRangeChoice, "last row scanned (1-based, inclusive)"},
    {"WAITCOL", &RegisterSet::WAITCOL, kWaitTimeField, "wait before each cell, in 10 us steps"},
    {"WAITROW", &RegisterSet::WAITROW, kWaitTimeField, "wait before each row, in 10 us steps"},
    {"PWRI", &RegisterSet::PWRI, kPwriChoice, "power mode: 0 power-saving, 1 normal"},
    {"SINF", &RegisterSet::SINF, kSinfSlider, "excitation frequency"},
    {"SINA", &RegisterSet::SINA, kSinaSlider, "excitation amplitude"},
    {"PCO", &RegisterSet::PCO, kPcoSlider, "phase correction"},
    {"DACREF", &RegisterSet::DACREF, kDacrefSlider, "converter reference"},
    {"GCO", &RegisterSet::GCO, kGcoSlider, "gain"},
    {"updateRate", &RegisterSet::updateRate, kUpdateRateSlider, "measurement period in ms (not sent to the board)"},
    {"thresh", &RegisterSet::thresh, kThresholdField, "display threshold (processing)"},
    {"stretch", &RegisterSet::stretch, kStretchField, "display stretch (processing)"},
    {"filt", &RegisterSet::filt, kFilterField, "display filter depth (processing)"},
};

}  // namespace

std::span<const SettingField> SettingFields() { return kFields; }

// The match is exact and case-sensitive: "SINA" is found, "sina" gives null. The pointer leads
// into the constant table, so it stays valid for the whole run.
const SettingField* FindSettingField(std::string_view name) {
    for (const SettingField& field : kFields) {
        if (name == field.name) return &field;
    }
    return nullptr;
}

std::string SettingNames() {
    std::string names;
    for (const SettingField& field : kFields) {
        if (!names.empty()) names += ", ";
        names += field.name;
    }
    return names;
}

// Equal ends are allowed: COLSTART=5 with COLEND=5 scans one column. Columns are tested first, so
// a set wrong in both directions reports only its columns.
std::optional<std::string> ScanRangeProblem(const RegisterSet& r) {
    if (r.COLSTART > r.COLEND) {
        return "COLSTART=" + std::to_string(r.COLSTART) + " lies after COLEND=" + std::to_string(r.COLEND) +
               ": the scan range would hold no column";
    }
    if (r.ROWSTART > r.ROWEND) {
        return "ROWSTART=" + std::to_string(r.ROWSTART) + " lies after ROWEND=" + std::to_string(r.ROWEND) +
               ": the scan range would hold no row";
    }
    return std::nullopt;
}
