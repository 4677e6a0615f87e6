// Capture files: what the writers write, what the reader takes back, and what it refuses.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "recording/capture_file.h"
#include "support/temp_path.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Row and column can be read off a value: with offset 0, cell r4c5 holds 45. A shifted cell or
// swapped rows and columns would therefore show up in a comparison.
ValueMatrix Numbered(int offset) {
    ValueMatrix values{};
    for (int r = 0; r < kMatrixSize; ++r)
        for (int c = 0; c < kMatrixSize; ++c) values[r][c] = offset + 10 * r + c;
    return values;
}

// The board text holds a comma and thresh is negative, so the settings lines are tested with both.
// COLSTART = 2 puts column 0 outside the scan range, which the expected frame lines below depend
// on.
CaptureHeader SampleHeader() {
    CaptureHeader header;
    header.program = "tq3620-capture 1.1.0";
    header.board = "simulated board, seed 7";
    header.registers.COLSTART = 2;
    header.registers.thresh = -3;
    header.registers.updateRate = 20;
    header.calibrated = true;
    header.baseline = Numbered(600);
    return header;
}

// The sample's scan range starts at column 2 (1-based): column 0 was not measured, and a file
// read back holds 0 there.
ValueMatrix WithoutFirstColumn(ValueMatrix values) {
    for (auto& row : values) row[0] = 0;
    return values;
}

// The frames carry no touch, one and two, so a file shows unused, half used and full touch fields.
// The display offsets 0, -50 and -100 bring in negative cells, and the times are 0, 8100 and
// 16200.
std::vector<CaptureFrame> SampleFrames() {
    std::vector<CaptureFrame> frames(3);
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i].frame = i;
        frames[i].timeMicros = static_cast<std::int64_t>(i) * 8100;
        frames[i].raw = Numbered(static_cast<int>(i));
        frames[i].display = Numbered(-50 * static_cast<int>(i));
    }
    // The frame numbers still run 0, 1, 2, so this count has to be stored in its own field and
    // can't be worked out from a gap in the numbers.
    frames[1].missedBefore = 2;
    frames[1].touches.count = 1;
    frames[1].touches.points[0] = {300, 200};
    frames[2].touches.count = 2;
    frames[2].touches.points = {TouchPoint{100, 100}, TouchPoint{-5, 900}};
    return frames;
}

// The two losses differ, 2 and 4, so that swapped fields would be noticed. The writers' tests
// expect frames_lost=2: the partial frames count as lost there, the stale reports do not.
CaptureEnd SampleEnd() {
    CaptureEnd end;
    end.frames = 3;
    end.losses.partialFrames = 2;
    end.losses.staleReports = 4;
    end.ended = "interrupted";
    return end;
}

// Calls the writer in the order a capture needs: the header, the frames, then the end. The good
// text that the other tests compare, cut or damage comes from here.
std::string Write(CaptureFormat format) {
    std::ostringstream out;
    std::unique_ptr<CaptureWriter> writer = MakeCaptureWriter(format, out);
    writer->WriteHeader(SampleHeader());
    for (const CaptureFrame& frame : SampleFrames()) writer->WriteFrame(frame);
    writer->WriteEnd(SampleEnd());
    return out.str();
}

// The newline is dropped and the one that closes the text adds no empty line, so Join gives back
// the same text as long as it ended in a newline. A last line without a newline is kept as well.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::optional<Recording> Read(const std::string& text, CaptureReadError& error) {
    std::istringstream in(text);
    return ReadCapture(in, error);
}

// Each TEST_P on this fixture runs once per format given in the instantiation below, including
// those defined further down.
class CaptureFileFormats : public testing::TestWithParam<CaptureFormat> {};

