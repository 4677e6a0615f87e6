#pragma once

#include <array>

#include "core/register_set.h"
#include "core/value_matrix.h"

// A HID report buffer: byte 0 is the report id, bytes 1..64 the report's data.
inline constexpr int kReportSize = 65;
using Report = std::array<unsigned char, kReportSize>;
using OutputReport = Report;
using InputReport = Report;

inline constexpr int kValuesPerReport = 48;
inline constexpr int kMaxReportsPerFrame = 3;
inline constexpr unsigned char kStatusNotFrameStart = 0x80;  // bit 7 of byte 1
using FrameReports = std::array<InputReport, kMaxReportsPerFrame>;

// Builds the configuration report (four groups in the order 2, 3, 4, 1) from the registers and
// the run bit (1 = go on measuring, 0 = stop). Bytes 17..64 are zero. Values are not clipped:
// each byte is the low 8 bits of its expression on the 32-bit fields.
void EncodeConfiguration(const RegisterSet& registers, int run, OutputReport& out);

// The number of cells the scan range asks for: (COLEND-COLSTART+1) x (ROWEND-ROWSTART+1),
// negative for a range reversed in one direction; computed exactly and saturated to 64 bits.
long long FrameCellCount(const RegisterSet& registers);

// How many input reports one frame takes: 1, 2 (more than 48 cells) or 3 (more than 96).
int ReportsPerFrame(const RegisterSet& registers);

// Whether an input report may start a frame (bit 7 of its status byte clear).
inline bool IsFrameStart(const InputReport& report) { return (report[1] & kStatusNotFrameStart) == 0; }

// Unpacks the 10-bit values of a frame into the scan range of raw: columns from the last to the
// first, rows from the first to the last within each column. The walk covers only the cells of the
// range that lie inside the matrix, and the stream is consumed by those cells alone; every other
// cell keeps its value. A range reversed in either direction unpacks nothing.
void UnpackFrame(const FrameReports& reports, const RegisterSet& registers, ValueMatrix& raw);
