// Frame unpacking with any register set and any report contents.
// Input: the sixteen register fields (ints), then the three input reports (65 bytes each).
// Checks: only cells of the scan range inside the matrix are written, each with a 10-bit value
// taken by the byte-cursor walk over the reports; the walk never needs more reports than a frame
// reads for that register set.
#include <cstdint>

#include "core/report.h"
#include "fuzz_input.h"

namespace {

constexpr int kUntouched = -1;

// The value stream read with a cursor: report f, byte i, shift s.
class CursorWalk {
public:
    explicit CursorWalk(const FrameReports& reports) : m_reports(reports) {}

    int Next() {
        const InputReport& report = m_reports[static_cast<std::size_t>(m_report)];
        const int high = (report[static_cast<std::size_t>(m_byte - m_shift / 2 + 4)] >> m_shift) & 3;
        const int value = report[static_cast<std::size_t>(m_byte)] | (high << 8);
        m_shift += 2;
        if (m_shift > 6) {
            m_shift = 0;
            m_byte += 2;
        } else {
            m_byte += 1;
        }
        if (m_byte > 61) {
            ++m_report;
            m_byte = 2;
        }
        ++m_taken;
        return value;
    }
    int Taken() const { return m_taken; }

private:
    const FrameReports& m_reports;
    int m_report = 0;
    int m_byte = 2;
    int m_shift = 0;
    int m_taken = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const RegisterSet registers = input.Registers();
    FrameReports reports;
    for (InputReport& report : reports)
        for (unsigned char& byte : report) byte = input.Byte();

    const int reportsRead = ReportsPerFrame(registers);
    FUZZ_CHECK(reportsRead >= 1 && reportsRead <= kMaxReportsPerFrame);
    const long long cells = FrameCellCount(registers);
    FUZZ_CHECK(reportsRead == (cells <= kValuesPerReport ? 1 : cells <= 2 * kValuesPerReport ? 2 : 3));

    ValueMatrix raw;
    for (auto& row : raw) row.fill(kUntouched);
    UnpackFrame(reports, registers, raw);

    const Bounds range = Bounds::Of(registers.ROWSTART, registers.ROWEND, registers.COLSTART, registers.COLEND);
    CursorWalk walk(reports);
    for (int col = kMatrixSize - 1; col >= 0; --col) {
        for (int row = 0; row < kMatrixSize; ++row) {
            if (!range.Contains(row, col)) FUZZ_CHECK(raw[row][col] == kUntouched);
        }
    }
    for (int col = range.endCol - 1; col >= range.firstCol; --col) {
        for (int row = range.firstRow; row < range.endRow; ++row) FUZZ_CHECK(raw[row][col] == walk.Next());
    }
    // Values come only from reports that were read for this frame, never from an older one.
    FUZZ_CHECK(walk.Taken() <= kValuesPerReport * reportsRead);
    return 0;
}
