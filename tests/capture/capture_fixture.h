#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "recording/capture_file.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "support/board_doubles.h"
#include "support/scripted_values.h"
#include "tools/capture/capture_run.h"

// The frame time of the board at its initial settings (whole matrix, WAITROW 1, WAITCOL 5): the
// scan (10 x 1 + 100 x 5 steps of 10 us) and three reports of 1 ms.
inline constexpr std::int64_t kFrameMicros = 8100;

struct CaptureResult {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> errLines;
};

// Runs tq3620-capture on this thread against a simulated board that answers at once, with scripted
// values. Each cycle then brings exactly one frame, and frames are stamped kFrameMicros apart, as
// the board measures them; onFrame(n) runs as the n-th frame (from 0) is taken.
class CaptureTest : public testing::Test {
protected:
    void SetUp() override { bus->AddDevice(board); }

    CaptureResult Run(const std::vector<std::string>& arguments) { return RunWith(arguments, bus); }

    // With a back end of the test's, or none: the program's own (the simulated board with --simulate).
    CaptureResult RunWith(const std::vector<std::string>& arguments, std::shared_ptr<HidBackend> backend,
                          bool progress = false) {
        std::ostringstream out;
        std::ostringstream err;
        CaptureEnvironment environment;
        environment.backend = std::move(backend);
        environment.threading = EngineThreading::Manual;
        environment.out = output != nullptr ? output : &out;
        environment.err = &err;
        environment.interrupted = &interrupted;
        environment.signal = &signal;
        environment.progress = progress;
        environment.simulatedBoardClock = simulatedBoardClock;
        environment.input = input;
        std::int64_t taken = 0;
        environment.frameMicros = [this, &taken](const MeasuredFrame&) {
            if (onFrame) onFrame(taken);
            return kFrameMicros * taken++;
        };
        CaptureResult result;
        result.status = CaptureMain(arguments, environment);
        result.out = out.str();
        result.err = err.str();
        std::istringstream lines(result.err);
        for (std::string line; std::getline(lines, line);) result.errLines.push_back(line);
        return result;
    }

    // The capture read back from the program's standard output.
    static Recording Parse(const CaptureResult& result) {
        std::istringstream in(result.out);
        CaptureReadError error;
        std::optional<Recording> recording = ReadCapture(in, error);
        EXPECT_TRUE(recording) << "line " << error.line << ": " << error.message << "\n" << result.err;
        return recording.value_or(Recording{});
    }

public:
    // The board, and what a test may set to act during a capture.
    std::shared_ptr<ScriptedValues> values = std::make_shared<ScriptedValues>();
    std::shared_ptr<SimInterfaceBoard> board = std::make_shared<SimInterfaceBoard>(values);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    // The clock of the board --simulate makes.
    std::shared_ptr<Clock> simulatedBoardClock;
    std::atomic<bool> interrupted{false};
    std::atomic<int> signal{0};  // the signal that set interrupted; 0: Ctrl-C
    std::ostream* output = nullptr;  // standard output instead of the one the result holds
    std::function<void(std::int64_t)> onFrame;
    int input = -1;  // where a person answers a sweep's prompts; -1: nobody
};