TEST_P(CaptureFileFormats, ReadBackWhatWasWritten) {
    CaptureReadError error;
    const std::optional<Recording> recording = Read(Write(GetParam()), error);
    // Stops the test here, since the checks below dereference the recording.
    ASSERT_TRUE(recording) << error.line << ": " << error.message;
    EXPECT_EQ(recording->format, GetParam());
    const CaptureHeader expected = SampleHeader();
    EXPECT_EQ(recording->header.board, expected.board);
    EXPECT_EQ(recording->header.registers, expected.registers);
    EXPECT_TRUE(recording->header.calibrated);
    // The baseline comes back whole, column 0 included, while the frames' cells outside the scan
    // range come back as 0.
    EXPECT_EQ(recording->header.baseline, expected.baseline);
    const std::vector<CaptureFrame> frames = SampleFrames();
    ASSERT_EQ(recording->frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const CaptureFrame& got = recording->frames[i];
        EXPECT_EQ(got.frame, frames[i].frame);
        EXPECT_EQ(got.timeMicros, frames[i].timeMicros);
        EXPECT_EQ(got.missedBefore, frames[i].missedBefore);
        EXPECT_EQ(got.raw, WithoutFirstColumn(frames[i].raw));
        EXPECT_EQ(got.display, WithoutFirstColumn(frames[i].display));
        // An assertion, because the loop below indexes both point arrays by this count. Points
        // beyond the count are not compared.
        ASSERT_EQ(got.touches.count, frames[i].touches.count);
        for (int t = 0; t < got.touches.count; ++t) EXPECT_EQ(got.touches.points[t], frames[i].touches.points[t]);
    }
    ASSERT_TRUE(recording->end);
    EXPECT_EQ(recording->end->frames, 3u);
    EXPECT_EQ(recording->end->losses, SampleEnd().losses);
    EXPECT_EQ(recording->end->ended, "interrupted");
}

INSTANTIATE_TEST_SUITE_P(Both, CaptureFileFormats, testing::Values(CaptureFormat::Csv, CaptureFormat::JsonLines),
                         [](const testing::TestParamInfo<CaptureFormat>& info) {
                             return std::string(info.param == CaptureFormat::Csv ? "Csv" : "JsonLines");
                         });

TEST(CaptureFileCsv, SettingsLeadInCommentLinesThenOneLinePerFrame) {
    const std::vector<std::string> lines = Lines(Write(CaptureFormat::Csv));
    // That is 20 comment lines, the column names, three frames and the end line. The indexes used
    // below, and kFirstCsvFrame, rest on this layout.
    ASSERT_EQ(lines.size(), 20u + 1 + 3 + 1);
    EXPECT_EQ(lines[0], "# tq3620-capture 1.1.0: the settings, then one line per frame");
    EXPECT_EQ(lines[1], "# board=simulated board, seed 7");
    EXPECT_EQ(lines[2], "# Value_COLSTART=2");
    EXPECT_EQ(lines[11], "# thresh=-3");
    EXPECT_EQ(lines[14], "# PWRI=1");
    EXPECT_EQ(lines[17], "# updateRate=20");
    EXPECT_EQ(lines[18], "# calibrated=1");
    EXPECT_THAT(lines[19], StartsWith("# baseline=600,601,602,"));
    EXPECT_THAT(lines[20], StartsWith("frame,time_us,missed_before,raw_r0c0,raw_r0c1,"));
    EXPECT_THAT(lines[20], HasSubstr(",raw_r9c9,display_r0c0,"));
    EXPECT_THAT(lines[20], testing::EndsWith(",display_r9c9,touches,touch1_x,touch1_y,touch2_x,touch2_y"));
    // Column 0 lies outside the scan range: its cells are empty.
    EXPECT_THAT(lines[21], StartsWith("0,0,0,,1,2,3,4,5,6,7,8,9,,11,"));
    // Cell r9c9 of the display is 99, then come 0 touches and four empty fields for the positions:
    // a line has the same number of fields whatever the touch count.
    EXPECT_THAT(lines[21], testing::EndsWith(",99,0,,,,"));
    EXPECT_THAT(lines[22], StartsWith("1,8100,2,,2,"));
    // Frame 1 has display offset -50, so its last cell is -50 + 99 = 49. One touch fills two of
    // the four position fields.
    EXPECT_THAT(lines[22], testing::EndsWith(",49,1,300,200,,"));
    EXPECT_THAT(lines[23], testing::EndsWith(",-1,2,100,100,-5,900"));
    EXPECT_EQ(lines[24],
              "# end: frames=3 frames_lost=2 stale_reports=4 partial_frames=2 queue_overflows=0 superseded_frames=0 "
              "untaken_frames=0 cycles_without_frame=0 ended=interrupted");
}

