#pragma once

#include <wx/control.h>
#include <wx/dc.h>

// A gauge drawn as a vertical bar that fills upward from its bottom edge over its whole width.
// The toolkit's own vertical gauge shows only as a thin line a few pixels wide and costs much
// more to repaint. This one repaints only the rows of pixels that a new value changes.
class VerticalGauge : public wxControl {
public:
    VerticalGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, const wxString& name = "gauge");
    ~VerticalGauge() override;

    int GetRange() const { return m_range; }
    int GetValue() const { return m_value; }
    // Values outside 0 ... range show as an empty or a full bar.
    void SetValue(int value);

    // A gauge only shows a value; it takes no input.
    bool AcceptsFocus() const override { return false; }

    // The gauge draws with colours of its own and no text, so the attributes that every paint
    // context takes from its window need not be asked of the toolkit's theme each time.
    wxVisualAttributes GetDefaultAttributes() const override { return m_attributes; }

    // Draws the gauge over the rectangle (0, 0, size).
    void Render(wxDC& dc, const wxSize& size) const;
    // The pixels in which the pictures of two values differ, in a gauge of the given size: the rows
    // between the two tops of the bar. Empty when the pictures are the same.
    wxRect ChangedArea(int before, int after, const wxSize& size) const;

private:
    // The height in pixels of the bar for a value, inside a gauge of the given height.
    int BarHeight(int value, int height) const;
    void OnPaint(wxPaintEvent& event);

    int m_range;
    int m_value = 0;
    wxVisualAttributes m_attributes;
};
