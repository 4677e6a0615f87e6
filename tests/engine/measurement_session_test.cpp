// The measurement work without a thread: the cycle, fresh frames, time limits, calibration and
// losing the board.
#include "engine_fixture.h"

#include <deque>
#include <map>

#include "core/baseline.h"
#include "core/board_identity.h"
#include "core/frame_timing.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using Kind = EngineEvent::Kind;

TEST_F(SessionTest, ASingleMeasurementReadsOneFrameCountsItAndStopsTheBoard) {
    values->frames.push_back(ScriptedValues::Filled(321));
    session.StartSingle();
    EXPECT_EQ(session.Mode(), MeasurementMode::SinglePending);
    session.RunCycle();
    session.RunCycle();

    EXPECT_THAT(RunBits(), ElementsAre(1, 0));
    EXPECT_EQ(board->FramesSent(), 1);
    EXPECT_EQ(session.Mode(), MeasurementMode::Idle);
    EXPECT_EQ(session.Snapshot().raw, ScriptedValues::Filled(321));
    EXPECT_EQ(session.Snapshot().display, ScriptedValues::Filled(321)) << "T 0, S 1, F 1: display follows raw";
    const std::vector<EngineEvent> events = session.TakeEvents();
    ASSERT_THAT(Kinds(events), ElementsAre(Kind::Started, Kind::FrameMeasured));
    EXPECT_EQ(events[0].mode, MeasurementMode::SinglePending);
    EXPECT_EQ(events[1].frameCount, 0);
    EXPECT_EQ(session.Snapshot().nextFrameCount, 1);
}

TEST_F(SessionTest, CommandsThatNeedTheBoardSayWhenNoneIsConnected) {
    session.Disconnect();
    session.TakeEvents();
    board->ClearWrittenReports();
    session.StartContinuous();
    session.StartSingle();
    session.Calibrate();
    EXPECT_THAT(Kinds(session.TakeEvents()), ElementsAre(Kind::NotConnected, Kind::NotConnected, Kind::NotConnected));
    EXPECT_EQ(session.Mode(), MeasurementMode::Idle);
    EXPECT_TRUE(board->WrittenReports().empty());
}

TEST_F(SessionTest, StaleReportsBeforeAFrameAreSkipped) {
    values->frames.push_back(ScriptedValues::Filled(123));
    session.StartSingle();
    board->SendStaleReportsBeforeNextFrame(7);
    session.RunCycle();
    EXPECT_EQ(session.Snapshot().raw, ScriptedValues::Filled(123));
}

TEST_F(SessionTest, ASilentBoardEndsTheReadAtItsTimeLimitAndNothingIsCounted) {
    values->frames.push_back(ScriptedValues::Filled(250));
    session.StartSingle();
    session.RunCycle();
    session.TakeEvents();

    board->SetAnswering(false);
    values->last = ScriptedValues::Filled(999);
    session.StartSingle();
    session.RunCycle();
    const std::vector<EngineEvent> events = session.TakeEvents();
    ASSERT_THAT(Kinds(events), ElementsAre(Kind::Started, Kind::NoFrame));
    EXPECT_EQ(events[1].cause, FailureCause::NoFrame);
    EXPECT_EQ(events[1].timeLimitMs, FrameReadTimeLimitMs(RegisterSet{}));
    EXPECT_EQ(session.Snapshot().raw, ScriptedValues::Filled(250));
    EXPECT_EQ(session.Snapshot().nextFrameCount, 1);
    EXPECT_EQ(session.Mode(), MeasurementMode::Idle);
    EXPECT_TRUE(session.IsConnected());
}

// The board is unplugged before the n-th read or write from the command on; the link closes at
// once, the measurement stops, and the values stay as they were.
struct LossCase {
    const char* name;
    bool beforeRead;
    int n;
};

class SessionBoardLoss : public SessionTest, public testing::WithParamInterface<LossCase> {};