TEST(CaptureFileJsonLines, SettingsFirstThenOneRecordPerFrame) {
    const std::vector<std::string> lines = Lines(Write(CaptureFormat::JsonLines));
    // The settings, three frames and the end take one line each, so frame n stands at index n + 1.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_THAT(lines[0], StartsWith(R"({"type":"settings","program":"tq3620-capture 1.1.0","board":"simulated board, seed 7",)"
                                     R"("registers":{"Value_COLSTART":2,)"));
    // The baseline starts with 600, the value of column 0, where the frames' raw rows start with
    // null.
    EXPECT_THAT(lines[0], HasSubstr(R"("updateRate":20},"calibrated":true,"baseline":[[600,601,)"));
    EXPECT_THAT(lines[2], StartsWith(R"({"type":"frame","frame":1,"time_us":8100,"missed_before":2,"raw":[[null,2,3,)"));
    EXPECT_THAT(lines[2], testing::EndsWith(R"("touches":[{"x":300,"y":200}]})"));
    EXPECT_THAT(lines[4], StartsWith(R"({"type":"end","frames":3,"frames_lost":2,"stale_reports":4,)"));
}

// A capture damaged one way, and where and why the reader refuses it.
struct DamageCase {
    const char* name;
    CaptureFormat format;
    // A plain function pointer, so the lambdas in the table can't capture anything. The lines come
    // by value, which lets a case change its own copy.
    std::string (*damage)(std::vector<std::string> lines);  // the damaged file from the good lines
    // Counted from 1, so damage at index i is expected on line i + 1. Where something is missing
    // at the end of the file, it is the line after the last one.
    int line;
    // Only a part of the expected message; the test looks for it as a substring.
    const char* message;
};

// The CSV lines by index from 0: 0..19 comments, 20 the column names, 21..23 the frames, 24 the end;
// line numbers count from 1.
constexpr int kFirstCsvFrame = 21;

// Fields count from 0 and the line must have the one asked for. For field 1 of "a,b,c" the start
// moves to 2 and the end is the comma at 3, so only the b is replaced. For the last field find
// returns npos and the replacement runs to the end of the line.
std::string ReplaceField(std::string line, int field, const std::string& value) {
    size_t start = 0;
    for (int i = 0; i < field; ++i) start = line.find(',', start) + 1;
    const size_t end = line.find(',', start);
    return line.replace(start, end - start, value);
}

