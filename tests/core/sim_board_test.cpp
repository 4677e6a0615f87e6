// The simulated Interface Board's firmware: configuration reports in, frames of input reports out,
// its pacing and its test controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "core/report.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "support/recording_board.h"

namespace {

using std::chrono::milliseconds;

// Values chosen by a function of the cell and the board's time; records the times asked for.
class FunctionSource : public ValueSource {
public:
    explicit FunctionSource(std::function<int(int row, int column, double time)> value) : m_value(std::move(value)) {}
    // Fills the whole matrix whatever the scan range is, and leaves the values unlimited, so that
    // tests can hand the board numbers outside ten bits.
    void Measure(const BoardSettings&, double boardTimeSeconds, ValueMatrix& cells) override {
        times.push_back(boardTimeSeconds);
        for (int row = 0; row < kMatrixSize; ++row)
            for (int column = 0; column < kMatrixSize; ++column)
                cells[row][column] = m_value(row, column, boardTimeSeconds);
    }
    // One entry for each Measure call, in seconds of board time, which lets a test read off when
    // frames were measured.
    std::vector<double> times;

private:
    std::function<int(int, int, double)> m_value;
};

// A clock that moves only when the board sleeps or the test moves it.
class ManualClock : public Clock {
public:
    TimePoint Now() override { return now; }
    // A moment already past leaves the clock where it is, so sleeping never turns time back.
    void SleepUntil(TimePoint when) override { now = std::max(now, when); }
    // Starts an hour after the clock's epoch, so tests compare against a saved start and not
    // against zero. They also move it directly to let time pass without a read.
    TimePoint now{std::chrono::hours(1)};
};

// A configuration report built here byte by byte: groups 2, 3, 4, 1, each a group number and
// three bytes, most significant first. Scan positions are 0-based as on the wire.
struct Config {
    // The defaults scan the full 10 by 10 matrix; the ends are inclusive. Tests name members in
    // designated initialisers, which must follow the declaration order, so reordering these
    // members breaks them.
    int colStart = 0, rowStart = 0, colEnd = 9, rowEnd = 9;
    int waitCol = 5, waitRow = 1;
    int run = 1;
};

OutputReport ConfigReport(const Config& c) {
    // With the defaults, group 2 is 5 << 12 | 1 = 0x005001 and group 1 is 9 << 8 | 9 << 4 | 1 =
    // 0x000991. Groups 3 and 4 are fixed, because the tests that use Config vary just the range,
    // the waits and the run bit. Nothing is masked here, so a value too wide for its field would
    // change the one above it.
    const unsigned groups[4][2] = {
        {2, static_cast<unsigned>(c.waitCol << 12 | c.waitRow)},
        {3, 0x1FF822},
        {4, 0x000097},
        {1, static_cast<unsigned>(c.colStart << 16 | c.rowStart << 12 | c.colEnd << 8 | c.rowEnd << 4 | c.run)},
    };
    OutputReport report{};
    for (int g = 0; g < 4; ++g) {
        // Group g starts at byte 1 + 4 * g, after the report id at byte 0. The casts keep the low
        // eight bits of each shifted value.
        report[1 + 4 * g] = static_cast<unsigned char>(groups[g][0]);
        report[2 + 4 * g] = static_cast<unsigned char>(groups[g][1] >> 16);
        report[3 + 4 * g] = static_cast<unsigned char>(groups[g][1] >> 8);
        report[4 + 4 * g] = static_cast<unsigned char>(groups[g][1]);
    }
    return report;
}

// Reads values in wire order with a byte cursor that walks the 5-byte groups.
std::vector<int> WireValues(const std::vector<InputReport>& reports, int count) {
    std::vector<int> values;
    size_t f = 0;
    int i = 2, s = 0;
    // Stops early if the reports run out, so a short frame gives a shorter list and fails the
    // comparison instead of reading past the end.
    for (int k = 0; k < count && f < reports.size(); ++k) {
        const InputReport& r = reports[f];
        // The high bits sit in the group's fifth byte, found by going back s / 2 places and on by
        // 4. With i = 3 and s = 2 that is byte 6: a low byte of 0x20 and a fifth byte of 0xE4 give
        // 1 << 8 | 0x20 = 288.
        values.push_back(r[i] | (((r[i - s / 2 + 4] >> s) & 3) << 8));
        s += 2;
        // Past the fourth value the cursor skips the fifth byte as well. Once it passes byte 61 it
        // goes on at byte 2 of the next report, leaving out the report id and status.
        if (s > 6) {
            s = 0;
            i += 2;
        } else {
            i += 1;
        }
        if (i > 61) {
            ++f;
            i = 2;
        }
    }
    return values;
}

// Makes two BoardSettings comparable member by member. A setting missing from this tuple is not
// compared by the decoding test.
auto Fields(const BoardSettings& s) {
    return std::make_tuple(s.colStart, s.rowStart, s.colEnd, s.rowEnd, s.waitCol, s.waitRow, s.pwri, s.sinf, s.sina,
                           s.pco, s.dacref, s.gco, s.run);
}

// Holds one board on one bus and the open handle that the tests read and write through. Make must
// run before Write or Read, and a test may call it again to go on with a fresh board.
class SimBoardTest : public testing::Test {
protected:
    // Opening the interface leaves the board stopped, so frames come only after a configuration
    // with the run bit is written. The board has to be on the bus before interface 0 can be
    // opened.
    void Make(std::shared_ptr<ValueSource> values, BoardPacing pacing = BoardPacing::None,
              std::shared_ptr<Clock> clock = nullptr) {
        board = std::make_shared<RecordingBoard>(std::move(values), pacing, std::move(clock));
        bus = std::make_shared<SimBus>();
        bus->AddDevice(board);
        handle = bus->OpenInterface(0);
        ASSERT_TRUE(handle);
    }
    int Write(const OutputReport& report) { return handle->Write(report.data(), kReportSize); }
    int Read(InputReport& report, int timeoutMs = 500) { return handle->Read(report.data(), kReportSize, timeoutMs); }
    // The check is not fatal: after a failed read the test goes on with the zeroed report, whose
    // status looks like a frame start.
    InputReport ReadOk() {
        InputReport report{};
        EXPECT_EQ(Read(report), ERROR_SUCCESS_CODE);
        return report;
    }

