#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "controller/eval_controller.h"
#include "sim/interface_board.h"
#include "support/recording_board.h"
#include "sim/sim_bus.h"
#include "support/scripted_values.h"

// A controller on a simulated bus that holds one Interface Board fed with scripted values. Its
// engine runs commands at once and cycles when a test ticks; the test takes the output as the
// window does after each of them.
class ControllerTest : public testing::Test {
protected:
    ControllerTest() {
        bus->AddDevice(board);
        controller = std::make_unique<EvalController>(bus, EngineThreading::Manual);
    }

    // An alert the window would have shown and the test did not look at is a failure, as an
    // unexpected message box is in the window's tests.
    void TearDown() override {
        if (controller == nullptr) return;
        Take();
        for (const Alert& alert : Alerts()) ADD_FAILURE() << "alert not looked at: " << alert.message;
    }

    const ViewState& State() const { return controller->State(); }

    // The controller's output since the last take: the view state changes, the alerts raised, and
    // the values to show if any may be shown.
    std::optional<DisplayUpdate> Take() { return controller->TakeOutput(); }

    // A command, then its output taken.
    std::optional<DisplayUpdate> Command(void (EvalController::*command)()) {
        ((*controller).*command)();
        return Take();
    }

    // Connects to the simulated board. The test cannot go on without the connection, so a failure
    // ends the whole test (the exception is reported as its failure), not only this helper.
    void Connect() {
        Command(&EvalController::ToggleConnection);
        if (!State().connected) throw std::runtime_error("the simulated board did not connect");
        board->ClearWrittenReports();
    }

    // One measurement cycle, run now, and its output taken.
    std::optional<DisplayUpdate> Tick() {
        controller->RunMeasurementCycle();
        return Take();
    }

    // The alerts raised and not shown yet, oldest first; none is left.
    std::vector<Alert> Alerts() {
        std::vector<Alert> alerts;
        while (std::optional<Alert> alert = controller->NextAlert()) alerts.push_back(*alert);
        return alerts;
    }

    // The run bits of the configuration reports written since the last ClearWrittenReports.
    std::vector<int> RunBits() const {
        std::vector<int> bits;
        for (const OutputReport& report : board->WrittenReports()) bits.push_back(report[16] & 0x0F);
        return bits;
    }

    std::shared_ptr<ScriptedValues> values = std::make_shared<ScriptedValues>();
    std::shared_ptr<RecordingBoard> board = std::make_shared<RecordingBoard>(values);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    std::unique_ptr<EvalController> controller;
};

inline const Alert kPleaseConnect{Alert::Level::Error, "alarm", "Please connect TQ3620 Interface Board !!!!"};

// Alerts print as their caption and message in failure messages.
inline void PrintTo(const Alert& alert, std::ostream* os) {
    *os << (alert.level == Alert::Level::Error ? "error " : "warning ") << '"' << alert.caption << "\": \""
        << alert.message << '"';
}
