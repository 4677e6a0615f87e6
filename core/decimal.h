#pragma once

#include <string_view>

// Reads a text as a decimal integer by the C library's strtol rules: leading white space is
// skipped, an optional sign is taken, then the longest run of decimal digits; anything after
// them is ignored. No digits gives 0. A number beyond the 32-bit range gives INT_MAX or INT_MIN.
int ParseDecimalInt(std::string_view text);

// Like ParseDecimalInt, but tells whether the whole text (blanks around it allowed) is one
// decimal integer (an optional sign and digits, nothing else); used where a malformed value must
// fall back to a default. value is set only when the answer is true.
bool ParseWholeDecimalInt(std::string_view text, int& value);
