#include "views/display_hub.h"

#include "views/bargraph.h"
#include "views/draw.h"
#include "views/strip_chart.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"
#include "views/window_placement.h"

DisplayHub::DisplayHub(wxWindow& mainWindow, MeasuredFrameFeed frames) : m_mainWindow(mainWindow) {
    for (int column = 0; column < kMatrixSize; ++column) m_barGraphs[column] = new bargraph(&mainWindow, column);
    m_valueTable = new valuetable(&mainWindow);
    m_valueGrid = new valuegrid(&mainWindow);
    m_touchPanel = new draw(&mainWindow);
    m_stripChart = new stripchart(&mainWindow, std::move(frames));
    m_valueGrid->SetCellChosen([this](int row, int col) { AddTraceCell(row, col); });
}

void DisplayHub::ShowValues(const RegisterSet& r, const ValueMatrix& display) {
    for (int column = 0; column < kMatrixSize && column < r.COLEND; ++column) {
        m_barGraphs[column]->UpdateColumn(column, r.ROWEND, display);
    }
    m_valueGrid->UpdateGrid(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, display);
    m_valueTable->UpdateValues(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, display);
    m_touchPanel->UpdateTouch(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, display);
    m_stripChart->FramesMeasured();
}

void DisplayHub::ClearTable() {
    static const ValueMatrix blank{};
    m_valueTable->UpdateValues(kMatrixSize, kMatrixSize, 1, 1, blank);
}

void DisplayHub::PlaceOnFirstShow(wxWindow& window, bool scales) {
    if (m_placedWindows.insert(&window).second) PlaceDisplayWindow(m_mainWindow, window, scales);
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

void DisplayHub::ShowStripChart() {
    PlaceOnFirstShow(*m_stripChart, false);
    m_stripChart->Show(true);
}

bool DisplayHub::AddTraceCell(int row, int col) {
    const bool added = m_stripChart->AddTrace(row, col);
    ShowStripChart();
    return added;
}
