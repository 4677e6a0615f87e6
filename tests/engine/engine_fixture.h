#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/measurement_session.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "support/board_doubles.h"
#include "support/recording_board.h"
#include "support/scripted_values.h"

inline std::vector<EngineEvent::Kind> Kinds(const std::vector<EngineEvent>& events) {
    std::vector<EngineEvent::Kind> kinds;
    for (const EngineEvent& event : events) kinds.push_back(event.kind);
    return kinds;
}

// A session on a simulated bus holding one Interface Board fed with scripted values, answering
// at once; the board's time and the session's are one clock.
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
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<RecordingBoard> board = std::make_shared<RecordingBoard>(values, BoardPacing::None, clock);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    MeasurementSession session{bus, clock};
};
