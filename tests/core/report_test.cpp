/*
 * Tests the code that turns a RegisterSet into an output report and a frame of input reports back
 * into a ValueMatrix. Configurations are encoded and compared byte by byte with worked reports,
 * including register values too wide for their bit fields. Frame sizes are checked against cell
 * counts, up to the limits of int. Unpacking is checked once on fixed bytes and once by packing
 * known values with PackStream and asking for the same cells back. The parameterised tests take
 * their data from the INSTANTIATE_TEST_SUITE_P tables, where each case needs a unique name.
 */
#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/register_set.h"
#include "core/report.h"
#include "core/value_matrix.h"

namespace {

constexpr int kHeaderBytes = 17;  // report id and four groups of four bytes

void ExpectTailZero(const OutputReport& report) {
    for (int i = kHeaderBytes; i < kReportSize; ++i) EXPECT_EQ(report[i], 0) << "byte " << i;
}

TEST(CoreReportConfiguration, InitialControlsWithRunBitSet) {
    OutputReport report;
    // The non-zero fill makes a byte that the encoder leaves unwritten show up, above all in the
    // tail that must be zero.
    report.fill(0xAA);
    EncodeConfiguration(RegisterSet{}, 1, report);
    // Each group is a group number and 24 bits, most significant byte first. Group 2 is 0x005001,
    // a WAITCOL of 5 shifted left by 12 with a WAITROW of 1. Group 1 is 0x000991: scan positions
    // are sent less one, so a range of 1 to 10 becomes 0 to 9, and the last nibble holds the run
    // argument.
    const std::vector<unsigned char> expected = {0x00, 0x02, 0x00, 0x50, 0x01, 0x03, 0x1F, 0xF8, 0x22,
                                                 0x04, 0x00, 0x00, 0x97, 0x01, 0x00, 0x09, 0x91};
    EXPECT_EQ(std::vector<unsigned char>(report.begin(), report.begin() + kHeaderBytes), expected);
    ExpectTailZero(report);
}

TEST(CoreReportConfiguration, SmallRangeWithRunBitClear) {
    RegisterSet registers;
    registers.COLSTART = 3;
    registers.ROWSTART = 2;
    registers.COLEND = 5;
    registers.ROWEND = 4;
    registers.WAITCOL = 300;
    registers.WAITROW = 1000;
    registers.PWRI = 0;
    registers.SINF = 5;
    registers.SINA = 20;
    registers.PCO = 1024;
    registers.DACREF = 15;
    registers.GCO = 7;
    OutputReport report;
    report.fill(0xAA);
    EncodeConfiguration(registers, 0, report);
    // 300 is 0x12C and 1000 is 0x3E8, which join to 12 C3 E8. In group 3, 5 << 10 | 20 << 4 is
    // 0x1540, with PWRI at bit 3, and GCO 7 and DACREF 15 share the byte 0x7F. The scan positions
    // 3, 2, 5, 4 are sent as 2, 1, 4, 3.
    const std::vector<unsigned char> expected = {0x00, 0x02, 0x12, 0xC3, 0xE8, 0x03, 0x15, 0x40, 0x7F,
                                                 0x04, 0x00, 0x04, 0x00, 0x01, 0x02, 0x14, 0x30};
    EXPECT_EQ(std::vector<unsigned char>(report.begin(), report.begin() + kHeaderBytes), expected);
    ExpectTailZero(report);
}

// Fields outside their ranges are sent as the low bits of the expressions, not clipped.
struct UnclippedCase {
    std::string name;
    // Changes a default RegisterSet, so the registers it leaves alone keep their default values in
    // the report.
    std::function<void(RegisterSet&)> set;
    int run;
    std::vector<std::pair<int, unsigned char>> bytes;  // byte index, expected value
};

class CoreReportUnclipped : public testing::TestWithParam<UnclippedCase> {};

TEST_P(CoreReportUnclipped, SendsTheLowBitsOfEachExpression) {
    const UnclippedCase& c = GetParam();
    RegisterSet registers;
    c.set(registers);
    OutputReport report;
    EncodeConfiguration(registers, c.run, report);
    for (const auto& [index, value] : c.bytes) EXPECT_EQ(report[index], value) << "byte " << index;
    // However far a field overflows, it must not reach the group numbers at bytes 1, 5, 9 and 13.
    EXPECT_EQ(report[1], 2);
    EXPECT_EQ(report[5], 3);
    EXPECT_EQ(report[9], 4);
    EXPECT_EQ(report[13], 1);
    ExpectTailZero(report);
}

// An oversized field spills into its neighbour. WAITROW 0x1123 sets the lowest bit of WAITCOL,
// PWRI 2 shifted left by 3 gives 0x10, the lowest bit of SINA, and bit 6 of SINA 0x4F lands in
// SINF. Fields are joined with OR, not added: GCO 17 and DACREF 0x12 give 0x10 | 0x12 = 0x12,
// where a sum would give 0x22. Scan fields of 0 become -1 and fill their bits with ones.
INSTANTIATE_TEST_SUITE_P(
    Fields, CoreReportUnclipped,
    testing::Values(
        UnclippedCase{"WaitRowBeyond12Bits", [](RegisterSet& r) { r.WAITCOL = 0; r.WAITROW = 0x1123; }, 1,
                      {{2, 0x00}, {3, 0x11}, {4, 0x23}}},
        UnclippedCase{"NegativeWaitCol", [](RegisterSet& r) { r.WAITCOL = -1; r.WAITROW = 1; }, 1,
                      {{2, 0xFF}, {3, 0xF0}, {4, 0x01}}},
        UnclippedCase{"SinaBeyond6Bits", [](RegisterSet& r) { r.SINF = 0; r.SINA = 0x4F; r.PWRI = 0; }, 1,
                      {{6, 0x04}, {7, 0xF0}}},
        UnclippedCase{"PwriTwo", [](RegisterSet& r) { r.SINA = 0; r.PWRI = 2; }, 1, {{7, 0x10}}},
        UnclippedCase{"DacrefBeyond4Bits", [](RegisterSet& r) { r.GCO = 17; r.DACREF = 0x12; }, 1, {{8, 0x12}}},
        UnclippedCase{"PcoBeyond16Bits", [](RegisterSet& r) { r.PCO = 0x12345; }, 1, {{11, 0x23}, {12, 0x45}}},
        UnclippedCase{"ScanFieldsZero",
                      [](RegisterSet& r) { r.COLSTART = 0; r.ROWSTART = 0; r.COLEND = 0; r.ROWEND = 0; }, 1,
                      {{14, 0xFF}, {15, 0xFF}, {16, 0xF1}}},
        UnclippedCase{"RunBitTwo", [](RegisterSet&) {}, 2, {{16, 0x92}}},
        UnclippedCase{"ExtremeFields",
                      [](RegisterSet& r) {
                          // Subtracting one from INT_MIN and shifting INT_MAX must wrap instead of
                          // overflowing. The low bits then follow: INT_MIN less one ends in ones,
                          // so bytes 14 and 15 are 0xFF, while INT_MIN sent as it is ends in
                          // zeros.
                          r.WAITCOL = INT_MAX; r.WAITROW = INT_MIN; r.COLSTART = INT_MIN; r.ROWSTART = INT_MIN;
                          r.COLEND = INT_MIN; r.ROWEND = INT_MIN; r.SINF = INT_MIN; r.SINA = INT_MIN;
                          r.PWRI = INT_MAX; r.PCO = INT_MIN; r.GCO = INT_MAX; r.DACREF = INT_MIN;
                      },
                      INT_MAX,
                      {{2, 0xFF}, {3, 0xF0}, {4, 0x00}, {6, 0x00}, {7, 0xF8}, {8, 0xF0},
                       {11, 0x00}, {12, 0x00}, {14, 0xFF}, {15, 0xFF}, {16, 0xFF}}}),
    [](const testing::TestParamInfo<UnclippedCase>& info) { return info.param.name; });

// Takes 1-based inclusive bounds, columns before rows. RoundTripCase lists its bounds the other
// way round, rows first, 0-based and half-open.
RegisterSet Range(int colStart, int colEnd, int rowStart, int rowEnd) {
    RegisterSet registers;
    registers.COLSTART = colStart;
    registers.COLEND = colEnd;
    registers.ROWSTART = rowStart;
    registers.ROWEND = rowEnd;
    return registers;
}

struct FrameSizeCase {
    std::string name;
    RegisterSet registers;
    // Signed and wider than int: a range reversed in one direction gives a negative count, and
    // products too large for long long are held at its limits.
    long long cells;
    int reports;
};

class CoreReportFrameSize : public testing::TestWithParam<FrameSizeCase> {};

TEST_P(CoreReportFrameSize, ReadsEnoughReportsForTheCells) {
    EXPECT_EQ(FrameCellCount(GetParam().registers), GetParam().cells);
    EXPECT_EQ(ReportsPerFrame(GetParam().registers), GetParam().reports);
}

// A report carries 48 cells, so 49 need a second one and 97 a third. The report count stays
// between 1 and 3 even for zero, negative or huge cell counts. A range reversed both ways
// multiplies two negative spans, -8 * -8 = 64, and so asks for two reports.
INSTANTIATE_TEST_SUITE_P(
    Ranges, CoreReportFrameSize,
    testing::Values(FrameSizeCase{"Cells48", Range(1, 8, 1, 6), 48, 1},
                    FrameSizeCase{"Cells49", Range(1, 7, 1, 7), 49, 2},
                    FrameSizeCase{"Cells96", Range(1, 8, 1, 12), 96, 2},
                    FrameSizeCase{"Cells97", Range(1, 1, 1, 97), 97, 3},
                    FrameSizeCase{"FullMatrix", Range(1, 10, 1, 10), 100, 3},
                    FrameSizeCase{"SingleCell", Range(4, 4, 4, 4), 1, 1},
                    FrameSizeCase{"EmptyRows", Range(1, 10, 4, 3), 0, 1},
                    FrameSizeCase{"ReversedRows", Range(1, 10, 5, 3), -10, 1},
                    FrameSizeCase{"ReversedBoth", Range(10, 1, 10, 1), 64, 2},
                    FrameSizeCase{"ExtremeWide", Range(INT_MIN, INT_MAX, 1, 1), 4294967296LL, 3},
                    FrameSizeCase{"ExtremeBothSaturates", Range(INT_MIN, INT_MAX, INT_MIN, INT_MAX), LLONG_MAX, 3},
                    FrameSizeCase{"ExtremeReversedSaturates", Range(INT_MIN, INT_MAX, INT_MAX, INT_MIN), LLONG_MIN,
                                  1}),
    [](const testing::TestParamInfo<FrameSizeCase>& info) { return info.param.name; });

TEST(CoreReportFrame, StatusBitSevenMarksAReportThatDoesNotStartAFrame) {
    InputReport report{};
    EXPECT_TRUE(IsFrameStart(report));
    // The seven lower status bits have no say in the result.
    report[1] = 0x7F;
    EXPECT_TRUE(IsFrameStart(report));
    report[1] = 0x80;
    EXPECT_FALSE(IsFrameStart(report));
}

// Values on the wire have ten bits, 0 to 1023, so -1 can't come from a report and marks a cell
// that was not written.
constexpr int kUntouched = -1;

ValueMatrix Filled(int value) {
    ValueMatrix matrix;
    for (auto& row : matrix) row.fill(value);
    return matrix;
}

TEST(CoreReportFrame, UnpacksTheWorkedFrame) {
    FrameReports reports{};
    // Two groups of four low bytes and one byte of high bits. 0xE4 holds the pairs 0, 1, 2, 3 from
    // the lowest bits up, giving 0x010, 0x120, 0x230 and 0x340. 0x0B holds 3 and 2, giving 0x355
    // and 0x266; the last two slots are unused.
    const unsigned char bytes[] = {0x10, 0x20, 0x30, 0x40, 0xE4, 0x55, 0x66, 0x00, 0x00, 0x0B};
    for (int i = 0; i < 10; ++i) reports[0][2 + i] = bytes[i];
    ValueMatrix raw = Filled(kUntouched);
    UnpackFrame(reports, Range(1, 2, 1, 3), raw);

    ValueMatrix expected = Filled(kUntouched);
    // The stream starts with the last column, so the first three values fill column 1 from the top
    // and the next three column 0.
    expected[0][1] = 16;
    expected[1][1] = 288;
    expected[2][1] = 560;
    expected[0][0] = 832;
    expected[1][0] = 853;
    expected[2][0] = 614;
    EXPECT_EQ(raw, expected);
}

// Packs a stream of 10-bit values the way the board does, with a byte cursor: the low byte at
// the cursor, the high two bits into the group's fifth byte.
FrameReports PackStream(const std::vector<int>& stream) {
    FrameReports reports{};
    int report = 0;
    int byte = 2;
    int shift = 0;
    for (int value : stream) {
        reports[report][byte] = static_cast<unsigned char>(value & 0xFF);
        // shift / 2 is the value's place in its group, so subtracting it leads back to the group's
        // first byte. At byte 4 with shift 4 the target is 4 - 2 + 4 = 6, the fifth byte of the
        // group that starts at 2.
        reports[report][byte - shift / 2 + 4] |= static_cast<unsigned char>(((value >> 8) & 3) << shift);
        shift += 2;
        // After the fourth value the cursor also steps over the byte of high bits, from 5 to 7 in
        // the first group.
        if (shift > 6) {
            shift = 0;
            byte += 2;
        } else {
            byte += 1;
        }
        // Twelve groups fill bytes 2 to 61, so the 49th value opens the next report.
        if (byte > 61) {
            ++report;
            byte = 2;
        }
    }
    return reports;
}

struct RoundTripCase {
    std::string name;
    RegisterSet registers;
    int firstRow, endRow, firstCol, endCol;  // the cells that must be written, 0-based half-open
};

class CoreReportRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(CoreReportRoundTrip, WritesExactlyTheScanRangeInsideTheMatrix) {
    const RoundTripCase& c = GetParam();
    ValueMatrix source;
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) source[row][col] = (row * 97 + col * 331 + 5) % 1024;
    }
    // Last column first, rows top to bottom within a column.
    std::vector<int> stream;
    // The stream holds just the cells inside the matrix. For a range that reaches beyond it, the
    // unpacker must therefore clip the range before it counts values, not read and drop the
    // outside cells.
    for (int col = c.endCol - 1; col >= c.firstCol; --col) {
        for (int row = c.firstRow; row < c.endRow; ++row) stream.push_back(source[row][col]);
    }
    ValueMatrix raw = Filled(kUntouched);
    UnpackFrame(PackStream(stream), c.registers, raw);

    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            // Checking the whole matrix also catches writes outside the range.
            const bool inside = row >= c.firstRow && row < c.endRow && col >= c.firstCol && col < c.endCol;
            EXPECT_EQ(raw[row][col], inside ? source[row][col] : kUntouched) << "row " << row << " col " << col;
        }
    }
}

