// The engine on its own thread: commands in order, the cycle at the update rate, results out.
#include "engine_fixture.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/baseline.h"
#include "engine/measurement_engine.h"

namespace {

using ::testing::ElementsAre;
using Kind = EngineEvent::Kind;

// Collects the engine's output until the condition holds or five seconds pass.
class EngineWatcher {
public:
    // Keeps only a reference, so the engine must outlive the watcher.
    explicit EngineWatcher(MeasurementEngine& engine) : m_engine(engine) {}

    // Polls about once a millisecond. The condition is tested after each take and before the
    // deadline, so it is checked at least once, on fresh output. False means the time ran out.
    template <typename Condition>
    bool WaitFor(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            Take();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Searches everything gathered since the watcher was made, so a kind seen once stays seen.
    bool Saw(Kind kind) const {
        return std::any_of(events.begin(), events.end(), [kind](const EngineEvent& e) { return e.kind == kind; });
    }

    std::vector<EngineEvent> events;
    EngineSnapshot snapshot;

private:
    // Events are appended across takes, while the snapshot is handed over to be refreshed in
    // place.
    void Take() {
        std::vector<EngineEvent> taken;
        m_engine.TakeOutput(taken, snapshot);
        events.insert(events.end(), taken.begin(), taken.end());
    }
    MeasurementEngine& m_engine;
};

class EngineTest : public testing::Test {
protected:
    void SetUp() override { bus->AddDevice(board); }

    // An engine on its thread with these registers, connected to the board.
    void StartConnected(const RegisterSet& registers) {
        engine = std::make_unique<MeasurementEngine>(bus, EngineThreading::OwnThread);
        watcher = std::make_unique<EngineWatcher>(*engine);
        engine->SetRegisters(registers, 1);
        engine->Connect();
        ASSERT_TRUE(watcher->WaitFor([&] { return watcher->snapshot.connected; }));
    }

    static RegisterSet Registers(int updateRate, int waitCol = 5) {
        RegisterSet r;
        r.updateRate = updateRate;
        r.WAITCOL = waitCol;
        return r;
    }

