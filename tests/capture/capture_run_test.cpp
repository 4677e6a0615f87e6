// tq3620-capture end to end against the simulated board: content, calibration, presets, noise,
// exit statuses, interruption, replay.
#include "capture_fixture.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <streambuf>

#include <nlohmann/json.hpp>

#include "core/board_identity.h"
#include "sim/playback_values.h"
#include "support/temp_path.h"

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the whole capture program in the test's process against a simulated board, then reads its
// output back and compares frames, header, end line, exit status and messages. A test first loads
// the board's values, usually as matrices built here, then calls Run, which returns when the
// capture is over. To act in the middle of a capture it sets onFrame beforehand. Board, bus and
// interrupt flags belong to the fixture and keep their state between several runs in one test. One
// test near the end leaves the fixture out and lets the engine use its own thread and clock.
ValueMatrix WithCells(int level, std::initializer_list<std::pair<int, int>> cells, int value) {
    ValueMatrix m = ScriptedValues::Filled(level);
    for (const auto& [row, col] : cells) m[row][col] = value;
    return m;
}

// Three scripted frames: one touch at row 2, column 3; two touches at (1, 1) and (1, 5); none.
class ScriptedCapture : public CaptureTest, public testing::WithParamInterface<const char*> {
protected:
    // The base version has to be called as well: it puts the board on the bus, and without it the
    // capture would find no board.
    void SetUp() override {
        CaptureTest::SetUp();
        values->frames = {WithCells(500, {{2, 3}}, 300), WithCells(500, {{1, 1}, {1, 5}}, 300), ScriptedValues::Filled(500)};
    }
};

// Runs once per output format. Parse is not told which one it gets, so the reader has to recognise
// the format from the text itself.
TEST_P(ScriptedCapture, HoldsEveryFrameWithItsValuesAndTouches) {
    const CaptureResult result = Run({"--frames", "3", "--format", GetParam()});
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    const Recording recording = Parse(result);
    EXPECT_EQ(recording.header.board, "TQ3620 Interface Board");
    EXPECT_EQ(recording.header.registers, RegisterSet{}) << "the controls' initial state";
    EXPECT_FALSE(recording.header.calibrated);
    ASSERT_EQ(recording.frames.size(), 3u);
    const std::deque<ValueMatrix> expected = {WithCells(500, {{2, 3}}, 300), WithCells(500, {{1, 1}, {1, 5}}, 300),
                                              ScriptedValues::Filled(500)};
    for (size_t i = 0; i < 3; ++i) {
        const CaptureFrame& frame = recording.frames[i];
        EXPECT_EQ(frame.frame, i);
        // Stamps come from the fixture's counter, which starts at 0 for each run: 0, 8100 and
        // 16200 microseconds.
        EXPECT_EQ(frame.timeMicros, kFrameMicros * static_cast<std::int64_t>(i));
        EXPECT_EQ(frame.missedBefore, 0u);
        EXPECT_EQ(frame.raw, expected[i]);
        EXPECT_EQ(frame.display, expected[i]) << "T 0, S 1, F 1 without a baseline: display follows raw";
    }
    ASSERT_EQ(recording.frames[0].touches.count, 1);
    // A touch point gives the column first and then the row, both times 100: the cell at row 2,
    // column 3 becomes 300, 200. Swapping the two would still pass for a touch on the diagonal, so
    // the scripted cells lie off it.
    EXPECT_EQ(recording.frames[0].touches.points[0], (TouchPoint{300, 200}));
    ASSERT_EQ(recording.frames[1].touches.count, 2);
    EXPECT_EQ(recording.frames[1].touches.points[0], (TouchPoint{100, 100}));
    EXPECT_EQ(recording.frames[1].touches.points[1], (TouchPoint{500, 100}));
    EXPECT_EQ(recording.frames[2].touches.count, 0);
    ASSERT_TRUE(recording.end);
    EXPECT_EQ(recording.end->frames, 3u);
    EXPECT_EQ(recording.end->losses, FrameLosses{});
    EXPECT_EQ(recording.end->ended, "complete");
    // ElementsAre also fixes the number of lines, so an extra warning on standard error fails the
    // test.
    EXPECT_THAT(result.errLines, ElementsAre("tq3620-capture: 3 frames, none lost"));
}

INSTANTIATE_TEST_SUITE_P(Formats, ScriptedCapture, testing::Values("csv", "jsonl"));

TEST_F(CaptureTest, StaleReportsAreCountedAndReported) {
    values->last = ScriptedValues::Filled(480);
    onFrame = [this](std::int64_t frame) {
        // The hook runs as frame 0 is taken, so the two old reports arrive ahead of frame 1.
        // Acting on frame 0 alone keeps the total at 2; without the condition they would be sent
        // again after each frame.
        if (frame == 0) board->SendStaleReportsBeforeNextFrame(2);
    };
    const CaptureResult result = Run({"--frames", "3"});
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    EXPECT_EQ(Parse(result).end->losses.staleReports, 2u);
    // The stale reports cost no frame, so the count of lost ones is 0, yet the line must not say
    // "none lost" as it does after a capture without incident.
    EXPECT_THAT(result.errLines, ElementsAre("tq3620-capture: 3 frames, 0 lost (2 stale reports)"));
}

TEST_F(CaptureTest, CalibrationTakesTheBaselineFirstAndTheDisplayShowsDifferencesFromIt) {
    // Calibration uses up 20 frames before the first one is recorded. The script has to hold
    // exactly that many untouched frames, or the touch below would slip into the baseline or come
    // too late.
    for (int pass = 0; pass < 20; ++pass) values->frames.push_back(ScriptedValues::Filled(600));
    // The touched cell lies 150 below the baseline, so its display value is 500 + (450 - 600) =
    // 350.
    values->frames.push_back(WithCells(600, {{4, 4}}, 450));
    values->frames.push_back(ScriptedValues::Filled(610));
    const CaptureResult result = Run({"--calibrate", "--frames", "2"});
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    const Recording recording = Parse(result);
    EXPECT_TRUE(recording.header.calibrated);
    EXPECT_EQ(recording.header.baseline, ScriptedValues::Filled(600));
    ASSERT_EQ(recording.frames.size(), 2u);
    // With T 0, S 1 and F 1: a changed cell shows 500 + its difference; an unchanged one shows
    // 500 at once, the filter starting at the untouched level.
    EXPECT_EQ(recording.frames[0].display, WithCells(500, {{4, 4}}, 350));
    // All cells are 10 above the baseline: 500 + (610 - 600) = 510. Cell (4, 4) gets there in one
    // step as well, so nothing of its earlier 350 lingers in the filter.
    EXPECT_EQ(recording.frames[1].display, ScriptedValues::Filled(510));
    // 20 frames for the baseline and 2 recorded; a larger number would mean that the board was
    // measured beyond the limit.
    EXPECT_EQ(board->FramesSent(), 22);
}

