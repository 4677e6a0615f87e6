#pragma once

#include <algorithm>
#include <cmath>

#include <wx/colour.h>

// The contrast ratio of two colours as the web's accessibility guidelines define it, from 1
// (the same) to 21 (black on white); readable text needs at least 4.5.
inline double ContrastRatio(const wxColour& a, const wxColour& b) {
    const auto luminance = [](const wxColour& c) {
        const auto linear = [](unsigned char channel) {
            const double v = channel / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.Red()) + 0.7152 * linear(c.Green()) + 0.0722 * linear(c.Blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
