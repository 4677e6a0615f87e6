// Keeping every frame for a recording, and counting the frames a measurement lost.
#include "engine_fixture.h"

#include "engine/measurement_engine.h"
#include <string>

namespace {

using std::chrono::milliseconds;

// The frame numbers a run of measured frames holds (NumberedFrames puts its number in every cell).
std::vector<int> Numbers(const std::vector<MeasuredFrame>& frames, const RegisterSet& r) {
    std::vector<int> numbers;
    for (const MeasuredFrame& frame : frames) numbers.push_back(UniformValue(frame.raw, r));
    return numbers;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

// A board paced in real time on a clock the test moves; the update rate is far slower than the
// board's frames (about 8 ms for the whole matrix).
class KeepingTest : public testing::Test {
protected:
    void SetUp() override {
        bus->AddDevice(board);
        session.Connect();
        registers.updateRate = 200;
        session.SetRegisters(registers, 1);
    }
    // Lets the board run for the given time while the host's queue is emptied every 8 ms.
    void RunBoard(milliseconds time) {
        for (milliseconds t{0}; t < time; t += milliseconds(8)) {
            clock->now += milliseconds(8);
            session.DrainQueuedReports();
        }
    }

    RegisterSet registers;
    std::shared_ptr<NumberedFrames> frames = std::make_shared<NumberedFrames>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<SimInterfaceBoard> board = std::make_shared<SimInterfaceBoard>(frames, BoardPacing::RealTime, clock);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    MeasurementSession session{bus, clock};
};

TEST_F(KeepingTest, EveryFrameBetweenTwoCyclesIsMeasuredInOrderWithItsOwnTime) {
    session.KeepEveryFrame(true);
    session.Calibrate();
    const int before = frames->measured;
    session.StartContinuous();
    RunBoard(milliseconds(200));
    session.RunCycle();
    RunBoard(milliseconds(100));
    session.RunCycle();

    const std::vector<MeasuredFrame> measured = session.TakeMeasuredFrames();
    ASSERT_GT(measured.size(), 30u);
    EXPECT_EQ(Numbers(measured, registers), Range(before + 1, before + static_cast<int>(measured.size())))
        << "every frame the board sent since the start, none twice";
    for (size_t i = 1; i < measured.size(); ++i) {
        EXPECT_LE(measured[i - 1].readAt, measured[i].readAt);
        EXPECT_EQ(measured[i].frameCount, measured[i - 1].frameCount + 1);
    }
    // Each frame processed: with T 0, S 1 and F 1 the display is the difference from the baseline.
    const int baseline = UniformValue(session.Snapshot().baseline, registers);
    for (const MeasuredFrame& frame : measured) {
        EXPECT_EQ(UniformValue(frame.display, registers), UniformValue(frame.raw, registers) - baseline + 500);
    }
    EXPECT_EQ(session.Snapshot().losses, FrameLosses{}) << "the calibration's and the start's leftovers are no loss";
    EXPECT_EQ(static_cast<size_t>(session.Snapshot().framesMeasured), measured.size());
}

TEST_F(KeepingTest, TheDisplaysWayUsesTheNewestFrameAndCountsTheOthersAsSuperseded) {
    session.StartContinuous();
    RunBoard(milliseconds(200));
    session.RunCycle();
    EXPECT_TRUE(session.TakeMeasuredFrames().empty());
    EXPECT_EQ(session.Snapshot().framesMeasured, 1u);
    // All but the frame shown, and the one the board may have begun since.
    const auto superseded = static_cast<int>(session.Snapshot().losses.supersededFrames);
    EXPECT_GE(superseded, frames->measured - 2);
    EXPECT_LE(superseded, frames->measured - 1);
    EXPECT_GT(superseded, 10);
}

TEST_F(KeepingTest, AnOverflowingHostQueueIsCountedAndNoKeptFrameMixesTwoBoardFrames) {
    session.KeepEveryFrame(true);
    session.StartContinuous();
    clock->now += milliseconds(700);  // far longer than 64 reports take: reports are lost
    session.RunCycle();
    clock->now += milliseconds(700);
    session.RunCycle();

    const FrameLosses losses = session.Snapshot().losses;
    EXPECT_GE(losses.queueOverflows, 1u);
    EXPECT_GE(losses.FramesLost(), 1u);
    const std::vector<MeasuredFrame> measured = session.TakeMeasuredFrames();
    ASSERT_FALSE(measured.empty());
    for (const MeasuredFrame& frame : measured) EXPECT_NE(UniformValue(frame.raw, registers), -1);
    EXPECT_EQ(measured.back().losses, losses);
}

TEST_F(KeepingTest, FramesKeptBeforeTheBoardWasLostAreStillMeasured) {
    session.KeepEveryFrame(true);
    session.StartContinuous();
    const int before = frames->measured;
    RunBoard(milliseconds(100));
    const int sent = frames->measured;
    board->UnplugBeforeRead(1);
    session.RunCycle();
    EXPECT_FALSE(session.IsConnected());
    const std::vector<int> numbers = Numbers(session.TakeMeasuredFrames(), registers);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), before + 1);
    EXPECT_GE(numbers.back(), sent - 1) << "all but the frame still on the wire";
}

