#include "core/report.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/cell_range.h"

namespace {

// The low 8 bits of a 32-bit field value. Working on the unsigned image gives the same bits as
// two's complement int arithmetic, without signed overflow for out-of-range fields.
unsigned char Low8(std::uint32_t bits) { return static_cast<unsigned char>(bits & 0xFFu); }

std::uint32_t Bits(int field) { return static_cast<std::uint32_t>(field); }

// Arithmetic right shift of the signed field, as the board expects for negative values.
std::uint32_t ShiftRight(int field, int count) { return static_cast<std::uint32_t>(field >> count); }

// The 10-bit value layout of input reports.
constexpr int kFirstValueByte = 2;
constexpr int kBytesPerGroup = 5;
constexpr int kValuesPerGroup = 4;

int ValueAt(const FrameReports& reports, int number) {
    const InputReport& report = reports[number / kValuesPerReport];
    const int inReport = number % kValuesPerReport;
    const int groupStart = kFirstValueByte + kBytesPerGroup * (inReport / kValuesPerGroup);
    const int position = inReport % kValuesPerGroup;
    const int high = (report[groupStart + kValuesPerGroup] >> (2 * position)) & 3;
    return report[groupStart + position] | (high << 8);
}

}  // namespace

void EncodeConfiguration(const RegisterSet& r, int run, OutputReport& out) {
    out.fill(0);
    out[1] = 2;
    out[2] = Low8(ShiftRight(r.WAITCOL, 4));
    out[3] = Low8((Bits(r.WAITCOL) << 4) | ShiftRight(r.WAITROW, 8));
    out[4] = Low8(Bits(r.WAITROW));
    out[5] = 3;
    out[6] = Low8((Bits(r.SINF) << 2) | ShiftRight(r.SINA, 4));
    out[7] = Low8((Bits(r.SINA) << 4) | (Bits(r.PWRI) << 3));
    out[8] = Low8((Bits(r.GCO) << 4) | Bits(r.DACREF));
    out[9] = 4;
    out[10] = 0;
    out[11] = Low8(ShiftRight(r.PCO, 8));
    out[12] = Low8(Bits(r.PCO));
    out[13] = 1;
    out[14] = Low8(Bits(r.COLSTART) - 1u);
    out[15] = Low8(((Bits(r.ROWSTART) - 1u) << 4) | (Bits(r.COLEND) - 1u));
    out[16] = Low8(((Bits(r.ROWEND) - 1u) << 4) | Bits(run));
}

long long FrameCellCount(const RegisterSet& r) {
    // Each extent may be as large as 2^32, so the exact product needs more than 64 bits.
    const __int128 cols = static_cast<__int128>(r.COLEND) - r.COLSTART + 1;
    const __int128 rows = static_cast<__int128>(r.ROWEND) - r.ROWSTART + 1;
    return static_cast<long long>(std::clamp<__int128>(cols * rows, LLONG_MIN, LLONG_MAX));
}

int ReportsPerFrame(const RegisterSet& registers) {
    const long long cells = FrameCellCount(registers);
    if (cells <= kValuesPerReport) return 1;
    if (cells <= 2 * kValuesPerReport) return 2;
    return kMaxReportsPerFrame;
}

void UnpackFrame(const FrameReports& reports, const RegisterSet& r, ValueMatrix& raw) {
    static_assert(kMatrixSize * kMatrixSize <= kValuesPerReport * kMaxReportsPerFrame,
                  "a walk over the whole matrix stays inside the three reports");
    const CellRange range = ScanCells(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART);
    if (range.Empty()) return;
    int number = 0;
    for (int col = range.endCol - 1; col >= range.firstCol; --col) {
        for (int row = range.firstRow; row < range.endRow; ++row) {
            raw[row][col] = ValueAt(reports, number);
            ++number;
        }
    }
}