TEST_F(CaptureTest, APresetSetsWhatLoadPresetSetsWithinTheControlsRangesAndTheOptionsTheRest) {
    const std::string preset = UniqueTempPath("capture_run_test_preset.txt");
    std::ofstream(preset) << "Value_COLSTART=3\nValue_COLEND=5\nValue_ROWEND=4\nValue_SINA=100\nthresh=2\nfilt= 3 \n"
                             "Value_PCO=oops\ncalibrate=1\n";
    values->last = ScriptedValues::Filled(700);
    const CaptureResult result =
        Run({"--preset", preset, "--pwri", "0", "--wait-row", "7", "--wait-col=9", "--rate", "40", "--frames", "1"});
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    // Starts from the defaults and changes just what the preset and the options name. The full
    // comparison below therefore also fails if an unrelated register moves.
    RegisterSet expected;
    expected.COLSTART = 3;
    expected.COLEND = 5;
    expected.ROWEND = 4;
    // The preset asks for 100; the value is brought down to the top of the range, 63, and still
    // used.
    expected.SINA = 63;
    expected.thresh = 2;
    expected.filt = 3;
    expected.PWRI = 0;
    expected.WAITROW = 7;
    expected.WAITCOL = 9;
    expected.updateRate = 40;
    const Recording recording = Parse(result);
    EXPECT_EQ(recording.header.registers, expected);
    EXPECT_TRUE(recording.header.calibrated) << "calibrate=1 in the preset";
    // These are the settings as the board received them. The scan limits count from 1 in the
    // preset and the header but from 0 on the board, so 3, 5 and 4 arrive as 2, 4 and 3.
    const BoardSettings sent = board->Settings();
    EXPECT_EQ(sent.colStart, 2);
    EXPECT_EQ(sent.colEnd, 4);
    EXPECT_EQ(sent.rowEnd, 3);
    EXPECT_EQ(sent.sina, 63);
    // The entry with the word in it is dropped, so the default remains in force.
    EXPECT_EQ(sent.pco, 151);
    EXPECT_EQ(sent.pwri, 0);
    EXPECT_EQ(sent.waitRow, 7);
    EXPECT_EQ(sent.waitCol, 9);
    // What the reader did not take as written is told, with its line.
    EXPECT_THAT(result.errLines, testing::Contains("tq3620-capture: warning: preset " + preset +
                                                   " line 4: Value_SINA=100 is outside 0..63; 63 is used"));
    EXPECT_THAT(result.errLines,
                testing::Contains("tq3620-capture: warning: the preset " + preset +
                                  " sets nothing on line 7: Value_PCO=oops (not a whole number; the default is used)"));
    std::remove(preset.c_str());
}

// A capture's settings lines, without their "# ", are a preset that sets every one of them again.
TEST_F(CaptureTest, ACapturesSettingsLinesLoadAgainAsAPreset) {
    values->last = ScriptedValues::Filled(700);
    // Each of the four values differs from its default (power 1, column wait 5, row wait 1, rate
    // 2). If one were left out of the settings lines, the second run would fall back to the
    // default and the comparison would show it.
    const CaptureResult first = Run({"--pwri", "0", "--wait-col", "9", "--wait-row", "2", "--rate", "40", "--frames", "1"});
    ASSERT_EQ(first.status, kExitSuccess) << first.err;
    std::istringstream lines(first.out);
    std::string preset;
    bool inSettings = false;
    for (std::string line; std::getline(lines, line);) {
        // Once the first settings line is met the flag stays set, so the lines that follow are
        // collected whatever key they hold.
        inSettings = inSettings || line.starts_with("# Value_COLSTART=");
        // Cuts off the two characters of the comment prefix. The line is added before the check
        // for the last key, so updateRate itself is part of the preset.
        if (inSettings) preset += line.substr(2) + "\n";
        if (line.starts_with("# updateRate=")) break;
    }
    const std::string path = UniqueTempPath("capture_run_test_settings.txt");
    std::ofstream(path) << preset;
    // No setting is repeated on this command line: whatever matches the first run has come through
    // the file.
    const CaptureResult again = Run({"--preset", path, "--frames", "1"});
    ASSERT_EQ(again.status, kExitSuccess) << again.err;
    EXPECT_EQ(Parse(again).header.registers, Parse(first).header.registers);
    EXPECT_EQ(Parse(again).header.registers.WAITROW, 2);
    // The one line allowed is the closing summary; a settings line that the preset reader did not
    // accept would add a warning.
    EXPECT_EQ(again.errLines.size(), 1u) << "no warning: " << again.err;
    std::remove(path.c_str());
}

TEST_F(CaptureTest, APresetsWaitPowerAndRateKeysSetThoseSettingsAndTheOptionsStillWin) {
    const std::string preset = UniqueTempPath("capture_run_test_timing.txt");
    // These four keys are written without the Value_ prefix that the scan and signal registers
    // carry.
    std::ofstream(preset) << "WAITCOL=12\nWAITROW=3\nPWRI=0\nupdateRate=25\n";
    values->last = ScriptedValues::Filled(700);
    const CaptureResult fromFile = Run({"--preset", preset, "--frames", "1"});
    // The same file with one option on top: the column wait becomes 4 in place of 12, while the
    // row wait stays at the file's 3. An option replaces its own setting and leaves the rest of
    // the preset alone.
    const CaptureResult overridden = Run({"--preset", preset, "--wait-col", "4", "--frames", "1"});
    ASSERT_EQ(fromFile.status, kExitSuccess) << fromFile.err;
    ASSERT_EQ(overridden.status, kExitSuccess) << overridden.err;
    const RegisterSet read = Parse(fromFile).header.registers;
    EXPECT_EQ(read.WAITCOL, 12);
    EXPECT_EQ(read.WAITROW, 3);
    EXPECT_EQ(read.PWRI, 0);
    EXPECT_EQ(read.updateRate, 25);
    EXPECT_EQ(Parse(overridden).header.registers.WAITCOL, 4);
    EXPECT_EQ(Parse(overridden).header.registers.WAITROW, 3);
    std::remove(preset.c_str());
}

