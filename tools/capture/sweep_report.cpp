/*
 * Writes the result of a register sweep as CSV: "# " lines that define the columns and state the
 * settings, a line of column names, one row per step in the order measured, and an end line. The
 * ranking arrives as a list of step indices from best to worst and is turned round first, so that
 * each row can state its own place. A non-empty stage list adds a stage column. The text is built
 * whole and inserted into the stream once; a result without steps still gives the definitions, the
 * column names and the end line.
 */
#include "tools/capture/sweep_report.h"

#include <cstdio>
#include <ostream>

namespace {

// The precision comes from the argument through "%.*f": 12.345 gives "12.345" by default and
// "12.3" with one decimal.
std::string Fixed(double value, int decimals = 3) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

void WriteSweepReport(std::ostream& out, const SweepReportHeader& header, const SweepResult& result,
                      const std::vector<std::size_t>& stageOf) {
    // This one flag decides the order line, the stage column's name and its value in the rows,
    // which keeps names and rows in step.
    const bool staged = !stageOf.empty();
    std::string text = "# " + header.capture.program + " sweep: one row per setting measured\n";
    text += "# search: " + header.search + "\n";
    text += "# untouched_frames, touched_frames: frames measured after " + std::to_string(header.config.settleFrames) +
            " settling frames were dropped\n";
    text += std::string("# signal: ") + kSweepSignalDefinition + "\n";
    text += std::string("# snr_worst, snr_median: the worst and the median cell's SNR; ") + kSweepSnrDefinition + "\n";
    text += std::string("# snr_uncertainty: ") + kSweepUncertaintyDefinition + "\n";
    text += "# worst_row, worst_col: the cell of the worst SNR (0..9, as the windows number them)\n";
    text += std::string("# p2p_worst, p2p_median: over the cells, the largest and the median of ") + kCellP2pDefinition +
            ", untouched\n";
    text += std::string("# std_largest: over the cells, the largest of ") + kCellStdDefinition + ", untouched\n";
    text += std::string("# board_rate: ") + kSweepRateDefinition + "\n";
    text += "# measured_rate: frames per second between the first and the last untouched frame's read time\n";
    text += std::string("# saturated_cells: how many of ") + kSweepSaturationDefinition + "\n";
    text += "# meets_rate: 1 when board_rate is at least the least frame rate\n";
    text += std::string("# rank: ") + kSweepRankDefinition + " (1 = best)\n";
    text += std::string("# order: ") + kSweepOrderDefinition + (staged ? ", in each stage" : "") + "\n";
    text += std::string("# drift, drifted: ") + kSweepDriftDefinition + " (drifted 1)\n";
    text += std::string("# touch_lost: 1 when ") + kSweepTouchLostDefinition + "; such a setting ranks last\n";
    // The two cases give SNR values of different origin, one constant signal or a signal measured
    // per step, so the report has to say which was used before its rows can be compared with
    // another report's.
    if (header.config.signalDelta) {
        text += "# ranked: each setting's noise against the signal delta given, the same at every setting; no swept "
                "register changes the signal\n";
    } else {
        text += "# ranked: each setting's own signal, measured with the touch, against its own noise\n";
    }
    text += "# board=" + header.capture.board + "\n";
    text += "# touch=" + header.touch + "\n";
    text += "# frames_per_step=" + std::to_string(header.config.framesPerStep) + "\n";
    text += "# settle_frames=" + std::to_string(header.config.settleFrames) + "\n";
    text += "# min_rate=" + Fixed(header.config.minRate) + "\n";
    if (header.config.signalDelta) text += "# signal_delta=" + Fixed(*header.config.signalDelta) + "\n";
    // These are the registers in the capture header; each row below carries the eight values of
    // its own step instead.
    for (const auto& [name, value] : NamedSettings(header.capture.registers)) {
        text += "# " + name + "=" + std::to_string(value) + "\n";
    }
    // The names here and the fields appended in the loop below are matched by position alone: 28
    // columns, or 29 with the stage. A column added, moved or removed has to change in both
    // places.
    text += staged ? "step,stage," : "step,";
    text += "SINF,SINA,PCO,DACREF,GCO,PWRI,WAITROW,WAITCOL,untouched_frames,touched_frames,signal,snr_worst,snr_uncertainty,snr_median,"
            "worst_row,worst_col,p2p_worst,p2p_median,std_largest,board_rate,measured_rate,saturated_cells,meets_rate,rank,"
            "drift,drifted,touch_lost\n";

    // Turns the ranking into a place per step: an order of {2, 0, 1} gives ranks {2, 3, 1}, as
    // step 2 is best. A step absent from the order would keep 0, which is no valid place. The
    // indices are not checked here, so each has to be below the number of steps.
    std::vector<std::size_t> rank(result.steps.size(), 0);
    const std::vector<std::size_t> order = result.Ranking();
    for (std::size_t place = 0; place < order.size(); ++place) rank[order[place]] = place + 1;
    for (std::size_t index = 0; index < result.steps.size(); ++index) {
        const SweepStep& step = result.steps[index];
        const RegisterSet& r = step.registers;
        // Steps are numbered from 1 in the report, while stageOf and rank are indexed from 0.
        text += std::to_string(index + 1) + ",";
        // A step beyond the end of a shorter stage list is given stage 0 rather than read past its
        // end.
        if (staged) text += std::to_string(index < stageOf.size() ? stageOf[index] : 0) + ",";
        // The braced list needs all eight registers to be of one type, and their order is that of
        // the column names.
        for (int value : {r.SINF, r.SINA, r.PCO, r.DACREF, r.GCO, r.PWRI, r.WAITROW, r.WAITCOL}) {
            text += std::to_string(value) + ",";
        }
        text += std::to_string(step.untouchedFrames) + "," + std::to_string(step.touchedFrames) + "," + Fixed(step.signal) +
                "," + Fixed(step.worstSnr) + "," + Fixed(step.snrUncertainty) + "," + Fixed(step.medianSnr) + "," + std::to_string(step.worstRow) + "," +
                std::to_string(step.worstCol) + "," + std::to_string(step.worstPeakToPeak) + "," +
                Fixed(step.medianPeakToPeak, 1) + "," + Fixed(step.largestDeviation) + "," + Fixed(step.boardRate, 1) + "," +
                Fixed(step.measuredRate, 1) + "," + std::to_string(step.saturatedCells) + "," +
                (step.meetsRate ? "1" : "0") + "," + std::to_string(rank[index]) + "," + Fixed(step.drift) + "," +
                (step.drifted ? "1" : "0") + "," + (step.touchLost ? "1" : "0") + "\n";
    }
    // For example, steps=12 planned=40 tells that 12 rows were written of a sweep planned with 40.
    text += "# end: steps=" + std::to_string(result.steps.size()) + " planned=" + std::to_string(result.plannedSteps) +
            " ended=" + SweepEndName(result.end) + "\n";
    out << text;
}
