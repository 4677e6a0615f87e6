#pragma once

#include <functional>

#include <wx/dc.h>

#include "core/grid_geometry.h"
#include "core/value_matrix.h"
#include "ui/frame_valuegrid.h"
#include "views/display_pacer.h"

// The wireframe is laid out on 600 x 600 pixels; a window of another size shows it scaled alike
// in both directions to its smaller side.
inline constexpr int kValueGridPicture = 600;
double ValueGridScale(const wxSize& area);

// Paints the wireframe over the whole device context: yellow lines 3 px wide on black, at the
// scale for the context's size.
void PaintWireframe(wxDC& dc, const Wireframe& wireframe);

// The "Value Grid" window: the values of the scan range as a pseudo-3-D wireframe. It records
// every update, shown or hidden, keeps the picture of the latest values and paints it whenever
// the toolkit asks, at the display's pace while it is shown and at once when it is shown again.
class valuegrid : public frame_valuegrid, public PacedDisplay {
public:
    explicit valuegrid(wxWindow* parent);
    ~valuegrid() override;

    // Records the scan range (1-based, inclusive) and the values.
    void UpdateGrid(int lastCol, int lastRow, int firstCol, int firstRow, const ValueMatrix& values);

    // Showing the window shows the picture of the latest values.
    bool Show(bool show = true) override;

    // Paints what the window shows: the wireframe, or before the first values the window's
    // background.
    void PaintPicture(wxDC& dc) const;
    // The lines of the picture the window shows.
    const Wireframe& Picture() const { return m_wireframe; }

    // Told the cell (0-based) whose node in the picture lies nearest a left click, if one lies
    // near enough.
    void SetCellChosen(std::function<void(int row, int col)> chosen) { m_cellChosen = std::move(chosen); }

protected:
    // Closing only hides the window.
    void OnClose(wxCloseEvent& event) override;

private:
    void ShowRecordedInput() override;
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    RecordedValues m_input;
    // The input the picture shows: a click picks among its cells.
    RecordedValues m_shown;
    std::function<void(int, int)> m_cellChosen;
    bool m_hasPicture = false;
    Wireframe m_wireframe;
};
