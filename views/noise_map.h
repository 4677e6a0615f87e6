#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/region.h>
#include <wx/timer.h>

#include "core/cell_range.h"
#include "core/cell_statistics.h"
#include "core/value_matrix.h"
#include "engine/frame_history.h"
#include "ui/frame_noise.h"
#include "views/display_pacer.h"
#include "views/recent_noise.h"

enum class NoiseQuantity { PeakToPeak, StandardDeviation, Snr };

// What the noise map shows: a value for each cell of the scan range that has one, nothing for
// the other cells; the top of the colour scale and the worst cell.
struct NoiseMapPicture {
    NoiseQuantity quantity = NoiseQuantity::PeakToPeak;
    CellRange range;
    std::array<std::array<std::optional<double>, kMatrixSize>, kMatrixSize> values{};
    // The largest value shown, or 1 when that is 0 or there is none; the scale runs from 0.
    double scaleTop = 1.0;
    // The cell of the most noise, or of the least SNR (the first in reading order of equals).
    std::optional<int> worstRow;
    std::optional<int> worstCol;

    bool operator==(const NoiseMapPicture&) const = default;
};

// The picture of the cells' statistics; the SNR needs a signal, without one no cell shows it.
NoiseMapPicture BuildNoiseMap(const std::vector<CellStatistics::Cell>& cells, const CellRange& range,
                              NoiseQuantity quantity, std::optional<double> signal);

// A cell's number as the map shows it: peak-to-peak in whole counts, the standard deviation with
// two decimals, the SNR with one; a point for the decimals, whatever the locale.
wxString NoiseCellText(NoiseQuantity quantity, double value);
// The decimals NoiseCellText gives a quantity.
int NoiseCellDecimals(NoiseQuantity quantity);
// The width a cell's number may take in a cell of the side: inside the worst cell's ring, so
// that the ring hides none of it.
int NoiseCellTextRoom(int cell);
// How the cells' numbers are lettered: the GUI font in bold, made smaller (down to 6 points) so
// that the widest number fits NoiseCellTextRoom; where even 6 points are too wide, every number
// loses a decimal, rounded, until it fits or is whole. A copy and the CSV keep every decimal.
struct NoiseCellLettering {
    wxFont font;
    int decimals = 0;
};
NoiseCellLettering NoiseCellLetteringFor(wxDC& dc, const NoiseMapPicture& picture, int cell);
// The numbers the map shows, row by row of the scan range: tab between cells, a newline after
// each row.
wxString NoiseMapText(const NoiseMapPicture& picture);

// Where a value lies on the scale, from 0 (the best: no noise, the highest SNR) to 1 (the worst).
double NoiseBadness(const NoiseMapPicture& picture, double value);
// The scale's colour for a badness: dark blue for 0 through pale blue, pale yellow and orange to
// dark red for 1.
wxColour NoiseScaleColour(double badness);
// Black or white, whichever stands out more from the cell's colour.
wxColour NoiseTextColour(const wxColour& cell);

// Where the map's parts lie on a canvas of the given size.
struct NoiseMapLayout {
    wxPoint origin;   // the top-left corner of cell (0, 0)
    int cell = 1;     // a cell's side in pixels
    wxRect legend;    // the colour bar
    wxRect CellRect(int row, int col) const { return {origin.x + col * cell, origin.y + row * cell, cell, cell}; }
};
NoiseMapLayout LayOutNoiseMap(const wxSize& area, const wxDC& dc);

// Paints the picture over the whole device context in the theme's window colours: row and column
// numbers, each cell of the scan range in the colour of its value with its number, the worst cell
// ringed black and white, the colour scale with its legend. The cells outside the range show only
// their outline. Only the parts that meet the area are drawn (all of them for an empty area), and
// the layout is returned.
NoiseMapLayout PaintNoiseMap(wxDC& dc, const NoiseMapPicture& picture, bool focused,
                             const wxRegion& area = wxRegion());

// The "Noise Map" window: the noise of each cell of the scan range over the last frames measured
// with the current settings, as a heat map with a number on each cell, read from the engine's
// frame history at the display's pace while the window is shown.
class noise_map : public frame_noise, public PacedDisplay {
public:
    // Asked for the file a CSV goes to, with a proposed name; an empty path cancels.
    using CsvPathChooser = std::function<wxString(wxWindow* parent, const wxString& proposedName)>;

    explicit noise_map(wxWindow* parent);
    ~noise_map() override;

    // The frames come from this history, until StopReading; it must outlive that.
    void ReadFrom(const FrameHistory& history);
    // Forgets the history: a window that outlives it (top-level windows are deleted after their
    // parent) reads nothing more.
    void StopReading() { m_history = nullptr; }
    // New frames were measured: a shown window reads them with the next display frame.
    void FramesMeasured() { InputRecorded(); }

    // Showing the window reads the frames measured while it was hidden.
    bool Show(bool show = true) override;

    const RecentNoise& Noise() const { return m_noise; }
    const NoiseMapPicture& Picture() const { return m_picture; }
    // Paints the canvas's picture.
    void PaintPicture(wxDC& dc) const;
    wxWindow* Canvas() const { return m_canvas; }

    // Puts NoiseMapText of the picture on the clipboard; false when the clipboard is not to be had.
    bool CopyToClipboard() const;
    // Writes every cell of the scan range (row, col, mean, std, p2p and, with a signal, snr), whole
    // or not at all; on failure says why.
    bool SaveCsv(const wxString& path, wxString* error) const;
    void SetCsvPathChooser(CsvPathChooser chooser) { m_csvPathChooser = std::move(chooser); }
    // The canvas's context menu: Copy and Save CSV.
    wxMenu* CreateContextMenu() const;

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnFrameCount(wxSpinEvent& event) override;
    void OnQuantity(wxCommandEvent& event) override;
    void OnLeaveOutTouched(wxCommandEvent& event) override;
    void OnSignalText(wxCommandEvent& event) override;
    void OnMeasureSignal(wxCommandEvent& event) override;
    void OnCopy(wxCommandEvent& event) override;
    void OnSaveCsv(wxCommandEvent& event) override;
    void OnCanvasContextMenu(wxContextMenuEvent& event) override;

private:
    void ShowRecordedInput() override;
    // Takes the frames measured since the last read.
    void ReadNewFrames();
    // Brings the picture and the lines of text in line with the statistics.
    void ShowNoise();
    // Repaints the parts of the canvas in which the picture differs from the one shown.
    void ShowPicture(const NoiseMapPicture& picture);
    void ShowSignalField();
    NoiseQuantity SelectedQuantity() const;
    void OnPaint(wxPaintEvent& event);
    void OnCanvasSize(wxSizeEvent& event);
    void OnCanvasFocus(wxFocusEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnMenuCopy(wxCommandEvent& event);
    void OnMenuSaveCsv(wxCommandEvent& event);

    const FrameHistory* m_history = nullptr;
    std::uint64_t m_lastSequence = 0;
    MeasuredFrame m_newFrame;  // the frame being read, kept for its storage
    // Frames that wait for their margin after a touch count once it has passed, frames coming or not.
    wxTimer m_marginTimer;
    RecentNoise m_noise;
    std::vector<CellStatistics::Cell> m_cells;
    NoiseMapPicture m_picture;
    bool m_hasPicture = false;
    // Where the last paint put the cells.
    std::optional<NoiseMapLayout> m_layout;
    // The signal field shows a measured signal, not one the user typed.
    bool m_fieldShowsMeasured = false;
    bool m_signalTextInvalid = false;
    CsvPathChooser m_csvPathChooser;
};
