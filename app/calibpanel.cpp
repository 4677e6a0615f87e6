// Construction, connection, the display commands and Exit.
#include "app/calibpanel.h"

#include <algorithm>

#include "app/status_texts.h"
#include "app/window_placement.h"

#include "resources/resources.h"
#include "ui/theme_colours.h"
#include "ui/application_identity.h"
#include "ui/ids.h"
#include "views/bargraph.h"
#include "views/draw.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

calibpanel::calibpanel(wxWindow* parent, std::shared_ptr<HidBackend> backend, EngineThreading threading,
                       std::shared_ptr<Clock> clock)
    : frame_calib(parent, wxID_ANY, "App Name", wxDefaultPosition, wxSize(675, 439),
                  wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxSYSTEM_MENU | wxTAB_TRAVERSAL),
      PacedDisplay(static_cast<wxWindow&>(*this)),
      m_commandEvent(wxEVT_NULL, 0) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    SetTitle(wxString(kApplicationName) + " " + kApplicationVersion);
    // Menu and tool help never replaces the status fields.
    SetStatusBarPane(-1);
    // A third field tells which baseline is in use. Each field is as wide as its longest text in
    // the theme's font, and the window at least as wide as the three.
    int widths[3] = {};
    for (int field = 0; field < 3; ++field) {
        for (const char* text : status_text::kLongestOfField[field]) {
            if (text != nullptr) widths[field] = std::max(widths[field], m_statusBar->GetTextExtent(text).x);
        }
        widths[field] += 2 * m_statusBar->GetBorderX() + 16;
    }
    const int leastWidth = widths[0] + widths[1] + widths[2] + 24;
    widths[0] = -1;
    m_statusBar->SetFieldsCount(3);
    m_statusBar->SetStatusWidths(3, widths);
    const wxSize least = GetSizer()->GetMinSize();
    if (least.x < leastWidth) {
        GetSizer()->SetMinSize(leastWidth, least.y);
        GetSizer()->Fit(this);
    }
    m_connectedText = status_text::kConnectedViaUsb;
    SetStatusText(status_text::kConnectHint, 0);

    for (int column = 0; column < kMatrixSize; ++column) m_barGraphs[column] = new bargraph(this, column);
    m_valueTable = new valuetable(this);
    m_valueGrid = new valuegrid(this);
    m_touchPanel = new draw(this);

    m_engine = std::make_unique<MeasurementEngine>(std::move(backend), threading, FrameKeeping::NewestOnly, std::move(clock));
    m_engineTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &calibpanel::OnEngineTimer, this, m_engineTimer.GetId());
    UpdateRegisters();
    m_frameCount = 0;
    // A manual engine has its output taken by each command and cycle.
    if (threading == EngineThreading::OwnThread) m_engineTimer.Start(DisplayPacer::kFrameMilliseconds);
}

calibpanel::~calibpanel() {
    m_engineTimer.Stop();
    Unbind(wxEVT_TIMER, &calibpanel::OnEngineTimer, this, m_engineTimer.GetId());
    // Joins the engine's thread before the windows it fed go.
    m_engine.reset();
}

bool calibpanel::Show(bool show) {
    ShowRequested(show);
    return frame_calib::Show(show);
}

void calibpanel::OnConnect(wxCommandEvent&) {
    // The engine knows whether a board is connected now: it connects or disconnects, and says
    // which (HandleEngineEvent).
    m_engine->ToggleConnection();
    DeliverEngineOutput();
}

void calibpanel::SetConnectedText(const wxString& text) {
    m_connectedText = text;
    if (m_connected) SetStatusText(m_connectedText, 0);
}

void calibpanel::ShowConnection(bool connected) {
    m_menuItemConnect->Check(connected);
    m_toolBar->ToggleTool(ID_TOOL_CONNECT, connected);
    m_toolBar->SetToolNormalBitmap(
        ID_TOOL_CONNECT,
        ReadableToolIcon(connected ? "ICO_CONNECT_ON" : "ICO_CONNECT_OFF", wxSize(32, 32), ToolBarBackground()));
    SetStatusText(connected ? m_connectedText : wxString(status_text::kDisconnected), 0);
}

void calibpanel::OnExit(wxCommandEvent&) { Destroy(); }

void calibpanel::PlaceOnFirstShow(wxWindow& window, bool scales) {
    // Where the user moved a window before, it stays.
    if (m_placedWindows.insert(&window).second) PlaceDisplayWindow(*this, window, scales);
}

void calibpanel::OnValueTable(wxCommandEvent&) {
    PlaceOnFirstShow(*m_valueTable, false);
    m_valueTable->Show(true);
}

void calibpanel::OnValueGrid(wxCommandEvent&) {
    PlaceOnFirstShow(*m_valueGrid, true);
    m_valueGrid->Show(true);
}

void calibpanel::OnTouchPanel(wxCommandEvent&) {
    PlaceOnFirstShow(*m_touchPanel, true);
    m_touchPanel->Show(true);
    m_touchPanel->ClearPanel();
}

void calibpanel::OnBarGraph(wxCommandEvent&) {
    const int column = m_choiceColumn->GetSelection();
    if (column < 0 || column >= kMatrixSize) return;
    PlaceOnFirstShow(*m_barGraphs[column], false);
    m_barGraphs[column]->Show(true);
}