// Field numbers in a CSV frame line: 0 to 2 are frame, time_us and missed_before, 3 to 102 the raw
// cells, 103 to 202 the display cells, 203 the touch count and 204 to 207 the positions. That
// makes the 208 fields named in one of the messages.
const DamageCase kDamageCases[] = {
    {"EmptyFile", CaptureFormat::Csv, [](std::vector<std::string>) { return std::string(); }, 1, "the file is empty"},
    {"AnotherKindOfFile", CaptureFormat::Csv, [](std::vector<std::string>) { return std::string("Value_SINA=63\nthresh=0\n"); }, 1,
     "not a capture"},
    {"CommentsOnly", CaptureFormat::Csv,
     [](std::vector<std::string> l) { return Join({l.begin(), l.begin() + 20}); }, 21, "column names never come"},
    {"NoFrames", CaptureFormat::Csv, [](std::vector<std::string> l) { return Join({l.begin(), l.begin() + 21}); }, 22,
     "holds no frames"},
    {"MissingFields", CaptureFormat::Csv,
     [](std::vector<std::string> l) {
         // Join still puts a newline after the shortened line and more lines follow, so this is a
         // line with too few fields and not a file cut short.
         l[kFirstCsvFrame + 1] = l[kFirstCsvFrame + 1].substr(0, 300);
         return Join(l);
     },
     kFirstCsvFrame + 2, "where a frame has 208"},
    {"RawValueOutOfRange", CaptureFormat::Csv,
     [](std::vector<std::string> l) {
         // Field 3 + 45 is raw cell r4c5, and 1024 is the first value above the allowed range.
         l[kFirstCsvFrame] = ReplaceField(l[kFirstCsvFrame], 3 + 45, "1024");
         return Join(l);
     },
     kFirstCsvFrame + 1, "raw_r4c5 is 1024, outside 0..1023"},
    {"NotANumber", CaptureFormat::Csv,
     [](std::vector<std::string> l) {
         // Field 103 is the first display cell, right after the 100 raw ones.
         l[kFirstCsvFrame + 2] = ReplaceField(l[kFirstCsvFrame + 2], 103, "x7");
         return Join(l);
     },
     kFirstCsvFrame + 3, "display_r0c0 is 'x7', not a whole number"},
    {"FramesOutOfOrder", CaptureFormat::Csv,
     [](std::vector<std::string> l) {
         // Frame 1 gets the number of the frame before it, which shows that an equal number is
         // refused and not just a smaller one.
         l[kFirstCsvFrame + 1] = ReplaceField(l[kFirstCsvFrame + 1], 0, "0");
         return Join(l);
     },
     kFirstCsvFrame + 2, "does not follow frame 0"},
    {"TimeGoingBack", CaptureFormat::Csv,
     [](std::vector<std::string> l) {
         // The frame before this one has time 8100, so 100 lies in the past although it is a valid
         // number.
         l[kFirstCsvFrame + 2] = ReplaceField(l[kFirstCsvFrame + 2], 1, "100");
         return Join(l);
     },
     kFirstCsvFrame + 3, "time_us goes back"},
    {"TouchWithoutPosition", CaptureFormat::Csv,
     [](std::vector<std::string> l) {
         // Frame 0 has no touch, so raising its count to 1 leaves the position fields empty.
         l[kFirstCsvFrame] = ReplaceField(l[kFirstCsvFrame], 203, "1");
         return Join(l);
     },
     kFirstCsvFrame + 1, "touch1_x is '', not a position"},
    {"ALineAfterTheEnd", CaptureFormat::Csv,
     [](std::vector<std::string> l) {
         l.push_back(l[kFirstCsvFrame]);
         return Join(l);
     },
     26, "after the end line"},
    {"JsonNotSettingsFirst", CaptureFormat::JsonLines,
     [](std::vector<std::string> l) { return Join({l.begin() + 1, l.end()}); }, 1, "not the settings"},
    {"JsonDamagedRecord", CaptureFormat::JsonLines,
     [](std::vector<std::string> l) {
         // Half a record in the middle of the file is damage. Half a record at the very end,
         // without a newline, is treated as a cut and the frames before it are kept.
         l[2] = l[2].substr(0, l[2].size() / 2);
         return Join(l);
     },
     3, "damaged"},
    {"JsonRawMissing", CaptureFormat::JsonLines,
     [](std::vector<std::string> l) {
         // The record stays valid JSON because only the name changes, so the reader has to notice
         // the absent raw values rather than a syntax error.
         const size_t raw = l[1].find("\"raw\"");
         l[1].replace(raw, 5, "\"wet\"");
         return Join(l);
     },
     2, "raw is not 10 rows"},
    {"NoiseReport", CaptureFormat::Csv,
     [](std::vector<std::string>) {
         // The first line begins like a capture's, with the same program name, so the reader must
         // tell the two kinds of file apart and say which one it was given.
         return std::string("# tq3620-capture 1.1.0 noise report: the raw values of 5 frames, per cell of the scan range\n"
                            "# mean: the mean\n# calibrated=0\nrow,col,mean,std,p2p\n0,0,700.000,1.000,3\n");
     },
     1, "a noise report of tq3620-capture, not a capture"},
    {"JsonNoiseReport", CaptureFormat::JsonLines,
     [](std::vector<std::string>) {
         // The first record has the type and program of a capture's settings, but it carries
         // noise_frames and is followed by cell records instead of frames.
         return std::string(R"({"type":"settings","program":"tq3620-capture 1.1.0","board":"simulated board",)"
                            R"("registers":{},"calibrated":false,"noise_frames":5})"
                            "\n"
                            R"({"type":"cell","row":0,"col":0,"mean":700.0})"
                            "\n");
     },
     1, "a noise report of tq3620-capture, not a capture"},
    {"CutInsideTheFirstFrame", CaptureFormat::Csv,
     [](std::vector<std::string> l) {
         // Keeps the comments and the column names whole and 40 characters of frame 0 without a
         // newline. With no whole frame to keep, the cut file is refused, unlike the later cuts
         // tested below.
         l.resize(kFirstCsvFrame + 1);
         return Join({l.begin(), l.begin() + kFirstCsvFrame}) + l.back().substr(0, 40);
     },
     kFirstCsvFrame + 1, "cut short"},
};

