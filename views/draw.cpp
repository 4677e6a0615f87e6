#include "views/draw.h"

#include <algorithm>
#include <optional>

#include <wx/dcbuffer.h>

#include "resources/resources.h"

namespace {

constexpr int kMarkerPenWidth = 4;

// The pixels a marker whose bounding box starts at the corner covers, its outline included, or
// nothing when the marker lies wholly outside the panel. Far-off markers are left out before
// any arithmetic on their coordinates, which could overflow.
std::optional<wxRect> MarkerArea(const TouchPoint& corner, const wxSize& area) {
    const int reach = kTouchMarkerSize + kMarkerPenWidth;
    if (corner.x <= -reach || corner.y <= -reach || corner.x >= area.x + kMarkerPenWidth ||
        corner.y >= area.y + kMarkerPenWidth) {
        return std::nullopt;
    }
    return wxRect(corner.x, corner.y, kTouchMarkerSize, kTouchMarkerSize).Inflate(kMarkerPenWidth);
}

int MarkerCount(const TouchResult& touches) {
    return std::clamp(touches.count, 0, static_cast<int>(touches.points.size()));
}

bool SameTouches(const TouchResult& a, const TouchResult& b) {
    return a.count == b.count && std::equal(a.points.begin(), a.points.begin() + MarkerCount(a), b.points.begin());
}

}  // namespace

void PaintTouches(wxDC& dc, const TouchResult& touches) {
    dc.SetBackground(wxBrush(wxColour(255, 255, 255), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    dc.SetPen(wxPen(wxColour("black"), kMarkerPenWidth, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(wxColour(0, 0, 0), wxBRUSHSTYLE_SOLID));
    const wxSize area = dc.GetSize();
    for (int i = 0; i < MarkerCount(touches); ++i) {
        const TouchPoint corner = TouchMarkerCorner(touches.points[i]);
        if (MarkerArea(corner, area)) dc.DrawEllipse(corner.x, corner.y, kTouchMarkerSize, kTouchMarkerSize);
    }
}

std::vector<wxRect> TouchesChangedArea(const TouchResult& before, const TouchResult& after, const wxSize& area) {
    std::vector<wxRect> changed;
    for (const TouchResult* touches : {&before, &after}) {
        for (int i = 0; i < MarkerCount(*touches); ++i) {
            const std::optional<wxRect> marker = MarkerArea(TouchMarkerCorner(touches->points[i]), area);
            if (marker) changed.push_back(*marker);
        }
    }
    return changed;
}

draw::draw(wxWindow* parent)
    : frame_draw(parent, wxID_ANY, "Touch Panel", wxDefaultPosition, wxSize(1000, 1000),
                 wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxTAB_TRAVERSAL),
      PacedDisplay(static_cast<wxWindow&>(*this)) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    // The picture is painted on a window that fills the client area: the toolkit repaints a
    // whole frame whatever part of it is refreshed, but only the refreshed part of a child. The
    // paint handler covers every pixel, so neither the frame nor the canvas need be erased first.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    m_canvas = new wxWindow;
    m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_canvas->Create(this, wxID_ANY, wxPoint(0, 0), GetClientSize(), wxBORDER_NONE, "canvas");
    m_canvas->Bind(wxEVT_PAINT, &draw::OnPaint, this);
}

draw::~draw() { m_canvas->Unbind(wxEVT_PAINT, &draw::OnPaint, this); }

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
