#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/measurement_engine.h"
#include "hid/hid_backend.h"
#include "sim/interface_board.h"

// The exit statuses of tq3620-capture, one per cause.
enum CaptureExitStatus : int {
    kExitSuccess = 0,
    kExitOutputFailed = 1,  // the output could not be written
    kExitUsage = 2,         // wrong usage, or the preset file cannot be read
    kExitNoBoard = 3,       // no board of the kit's identity
    kExitNoAccess = 4,      // the board is there, but this user may not open it
    kExitBoardGone = 5,     // the board was unplugged
    kExitNoFrames = 6,      // the board sent no frame within the read time limit, again and again
    kExitNoAnswer = 7,      // a sweep's prompt was not answered: standard input ended, or no answer in time
    kExitInterrupted = 130, // Ctrl-C before the capture was complete (128 + SIGINT); another
                            // signal N that ends it early gives 128 + N (SIGHUP 129, SIGTERM 143)
};

// What the program works with besides its command line: main gives it the process's, tests their own.
struct CaptureEnvironment {
    // Null: the system's HID interfaces, or the simulated board with --simulate.
    std::shared_ptr<HidBackend> backend;
    // Manual: the cycles run back to back on the caller's thread, each bringing a frame or a failure.
    EngineThreading threading = EngineThreading::OwnThread;
    std::ostream* out = nullptr;  // standard output
    std::ostream* err = nullptr;  // standard error
    const std::atomic<bool>* interrupted = nullptr;  // set by Ctrl-C, SIGTERM or SIGHUP
    const std::atomic<int>* signal = nullptr;        // which of them; unset or 0: Ctrl-C
    bool progress = false;  // standard error is a terminal
    int input = -1;         // where a person confirms a touch a sweep asks for (standard input); -1: nobody
    // The clock of the board --simulate makes; null: the steady clock.
    std::shared_ptr<Clock> simulatedBoardClock;
    // A frame's time in microseconds on the capture's clock; unset: when its final report was read.
    std::function<std::int64_t(const MeasuredFrame&)> frameMicros;
};

// The program after the process's set-up: reads the arguments that follow the program's name,
// captures, and returns the exit status.
int CaptureMain(const std::vector<std::string>& arguments, const CaptureEnvironment& environment);
