// tq3620-capture: records the Interface Board's frames, or measures their noise, from the command line.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/capture/capture_run.h"

namespace {

std::atomic<bool> g_interrupted{false};
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int number) {
    // The first signal counts; SA_RESETHAND lets a second one end the program at once.
    int none = 0;
    g_signal.compare_exchange_strong(none, number);
    g_interrupted.store(true);
}

// Ctrl-C, a polite kill and a closed terminal end the capture cleanly: the output whole with its
// end line, and the engine destroyed, which stops the board. A second signal ends the program at
// once. A closed output pipe fails the next write instead of killing the program, so that it too
// ends with a message and its status.
void CatchInterrupts() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    CatchInterrupts();
    std::ios::sync_with_stdio(false);

    CaptureEnvironment environment;
    environment.out = &std::cout;
    environment.err = &std::cerr;
    environment.interrupted = &g_interrupted;
    environment.signal = &g_signal;
    environment.progress = isatty(STDERR_FILENO) == 1;
    environment.input = STDIN_FILENO;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = CaptureMain(arguments, environment);
    std::cout.flush();
    return status;
}
