#pragma once

#include <vector>

#include <wx/dc.h>

#include "core/touch.h"
#include "core/value_matrix.h"
#include "ui/frame_draw.h"
#include "views/display_pacer.h"

// The touch panel's picture is 1000 x 1000 pixels at scale 1 (100 per matrix index); a window of
// another size shows it scaled alike in both directions to the smaller side, white beyond.
inline constexpr int kTouchPanelPicture = 1000;
double TouchPanelScale(const wxSize& area);

// Paints the touches over the whole device context: a filled black circle for each touch on
// white, at the scale for the context's size.
void PaintTouches(wxDC& dc, const TouchResult& touches);

// The parts of a white panel of the given size in which the pictures of two sets of touches
// differ: the areas of the markers of both that lie on the panel, in the panel's pixels.
std::vector<wxRect> TouchesChangedArea(const TouchResult& before, const TouchResult& after, const wxSize& area);

// The "Touch Panel" window: where the touch matrix is touched, as one or two black circles on
// white. It records every update, shown or hidden, keeps the touches found in the latest values
// and paints them whenever the toolkit asks, at the display's pace while it is shown and at
// once when it is shown again.
class draw : public frame_draw, public PacedDisplay {
public:
    explicit draw(wxWindow* parent);
    ~draw() override;

    // Records the scan range (1-based, inclusive) and the values.
    void UpdateTouch(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values);
    // Shows a white panel without touches until the next update.
    void ClearPanel();

    // Showing the window shows the touches in the latest values.
    bool Show(bool show = true) override;

    // Paints what the window shows: the touches, or before the first update or clearing the
    // window's background.
    void PaintPicture(wxDC& dc) const;
    // The touches the window shows.
    const TouchResult& Touches() const { return m_touches; }
    // The window the picture is painted on; it fills the client area.
    wxWindow* Canvas() const { return m_canvas; }

protected:
    // Closing only hides the window.
    void OnClose(wxCloseEvent& event) override;

private:
    void ShowRecordedInput() override;
    void ShowTouches(const TouchResult& touches);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnCanvasSize(wxSizeEvent& event);

    wxWindow* m_canvas = nullptr;
    RecordedValues m_input;
    bool m_hasPicture = false;
    TouchResult m_touches;
};
