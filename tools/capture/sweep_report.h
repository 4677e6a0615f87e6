#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "recording/capture_file.h"
#include "sweep/register_sweep.h"

// What a sweep report states besides its rows.
struct SweepReportHeader {
    CaptureHeader capture;        // program, board, the settings the sweep started from
    std::string search;           // the ranges swept, or the auto-tune's search
    SweepConfig config;
    std::string touch;            // where the signal came from
};

// The sweep as CSV: its definitions and settings as "# " lines, one row per setting measured (in
// the order measured; stageOf, when not empty, gives each row's auto-tune stage), and an end line
// that says whether the sweep ended early.
void WriteSweepReport(std::ostream& out, const SweepReportHeader& header, const SweepResult& result,
                      const std::vector<std::size_t>& stageOf);