// A file that is no preset stops the capture before anything is measured; one with lines that set
// nothing is used, each such line named on standard error.
TEST_F(CaptureTest, APresetThatIsNoPresetIsAUsageErrorAndUnusedLinesAreNamed) {
    const std::string folder = UniqueTempPath("capture_run_test_presets");
    std::filesystem::create_directories(folder);
    // The board is shared by all cases, so the one that succeeds has to stay last: the refused
    // ones check that the board has sent no frame at all, and that count is not reset between
    // runs.
    const struct {
        const char* name;
        const char* text;  // nullptr: the folder itself
        int status;
        std::vector<std::string> messages;
    } cases[] = {
        {"empty.txt", "", kExitUsage, {"holds no preset entry"}},
        {"comments.txt", "; nothing here\n\n# nor here\nunknown=3\n", kExitUsage, {"holds no preset entry"}},
        {"folder", nullptr, kExitUsage, {"cannot read the preset " + folder + ": it is a folder"}},
        {"partly.txt", "thresh=4\nvolume=11\nnonsense\nfilt=x\n", kExitSuccess,
         {"line 2: volume=11 (unknown key)", "line 3: nonsense (not a key=value entry)",
          "line 4: filt=x (not a whole number; the default is used)", "1 frame, none lost"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With no text the path remains the folder, which is the case of a preset that cannot be
        // read as a file. An empty text is not null and does create an empty file.
        std::string path = folder;
        if (c.text) {
            path = folder + "/" + c.name;
            std::ofstream(path) << c.text;
        }
        values->last = ScriptedValues::Filled(500);
        const CaptureResult result = Run({"--preset", path, "--frames", "1"});
        EXPECT_EQ(result.status, c.status);
        // A refusal is one line. The partly usable file gives four: a warning for each of its
        // three bad lines and then the summary.
        ASSERT_EQ(result.errLines.size(), c.messages.size()) << result.err;
        for (std::size_t line = 0; line < c.messages.size(); ++line) EXPECT_THAT(result.errLines[line], HasSubstr(c.messages[line]));
        if (c.status == kExitSuccess) {
            EXPECT_EQ(Parse(result).header.registers.thresh, 4);
        } else {
            EXPECT_EQ(result.out, "");
            // Refused before the board was started, not after a first frame.
            EXPECT_EQ(board->FramesSent(), 0);
        }
    }
    std::filesystem::remove_all(folder);
}

// Four frames whose statistics are known: cell (0, 0) 500, 504, 500, 504; cell (0, 1) always 700;
// cell (0, 2) 1, 2, 3, 4; every other cell 600.
class NoiseCapture : public CaptureTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        for (int frame = 0; frame < 4; ++frame) {
            ValueMatrix m = ScriptedValues::Filled(600);
            // Two values at 500 and two at 504 give a mean of 502 with each value 2 away from it,
            // hence a deviation of 2 and a peak-to-peak of 4.
            m[0][0] = frame % 2 == 0 ? 500 : 504;
            m[0][1] = 700;
            // Counts 1, 2, 3, 4, which tells the two usual formulas for the deviation apart:
            // dividing the squared sum of 5 by 4 frames gives 1.118, dividing by 3 would give
            // 1.291.
            m[0][2] = frame + 1;
            values->frames.push_back(m);
        }
    }
};

// Both formats are brought to the same comma-separated form, so the same cells can be checked with
// nearly the same text.
TEST_P(NoiseCapture, GivesMeanDeviationPeakToPeakAndSignalToNoisePerCell) {
    const std::string format = GetParam();
    const CaptureResult result = Run({"--noise", "4", "--signal-delta", "40", "--format", format});
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    std::istringstream lines(result.out);
    std::vector<std::string> cells;
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        text += line + "\n";
        // In CSV the cell rows are the lines that begin with a digit; comments begin with # and
        // the column line with a letter. The cast is needed because isdigit is undefined for
        // negative char values.
        if (format == "csv" && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) cells.push_back(line);
        if (format == "jsonl" && line.find("\"cell\"") != std::string::npos) {
            const nlohmann::json cell = nlohmann::json::parse(line);
            char formatted[128];
            // A null stands for a ratio that does not exist and becomes an empty field, as in CSV.
            // Other numbers are printed with six decimals, so 1.118000 shows that the JSON value
            // was already rounded to three.
            const auto number = [&](const char* key) { return cell[key].is_null() ? std::string() : std::to_string(cell[key].get<double>()); };
            std::snprintf(formatted, sizeof formatted, "%d,%d,%s,%s,%d,%s,%s", cell["row"].get<int>(), cell["col"].get<int>(),
                          number("mean").c_str(), number("std").c_str(), cell["p2p"].get<int>(), number("snr").c_str(),
                          number("snr_db").c_str());
            cells.push_back(formatted);
        }
    }
    // Ten rows of ten cells, written row by row, so index 99 is cell (9, 9). Stopping here on a
    // wrong count keeps the indexing below within bounds.
    ASSERT_EQ(cells.size(), 100u);
    if (format == "csv") {
        // With a signal of 40 and a peak-to-peak noise of 4 the ratio is 10, which is 20 log10(10)
        // = 20 dB. For cell (0, 2) it is 40 / 3 = 13.333, or 22.499 dB.
        EXPECT_EQ(cells[0], "0,0,502.000,2.000,4,10.000,20.000");
        EXPECT_EQ(cells[1], "0,1,700.000,0.000,0,,") << "no noise: no ratio";
        EXPECT_EQ(cells[2], "0,2,2.500,1.118,3,13.333,22.499");
        EXPECT_EQ(cells[99], "9,9,600.000,0.000,0,,");
        EXPECT_THAT(text, AllOf(HasSubstr("# std: the standard deviation"), HasSubstr("# p2p: the peak-to-peak noise"),
                                HasSubstr("# snr_db: 20 log10(D / peak-to-peak)"), HasSubstr("\nrow,col,mean,std,p2p,snr,snr_db\n")));
    } else {
        EXPECT_EQ(cells[0], "0,0,502.000000,2.000000,4,10.000000,20.000000");
        EXPECT_EQ(cells[1], "0,1,700.000000,0.000000,0,,");
        EXPECT_EQ(cells[2], "0,2,2.500000,1.118000,3,13.333000,22.499000");
        EXPECT_THAT(text, HasSubstr(R"("definitions":{"mean":)"));
    }
    EXPECT_THAT(text, HasSubstr("ended"));
}

