// Settings changed while the board measures, on a board paced on the test's clock: every frame
// the windows, the snapshot or a recording get is whole, shows each value under its own cell and
// carries the settings it was measured with; the board's run bit ends as the command needs.
#include "engine_fixture.h"

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>

#include "engine/measurement_engine.h"

namespace {

using std::chrono::milliseconds;
using Kind = EngineEvent::Kind;

// Each value tells its frame (hundreds, modulo 10), its row (tens) and its column (ones); as a
// level, every value is ten times the SINA the frame was measured with.
class CodedFrames : public ValueSource {
public:
    void Measure(const BoardSettings& settings, double boardTimeSeconds, ValueMatrix& cells) override {
        const int number = ++measured;
        startedAt.push_back(boardTimeSeconds);
        for (int row = 0; row < kMatrixSize; ++row)
            for (int column = 0; column < kMatrixSize; ++column)
                cells[row][column] = level ? 10 * settings.sina : (number % 10) * 100 + 10 * row + column;
    }
    int measured = 0;
    bool level = false;
    std::vector<double> startedAt;  // board seconds at which each frame's scan began
};

// What is wrong with a coded frame over its scan range: a value under another cell, or values of
// two frames; empty when nothing is.
std::string Misplaced(const ValueMatrix& raw, const RegisterSet& r) {
    std::ostringstream wrong;
    const int frame = raw[r.ROWSTART - 1][r.COLSTART - 1] / 100;
    for (int row = r.ROWSTART - 1; row < r.ROWEND; ++row) {
        for (int column = r.COLSTART - 1; column < r.COLEND; ++column) {
            const int value = raw[row][column];
            if (value % 100 != 10 * row + column || value / 100 != frame) {
                wrong << "row " << row << ", column " << column << " shows " << value << "; ";
            }
        }
    }
    return wrong.str();
}

RegisterSet Range(int last, int rate = 2) {
    RegisterSet r;
    r.COLEND = r.ROWEND = last + 1;
    r.updateRate = rate;
    return r;
}

RegisterSet WithWaitCol(int waitCol, int rate = 2) {
    RegisterSet r = Range(9, rate);
    r.WAITCOL = waitCol;
    return r;
}

RegisterSet WithSina(int sina, int rate = 2) {
    RegisterSet r = Range(9, rate);
    r.SINA = sina;
    return r;
}

class SettingsChange : public testing::Test {
public:
    void SetUp() override {
        bus->AddDevice(board);
        engine->Connect();
    }

    // New settings while the board is in the middle of a frame (after a cycle the board has just
    // begun one).
    void Apply(const RegisterSet& registers) {
        engine->PollReportsUntil(clock->now + milliseconds(2));
        Check();
        current = registers;
        engine->SetRegisters(registers, ++generation);
        framesSinceChange = 0;
    }

    // Cycles at the update rate for the given time, the reports taken between them as the
    // engine's thread takes them; every frame that comes out is checked.
    void Run(milliseconds time) {
        const auto end = clock->now + time * timeScale;
        while (clock->now < end) {
            engine->PollReportsUntil(clock->now + milliseconds(std::max(current.updateRate, 1)));
            engine->RunCycleNow();
            Check();
        }
    }

    void Check() {
        std::vector<EngineEvent> taken;
        if (engine->TakeOutput(taken, snapshot) && snapshot.framesMeasured > framesShown) {
            framesShown = snapshot.framesMeasured;
            EXPECT_EQ(snapshot.registersGeneration, generation) << "the snapshot shows a frame of older settings";
            EXPECT_EQ(snapshot.registers, current);
            if (!current.thresh && !level()) EXPECT_EQ(Misplaced(snapshot.raw, snapshot.registers), "");
            if (level()) EXPECT_EQ(UniformValue(snapshot.raw, snapshot.registers), 10 * snapshot.registers.SINA);
        }
        events.insert(events.end(), taken.begin(), taken.end());
        std::vector<MeasuredFrame> frames;
        engine->TakeMeasuredFrames(frames);
        for (const MeasuredFrame& frame : frames) {
            EXPECT_EQ(frame.generation, generation) << "a recorded frame of older settings";
            EXPECT_EQ(frame.registers, current);
            if (!level()) EXPECT_EQ(Misplaced(frame.raw, frame.registers), "") << "frame " << frame.frameCount;
            if (level()) EXPECT_EQ(UniformValue(frame.raw, frame.registers), 10 * frame.registers.SINA) << "frame " << frame.frameCount;
            ++framesSinceChange;
        }
        recorded.insert(recorded.end(), frames.begin(), frames.end());
    }

    bool level() const { return source->level; }
    bool Saw(Kind kind) const {
        return std::any_of(events.begin(), events.end(), [kind](const EngineEvent& e) { return e.kind == kind; });
    }

