#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/measurement_session.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "support/scripted_values.h"

// A clock that moves only when the board sleeps or the test moves it.
class ManualClock : public BoardClock {
public:
    TimePoint Now() override { return now; }
    void SleepUntil(TimePoint when) override { now = std::max(now, when); }
    TimePoint now{std::chrono::hours(1)};
};

// Each frame measured holds its own number in every cell: a frame put together from two board
// frames shows two numbers.
class NumberedFrames : public ValueSource {
public:
    void Measure(const BoardSettings&, double, ValueMatrix& cells) override {
        ++measured;
        for (auto& row : cells) row.fill(measured % 1024);
    }
    int measured = 0;
};

// Every cell of the scan range holds the same value; returns it, or -1 when they differ.
inline int UniformValue(const ValueMatrix& values, const RegisterSet& r) {
    const int first = values[r.ROWSTART - 1][r.COLSTART - 1];
    for (int row = r.ROWSTART - 1; row < r.ROWEND; ++row)
        for (int column = r.COLSTART - 1; column < r.COLEND; ++column)
            if (values[row][column] != first) return -1;
    return first;
}

inline std::vector<EngineEvent::Kind> Kinds(const std::vector<EngineEvent>& events) {
    std::vector<EngineEvent::Kind> kinds;
    for (const EngineEvent& event : events) kinds.push_back(event.kind);
    return kinds;
}

// A session on a simulated bus holding one Interface Board fed with scripted values, answering
// at once.
class SessionTest : public testing::Test {
protected:
    void SetUp() override {
        bus->AddDevice(board);
        session.Connect();
        session.TakeEvents();
    }

    std::vector<int> RunBits() const {
        std::vector<int> bits;
        for (const OutputReport& report : board->WrittenReports()) bits.push_back(report[16] & 0x0F);
        return bits;
    }

    std::shared_ptr<ScriptedValues> values = std::make_shared<ScriptedValues>();
    std::shared_ptr<SimInterfaceBoard> board = std::make_shared<SimInterfaceBoard>(values);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    MeasurementSession session{bus};
};
