/*
 * Creates the display windows, hands each new matrix on to them and finds each a place when it is
 * first shown. The tables, bar graphs and touch panel get the values in ShowValues, whereas the
 * noise map and strip chart are only told that frames came and read them from the history passed
 * to ReadFramesFrom. The main window owns the display windows and the hub keeps plain pointers, so
 * the hub has to be destroyed before them.
 */
#include "views/display_hub.h"

#include <algorithm>

#include <wx/toplevel.h>

#include "views/bargraph.h"
#include "views/draw.h"
#include "views/noise_map.h"
#include "views/strip_chart.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"
#include "views/window_placement.h"

namespace {

// How long after a window is first mapped a window manager's own placement may come.
constexpr auto kWindowManagerMoment = std::chrono::seconds(1);

}  // namespace

DisplayHub::DisplayHub(wxWindow& mainWindow) : m_mainWindow(mainWindow) {
    for (int column = 0; column < kMatrixSize; ++column) m_barGraphs[column] = new bargraph(&mainWindow, column);
    m_valueTable = new valuetable(&mainWindow);
    m_valueGrid = new valuegrid(&mainWindow);
    m_touchPanel = new draw(&mainWindow);
    m_stripChart = new stripchart(&mainWindow);
    m_valueGrid->SetCellChosen([this](int row, int col) { AddTraceCell(row, col); });
    m_valueTable->Table()->SetCellChosen([this](int row, int col) { AddTraceCell(row, col); });
    m_noiseMap = new noise_map(&mainWindow);
    // AllWindows reads every window pointer, so this comes after the last window is created.
    for (wxWindow* window : AllWindows()) window->Bind(wxEVT_ACTIVATE, &DisplayHub::OnWindowActivated, this);
}

DisplayHub::~DisplayHub() {
    m_noiseMap->StopReading();
    m_stripChart->StopReading();
    // Windows whose place is still held have a move handler bound to this hub, which must not be
    // called once the hub is gone.
    for (const auto& [window, placing] : m_placing) {
        window->Unbind(wxEVT_MOVE, &DisplayHub::OnPlacedWindowMoved, this);
    }
    for (wxWindow* window : AllWindows()) window->Unbind(wxEVT_ACTIVATE, &DisplayHub::OnWindowActivated, this);
}

void DisplayHub::OnWindowActivated(wxActivateEvent& event) {
    // Losing activation changes nothing, so the last active display window is still known while
    // the main window is in use.
    if (event.GetActive()) m_lastActive = dynamic_cast<wxWindow*>(event.GetEventObject());
    event.Skip();
}

std::vector<wxWindow*> DisplayHub::AllWindows() const {
    std::vector<wxWindow*> windows = {m_valueTable, m_valueGrid, m_touchPanel};
    windows.insert(windows.end(), m_barGraphs.begin(), m_barGraphs.end());
    windows.push_back(m_stripChart);
    windows.push_back(m_noiseMap);
    return windows;
}

void DisplayHub::ShowValues(const RegisterSet& r, const ValueMatrix& display) {
    // With COLEND at 6, bar graphs 0 to 5 are updated and the others keep their values.
    for (int column = 0; column < kMatrixSize && column < r.COLEND; ++column) {
        m_barGraphs[column]->UpdateColumn(column, r.ROWEND, display);
    }
    m_valueGrid->UpdateGrid(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, display);
    m_valueTable->UpdateValues(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, display);
    m_touchPanel->UpdateTouch(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, display);
    m_noiseMap->FramesMeasured();
    m_stripChart->FramesMeasured();
}

void DisplayHub::ReadFramesFrom(const FrameHistory& history) {
    m_noiseMap->ReadFrom(history);
    m_stripChart->ReadFrom(history);
}

void DisplayHub::ClearTable() {
    static const ValueMatrix blank{};
    m_valueTable->UpdateValues(kMatrixSize, kMatrixSize, 1, 1, blank);
}

