#include "views/valuegrid.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include "resources/resources.h"

namespace {

// How far from a cell's node, in the picture's pixels, a click still picks the cell: half the
// distance between neighbouring nodes.
constexpr int kPickDistance = 20;

// Lines are cut to a square far larger than any window before they are drawn: values of any
// size draw as far as the window shows them, and the graphics library's fixed-point coordinates
// never overflow.
constexpr double kDrawLimit = 1 << 16;

// Liang-Barsky clipping to the square |x|, |y| <= kDrawLimit; false when nothing of the segment
// lies inside. A segment wholly inside keeps its end points exactly.
bool ClipToDrawable(const Segment& segment, wxPoint& from, wxPoint& to) {
    const double x = segment.x1;
    const double y = segment.y1;
    const double dx = static_cast<double>(segment.x2) - segment.x1;
    const double dy = static_cast<double>(segment.y2) - segment.y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x + kDrawLimit, kDrawLimit - x, y + kDrawLimit, kDrawLimit - y};
    double enter = 0.0;
    double leave = 1.0;
    for (int edge = 0; edge < 4; ++edge) {
        if (p[edge] == 0.0) {
            if (q[edge] < 0.0) return false;
            continue;
        }
        const double t = q[edge] / p[edge];
        if (p[edge] < 0.0) {
            enter = std::max(enter, t);
        } else {
            leave = std::min(leave, t);
        }
        if (enter > leave) return false;
    }
    from = wxPoint(static_cast<int>(std::lround(x + enter * dx)), static_cast<int>(std::lround(y + enter * dy)));
    to = wxPoint(static_cast<int>(std::lround(x + leave * dx)), static_cast<int>(std::lround(y + leave * dy)));
    return true;
}

bool SameLines(const Wireframe& a, const Wireframe& b) {
    return a.count == b.count && std::equal(a.segments.begin(), a.segments.begin() + a.count, b.segments.begin());
}

}  // namespace

double ValueGridScale(const wxSize& area) {
    const int side = std::min(area.x, area.y);
    return side > 0 ? static_cast<double>(side) / kValueGridPicture : 1.0;
}

void PaintWireframe(wxDC& dc, const Wireframe& wireframe) {
    dc.SetBackground(wxBrush(wxColour(0, 0, 0), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    dc.SetPen(wxPen(wxColour("yellow"), 3, wxPENSTYLE_SOLID));
    const double scale = ValueGridScale(dc.GetSize());
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (gc == nullptr) {
        dc.SetUserScale(scale, scale);
        for (int i = 0; i < wireframe.count; ++i) {
            wxPoint from;
            wxPoint to;
            if (ClipToDrawable(wireframe.segments[i], from, to)) dc.DrawLine(from, to);
        }
        return;
    }
    // All lines in one stroke and without smoothing: the X server draws that several times
    // faster than separate smoothed lines, and the mesh reads the same.
    gc->SetAntialiasMode(wxANTIALIAS_NONE);
    gc->PushState();
    gc->Scale(scale, scale);
    wxGraphicsPath path = gc->CreatePath();
    for (int i = 0; i < wireframe.count; ++i) {
        wxPoint from;
        wxPoint to;
        if (!ClipToDrawable(wireframe.segments[i], from, to)) continue;
        path.MoveToPoint(from.x, from.y);
        path.AddLineToPoint(to.x, to.y);
    }
    gc->StrokePath(path);
    gc->PopState();
}

valuegrid::valuegrid(wxWindow* parent)
    : frame_valuegrid(parent, wxID_ANY, "Value Grid", wxDefaultPosition, wxSize(600, 600),
                      wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      PacedDisplay(static_cast<wxWindow&>(*this)) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    // The paint handler covers every pixel, so the toolkit need not erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Every paint context takes the window's font and text colour; a top-level window without
    // its own asks the theme for them at each repaint, which cost as much as the wireframe.
    SetFont(GetFont());
    SetForegroundColour(GetForegroundColour());
    SetMinClientSize(wxSize(kValueGridPicture / 3, kValueGridPicture / 3));
    Bind(wxEVT_PAINT, &valuegrid::OnPaint, this);
    Bind(wxEVT_SIZE, &valuegrid::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &valuegrid::OnLeftDown, this);
    SetToolTip("click where a cell's lines meet to chart the cell in the Strip Chart");
}

valuegrid::~valuegrid() {
    Unbind(wxEVT_LEFT_DOWN, &valuegrid::OnLeftDown, this);
    Unbind(wxEVT_SIZE, &valuegrid::OnSize, this);
    Unbind(wxEVT_PAINT, &valuegrid::OnPaint, this);
}

void valuegrid::OnSize(wxSizeEvent& event) {
    // A new size is a new scale: the whole picture changes.
    Refresh(false);
    event.Skip();
}

void valuegrid::UpdateGrid(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values) {
    m_input = {lastCol, lastRow, firstCol, firstRow, values};
    InputRecorded();
}

bool valuegrid::Show(bool show) {
    ShowRequested(show);
    return frame_valuegrid::Show(show);
}

void valuegrid::PaintPicture(wxDC& dc) const {
    if (m_hasPicture) {
        PaintWireframe(dc, m_wireframe);
    } else {
        dc.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
        dc.Clear();
    }
}

void valuegrid::OnClose(wxCloseEvent&) { Show(false); }

void valuegrid::ShowRecordedInput() {
    Wireframe next;
    BuildWireframe(m_input.lastCol, m_input.lastRow, m_input.firstCol, m_input.firstRow, m_input.values, next);
    m_shown = m_input;
    if (m_hasPicture && SameLines(next, m_wireframe)) return;
    m_wireframe = next;
    m_hasPicture = true;
    Refresh(false);
}

void valuegrid::OnLeftDown(wxMouseEvent& event) {
    event.Skip();
    if (!m_hasPicture || !m_cellChosen) return;
    const double scale = ValueGridScale(GetClientSize());
    const wxPoint at = event.GetPosition();
    const std::optional<GridCell> cell =
        NearestGridNode(m_shown.lastCol, m_shown.lastRow, m_shown.firstCol, m_shown.firstRow, m_shown.values,
                        static_cast<int>(std::lround(at.x / scale)), static_cast<int>(std::lround(at.y / scale)),
                        kPickDistance);
    if (cell) m_cellChosen(cell->row, cell->col);
}

void valuegrid::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    PaintPicture(dc);
}