// Losses a board paced at once can be made to show, one per case.
struct LossCase {
    const char* name;
    int staleReports;  // sent before the next frame
    bool silent;       // the board stops answering
    FrameLosses expected;
};

class SessionLosses : public SessionTest, public testing::WithParamInterface<LossCase> {};

TEST_P(SessionLosses, AreCountedWhileMeasuring) {
    const LossCase& c = GetParam();
    session.KeepEveryFrame(true);
    session.StartContinuous();
    session.RunCycle();
    board->SendStaleReportsBeforeNextFrame(c.staleReports);
    board->SetAnswering(!c.silent);
    session.RunCycle();
    EXPECT_EQ(session.Snapshot().losses, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SessionLosses,
                         testing::Values(LossCase{"None", 0, false, {}},
                                         LossCase{"StaleReports", 3, false, {.staleReports = 3}},
                                         LossCase{"CycleWithoutFrame", 0, true, {.cyclesWithoutFrame = 1}}),
                         [](const testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

// An engine on a board that answers at once.
class KeepingEngineTest : public testing::Test {
protected:
    void SetUp() override { bus->AddDevice(board); }

    std::shared_ptr<ScriptedValues> values = std::make_shared<ScriptedValues>();
    std::shared_ptr<SimInterfaceBoard> board = std::make_shared<SimInterfaceBoard>(values);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
};

TEST_F(KeepingEngineTest, HandsOutEveryFrameAndCountsThoseNobodyTookInTime) {
    MeasurementEngine engine(bus, EngineThreading::Manual, FrameKeeping::EveryFrame);
    engine.Connect();
    engine.StartContinuous();
    const size_t extra = 3;
    for (size_t cycle = 0; cycle < MeasurementEngine::kMaxUntakenFrames + extra; ++cycle) engine.RunCycleNow();

    std::vector<MeasuredFrame> taken;
    engine.TakeMeasuredFrames(taken);
    EXPECT_EQ(taken.size(), MeasurementEngine::kMaxUntakenFrames);
    EXPECT_EQ(taken.front().frameCount, 0);
    std::vector<EngineEvent> events;
    EngineSnapshot snapshot;
    engine.TakeOutput(events, snapshot);
    EXPECT_EQ(snapshot.losses.untakenFrames, extra);

    engine.RunCycleNow();
    engine.TakeMeasuredFrames(taken);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].losses.untakenFrames, extra) << "the next frame says what was lost before it";
    EXPECT_EQ(taken[0].losses.FramesLost(), extra);
}

TEST_F(KeepingEngineTest, TheDisplaysEngineHandsOutNoFrames) {
    MeasurementEngine engine(bus, EngineThreading::Manual);
    engine.Connect();
    engine.StartContinuous();
    engine.RunCycleNow();
    std::vector<MeasuredFrame> taken;
    engine.TakeMeasuredFrames(taken);
    EXPECT_TRUE(taken.empty());
}

}  // namespace

// While every frame is kept, frames are measured and handed out as the board delivers them,
// whatever the update rate: a recording or a sweep goes at the board's pace.
class KeptFramesAtTheBoardsPace : public testing::TestWithParam<int> {};

TEST_P(KeptFramesAtTheBoardsPace, WithoutWaitingForACycle) {
    auto frames = std::make_shared<NumberedFrames>();
    auto clock = std::make_shared<ManualClock>();
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(frames, BoardPacing::RealTime, clock));
    MeasurementEngine engine(bus, EngineThreading::Manual, FrameKeeping::EveryFrame, clock);
    RegisterSet r;  // the whole matrix: a frame every 8.1 ms
    r.updateRate = GetParam();
    engine.SetRegisters(r, 1);
    engine.Connect();
    engine.StartContinuous();
    std::vector<MeasuredFrame> taken;
    std::vector<MeasuredFrame> all;
    // Two of the board's frames at a time, as a sweep looks for them.
    for (int look = 0; look < 10; ++look) {
        engine.PollReportsUntil(clock->now + milliseconds(17));
        engine.TakeMeasuredFrames(taken);
        EXPECT_GE(taken.size(), 1u) << "look " << look;
        all.insert(all.end(), taken.begin(), taken.end());
    }
    EXPECT_GE(all.size(), 19u) << "170 ms of 8.1 ms frames";
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(Numbers(all, r), Range(Numbers(all, r).front(), Numbers(all, r).front() + static_cast<int>(all.size()) - 1));
}

INSTANTIATE_TEST_SUITE_P(UpdateRates, KeptFramesAtTheBoardsPace, testing::Values(1, 100, 5000),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });
