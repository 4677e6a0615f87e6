#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/register_set.h"

// The contents of a preset file. The register part holds the scan range, the five analogue
// settings and the three processing parameters; the other register fields are not part of a
// preset. The last three entries are instructions that only hand-written files carry.
struct Preset {
    RegisterSet registers;
    bool paddle = false;
    bool calibrate = false;
    int openWindow = 0;  // 1 = value table, 2 = value grid, anything else = none
    bool autoconnect = false;
    // Settings a capture or a sweep saves so that they can be loaded again: the wait times, the
    // power mode and the update rate. A file without one of these keys leaves that setting as it is.
    std::optional<int> waitCol;     // "WAITCOL", 0..4095
    std::optional<int> waitRow;     // "WAITROW", 0..4095
    std::optional<int> pwri;        // "PWRI", 0..1
    std::optional<int> updateRate;  // "updateRate", 1..5000 ms
};

// The settings of the preset's optional keys put into registers; the others stay.
void ApplyPresetTiming(const Preset& preset, RegisterSet& registers);
// A preset of every setting, the optional keys' included, so that it loads back whole.
Preset WholePreset(const RegisterSet& registers);

// Something in a preset file that was not as it should be, and what the reader did about it.
struct PresetWarning {
    std::size_t line = 0;     // 1-based; 0: the file as a whole
    std::string text;         // names the key or the line's text
    bool outOfRange = false;  // a value the reader limited (the line still sets its key)
};

// A preset file is text of lines "key=value" (blanks allowed around key and value) in UTF-8, in
// an encoding announced by a byte-order mark (UTF-8, UTF-16 or UTF-32, little or big endian), or
// else in Latin-1. The entries are those before the first group header ("[name]"); comment lines
// start with ';' or '#'; other lines mean nothing. Paths are given in UTF-8.

// Writes the thirteen saved entries (scan range, analogue settings, processing parameters and
// "paddle"), and those of the optional keys that are set, into the file, in UTF-8 without a
// byte-order mark and with "\n" line ends, whatever encoding an existing file was in. An existing
// file keeps its other lines and their order; an entry it lacks is added after its last entry.
// The file is replaced through a temporary file in its folder, so it is written whole or not at
// all. Returns false when it could not be written, when the user may not write an existing file,
// when it is not a regular file, or when it could not be read as text (its lines would be lost);
// the file is then as it was.
bool WritePresetFile(const std::string& path, const Preset& preset);

// What reading a preset file found. Only a Loaded file may be applied: the others would silently
// put every setting back to its default.
struct PresetReading {
    enum class Outcome {
        Loaded,       // the file holds at least one preset entry
        Unreadable,   // missing, not a file, not permitted, or not text in its encoding
        NoPresetKey,  // readable, but without a single preset entry
    };
    Outcome outcome = Outcome::Unreadable;
    std::string reason;  // why an Unreadable file could not be read
    Preset preset;
    // The lines of a loaded file that set nothing, as "line N: text (why)", in file order:
    // unknown keys, values that are not whole numbers, lines that are no entry, and a group
    // header (the lines after it are not read). Comments and blank lines are not listed.
    std::vector<std::string> unused;
    // The saved entries a loaded file does not give, which therefore take their defaults, as
    // "key=default" in the order the file format lists them. An entry given with a value that is
    // no whole number is among the unused lines instead.
    std::vector<std::string> reset;
};

// Reads a preset. An entry that is missing or whose value is not a whole decimal integer takes
// its default; of a key given twice the last value counts; numbers beyond the 32-bit range are
// limited to it; scan-range values are limited to 1..10. Keys may come in any order; values are
// taken literally.
PresetReading ReadPreset(const std::string& path);

// The preset of ReadPreset, whatever its outcome (all defaults for a file that is not loaded).
// With warnings, each line that is not an entry, a known key whose value is not a whole decimal
// integer or lies outside its control's range, and a file that cannot be read as text, is told
// there, in the order of the file.
Preset ReadPresetFile(const std::string& path, std::vector<PresetWarning>* warnings = nullptr);

// The unused lines as one text, one a line; past the first ten, a count of the rest.
std::string UnusedLinesText(const std::vector<std::string>& unused);
// The entries a loaded file reset to their defaults as one text, a few on a line.
std::string ResetEntriesText(const std::vector<std::string>& reset);
