// Continuous and single measurements and the timer tick.
#include <wx/msgdlg.h>

#include "app/calibpanel.h"
#include "core/processing.h"
#include "views/bargraph.h"
#include "views/draw.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

namespace {

// The tick counter of status field 1 runs through eight digits and starts again.
constexpr int kMaxFrameCount = 99999999;

}  // namespace

bool calibpanel::RequireConnection() {
    if (m_hid->IsConnected()) return true;
    wxMessageBox("Please connect TQ3620 Interface Board !!!!", "alarm", wxOK | wxICON_ERROR, nullptr);
    return false;
}

void calibpanel::StartTimer(bool oneShot) { m_timer->Start(m_registers.updateRate, oneShot); }

void calibpanel::OnContinuous(wxCommandEvent&) {
    if (!RequireConnection()) return;
    SendConfiguration(1);
    m_stopped = false;
    StartTimer(wxTIMER_CONTINUOUS);
}

void calibpanel::OnSingle(wxCommandEvent&) {
    if (!RequireConnection()) return;
    SendConfiguration(1);
    m_stopped = true;
    StartTimer(wxTIMER_ONE_SHOT);
}

void calibpanel::OnStop(wxCommandEvent&) {
    SendConfiguration(0);
    m_stopped = true;
    m_timer->Stop();
    ShowMeasurementState("stopped");
}

void calibpanel::ShowMeasurementState(const wxString& text) {
    DiscardPendingInput();
    SetStatusText(text, 1);
}

void calibpanel::ShowRecordedInput() { SetStatusText(wxString::Format("%08i", m_tickToShow), 1); }

void calibpanel::OnTimer(wxTimerEvent&) {
    UpdateRegisters();
    ReadFrame();

    m_tickToShow = m_frameCount;
    InputRecorded();
    m_frameCount = m_frameCount >= kMaxFrameCount ? 0 : m_frameCount + 1;

    SendConfiguration(m_stopped ? 0 : 1);

    const ProcessingParameters parameters{m_registers.thresh, m_registers.stretch, m_registers.filt};
    ProcessValues(m_rawValues, m_baseline, m_calibrated, parameters, m_registers.ROWEND, m_registers.COLEND,
                  m_filterState, m_display);

    // Every window records the tick's values, shown or hidden; each brings its screen up to date
    // at the display's pace.
    const RegisterSet& r = m_registers;
    for (int column = 0; column < kMatrixSize && column < r.COLEND; ++column) {
        m_barGraphs[column]->UpdateColumn(column, r.ROWEND, m_display);
    }
    m_valueGrid->UpdateGrid(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, m_display);
    m_valueTable->UpdateValues(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, m_display);
    m_touchPanel->UpdateTouch(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, m_display);

    if (!m_stopped) StartTimer(wxTIMER_CONTINUOUS);
}
