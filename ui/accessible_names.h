#pragma once

class wxToolBar;
class wxWindow;

// Gives every control of the window (buttons, fields, sliders, choices and the like) and every
// other window that takes the focus, in every descendant but other top-level windows, an
// accessible name where the toolkit leaves it without one: its label, else its tooltip, else the
// text of the label just before it; a window inside a control takes the control's name, a
// picture of its own drawing its window's title. A screen reader would otherwise announce an
// unnamed field. Names the toolkit already gives stay. Done again when the window shows.
void NameControlsForAccessibility(wxWindow& window);

// Gives each tool of the toolbar its label, or where it has none its short help, as its
// accessible name: tools showing only an icon are otherwise unnamed buttons.
void NameToolsForAccessibility(wxToolBar& toolbar);
