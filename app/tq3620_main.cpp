#include "app/tq3620_main.h"

#include "app/calibpanel.h"
#include "hid/hidapi_backend.h"

bool TQ3620_main::OnInit() {
    // The first top-level window becomes the main window; the application ends when it goes.
    calibpanel* panel = new calibpanel(nullptr, CreateHidBackend());
    panel->Show(true);
    return true;
}

std::shared_ptr<HidBackend> TQ3620_main::CreateHidBackend() { return CreateHidapiBackend(); }