    std::shared_ptr<RecordingBoard> board;
    std::shared_ptr<SimBus> bus;
    std::unique_ptr<HidInterface> handle;
};

TEST_F(SimBoardTest, DecodesTheConfigurationReportIntoTheBoardSettings) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        BoardSettings expected;
    };
    // The first two reports are the same bytes that the encoder tests in report_test.cpp expect,
    // which ties both ends to one layout. In the third, the scan nibbles are all 15 and the board
    // limits each to 9, the last row or column.
    const Case cases[] = {
        {"initial controls, run 1",
         {0x00, 0x02, 0x00, 0x50, 0x01, 0x03, 0x1F, 0xF8, 0x22, 0x04, 0x00, 0x00, 0x97, 0x01, 0x00, 0x09, 0x91},
         {0, 0, 9, 9, 5, 1, 1, 7, 63, 151, 2, 2, true}},
        {"second worked report, run 0",
         {0x00, 0x02, 0x12, 0xC3, 0xE8, 0x03, 0x15, 0x40, 0x7F, 0x04, 0x00, 0x04, 0x00, 0x01, 0x02, 0x14, 0x30},
         {2, 1, 4, 3, 300, 1000, 0, 5, 20, 1024, 15, 7, false}},
        // A first row and column of 0 on the controller's side reach the board as all ones.
        {"scan positions beyond the matrix",
         {0x00, 0x02, 0x00, 0x50, 0x01, 0x03, 0x1F, 0xF8, 0x22, 0x04, 0x00, 0x00, 0x97, 0x01, 0xFF, 0xFF, 0xF1},
         {9, 9, 9, 9, 5, 1, 1, 7, 63, 151, 2, 2, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new board for each case keeps the count of written reports at one.
        Make(nullptr);
        OutputReport report{};
        std::copy(c.bytes.begin(), c.bytes.end(), report.begin());
        EXPECT_EQ(Write(report), ERROR_SUCCESS_CODE);
        EXPECT_EQ(Fields(board->Settings()), Fields(c.expected));
        ASSERT_EQ(board->WrittenReports().size(), 1u);
        EXPECT_EQ(board->WrittenReports()[0], report);
    }
}

TEST_F(SimBoardTest, PacksTheWorkedFrameByteForByte) {
    // The same frame that report_test.cpp unpacks. Column 1 goes first, so the wire order is 16,
    // 288, 560, 832, 853, 614. The high bits of the first four are 0, 1, 2 and 3, which pack to
    // 0xE4.
    const int values[3][2] = {{832, 16}, {853, 288}, {614, 560}};  // [row][column]
    Make(std::make_shared<FunctionSource>([&](int row, int column, double) {
        return row < 3 && column < 2 ? values[row][column] : 0;
    }));
    // The ends are 0-based and inclusive, so this scans two columns and three rows.
    ASSERT_EQ(Write(ConfigReport({.colEnd = 1, .rowEnd = 2})), ERROR_SUCCESS_CODE);
    const InputReport report = ReadOk();
    const std::vector<unsigned char> expected = {0x00, 0x00, 0x10, 0x20, 0x30, 0x40,
                                                 0xE4, 0x55, 0x66, 0x00, 0x00, 0x0B};
    EXPECT_EQ(std::vector<unsigned char>(report.begin(), report.begin() + 12), expected);
    EXPECT_TRUE(std::all_of(report.begin() + 12, report.end(), [](unsigned char b) { return b == 0; }));
}

// Each frame is exactly as many reports as the reader expects for the scan range: the report
// after it starts the next frame.
TEST_F(SimBoardTest, SendsEachFrameAsOneToThreeReportsInScanOrder) {
    struct Case {
        const char* name;
        Config config;
        int reports;
    };
    // The sizes sit on both sides of the 48 cells a report can carry: 6 * 8 = 48 still fits in
    // one, while 7 * 7 = 49 puts a single value into a second.
    const Case cases[] = {
        {"one cell", {.colStart = 4, .rowStart = 7, .colEnd = 4, .rowEnd = 7}, 1},
        {"48 cells", {.colStart = 1, .rowStart = 2, .colEnd = 6, .rowEnd = 9}, 1},
        {"49 cells", {.colStart = 3, .rowStart = 0, .colEnd = 9, .rowEnd = 6}, 2},
        {"90 cells", {.colStart = 1, .colEnd = 9}, 2},
        {"100 cells", {}, 3},
    };
    const auto value = [](int row, int column, double) { return (row * 97 + column * 131 + 5) % 1024; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(std::make_shared<FunctionSource>(value));
        ASSERT_EQ(Write(ConfigReport(c.config)), ERROR_SUCCESS_CODE);
        std::vector<InputReport> frame;
        for (int index = 0; index < c.reports; ++index) frame.push_back(ReadOk());
        for (int index = 0; index < c.reports; ++index) {
            EXPECT_EQ(frame[index][1], index == 0 ? 0x00 : 0x80) << "report " << index;
            // Twelve groups of five bytes end at byte 61, so the last three bytes stay zero.
            EXPECT_EQ(frame[index][62] | frame[index][63] | frame[index][64], 0);
        }
        EXPECT_EQ(ReadOk()[1], 0x00) << "the next frame starts";

        std::vector<int> expected;
        // The same order as the scan: last column first, rows from top to bottom.
        for (int column = c.config.colEnd; column >= c.config.colStart; --column)
            for (int row = c.config.rowStart; row <= c.config.rowEnd; ++row) expected.push_back(value(row, column, 0));
        EXPECT_EQ(WireValues(frame, static_cast<int>(expected.size())), expected);
        // A frame counts from its first report on, so the one report read beyond the first frame
        // already makes two.
        EXPECT_EQ(board->FramesSent(), 2);
    }
}

TEST_F(SimBoardTest, ValuesAreLimitedToTenBitsAndAMissingSourceMeasuresZero) {
    // Row 0 falls below the range and row 1 above it, so the limits show as 0 and 1023, not as the
    // low bits of -5 and 5000.
    Make(std::make_shared<FunctionSource>([](int row, int, double) { return row == 0 ? -5 : 5000; }));
    ASSERT_EQ(Write(ConfigReport({.colEnd = 0, .rowEnd = 1})), ERROR_SUCCESS_CODE);
    EXPECT_EQ(WireValues({ReadOk()}, 2), (std::vector<int>{0, 1023}));

    Make(nullptr);
    ASSERT_EQ(Write(ConfigReport({})), ERROR_SUCCESS_CODE);
    // A braced list evaluates its elements from left to right, so the three reads keep their wire
    // order.
    const std::vector<InputReport> frame = {ReadOk(), ReadOk(), ReadOk()};
    EXPECT_EQ(WireValues(frame, 100), std::vector<int>(100, 0));
}

// A range reversed in one or both directions has no cells: a frame is one empty report.
TEST_F(SimBoardTest, AReversedScanRangeSendsOneEmptyReportPerFrame) {
    // The second case is reversed both ways. Multiplying its spans would give -8 * -8 = 64 cells,
    // so the board must find the range empty from either direction alone.
    const Config reversed[] = {{.rowStart = 5, .rowEnd = 3}, {.colStart = 9, .rowStart = 9, .colEnd = 0, .rowEnd = 0}};
    for (const Config& config : reversed) {
        // A source that measures 77 everywhere would show up in the data bytes if a cell were
        // sent.
        Make(std::make_shared<FunctionSource>([](int, int, double) { return 77; }));
        ASSERT_EQ(Write(ConfigReport(config)), ERROR_SUCCESS_CODE);
        const InputReport first = ReadOk();
        EXPECT_EQ(first[1], 0x00);
        EXPECT_TRUE(std::all_of(first.begin() + 2, first.end(), [](unsigned char b) { return b == 0; }));
        EXPECT_EQ(ReadOk()[1], 0x00);
    }
}

// An unpaced board's clock moves by each frame's duration: the scan time (WAITROW per row and
// WAITCOL per cell, in 10 us steps) plus 1 ms per report.
TEST_F(SimBoardTest, FrameDurationGrowsWithTheWaitTimesAndTheReports) {
    struct Case {
        const char* name;
        Config config;
        double milliseconds;
    };
    // One cell costs 10 us for its row, 50 us for the cell and 1 ms for its report, 1.06 ms
    // together. The last case has 4 rows of 10 ms, 12 cells of 3 ms and one report: 40 + 36 + 1.
    const Case cases[] = {
        {"one cell without waits", {.colEnd = 0, .rowEnd = 0, .waitCol = 0, .waitRow = 0}, 1.0},
        {"one cell", {.colEnd = 0, .rowEnd = 0, .waitCol = 5, .waitRow = 1}, 1.06},
        {"full matrix, initial waits", {.waitCol = 5, .waitRow = 1}, 0.1 + 5.0 + 3.0},
        {"full matrix, longer column wait", {.waitCol = 10, .waitRow = 1}, 0.1 + 10.0 + 3.0},
        {"full matrix, longer row wait", {.waitCol = 5, .waitRow = 100}, 10.0 + 5.0 + 3.0},
        {"3 x 4, long waits", {.colStart = 2, .rowStart = 1, .colEnd = 4, .rowEnd = 4, .waitCol = 300, .waitRow = 1000},
         40.0 + 36.0 + 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<FunctionSource>([](int, int, double) { return 0; });
        Make(source);
        ASSERT_EQ(Write(ConfigReport(c.config)), ERROR_SUCCESS_CODE);
        // Fits the cases above, which are either the full matrix or small enough for one report. A
        // case that needs two reports would need a real count here.
        const int reports = c.config.colStart == 0 && c.config.colEnd == 9 ? 3 : 1;
        // Reading three whole frames makes the source measure three times, which gives two
        // intervals to compare.
        for (int index = 0; index < 3 * reports; ++index) ReadOk();
        ASSERT_EQ(source->times.size(), 3u);
        EXPECT_DOUBLE_EQ(source->times[0], 0.0);
        EXPECT_NEAR(source->times[1] - source->times[0], c.milliseconds / 1000.0, 1e-9);
        EXPECT_NEAR(source->times[2] - source->times[1], c.milliseconds / 1000.0, 1e-9);
    }
}

TEST_F(SimBoardTest, RunZeroLetsTheFrameOnTheWireFinishAndStartsNoOther) {
    Make(nullptr);
    InputReport report{};
    EXPECT_EQ(Read(report), ERROR_TIMEOUT_CODE) << "a fresh board is stopped";

    // A full matrix takes three reports, so two are still due when the stop arrives after the
    // first.
    ASSERT_EQ(Write(ConfigReport({.run = 1})), ERROR_SUCCESS_CODE);
    EXPECT_EQ(ReadOk()[1], 0x00);
    ASSERT_EQ(Write(ConfigReport({.run = 0})), ERROR_SUCCESS_CODE);
    EXPECT_FALSE(board->Settings().run);
    EXPECT_EQ(ReadOk()[1], 0x80);
    EXPECT_EQ(ReadOk()[1], 0x80);
    // The fill is a mark: if it survives the timeout, the read did not touch the buffer.
    report.fill(0xAB);
    EXPECT_EQ(Read(report), ERROR_TIMEOUT_CODE);
    EXPECT_EQ(report[1], 0xAB) << "a failed read leaves the buffer";
    EXPECT_EQ(board->FramesSent(), 1);

    ASSERT_EQ(Write(ConfigReport({.run = 1})), ERROR_SUCCESS_CODE);
    EXPECT_EQ(ReadOk()[1], 0x00);
    EXPECT_EQ(board->FramesSent(), 2);
    // Four successful reads and two timeouts: reads that fail count as well.
    EXPECT_EQ(board->ReadCount(), 6);
}

TEST_F(SimBoardTest, StaleReportsComeBeforeTheNextFrameOnly) {
    Make(std::make_shared<FunctionSource>([](int, int, double) { return 500; }));
    ASSERT_EQ(Write(ConfigReport({.colEnd = 0, .rowEnd = 0})), ERROR_SUCCESS_CODE);
    // With one cell a frame is a single report, so a report marked 0x80 here can only be a stale
    // one, not the rest of a frame. Stale reports are not counted as frames.
    board->SendStaleReportsBeforeNextFrame(3);
    for (int index = 0; index < 3; ++index) EXPECT_EQ(ReadOk()[1], 0x80) << "stale " << index;
    const InputReport first = ReadOk();
    EXPECT_EQ(first[1], 0x00);
    EXPECT_EQ(WireValues({first}, 1), std::vector<int>{500});
    EXPECT_EQ(ReadOk()[1], 0x00) << "the frame after has none";
    EXPECT_EQ(board->FramesSent(), 2);
}

TEST_F(SimBoardTest, ABoardThatMarksEveryReportStartsNoFrameUntilToldOtherwise) {
    Make(std::make_shared<FunctionSource>([](int, int, double) { return 500; }));
    ASSERT_EQ(Write(ConfigReport({})), ERROR_SUCCESS_CODE);
    board->MarkEveryReport(true);
    // Six reads take exactly two frames of three reports. The next read therefore falls on a
    // frame's first report, which the check after MarkEveryReport(false) depends on.
    for (int index = 0; index < 6; ++index) EXPECT_EQ(ReadOk()[1], 0x80) << index;
    EXPECT_EQ(board->FramesSent(), 2) << "the frames go out, only their status says otherwise";
    board->MarkEveryReport(false);
    EXPECT_EQ(ReadOk()[1], 0x00);
}

TEST_F(SimBoardTest, ABoardThatDoesNotAnswerFailsReadsButTakesWrites) {
    Make(nullptr);
    board->SetAnswering(false);
    // The silent board still takes the run bit, but it starts no frame until it answers again. The
    // first read after that gets a frame's first report.
    ASSERT_EQ(Write(ConfigReport({})), ERROR_SUCCESS_CODE);
    EXPECT_TRUE(board->Settings().run);
    InputReport report{};
    EXPECT_EQ(Read(report), ERROR_TIMEOUT_CODE);
    EXPECT_EQ(board->FramesSent(), 0);
    board->SetAnswering(true);
    EXPECT_EQ(ReadOk()[1], 0x00);
}

TEST_F(SimBoardTest, UnplugsItselfJustBeforeTheChosenReadOrWrite) {
    struct Case {
        const char* name;
        bool beforeRead;
        int n;
    };
    const Case cases[] = {{"first read", true, 1}, {"third read", true, 3}, {"first write", false, 1},
                          {"second write", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(nullptr);
        ASSERT_EQ(Write(ConfigReport({})), ERROR_SUCCESS_CODE);
        // Clears the first configuration from the record, so that the final count covers just the
        // writes made after the unplugging was set up.
        board->ClearWrittenReports();
        if (c.beforeRead) {
            // The count starts at this call: after UnplugBeforeRead(3) two reads succeed and the
            // third fails. The configuration write above likewise does not count towards
            // UnplugBeforeWrite.
            board->UnplugBeforeRead(c.n);
        } else {
            board->UnplugBeforeWrite(c.n);
        }
        InputReport report{};
        for (int step = 1; step < c.n; ++step) {
            EXPECT_EQ(c.beforeRead ? Read(report) : Write(ConfigReport({})), ERROR_SUCCESS_CODE) << step;
        }
        // The board stays plugged in until the chosen operation itself; the attempt removes it and
        // fails.
        EXPECT_TRUE(board->IsPluggedIn());
        EXPECT_EQ(c.beforeRead ? Read(report) : Write(ConfigReport({})), ERROR_DEVICE_NOT_CONNECTED);
        EXPECT_FALSE(board->IsPluggedIn());
        EXPECT_EQ(Read(report), ERROR_DEVICE_NOT_CONNECTED);
        EXPECT_EQ(Write(ConfigReport({})), ERROR_DEVICE_NOT_CONNECTED);
        // Writes that fail are not recorded, so unplugging before the second write leaves one.
        EXPECT_EQ(board->WrittenReports().size(), c.beforeRead ? 0u : static_cast<size_t>(c.n - 1));
        EXPECT_TRUE(bus->OpenInterface(0) == nullptr);
    }
}

TEST_F(SimBoardTest, OpeningStopsTheBoardAndEmptiesItsQueueButKeepsItsSettingsAndRecord) {
    Make(nullptr);
    // Five columns of ten rows are 50 cells and need two reports, so one is still due when the
    // interface is opened again.
    ASSERT_EQ(Write(ConfigReport({.colEnd = 4, .waitCol = 9})), ERROR_SUCCESS_CODE);
    EXPECT_EQ(ReadOk()[1], 0x00);
    // The new handle is opened while the old one still exists; the assignment destroys the old one
    // afterwards.
    handle = bus->OpenInterface(0);
    ASSERT_TRUE(handle);
    EXPECT_FALSE(board->Settings().run);
    EXPECT_EQ(board->Settings().waitCol, 9);
    EXPECT_EQ(board->WrittenReports().size(), 1u);
    InputReport report{};
    EXPECT_EQ(Read(report), ERROR_TIMEOUT_CODE) << "the rest of the frame is gone";
}

// Paced in real time on a clock of the test's own.
class PacedBoardTest : public SimBoardTest {
protected:
    void SetUp() override {
        // The clock and the source must exist before Make hands them to the board, and the start
        // is taken last. The stamps are rounded to whole milliseconds and kept to ten bits, so
        // they repeat after 1023 ms.
        clock = std::make_shared<ManualClock>();
        // Each cell holds the board's time in milliseconds.
        source = std::make_shared<FunctionSource>(
            [](int, int, double time) { return static_cast<int>(time * 1000.0 + 0.5) % 1024; });
        Make(source, BoardPacing::RealTime, clock);
        start = clock->now;
    }
    // Cuts off fractions of a millisecond: 101.1 ms reads as 101. Tests that need them compare the
    // clock with the start directly.
    long long ElapsedMs() const {
        return std::chrono::duration_cast<milliseconds>(clock->now - start).count();
    }
    // Takes the first value of the report. In these one-cell frames that is the time the frame was
    // measured, not the time it arrived, which is 1 ms later.
    int StampOf(const InputReport& report) { return WireValues({report}, 1)[0]; }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<FunctionSource> source;
    Clock::TimePoint start;
};

TEST_F(PacedBoardTest, AStoppedBoardLetsAReadWaitItsWholeTimeLimit) {
    InputReport report{};
    // The sleeping board moves the manual clock, so the timeout passes in test time and can be
    // checked exactly.
    EXPECT_EQ(Read(report, 500), ERROR_TIMEOUT_CODE);
    EXPECT_EQ(ElapsedMs(), 500);
    board->SetAnswering(false);
    ASSERT_EQ(Write(ConfigReport({})), ERROR_SUCCESS_CODE);
    EXPECT_EQ(Read(report, 200), ERROR_TIMEOUT_CODE);
    EXPECT_EQ(ElapsedMs(), 700);
}

// Scan time 0.1 ms + 100 ms, then the first report 1 ms later.
TEST_F(PacedBoardTest, TheFirstReportArrivesAfterTheScanAndOneReportTime) {
    ASSERT_EQ(Write(ConfigReport({.waitCol = 100, .waitRow = 1})), ERROR_SUCCESS_CODE);
    InputReport report{};
    // Ten rows of 10 us and 100 cells of 1 ms make 100.1 ms, plus 1 ms for the report. A limit of
    // 101 ms ends 0.1 ms too early. The next read must return at 101.1 ms, when the report
    // arrives, and not use up its whole limit.
    EXPECT_EQ(Read(report, 101), ERROR_TIMEOUT_CODE);
    EXPECT_EQ(ElapsedMs(), 101);
    EXPECT_EQ(Read(report, 5), ERROR_SUCCESS_CODE);
    EXPECT_EQ(clock->now - start, std::chrono::microseconds(101100));
    EXPECT_EQ(Read(report, 5), ERROR_SUCCESS_CODE);
    EXPECT_EQ(clock->now - start, std::chrono::microseconds(102100)) << "the next report 1 ms later";
}

// One-cell frames without waits: one report each millisecond. The host keeps the 64 oldest and
// loses what comes while its queue is full.
TEST_F(PacedBoardTest, TheHostQueueHoldsSixtyFourReportsAndDropsTheNewest) {
    ASSERT_EQ(Write(ConfigReport({.colEnd = 0, .rowEnd = 0, .waitCol = 0, .waitRow = 0})), ERROR_SUCCESS_CODE);
    clock->now += milliseconds(1000);
    InputReport report{};
    for (int index = 0; index < 64; ++index) {
        // A limit of 0 takes what has arrived without moving the clock, so no new report can join
        // while the queue is drained.
        ASSERT_EQ(Read(report, 0), ERROR_SUCCESS_CODE) << index;
        EXPECT_EQ(StampOf(report), index);
    }
    EXPECT_EQ(Read(report, 0), ERROR_TIMEOUT_CODE) << "everything after the 64th was lost";
    EXPECT_EQ(Read(report, 5), ERROR_SUCCESS_CODE);
    // The frame measured at 1000 ms is the first to find room in the queue again, and it arrives
    // at 1001 ms.
    EXPECT_EQ(StampOf(report), 1000);
    EXPECT_EQ(ElapsedMs(), 1001);
    EXPECT_EQ(board->FramesSent(), 65) << "frames lost whole are not measured";
}

TEST_F(PacedBoardTest, ALongPauseCostsNoMoreThanTheQueue) {
    ASSERT_EQ(Write(ConfigReport({.colEnd = 0, .rowEnd = 0, .waitCol = 0, .waitRow = 0})), ERROR_SUCCESS_CODE);
    // At one frame a millisecond a year holds about 31.5 billion frames. The board must skip those
    // that would be lost, not step through them.
    clock->now += std::chrono::hours(24 * 365);
    InputReport report{};
    ASSERT_EQ(Read(report, 0), ERROR_SUCCESS_CODE);
    EXPECT_EQ(StampOf(report), 0);
    EXPECT_LE(board->FramesSent(), 66);
}

TEST_F(PacedBoardTest, DiscardingDropsWhatArrivedBeforeNow) {
    ASSERT_EQ(Write(ConfigReport({.colEnd = 0, .rowEnd = 0, .waitCol = 0, .waitRow = 0})), ERROR_SUCCESS_CODE);
    clock->now += milliseconds(30);
    // No read has happened since the clock moved, so discarding must first account for what
    // arrived in those 30 ms. Otherwise a later read would still find those reports.
    handle->DiscardQueuedReports();
    InputReport report{};
    EXPECT_EQ(Read(report, 0), ERROR_TIMEOUT_CODE);
    ASSERT_EQ(Read(report, 5), ERROR_SUCCESS_CODE);
    // The frames measured at 0 to 29 ms had arrived by then. The one measured at 30 ms was still
    // on its way and must survive.
    EXPECT_EQ(StampOf(report), 30);
}

// Stopping mid-frame: the reports already measured still arrive, then nothing.
TEST_F(PacedBoardTest, RunZeroFinishesTheFrameOnTheWire) {
    // Without waits the three reports of the full matrix arrive at 1, 2 and 3 ms, so the stop
    // falls between the first and the second.
    ASSERT_EQ(Write(ConfigReport({.waitCol = 0, .waitRow = 0})), ERROR_SUCCESS_CODE);
    InputReport report{};
    ASSERT_EQ(Read(report, 5), ERROR_SUCCESS_CODE);
    ASSERT_EQ(Write(ConfigReport({.waitCol = 0, .waitRow = 0, .run = 0})), ERROR_SUCCESS_CODE);
    clock->now += milliseconds(50);
    EXPECT_EQ(Read(report, 0), ERROR_SUCCESS_CODE);
    EXPECT_EQ(Read(report, 0), ERROR_SUCCESS_CODE);
    EXPECT_EQ(report[1], 0x80);
    EXPECT_EQ(Read(report, 0), ERROR_TIMEOUT_CODE);
    EXPECT_EQ(board->FramesSent(), 1);
}

// A board told to measure again starts from that moment: the time it stood stopped brings no
// frames, neither in the host's queue nor in its count.
TEST_F(PacedBoardTest, ResumingAfterAStopMeasuresFromThatMomentOn) {
    const Config measuring{.colEnd = 0, .rowEnd = 0, .waitCol = 0, .waitRow = 0};
    Config stopped = measuring;
    stopped.run = 0;
    ASSERT_EQ(Write(ConfigReport(measuring)), ERROR_SUCCESS_CODE);
    InputReport report{};
    ASSERT_EQ(Read(report, 5), ERROR_SUCCESS_CODE);
    ASSERT_EQ(Write(ConfigReport(stopped)), ERROR_SUCCESS_CODE);
    // What was measured before the stop; the host's queue holds at most 64 reports.
    for (int drained = 0; drained < 100 && Read(report, 0) == ERROR_SUCCESS_CODE; ++drained) {
    }
    clock->now += milliseconds(500);
    // Taken after the queue is drained, so frames from before the stop are already in the count.
    const int framesBefore = board->FramesSent();
    const long long resumedAt = ElapsedMs();

    ASSERT_EQ(Write(ConfigReport(measuring)), ERROR_SUCCESS_CODE);
    // If the board caught up on the stopped time, its frames would be waiting here at once.
    EXPECT_EQ(Read(report, 0), ERROR_TIMEOUT_CODE) << "nothing was measured while stopped";
    ASSERT_EQ(Read(report, 5), ERROR_SUCCESS_CODE);
    // The resumption is at 501 ms: 1 ms for the first read and 500 ms stopped. That is below 1024,
    // so the stamp has not wrapped and can be compared.
    EXPECT_GE(StampOf(report), resumedAt) << "the first frame is measured after the resumption";
    EXPECT_EQ(board->FramesSent(), framesBefore + 1);
}

}  // namespace
