#pragma once

#include <wx/gdicmn.h>
#include <wx/window.h>

// Where a display window opens: clear of the main window's controls and inside the display's
// work area. Beside the main window, to its right, where the window fits there; a window whose
// picture scales is made to fit that room (down to a third of its size). Otherwise in the work
// area's lower right corner, below the main window's buttons on a small screen.
wxRect DisplayWindowPlace(const wxRect& main, const wxSize& window, const wxRect& area, bool scales);

// Moves (and for a scaling window sizes) the window to its place on the main window's display.
void PlaceDisplayWindow(const wxWindow& main, wxWindow& window, bool scales);

// The work area of the display that shows the window (the first display when none does).
wxRect WorkAreaOf(const wxWindow* window);
