// The command line of tq3620-capture: what it accepts, and the one-line answer to a mistake.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/capture/capture_options.h"

namespace {

// Feeds argument lists to ParseCaptureOptions and checks both of its outcomes. On success the
// tests read the filled CaptureOptions field by field; on a mistake they compare the error string
// with a full expected sentence taken from a table. The success tests pass one CaptureOptions
// object to several calls in a row, so they also show that a parse clears what the previous one
// left behind. No board or capture is involved: the parser works on plain strings, without the
// program's name in front.
TEST(CaptureOptions, TakesValuesAfterTheOptionOrAttached) {
    CaptureOptions o;
    std::string error;
    // Three spellings are mixed on purpose in one list: a long option with its value attached by
    // an equals sign (--seed=9), one with the value as the next argument (--rate 40), and the
    // short -o with the file name joined to it (-ocap.jsonl). The waits 4095 and 0 are the two
    // ends of the accepted range, so a bound that is off by one fails here.
    ASSERT_TRUE(ParseCaptureOptions({"--simulate", "--seed=9", "--rate", "40", "--wait-row=4095", "--wait-col", "0", "--pwri",
                                     "0", "--calibrate", "--frames", "12", "--seconds", "2.5", "-ocap.jsonl", "--format", "jsonl",
                                     "--trace", "--preset", "p.txt"},
                                    o, error))
        << error;
    EXPECT_TRUE(o.simulate);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.rateMs, 40);
    EXPECT_EQ(o.waitRow, 4095);
    EXPECT_EQ(o.waitCol, 0);
    EXPECT_EQ(o.pwri, 0);
    EXPECT_TRUE(o.calibrate);
    EXPECT_EQ(o.frames, 12u);
    // 2.5 can be held exactly in binary, as can 37.5 and 0.25 below, so plain equality is enough
    // for these doubles. A value such as 0.1 would make the comparison depend on how the text is
    // rounded.
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.outputPath, "cap.jsonl");
    EXPECT_EQ(o.format, CaptureFormat::JsonLines);
    EXPECT_TRUE(o.trace);
    EXPECT_EQ(o.presetPath, "p.txt");

    // The object still holds JsonLines and cap.jsonl from the first parse. This list names no
    // format, so Csv can come out below only if the parser resets the object first. The lone dash
    // after -o must be taken as its value and not as the start of another option.
    ASSERT_TRUE(ParseCaptureOptions({"--noise", "50", "--signal-delta", "37.5", "-o", "-"}, o, error)) << error;
    EXPECT_EQ(o.noiseFrames, 50u);
    EXPECT_EQ(o.signalDelta, 37.5);
    EXPECT_EQ(o.outputPath, "-");
    EXPECT_EQ(o.format, CaptureFormat::Csv) << "each parse starts from the defaults";
}

TEST(CaptureOptions, TakesTheSimulatedBoardsFingerAndInterference) {
    CaptureOptions o;
    std::string error;
    // Row 9 and column 0 are opposite ends of the zero-based 0..9 range. The list has no
    // --simulate: --simulate-fast has to switch that on by itself, which also makes --finger and
    // --interference acceptable.
    ASSERT_TRUE(ParseCaptureOptions({"--simulate-fast", "--finger", "9,0,0.25", "--interference"}, o, error)) << error;
    EXPECT_TRUE(o.simulate);
    EXPECT_TRUE(o.simulateFast);
    ASSERT_TRUE(o.finger);
    EXPECT_EQ(o.finger->row, 9);
    EXPECT_EQ(o.finger->col, 0);
    EXPECT_EQ(o.finger->strength, 0.25);
    EXPECT_TRUE(o.interference);
    // Off is kept in a flag of its own and leaves the position empty. Since the same object held
    // row 9, column 0 and the fast mode a moment ago, the checks also catch a finger or a pacing
    // choice carried over from the last parse.
    ASSERT_TRUE(ParseCaptureOptions({"--simulate", "--finger=off"}, o, error)) << error;
    EXPECT_FALSE(o.simulateFast);
    EXPECT_TRUE(o.fingerOff);
    EXPECT_FALSE(o.finger);
    ASSERT_TRUE(ParseCaptureOptions({"--simulate", "--finger", "4,5"}, o, error)) << error;
    EXPECT_EQ(o.finger->strength, 1.0) << "full pressure unless told";
}

