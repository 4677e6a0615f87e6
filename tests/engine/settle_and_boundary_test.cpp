// Which frames count after the board's settings change: the boundary of old frames however late
// the host wakes, the settling time however early it was asked, and the settings of a board that
// did not take the newest ones.
#include "engine_fixture.h"

#include "core/frame_timing.h"

namespace {

using std::chrono::milliseconds;

// Every value is ten times the SINA the frame was measured with, or kUnsettled for a frame the
// board began before the front end settled.
class SinaLevel : public ValueSource {
public:
    static constexpr int kUnsettled = 900;
    void Measure(const BoardSettings& settings, double boardTimeSeconds, ValueMatrix& cells) override {
        const int value = boardTimeSeconds < settledFromSeconds ? kUnsettled : 10 * settings.sina;
        for (auto& row : cells) row.fill(value);
    }
    double settledFromSeconds = 0.0;
};

// A board whose configuration writes can be made to fail as a broken transfer: it keeps its settings.
class FlakyWriteBoard : public SimInterfaceBoard {
public:
    using SimInterfaceBoard::SimInterfaceBoard;
    int HandleWrite(const unsigned char* buffer, int length) override {
        if (failWrites) return ERROR_GEN_FAILURE_CODE;
        return SimInterfaceBoard::HandleWrite(buffer, length);
    }
    bool failWrites = false;
};

RegisterSet WithSina(int sina, int last = 9) {
    RegisterSet r;
    r.SINA = sina;
    r.ROWEND = r.COLEND = last + 1;
    r.updateRate = 2;
    return r;
}

// A board paced in real time on a clock the test moves.
class BoundaryTest : public testing::Test {
protected:
    void SetUp() override {
        bus->AddDevice(board);
        session.Connect();
        session.TakeEvents();
    }
    void Cycles(int count) {
        for (int cycle = 0; cycle < count; ++cycle) {
            clock->now += milliseconds(2);
            session.RunCycle();
        }
    }
    // The front end settles for this long from now (board time).
    void SettlingFor(milliseconds time) {
        source->settledFromSeconds = std::chrono::duration<double>(clock->now - epoch + time).count();
    }
    int Shown() const { return UniformValue(session.Snapshot().raw, session.Snapshot().registers); }

    std::shared_ptr<SinaLevel> source = std::make_shared<SinaLevel>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    const Clock::TimePoint epoch = clock->now;
    std::shared_ptr<FlakyWriteBoard> board = std::make_shared<FlakyWriteBoard>(source, BoardPacing::RealTime, clock);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    MeasurementSession session{bus, clock};
};

// A one-report frame of the old settings arrives before the boundary; the read that gets it wakes
// up after the boundary. It is still a frame of the old settings.
TEST_F(BoundaryTest, AReportReadLateAfterTheBoundaryIsStillOld) {
    session.SetRegisters(WithSina(20, 3), 1);  // 4 x 4: one report a frame
    session.StartContinuous();
    Cycles(5);
    clock->now += milliseconds(1);  // the board scans a frame of SINA 20
    session.SetRegisters(WithSina(40, 3), 2);
    board->WakeReaderLate(milliseconds(6));
    session.RunCycle();
    EXPECT_EQ(session.Snapshot().registersGeneration, 2u);
    EXPECT_EQ(Shown(), 400) << "a frame measured with SINA 20 carries SINA 40";
}

// Load Preset's order on an idle board: the new settings, the settling time, then the board
// starts measuring (a calibration, or a start); frames the board begins while its front end
// settles are not used.
struct SettleCase {
    const char* name;
    bool calibrate;       // else: a measurement starts
};

class SettleBeforeTheSettingsReachTheBoard : public BoundaryTest, public testing::WithParamInterface<SettleCase> {};

TEST_P(SettleBeforeTheSettingsReachTheBoard, IsKeptUntilThey) {
    const SettleCase& c = GetParam();
    session.SetRegisters(WithSina(20), 1);
    session.StartContinuous();
    Cycles(5);
    session.Stop();
    clock->now += milliseconds(50);  // the board is quiet
    session.SetRegisters(WithSina(40), 2);  // reaches the idle board only with the next start
    session.Settle(100);
    SettlingFor(milliseconds(100));
    if (c.calibrate) {
        session.Calibrate();
        EXPECT_EQ(session.Snapshot().baseline, ScriptedValues::Filled(400)) << "calibrated while settling";
    } else {
        session.StartContinuous();
        session.RunCycle();
        EXPECT_EQ(Shown(), 400) << "a frame begun while the front end settled";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettleBeforeTheSettingsReachTheBoard,
                         testing::Values(SettleCase{"StoppedThenCalibrated", true},
                                         SettleCase{"StoppedThenStarted", false}),
                         [](const testing::TestParamInfo<SettleCase>& info) { return std::string(info.param.name); });

// A configuration write that fails leaves the board measuring with what it had: its frames carry
// those settings, and the newest reach it with the next write that succeeds.
TEST_F(BoundaryTest, FramesOfABoardThatMissedTheNewSettingsCarryTheOldOnes) {
    session.SetRegisters(WithSina(20), 1);
    session.StartContinuous();
    Cycles(3);
    board->failWrites = true;
    session.SetRegisters(WithSina(40), 2);
    Cycles(1);
    EXPECT_EQ(Shown(), 200);
    EXPECT_EQ(session.Snapshot().registers.SINA, 20);
    EXPECT_EQ(session.Snapshot().registersGeneration, 1u);

    board->failWrites = false;
    Cycles(3);  // the first cycle's write gets the new settings through
    EXPECT_EQ(Shown(), 400);
    EXPECT_EQ(session.Snapshot().registers.SINA, 40);
    EXPECT_EQ(session.Snapshot().registersGeneration, 2u);
}

}  // namespace
