#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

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

// What the window shows on the screen now, after painting what was pending.
inline wxImage Screenshot(wxWindow* window) {
    window->Refresh();
    window->Update();
    const wxRect rect = window->GetScreenRect();
    wxBitmap bitmap(rect.GetSize());
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    memory.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

// The colours of an image of text: the background is the commonest colour, the text the colour
// that differs most from it.
struct TextColours {
    wxColour text;
    wxColour background;
};

inline TextColours ColoursOfText(const wxImage& image) {
    std::map<std::tuple<int, int, int>, int> counts;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            ++counts[{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}];
        }
    }
    TextColours colours;
    int most = 0;
    for (const auto& [rgb, count] : counts) {
        if (count <= most) continue;
        most = count;
        colours.background = wxColour(std::get<0>(rgb), std::get<1>(rgb), std::get<2>(rgb));
    }
    double farthest = 0;
    for (const auto& [rgb, count] : counts) {
        const wxColour colour(std::get<0>(rgb), std::get<1>(rgb), std::get<2>(rgb));
        const double ratio = ContrastRatio(colour, colours.background);
        if (ratio <= farthest) continue;
        farthest = ratio;
        colours.text = colour;
    }
    return colours;
}
