#pragma once

#include <iosfwd>
#include <optional>

#include "core/cell_statistics.h"
#include "recording/capture_file.h"

// The noise report: the settings, the definitions, one record per cell and the end.
void WriteNoiseReport(std::ostream& out, CaptureFormat format, const CaptureHeader& header,
                      const CellStatistics& statistics, std::optional<double> signalDelta, const CaptureEnd& end);
