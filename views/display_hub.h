#pragma once

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <wx/event.h>
#include <wx/window.h>

#include "core/register_set.h"
#include "core/value_matrix.h"

class FrameHistory;
class valuetable;
class valuegrid;
class draw;
class bargraph;
class noise_map;
class stripchart;

// Owns the display windows (the value table, the value grid, the touch panel, one bar graph a
// column, the strip chart and the noise map) and hands each update to them. Every window records the newest values, shown or hidden,
// and brings its screen up to date at the display's pace. The windows are children of the main
// window and go with it.
class DisplayHub {
public:
    explicit DisplayHub(wxWindow& mainWindow);
    ~DisplayHub();
    DisplayHub(const DisplayHub&) = delete;
    DisplayHub& operator=(const DisplayHub&) = delete;

    // Values measured with these settings; the scan range places them in their cells.
    void ShowValues(const RegisterSet& registers, const ValueMatrix& display);
    // A new scan range: the table shows zeros until values of that range come.
    void ClearTable();
    // The windows that show values over time read every measured frame from this history while
    // the hub exists; the history must outlive the hub.
    void ReadFramesFrom(const FrameHistory& history);

    // Shows a window, placed clear of the main window the first time.
    void ShowValueTable();
    void ShowValueGrid();
    void ShowTouchPanel();
    // Columns outside the matrix show nothing.
    void ShowBarGraph(int column);
    void ShowNoiseMap();

    // The display windows shown now, in a fixed order, and the one the user last activated (null
    // when that is hidden or none was).
    std::vector<wxWindow*> ShownWindows() const;
    wxWindow* LastActiveWindow() const;

    void ShowStripChart();

    // Charts the cell (0-based) in the strip chart and shows the chart, which tells when it
    // refuses the cell; false then. A click on a cell of the value grid comes here.
    bool AddTraceCell(int row, int col);

    valuetable& ValueTable() { return *m_valueTable; }
    valuegrid& ValueGrid() { return *m_valueGrid; }
    draw& TouchPanel() { return *m_touchPanel; }
    bargraph& BarGraph(int column) { return *m_barGraphs.at(column); }
    noise_map& NoiseMap() { return *m_noiseMap; }
    stripchart& StripChart() { return *m_stripChart; }

    // Places a window the first time it shows, among the main window's other windows as a
    // display window is (the Auto-tune window too); where the user moved it later, it stays.
    void PlaceOnFirstShow(wxWindow& window, bool scales);
    // Keeps a window that is about to show at this place through a window manager's own
    // placement right after it is mapped (the main window too).
    void HoldPlace(wxWindow& window, const wxRect& place);

private:
    // Some window managers place a new window themselves once it is mapped, whatever position it
    // was given, often over the main window. Moves in the moment after it is mapped (its first
    // move) are theirs and are put right; the first move after that moment ends the watch.
    void OnPlacedWindowMoved(wxMoveEvent& event);
    // Every display window, in the order ShownWindows lists them.
    std::vector<wxWindow*> AllWindows() const;
    void OnWindowActivated(wxActivateEvent& event);

    wxWindow& m_mainWindow;
    std::array<bargraph*, kMatrixSize> m_barGraphs{};
    valuetable* m_valueTable = nullptr;
    valuegrid* m_valueGrid = nullptr;
    draw* m_touchPanel = nullptr;
    noise_map* m_noiseMap = nullptr;
    stripchart* m_stripChart = nullptr;
    std::set<const wxWindow*> m_placedWindows;
    struct Placing {
        wxRect place;
        std::optional<std::chrono::steady_clock::time_point> until;  // from the first move on
    };
    std::map<wxWindow*, Placing> m_placing;
    wxWindow* m_lastActive = nullptr;
};
