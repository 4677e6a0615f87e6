// A step's measured frame rate, on a board paced on the test's clock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "support/board_doubles.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "sweep/register_sweep.h"

namespace {

class SteadyValues : public ValueSource {
public:
    void Measure(const BoardSettings&, double, ValueMatrix& cells) override {
        for (auto& row : cells) row.fill(500);
    }
};

// The board sends a frame every scan time (10 rows x WAITROW + 100 cells x WAITCOL, in 10 us
// steps) plus a millisecond for each of its three reports: the rate is frames per interval
// between the first and the last frame's arrival.
TEST(SweepStepRate, IsTheBoardsFrameRate) {
    auto clock = std::make_shared<ManualClock>();
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(std::make_shared<SteadyValues>(), BoardPacing::RealTime, clock));
    MeasurementEngine engine(bus, EngineThreading::Manual, FrameKeeping::EveryFrame, clock);
    engine.Connect();
    SweepConfig config;
    config.framesPerStep = 8;
    config.signalDelta = 10.0;
    RegisterSweep sweep(engine, EngineThreading::Manual, config, nullptr);
    const std::atomic<bool> cancel{false};
    RegisterSet waits;
    waits.WAITROW = 1;
    const SweepResult result =
        sweep.Run(SweepSettings(waits, {{SweepRegister::WAITCOL, 5, 10, 5}}), &cancel);
    ASSERT_EQ(result.steps.size(), 2u);
    // WAITCOL 5: 5.1 ms of scan and 3 ms of reports; WAITCOL 10: 10.1 ms and 3 ms.
    EXPECT_NEAR(result.steps[0].measuredRate, 1000.0 / 8.1, 0.5);
    EXPECT_NEAR(result.steps[1].measuredRate, 1000.0 / 13.1, 0.5);
}

}  // namespace

namespace {

// On the engine's own thread, with a board paced in real time: a slow update rate does not hold
// the sweep back, nor makes it miss the frames it waits for.
class SweepPace : public testing::TestWithParam<int> {};

TEST_P(SweepPace, IsTheBoardsAtAnyUpdateRate) {
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(std::make_shared<SteadyValues>(), BoardPacing::RealTime));
    MeasurementEngine engine(bus, EngineThreading::OwnThread, FrameKeeping::EveryFrame);
    engine.Connect();
    SweepConfig config;
    config.framesPerStep = 4;
    config.signalDelta = 10.0;
    RegisterSweep sweep(engine, EngineThreading::OwnThread, config, nullptr);
    const std::atomic<bool> cancel{false};
    RegisterSet start;
    start.updateRate = GetParam();
    const SweepResult result = sweep.Run(SweepSettings(start, {{SweepRegister::GCO, 2, 3, 1}}), &cancel);
    EXPECT_EQ(result.end, SweepEnd::Complete);
    ASSERT_EQ(result.steps.size(), 2u);
    for (const SweepStep& step : result.steps) EXPECT_EQ(step.untouchedFrames, 4u);
}

INSTANTIATE_TEST_SUITE_P(UpdateRates, SweepPace, testing::Values(1, 100, 5000),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

}  // namespace
