/*
 * Shows the simulated matrix and turns mouse drags on it into fingers. Mouse events change the
 * state in MouseFingers, which keeps positions in cell coordinates, and Publish then passes the
 * held fingers to the shared model or gives the panel back. Painting reads the fingers from the
 * model again, so mouse and script fingers reach the screen the same way. The grid geometry is
 * worked out from the canvas size whenever it is needed, so a resize leaves nothing stale.
 */
#include "sim/gui/sim_touch_window.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr int kInitialCell = 36;
// 10 * 36 + 22 + 6 = 388 pixels, from which ForArea gets exactly 36 pixels a cell again.
constexpr int kCanvasSize = kMatrixSize * kInitialCell + TouchGridGeometry::kLabelMargin + TouchGridGeometry::kBorder;
// Whole numbers are cell centres, so the panel reaches half a cell beyond the first and the last
// one.
constexpr double kPanelLow = -0.5;
constexpr double kPanelHigh = kMatrixSize - 0.5;

const wxColour kGround(246, 246, 246);
const wxColour kCellColour(255, 255, 255);
const wxColour kPressedColour(70, 130, 180);
const wxColour kGridColour(170, 170, 170);
const wxColour kLabelColour(90, 90, 90);
const wxColour kScriptFinger(60, 60, 60, 170);
const wxColour kManualFinger(220, 90, 40, 190);

wxColour Blend(const wxColour& from, const wxColour& to, double amount) {
    const double a = std::clamp(amount, 0.0, 1.0);
    auto mix = [a](unsigned char x, unsigned char y) {
        // The difference is taken as int, so a channel can also fall: from 255 to 70 at 0.5 gives
        // 162.5, rounded to 163.
        return static_cast<unsigned char>(std::lround(x + (y - x) * a));
    };
    return {mix(from.Red(), to.Red()), mix(from.Green(), to.Green()), mix(from.Blue(), to.Blue())};
}

// The drawing area; the window paints it and handles its mouse.
class TouchCanvas : public wxWindow {
public:
    explicit TouchCanvas(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(kCanvasSize, kCanvasSize)) {
        // wxAutoBufferedPaintDC needs this style; the background is then left to OnPaint, which
        // avoids flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetMinSize(wxSize(kCanvasSize, kCanvasSize));
    }
};

}  // namespace

TouchGridGeometry TouchGridGeometry::ForArea(int width, int height) {
    TouchGridGeometry geometry;
    const int room = std::min(width, height) - kLabelMargin - kBorder;
    // Rounds down to whole pixels: a 500 x 420 area leaves 420 - 28 = 392, so 39 a cell, and the
    // spare pixels stay at the right and bottom. In an area too small for kMinCell the grid runs
    // over the edge.
    geometry.cell = std::max(room / kMatrixSize, kMinCell);
    return geometry;
}

// A cell's centre is the pixel cell / 2 into it, so that whole cell numbers map back exactly.
int TouchGridGeometry::X(double col) const {
    // With 36-pixel cells, column 2 lies at 22 + 18 + 72 = 112, and ColAt(112) gives 72 / 36 = 2
    // again.
    return left + cell / 2 + static_cast<int>(std::lround(std::clamp(col, kPanelLow, kPanelHigh) * cell));
}

int TouchGridGeometry::Y(double row) const {
    return top + cell / 2 + static_cast<int>(std::lround(std::clamp(row, kPanelLow, kPanelHigh) * cell));
}

double TouchGridGeometry::ColAt(int x) const {
    // The cast comes before the division to keep the fraction: with 36-pixel cells, pixel 121 is
    // 81 / 36 = 2.25. The limits hold a finger at the panel's edge when the pointer is dragged
    // beyond it.
    return std::clamp(static_cast<double>(x - left - cell / 2) / cell, kPanelLow, kPanelHigh);
}

double TouchGridGeometry::RowAt(int y) const {
    return std::clamp(static_cast<double>(y - top - cell / 2) / cell, kPanelLow, kPanelHigh);
}

void MouseFingers::Press(int finger, int x, int y, const TouchGridGeometry& geometry) {
    if (!Valid(finger)) return;
    m_held[static_cast<size_t>(finger)] = true;
    m_fingers[static_cast<size_t>(finger)] = {geometry.RowAt(y), geometry.ColAt(x), 1.0};
    // The newest press takes over the drag; a finger already held stays where it is.
    m_active = finger;
    m_offsetX = 0;
    m_offsetY = 0;
    m_pointerX = x;
    m_pointerY = y;
}

void MouseFingers::Move(int x, int y, const TouchGridGeometry& geometry) {
    // Recorded even when no finger is dragged, because Release is given no position and relies on
    // the last one seen.
    m_pointerX = x;
    m_pointerY = y;
    if (!Valid(m_active)) return;
    Finger& finger = m_fingers[static_cast<size_t>(m_active)];
    finger.row = geometry.RowAt(y + m_offsetY);
    finger.col = geometry.ColAt(x + m_offsetX);
}

