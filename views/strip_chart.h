#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <wx/dc.h>

#include "engine/engine_types.h"
#include "engine/frame_history.h"
#include "ui/frame_stripchart.h"
#include "views/display_pacer.h"
#include "views/strip_traces.h"

// The rows a trace covers in one pixel column of the plot: from top up to bottom, bottom not
// included; none while top is not above bottom.
struct PixelSpan {
    int top = INT_MAX;
    int bottom = INT_MIN;

    bool Empty() const { return top >= bottom; }
    void Cover(int from, int to) {
        top = std::min(top, from);
        bottom = std::max(bottom, to);
    }
};

// The value range a plot shows, bottom to top.
struct PlotScale {
    double low = 0;
    double high = 0;
};

// The "Strip Chart" window: up to eight cells' raw, display or baseline values over the last
// seconds, every measured frame of them, not only the frames the other windows showed. It reads
// the frames from the engine's history at the display's pace while it is shown, keeps a minute of
// each trace, and plots at most one stroke per pixel column and trace (from the lowest to the
// highest value of the frames there, so that a single frame's spike shows). A frame whose scan
// range does not hold a trace's cell gives that trace nothing, so no value shows under another
// cell; the line breaks there.
class stripchart : public frame_stripchart, public PacedDisplay {
public:
    explicit stripchart(wxWindow* parent);
    ~stripchart() override;

    // The frames come from this history, until StopReading; it must outlive that.
    void ReadFrom(const FrameHistory& history);
    // Forgets the history: a window that outlives it (top-level windows are deleted after their
    // parent) reads nothing more.
    void StopReading() { m_history = nullptr; }

    // Charts the cell (0-based) with the frames the history still holds; false when it is
    // charted already, eight are charted or it lies outside the matrix (the window says which).
    bool AddTrace(int row, int col);
    // Stops charting the trace at the index; an index of no trace changes nothing.
    void RemoveTrace(int index);
    // New frames were measured: a shown chart takes them with the next display frame.
    void FramesMeasured() { InputRecorded(); }

    // Showing the window shows the frames measured up to then.
    bool Show(bool show = true) override;

    // Paints the picture over the whole device context: legend, axes, traces and cursor.
    void PaintPicture(wxDC& dc) const;
    // Where the traces are drawn on a canvas of the size: the value at the plot's top row is
    // Scale().high, at its bottom row Scale().low; its right edge is the newest frame taken.
    wxRect PlotArea(const wxSize& canvas) const;
    // Where each trace's legend entry (its swatch and cell name) lies on a canvas of the size:
    // as many a line as the width holds, on as many lines as the traces need.
    std::vector<wxRect> LegendEntries(const wxSize& canvas) const;
    // The note under the chart, whole (the window wraps it to its width).
    const wxString& NoteText() const { return m_noteText; }
    PlotScale Scale() const;
    // The colour of a trace's slot on the background: readable in light and dark themes.
    static wxColour TraceColour(int slot, const wxColour& background);
    // The plot's background and the colour of its text.
    static wxColour PlotBackground();
    static wxColour PlotText();

    const StripTraces& Traces() const { return m_traces; }
    wxWindow* Canvas() const { return m_canvas; }
    // Writes the frames of the span to a CSV file, whole or not at all; a failure is reported
    // in a message box and in the window, success in the window.
    bool SaveCsv(const wxString& path);
    // Asks where Save CSV writes; an empty path cancels. Tests answer in place of the user.
    void SetSavePathChooser(std::function<wxString(wxWindow* parent)> chooser) { m_choosePath = std::move(chooser); }

protected:
    // Closing only hides the window.
    void OnClose(wxCloseEvent& event) override;
    void OnQuantity(wxCommandEvent& event) override;
    void OnSpan(wxSpinEvent& event) override;
    void OnAutoScale(wxCommandEvent& event) override;
    void OnScaleText(wxCommandEvent& event) override;
    void OnPause(wxCommandEvent& event) override;
    void OnSave(wxCommandEvent& event) override;
    void OnAdd(wxCommandEvent& event) override;
    void OnRemove(wxCommandEvent& event) override;

private:
    // Takes the frames measured since the last ones taken (while paused, only those a new trace
    // needs from before the pause) and repaints.
    void ShowRecordedInput() override;
    // Takes the frames the traces want; false when there were none.
    bool TakeFrames();
    void OnPaint(wxPaintEvent& event);
    void OnCanvasSize(wxSizeEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    EngineClock::duration Span() const;
    // The fixed scale, or the one that fits the columns' values.
    PlotScale ScaleOf(const std::vector<std::vector<ColumnExtent>>& columns) const;
    // The time the plot's left and right edges stand for; none before the first frame.
    std::optional<std::pair<EngineClock::time_point, EngineClock::time_point>> ShownTime() const;
    void ShowTraceList();
    void ShowReadout();
    void ShowHistoryNote();
    void Note(const wxString& text);
    // The note wrapped to the width it has.
    void WrapNote();
    // With the automatic scale, Min and Max show the scale in use.
    void ShowScaleInFields(const PlotScale& scale);

    const FrameHistory* m_history = nullptr;
    // Frames read from the history at a time; the batch keeps its storage between reads.
    static constexpr std::size_t kReadBatch = 256;
    std::vector<MeasuredFrame> m_batch;
    StripTraces m_traces;
    TraceQuantity m_quantity = TraceQuantity::Raw;
    bool m_autoScale = true;
    int m_fixedLow = 0;
    int m_fixedHigh = 1023;
    bool m_paused = false;
    // The newest frame taken when Pause was pressed.
    std::uint64_t m_pausedAt = 0;
    // Where the mouse is on the canvas, while it is there.
    std::optional<int> m_cursorX;
    std::function<wxString(wxWindow*)> m_choosePath;
    // Reused for every paint.
    mutable std::vector<std::vector<ColumnExtent>> m_traceColumns;
    mutable std::vector<PixelSpan> m_spans;
    mutable std::vector<std::pair<wxPoint, wxPoint>> m_joins;
    wxString m_noteText;
};
