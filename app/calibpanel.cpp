// Construction, connection, the display commands and Exit.
#include "app/calibpanel.h"

#include "resources/resources.h"
#include "ui/application_identity.h"
#include "ui/ids.h"
#include "views/bargraph.h"
#include "views/draw.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

calibpanel::calibpanel(wxWindow* parent, std::shared_ptr<HidBackend> backend, EngineThreading threading)
    : frame_calib(parent, wxID_ANY, "App Name", wxDefaultPosition, wxSize(675, 439),
                  wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxSYSTEM_MENU | wxTAB_TRAVERSAL),
      PacedDisplay(static_cast<wxWindow&>(*this)),
      m_commandEvent(wxEVT_NULL, 0) {
    const wxIcon icon = ResourceIcon("APPICON");
    if (icon.IsOk()) SetIcon(icon);
    SetTitle(wxString(kApplicationName) + " " + kApplicationVersion);
    // Menu and tool help never replaces the status fields.
    SetStatusBarPane(-1);

    for (int column = 0; column < kMatrixSize; ++column) m_barGraphs[column] = new bargraph(this, column);
    m_valueTable = new valuetable(this);
    m_valueGrid = new valuegrid(this);
    m_touchPanel = new draw(this);

    m_engine = std::make_unique<MeasurementEngine>(std::move(backend), threading);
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

void calibpanel::ShowConnection(bool connected) {
    m_menuItemConnect->Check(connected);
    m_toolBar->ToggleTool(ID_TOOL_CONNECT, connected);
    m_toolBar->SetToolNormalBitmap(
        ID_TOOL_CONNECT, ResourceBundle(connected ? "ICO_CONNECT_ON" : "ICO_CONNECT_OFF", wxSize(32, 32)));
    SetStatusText(connected ? "TQ3620 Interface Board connected via USB" : "TQ3620 Interface Board disconnected", 0);
}

void calibpanel::OnExit(wxCommandEvent&) { Destroy(); }

void calibpanel::OnValueTable(wxCommandEvent&) { m_valueTable->Show(true); }

void calibpanel::OnValueGrid(wxCommandEvent&) { m_valueGrid->Show(true); }

void calibpanel::OnTouchPanel(wxCommandEvent&) {
    m_touchPanel->Show(true);
    m_touchPanel->ClearPanel();
}

void calibpanel::OnBarGraph(wxCommandEvent&) {
    const int column = m_choiceColumn->GetSelection();
    if (column >= 0 && column < kMatrixSize) m_barGraphs[column]->Show(true);
}
