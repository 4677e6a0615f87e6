// Per-cell statistics of raw values, shared by the noise report and the register sweep.
#include <gtest/gtest.h>

#include "core/cell_statistics.h"

namespace {

TEST(CellStatistics, GivesMeanDeviationAndPeakToPeakOfTheScanRangesCells) {
    RegisterSet registers;
    registers.COLSTART = 2;  // columns 1..2, rows 0..1
    registers.COLEND = 3;
    registers.ROWEND = 2;
    CellStatistics statistics(registers);
    EXPECT_TRUE(statistics.Cells().empty());
    for (int value : {1, 2, 3, 6}) {
        ValueMatrix raw{};
        raw[0][1] = value;           // 1, 2, 3, 6: mean 3, squared differences 4 + 1 + 0 + 9
        raw[1][2] = 1000;            // constant
        raw[0][0] = value * 100;     // outside the scan range
        statistics.Add(raw);
    }
    EXPECT_EQ(statistics.Frames(), 4u);
    const std::vector<CellStatistics::Cell> cells = statistics.Cells();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].row, 0);
    EXPECT_EQ(cells[0].col, 1);
    EXPECT_DOUBLE_EQ(cells[0].mean, 3.0);
    EXPECT_DOUBLE_EQ(cells[0].standardDeviation, 1.8708286933869707);  // sqrt(14 / 4)
    EXPECT_EQ(cells[0].peakToPeak, 5);
    EXPECT_EQ(cells[3].row, 1);
    EXPECT_EQ(cells[3].col, 2);
    EXPECT_DOUBLE_EQ(cells[3].mean, 1000.0);
    EXPECT_DOUBLE_EQ(cells[3].standardDeviation, 0.0);
    EXPECT_EQ(cells[3].peakToPeak, 0);
}

TEST(CellStatistics, SignalToNoiseNeedsSomeNoise) {
    EXPECT_FALSE(SignalToNoiseOf(50.0, 0));
    const std::optional<SignalToNoise> snr = SignalToNoiseOf(50.0, 5);
    ASSERT_TRUE(snr);
    EXPECT_DOUBLE_EQ(snr->ratio, 10.0);
    EXPECT_DOUBLE_EQ(snr->decibels, 20.0);
}

// The sweep's ratio: a quiet cell counts as one count of noise, so that it still ranks.
TEST(CellStatistics, CellSnrTakesTheNoiseAsAtLeastOneCount) {
    const struct {
        double signal;
        int peakToPeak;
        double snr;
    } cases[] = {{50.0, 5, 10.0}, {50.0, 1, 50.0}, {50.0, 0, 50.0}, {50.0, -3, 50.0}, {0.0, 4, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peakToPeak);
        EXPECT_DOUBLE_EQ(CellSnr(c.signal, c.peakToPeak), c.snr);
    }
}

TEST(CellStatistics, MedianIsTheMiddleValueOrTheMeanOfTheTwoMiddleOnes) {
    EXPECT_DOUBLE_EQ(MedianOf({}), 0.0);
    EXPECT_DOUBLE_EQ(MedianOf({7.0}), 7.0);
    EXPECT_DOUBLE_EQ(MedianOf({9.0, 1.0, 5.0}), 5.0);
    EXPECT_DOUBLE_EQ(MedianOf({100.0, 10.0, 0.5, 16.0}), 13.0);
}

}  // namespace