// A range reversed both ways writes nothing here, although its cell count comes out as a positive
// 64.
INSTANTIATE_TEST_SUITE_P(
    Ranges, CoreReportRoundTrip,
    testing::Values(RoundTripCase{"FullMatrix", Range(1, 10, 1, 10), 0, 10, 0, 10},
                    RoundTripCase{"Inner", Range(3, 5, 2, 4), 1, 4, 2, 5},
                    RoundTripCase{"SingleCell", Range(7, 7, 9, 9), 8, 9, 6, 7},
                    RoundTripCase{"OneReportExactly", Range(1, 8, 1, 6), 0, 6, 0, 8},
                    RoundTripCase{"ZeroStarts", Range(0, 10, 0, 10), 0, 10, 0, 10},
                    RoundTripCase{"NegativeStarts", Range(-5, 10, -5, 10), 0, 10, 0, 10},
                    RoundTripCase{"EndsBeyondMatrix", Range(1, 11, 1, INT_MAX), 0, 10, 0, 10},
                    RoundTripCase{"ExtremesAround", Range(INT_MIN, INT_MAX, INT_MIN, INT_MAX), 0, 10, 0, 10},
                    RoundTripCase{"StartsBeyondMatrix", Range(11, 12, 11, 12), 0, 0, 0, 0},
                    RoundTripCase{"ZeroEnds", Range(1, 0, 1, 0), 0, 0, 0, 0},
                    RoundTripCase{"ReversedRows", Range(1, 10, 5, 3), 0, 0, 0, 0},
                    RoundTripCase{"ReversedCols", Range(5, 3, 1, 10), 0, 0, 0, 0},
                    RoundTripCase{"ReversedBoth", Range(10, 1, 10, 1), 0, 0, 0, 0},
                    RoundTripCase{"ExtremesReversed", Range(INT_MAX, INT_MIN, INT_MAX, INT_MIN), 0, 0, 0, 0}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

}  // namespace
