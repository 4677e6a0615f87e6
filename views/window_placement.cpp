#include "views/window_placement.h"

#include <algorithm>
#include <cmath>

#include <wx/display.h>

namespace {

constexpr int kGap = 8;

}  // namespace

wxRect DisplayWindowPlace(const wxRect& main, const wxSize& window, const wxRect& area, bool scales) {
    const int besideX = main.GetRight() + 1 + kGap;
    const int roomWidth = area.GetRight() + 1 - besideX;
    const int roomHeight = area.height;
    wxSize size = window;
    if (scales && (size.x > roomWidth || size.y > roomHeight)) {
        // A picture that scales keeps its proportions.
        const double shrink = std::min(static_cast<double>(roomWidth) / size.x, static_cast<double>(roomHeight) / size.y);
        if (shrink >= 1.0 / 3) {
            size = wxSize(static_cast<int>(std::lround(size.x * shrink)), static_cast<int>(std::lround(size.y * shrink)));
        }
    }
    if (size.x <= roomWidth && size.y <= roomHeight) {
        return {besideX, std::max(area.y, std::min(main.y, area.GetBottom() + 1 - size.y)), size.x, size.y};
    }
    size = window;
    return {std::max(area.x, area.GetRight() + 1 - size.x), std::max(area.y, area.GetBottom() + 1 - size.y), size.x,
            size.y};
}

wxRect WorkAreaOf(const wxWindow* window) {
    const int display = window != nullptr ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

void PlaceDisplayWindow(const wxWindow& main, wxWindow& window, bool scales) {
    const wxRect place = DisplayWindowPlace(main.GetRect(), window.GetSize(), WorkAreaOf(&main), scales);
    window.SetSize(place);
}