void MouseFingers::Release(int finger, const TouchGridGeometry& geometry) {
    if (!Valid(finger)) return;
    m_held[static_cast<size_t>(finger)] = false;
    // Lifting the finger that is not being dragged leaves the drag and its offset as they are.
    if (m_active != finger) return;
    const int other = finger == kLeft ? kRight : kLeft;
    if (!m_held[static_cast<size_t>(other)]) {
        m_active = -1;
        return;
    }
    m_active = other;
    const Finger& held = m_fingers[static_cast<size_t>(other)];
    // Keeps the remaining finger in place: if it is at pixel 112 and the pointer at 200, the
    // offset is -88, and a move to 205 puts the finger at 117.
    m_offsetX = geometry.X(held.col) - m_pointerX;
    m_offsetY = geometry.Y(held.row) - m_pointerY;
}

void MouseFingers::ReleaseAll() {
    // The old positions may stay in m_fingers, since Fingers skips those not held and Press
    // overwrites them.
    m_held = {};
    m_active = -1;
}

FingerSet MouseFingers::Fingers() const {
    FingerSet set;
    for (size_t finger = 0; finger < m_held.size(); ++finger) {
        if (m_held[finger]) set.Add(m_fingers[finger]);
    }
    return set;
}

// The model must not be null. The body has to use m_model, because the parameter is empty once it
// has been moved from.
SimTouchWindow::SimTouchWindow(wxWindow* parent, std::shared_ptr<TouchMatrixModel> model)
    : wxFrame(parent, wxID_ANY, "Simulated Touch Matrix", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX),
      m_model(std::move(model)),
      m_timer(this) {
    auto* panel = new wxPanel(this);
    m_canvas = new TouchCanvas(panel);
    m_checkScript = new wxCheckBox(panel, wxID_ANY, "Automatic fingers");
    m_checkScript->SetValue(m_model->ScriptEnabled());
    m_checkScript->SetToolTip("Let the simulated board move fingers by itself");
    m_checkInterference = new wxCheckBox(panel, wxID_ANY, "Interference");
    m_checkInterference->SetValue(m_model->Interference());
    m_checkInterference->SetToolTip("An interfering source that adds noise at SINF 6 and, strongly, at SINF 7");
    auto* hint = new wxStaticText(panel, wxID_ANY,
                                  "Drag with the left mouse button to place a finger;\n"
                                  "keep it down and drag with the right button\n"
                                  "to pull a second finger away from it.");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_canvas, 1, wxEXPAND | wxALL, 4);
    sizer->Add(m_checkScript, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    sizer->Add(m_checkInterference, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    sizer->Add(hint, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    panel->SetSizer(sizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    // Also makes the fitted size the window's minimum, so the user cannot shrink it below the
    // initial canvas.
    SetSizerAndFit(frameSizer);

    // Bound on the canvas itself, as paint, size and mouse events do not travel up to the parent
    // window.
    m_canvas->Bind(wxEVT_PAINT, &SimTouchWindow::OnPaint, this);
    m_canvas->Bind(wxEVT_SIZE, &SimTouchWindow::OnSize, this);
    m_canvas->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { OnButtonDown(MouseFingers::kLeft, event); });
    m_canvas->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) { OnButtonDown(MouseFingers::kRight, event); });
    m_canvas->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnButtonUp(MouseFingers::kLeft); });
    m_canvas->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent&) { OnButtonUp(MouseFingers::kRight); });
    m_canvas->Bind(wxEVT_MOTION, &SimTouchWindow::OnDrag, this);
    m_canvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, &SimTouchWindow::OnCaptureLost, this);
    m_checkScript->Bind(wxEVT_CHECKBOX, &SimTouchWindow::OnScriptToggled, this);
    m_checkInterference->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { m_model->SetInterference(event.IsChecked()); });
    Bind(wxEVT_TIMER, &SimTouchWindow::OnRefresh, this, m_timer.GetId());
}

// The canvas is a child and still exists here, so its capture can be given back before it is
// destroyed. The model is shared and may outlive the window, so fingers still published must be
// lifted.
SimTouchWindow::~SimTouchWindow() {
    m_timer.Stop();
    if (m_canvas->HasCapture()) m_canvas->ReleaseMouse();
    if (m_published) m_model->ReleaseManualFingers();
}

bool SimTouchWindow::Show(bool show) {
    const bool changed = wxFrame::Show(show);
    if (show && !m_timer.IsRunning()) {
        m_timer.Start(kRefreshMs);
    } else if (!show) {
        m_timer.Stop();
        // A hidden window can miss the button release, which would leave a finger down in the
        // model.
        ReleaseAll();
    }
    return changed;
}

TouchGridGeometry SimTouchWindow::Geometry() const {
    const wxSize size = m_canvas->GetClientSize();
    return TouchGridGeometry::ForArea(size.GetWidth(), size.GetHeight());
}

