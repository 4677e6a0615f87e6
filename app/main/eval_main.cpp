// The application as shipped: the Interface Board is reached through the system's HID interfaces.
#include "app/tq3620_main.h"
#include "hid/hidapi/hidapi_backend.h"

class EvalApp : public TQ3620_main {
protected:
    std::shared_ptr<HidBackend> CreateHidBackend() override { return CreateHidapiBackend(); }
};

wxIMPLEMENT_APP(EvalApp);