TEST_P(SessionBoardLoss, ClosesTheLinkAndStops) {
    const LossCase& c = GetParam();
    session.StartContinuous();
    session.TakeEvents();
    if (c.beforeRead) {
        board->UnplugBeforeRead(c.n);
    } else {
        board->UnplugBeforeWrite(c.n);
    }
    for (int cycle = 0; cycle < 3 && session.IsMeasuring(); ++cycle) session.RunCycle();
    EXPECT_FALSE(session.IsConnected());
    EXPECT_EQ(session.Mode(), MeasurementMode::Idle);
    const std::vector<EngineEvent> events = session.TakeEvents();
    ASSERT_FALSE(events.empty());
    const auto lost = std::find_if(events.begin(), events.end(), [](const EngineEvent& e) { return e.kind == Kind::Disconnected; });
    ASSERT_NE(lost, events.end());
    EXPECT_EQ(lost->cause, FailureCause::BoardLost);
    EXPECT_THAT(Kinds({lost, events.end()}), Not(Contains(Kind::NoFrame))) << "the lost board ends the frame read";
    const int readsAfter = board->ReadCount();
    session.RunCycle();
    EXPECT_EQ(board->ReadCount(), readsAfter) << "nothing more is read";
}

INSTANTIATE_TEST_SUITE_P(Points, SessionBoardLoss,
                         testing::Values(LossCase{"FirstReport", true, 1}, LossCase{"SecondReport", true, 2},
                                         LossCase{"ThirdReport", true, 3}, LossCase{"NextFrame", true, 4},
                                         LossCase{"RunReport", false, 1}, LossCase{"SecondRunReport", false, 2}),
                         [](const testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

TEST_F(SessionTest, CalibrationAveragesTwentyFramesInARowAndLeavesTheBoardAsItWas) {
    values->frames.push_back(ScriptedValues::Filled(600));
    for (int pass = 2; pass <= kCalibrationPasses; ++pass) values->frames.push_back(ScriptedValues::Filled(606));
    session.Calibrate();
    EXPECT_EQ(board->FramesSent(), kCalibrationPasses);
    EXPECT_TRUE(session.Snapshot().calibrated);
    EXPECT_EQ(session.Snapshot().baseline, ScriptedValues::Filled(601));
    EXPECT_THAT(RunBits(), ElementsAre(1, 0));
    const std::vector<EngineEvent> events = session.TakeEvents();
    ASSERT_EQ(events.size(), static_cast<size_t>(kCalibrationPasses) + 2);
    for (int pass = 0; pass <= kCalibrationPasses; ++pass) {
        EXPECT_EQ(events[pass].kind, Kind::CalibrationProgress);
        EXPECT_EQ(events[pass].pass, pass);
    }
    EXPECT_EQ(events.back().kind, Kind::CalibrationDone);

    session.StartContinuous();
    board->ClearWrittenReports();
    session.Calibrate();
    EXPECT_THAT(RunBits(), ElementsAre(1, 1)) << "a running measurement goes on";
    EXPECT_EQ(session.Mode(), MeasurementMode::Continuous);
}

struct CalibrationFailureCase {
    const char* name;
    bool silent;      // the board stops answering
    int unplugRead;   // or is unplugged before this read (0: not)
    FailureCause cause;
    bool connectedAfter;
};

class SessionCalibrationFailure : public SessionTest, public testing::WithParamInterface<CalibrationFailureCase> {};

TEST_P(SessionCalibrationFailure, KeepsTheOldBaselineAndSaysWhy) {
    const CalibrationFailureCase& c = GetParam();
    values->last = ScriptedValues::Filled(400);
    session.Calibrate();
    ASSERT_EQ(session.Snapshot().baseline, ScriptedValues::Filled(400));
    session.TakeEvents();

    values->last = ScriptedValues::Filled(700);
    if (c.silent) board->SetAnswering(false);
    if (c.unplugRead > 0) board->UnplugBeforeRead(c.unplugRead);
    const int readsBefore = board->ReadCount();
    session.Calibrate();
    EXPECT_EQ(session.Snapshot().baseline, ScriptedValues::Filled(400));
    EXPECT_TRUE(session.Snapshot().calibrated);
    EXPECT_EQ(session.IsConnected(), c.connectedAfter);
    const std::vector<EngineEvent> events = session.TakeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Kind::CalibrationFailed);
    EXPECT_EQ(events.back().cause, c.cause);
    if (c.unplugRead > 0) {
        EXPECT_EQ(board->ReadCount() - readsBefore, c.unplugRead) << "no read after the board was lost";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SessionCalibrationFailure,
    testing::Values(CalibrationFailureCase{"SilentBoard", true, 0, FailureCause::NoFrame, true},
                    CalibrationFailureCase{"UnpluggedAtTheFirstFrame", false, 1, FailureCause::BoardLost, false},
                    CalibrationFailureCase{"UnpluggedWaitingForAReport", false, 4, FailureCause::BoardLost, false},
                    CalibrationFailureCase{"UnpluggedMidway", false, 30, FailureCause::BoardLost, false}),
    [](const testing::TestParamInfo<CalibrationFailureCase>& info) { return std::string(info.param.name); });

TEST_F(SessionTest, ClearingTheCalibrationZeroesOnlyTheLeadingRectangle) {
    values->last = ScriptedValues::Filled(400);
    session.Calibrate();
    RegisterSet r;
    r.ROWEND = 5;
    r.COLEND = 5;
    session.SetRegisters(r, 1);
    session.ClearCalibration();
    EXPECT_FALSE(session.Snapshot().calibrated);
    for (int row = 0; row < kMatrixSize; ++row)
        for (int column = 0; column < kMatrixSize; ++column)
            EXPECT_EQ(session.Snapshot().baseline[row][column], row < 5 && column < 5 ? 0 : 400);
}

TEST_F(SessionTest, ANewScanRangeReachesAMeasuringBoardAtOnceAndItsFramesCarryIt) {
    ValueMatrix frame{};
    for (int r = 0; r < kMatrixSize; ++r)
        for (int c = 0; c < kMatrixSize; ++c) frame[r][c] = 100 * r + c;
    values->last = frame;
    session.StartContinuous();
    session.RunCycle();
    board->ClearWrittenReports();
    RegisterSet small;
    small.ROWSTART = 4;
    small.ROWEND = 6;
    small.COLSTART = 3;
    small.COLEND = 5;
    session.SetRegisters(small, 1);
    ASSERT_EQ(board->WrittenReports().size(), 1u) << "written without waiting for a cycle";
    EXPECT_EQ(board->Settings().rowStart, 3);

    session.RunCycle();
    EXPECT_EQ(session.Snapshot().registers, small);
    EXPECT_EQ(session.Snapshot().registersGeneration, 1u);
    for (int r = 3; r <= 5; ++r)
        for (int c = 2; c <= 4; ++c) EXPECT_EQ(session.Snapshot().raw[r][c], 100 * r + c) << r << "," << c;

    // A change of the processing alone sends nothing, and the next frame carries it.
    RegisterSet threshold = small;
    threshold.thresh = 3;
    session.SetRegisters(threshold, 2);
    EXPECT_EQ(board->WrittenReports().size(), 2u) << "only the cycle's report";
    session.RunCycle();
    EXPECT_EQ(session.Snapshot().registers, threshold);
    EXPECT_EQ(session.Snapshot().registersGeneration, 2u);
}

// A board paced in real time on a clock the test moves.
class RealTimeSessionTest : public testing::Test {
protected:
    void SetUp() override {
        bus->AddDevice(board);
        session.Connect();
        session.TakeEvents();
    }
    void Advance(std::chrono::milliseconds step) { clock->now += step; }

    std::shared_ptr<NumberedFrames> frames = std::make_shared<NumberedFrames>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<SimInterfaceBoard> board = std::make_shared<SimInterfaceBoard>(frames, BoardPacing::RealTime, clock);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    MeasurementSession session{bus, clock};
};

TEST_F(RealTimeSessionTest, ACycleUsesTheNewestFrameAndDropsTheOlderOnes) {
    RegisterSet r;
    r.updateRate = 200;
    session.SetRegisters(r, 1);
    session.StartContinuous();
    // 200 ms between cycles; emptying the host's queue every 8 ms keeps it from overflowing.
    for (int step = 0; step < 25; ++step) {
        Advance(std::chrono::milliseconds(8));
        session.DrainQueuedReports();
    }
    session.RunCycle();
    const int shown = UniformValue(session.Snapshot().raw, r);
    EXPECT_GE(shown, frames->measured - 1) << "the newest complete frame, not the oldest queued";
    EXPECT_GT(frames->measured, 20);
}

TEST_F(RealTimeSessionTest, FramesAreNeverMixedWhenTheHostQueueOverflowed) {
    RegisterSet r;  // the whole matrix: three reports a frame
    session.StartContinuous();
    for (int round = 0; round < 5; ++round) {
        // Far longer than 64 reports take: reports are lost while the queue is full.
        Advance(std::chrono::milliseconds(700));
        session.RunCycle();
        EXPECT_NE(UniformValue(session.Snapshot().raw, r), -1) << round;
        for (int cycle = 0; cycle < 3; ++cycle) {
            session.RunCycle();
            EXPECT_NE(UniformValue(session.Snapshot().raw, r), -1) << round << "," << cycle;
        }
    }
}

TEST_F(RealTimeSessionTest, AStartAfterAPauseShowsWhatTheBoardMeasuresNow) {
    RegisterSet r;
    session.StartContinuous();
    Advance(std::chrono::milliseconds(50));
    session.Stop();
    Advance(std::chrono::milliseconds(50));
    const int measuredBefore = frames->measured;
    session.StartSingle();
    session.RunCycle();
    EXPECT_GT(UniformValue(session.Snapshot().raw, r), measuredBefore) << "a frame measured after the start";
}

}  // namespace

// A link whose host queue the test fills report by report, so that reports are lost at exact
// places: arriving[n] come in just after the host's n-th read.
class QueueBackend : public HidBackend {
public:
    struct State {
        std::deque<InputReport> queue;
        std::map<int, std::vector<InputReport>> arriving;
        int reads = 0;
        bool failReads = false;
        int failRead = 0;  // this read alone fails (0: none)
        // A waiting read that finds the queue empty moves this clock on by its time limit, and
        // the next batch arrives.
        std::shared_ptr<ManualClock> clock;
        std::deque<std::vector<InputReport>> afterWait;
    };

    std::unique_ptr<HidInterface> OpenInterface(int index) override {
        if (index != 0) return nullptr;
        return std::make_unique<Link>(state);
    }
    std::vector<HidAttributes> ListInterfaces() override { return {HidAttributes{kBoardVendorId, kBoardProductId, kBoardVersion}}; }

    // One report of a frame whose every value is the frame's number.
    static InputReport FrameReport(int frame, int index, bool marked = true) {
        InputReport report{};
        report[1] = index > 0 && marked ? kStatusNotFrameStart : 0;
        for (int group = 0; group < kValuesPerReport / 4; ++group) {
            for (int position = 0; position < 4; ++position) report[2 + 5 * group + position] = frame & 0xFF;
            report[6 + 5 * group] = static_cast<unsigned char>(((frame >> 8) & 3) * 0x55);
        }
        return report;
    }

    std::shared_ptr<State> state = std::make_shared<State>();

private:
    class Link : public HidInterface {
    public:
        explicit Link(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        bool GetAttributes(HidAttributes& attributes) override {
            attributes = {kBoardVendorId, kBoardProductId, kBoardVersion};
            return true;
        }
        int Read(unsigned char* buffer, int, int timeoutMs) override {
            State& s = *m_state;
            ++s.reads;
            if (s.failReads || s.reads == s.failRead) return ERROR_GEN_FAILURE_CODE;
            int result = ERROR_TIMEOUT_CODE;
            if (!s.queue.empty()) {
                std::copy(s.queue.front().begin(), s.queue.front().end(), buffer);
                s.queue.pop_front();
                result = ERROR_SUCCESS_CODE;
            } else if (timeoutMs > 0 && s.clock) {
                s.clock->now += std::chrono::milliseconds(timeoutMs);
                if (!s.afterWait.empty()) {
                    for (const InputReport& report : s.afterWait.front()) s.queue.push_back(report);
                    s.afterWait.pop_front();
                }
            }
            for (const InputReport& report : s.arriving[s.reads]) s.queue.push_back(report);
            return result;
        }
        int Write(const unsigned char*, int) override { return ERROR_SUCCESS_CODE; }
        void DiscardQueuedReports() override {}

    private:
        std::shared_ptr<State> m_state;
    };
};

// The queue held frames 1 to 21 and the start of frame 22 when the host read it; the next two
// reports arrive while it is emptied. Whether reports were lost in between, an overflow, depends
// on how long the queue had been full: the board sends at least a frame per frame time.
struct QueueCase {
    const char* name;
    std::chrono::milliseconds sinceEmpty;
    std::uint64_t overflows;
};

class SessionQueueOverflow : public testing::TestWithParam<QueueCase> {};

TEST_P(SessionQueueOverflow, CountsOnlyAQueueThatReallyFilledAndNeverJoinsFramesAcrossALoss) {
    const QueueCase& c = GetParam();
    auto backend = std::make_shared<QueueBackend>();
    auto clock = std::make_shared<ManualClock>();
    MeasurementSession session(backend, clock);
    session.Connect();
    session.StartContinuous();  // the whole matrix: three reports a frame
    QueueBackend::State& state = *backend->state;
    for (int frame = 1; frame <= 21; ++frame)
        for (int index = 0; index < 3; ++index) state.queue.push_back(QueueBackend::FrameReport(frame, index));
    state.queue.push_back(QueueBackend::FrameReport(22, 0));
    ASSERT_EQ(state.queue.size(), static_cast<size_t>(kHostQueueCapacity));
    // After a loss these are frame 23's; the host cannot tell them from the rest of frame 22.
    state.arriving[state.reads + 1] = {QueueBackend::FrameReport(23, 1), QueueBackend::FrameReport(23, 2)};
    clock->now += c.sinceEmpty;

    session.RunCycle();
    EXPECT_EQ(UniformValue(session.Snapshot().raw, RegisterSet{}), 21) << "the newest whole frame";
    const FrameLosses& losses = session.Snapshot().losses;
    EXPECT_EQ(losses.queueOverflows, c.overflows);
    // Frame 22 is lost either way: as part of the overflow, or dropped on its own.
    EXPECT_EQ(losses.partialFrames, 1 - c.overflows);
    EXPECT_GE(losses.FramesLost(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionQueueOverflow,
    testing::Values(QueueCase{"FullForASecond", std::chrono::seconds(1), 1},
                    // 22 frames take the board about 180 ms: a queue that filled in 100 ms is no overflow.
                    QueueCase{"JustFilled", std::chrono::milliseconds(100), 0}),
    [](const testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

TEST(SessionTransfers, AFailedReadIsToldApartFromASilentBoard) {
    auto backend = std::make_shared<QueueBackend>();
    auto clock = std::make_shared<ManualClock>();
    MeasurementSession session(backend, clock);
    session.Connect();
    session.StartContinuous();
    session.TakeEvents();
    backend->state->failReads = true;
    session.RunCycle();
    const std::vector<EngineEvent> events = session.TakeEvents();
    ASSERT_THAT(Kinds(events), ElementsAre(Kind::NoFrame));
    EXPECT_EQ(events[0].cause, FailureCause::TransferFailed);
    EXPECT_TRUE(session.IsConnected()) << "a failed transfer is not a lost board";
}

// A board that never marks its continuation reports, and a read that fails in the middle of its
// frame: the report it lost leaves the frame's rest to be completed by the next frame's start.
TEST(SessionTransfers, AFailedReadLosesStepOnABoardThatDoesNotMarkItsContinuations) {
    auto backend = std::make_shared<QueueBackend>();
    auto clock = std::make_shared<ManualClock>();
    QueueBackend::State& state = *backend->state;
    state.clock = clock;
    MeasurementSession session(backend, clock);
    session.Connect();
    session.StartContinuous();  // the whole matrix: three reports a frame
    // Frame 1 in step, then frame 2's first two reports; the third read fails (a report lost).
    for (int index = 0; index < 3; ++index) state.queue.push_back(QueueBackend::FrameReport(1, index, false));
    for (int index = 0; index < 2; ++index) state.queue.push_back(QueueBackend::FrameReport(2, index, false));
    state.failRead = 6;
    for (int index = 0; index < 3; ++index) state.queue.push_back(QueueBackend::FrameReport(3, index, false));
    for (int frame = 4; frame <= 6; ++frame) {
        std::vector<InputReport> reports;
        for (int index = 0; index < 3; ++index) reports.push_back(QueueBackend::FrameReport(frame, index, false));
        state.afterWait.push_back(reports);
    }
    for (int cycle = 0; cycle < 4; ++cycle) {
        session.RunCycle();
        EXPECT_NE(UniformValue(session.Snapshot().raw, RegisterSet{}), -1) << "cycle " << cycle;
    }
    EXPECT_GE(session.Snapshot().losses.partialFrames, 1u);
}