INSTANTIATE_TEST_SUITE_P(Formats, NoiseCapture, testing::Values("csv", "jsonl"));

TEST_F(CaptureTest, NoiseCoversOnlyTheScanRange) {
    values->last = ScriptedValues::Filled(321);
    const std::string preset = UniqueTempPath("capture_run_test_range.txt");
    // Rows 2 to 3 and column 4, counted from 1, are rows 1 to 2 and column 3 in the output, so two
    // cells remain.
    std::ofstream(preset) << "Value_ROWSTART=2\nValue_ROWEND=3\nValue_COLSTART=4\nValue_COLEND=4\n";
    const CaptureResult result = Run({"--noise", "2", "--preset", preset});
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    // One unbroken text from the column line to the end line, so no further cell can stand between
    // them. Without --signal-delta the two ratio columns are absent from the heading too.
    EXPECT_THAT(result.out, HasSubstr("\nrow,col,mean,std,p2p\n1,3,321.000,0.000,0\n2,3,321.000,0.000,0\n# end: frames=2 "));
    std::remove(preset.c_str());
}

// One cause per case: what happens, the exit status, and the one line on standard error.
struct ExitCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    std::vector<std::string> arguments;
    // Prepares the failure just before the run; null when the arguments alone bring it about. It
    // gets the fixture itself so that it can set the hook and the interrupt flags, which are
    // public for that reason.
    std::function<void(CaptureTest&, SimBus&, SimInterfaceBoard&)> arrange;
    int status;
    const char* message;
    int framesWritten;  // -1: no capture written
};

class CaptureExits : public CaptureTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(CaptureExits, EndWithTheCausesStatusAndOneLine) {
    const ExitCase& c = GetParam();
    // Set ahead of the case's own preparation, so a case may still replace it.
    values->last = ScriptedValues::Filled(555);
    if (c.arrange) c.arrange(*this, *bus, *board);
    const CaptureResult result = Run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    // Stops here unless there is exactly one line, since the next check reads the first.
    ASSERT_EQ(result.errLines.size(), 1u) << result.err;
    EXPECT_THAT(result.errLines[0], AllOf(testing::StartsWith("tq3620-capture: "), HasSubstr(c.message)));
    if (c.framesWritten < 0) {
        // A run that fails before its first frame must leave standard output empty, without even a
        // header.
        EXPECT_EQ(result.out, "");
    } else {
        const Recording recording = Parse(result);
        EXPECT_EQ(recording.frames.size(), static_cast<size_t>(c.framesWritten));
        EXPECT_TRUE(recording.end) << "the capture ends with its end line";
    }
}

