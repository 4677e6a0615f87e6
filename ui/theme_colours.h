#pragma once

#include <wx/bmpbndl.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// The contrast ratio of two colours as the web's accessibility guidelines define it, from 1 (the
// same) to 21 (black on white).
double ColourContrast(const wxColour& a, const wxColour& b);

// An accent colour (a blue title, a red note) that stays readable on the theme's background:
// the wanted colour where it reaches a contrast of 4.5 : 1, otherwise the least mix of it with
// white (on a dark background) or black (on a light one) that does.
wxColour ReadableAccent(const wxColour& wanted, const wxColour& background);

// A toolbar icon from the resources, its pixels that stand out too little from the background
// (below 3 : 1) made lighter (on a dark background) or darker (on a light one) until they do:
// the dark grey plug and the brown door vanished on a dark toolbar.
wxBitmapBundle ReadableToolIcon(const wxString& name, const wxSize& size, const wxColour& background);
