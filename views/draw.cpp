#include "views/draw.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "resources/resources.h"

namespace {

constexpr int kMarkerPenWidth = 4;

bool SameTouches(const TouchResult& a, const TouchResult& b) {
    return a.count == b.count && std::equal(a.points.begin(), a.points.begin() + a.count, b.points.begin());
}

}  // namespace

void PaintTouches(wxDC& dc, const TouchResult& touches) {
    dc.SetBackground(wxBrush(wxColour(255, 255, 255), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    dc.SetPen(wxPen(wxColour("black"), kMarkerPenWidth, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(wxColour(0, 0, 0), wxBRUSHSTYLE_SOLID));
    const wxSize area = dc.GetSize();
    const int count = std::clamp(touches.count, 0, static_cast<int>(touches.points.size()));
    for (int i = 0; i < count; ++i) {
        const TouchPoint corner = TouchMarkerCorner(touches.points[i]);
        // A marker wholly outside the panel is left out: it would not show, and far-off
        // coordinates would overflow the toolkit's bounding-box arithmetic.
        const int reach = kTouchMarkerSize + kMarkerPenWidth;
        if (corner.x <= -reach || corner.y <= -reach || corner.x >= area.x + kMarkerPenWidth ||
            corner.y >= area.y + kMarkerPenWidth) {
            continue;
        }
        dc.DrawEllipse(corner.x, corner.y, kTouchMarkerSize, kTouchMarkerSize);
    }
}

draw::draw(wxWindow* parent)
    : frame_draw(parent, wxID_ANY, "Touch Panel", wxDefaultPosition, wxSize(1000, 1000),
                 wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxTAB_TRAVERSAL),
      PacedDisplay(static_cast<wxWindow&>(*this)) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    // The paint handler covers every pixel, so the toolkit need not erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &draw::OnPaint, this);
}

draw::~draw() { Unbind(wxEVT_PAINT, &draw::OnPaint, this); }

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
    m_touches = touches;
    m_hasPicture = true;
    Refresh(false);
}

void draw::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    PaintPicture(dc);
}