void SimTouchWindow::OnButtonDown(int finger, const wxMouseEvent& event) {
    m_mouse.Press(finger, event.GetX(), event.GetY(), Geometry());
    // Keep the drag when the pointer leaves the window.
    if (!m_canvas->HasCapture()) m_canvas->CaptureMouse();
    Publish();
}

void SimTouchWindow::OnButtonUp(int finger) {
    // A button pressed elsewhere and released here holds nothing.
    if (!m_published) return;
    m_mouse.Release(finger, Geometry());
    // The capture stays while the other button is still down, so that its drag goes on outside the
    // window.
    if (!m_mouse.AnyHeld() && m_canvas->HasCapture()) m_canvas->ReleaseMouse();
    Publish();
}

void SimTouchWindow::OnDrag(wxMouseEvent& event) {
    m_mouse.Move(event.GetX(), event.GetY(), Geometry());
    // Without a held finger, publishing would tell the model to release on every plain pointer
    // movement.
    if (m_mouse.AnyHeld()) Publish();
}

void SimTouchWindow::ReleaseAll() {
    if (!m_mouse.AnyHeld()) return;
    m_mouse.ReleaseAll();
    if (m_canvas->HasCapture()) m_canvas->ReleaseMouse();
    Publish();
}

// Hands the fingers held to the model, or gives the panel back to the script.
void SimTouchWindow::Publish() {
    // Remembers whether the model holds this window's fingers; OnButtonUp and the destructor go by
    // it.
    m_published = m_mouse.AnyHeld();
    if (m_published) {
        m_model->SetManualFingers(m_mouse.Fingers());
    } else {
        m_model->ReleaseManualFingers();
    }
    m_canvas->Refresh();
}

void SimTouchWindow::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC buffer(m_canvas);
    // The finger colours are translucent, which needs a graphics context; the cell shading shows
    // through the circles.
    wxGCDC dc(buffer);
    dc.SetBackground(wxBrush(kGround));
    dc.Clear();

    const TouchGridGeometry geometry = Geometry();
    // Taken once for the whole paint, so that the shading and the circles show the same fingers.
    const FingerSet fingers = m_model->CurrentFingers();
    const bool manual = m_model->ManualActive();

    dc.SetTextForeground(kLabelColour);
    dc.SetFont(m_canvas->GetFont().Smaller());
    for (int index = 0; index < kMatrixSize; ++index) {
        const wxString label = wxString::Format("%i", index);
        const wxSize extent = dc.GetTextExtent(label);
        dc.DrawText(label, geometry.X(index) - extent.GetWidth() / 2, geometry.top - extent.GetHeight() - 3);
        dc.DrawText(label, geometry.left - extent.GetWidth() - 5, geometry.Y(index) - extent.GetHeight() / 2);
    }

    dc.SetPen(wxPen(kGridColour, 1));
    for (int row = 0; row < kMatrixSize; ++row) {
        for (int col = 0; col < kMatrixSize; ++col) {
            dc.SetBrush(wxBrush(Blend(kCellColour, kPressedColour, TouchMatrixModel::Coverage(fingers, row, col))));
            // The extra pixel makes neighbours share a grid line: with 36-pixel cells, the first
            // covers pixels 22 to 58 and the second starts at 58.
            dc.DrawRectangle(geometry.left + col * geometry.cell, geometry.top + row * geometry.cell,
                             geometry.cell + 1, geometry.cell + 1);
        }
    }

    dc.SetPen(wxPen(manual ? kManualFinger : kScriptFinger, 2));
    dc.SetBrush(wxBrush(manual ? kManualFinger : kScriptFinger));
    for (int index = 0; index < fingers.count; ++index) {
        const Finger& finger = fingers.fingers[static_cast<size_t>(index)];
        // A pressure that is not finite counts as 0, so that the rounding below gets a usable
        // number.
        const double pressure = std::isfinite(finger.pressure) ? std::clamp(finger.pressure, 0.0, 1.0) : 0.0;
        // With 36-pixel cells the radius goes from 7 at no pressure to 16 at full pressure, still
        // inside the half cell of 18.
        const int radius = static_cast<int>(std::lround(geometry.cell * (0.2 + 0.25 * pressure)));
        dc.DrawCircle(geometry.X(finger.col), geometry.Y(finger.row), radius);
    }
}

void SimTouchWindow::OnSize(wxSizeEvent& event) {
    // A new size can change the scale of the whole grid, so repainting just the uncovered strip
    // would not do.
    m_canvas->Refresh();
    event.Skip();
}

void SimTouchWindow::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is gone already; lift the fingers without releasing it again.
    m_mouse.ReleaseAll();
    // Clears m_published as well, so a button release that arrives later is ignored.
    Publish();
}

void SimTouchWindow::OnScriptToggled(wxCommandEvent& event) {
    m_model->SetScriptEnabled(event.IsChecked());
    m_canvas->Refresh();
}

// Polls the model, because the script can move its fingers without any event reaching this window.
void SimTouchWindow::OnRefresh(wxTimerEvent&) { m_canvas->Refresh(); }
