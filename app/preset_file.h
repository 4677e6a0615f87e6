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

// Writes the thirteen saved entries (scan range, analogue settings, processing parameters and
// "paddle") into the file, in UTF-8 without a byte order mark whatever encoding an existing file
// was in. An existing file keeps its other lines; one that the user may not read or write is not
// touched. The file is replaced through a temporary file, so it is written whole or not at all.
// Returns false when it could not be written; the file is then as it was.
bool WritePresetFile(const wxString& path, const Preset& preset);

// Reads a preset. A missing file or entry, or a value that is not a whole decimal integer, takes
// the entry's default; numbers beyond the 32-bit range are limited to it; scan-range values are
// limited to 1..10. Keys may come in any order, with blanks around keys and values; unknown keys
// are ignored; values are taken literally.
Preset ReadPresetFile(const wxString& path);
