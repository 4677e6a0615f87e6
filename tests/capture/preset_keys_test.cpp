// The preset keys a capture or a sweep writes (wait times, power mode, update rate), and the
// warnings of the preset reader, which the capture program prints and the application may show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "presets/preset_file.h"
#include "support/temp_path.h"

namespace {

// Gives each test a file path of its own and byte-exact access to that file, so a test can check
// the text WritePresetFile produces or feed ReadPresetFile text that it would not produce.
class PresetKeys : public testing::Test {
protected:
    // The result is ignored, as a test may end before it has made the file.
    void TearDown() override { std::remove(m_path.c_str()); }
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    // Binary mode keeps the \r\n line ends and the UTF-16 bytes of the cases below as they are.
    const std::string& Write(const std::string& text) {
        std::ofstream(m_path, std::ios::binary) << text;
        return m_path;
    }
    std::string Read() const {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    const std::string& Path() const { return m_path; }

    std::string m_path = UniqueTempPath("preset_keys_test.txt");
};

TEST_F(PresetKeys, RoundTripThroughAFileAndLeaveOtherFilesAsTheyRead) {
    Preset saved;
    saved.registers.SINF = 5;
    saved.waitCol = 4095;
    // A zero must count as a value that is set: WAITROW=0 and PWRI=0 have to reach the file,
    // unlike the keys of a preset that has none.
    saved.waitRow = 0;
    saved.pwri = 0;
    saved.updateRate = 5000;
    ASSERT_TRUE(WritePresetFile(Path(), saved));
    // One unbroken string checks the order of the keys too, and that nothing stands between them.
    EXPECT_THAT(Read(), testing::HasSubstr("paddle=0\nWAITCOL=4095\nWAITROW=0\nPWRI=0\nupdateRate=5000\n"));
    const Preset read = ReadPresetFile(Path());
    EXPECT_EQ(read.registers.SINF, 5);
    EXPECT_EQ(read.waitCol, 4095);
    EXPECT_EQ(read.waitRow, 0);
    EXPECT_EQ(read.pwri, 0);
    EXPECT_EQ(read.updateRate, 5000);
    RegisterSet registers;
    ApplyPresetTiming(read, registers);
    EXPECT_EQ(registers.WAITCOL, 4095);
    EXPECT_EQ(registers.PWRI, 0);
    EXPECT_EQ(registers.updateRate, 5000);

    // A preset as the application saves it has none of them: the settings stay as they are.
    std::remove(m_path.c_str());
    ASSERT_TRUE(WritePresetFile(Path(), Preset{}));
    EXPECT_THAT(Read(), testing::Not(testing::HasSubstr("WAIT")));
    const Preset plain = ReadPresetFile(Path());
    EXPECT_FALSE(plain.waitCol || plain.waitRow || plain.pwri || plain.updateRate);
    RegisterSet untouched;
    // 33 marks a setting already in use, so a preset without WAITCOL that still wrote to it would
    // show.
    untouched.WAITCOL = 33;
    ApplyPresetTiming(plain, untouched);
    EXPECT_EQ(untouched.WAITCOL, 33);
}

// A sweep's best setting or a tuned one, saved whole: the timing keys are written too.
TEST_F(PresetKeys, AWholePresetWritesTheTimingKeysAndLoadsBackEverySetting) {
    RegisterSet tuned;
    tuned.GCO = 3;
    tuned.WAITCOL = 12;
    tuned.WAITROW = 4;
    tuned.PWRI = 0;
    tuned.updateRate = 20;
    ASSERT_TRUE(WritePresetFile(Path(), WholePreset(tuned)));
    EXPECT_THAT(Read(), testing::HasSubstr("Value_GCO=3\n"));
    EXPECT_THAT(Read(), testing::HasSubstr("WAITCOL=12\nWAITROW=4\nPWRI=0\nupdateRate=20\n"));
    const Preset read = ReadPresetFile(Path());
    // The timing values are read beside the registers, so the loaded set is complete only after
    // ApplyPresetTiming has copied them in. The comparison then covers every setting, not just the
    // five changed above.
    RegisterSet loaded = read.registers;
    ApplyPresetTiming(read, loaded);
    EXPECT_EQ(loaded, tuned);
}

TEST_F(PresetKeys, OutOfRangeValuesAreLimited) {
    // Each value lies outside its range and goes to the nearer end: 5000 becomes 4095, -1 becomes
    // 0, 7 becomes 1 and 0 becomes 1. No warning list is passed, so the limits must hold without
    // one.
    Write("WAITCOL=5000\nWAITROW=-1\nPWRI=7\nupdateRate=0\n");
    const Preset read = ReadPresetFile(Path());
    EXPECT_EQ(read.waitCol, 4095);
    EXPECT_EQ(read.waitRow, 0);
    EXPECT_EQ(read.pwri, 1);
    EXPECT_EQ(read.updateRate, 1);
}

struct WarningCase {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;  // "line: text"
};

// PresetKeys already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class PresetWarnings : public PresetKeys, public testing::WithParamInterface<WarningCase> {};

TEST_P(PresetWarnings, NameTheLine) {
    Write(GetParam().text);
    std::vector<PresetWarning> warnings;
    ReadPresetFile(Path(), &warnings);
    std::vector<std::string> told;
    for (const PresetWarning& warning : warnings) told.push_back(std::to_string(warning.line) + ": " + warning.text);
    // Comparing whole lists also catches a surplus warning, a missing one or a wrong order; an
    // empty list demands silence.
    EXPECT_EQ(told, GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetWarnings,
    testing::Values(
        WarningCase{"saved", "Value_COLSTART=1\nValue_SINF=7\nthresh=-4\npaddle=1\nunknown=what\n", {}},
        WarningCase{"comments_blanks_and_groups", "; note\n# note\n\n  \n[group]\nnot an entry\n", {}},
        WarningCase{"not_an_entry", "Value_SINF=7\njust words\n=5\n",
                    {"2: 'just words' is not a key=value entry; it is ignored", "3: '=5' is not a key=value entry; it is ignored"}},
        WarningCase{"not_a_number", "Value_GCO=2x\nWAITCOL=\nOpenWindow=one\n",
                    {"1: Value_GCO=2x is not a whole number; the default 2 is used",
                     "2: WAITCOL= is not a whole number; the setting is left as it is",
                     "3: OpenWindow=one is not a whole number; the default 0 is used"}},
        WarningCase{"out_of_range", "Value_ROWEND=11\r\nValue_PCO=1025\r\nValue_SINF=-1\r\nupdateRate=9000\r\n",
                    {"1: Value_ROWEND=11 is outside 1..10; 10 is used", "2: Value_PCO=1025 is outside 0..1024; 1024 is used",
                     "3: Value_SINF=-1 is outside 0..7; 0 is used", "4: updateRate=9000 is outside 1..5000; 5000 is used"}},
        // UTF-16 with a high surrogate that no low one follows.
        WarningCase{"not_text", std::string("\xFF\xFE\x00\xD8\x41\x00", 6),
                    {"0: the file cannot be read as text; every setting takes its default"}}),
    [](const testing::TestParamInfo<WarningCase>& info) { return info.param.name; });

}  // namespace
