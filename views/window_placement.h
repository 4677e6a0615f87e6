#pragma once

#include <vector>

#include <wx/gdicmn.h>
#include <wx/window.h>

// What a display window's place is chosen among: the display's work area, the main window, the
// screen rectangles of the main window's controls (on every page, shown or not) and of the
// display windows already shown.
struct PlacementRoom {
    wxRect area;
    wxRect main;
    std::vector<wxRect> controls;
    std::vector<wxRect> shownWindows;
};

// Where a display window opens, inside the work area. The places tried: beside the main window
// (to its right, then its left, top edges level, then bottom edges at the area's foot), then the
// work area's lower right and lower left corners, then right of, below and left of each shown
// window; each at the window's size or smaller, down to its least size (a window whose picture
// scales keeps its proportions and shrinks to a third at most). At the largest size each place
// has room for, the first place that covers no control and no shown window wins; then the same
// at the least size. Else, of the places that cover no control, the one covering the least of
// the shown windows, one exactly over a shown window only where no other is left. Where every
// place covers a control, the one that covers the least of them.
wxRect DisplayWindowPlace(const PlacementRoom& room, const wxSize& window, const wxSize& least, bool scales);

// The least size the window may be given: its own least size, or where it has none its size.
wxSize LeastSizeOf(const wxWindow& window);

// The main window's controls (buttons, fields, labels, the toolbar), shown or hidden, in screen
// coordinates. A notebook page that is not shown has its controls where they will show.
std::vector<wxRect> ControlRects(const wxWindow& main);

// The work area of the display that shows the window (the first display when none does).
wxRect WorkAreaOf(const wxWindow* window);
