// Construction, connection, the display commands and Exit.
#include "app/calibpanel.h"

#include "resources/resources.h"
#include "ui/application_identity.h"
#include "ui/ids.h"
#include "views/bargraph.h"
#include "views/draw.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

namespace {

// The Interface Board's identity on USB.
constexpr int kBoardVendorId = 0x1A7E;
constexpr int kBoardProductId = 0x3620;
constexpr int kBoardVersion = 1;

}  // namespace

calibpanel::calibpanel(wxWindow* parent, std::shared_ptr<HidBackend> backend)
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

    m_timer = new wxTimer(this, wxID_ANY);
    m_hid = std::make_unique<UsbHidDevice>(std::move(backend));
    Bind(wxEVT_TIMER, &calibpanel::OnTimer, this);
    UpdateRegisters();
    m_frameCount = 0;
}

calibpanel::~calibpanel() {
    Unbind(wxEVT_TIMER, &calibpanel::OnTimer, this);
    delete m_timer;
    m_timer = nullptr;
}

bool calibpanel::Show(bool show) {
    ShowRequested(show);
    return frame_calib::Show(show);
}

void calibpanel::OnConnect(wxCommandEvent&) {
    if (m_hid->IsConnected()) {
        m_hid->Close();
        ShowConnection(false);
        m_stopped = true;
        m_timer->Stop();
        ShowMeasurementState("stopped");
        return;
    }
    m_hid->Open(&kBoardVendorId, &kBoardProductId, &kBoardVersion);
    ShowConnection(m_hid->IsConnected());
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