    std::shared_ptr<CodedFrames> source = std::make_shared<CodedFrames>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    const Clock::TimePoint boardEpoch = clock->now;
    std::shared_ptr<SimInterfaceBoard> board = std::make_shared<SimInterfaceBoard>(source, BoardPacing::RealTime, clock);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    std::unique_ptr<MeasurementEngine> engine =
        std::make_unique<MeasurementEngine>(bus, EngineThreading::Manual, FrameKeeping::EveryFrame, clock);

    // The rows' times stretched for a slower board, so that as many of its frames come.
    int timeScale = 1;
    RegisterSet current;
    std::uint64_t generation = 0;
    std::uint64_t framesShown = 0;
    int framesSinceChange = 0;
    EngineSnapshot snapshot;
    std::vector<EngineEvent> events;
    std::vector<MeasuredFrame> recorded;
};

struct ChangeRow {
    const char* name;
    std::function<void(SettingsChange&)> run;
};

// Each row on a board as fast as the frame-time formula says, and on one whose converter takes
// 140 us more per cell (a whole-matrix frame takes 22 ms, not 8): the engine learns that from
// the frames of a first measurement. The rows' times are stretched for it.
class SettingsChangeTable : public SettingsChange, public testing::WithParamInterface<std::tuple<ChangeRow, bool>> {};

TEST_P(SettingsChangeTable, EveryFrameIsTrueToItsSettings) {
    const auto& [row, slowBoard] = GetParam();
    if (slowBoard) {
        board->SetExtraConversionTime(std::chrono::microseconds(140));
        engine->StartContinuous();
        Run(milliseconds(200));
        engine->Stop();
        Check();
        EXPECT_FALSE(Saw(Kind::NoFrame));
        // Connected again, the board's ways (marked continuations or not) are learnt anew; its
        // pace is kept.
        engine->Disconnect();
        engine->Connect();
        timeScale = 3;
    }
    row.run(*this);
}

const ChangeRow kChangeRows[] = {
    {"RangeShrinksAndGrows",
     [](SettingsChange& t) {
         t.Apply(Range(9));
         t.engine->StartContinuous();
         for (int round = 0; round < 20; ++round) {
             t.Apply(Range(3));
             t.Run(milliseconds(30));
             EXPECT_GT(t.framesSinceChange, 0) << "4 x 4, round " << round;
             t.Apply(Range(9));
             t.Run(milliseconds(30));
             EXPECT_GT(t.framesSinceChange, 0) << "10 x 10, round " << round;
         }
         EXPECT_FALSE(t.Saw(Kind::NoFrame));
         EXPECT_TRUE(t.board->Settings().run);
         t.engine->Stop();
         EXPECT_FALSE(t.board->Settings().run);
     }},
    {"WaitsLongToShort",
     [](SettingsChange& t) {
         t.Apply(WithWaitCol(200));  // about 200 ms a frame
         t.engine->StartContinuous();
         t.Run(milliseconds(500));
         t.Apply(WithWaitCol(5));
         t.Run(milliseconds(300));
         EXPECT_GT(t.framesSinceChange, 10);
         EXPECT_FALSE(t.Saw(Kind::NoFrame));
     }},
    {"WaitsShortToLong",
     [](SettingsChange& t) {
         t.Apply(WithWaitCol(5));
         t.engine->StartContinuous();
         t.Run(milliseconds(100));
         t.Apply(WithWaitCol(200));
         // The frame still being scanned and a whole new one fit in the first cycle's time limit.
         t.Run(milliseconds(900));
         EXPECT_GE(t.framesSinceChange, 2);
         EXPECT_FALSE(t.Saw(Kind::NoFrame)) << "the time limit covers the frame of the old settings";
     }},
    {"LoadPresetWithCalibrationWhileMeasuring",
     [](SettingsChange& t) {
         t.source->level = true;
         RegisterSet loud;
         loud.SINA = 63;
         t.Apply(loud);
         t.engine->StartContinuous();
         t.Run(milliseconds(100));
         // As Load Preset sends it: the new settings, time to settle, the calibration, measuring.
         RegisterSet quiet = loud;
         quiet.SINA = 20;
         t.engine->BeginBatch();
         t.Apply(quiet);
         t.engine->Settle(MeasurementEngine::kDefaultSettleMs);
         t.engine->Calibrate();
         t.engine->StartContinuous();
         t.engine->EndBatch();
         t.Run(milliseconds(50));
         EXPECT_TRUE(t.snapshot.calibrated);
         EXPECT_EQ(t.snapshot.baseline, ScriptedValues::Filled(200)) << "averaged from frames of SINA 20 only";
         EXPECT_TRUE(t.board->Settings().run);
     }},
    {"StoppedAndStartedAgainWithNewSettingsAtOnce",
     // A sweep's step: the board stopped while it scans a frame gets new settings and the run bit
     // at once; the frame it was scanning still arrives.
     [](SettingsChange& t) {
         t.source->level = true;
         t.Apply(WithSina(63));
         t.engine->StartContinuous();
         t.Run(milliseconds(50));
         for (int sina = 20; sina < 30; ++sina) {
             t.engine->PollReportsUntil(t.clock->now + milliseconds(2));
             t.engine->Stop();
             t.Check();
             t.current = WithSina(sina);
             t.engine->SetRegisters(t.current, ++t.generation);
             t.engine->StartContinuous();
             t.framesSinceChange = 0;
             t.Run(milliseconds(40));
             EXPECT_GT(t.framesSinceChange, 0) << "SINA " << sina;
         }
         EXPECT_FALSE(t.Saw(Kind::NoFrame));
     }},
    {"CalibrationDuringAPendingSingle",
     [](SettingsChange& t) {
         t.Apply(Range(9));
         t.engine->StartSingle();
         t.engine->Calibrate();
         EXPECT_TRUE(t.board->Settings().run) << "the Single still needs the board";
         t.Run(milliseconds(20));
         EXPECT_TRUE(t.Saw(Kind::FrameMeasured));
         EXPECT_FALSE(t.Saw(Kind::NoFrame));
         EXPECT_EQ(t.snapshot.mode, MeasurementMode::Idle);
         EXPECT_FALSE(t.board->Settings().run);
     }},
    {"DisconnectWhileMeasuring",
     [](SettingsChange& t) {
         t.Apply(Range(9));
         t.engine->StartContinuous();
         t.Run(milliseconds(50));
         t.engine->Disconnect();
         t.Check();
         EXPECT_FALSE(t.snapshot.connected);
         EXPECT_FALSE(t.board->Settings().run) << "the board was told to stop before the link closed";
     }},
    {"ProgramEndsWhileMeasuring",
     [](SettingsChange& t) {
         t.Apply(Range(9));
         t.engine->StartContinuous();
         t.Run(milliseconds(50));
         t.engine.reset();
         EXPECT_FALSE(t.board->Settings().run);
     }},
    {"UnmarkedBoardAfterLostReports",
     [](SettingsChange& t) {
         t.board->LeaveContinuationsUnmarked(true);
         t.Apply(Range(9));
         t.engine->StartContinuous();
         t.Run(milliseconds(100));
         // The host takes nothing for far longer than 64 reports take: reports are lost.
         t.board->StallHost(milliseconds(700));
         t.Run(milliseconds(10));
         t.framesSinceChange = 0;
         t.Run(milliseconds(200));
         EXPECT_GT(t.framesSinceChange, 10) << "back in step";
         EXPECT_GE(t.snapshot.losses.queueOverflows, 1u);
         EXPECT_GE(t.snapshot.losses.FramesLost(), 1u);
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, SettingsChangeTable, testing::Combine(testing::ValuesIn(kChangeRows), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<ChangeRow, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_SlowerBoard" : "");
                         });

// A recording's time of a frame is when its last report arrived: the board's own schedule says
// when that was (its scan from the frame's start, then a report a millisecond).
TEST_F(SettingsChange, AKeptFramesTimeIsWithinAMillisecondOfItsLastReport) {
    RegisterSet r = Range(9, 20);  // frames 8.1 ms apart, cycles 20 ms apart: most are read between cycles
    Apply(r);
    engine->StartContinuous();
    Run(milliseconds(400));
    ASSERT_GT(recorded.size(), 30u);
    const double scanSeconds = 10e-6 * (10 * r.WAITROW + 100 * r.WAITCOL);
    const double lastReportAfterStart = scanSeconds + 3 * 1e-3;
    // Match the recorded frames to the board's frames by the numbers they hold: they are
    // consecutive, and the board may have begun a frame or two that nobody read yet.
    std::optional<size_t> firstBoardFrame;
    for (size_t behind = 0; behind <= 3 && !firstBoardFrame; ++behind) {
        if (source->startedAt.size() < recorded.size() + behind) break;
        const size_t first = source->startedAt.size() - recorded.size() - behind;
        bool matches = true;
        for (size_t i = 0; i < recorded.size() && matches; ++i) {
            matches = recorded[i].raw[0][0] / 100 == static_cast<int>((first + i + 1) % 10);
        }
        if (matches) firstBoardFrame = first;
    }
    ASSERT_TRUE(firstBoardFrame.has_value()) << "the recording holds consecutive board frames";
    for (size_t i = 0; i < recorded.size(); ++i) {
        const double arrived = source->startedAt[*firstBoardFrame + i] + lastReportAfterStart;
        const double readAt = std::chrono::duration<double>(recorded[i].readAt - boardEpoch).count();
        EXPECT_GE(readAt, arrived - 1e-9) << "frame " << i;
        EXPECT_LE(readAt - arrived, 1e-3) << "frame " << i;
    }
}

}  // namespace
