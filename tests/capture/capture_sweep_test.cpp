// tq3620-capture --sweep and --auto-tune: the rows and their definitions, the best preset, and
// the ends of a sweep, against the simulated board.
#include "capture_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "presets/preset_file.h"
#include "support/temp_path.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("#") && !line.starts_with("step,")) rows.push_back(line);
    }
    return rows;
}

std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields;
    std::istringstream items(row);
    for (std::string field; std::getline(items, field, ',');) fields.push_back(field);
    return fields;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CaptureSweep : public CaptureTest {
protected:
    void TearDown() override {
        std::remove(m_csv.c_str());
        std::remove(m_preset.c_str());
    }
    std::string m_csv = UniqueTempPath("capture_sweep_test.csv");
    std::string m_preset = UniqueTempPath("capture_sweep_test_best.txt");
};

TEST_F(CaptureSweep, WritesARowPerSettingAndTheBestAsAPresetThatLoadsAgain) {
    const CaptureResult result = RunWith({"--simulate-fast", "--sweep", "GCO=0:7", "--frames-per-step", "16", "-o", m_csv,
                                          "--best-preset", m_preset},
                                         nullptr);
    ASSERT_EQ(result.status, kExitSuccess) << result.err;
    const std::string csv = ReadFile(m_csv);
    EXPECT_THAT(csv, HasSubstr("\nstep,SINF,SINA,PCO,DACREF,GCO,PWRI,WAITROW,WAITCOL,untouched_frames,touched_frames,signal,"));
    EXPECT_THAT(csv, HasSubstr("# snr_worst, snr_median: the worst and the median cell's SNR; a cell's SNR: the signal divided"));
    EXPECT_THAT(csv, HasSubstr("# snr_uncertainty: the worst cell's SNR's uncertainty: how much it falls with half a count more"));
    EXPECT_THAT(csv, HasSubstr(",signal,snr_worst,snr_uncertainty,snr_median,"));
    EXPECT_THAT(csv, HasSubstr("# touch=a simulated finger held on 4,4 at 1.00\n"));
    EXPECT_THAT(csv, HasSubstr("# end: steps=8 planned=8 ended=complete\n"));
    const std::vector<std::string> rows = Rows(csv);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_TRUE(rows[0].starts_with("1,7,63,151,2,0,1,1,5,16,16,")) << rows[0];
    // The row ranked first names the best GCO. Which gain wins 16 frames a step varies with the
    // frames measured (GCO 3, the model's best, most often; the sweep's own tests find it with
    // more frames); here the point is that the best is told, written and loads again.
    std::string best;
    for (const std::string& row : rows) {
        const std::vector<std::string> fields = Fields(row);
        if (fields.back() == "1") best = fields[5];  // the columns step,SINF,SINA,PCO,DACREF,GCO,...
    }
    ASSERT_FALSE(best.empty()) << csv;
    EXPECT_THAT(result.errLines, Contains(HasSubstr("8 settings of 8 measured; best: SINF=7 SINA=63 PCO=151 DACREF=2 GCO=" + best + " ")));

    const std::string preset = ReadFile(m_preset);
    EXPECT_THAT(preset, HasSubstr("Value_GCO=" + best + "\n"));
    EXPECT_THAT(preset, HasSubstr("WAITCOL=5\nWAITROW=1\nPWRI=1\nupdateRate=2\n"));
    const CaptureResult loaded = Run({"--preset", m_preset, "--frames", "1"});
    ASSERT_EQ(loaded.status, kExitSuccess) << loaded.err;
    EXPECT_EQ(board->Settings().gco, std::stoi(best));
}

TEST_F(CaptureSweep, ABoardLostKeepsTheRowsSoFarMarkedAsEndedEarly) {
    values->last = ScriptedValues::Filled(600);
    board->UnplugBeforeRead(400);
    const CaptureResult result = Run({"--sweep", "SINA=0:63", "--signal-delta", "50", "--frames-per-step", "16", "-o", m_csv,
                                      "--best-preset", m_preset});
    EXPECT_EQ(result.status, kExitBoardGone) << result.err;
    const std::string csv = ReadFile(m_csv);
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
    EXPECT_EQ(Rows(result.out).size(), 2u);
    EXPECT_THAT(result.errLines, Contains(HasSubstr("none reached the least frame rate without saturating: no preset written")));
}

TEST_F(CaptureSweep, BadRangesAreUsageErrors) {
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
    EXPECT_THAT(result.out, HasSubstr("# search: auto-tune in stages, each around the best setting so far: SINF 0..7 with "
                                      "PCO 0..1024 step 128 (a quarter of the frames per step); PCO within 96 of the best, "
                                      "step 16, at the two best SINF; "));
    EXPECT_THAT(result.out, HasSubstr("\nstep,stage,SINF,"));
    const Preset best = ReadPresetFile(m_preset);
    // With 16 frames a step from a board on the engine's own thread, which frames are measured
    // varies from run to run, and so does the noise between the quiet frequencies; the search must
    // keep off the interference at SINF 6 and 7. (The sweep's own test finds SINF 5 exactly.)
    EXPECT_LE(best.registers.SINF, 5);
    ASSERT_TRUE(best.waitCol);
    EXPECT_LE(*best.waitCol, 6) << "100 frames/s at least";
}

}  // namespace