// Frame numbers in the hooks start at 0 and the frame being taken still counts, so acting on frame
// 3 leaves 4 frames in the capture. An interruption is a failure status if a limit was set and not
// reached, and a success if the capture had no limit and could end in no other way. In the last
// case frames are stamped 8100 microseconds apart: 0.05 s has room for the stamps 0 to 48600,
// which are 7 frames, and the next one at 56700 is past the end.
const ExitCase kExitCases[] = {
    {"Usage", {"--frames", "ten"}, nullptr, kExitUsage, "--frames takes a whole number of at least 1, not 'ten'", -1},
    {"UnreadablePreset", {"--preset", "/nonexistent/preset.txt"}, nullptr, kExitUsage, "cannot read the preset /nonexistent/preset.txt", -1},
    {"NoBoard", {"--frames", "1"}, [](CaptureTest&, SimBus&, SimInterfaceBoard& board) { board.Unplug(); }, kExitNoBoard,
     "no TQ3620 Interface Board found", -1},
    {"OtherVersion", {"--frames", "1"},
     [](CaptureTest&, SimBus& bus, SimInterfaceBoard& board) {
         // The usual board has to go first, or the program would find it and carry on. What is
         // left has the right vendor and product numbers and differs in its version alone.
         board.Unplug();
         bus.AddDevice(std::make_shared<SimDevice>(HidAttributes{kBoardVendorId, kBoardProductId, 2}));
     },
     kExitNoBoard, "has version 2", -1},
    {"NoAccess", {"--frames", "1"}, [](CaptureTest&, SimBus&, SimInterfaceBoard& board) { board.SetOpenable(false); },
     kExitNoAccess, "install the udev rule 70-tq3620-eval.rules", -1},
    {"BoardGoneDuringCapture", {"--frames", "10"},
     [](CaptureTest& test, SimBus&, SimInterfaceBoard& board) {
         // The hook is stored now and runs later, inside the capture; the reference stays valid
         // because the fixture owns the board. Frame 3 is complete by then, and the next one can
         // no longer be finished.
         test.onFrame = [&board](std::int64_t frame) {
             if (frame == 3) board.UnplugBeforeRead(2);
         };
     },
     kExitBoardGone, "unplugged during the capture: 4 frames", 4},
    {"BoardGoneDuringCalibration", {"--calibrate", "--frames", "10"},
     [](CaptureTest&, SimBus&, SimInterfaceBoard& board) { board.UnplugBeforeRead(9); }, kExitBoardGone,
     "unplugged during the calibration", -1},
    {"ReadTimeOuts", {"--frames", "10"},
     [](CaptureTest& test, SimBus&, SimInterfaceBoard& board) {
         // Frames 0 and 1 are kept. The board stays connected but silent, so the program gives up
         // after the third wait in a row instead of reporting it as unplugged.
         test.onFrame = [&board](std::int64_t frame) {
             if (frame == 1) board.SetAnswering(false);
         };
     },
     kExitNoFrames, "no frame came from the board within 273 ms, 3 times in a row: 2 frames", 2},
    {"OutputNotWritable", {"--frames", "1", "-o", "/nonexistent/capture.csv"}, nullptr, kExitOutputFailed,
     "cannot write /nonexistent/capture.csv", -1},
    {"InterruptedBeforeTheLimit", {"--frames", "100"},
     [](CaptureTest& test, SimBus&, SimInterfaceBoard&) {
         // The flag is set while frame 4 is being taken; that frame is still written, which makes
         // 5 of the 100.
         test.onFrame = [&test](std::int64_t frame) {
             if (frame == 4) test.interrupted = true;
         };
     },
     kExitInterrupted, "interrupted: 5 frames", 5},
    {"InterruptedWithoutALimit", {},
     [](CaptureTest& test, SimBus&, SimInterfaceBoard&) {
         // The same interruption as in the case above, but with no limit on the command line it
         // counts as the normal end.
         test.onFrame = [&test](std::int64_t frame) {
             if (frame == 2) test.interrupted = true;
         };
     },
     kExitSuccess, "interrupted: 3 frames", 3},
    {"TerminatedBeforeTheLimit", {"--frames", "100"},
     [](CaptureTest& test, SimBus&, SimInterfaceBoard&) {
         test.onFrame = [&test](std::int64_t frame) {
             if (frame != 3) return;
             // The signal's number is stored before the flag is raised, so whoever sees the flag
             // finds the number in place.
             test.signal = SIGTERM;
             test.interrupted = true;
         };
     },
     128 + SIGTERM, "ended by SIGTERM: 4 frames", 4},
    {"HangUpWithoutALimit", {},
     [](CaptureTest& test, SimBus&, SimInterfaceBoard&) {
         test.onFrame = [&test](std::int64_t frame) {
             if (frame != 1) return;
             test.signal = SIGHUP;
             test.interrupted = true;
         };
     },
     kExitSuccess, "ended by SIGHUP: 2 frames", 2},
    {"HangUpDuringTheCalibration", {"--calibrate", "--frames", "10"},
     [](CaptureTest& test, SimBus&, SimInterfaceBoard&) {
         // Raised before the run begins, so the calibration is cut short and no capture is
         // started: there is no output, and the message has no frame count.
         test.signal = SIGHUP;
         test.interrupted = true;
     },
     128 + SIGHUP, "ended by SIGHUP", -1},
    {"EnoughSeconds", {"--seconds", "0.05"}, nullptr, kExitSuccess, "7 frames, none lost", 7},
};

// The generator puts the case's name in the test's name in place of a bare index, so a failure
// points to its row.
INSTANTIATE_TEST_SUITE_P(Causes, CaptureExits, testing::ValuesIn(kExitCases),
                         [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// An output that takes everything until a text it is given comes, and then fails: a full disk or
// a closed pipe at that point.
class FailingAt : public std::streambuf {
public:
    // The marker should be a text that occurs first at the point of failure, since the first match
    // ends the output.
    explicit FailingAt(std::string marker) : m_marker(std::move(marker)) {}
    const std::string& Taken() const { return m_taken; }

protected:
    // No buffer is set up for this stream, so single characters arrive here; they are passed on to
    // the block version, which keeps the marker test in one place. An end-of-file argument carries
    // no character and is answered with success, as the stream library expects.
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        const char c = traits_type::to_char_type(ch);
        return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (m_failing) return 0;
        // The new text is added first and the search covers everything taken so far, so a marker
        // split over two writes is found as well.
        m_taken.append(text, static_cast<size_t>(count));
        if (m_taken.find(m_marker) == std::string::npos) return count;
        m_failing = true;
        // Takes the whole last write back, including whatever stood before the marker in it. If "#
        // e" and "nd:" come separately, "# e" stays and the full marker is never kept.
        m_taken.resize(m_taken.size() - static_cast<size_t>(count));
        // Fewer characters than asked for make the output stream go bad, which is how the program
        // can notice the failure.
        return 0;
    }

private:
    std::string m_marker;
    std::string m_taken;
    bool m_failing = false;
};

// The end line tells a reader that the capture is whole; when it cannot be written the capture
// is not a success, whatever else went well.
TEST_F(CaptureTest, AnEndLineThatCannotBeWrittenIsAFailedOutput) {
    // Three cases fail at the end line itself, after the frames or the statistics are out. The
    // last fails earlier, at the row that begins with 2, so an error in the middle is covered by
    // the same expectations.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* marker;
    } cases[] = {
        {"csv", {"--frames", "3"}, "# end:"},
        {"jsonl", {"--frames", "3", "--format", "jsonl"}, "\"type\":\"end\""},
        {"noise", {"--noise", "3"}, "# end:"},
        {"frame", {"--frames", "3"}, "\n2,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        values->last = ScriptedValues::Filled(500);
        FailingAt stream(c.marker);
        std::ostream out(&stream);
        // The program now writes to this stream and the result's own text stays empty. Both stream
        // objects live for one pass of the loop, and the pointer is set anew in each pass before
        // it is used.
        output = &out;
        const CaptureResult result = Run(c.arguments);
        EXPECT_EQ(result.status, kExitOutputFailed) << result.err;
        ASSERT_FALSE(result.errLines.empty());
        // Looks at the last line, so other messages may come before it.
        EXPECT_THAT(result.errLines.back(), HasSubstr("cannot write standard output"));
        EXPECT_EQ(stream.Taken().find(c.marker), std::string::npos);
    }
    // The stream it pointed to is gone once the loop ends.
    output = nullptr;
}

TEST_F(CaptureTest, TheProgressBarShowsOnlyOnATerminal) {
    values->last = ScriptedValues::Filled(500);
    const CaptureResult terminal = RunWith({"--frames", "5"}, bus, true);
    EXPECT_THAT(terminal.err, HasSubstr("\r[##############################] 5/5 frames"));
    // The carriage return and the erase sequence wipe the bar from the terminal line; without them
    // the shorter message would leave the rest of the bar standing behind it.
    EXPECT_THAT(terminal.err, HasSubstr("\r\x1b[Ktq3620-capture: 5 frames, none lost\n")) << "cleared before the message";
    const CaptureResult file = Run({"--frames", "5"});
    // Standard error in a file or a pipe would collect each redraw of the bar, so not one carriage
    // return may appear.
    EXPECT_THAT(file.err, Not(HasSubstr("\r")));
}

TEST_F(CaptureTest, TraceWritesEveryReportSentAndReceived) {
    values->last = ScriptedValues::Filled(500);
    const CaptureResult result = Run({"--trace", "--frames", "1"});
    ASSERT_EQ(result.status, kExitSuccess);
    int sent = 0, received = 0;
    for (const std::string& line : result.errLines) {
        // The spaces on both sides keep a word that merely contains these letters from being
        // counted.
        if (line.find(" out ") != std::string::npos) ++sent;
        if (line.find(" in ") != std::string::npos) ++received;
    }
    // Start, one frame of three reports, the report after it and the stop.
    EXPECT_EQ(sent, 3);
    // One frame is exactly three reports, so a fourth would mean that the trace shows more than
    // was asked of the board.
    EXPECT_EQ(received, 3);
    EXPECT_THAT(result.err, testing::ContainsRegex("trace [0-9]+ out 00 02 00 50 01 03 1f f8 22 04 00 00 97 01 00 09 91 00 "));
}

TEST_F(CaptureTest, TheSameSeedGivesTheSameSimulatedSession) {
    // Without a back end from the test the program makes its own simulated board, so nothing is
    // shared between the three runs but the fixture's settings.
    const CaptureResult first = RunWith({"--simulate-fast", "--seed", "7", "--calibrate", "--frames", "30"}, nullptr);
    const CaptureResult again = RunWith({"--simulate-fast", "--seed", "7", "--calibrate", "--frames", "30"}, nullptr);
    const CaptureResult other = RunWith({"--simulate-fast", "--seed", "8", "--calibrate", "--frames", "30"}, nullptr);
    ASSERT_EQ(first.status, kExitSuccess) << first.err;
    EXPECT_THAT(first.out, HasSubstr("# board=simulated board, seed 7, unpaced\n"));
    // The complete texts are equal, time stamps included, because the fixture counts those instead
    // of reading a real clock.
    EXPECT_EQ(first.out, again.out);
    EXPECT_NE(Parse(first).frames[0].raw, Parse(other).frames[0].raw);
}

// The simulated board as --simulate-fast makes it, here with the test's frame clock.
std::shared_ptr<SimBus> BusWith(std::shared_ptr<ValueSource> source) {
    auto bus = std::make_shared<SimBus>();
    // Without pacing the board answers at once, which the fixture relies on to get one frame per
    // cycle.
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(std::move(source), BoardPacing::None));
    return bus;
}

