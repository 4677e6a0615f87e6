#pragma once

#include <vector>

#include <wx/dc.h>
#include <wx/gdicmn.h>

// The picture of a gauge: a vertical bar that fills upward from the bottom edge of a framed
// trough over its whole width, in proportion to the gauge's value. The toolkit's own vertical
// gauge shows only as a thin line a few pixels wide and costs much more to repaint. A gauge has
// no window of its own: the window that shows several draws them all.
class VerticalGauge {
public:
    explicit VerticalGauge(int range, int value = 0);

    int GetRange() const { return m_range; }
    int GetValue() const { return m_value; }
    // Values outside 0 ... range show as an empty or a full bar.
    void SetValue(int value);

    // Draws the gauge over the area.
    void Render(wxDC& dc, const wxRect& area) const { Render(dc, {{this, area}}); }
    // Draws several gauges, each over its area: all troughs with one pen and brush, then all bars
    // with one brush, since choosing a pen or brush costs more than drawing a rectangle.
    struct Placed {
        const VerticalGauge* gauge;
        wxRect area;
    };
    static void Render(wxDC& dc, const std::vector<Placed>& gauges);
    // The pixels in which the pictures of two values differ, in a gauge of the given size: the rows
    // between the two tops of the bar. Empty when the pictures are the same.
    wxRect ChangedArea(int before, int after, const wxSize& size) const;

private:
    // The height in pixels of the bar for a value, inside a gauge of the given height.
    int BarHeight(int value, int height) const;

    int m_range;
    int m_value = 0;
};
