#include "app/termination_signals.h"

#include <csignal>
#include <utility>

#include <wx/app.h>

namespace termination_signals {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Touched only on the GUI thread: wx calls the handler from its event loop.
std::function<void(int)> g_onSignal;
int g_caught = 0;

void OnSignal(int signal) {
    if (g_caught != 0) return;
    g_caught = signal;
    // Straight to the system, not through wx, whose table of handlers is being walked now.
    for (const int number : kSignals) std::signal(number, SIG_DFL);
    if (g_onSignal) g_onSignal(signal);
}

}  // namespace

void Catch(wxAppConsole& app, std::function<void(int signal)> onSignal) {
    g_onSignal = std::move(onSignal);
    g_caught = 0;
    for (const int number : kSignals) {
        // A signal ignored at start (nohup, a background job of a shell) stays ignored.
        struct sigaction current = {};
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        app.SetSignalHandler(number, OnSignal);
    }
}

void Release(wxAppConsole& app) {
    for (const int number : kSignals) app.SetSignalHandler(number, SIG_DFL);
    g_onSignal = nullptr;
    g_caught = 0;
}

int Caught() { return g_caught; }

const char* Name(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
    }
}

}  // namespace termination_signals