    // Members are destroyed in reverse order: the watcher goes before the engine it refers to, and
    // the engine before the test's own hold on the bus and board.
    std::shared_ptr<ScriptedValues> values = std::make_shared<ScriptedValues>();
    std::shared_ptr<RecordingBoard> board = std::make_shared<RecordingBoard>(values);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    std::unique_ptr<MeasurementEngine> engine;
    std::unique_ptr<EngineWatcher> watcher;
};

// The commands are sent back to back with no waiting between them, so a calibrated, measuring
// engine shows that each one found the work of those before it done. The local engine and watcher
// hide the fixture's members.
TEST_F(EngineTest, CommandsRunInOrderAndTheCycleRunsUntilStop) {
    values->last = ScriptedValues::Filled(480);
    MeasurementEngine engine(bus, EngineThreading::OwnThread);
    EngineWatcher watcher(engine);
    engine.SetRegisters(Registers(1), 1);
    engine.Connect();
    engine.Calibrate();
    engine.StartContinuous();
    ASSERT_TRUE(watcher.WaitFor([&] { return watcher.snapshot.framesMeasured >= 10; }));
    EXPECT_TRUE(watcher.snapshot.calibrated);
    EXPECT_EQ(watcher.snapshot.baseline, ScriptedValues::Filled(480));
    // Raw values equal to the baseline of 480 are displayed as 500, not as 0 or 480.
    EXPECT_EQ(watcher.snapshot.display, ScriptedValues::Filled(500)) << "no change from the baseline, without a warm-up";

    engine.Stop();
    ASSERT_TRUE(watcher.WaitFor([&] { return watcher.Saw(Kind::Stopped); }));
    const std::uint64_t frames = watcher.snapshot.framesMeasured;
    EXPECT_EQ(watcher.snapshot.mode, MeasurementMode::Idle);
    EXPECT_EQ(board->WrittenReports().back()[16] & 0x0F, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A condition that is true at once makes exactly one take. Without it the next check would
    // compare the old snapshot with itself.
    watcher.WaitFor([] { return true; });
    EXPECT_EQ(watcher.snapshot.framesMeasured, frames) << "no cycle after Stop";
    EXPECT_EQ(watcher.events.front().kind, Kind::Connected);
}

TEST_F(EngineTest, FrameEventsNotTakenYetAreFoldedIntoTheNewest) {
    StartConnected(Registers(1));
    engine->StartContinuous();
    // Nothing is taken during this sleep, so at a 1 ms update rate several frames pile up between
    // two takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(watcher->WaitFor([&] { return watcher->snapshot.framesMeasured >= 5; }));
    int frameEvents = 0;
    for (const EngineEvent& event : watcher->events) frameEvents += event.kind == Kind::FrameMeasured;
    // The frame count includes every folded frame, so fewer events than frames shows that folding
    // took place.
    EXPECT_LT(frameEvents, static_cast<int>(watcher->snapshot.framesMeasured));
}

TEST_F(EngineTest, StopEndsAWaitForASilentBoardAtOnce) {
    // At 10 us a unit, 100 cells with WAITCOL 4095 take about 4.1 seconds to scan, so the limit
    // spans more than two scans.
    StartConnected(Registers(1, 4095));  // a frame time limit of about nine seconds
    board->SetAnswering(false);
    engine->StartContinuous();
    ASSERT_TRUE(watcher->WaitFor([&] { return board->ReadCount() > 0; }));
    const auto stopAt = std::chrono::steady_clock::now();
    engine->Stop();
    ASSERT_TRUE(watcher->WaitFor([&] { return watcher->Saw(Kind::Stopped); }));
    // Three seconds leaves room for a busy machine and is still far below the nine-second limit.
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(3)) << "not the whole time limit";
    // A wait ended by Stop must not be reported as a board that failed to answer.
    EXPECT_FALSE(watcher->Saw(Kind::NoFrame));
}

TEST_F(EngineTest, DestroyingTheEngineEndsACalibrationWaitingOnASilentBoard) {
    StartConnected(Registers(2, 4095));
    board->SetAnswering(false);
    engine->Calibrate();
    // Progress is reported from pass 0, before any frame has arrived, so this event comes even
    // from a silent board and shows that the calibration has begun.
    ASSERT_TRUE(watcher->WaitFor([&] { return watcher->Saw(Kind::CalibrationProgress); }));
    watcher.reset();
    engine.reset();  // joins; the test would hang here if the wait did not end
}

// At 5000 ms a cycle, three frames could not come within the watcher's five seconds, so the last
// wait succeeds only if the new rate cuts the running period short.
TEST_F(EngineTest, AFasterUpdateRateTakesEffectWithoutWaitingOutTheSlowPeriod) {
    StartConnected(Registers(5000));
    engine->StartContinuous();
    // Makes sure the change arrives while the engine is already measuring at the slow rate.
    ASSERT_TRUE(watcher->WaitFor([&] { return watcher->snapshot.mode == MeasurementMode::Continuous; }));
    engine->SetRegisters(Registers(1), 2);
    EXPECT_TRUE(watcher->WaitFor([&] { return watcher->snapshot.framesMeasured >= 3; }));
}

}  // namespace

TEST_F(EngineTest, TheListenerIsToldOncePerTakeAndAnIdleEngineWakesNobody) {
    // Guards the count, which the listener raises while the test's thread reads it.
    std::mutex mutex;
    std::condition_variable toldChanged;
    int told = 0;
    const auto toldCount = [&] {
        std::lock_guard lock(mutex);
        return told;
    };
    // The predicate is checked before sleeping, so a telling that came before this call is not
    // missed.
    const auto waitUntilTold = [&](int times) {
        std::unique_lock lock(mutex);
        return toldChanged.wait_for(lock, std::chrono::seconds(5), [&] { return told >= times; });
    };
    // No watcher here: its constant polling would take the output and so disturb the count of
    // tellings.
    engine = std::make_unique<MeasurementEngine>(bus, EngineThreading::OwnThread);
    // Set before the first command, so that the output of connecting is already told.
    engine->SetOutputListener([&] {
        {
            std::lock_guard lock(mutex);
            ++told;
        }
        // Notified after the lock is released, so the woken thread need not wait for the mutex.
        toldChanged.notify_all();
    });
    std::vector<EngineEvent> events;
    EngineSnapshot snapshot;

    engine->SetRegisters(Registers(1), 1);
    engine->Connect();
    ASSERT_TRUE(engine->WaitForOutput(std::chrono::steady_clock::now() + std::chrono::seconds(5)));
    ASSERT_TRUE(waitUntilTold(1));
    // More output before the take tells the listener nothing more.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(toldCount(), 1);
    // This take allows the listener to be told again when new output comes.
    engine->TakeOutput(events, snapshot);
    EXPECT_TRUE(snapshot.connected);

    // Idle and connected: nothing to take, nobody woken.
    EXPECT_FALSE(engine->WaitForOutput(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
    EXPECT_EQ(toldCount(), 1);

    // Measuring: each take is followed by a new telling as frames come.
    engine->StartContinuous();
    // One telling has been counted so far, so take 0 waits for the second and take 4 for the
    // sixth.
    for (int take = 0; take < 5; ++take) {
        ASSERT_TRUE(waitUntilTold(2 + take));
        engine->TakeOutput(events, snapshot);
    }
    engine->Stop();
}
