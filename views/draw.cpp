#include "views/draw.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <wx/dcbuffer.h>
#include <wx/display.h>

#include "resources/resources.h"

namespace {

constexpr int kMarkerPenWidth = 4;
// Room left on the screen around a window that would not fit, and the smallest panel.
constexpr int kScreenMargin = 80;
constexpr int kSmallestSide = 200;

// The pixels a marker whose bounding box starts at the corner covers at the scale, its outline
// included, or nothing when the marker lies wholly outside the panel. Far-off markers are left out
// before any arithmetic on their coordinates, which could overflow.
std::optional<wxRect> MarkerArea(const TouchPoint& corner, const wxSize& area, double scale) {
    const int reach = kTouchMarkerSize + kMarkerPenWidth;
    const double width = area.x / scale;
    const double height = area.y / scale;
    if (corner.x <= -reach || corner.y <= -reach || corner.x >= width + kMarkerPenWidth ||
        corner.y >= height + kMarkerPenWidth) {
        return std::nullopt;
    }
    const wxRect logical = wxRect(corner.x, corner.y, kTouchMarkerSize, kTouchMarkerSize).Inflate(kMarkerPenWidth);
    // Rounded outward, and a pixel more for the smoothing of the scaled circle.
    const int left = static_cast<int>(std::floor(logical.x * scale)) - 1;
    const int top = static_cast<int>(std::floor(logical.y * scale)) - 1;
    const int right = static_cast<int>(std::ceil((logical.x + logical.width) * scale)) + 1;
    const int bottom = static_cast<int>(std::ceil((logical.y + logical.height) * scale)) + 1;
    return wxRect(left, top, right - left, bottom - top);
}

int MarkerCount(const TouchResult& touches) {
    return std::clamp(touches.count, 0, static_cast<int>(touches.points.size()));
}

bool SameTouches(const TouchResult& a, const TouchResult& b) {
    return a.count == b.count && std::equal(a.points.begin(), a.points.begin() + MarkerCount(a), b.points.begin());
}

}  // namespace

double TouchPanelScale(const wxSize& area) {
    const int side = std::min(area.x, area.y);
    return side > 0 ? static_cast<double>(side) / kTouchPanelPicture : 1.0;
}

void PaintTouches(wxDC& dc, const TouchResult& touches) {
    dc.SetBackground(wxBrush(wxColour(255, 255, 255), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    const wxSize area = dc.GetSize();
    const double scale = TouchPanelScale(area);
    dc.SetPen(wxPen(wxColour("black"), std::max(1, static_cast<int>(std::lround(kMarkerPenWidth * scale))),
                    wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(wxColour(0, 0, 0), wxBRUSHSTYLE_SOLID));
    const int size = std::max(1, static_cast<int>(std::lround(kTouchMarkerSize * scale)));
    for (int i = 0; i < MarkerCount(touches); ++i) {
        const TouchPoint corner = TouchMarkerCorner(touches.points[i]);
        if (!MarkerArea(corner, area, scale)) continue;
        dc.DrawEllipse(static_cast<int>(std::lround(corner.x * scale)), static_cast<int>(std::lround(corner.y * scale)),
                       size, size);
    }
}

std::vector<wxRect> TouchesChangedArea(const TouchResult& before, const TouchResult& after, const wxSize& area) {
    const double scale = TouchPanelScale(area);
    std::vector<wxRect> changed;
    for (const TouchResult* touches : {&before, &after}) {
        for (int i = 0; i < MarkerCount(*touches); ++i) {
            const std::optional<wxRect> marker = MarkerArea(TouchMarkerCorner(touches->points[i]), area, scale);
            if (marker) changed.push_back(*marker);
        }
    }
    return changed;
}

draw::draw(wxWindow* parent)
    : frame_draw(parent, wxID_ANY, "Touch Panel", wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER |
                     wxTAB_TRAVERSAL),
      PacedDisplay(static_cast<wxWindow&>(*this)) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    // Anything of the frame the canvas does not cover reads as panel, never as a black patch.
    SetBackgroundColour(wxColour(255, 255, 255));
    // The whole picture where the screen has room for it, otherwise as much of the screen's
    // height as leaves room for the caption; the picture scales with the window.
    const int display = parent != nullptr ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const int side = std::clamp(std::min(screen.width, screen.height) - kScreenMargin, kSmallestSide, kTouchPanelPicture);
    SetClientSize(side, side);
    SetMinClientSize(wxSize(kSmallestSide, kSmallestSide));
    // The picture is painted on a window that fills the client area: the toolkit repaints a
    // whole frame whatever part of it is refreshed, but only the refreshed part of a child. The
    // paint handler covers every pixel, so neither the frame nor the canvas need be erased first.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    m_canvas = new wxWindow;
    m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_canvas->Create(this, wxID_ANY, wxPoint(0, 0), GetClientSize(), wxBORDER_NONE, "canvas");
    m_canvas->Bind(wxEVT_PAINT, &draw::OnPaint, this);
    m_canvas->Bind(wxEVT_SIZE, &draw::OnCanvasSize, this);
    // The canvas follows every change of the client area itself, whatever else the frame does.
    Bind(wxEVT_SIZE, &draw::OnSize, this);
}

draw::~draw() {
    Unbind(wxEVT_SIZE, &draw::OnSize, this);
    m_canvas->Unbind(wxEVT_SIZE, &draw::OnCanvasSize, this);
    m_canvas->Unbind(wxEVT_PAINT, &draw::OnPaint, this);
}

void draw::OnSize(wxSizeEvent& event) {
    m_canvas->SetSize(GetClientSize());
    event.Skip();
}

void draw::OnCanvasSize(wxSizeEvent& event) {
    // A new size is a new scale: the whole picture changes.
    m_canvas->Refresh(false);
    event.Skip();
}

void draw::UpdateTouch(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values) {
    m_input = {lastCol, lastRow, firstCol, firstRow, values};
    InputRecorded();
}

void draw::ClearPanel() {
    // Values recorded before the clearing are not shown any more.
    DiscardPendingInput();
    ShowTouches(TouchResult{});
}

bool draw::Show(bool show) {
    ShowRequested(show);
    return frame_draw::Show(show);
}

void draw::PaintPicture(wxDC& dc) const {
    if (m_hasPicture) {
        PaintTouches(dc, m_touches);
    } else {
        dc.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
        dc.Clear();
    }
}

void draw::OnClose(wxCloseEvent&) { Show(false); }

void draw::ShowRecordedInput() {
    ShowTouches(LocateTouches(m_input.lastCol, m_input.lastRow, m_input.firstCol, m_input.firstRow, m_input.values));
}

void draw::ShowTouches(const TouchResult& touches) {
    if (m_hasPicture && SameTouches(touches, m_touches)) return;
    if (m_hasPicture) {
        // Only the markers change; the white around them stays.
        for (const wxRect& changed : TouchesChangedArea(m_touches, touches, m_canvas->GetClientSize())) {
            m_canvas->RefreshRect(changed, false);
        }
    } else {
        m_canvas->Refresh(false);
    }
    m_touches = touches;
    m_hasPicture = true;
}

void draw::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(m_canvas);
    PaintPicture(dc);
}
