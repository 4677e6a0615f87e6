#pragma once

#include <wx/image.h>
#include <wx/string.h>
#include <wx/window.h>

// What a shown window's client area shows, pixel for pixel. A window that paints a picture of
// its own over its whole client area (the value grid, the touch panel) paints it once more into
// memory, so that nothing covering it on the screen gets in. Any other window is raised, brings
// its paint up to date and is read back from the screen. Invalid when the window is not shown.
wxImage WindowImage(wxWindow& window);

// Writes WindowImage of the window as a PNG file, whole or not at all; on failure says why.
bool SaveWindowImage(wxWindow& window, const wxString& path, wxString* error);
