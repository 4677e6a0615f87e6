#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wx/image.h>
#include <wx/window.h>

// What the X server shows in a rectangle of the screen. Empty when the screen could not be read.
inline wxImage ScreenArea(const wxRect& area) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return wxImage();
    wxImage image;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
                             static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (shot != nullptr) {
        image.Create(area.width, area.height, false);
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                const unsigned long pixel = XGetPixel(shot, x, y);
                image.SetRGB(x, y, static_cast<unsigned char>((pixel & shot->red_mask) >> 16),
                             static_cast<unsigned char>((pixel & shot->green_mask) >> 8),
                             static_cast<unsigned char>(pixel & shot->blue_mask));
            }
        }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
    return image;
}

// What the X server shows of a window's client area, read back from the screen: proves that a
// window really repainted, which the picture it keeps for itself cannot. The window must be shown
// and not covered. Empty when the screen could not be read.
inline wxImage ScreenPixels(const wxWindow& window) {
    return ScreenArea(wxRect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize()));
}

inline wxColour ScreenPixel(const wxImage& image, int x, int y) {
    if (!image.IsOk() || x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return wxColour();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}
