#pragma once

#include <wx/colour.h>

// The contrast ratio of two colours as the web's accessibility guidelines define it, from 1 (the
// same) to 21 (black on white).
double ColourContrast(const wxColour& a, const wxColour& b);

// An accent colour (a blue title, a red note) that stays readable on the theme's background:
// the wanted colour where it reaches a contrast of 4.5 : 1, otherwise the least mix of it with
// white (on a dark background) or black (on a light one) that does.
wxColour ReadableAccent(const wxColour& wanted, const wxColour& background);
