#include "views/display_hub.h"

#include "views/bargraph.h"
#include "views/draw.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"
#include "views/window_placement.h"

DisplayHub::DisplayHub(wxWindow& mainWindow) : m_mainWindow(mainWindow) {
    for (int column = 0; column < kMatrixSize; ++column) m_barGraphs[column] = new bargraph(&mainWindow, column);
    m_valueTable = new valuetable(&mainWindow);
    m_valueGrid = new valuegrid(&mainWindow);
    m_touchPanel = new draw(&mainWindow);
}

void DisplayHub::ShowValues(const RegisterSet& r, const ValueMatrix& display) {
    for (int column = 0; column < kMatrixSize && column < r.COLEND; ++column) {
        m_barGraphs[column]->UpdateColumn(column, r.ROWEND, display);
    }
    m_valueGrid->UpdateGrid(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, display);
    m_valueTable->UpdateValues(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, display);
    m_touchPanel->UpdateTouch(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, display);
}

void DisplayHub::ClearTable() {
    static const ValueMatrix blank{};
    m_valueTable->UpdateValues(kMatrixSize, kMatrixSize, 1, 1, blank);
}

void DisplayHub::PlaceOnFirstShow(wxWindow& window, bool scales) {
    if (!m_placedWindows.insert(&window).second) return;
    PlaceDisplayWindow(m_mainWindow, window, scales);
    // Some window managers place a new window themselves, over the main window; once it is
    // mapped, they take a move like any other.
    window.CallAfter([this, &window, scales] {
        if (window.IsShown()) PlaceDisplayWindow(m_mainWindow, window, scales);
    });
}

void DisplayHub::ShowValueTable() {
    PlaceOnFirstShow(*m_valueTable, false);
    m_valueTable->Show(true);
}

void DisplayHub::ShowValueGrid() {
    PlaceOnFirstShow(*m_valueGrid, true);
    m_valueGrid->Show(true);
}

void DisplayHub::ShowTouchPanel() {
    PlaceOnFirstShow(*m_touchPanel, true);
    m_touchPanel->Show(true);
    m_touchPanel->ClearPanel();
}

void DisplayHub::ShowBarGraph(int column) {
    if (column < 0 || column >= kMatrixSize) return;
    PlaceOnFirstShow(*m_barGraphs[column], false);
    m_barGraphs[column]->Show(true);
}
