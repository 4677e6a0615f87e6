// Continuous and single measurements, and showing what the engine reports.
#include <wx/msgdlg.h>

#include "app/calibpanel.h"
#include "app/status_texts.h"
#include "core/baseline.h"
#include "views/bargraph.h"
#include "views/draw.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

void calibpanel::OnContinuous(wxCommandEvent&) {
    // The engine answers "not connected" itself, in order with the commands before this one.
    m_engine->StartContinuous();
    DeliverEngineOutput();
}

void calibpanel::OnSingle(wxCommandEvent&) {
    m_engine->StartSingle();
    DeliverEngineOutput();
}

void calibpanel::OnStop(wxCommandEvent&) {
    m_engine->Stop();
    DeliverEngineOutput();
}

void calibpanel::RunMeasurementCycle() {
    m_engine->RunCycleNow();
    DeliverEngineOutput();
}

void calibpanel::OnEngineTimer(wxTimerEvent&) { DeliverEngineOutput(); }

void calibpanel::DeliverEngineOutput() {
    EngineSnapshot snapshot;
    if (m_engine->TakeOutput(m_takenEvents, snapshot)) ApplySnapshot(snapshot);
    m_pendingEvents.insert(m_pendingEvents.end(), m_takenEvents.begin(), m_takenEvents.end());
    // One at a time: an event that shows a message box runs a nested event loop, in which this
    // runs again and goes on with the events after it.
    while (!m_pendingEvents.empty()) {
        const EngineEvent event = m_pendingEvents.front();
        m_pendingEvents.pop_front();
        HandleEngineEvent(event);
    }
}

void calibpanel::ApplySnapshot(const EngineSnapshot& snapshot) {
    m_mode = snapshot.mode;
    m_stopped = snapshot.mode != MeasurementMode::Continuous;
    m_calibrated = snapshot.calibrated;
    m_baseline = snapshot.baseline;
    m_frameCount = snapshot.nextFrameCount;
    m_rawValues = snapshot.raw;
    m_display = snapshot.display;
    if (snapshot.framesMeasured == m_framesShown || snapshot.registersGeneration < m_firstShownGeneration) return;
    m_framesShown = snapshot.framesMeasured;

    // Every window records the newest values, shown or hidden; each brings its screen up to date
    // at the display's pace.
    const RegisterSet& r = snapshot.registers;
    for (int column = 0; column < kMatrixSize && column < r.COLEND; ++column) {
        m_barGraphs[column]->UpdateColumn(column, r.ROWEND, m_display);
    }
    m_valueGrid->UpdateGrid(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, m_display);
    m_valueTable->UpdateValues(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, m_display);
    m_touchPanel->UpdateTouch(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, m_display);
}

void calibpanel::HandleEngineEvent(const EngineEvent& event) {
    using Kind = EngineEvent::Kind;
    switch (event.kind) {
    case Kind::Connected:
        m_connected = event.connected;
        ShowConnection(event.connected);
        break;
    case Kind::Disconnected:
        m_connected = false;
        ShowConnection(false);
        m_stopped = true;
        ShowMeasurementState(status_text::kStopped);
        break;
    case Kind::NotConnected:
        // A calibration the engine refused has ended before it began.
        EndCalibration();
        wxMessageBox("Please connect TQ3620 Interface Board !!!!", "alarm", wxOK | wxICON_ERROR, nullptr);
        break;
    case Kind::Started:
        // Until its first frame comes, a measurement shows that it runs.
        ShowMeasurementState(status_text::kMeasuring);
        break;
    case Kind::Stopped:
        ShowMeasurementState(status_text::kStopped);
        break;
    case Kind::FrameMeasured:
        m_measurementState = wxString::Format("%08i", event.frameCount);
        InputRecorded();
        break;
    case Kind::NoFrame:
        ShowMeasurementState(event.cause == FailureCause::TransferFailed ? status_text::kReadFailed
                                                                         : status_text::kNoFrame);
        break;
    case Kind::CalibrationProgress:
        m_calibrationPass = event.pass;
        InputRecorded();
        break;
    case Kind::CalibrationDone:
        EndCalibration();
        // The engine is to tell whether the panel was touched during the frames.
        ShowCalibrationDone(event.touched);
        break;
    case Kind::CalibrationFailed:
        EndCalibration();
        ShowCalibrationFailure(event);
        break;
    }
}

void calibpanel::ShowMeasurementState(const wxString& text) {
    m_measurementState = text;
    if (m_calibrationPass >= 0) return;
    DiscardPendingInput();
    SetStatusText(MeasurementStateText(), 1);
}

void calibpanel::ShowRecordedInput() {
    if (m_calibrationPass >= 0) {
        SetStatusText(wxString::Format(status_text::kCalibrating, m_calibrationPass, kCalibrationPasses), 1);
    } else {
        SetStatusText(MeasurementStateText(), 1);
    }
}

wxString calibpanel::MeasurementStateText() const {
    // Such a range measures nothing: the table would show zeros while the counter runs.
    const RegisterSet& r = m_sentRegisters;
    if (r.COLSTART > r.COLEND || r.ROWSTART > r.ROWEND) return status_text::kEmptyScanRange;
    return m_measurementState;
}
