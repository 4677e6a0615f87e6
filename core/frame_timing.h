#pragma once

#include "core/register_set.h"

// The wait registers (WAITCOL, WAITROW) count in steps of this many microseconds.
inline constexpr long long kWaitStepMicroseconds = 10;

// How long the board takes for one frame with the settings a configuration report carries: it
// waits WAITROW before each row and WAITCOL before each cell of the scan range (12-bit values in
// 10 us steps, as sent), then puts the frame's reports on the wire.
long long FrameTimeMicroseconds(const RegisterSet& registers);

// Frames per second the board delivers with these settings: its scan time plus 1 ms for each of
// the frame's reports (one interrupt interval of a full-speed endpoint).
double BoardFrameRate(const RegisterSet& registers);

// How long a frame read may wait for a complete frame: a frame already under way plus a whole
// new one, with room for a slow host. No legal setting makes a frame take longer.
int FrameReadTimeLimitMs(const RegisterSet& registers);
