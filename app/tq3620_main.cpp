#include "app/tq3620_main.h"

#include "app/calibpanel.h"
#include "views/window_placement.h"

bool TQ3620_main::OnInit() {
    // The first top-level window becomes the main window; the application ends when it goes.
    calibpanel* panel = new calibpanel(nullptr, CreateHidBackend());
    // In the work area's top left corner, so that the display windows find room beside it.
    panel->Move(WorkAreaOf(nullptr).GetTopLeft());
    panel->Show(true);
    return true;
}
