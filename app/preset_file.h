#pragma once

#include <wx/string.h>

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
};

// A preset file is text of lines "key=value" (blanks allowed around key and value) in UTF-8, in
// an encoding announced by a byte-order mark, or else in Latin-1. The entries are those before the
// first group header ("[name]"); comment lines start with ';' or '#'; other lines mean nothing.

// Writes the thirteen saved entries (scan range, analogue settings, processing parameters and
// "paddle") into the file, in UTF-8 without a byte order mark, whatever encoding an existing file
// was in. An existing file keeps its other lines and their order; an entry it lacks is added after
// its last entry. The file is replaced through a temporary file, so it is written whole or not at
// all. Returns false when it could not be written, when the user may not write an existing file,
// or when it could not be read as text (its lines would be lost); the file is then as it was.
bool WritePresetFile(const wxString& path, const Preset& preset);

// Reads a preset. A missing or unreadable file or entry, or a value that is not a whole decimal
// integer, takes the entry's default; of a key given twice the last value counts; numbers beyond
// the 32-bit range are limited to it; scan-range values are limited to 1..10. Keys may come in any
// order; unknown keys are ignored; values are taken literally.
Preset ReadPresetFile(const wxString& path);
