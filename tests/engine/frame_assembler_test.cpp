// Putting frames together from report streams: stale reports, lost reports, unmarked boards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame_assembler.h"

namespace {

// A report tagged by byte 2; 'S' starts a frame (bit 7 clear), 'c' continues one (bit 7 set),
// 'u' continues one without the mark, as a board that never sets it sends. In a stream, '|' is a
// read gap before the next report and '!' a loss of step (reports lost or dropped); the first
// report comes after a gap, as after a quiet board.
InputReport Report(char kind, int tag) {
    InputReport report{};
    report[1] = kind == 'c' ? kStatusNotFrameStart : 0;
    report[2] = static_cast<unsigned char>(tag);
    return report;
}

struct StreamCase {
    const char* name;
    std::string stream;  // one letter per report, tagged 0, 1, 2, ... in order of the reports
    int reportsPerFrame;
    std::vector<std::vector<int>> frames;  // the tags of each completed frame's reports
};

class FrameAssemblerStream : public testing::TestWithParam<StreamCase> {};

TEST_P(FrameAssemblerStream, CompletesTheExpectedFrames) {
    const StreamCase& c = GetParam();
    FrameAssembler assembler;
    std::vector<std::vector<int>> frames;
    bool gap = true;
    int tag = 0;
    for (const char letter : c.stream) {
        if (letter == '|' || letter == '!') {
            if (letter == '!') assembler.LoseStep();
            gap = gap || letter == '|';
            continue;
        }
        const bool completed = assembler.Add(Report(letter, tag++), c.reportsPerFrame, gap);
        gap = false;
        if (!completed) continue;
        std::vector<int> tags;
        for (int report = 0; report < c.reportsPerFrame; ++report) tags.push_back(assembler.Frame()[report][2]);
        frames.push_back(tags);
    }
    EXPECT_EQ(frames, c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FrameAssemblerStream,
    testing::Values(
        StreamCase{"OneReportFrames", "SSS", 1, {{0}, {1}, {2}}},
        StreamCase{"StaleReportsBeforeAStartAreSkipped", "ccScSc", 2, {{2, 3}, {4, 5}}},
        StreamCase{"ThreeReportFrames", "SccScc", 3, {{0, 1, 2}, {3, 4, 5}}},
        StreamCase{"ALostContinuationStartsANewFrame", "SccSScc", 3, {{0, 1, 2}, {4, 5, 6}}},
        StreamCase{"ALostStartSkipsTheOrphanedContinuations", "SccccScc", 3, {{0, 1, 2}, {5, 6, 7}}},
        StreamCase{"AnUnmarkedBoardIsTakenInOrder", "SuuSuu", 3, {{0, 1, 2}, {3, 4, 5}}},
        StreamCase{"OnlyStaleReportsMakeNoFrame", "cccccc", 1, {}},
        // A board that never marks its continuations: in step only after a gap.
        StreamCase{"AnUnmarkedBoardOutOfStepWaitsForAGap", "S!uu|SuuSuu", 3, {{3, 4, 5}, {6, 7, 8}}},
        StreamCase{"AnUnmarkedBoardWithFramesApartByGaps", "Suu|Suu|Suu", 3, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}},
        StreamCase{"AGapInsideAnUnmarkedFrameMeansItsRestWasLost", "Su|Suu|Suu", 3, {{2, 3, 4}, {5, 6, 7}}},
        StreamCase{"AMarkedBoardNeedsNoGapAfterALossOfStep", "Scc!ccScc", 3, {{0, 1, 2}, {5, 6, 7}}},
        StreamCase{"OneReportFramesNeedNoGapAfterALossOfStep", "SS!SS", 1, {{0}, {1}, {2}, {3}}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(FrameAssembler, ABoardSeenToMarkContinuationsIsRememberedUntilReset) {
    FrameAssembler assembler;
    EXPECT_FALSE(assembler.BoardMarksContinuations());
    assembler.Add(Report('S', 0), 2, true);
    assembler.Add(Report('c', 1), 2, false);
    EXPECT_TRUE(assembler.BoardMarksContinuations());
    assembler.Add(Report('S', 2), 2, false);
    EXPECT_TRUE(assembler.Add(Report('S', 3), 2, false) == false) << "a start where a continuation belongs restarts";
    EXPECT_EQ(assembler.Received(), 1);
    assembler.Reset();
    EXPECT_FALSE(assembler.BoardMarksContinuations());
    EXPECT_EQ(assembler.Received(), 0);
    EXPECT_FALSE(assembler.InStep()) << "a new board is out of step until its first gap";
}

}  // namespace
