// The registers and ranges a sweep is given, and the settings it measures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sweep/sweep_plan.h"

namespace {

// Register names match in either case (gco), and the ranges come back in the order given. A single
// value becomes a range with equal ends and step 1, so PCO=151 reads as 151 to 151.
TEST(SweepPlan, ReadsRangesWithOrWithoutStepAndSingleValues) {
    std::vector<SweepRange> ranges;
    std::string error;
    ASSERT_TRUE(ParseSweepRanges("SINF=0:7,gco=0:7:2,PCO=151,WaitCol=1:4095:4094", ranges, error)) << error;
    EXPECT_THAT(ranges, testing::ElementsAre(SweepRange{SweepRegister::SINF, 0, 7, 1}, SweepRange{SweepRegister::GCO, 0, 7, 2},
                                             SweepRange{SweepRegister::PCO, 151, 151, 1},
                                             SweepRange{SweepRegister::WAITCOL, 1, 4095, 4094}));
    EXPECT_EQ(ranges[1].Count(), 4u);  // 0, 2, 4, 6
    // Both ends are included: (4095 - 1) / 4094 + 1 = 2.
    EXPECT_EQ(ranges[3].Count(), 2u);  // 1, 4095
}

// Two SINF values times three GCO values make six settings, with GCO running through 0, 2, 4
// before SINF moves on. SINA is in no range, so it must keep the base's 40 throughout.
TEST(SweepPlan, SettingsVaryTheLastRangeFastestOnTopOfTheBase) {
    RegisterSet base;
    base.SINA = 40;
    const std::vector<RegisterSet> settings =
        SweepSettings(base, {{SweepRegister::SINF, 2, 3, 1}, {SweepRegister::GCO, 0, 4, 2}});
    ASSERT_EQ(settings.size(), 6u);
    const int expected[][2] = {{2, 0}, {2, 2}, {2, 4}, {3, 0}, {3, 2}, {3, 4}};
    for (size_t i = 0; i < settings.size(); ++i) {
        EXPECT_EQ(settings[i].SINF, expected[i][0]) << i;
        EXPECT_EQ(settings[i].GCO, expected[i][1]) << i;
        EXPECT_EQ(settings[i].SINA, 40) << i;
    }
}

struct MistakeCase {
    const char* text;
    const char* message;
};

// Runs one test per MistakeCase, so a new mistake needs no more than a new line in the list below.
class SweepPlanMistakes : public testing::TestWithParam<MistakeCase> {};

// The whole message is compared, so a change of wording in the parser has to be made here too.
TEST_P(SweepPlanMistakes, AreToldInOneLine) {
    std::vector<SweepRange> ranges;
    std::string error;
    EXPECT_FALSE(ParseSweepRanges(GetParam().text, ranges, error));
    EXPECT_EQ(error, GetParam().message);
}

// Some refusals are less obvious. A trailing comma leaves an empty last item, quoted as ''.
// 99999999999 does not fit an int and so counts as no whole number rather than as out of range.
// GCO and gco are the same register named twice. Two full wait ranges would make 4096 * 4096 =
// 16777216 settings.
INSTANTIATE_TEST_SUITE_P(
    Cases, SweepPlanMistakes,
    testing::Values(
        MistakeCase{"", "--sweep needs at least one NAME=FROM:TO[:STEP]"},
        MistakeCase{"SINF", "--sweep takes NAME=FROM:TO[:STEP] items separated by commas, not 'SINF'"},
        MistakeCase{"SINF=0:7,", "--sweep takes NAME=FROM:TO[:STEP] items separated by commas, not ''"},
        MistakeCase{"GAIN=0:7", "--sweep: unknown register 'GAIN=0:7' (SINF, SINA, PCO, DACREF, GCO, PWRI, WAITROW or WAITCOL)"},
        MistakeCase{"SINF=0:8", "--sweep: 'SINF=0:8' must go up from 0 to at most 7 in steps of at least 1"},
        MistakeCase{"SINF=5:2", "--sweep: 'SINF=5:2' must go up from 0 to at most 7 in steps of at least 1"},
        MistakeCase{"SINF=0:7:0", "--sweep: 'SINF=0:7:0' must go up from 0 to at most 7 in steps of at least 1"},
        MistakeCase{"PWRI=-1:1", "--sweep: 'PWRI=-1:1' must go up from 0 to at most 1 in steps of at least 1"},
        MistakeCase{"SINF=a:7", "--sweep: 'SINF=a:7' is not NAME=FROM:TO[:STEP] with whole numbers"},
        MistakeCase{"SINF=0:7:1:1", "--sweep: 'SINF=0:7:1:1' is not NAME=FROM:TO[:STEP] with whole numbers"},
        MistakeCase{"SINF=99999999999", "--sweep: 'SINF=99999999999' is not NAME=FROM:TO[:STEP] with whole numbers"},
        MistakeCase{"GCO=1,gco=2", "--sweep names GCO twice"},
        MistakeCase{"WAITCOL=0:4095,WAITROW=0:4095", "--sweep would take more than 100000 settings"}));

}  // namespace