struct MistakeCase {
    // What would follow the program's name on the command line; an empty string in it is a real
    // argument, as in the case that gives -o no name.
    std::vector<std::string> arguments;
    const char* message;
};

// Carries the table rows into the test and has no state of its own.
class CaptureOptionMistakes : public testing::TestWithParam<MistakeCase> {};

TEST_P(CaptureOptionMistakes, AreToldInOneLine) {
    CaptureOptions o;
    std::string error;
    EXPECT_FALSE(ParseCaptureOptions(GetParam().arguments, o, error));
    // The whole text is compared, not a part of it, so a change to a limit or to the wording in
    // the parser needs the same change in the table. It also proves that one mistake gives one
    // message.
    EXPECT_EQ(error, GetParam().message);
}

// Several rows sit one step outside a limit: 5001 for a rate of at most 5000, 10,2 for rows 0..9.
// Where options depend on each other, the row satisfies the other rule first: 2e9 for
// --signal-delta comes with --noise, so the range is what gets reported. The 20-digit
// --frames-per-step is the largest unsigned 64-bit number; it passes as a whole number and is
// refused by the upper limit, hence the different message. In the three-register sweep DACREF is
// not named, because it does not count as changing the signal.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureOptionMistakes,
    testing::Values(MistakeCase{{"--frames"}, "--frames needs a value"},
                    MistakeCase{{"--frames", "0"}, "--frames takes a whole number of at least 1, not '0'"},
                    MistakeCase{{"--rate", "5001"}, "--rate takes a whole number from 1 to 5000, not '5001'"},
                    MistakeCase{{"--wait-col", "-1"}, "--wait-col takes a whole number from 0 to 4095, not '-1'"},
                    MistakeCase{{"--pwri", "2"}, "--pwri takes a whole number from 0 to 1, not '2'"},
                    MistakeCase{{"--seconds", "0"}, "--seconds takes a number greater than 0 and at most 10000000, not '0'"},
                    MistakeCase{{"--seconds", "inf"}, "--seconds takes a number greater than 0 and at most 10000000, not 'inf'"},
                    MistakeCase{{"--seconds", "1e8"}, "--seconds takes a number greater than 0 and at most 10000000, not '1e8'"},
                    MistakeCase{{"--noise", "9", "--signal-delta", "2e9"},
                                "--signal-delta takes a number greater than 0 and at most 1000000000, not '2e9'"},
                    MistakeCase{{"--noise", "1"}, "--noise takes a whole number of at least 2, not '1'"},
                    MistakeCase{{"--format", "xml"}, "--format takes csv or jsonl, not 'xml'"},
                    MistakeCase{{"--simulate=yes"}, "--simulate takes no value"},
                    MistakeCase{{"-o", ""}, "-o needs a file name"},
                    MistakeCase{{"--frame", "3"}, "unknown option '--frame'"},
                    MistakeCase{{"capture.csv"}, "unexpected argument 'capture.csv'"},
                    MistakeCase{{"--seed", "3"}, "--seed belongs to --simulate"},
                    MistakeCase{{"--signal-delta", "40"}, "--signal-delta belongs to --noise, --sweep or --auto-tune"},
                    MistakeCase{{"--finger", "off"}, "--finger and --interference belong to --simulate"},
                    MistakeCase{{"--sweep", "GCO=0:7", "--auto-tune"}, "--sweep and --auto-tune exclude each other"},
                    MistakeCase{{"--sweep", "GCO=0:7", "--frames", "5"},
                                "a sweep measures its own frames: leave out --frames, --seconds and --noise"},
                    MistakeCase{{"--min-rate", "100"},
                                "--frames-per-step, --settle-frames, --min-rate, --best-preset and --best-header belong to "
                                "--sweep or --auto-tune"},
                    MistakeCase{{"--best-header", "best.h"},
                                "--frames-per-step, --settle-frames, --min-rate, --best-preset and --best-header belong to "
                                "--sweep or --auto-tune"},
                    MistakeCase{{"--auto-tune"}, "--auto-tune needs --best-preset FILE or --best-header FILE"},
                    // A signal given once cannot rank settings whose signal differs.
                    MistakeCase{{"--simulate", "--sweep", "GCO=0:7", "--signal-delta", "60"},
                                "--signal-delta cannot rank settings that change the signal: GCO swept; measure a touch "
                                "instead"},
                    MistakeCase{{"--sweep", "PCO=0:512:128,SINF=0:7,DACREF=0:15", "--signal-delta", "60"},
                                "--signal-delta cannot rank settings that change the signal: SINF, PCO swept; measure a "
                                "touch instead"},
                    MistakeCase{{"--auto-tune", "--best-preset", "b.txt", "--signal-delta", "60"},
                                "--signal-delta cannot rank settings that change the signal: SINF, SINA, PCO, GCO are "
                                "searched by --auto-tune; measure a touch instead"},
                    MistakeCase{{"--simulate", "--finger", "ask", "--frames", "3"}, "--finger ask belongs to --sweep or --auto-tune"},
                    MistakeCase{{"--finger", "ask", "--sweep", "GCO=0:1"}, "--finger and --interference belong to --simulate"},
                    MistakeCase{{"--simulate", "--finger", "ask", "--finger", "2,2"}, "--finger is given more than once"},
                    MistakeCase{{"--sweep", "GCO=1", "--format", "jsonl"}, "a sweep writes CSV only"},
                    MistakeCase{{"--simulate", "--finger", "off", "--sweep", "GCO=1"},
                                "a sweep needs a touch: leave out --finger off or give --signal-delta"},
                    MistakeCase{{"--sweep", "GCO=1", "--frames-per-step", "1"}, "--frames-per-step takes a whole number of at least 2, not '1'"},
                    MistakeCase{{"--sweep", "GCO=1", "--frames-per-step", "18446744073709551615"},
                                "--frames-per-step takes at most 1000000"},
                    MistakeCase{{"--sweep", "GCO=1", "--settle-frames", "10001"}, "--settle-frames takes at most 10000"},
                    MistakeCase{{"--sweep", "GCO=9"}, "--sweep: 'GCO=9' must go up from 0 to at most 7 in steps of at least 1"},
                    MistakeCase{{"--interference"}, "--finger and --interference belong to --simulate"},
                    MistakeCase{{"--simulate", "--finger", "10,2"},
                                "--finger takes off, ask, or ROW,COL[,STRENGTH] with ROW and COL 0..9 and STRENGTH 0..1, not '10,2'"},
                    MistakeCase{{"--simulate", "--finger", "2"},
                                "--finger takes off, ask, or ROW,COL[,STRENGTH] with ROW and COL 0..9 and STRENGTH 0..1, not '2'"},
                    MistakeCase{{"--simulate", "--finger", "2,3,1.5"},
                                "--finger takes off, ask, or ROW,COL[,STRENGTH] with ROW and COL 0..9 and STRENGTH 0..1, not '2,3,1.5'"},
                    MistakeCase{{"--simulate", "--finger", "2,3,,"},
                                "--finger takes off, ask, or ROW,COL[,STRENGTH] with ROW and COL 0..9 and STRENGTH 0..1, not '2,3,,'"},
                    MistakeCase{{"--noise", "100", "--seconds", "3"},
                                "--noise takes its own number of frames: leave out --frames and --seconds"}));

}  // namespace