void DisplayHub::PlaceOnFirstShow(wxWindow& window, bool scales) {
    // A window is placed once; later showings leave it where the user has moved it.
    if (!m_placedWindows.insert(&window).second) return;
    PlacementRoom room{WorkAreaOf(&m_mainWindow), m_mainWindow.GetRect(), ControlRects(m_mainWindow), {}};
    // Every other window shown counts, not only the display windows: the Auto-tune window and
    // the demo's simulated matrix are as much in the way.
    for (const wxWindow* shown : wxTopLevelWindows) {
        if (shown != &window && shown != &m_mainWindow && shown->IsShown()) room.shownWindows.push_back(shown->GetRect());
    }
    HoldPlace(window, DisplayWindowPlace(room, window.GetSize(), LeastSizeOf(window), scales));
}

void DisplayHub::HoldPlace(wxWindow& window, const wxRect& place) {
    window.SetSize(place);
    // A place given again while the last is still held would otherwise bind the handler twice; the
    // entry below starts again with no deadline.
    if (m_placing.contains(&window)) window.Unbind(wxEVT_MOVE, &DisplayHub::OnPlacedWindowMoved, this);
    m_placing[&window] = {place, std::nullopt};
    window.Bind(wxEVT_MOVE, &DisplayHub::OnPlacedWindowMoved, this);
}

void DisplayHub::OnPlacedWindowMoved(wxMoveEvent& event) {
    event.Skip();
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    const auto placing = m_placing.find(window);
    if (window == nullptr || placing == m_placing.end()) return;
    // The moment begins with the first move, when the window is mapped.
    const auto now = std::chrono::steady_clock::now();
    // Only the first move sets the deadline. With that move at 10.0 s, one at 10.8 s is corrected,
    // and one at 11.2 s ends the holding and leaves the window where it is.
    if (!placing->second.until) placing->second.until = now + kWindowManagerMoment;
    // A copy, since SetSize below can raise another move event whose handler may erase the entry.
    const Placing placed = placing->second;
    if (now > *placed.until) {
        m_placing.erase(placing);
        window->Unbind(wxEVT_MOVE, &DisplayHub::OnPlacedWindowMoved, this);
        return;
    }
    // The window's frame is known only now, and may have made the window larger: it is kept
    // inside the work area with it. A size smaller than the one given is the toolkit's guess
    // before the window manager's answer, and is not taken.
    const wxRect area = WorkAreaOf(window);
    const wxSize current = window->GetSize();
    const wxSize size(std::max(current.x, placed.place.width), std::max(current.y, placed.place.height));
    // On a work area 1920 wide starting at 0, a window 500 wide wanted at 1500 moves to 1420. The
    // maximum is taken last, so a window larger than the area keeps its top left corner inside.
    const wxPoint place(std::max(area.x, std::min(placed.place.x, area.GetRight() + 1 - size.x)),
                        std::max(area.y, std::min(placed.place.y, area.GetBottom() + 1 - size.y)));
    // Nothing is set once the window is right, so the move events raised by SetSize come to an
    // end.
    if (window->GetPosition() != place || current != size) window->SetSize(wxRect(place, size));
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

void DisplayHub::ShowNoiseMap() {
    PlaceOnFirstShow(*m_noiseMap, true);
    m_noiseMap->Show(true);
}

std::vector<wxWindow*> DisplayHub::ShownWindows() const {
    std::vector<wxWindow*> shown;
    for (wxWindow* window : AllWindows()) {
        if (window->IsShown()) shown.push_back(window);
    }
    return shown;
}

wxWindow* DisplayHub::LastActiveWindow() const {
    // The pointer is kept while the window is hidden, so the window counts again once shown.
    return m_lastActive != nullptr && m_lastActive->IsShown() ? m_lastActive : nullptr;
}

void DisplayHub::ShowStripChart() {
    PlaceOnFirstShow(*m_stripChart, false);
    m_stripChart->Show(true);
}

bool DisplayHub::AddTraceCell(int row, int col) {
    const bool added = m_stripChart->AddTrace(row, col);
    // The chart is shown whatever AddTrace answered; the double-click handlers set in the
    // constructor ignore the result.
    ShowStripChart();
    return added;
}
