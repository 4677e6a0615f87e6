#pragma once

#include <wx/bmpbndl.h>
#include <wx/icon.h>
#include <wx/string.h>

// Looks up the drawings by the resource names the windows use ("APPICON", "ICO_CONNECT_OFF",
// "ICO_CONNECT_ON", "ICO_LOAD", "ICO_SAVE", "ICO_ABOUT", "ICO_EXIT", "ICO_STRIP_CHART", "ICO_NOISE_MAP", "BMP_KV_LOGO").
// An unknown name gives an empty bundle / invalid icon.
wxBitmapBundle ResourceBundle(const wxString& name, const wxSize& defaultSize);
// The named drawing rendered at size x size pixels, as an icon.
wxIcon ResourceIcon(const wxString& name, int size = 32);
// The named drawing rendered at the given size, as a bitmap.
wxBitmap ResourceBitmap(const wxString& name, const wxSize& size);
