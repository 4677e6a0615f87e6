#pragma once

#include <memory>

#include <wx/app.h>

#include "hid/hid_backend.h"

// The application object: creates the main window and shows it.
class TQ3620_main : public wxApp {
public:
    bool OnInit() override;

protected:
    // Where the main window looks for the Interface Board: the shipped program's are the system's
    // HID interfaces, the demo program's the simulated board.
    virtual std::shared_ptr<HidBackend> CreateHidBackend() = 0;
};
