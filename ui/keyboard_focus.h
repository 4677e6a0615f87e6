#pragma once

// Makes the control that has the keyboard focus stand out in any theme, light or dark: a solid
// ring in the control's text colour. GTK's own marks, a faint dashed ring and a dark blue border
// on text fields, differ from the unfocused control by hardly 2 : 1 in a dark theme. Applies to
// every window of the application from the first call on; later calls do nothing.
void ShowKeyboardFocusClearly();
