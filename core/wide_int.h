#pragma once

#include <algorithm>
#include <climits>

// Exact arithmetic for ints from any input: 128 bits hold every product and sum of a few
// 32-bit values, and results are brought back to the int range by saturation.
using WideInt = __int128;

inline int SaturateToInt(WideInt value) { return static_cast<int>(std::clamp<WideInt>(value, INT_MIN, INT_MAX)); }
