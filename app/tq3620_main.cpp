#include "app/tq3620_main.h"

#include "app/calibpanel.h"
#include "app/termination_signals.h"

bool TQ3620_main::OnInit() {
    // The first top-level window becomes the main window; the application ends when it goes.
    calibpanel* panel = new calibpanel(nullptr, CreateHidBackend());
    panel->ShowAtTopLeftOfWorkArea();
    m_mainWindow = panel;
    termination_signals::Catch(*this, [this](int signal) {
        if (m_mainWindow) {
            m_mainWindow->EndBySignal(signal);
        } else {
            ExitMainLoop();
        }
    });
    return true;
}

int TQ3620_main::OnRun() {
    const int status = wxApp::OnRun();
    const int signal = termination_signals::Caught();
    return signal != 0 ? 128 + signal : status;
}
