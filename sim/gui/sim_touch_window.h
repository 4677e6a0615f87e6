#pragma once

#include <array>
#include <memory>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "sim/touch_model.h"

// Where the cells of the matrix lie in the touch window's drawing area: square cells below a
// row of column numbers and right of a column of row numbers, rows downward and columns to the
// right, as the touch panel shows them.
struct TouchGridGeometry {
    static constexpr int kLabelMargin = 22;
    static constexpr int kBorder = 6;
    static constexpr int kMinCell = 8;

    int left = kLabelMargin;
    int top = kLabelMargin;
    int cell = kMinCell;

    // The largest grid that fits an area of this size (never smaller than kMinCell a cell).
    static TouchGridGeometry ForArea(int width, int height);

    // Pixel position of a point in cell coordinates (a cell's centre for whole numbers).
    int X(double col) const;
    int Y(double row) const;
    // Cell coordinates of a pixel, limited to the panel (-0.5 .. 9.5).
    double ColAt(int x) const;
    double RowAt(int y) const;
};

// The fingers that the mouse holds on the touch window's grid. A button press puts its finger
// under the pointer, and the pointer drags the finger pressed last; so, holding one button down,
// the other one pulls a second finger away from the first. When the finger pressed last is
// lifted, the pointer takes over the other one where it is, without a jump.
class MouseFingers {
public:
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;

    void Press(int finger, int x, int y, const TouchGridGeometry& geometry);
    void Move(int x, int y, const TouchGridGeometry& geometry);
    void Release(int finger, const TouchGridGeometry& geometry);
    void ReleaseAll();
    bool AnyHeld() const { return m_held[kLeft] || m_held[kRight]; }
    // The fingers held, left button's first, at full pressure.
    FingerSet Fingers() const;

private:
    std::array<bool, 2> m_held{};
    std::array<Finger, 2> m_fingers{};
    int m_active = -1;
    // The dragged finger's pixel position minus the pointer's.
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_pointerX = 0;
    int m_pointerY = 0;

    static bool Valid(int finger) { return finger == kLeft || finger == kRight; }
};

// The demo program's "Simulated Touch Matrix" window: shows the simulated board's 10 x 10 cells
// with the fingers on them, shaded by how much of each cell they cover, and lets the user touch
// the matrix: dragging with the left mouse button places one finger, with the right button a
// second one (see MouseFingers); releasing lifts it. While any button is down the finger script
// stands still.
// "Automatic fingers" switches the script on and off, "Interference" the model's interfering source. Everything runs on the GUI thread.
class SimTouchWindow : public wxFrame {
public:
    static constexpr int kRefreshMs = 40;

    SimTouchWindow(wxWindow* parent, std::shared_ptr<TouchMatrixModel> model);
    ~SimTouchWindow() override;

    // Refreshes at kRefreshMs while shown.
    bool Show(bool show = true) override;

    wxWindow* Canvas() const { return m_canvas; }
    wxCheckBox* ScriptCheckBox() const { return m_checkScript; }
    wxCheckBox* InterferenceCheckBox() const { return m_checkInterference; }
    bool IsRefreshing() const { return m_timer.IsRunning(); }

private:
    std::shared_ptr<TouchMatrixModel> m_model;
    wxWindow* m_canvas = nullptr;
    wxCheckBox* m_checkScript = nullptr;
    wxCheckBox* m_checkInterference = nullptr;
    wxTimer m_timer;
    MouseFingers m_mouse;
    bool m_published = false;

    TouchGridGeometry Geometry() const;
    void OnButtonDown(int finger, const wxMouseEvent& event);
    void OnButtonUp(int finger);
    void OnDrag(wxMouseEvent& event);
    void ReleaseAll();
    void Publish();

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnScriptToggled(wxCommandEvent& event);
    void OnRefresh(wxTimerEvent& event);
};