TEST_F(CaptureTest, ACaptureReplayedAndCapturedAgainGivesTheSameValues) {
    // The simulated panel with its fingers and noise: frames 8.1 ms apart, as the board measures them.
    const CaptureResult recorded = RunWith({"--simulate-fast", "--seed", "3", "--frames", "300", "--format", "jsonl"}, nullptr);
    ASSERT_EQ(recorded.status, kExitSuccess) << recorded.err;
    const Recording first = Parse(recorded);

    // The first capture was written as JSON lines and this one comes out as CSV, so the values
    // pass through both formats and must survive unchanged.
    const CaptureResult replayed = RunWith({"--frames", "300"}, BusWith(std::make_shared<PlaybackValues>(first)));
    ASSERT_EQ(replayed.status, kExitSuccess) << replayed.err;
    const Recording second = Parse(replayed);
    // Has to stop the test on a difference, because the loop uses one index for both lists.
    ASSERT_EQ(second.frames.size(), first.frames.size());
    for (size_t i = 0; i < first.frames.size(); ++i) {
        EXPECT_EQ(second.frames[i].raw, first.frames[i].raw) << i;
        EXPECT_EQ(second.frames[i].display, first.frames[i].display) << i;
        EXPECT_EQ(second.frames[i].timeMicros, first.frames[i].timeMicros) << i;
        if (i > 0) {
            ASSERT_NE(first.frames[i].raw, first.frames[i - 1].raw) << "every frame differs: a shift would show";
        }
    }
}

// The board --simulate makes runs on the environment's clock, here a test clock that moves only as
// the board waits: its frames take as long as the kit's would.
TEST_F(CaptureTest, SimulatedBoardIsPacedByItsFrameTimeUnlessFast) {
    struct Case {
        std::vector<std::string> arguments;
        // Three frames are the least the clock can advance. The upper bound of five leaves room
        // for work around the frames asked for: with the default waits that is 24300 to 40500
        // microseconds. Both bounds are 0 for the fast board, which must not wait at all.
        std::chrono::microseconds least;
        std::chrono::microseconds most;
    };
    // 10 rows x 4095 + 100 cells x 4095 steps of 10 us and 3 reports of 1 ms: 4.5075 s a frame.
    const Case cases[] = {
        {{"--simulate", "--wait-col", "4095", "--wait-row", "4095", "--frames", "3"}, std::chrono::microseconds(3 * 4507500),
         std::chrono::microseconds(5 * 4507500)},
        {{"--simulate", "--frames", "3"}, std::chrono::microseconds(3 * 8100), std::chrono::microseconds(5 * 8100)},
        {{"--simulate-fast", "--wait-col", "4095", "--frames", "3"}, std::chrono::microseconds(0), std::chrono::microseconds(0)},
    };
    for (const Case& test : cases) {
        // A new clock for each case, handed over before the run. Since it moves only when the
        // board waits, frames of 4.5 s cost the test no such time.
        auto clock = std::make_shared<ManualClock>();
        simulatedBoardClock = clock;
        const auto start = clock->now;
        const CaptureResult result = RunWith(test.arguments, nullptr);
        ASSERT_EQ(result.status, kExitSuccess) << result.err;
        EXPECT_EQ(Parse(result).frames.size(), 3u);
        // The first two arguments are enough to tell the cases apart in a failure.
        EXPECT_GE(clock->now - start, test.least) << test.arguments[0] << " " << test.arguments[1];
        EXPECT_LE(clock->now - start, test.most) << test.arguments[0] << " " << test.arguments[1];
    }
}

