#pragma once

#include <wx/control.h>
#include <wx/dc.h>

// A gauge drawn as a vertical bar that fills upward from its bottom edge over its whole width.
// The toolkit's own vertical gauge shows only as a thin line a few pixels wide and costs much
// more to repaint; this one repaints only when its value changes.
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

    // Draws the gauge over the rectangle (0, 0, size).
    void Render(wxDC& dc, const wxSize& size) const;

private:
    void OnPaint(wxPaintEvent& event);

    int m_range;
    int m_value = 0;
};
