#include "views/window_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include <wx/bookctrl.h>
#include <wx/control.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/statusbr.h>

namespace {

constexpr int kGap = 8;

// The largest size at most wanted that fits room and is at least least; none where least does not fit.
std::optional<wxSize> FitInto(const wxSize& wanted, const wxSize& least, const wxSize& room, bool scales) {
    if (least.x > room.x || least.y > room.y) return std::nullopt;
    if (wanted.x <= room.x && wanted.y <= room.y) return wanted;
    if (!scales) return wxSize(std::max(least.x, std::min(wanted.x, room.x)), std::max(least.y, std::min(wanted.y, room.y)));
    const double shrink = std::min(static_cast<double>(room.x) / wanted.x, static_cast<double>(room.y) / wanted.y);
    const wxSize size(std::min(room.x, static_cast<int>(std::lround(wanted.x * shrink))),
                      std::min(room.y, static_cast<int>(std::lround(wanted.y * shrink))));
    if (size.x < least.x || size.y < least.y) return std::nullopt;
    return size;
}

std::int64_t CoveredArea(const wxRect& place, const std::vector<wxRect>& rects) {
    std::int64_t covered = 0;
    for (const wxRect& rect : rects) {
        const wxRect common = place.Intersect(rect);
        if (!common.IsEmpty()) covered += static_cast<std::int64_t>(common.width) * common.height;
    }
    return covered;
}

}  // namespace

wxRect DisplayWindowPlace(const PlacementRoom& room, const wxSize& window, const wxSize& wantedLeast, bool scales) {
    const wxRect& area = room.area;
    const wxRect& main = room.main;
    wxSize least = wantedLeast;
    if (scales) least.IncTo(wxSize((window.x + 2) / 3, (window.y + 2) / 3));
    least.DecTo(window);

    struct Spot {
        wxRect room;  // where the window may lie
        bool alignTop;
        bool alignLeft;
    };
    const int rightX = main.GetRight() + 1 + kGap;
    const int leftEnd = main.x - kGap;
    std::vector<Spot> spots = {
        {{rightX, area.y, area.GetRight() + 1 - rightX, area.height}, true, true},
        {{area.x, area.y, leftEnd - area.x, area.height}, true, false},
        {{rightX, area.y, area.GetRight() + 1 - rightX, area.height}, false, true},
        {{area.x, area.y, leftEnd - area.x, area.height}, false, false},
        {area, false, false},
        {area, false, true},
    };
    // Then the room beside and below each shown window, within the room beside the main window
    // and in the whole area: places that may keep clear of that window where the others do not.
    for (const wxRect& shown : room.shownWindows) {
        const int right = shown.GetRight() + 1 + kGap;
        const int below = shown.GetBottom() + 1 + kGap;
        for (const wxRect& within : {wxRect(rightX, area.y, area.GetRight() + 1 - rightX, area.height), area}) {
            spots.push_back({{right, within.y, within.GetRight() + 1 - right, within.height}, true, true});
            spots.push_back({{within.x, below, within.width, within.GetBottom() + 1 - below}, true, true});
            spots.push_back({{within.x, within.y, shown.x - kGap - within.x, within.height}, false, false});
        }
    }
    const auto placesAt = [&](bool atLeast) {
        std::vector<wxRect> places;
        for (const Spot& spot : spots) {
            if (spot.room.width <= 0 || spot.room.height <= 0) continue;
            const std::optional<wxSize> size = FitInto(atLeast ? least : window, least, spot.room.GetSize(), scales);
            if (!size) continue;
            const int x = spot.alignLeft ? spot.room.x : spot.room.GetRight() + 1 - size->x;
            const int top = std::max(spot.room.y, std::min(main.y, spot.room.GetBottom() + 1 - size->y));
            const int y = spot.alignTop ? top : spot.room.GetBottom() + 1 - size->y;
            places.emplace_back(x, y, size->x, size->y);
        }
        return places;
    };
    // A place that covers no shown window comes first, at the largest size that has one; then,
    // at the window's size, the place that covers the least of the shown windows, never one
    // exactly over a shown window while another place is free of controls.
    std::vector<wxRect> places;
    for (const bool atLeast : {false, true}) {
        const std::vector<wxRect> sized = placesAt(atLeast);
        for (const wxRect& place : sized) {
            if (CoveredArea(place, room.controls) == 0 && CoveredArea(place, room.shownWindows) == 0) return place;
        }
        places.insert(places.end(), sized.begin(), sized.end());
    }
    const auto exactlyOverAShownWindow = [&](const wxRect& place) {
        return std::find(room.shownWindows.begin(), room.shownWindows.end(), place) != room.shownWindows.end();
    };
    for (const bool allowExactlyOver : {false, true}) {
        std::optional<wxRect> leastCovering;
        std::int64_t leastCovered = 0;
        for (const wxRect& place : places) {
            if (CoveredArea(place, room.controls) != 0 || (!allowExactlyOver && exactlyOverAShownWindow(place))) continue;
            const std::int64_t covered = CoveredArea(place, room.shownWindows);
            if (!leastCovering || covered < leastCovered) {
                leastCovering = place;
                leastCovered = covered;
            }
        }
        if (leastCovering) return *leastCovering;
    }
    // No place clear of the controls: the one covering the least of them, or where nothing fits
    // the area's top left corner at the window's least size.
    std::optional<wxRect> best;
    std::int64_t bestCovered = 0;
    for (const wxRect& place : places) {
        const std::int64_t covered = CoveredArea(place, room.controls);
        if (!best || covered < bestCovered) {
            best = place;
            bestCovered = covered;
        }
    }
    return best ? *best : wxRect(area.GetTopLeft(), least);
}

wxSize LeastSizeOf(const wxWindow& window) {
    const wxSize size = window.GetSize();
    const wxSize least = window.GetMinSize();
    return {least.x > 0 ? least.x : size.x, least.y > 0 ? least.y : size.y};
}

std::vector<wxRect> ControlRects(const wxWindow& main) {
    std::vector<wxRect> rects;
    // A main window not shown yet (only in tests) has no client area on the screen; its position
    // stands in.
    const wxPoint origin = main.IsShownOnScreen() ? main.ClientToScreen(wxPoint(0, 0)) : main.GetPosition();
    // Positions are added up from the main window down, so that the controls of a page not shown
    // are found where the page shows them. Hidden controls count too: they may show later.
    const auto visit = [&](const auto& self, const wxWindow& parent, wxPoint at) -> void {
        for (const wxWindow* child : parent.GetChildren()) {
            if (child->IsTopLevel()) continue;
            const wxPoint childAt = at + child->GetPosition();
            const bool container = dynamic_cast<const wxBookCtrlBase*>(child) != nullptr ||
                                   dynamic_cast<const wxStatusBar*>(child) != nullptr ||
                                   dynamic_cast<const wxStaticBox*>(child) != nullptr ||
                                   dynamic_cast<const wxStaticLine*>(child) != nullptr;
            // A window of its own drawing without children (the notebook's tab strip) is a control too.
            const bool leaf = child->GetChildren().empty() && dynamic_cast<const wxPanel*>(child) == nullptr;
            if ((dynamic_cast<const wxControl*>(child) != nullptr && !container) || (leaf && !container)) {
                rects.emplace_back(childAt, child->GetSize());
            } else {
                self(self, *child, childAt + child->GetClientAreaOrigin());
            }
        }
    };
    visit(visit, main, origin);
    return rects;
}

wxRect WorkAreaOf(const wxWindow* window) {
    const int display = window != nullptr ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}