// Over 500 unpaced frames (4 s of board time) the script would put a finger down after its rest.
TEST_F(CaptureTest, SimulatedFingerCanBeSwitchedOffOrHeldOnACell) {
    // All three runs use the default seed and so the same noise; the finger is the one thing that
    // changes between them.
    const CaptureResult off = RunWith({"--simulate-fast", "--finger", "off", "--frames", "500"}, nullptr);
    const CaptureResult held = RunWith({"--simulate-fast", "--finger", "2,3", "--frames", "500"}, nullptr);
    const CaptureResult light = RunWith({"--simulate-fast", "--finger", "2,3,0.5", "--frames", "500"}, nullptr);
    ASSERT_EQ(off.status, kExitSuccess) << off.err;
    ASSERT_EQ(held.status, kExitSuccess) << held.err;
    ASSERT_EQ(light.status, kExitSuccess) << light.err;
    EXPECT_THAT(off.out, HasSubstr("# board=simulated board, seed 13856, unpaced, no finger\n"));
    EXPECT_THAT(held.out, HasSubstr("# board=simulated board, seed 13856, unpaced, finger held on 2,3 at 1.00\n"));
    const Recording untouched = Parse(off);
    const Recording touched = Parse(held);
    const Recording halfTouched = Parse(light);
    ASSERT_EQ(untouched.frames.size(), 500u);
    for (size_t i = 0; i < untouched.frames.size(); ++i) {
        const ValueMatrix& quiet = untouched.frames[i].raw;
        for (int row = 0; row < 10; ++row) {
            for (int col = 0; col < 10; ++col) {
                // Noise alone may move a cell by up to 8 from the first frame. The dip asked for
                // below is more than 100, so a scripted finger that came down after all would
                // stand out in this check.
                ASSERT_NEAR(quiet[row][col], untouched.frames[0].raw[row][col], 8) << "frame " << i << " " << row << "," << col;
            }
        }
        // The same seed draws the same noise: only the finger differs.
        const int dip = quiet[2][3] - touched.frames[i].raw[2][3];
        // A finger lowers the value, so the untouched reading is the larger one and the difference
        // is positive.
        ASSERT_GT(dip, 100) << "frame " << i;
        // Half the pressure should give half the dip: for a dip of 300, anything from 140 to 160
        // passes. Dividing by 2.0 keeps the half of an odd number.
        EXPECT_NEAR(quiet[2][3] - halfTouched.frames[i].raw[2][3], dip / 2.0, 10.0) << "frame " << i;
        // One count of difference is allowed far from the finger; more would mean that the touch
        // spreads or that the two runs no longer draw the same noise.
        ASSERT_NEAR(quiet[7][8], touched.frames[i].raw[7][8], 1) << "far from the finger, frame " << i;
    }
}

TEST_F(CaptureTest, HelpAndVersionGoToStandardOutput) {
    const CaptureResult help = Run({"--help"});
    EXPECT_EQ(help.status, kExitSuccess);
    EXPECT_THAT(help.out, AllOf(testing::StartsWith("Usage: tq3620-capture [OPTION]..."), HasSubstr("--signal-delta D"),
                                HasSubstr("70-tq3620-eval.rules")));
    EXPECT_EQ(help.err, "");
    const CaptureResult version = Run({"--version"});
    // Compared in full, so this text has to change together with the program's version.
    EXPECT_EQ(version.out, "tq3620-capture 1.1.0\n");
}

// The text about one option: from the line that names it to the next option's line.
std::string OptionParagraph(const std::string& text, const std::string& option, const std::string& nextOption) {
    const std::size_t start = text.find(option);
    // An option that the text does not name gives an empty paragraph, and the caller's check then
    // fails with a clear message instead of substr throwing on a bad position.
    if (start == std::string::npos) return {};
    // The search begins behind the option's own name, so that name cannot be taken for the next
    // one. For the last option there is no next, and the rest of the text is used.
    const std::size_t end = text.find(nextOption, start + option.size());
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST_F(CaptureTest, HelpAndManualPageGiveTheDefaultOfEveryOptionWithAValue) {
    const std::string help = Run({"--help"}).out;
    // The path comes from a macro set by the build, which ties the test to the manual page in the
    // source tree.
    std::ifstream manualFile(TQ_CAPTURE_MANUAL);
    ASSERT_TRUE(manualFile.good());
    const std::string manual((std::istreambuf_iterator<char>(manualFile)), std::istreambuf_iterator<char>());
    struct Case {
        const char* helpOption;
        const char* manualOption;
        const char* defaultText;
    };
    // The manual page writes each hyphen as a backslash and a hyphen, and the backslash is doubled
    // again for C++. The closing quote in its spelling keeps a short name from matching a longer
    // one: --rate cannot match inside another option's entry, and --wait-row ends where its name
    // ends.
    const Case cases[] = {
        {"--seed N", "\\-\\-seed \"", "default 13856"},
        {"--pwri 0|1", "\\-\\-pwri \"", "default 1"},
        {"--wait-row N", "\\-\\-wait\\-row \"", "default 1"},
        {"--wait-col N", "\\-\\-wait\\-col \"", "default 5"},
        {"--rate MS", "\\-\\-rate \"", "default 2"},
        {"--frames-per-step N", "\\-\\-frames\\-per\\-step \"", "default 64"},
        {"--settle-frames N", "\\-\\-settle\\-frames \"", "default 3"},
        {"--min-rate HZ", "\\-\\-min\\-rate \"", "default 0: every rate qualifies"},
        {"--format csv|jsonl", "\\-\\-format \"", "default"},
    };
    for (const Case& option : cases) {
        // In the help an option starts on a new line with six spaces and two hyphens, which marks
        // the end of the paragraph before it.
        EXPECT_THAT(OptionParagraph(help, option.helpOption, "\n      --"), HasSubstr(option.defaultText))
            << "--help, " << option.helpOption;
        // In the manual page each option's entry is introduced by the .TP macro, so the next one
        // closes the paragraph.
        EXPECT_THAT(OptionParagraph(manual, option.manualOption, ".TP"), HasSubstr(option.defaultText))
            << "manual page, " << option.helpOption;
    }
}

}  // namespace

