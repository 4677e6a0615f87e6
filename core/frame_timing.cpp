#include "core/frame_timing.h"

#include <algorithm>

#include "core/report.h"
#include "core/value_matrix.h"

namespace {

// An input report takes at least one interrupt interval of a full-speed endpoint; allow two.
constexpr long long kReportMicroseconds = 2000;
// What a report takes on the wire: one interrupt interval.
constexpr long long kWireMicrosecondsPerReport = 1000;
// Room for scheduling and the host's USB stack.
constexpr long long kMarginMicroseconds = 250000;

// A scan position as the board's 4-bit field gives it, limited to the matrix.
int BoardIndex(unsigned field) { return std::min(static_cast<int>(field), kMatrixSize - 1); }

struct FrameParts {
    long long scanMicroseconds = 0;
    long long reports = 0;
};

FrameParts PartsOfFrame(const RegisterSet& registers) {
    // The wait times and the scan range as the board receives them: the report holds the truth,
    // whatever out-of-range values the fields have.
    OutputReport report;
    EncodeConfiguration(registers, 1, report);
    const long long waitCol = (static_cast<long long>(report[2]) << 4) | (report[3] >> 4);
    const long long waitRow = (static_cast<long long>(report[3] & 0x0F) << 8) | report[4];
    int colStart = BoardIndex(report[14]);
    int rowStart = BoardIndex(report[15] >> 4);
    int colEnd = BoardIndex(report[15] & 0x0F);
    int rowEnd = BoardIndex(report[16] >> 4);
    // A board given a reversed range may scan anything: assume the whole matrix.
    if (colEnd < colStart || rowEnd < rowStart) {
        colStart = rowStart = 0;
        colEnd = rowEnd = kMatrixSize - 1;
    }
    const long long rows = rowEnd - rowStart + 1;
    const long long cells = rows * (colEnd - colStart + 1);
    const long long reports = (cells + kValuesPerReport - 1) / kValuesPerReport;
    return {kWaitStepMicroseconds * (rows * waitRow + cells * waitCol), reports};
}

}  // namespace

long long FrameTimeMicroseconds(const RegisterSet& registers) {
    const FrameParts parts = PartsOfFrame(registers);
    return parts.scanMicroseconds + parts.reports * kReportMicroseconds;
}

double BoardFrameRate(const RegisterSet& registers) {
    const FrameParts parts = PartsOfFrame(registers);
    return 1e6 / static_cast<double>(parts.scanMicroseconds + parts.reports * kWireMicrosecondsPerReport);
}

int FrameReadTimeLimitMs(const RegisterSet& registers) {
    const long long micros = 2 * FrameTimeMicroseconds(registers) + kMarginMicroseconds;
    return static_cast<int>((micros + 999) / 1000);
}
