#pragma once

#include <chrono>
#include <functional>

#include <wx/app.h>
#include <wx/utils.h>

// Lets the event loop run (timers, paints, deferred deletions) until the condition holds or the
// timeout passes; returns whether it holds. Tests wait on a condition, never for a fixed time.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        wxYield();
        wxTheApp->ProcessIdle();
        wxMilliSleep(1);
    }
}

// Runs pending events and idle processing (deferred deletions) once.
inline void PumpEvents() {
    wxYield();
    wxTheApp->ProcessIdle();
}

// While one exists, a modal dialog is shown for real instead of failing the test: only for tests
// of a dialog's own modal loop, which end that loop themselves and guard against it not ending.
class RealModalDialogsAllowed {
public:
    RealModalDialogsAllowed();
    ~RealModalDialogsAllowed();
    RealModalDialogsAllowed(const RealModalDialogsAllowed&) = delete;
    RealModalDialogsAllowed& operator=(const RealModalDialogsAllowed&) = delete;

private:
    bool m_wasAllowed;
};