namespace {

// Each frame holds its number in every cell, so that a frame left out shows as a gap.
class NumberedFrames : public ValueSource {
public:
    void Measure(const BoardSettings&, double, ValueMatrix& cells) override {
        // Counted on every measurement, whether or not the host takes the frame, so the first
        // frame holds 1 and a lost one leaves a hole in the numbers.
        ++m_number;
        // The remainder keeps the value between 0 and 1023; after 1023 comes 0, which the test has
        // to allow for.
        for (auto& row : cells) row.fill(m_number % 1024);
    }

private:
    int m_number = 0;
};

TEST(CaptureOnTheEnginesThread, KeepsEveryFrameOfABoardFasterThanTheUpdateRateOrSaysWhatWasLost) {
    // A board paced in real time sends a frame every 8.1 ms; the cycle runs every 50 ms.
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(std::make_shared<NumberedFrames>(), BoardPacing::RealTime));
    std::ostringstream out, err;
    std::atomic<bool> interrupted{false};
    // Unlike the fixture, this sets neither the threading nor the source of the frame times, so
    // the program runs with its own defaults for both.
    CaptureEnvironment environment;
    environment.backend = bus;
    environment.out = &out;
    environment.err = &err;
    environment.interrupted = &interrupted;
    ASSERT_EQ(CaptureMain({"--rate", "50", "--seconds", "0.4"}, environment), kExitSuccess) << err.str();

    std::istringstream in(out.str());
    CaptureReadError error;
    const std::optional<Recording> recording = ReadCapture(in, error);
    ASSERT_TRUE(recording) << error.message;
    // In 0.4 s there is time for about 49 frames but for only about 8 cycles of 50 ms. More than
    // 10 frames therefore proves that a cycle hands over all the frames that have queued up, not
    // just the latest.
    ASSERT_GT(recording->frames.size(), 10u);
    for (size_t i = 1; i < recording->frames.size(); ++i) {
        const CaptureFrame& frame = recording->frames[i];
        // The number of frames left out between two neighbours, with the wrap at 1024 allowed for.
        // From 5 to 6 it is 1025 % 1024 - 1 = 0; from 1023 to 1 it is 2 - 1 = 1, the frame
        // numbered 0.
        const int gap = (frame.raw[0][0] - recording->frames[i - 1].raw[0][0] + 1024) % 1024 - 1;
        if (gap > 0) {
            // A loss is acceptable on a busy machine, but it must be told. The size is not
            // compared, only that the frame admits to one.
            EXPECT_GT(frame.missedBefore, 0u) << "frame " << i << " follows a gap of " << gap;
        }
        EXPECT_GE(frame.timeMicros, recording->frames[i - 1].timeMicros);
        // No frame stamped at or after the limit of 0.4 s may be written.
        EXPECT_LT(frame.timeMicros, 400000);
    }
}

}  // namespace

namespace {

// Reports lost while the host took nothing for far longer than its queue holds: the loss is told
// once, at the frame after it, and the end line sums what the frames tell.
TEST_F(CaptureTest, MissedBeforeCountsTheFramesLostSinceThePreviousFrameOnly) {
    onFrame = [&](std::int64_t taken) {
        // The host stands still once, after the fourth frame. At 8.1 ms a frame, 700 ms is the
        // time of about 86 frames.
        if (taken == 3) board->StallHost(std::chrono::milliseconds(700));
    };
    values->last = ScriptedValues::Filled(500);
    const CaptureResult result = Run({"--frames", "40"});
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    const Recording recording = Parse(result);
    ASSERT_TRUE(recording.end.has_value());
    std::uint64_t sum = 0;
    // Collects the numbers of the frames that report a loss, so that one stall can be seen to
    // appear in one place.
    std::set<std::uint64_t> missedAt;
    for (const CaptureFrame& frame : recording.frames) {
        sum += frame.missedBefore;
        if (frame.missedBefore > 0) missedAt.insert(frame.frame);
    }
    EXPECT_GE(recording.end->losses.FramesLost(), 1u);
    // Fails if a frame repeated a running total instead of its own share: the sum would then
    // exceed the figure in the end line.
    EXPECT_EQ(sum, recording.end->losses.FramesLost());
    EXPECT_EQ(missedAt.size(), 1u) << "the loss is told at one frame, not carried on";
}

}  // namespace

namespace {

// However the capture ends, the board is left stopped.
TEST_F(CaptureTest, TheBoardIsStoppedWhateverEndsTheCapture) {
    values->last = ScriptedValues::Filled(500);
    ASSERT_EQ(Run({"--frames", "3"}).status, kExitSuccess);
    // Read after the run has returned, this is the last setting the board was sent.
    EXPECT_FALSE(board->Settings().run) << "complete";

    onFrame = [&](std::int64_t taken) {
        if (taken == 2) interrupted = true;
    };
    const CaptureResult ended = Run({"--frames", "50"});
    EXPECT_EQ(ended.status, kExitInterrupted);
    EXPECT_FALSE(board->Settings().run) << "interrupted";

    // The fixture's flag stays raised after the run above. Without this the next run would be
    // interrupted from the start and not at its third frame.
    interrupted = false;
    onFrame = [&](std::int64_t taken) {
        if (taken == 2) {
            // The earlier interruption left the signal at 0, which stands for Ctrl-C and has its
            // own exit status; with a signal number the status is 128 plus that number.
            signal = SIGTERM;
            interrupted = true;
        }
    };
    EXPECT_EQ(Run({"--frames", "50"}).status, 128 + SIGTERM);
    EXPECT_FALSE(board->Settings().run) << "SIGTERM";
}

}  // namespace