class CaptureFileDamage : public testing::TestWithParam<DamageCase> {};

// Takes a good capture apart into lines, damages it and reads the result. Checking the line as
// well as the message makes sure the refusal comes from the intended damage.
TEST_P(CaptureFileDamage, IsRefusedNamingTheLine) {
    const DamageCase& c = GetParam();
    CaptureReadError error;
    EXPECT_FALSE(Read(c.damage(Lines(Write(c.format))), error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_THAT(error.message, HasSubstr(c.message));
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CaptureFileDamage, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A capture cut off while written (a full disk, a killed writer) still holds its whole frames.
TEST_P(CaptureFileFormats, ACaptureCutShortKeepsItsWholeFramesAndNamesTheLine) {
    const std::vector<std::string> lines = Lines(Write(GetParam()));
    // The JSON Lines form has a single settings line before the frames, so its first frame is at
    // index 1.
    const int firstFrame = GetParam() == CaptureFormat::Csv ? kFirstCsvFrame : 1;
    const struct {
        const char* name;
        int wholeLines;  // lines kept whole; the next one is cut in half
        size_t frames;
    } cases[] = {
        {"inside the second frame", firstFrame + 1, 1},
        {"inside the last frame", firstFrame + 2, 2},
        {"inside the end line", firstFrame + 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& cut = lines[static_cast<size_t>(c.wholeLines)];
        const std::string text = Join({lines.begin(), lines.begin() + c.wholeLines}) + cut.substr(0, cut.size() / 2);
        CaptureReadError error;
        const std::optional<Recording> recording = Read(text, error);
        ASSERT_TRUE(recording) << error.line << ": " << error.message;
        EXPECT_EQ(recording->frames.size(), c.frames);
        EXPECT_EQ(recording->frames.back().raw, WithoutFirstColumn(SampleFrames()[c.frames - 1].raw));
        // Half an end line counts for nothing: even in the last case, with all three frames kept,
        // the recording has no end.
        EXPECT_FALSE(recording->end);
        ASSERT_TRUE(recording->cutShort);
        EXPECT_EQ(recording->cutShort->line, c.wholeLines + 1);
        EXPECT_THAT(recording->cutShort->message, HasSubstr("cut short"));
    }
}

TEST(CaptureFileRead, NamesTheFileAndTheLineAndReadsWindowsLineEnds) {
    const std::string path = UniqueTempPath("capture_file_test.csv");
    std::string text;
    // Lines has removed the newlines, so each line, the last included, now ends in a carriage
    // return and a newline.
    for (const std::string& line : Lines(Write(CaptureFormat::Csv))) text += line + "\r\n";
    {
        // The stream is a temporary and closes at the end of this statement, so the text is in the
        // file before the reader opens it. Binary mode keeps the line ends as they are.
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string message;
    const std::optional<Recording> recording = ReadCaptureFile(path, message);
    ASSERT_TRUE(recording) << message;
    EXPECT_EQ(recording->frames.size(), 3u);

    {
        std::ofstream(path, std::ios::binary) << "frame,time_us\n1,2\n";
    }
    EXPECT_FALSE(ReadCaptureFile(path, message));
    EXPECT_EQ(message, path + ":1: not a capture: the column names frame,time_us,missed_before,raw_r0c0,... are missing");
    EXPECT_FALSE(ReadCaptureFile(path + ".absent", message));
    EXPECT_THAT(message, HasSubstr(".absent: cannot be read: No such file"));

    {
        const std::string text = Write(CaptureFormat::Csv);
        std::ofstream(path, std::ios::binary) << text.substr(0, text.size() - 10);
    }
    const std::optional<Recording> cut = ReadCaptureFile(path, message);
    ASSERT_TRUE(cut) << message;
    // The read succeeded and the message is filled all the same. A caller that looks at message
    // only after a failure would miss that the capture was cut.
    EXPECT_EQ(message, path + ":25: cut short: the file ends inside this line; the 3 whole frames before it are kept");
    std::remove(path.c_str());
}

// A folder once ended the demo with an unhandled exception; a pipe would wait for ever.
TEST(CaptureFileRead, APathThatIsNoFileIsNamedAndRefused) {
    const std::string folder = UniqueTempPath("capture_file_test_folder");
    std::filesystem::create_directories(folder);
    const std::string fifo = UniqueTempPath("capture_file_test_fifo");
    // mkfifo fails if the path already exists, so a leftover from an earlier run has to go first.
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder, folder + ": cannot be read: it is a folder"},
        {fifo, fifo + ": cannot be read: it is not a regular file"},
        {"/dev/null", "/dev/null: cannot be read: it is not a regular file"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_FALSE(ReadCaptureFile(c.path, message));
        // The whole message is compared: the path is followed directly by the reason, with no line
        // number, since no line was read.
        EXPECT_EQ(message, c.message);
    }
    std::remove(fifo.c_str());
    std::filesystem::remove_all(folder);
}

// Cells outside the scan range were never measured: a capture leaves them empty (null in JSON
// Lines) and reads them as 0. Inside the range a value is required; captures written with 0
// there before stay readable.
TEST_P(CaptureFileFormats, CellsOutsideTheScanRangeAreLeftEmpty) {
    CaptureHeader header = SampleHeader();
    // Rows 3..4 and columns 4..5, 1-based: cells r2c3, r2c4, r3c3 and r3c4.
    header.registers.ROWSTART = 3;
    header.registers.ROWEND = 4;
    header.registers.COLSTART = 4;
    header.registers.COLEND = 5;
    CaptureFrame frame;
    frame.raw = Numbered(100);
    frame.display = Numbered(-7);
    std::ostringstream out;
    const std::unique_ptr<CaptureWriter> writer = MakeCaptureWriter(GetParam(), out);
    writer->WriteHeader(header);
    // No end record is written, so the frame is the last line of the text and Lines(text).back()
    // finds it. The reader accepts such a file.
    writer->WriteFrame(frame);
    const std::string text = out.str();
    const std::string frameLine = Lines(text).back();
    if (GetParam() == CaptureFormat::Csv) {
        // Cells 0 to 22 are empty before r2c3, which takes 24 commas after the third field.
        // Between r2c4 and r3c3 lie 8 empty cells, hence 9 commas.
        EXPECT_THAT(frameLine, StartsWith("0,0,0" + std::string(24, ',') + "123,124" + std::string(9, ',') + "133,134"));
    } else {
        EXPECT_THAT(frameLine, HasSubstr(R"([null,null,null,123,124,null,null,null,null,null])"));
        // Row 3 of the display: -7 + 33 = 26 and -7 + 34 = 27.
        EXPECT_THAT(frameLine, HasSubstr(R"([null,null,null,26,27,null,null,null,null,null])"));
    }

    CaptureReadError error;
    const std::optional<Recording> recording = Read(text, error);
    ASSERT_TRUE(recording) << error.line << ": " << error.message;
    // Starts with zeros, so the comparison also checks that the 96 cells outside the range are
    // read as 0.
    ValueMatrix raw{};
    raw[2][3] = 123;
    raw[2][4] = 124;
    raw[3][3] = 133;
    raw[3][4] = 134;
    EXPECT_EQ(recording->frames[0].raw, raw);
    EXPECT_EQ(recording->frames[0].display[3][4], 27);
    EXPECT_EQ(recording->frames[0].display[0][0], 0);

    // An empty cell inside the range is a damaged record.
    std::string inside = text;
    const std::string measured = GetParam() == CaptureFormat::Csv ? ",123," : ",123,";
    // Empties cell r2c3, whose raw value is 100 + 23 = 123. The display values stop at 92, so the
    // last match in the text is the raw one.
    inside.replace(inside.rfind(measured), measured.size(), GetParam() == CaptureFormat::Csv ? ",," : ",null,");
    EXPECT_FALSE(Read(inside, error));
    EXPECT_THAT(error.message, HasSubstr(GetParam() == CaptureFormat::Csv ? "raw_r2c3 is '', not a whole number"
                                                                           : "raw is not 10 rows"));
}

TEST(CaptureFileCsv, ZerosWrittenOutsideTheScanRangeStillRead) {
    // As captures were written before: every cell of the raw and display values a number.
    std::vector<std::string> lines = Lines(Write(CaptureFormat::Csv));
    for (int frame = kFirstCsvFrame; frame < kFirstCsvFrame + 3; ++frame) {
        std::string& line = lines[static_cast<size_t>(frame)];
        std::string filled;
        size_t start = 0;
        // The loop also runs when start equals the length: a line ending in a comma has one more,
        // empty field there. After the last field start is one past the length and the loop stops.
        for (int field = 0; start <= line.size(); ++field) {
            // The last field has no comma after it; min turns npos into the end of the line.
            const size_t end = std::min(line.find(',', start), line.size());
            const std::string value = line.substr(start, end - start);
            if (field > 0) filled += ',';
            // Only fields 3 to 202, the raw and display cells, are filled. Empty touch positions
            // stay empty, as they mean that there is no touch.
            filled += value.empty() && field >= 3 && field < 203 ? "0" : value;
            start = end + 1;
        }
        line = filled;
    }
    // Makes sure the filling took place: r0c0 is now 0 where the writer had left it empty.
    // Otherwise the test would just read an ordinary capture again.
    ASSERT_THAT(lines[kFirstCsvFrame + 1], StartsWith("1,8100,2,0,2,"));
    CaptureReadError error;
    const std::optional<Recording> recording = Read(Join(lines), error);
    ASSERT_TRUE(recording) << error.line << ": " << error.message;
    EXPECT_EQ(recording->frames[1].raw, WithoutFirstColumn(Numbered(1)));
}

// A capture read into a table program and written back has its whole numbers as "9.0" or "-9.0".
TEST_P(CaptureFileFormats, WholeNumbersWrittenAsFloatsAreRead) {
    const std::vector<std::string> lines = Lines(Write(GetParam()));
    const int firstFrame = GetParam() == CaptureFormat::Csv ? kFirstCsvFrame : 1;
    std::vector<std::string> floated = lines;
    // Only the three frame lines are changed. The settings, the column names with their digits and
    // the end line stay as written.
    for (int frame = firstFrame; frame < firstFrame + 3; ++frame) {
        std::string& line = floated[static_cast<size_t>(frame)];
        std::string out;
        // Each number that ends a field gets ".0"; JSON names hold no digits.
        for (size_t i = 0; i < line.size(); ++i) {
            out += line[i];
            const bool digit = line[i] >= '0' && line[i] <= '9';
            const bool nextDigit = i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9';
            // The suffix goes after the last digit of a run, so "-99," becomes "-99.0," and not
            // "-9.09.0,".
            if (digit && !nextDigit) out += ".0";
        }
        line = out;
    }
    // Cell r0c1 of frame 2's display is -100 + 1 = -99, so this confirms that a negative number
    // was rewritten before the reading is tested.
    ASSERT_THAT(floated[static_cast<size_t>(firstFrame) + 2], HasSubstr(",-99.0,"));
    CaptureReadError error;
    const std::optional<Recording> recording = Read(Join(floated), error);
    ASSERT_TRUE(recording) << error.line << ": " << error.message;
    ASSERT_EQ(recording->frames.size(), 3u);
    EXPECT_EQ(recording->frames[2].timeMicros, 16200);
    EXPECT_EQ(recording->frames[1].missedBefore, 2u);
    EXPECT_EQ(recording->frames[2].display[1][1], -100 + 11);
    EXPECT_EQ(recording->frames[2].touches.points[1], (TouchPoint{-5, 900}));

    // A fraction is no whole number.
    std::vector<std::string> fraction = lines;
    std::string& line = fraction[static_cast<size_t>(firstFrame)];
    // In frame 0 the first ",2," is raw cell r0c2 in both formats. It lies inside the scan range,
    // so a whole number is required there.
    line.replace(line.find(",2,"), 3, ",2.5,");
    EXPECT_FALSE(Read(Join(fraction), error));
    EXPECT_EQ(error.line, firstFrame + 1);
}

}  // namespace
