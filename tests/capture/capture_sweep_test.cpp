// tq3620-capture --sweep and --auto-tune: the rows and their definitions, the best preset, and
// the ends of a sweep, against the simulated board.
#include "capture_fixture.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/report.h"
#include "presets/preset_file.h"
#include "support/temp_path.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Keeps the data rows: comment lines start with "#", and the column header starts with "step,",
// which also covers auto-tune's "step,stage,...". Everything else counts as a row, a blank line
// included, so the row counts below also catch stray output. It takes the text of a CSV file or of
// standard output alike.
std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("#") && !line.starts_with("step,")) rows.push_back(line);
    }
    return rows;
}

// Splits at every comma, with no notion of quotes. An empty field in the middle is kept, but an
// empty one after the last comma is not returned: "1,,2," gives three fields. A row whose last
// column were empty would therefore fail the check on the number of columns.
std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields;
    std::istringstream items(row);
    for (std::string field; std::getline(items, field, ',');) fields.push_back(field);
    return fields;
}

// A file that can't be opened gives an empty string, not an error, so a test can use an empty
// result to mean that nothing was written.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// googletest builds a new fixture object for each test, so each one starts with its own paths and
// with no pipe open.
class CaptureSweep : public CaptureTest {
protected:
    // Runs after a failed assertion too. Not every test writes both files; std::remove on a
    // missing one just returns an error, which is ignored here.
    void TearDown() override {
        std::remove(m_csv.c_str());
        std::remove(m_preset.c_str());
        // -1 marks an end that is not open; 0 would be a valid descriptor, hence the comparison
        // with >= 0.
        if (m_answers[0] >= 0) close(m_answers[0]);
        if (m_answers[1] >= 0) close(m_answers[1]);
    }
    // A person's answers at the prompts, typed ahead, then the end of the input.
    void Answer(const std::string& typed) {
        ASSERT_EQ(pipe(m_answers), 0);
        // Nobody reads the pipe yet, so the text must fit in the pipe's buffer or this write would
        // block. The tests type two bytes at most.
        ASSERT_EQ(write(m_answers[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        // With the last write end closed, a reader gets the typed bytes and then the end of the
        // input. Left open, a read past the typed answers would wait forever instead.
        close(m_answers[1]);
        m_answers[1] = -1;
        // The run reads its answers from here, so Answer must come before RunWith. The fixture
        // keeps the descriptor and closes it in TearDown, unless the test has done so and put back
        // -1.
        input = m_answers[0];
    }
    // Picks the prompts out of the error output by their common words "press Enter", in the order
    // they were printed, so their number tells how often the person was asked.
    static std::vector<std::string> Prompts(const CaptureResult& result) {
        std::vector<std::string> prompts;
        for (const std::string& line : result.errLines) {
            if (line.find("press Enter") != std::string::npos) prompts.push_back(line);
        }
        return prompts;
    }
    std::string m_csv = UniqueTempPath("capture_sweep_test.csv");
    std::string m_preset = UniqueTempPath("capture_sweep_test_best.txt");
    int m_answers[2] = {-1, -1};
};

TEST_F(CaptureSweep, WritesARowPerSettingAndTheBestAsAPresetThatLoadsAgain) {
    const CaptureResult result = RunWith({"--simulate-fast", "--sweep", "GCO=0:7", "--frames-per-step", "16", "-o", m_csv,
                                          "--best-preset", m_preset},
                                         nullptr);
    // An assertion that stops the test, as all that follows reads the files this run should have
    // written.
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    const std::string csv = ReadFile(m_csv);
    // The leading line break pins the header to the start of a line. The column order matters to
    // the tests: they read fields by position, such as 5 for GCO and 11 for signal.
    EXPECT_THAT(csv, HasSubstr("\nstep,SINF,SINA,PCO,DACREF,GCO,PWRI,WAITROW,WAITCOL,untouched_frames,touched_frames,signal,"));
    EXPECT_THAT(csv, HasSubstr("# snr_worst, snr_median: the worst and the median cell's SNR; a cell's SNR: the signal divided"));
    EXPECT_THAT(csv, HasSubstr("# snr_uncertainty: the worst cell's SNR's uncertainty: how much it falls with half a count more"));
    EXPECT_THAT(csv, HasSubstr(",signal,snr_worst,snr_uncertainty,snr_median,"));
    EXPECT_THAT(csv, HasSubstr("# touch=a simulated finger held on 4,4 at 1.00\n"));
    EXPECT_THAT(csv, HasSubstr("# end: steps=8 planned=8 ended=complete\n"));
    const std::vector<std::string> rows = Rows(csv);
    ASSERT_EQ(rows.size(), 8u);
    // In column order: step 1, SINF 7, SINA 63, PCO 151, DACREF 2, GCO 0, PWRI 1, WAITROW 1,
    // WAITCOL 5, then 16 untouched and 16 touched frames. Only GCO is swept, so the frames asked
    // for per step are taken once without and once with the finger.
    EXPECT_TRUE(rows[0].starts_with("1,7,63,151,2,0,1,1,5,16,16,")) << rows[0];
    // The row ranked first names the best GCO. Which gain wins 16 frames a step varies with the
    // frames measured (GCO 3, the model's best, most often; the sweep's own tests find it with
    // more frames); here the point is that the best is told, written and loads again.
    std::string best;
    for (const std::string& row : rows) {
        const std::vector<std::string> fields = Fields(row);
        // The columns step,SINF,SINA,PCO,DACREF,GCO,... and at the end rank,drift,drifted,touch_lost.
        ASSERT_EQ(fields.size(), 28u) << row;
        // Field 24 is the rank and field 5 the GCO. If no row had rank 1, best would stay empty
        // and the check after the loop would stop the test.
        if (fields[24] == "1") best = fields[5];
        EXPECT_EQ(fields[26], "0") << "no drift on the simulated board: " << row;
        EXPECT_EQ(fields[27], "0") << "the finger stayed: " << row;
    }
    ASSERT_FALSE(best.empty()) << csv;
    EXPECT_THAT(result.errLines, Contains(HasSubstr("8 settings of 8 measured; best: SINF=7 SINA=63 PCO=151 DACREF=2 GCO=" + best + " ")));

    const std::string preset = ReadFile(m_preset);
    EXPECT_THAT(preset, HasSubstr("Value_GCO=" + best + "\n"));
    EXPECT_THAT(preset, HasSubstr("WAITCOL=5\nWAITROW=1\nPWRI=1\nupdateRate=2\n"));
    // Loads the preset in a second run, without --simulate-fast, so that the settings arrive at
    // the fixture's own board and can be read back from it below.
    const CaptureResult loaded = Run({"--preset", m_preset, "--frames", "1"});
    ASSERT_EQ(loaded.status, kExitSuccess) << loaded.err;
    EXPECT_EQ(board->Settings().gco, std::stoi(best));
}

TEST_F(CaptureSweep, ABoardLostKeepsTheRowsSoFarMarkedAsEndedEarly) {
    values->last = ScriptedValues::Filled(600);
    // The plan asks for 64 settings of 16 frames, 1024 in all, so the board is meant to go in
    // mid-sweep, with some settings measured and others still to come.
    board->UnplugBeforeRead(400);
    const CaptureResult result = Run({"--sweep", "WAITCOL=1:64", "--signal-delta", "50", "--frames-per-step", "16", "-o",
                                      m_csv, "--best-preset", m_preset});
    EXPECT_EQ(result.status, kExitBoardGone) << result.err;
    const std::string csv = ReadFile(m_csv);
    // The number of finished steps is left open, but the pattern refuses steps=0: at least one row
    // must have survived the loss.
    EXPECT_THAT(csv, testing::ContainsRegex("# end: steps=[1-9][0-9]* planned=64 ended=board-gone\n"));
    EXPECT_FALSE(Rows(csv).empty());
    EXPECT_TRUE(ReadFile(m_preset).empty()) << "no best preset from a sweep that ended early";
    EXPECT_THAT(result.errLines, Contains(HasSubstr("the board was unplugged during the sweep: ")));
}

TEST_F(CaptureSweep, NoSettingFastEnoughWritesNoPresetAndSaysSo) {
    values->last = ScriptedValues::Filled(600);
    const CaptureResult result = Run({"--sweep", "WAITCOL=100:101", "--signal-delta", "50", "--frames-per-step", "4",
                                      "--min-rate", "100", "--best-preset", m_preset});
    EXPECT_EQ(result.status, kExitOutputFailed);
    // Being too slow bars a setting from being the best, not from being listed: both WAITCOL 100
    // and 101 still have their row.
    EXPECT_EQ(Rows(result.out).size(), 2u);
    EXPECT_THAT(result.errLines, Contains(HasSubstr("none reached the least frame rate without saturating: no preset written")));
}

// The same given signal at every gain would rank the gains by their noise alone.
TEST_F(CaptureSweep, AGivenSignalWithAGainSweepIsAUsageErrorNamingTheRegister) {
    const CaptureResult result = RunWith({"--simulate-fast", "--sweep", "GCO=0:7", "--signal-delta", "60"}, nullptr);
    EXPECT_EQ(result.status, kExitUsage);
    ASSERT_EQ(result.errLines.size(), 1u);
    EXPECT_THAT(result.errLines[0], HasSubstr("--signal-delta cannot rank settings that change the signal: GCO swept"));
    // No output at all: the command is refused before the first line of the CSV is written.
    EXPECT_TRUE(result.out.empty());
}

TEST_F(CaptureSweep, AGivenSignalStatesThatOnlyTheNoiseWasRanked) {
    // The counterpart of the gain sweep above: PWRI does not change the signal, so the same option
    // is accepted, and the output states what the ranking rests on.
    const CaptureResult result = RunWith({"--simulate-fast", "--sweep", "PWRI=0:1", "--signal-delta", "60", "--frames-per-step", "8"}, nullptr);
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    EXPECT_THAT(result.out, HasSubstr("\n# ranked: each setting's noise against the signal delta given, the same at every "
                                      "setting; no swept register changes the signal\n"));
}

// --finger ask: the simulated board's finger follows a person's answers as a kit's panel does;
// a sweep asks once to touch and once to lift.
TEST_F(CaptureSweep, TheSimulatedFingerFollowsTheAnswersAtTwoPrompts) {
    // One Enter for the touch and one for the lift. Prompting at each of the four settings would
    // need more answers than these and meet the end of the input.
    Answer("\n\n");
    const CaptureResult result = RunWith({"--simulate-fast", "--finger", "ask", "--sweep", "GCO=0:3", "--frames-per-step", "8"}, nullptr);
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    const std::vector<std::string> prompts = Prompts(result);
    ASSERT_EQ(prompts.size(), 2u) << result.err;
    EXPECT_THAT(prompts[0], HasSubstr("touch and hold cell 4,4 (row,column) for about "));
    EXPECT_THAT(prompts[1], HasSubstr("lift the finger, then press Enter"));
    EXPECT_THAT(result.out, HasSubstr("# touch=a simulated finger held on 4,4 at 1.00, following the answers at the prompts, "
                                      "asked for once for the sweep\n"));
    for (const std::string& row : Rows(result.out)) {
        // Field 11 is the signal. A finger that did not follow the first answer would leave
        // touched and untouched frames alike, and the signal near zero.
        EXPECT_GT(std::stod(Fields(row)[11]), 50.0) << "the finger was down while touched: " << row;
    }
}

// Standard input at its end: nobody will answer. Its own message and status, not "interrupted".
TEST_F(CaptureSweep, EndOfInputAtAPromptEndsTheSweepWithItsOwnStatus) {
    // The number of prompts shows where the input ran out: with nothing typed the touch goes
    // unanswered and no step is finished; with one Enter both settings are measured and the lift
    // goes unanswered.
    const struct {
        const char* typed;
        std::size_t prompts;
        const char* ended;
    } cases[] = {{"", 1, "# end: steps=0 planned=2 ended=no-touch\n"},
                 // Touched, then no answer to the lift: the settings were measured both ways.
                 {"\n", 2, "# end: steps=2 planned=2 ended=no-touch\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompts);
        Answer(c.typed);
        const CaptureResult result = RunWith({"--simulate-fast", "--finger", "ask", "--sweep", "GCO=1:2", "--frames-per-step", "8"}, nullptr);
        // Answer opens a new pipe in the next round and overwrites the descriptor, so it is closed
        // here. The -1 keeps TearDown from closing the same number twice.
        close(m_answers[0]);
        m_answers[0] = -1;
        EXPECT_EQ(result.status, kExitNoAnswer) << result.err;
        EXPECT_EQ(Prompts(result).size(), c.prompts);
        EXPECT_THAT(result.errLines, Contains(HasSubstr("standard input ended at a prompt, so nobody answers it: ")));
        EXPECT_THAT(result.err, testing::Not(HasSubstr("interrupted")));
        EXPECT_THAT(result.out, HasSubstr(c.ended));
    }
}

// SIGTERM in mid-sweep: 128 + 15, as the capture gives, with the rows so far.
TEST_F(CaptureSweep, SigtermEndsASweepWithStatus143) {
    // The signal comes as the board measures its 60th frame.
    class SignalledValues : public ValueSource {
    public:
        explicit SignalledValues(CaptureSweep& test) : m_test(test) {}
        void Measure(const BoardSettings&, double, ValueMatrix& cells) override {
            cells = ScriptedValues::Filled(600);
            // Equality, so the signal is raised once. The plan is 8 settings of 8 frames, 64 in
            // all, and 7 settings already take 56: at the 60th frame the last one can't be
            // complete.
            if (++m_frames == 60) {
                // The signal's number is set before the flag, so that whoever sees the
                // interruption finds its cause already there; the exit status is made from that
                // number.
                m_test.signal = SIGTERM;
                m_test.interrupted = true;
            }
        }

    private:
        CaptureSweep& m_test;
        int m_frames = 0;
    };
    auto signalledBus = std::make_shared<SimBus>();
    // The bus shares ownership of the board, and the board of its values. These refer back to the
    // fixture, which outlives them because the bus is local to the test.
    signalledBus->AddDevice(std::make_shared<SimInterfaceBoard>(std::make_shared<SignalledValues>(*this)));
    const CaptureResult result =
        RunWith({"--sweep", "WAITCOL=1:8", "--signal-delta", "50", "--frames-per-step", "8"}, signalledBus);
    EXPECT_EQ(result.status, 143) << result.err;
    EXPECT_THAT(result.errLines, Contains(HasSubstr("ended by SIGTERM: ")));
    EXPECT_THAT(result.out, HasSubstr("ended=cancelled\n"));
}

// The best setting as a C header: compiled as C, its report bytes are the encoder's.
TEST_F(CaptureSweep, TheBestHeaderCompilesAndHoldsTheEncodersReport) {
    const std::string header = UniqueTempPath("capture_sweep_test_best.h");
    const std::string program = UniqueTempPath("capture_sweep_test_header");
    const std::string source = program + ".c";
    // Three gains by three values of PCO (100, 150 and 200), nine settings. Preset and header come
    // from the same run, so each can be checked against the other.
    const CaptureResult result = RunWith({"--simulate-fast", "--sweep", "GCO=1:3,PCO=100:200:50", "--frames-per-step", "8",
                                          "--best-preset", m_preset, "--best-header", header},
                                         nullptr);
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    {
        // The inner block closes the stream at its end, so the source is completely on disk before
        // the compiler reads it.
        std::ofstream c(source);
        c << "#include <stdio.h>\n#include \"" << header << "\"\n"
          << "int main(void) {\n"
             "    int i;\n"
             "    printf(\"%d %d %d %d %d %d %d %d\\n\", TQ3620_SINF, TQ3620_SINA, TQ3620_PCO, TQ3620_DACREF, TQ3620_GCO,\n"
             "           TQ3620_PWRI, TQ3620_WAITROW, TQ3620_WAITCOL);\n"
             "    for (i = 0; i < TQ3620_CONFIG_REPORT_SIZE; ++i) printf(\"%d \", tq3620_config_report[i]);\n"
             "    return 0;\n}\n";
    }
    // Strict C99 with warnings as errors: the header must suit a plain C project, and a C++
    // construct or an unused definition that draws a warning fails the test.
    const std::string compile = std::string(TQ_TEST_COMPILER) + " -x c -std=c99 -Wall -Wextra -pedantic -Werror -o " + program +
                                " " + source + " 2>&1";
    ASSERT_EQ(std::system(compile.c_str()), 0) << ReadFile(header);
    FILE* run = popen(program.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string printed;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, run) != nullptr) printed += buffer;
    // pclose waits for the program and gives its status; 0 means that it ran through to the return
    // in main.
    EXPECT_EQ(pclose(run), 0);
    std::remove(header.c_str());
    std::remove(program.c_str());
    std::remove(source.c_str());

    const Preset best = ReadPresetFile(m_preset);
    const RegisterSet& r = best.registers;
    OutputReport report{};
    EncodeConfiguration(r, 1, report);
    // Must follow the order and spacing of the printf above: eight registers and a line break,
    // then each byte with a space after it, the last one too. As the program goes by the header's
    // own size constant, a report of the wrong length shows up as a difference as well.
    std::string expected = std::to_string(r.SINF) + " " + std::to_string(r.SINA) + " " + std::to_string(r.PCO) + " " +
                           std::to_string(r.DACREF) + " " + std::to_string(r.GCO) + " " + std::to_string(r.PWRI) + " " +
                           std::to_string(r.WAITROW) + " " + std::to_string(r.WAITCOL) + "\n";
    for (const unsigned char byte : report) expected += std::to_string(byte) + " ";
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(report[16] & 1, 1) << "the run bit: the board measures";
}

TEST_F(CaptureSweep, BadRangesAreUsageErrors) {
    // One case for each kind of mistake: a value above the register's highest (GCO ends at 7), a
    // range that runs backwards, an unknown register and a step of zero, which would never reach
    // the end.
    for (const char* ranges : {"GCO=0:8", "SINF=3:1", "FOO=1", "GCO=0:7:0"}) {
        const CaptureResult result = RunWith({"--simulate-fast", "--sweep", ranges}, nullptr);
        EXPECT_EQ(result.status, kExitUsage) << ranges;
        ASSERT_EQ(result.errLines.size(), 1u) << ranges;
        EXPECT_THAT(result.errLines[0], testing::StartsWith("tq3620-capture: --sweep")) << ranges;
    }
}

TEST_F(CaptureSweep, AutoTuneStatesItsSearchAndWritesTheBestPreset) {
    const CaptureResult result = RunWith({"--simulate-fast", "--interference", "--auto-tune", "--frames-per-step", "16",
                                          "--min-rate", "100", "--best-preset", m_preset},
                                         nullptr);
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    // In numbers: the first stage has 8 values of SINF by 9 of PCO, 72 settings, at 4 of the 16
    // frames each; the second has 13 values of PCO, from -96 to +96 around the best, at each of
    // two SINF.
    EXPECT_THAT(result.out, HasSubstr("# search: auto-tune in stages, each around the best setting so far: SINF 0..7 with "
                                      "PCO 0..1024 step 128 (a quarter of the frames per step); PCO within 96 of the best, "
                                      "step 16, at the two best SINF; "));
    // Auto-tune puts a stage column after the step, which moves the later columns one place on:
    // the field positions used for --sweep don't hold here.
    EXPECT_THAT(result.out, HasSubstr("\nstep,stage,SINF,"));
    const Preset best = ReadPresetFile(m_preset);
    // With 16 frames a step from a board on the engine's own thread, which frames are measured
    // varies from run to run, and so does the noise between the quiet frequencies; the search must
    // keep off the interference at SINF 6 and 7. (The sweep's own test finds SINF 5 exactly.)
    EXPECT_LE(best.registers.SINF, 5);
    // The wait is optional in a preset, so its presence is asserted before the value is read.
    ASSERT_TRUE(best.waitCol);
    EXPECT_LE(*best.waitCol, 6) << "100 frames/s at least";
}

}  // namespace
