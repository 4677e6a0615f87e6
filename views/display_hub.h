#pragma once

#include <array>
#include <set>

#include <wx/window.h>

#include "core/register_set.h"
#include "core/value_matrix.h"

class valuetable;
class valuegrid;
class draw;
class bargraph;

// Owns the display windows (the value table, the value grid, the touch panel and one bar graph a
// column) and hands each update to them. Every window records the newest values, shown or hidden,
// and brings its screen up to date at the display's pace. The windows are children of the main
// window and go with it.
class DisplayHub {
public:
    explicit DisplayHub(wxWindow& mainWindow);
    DisplayHub(const DisplayHub&) = delete;
    DisplayHub& operator=(const DisplayHub&) = delete;

    // Values measured with these settings; the scan range places them in their cells.
    void ShowValues(const RegisterSet& registers, const ValueMatrix& display);
    // A new scan range: the table shows zeros until values of that range come.
    void ClearTable();

    // Shows a window, placed clear of the main window the first time.
    void ShowValueTable();
    void ShowValueGrid();
    void ShowTouchPanel();
    // Columns outside the matrix show nothing.
    void ShowBarGraph(int column);

    valuetable& ValueTable() { return *m_valueTable; }
    valuegrid& ValueGrid() { return *m_valueGrid; }
    draw& TouchPanel() { return *m_touchPanel; }
    bargraph& BarGraph(int column) { return *m_barGraphs.at(column); }

private:
    // Where the user moved a window before, it stays.
    void PlaceOnFirstShow(wxWindow& window, bool scales);

    wxWindow& m_mainWindow;
    std::array<bargraph*, kMatrixSize> m_barGraphs{};
    valuetable* m_valueTable = nullptr;
    valuegrid* m_valueGrid = nullptr;
    draw* m_touchPanel = nullptr;
    std::set<const wxWindow*> m_placedWindows;
};
