#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/weakref.h>

#include "hid/hid_backend.h"

class calibpanel;

// The application object: creates the main window and shows it. SIGINT, SIGTERM and SIGHUP close
// the main window, the recording's end line naming the signal, and the program then exits with
// 128 + the signal's number, as tq3620-capture does.
class TQ3620_main : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;

protected:
    // Where the main window looks for the Interface Board: the shipped program's are the system's
    // HID interfaces, the demo program's the simulated board.
    virtual std::shared_ptr<HidBackend> CreateHidBackend() = 0;

private:
    wxWeakRef<calibpanel> m_mainWindow;
};
