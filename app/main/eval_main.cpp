// The application as shipped: the Interface Board is reached through the system's HID interfaces.
#include "app/tq3620_main.h"

wxIMPLEMENT_APP(TQ3620_main);
