// Baseline calibration.
#include <wx/msgdlg.h>

#include "app/calibpanel.h"
#include "app/status_texts.h"
#include "core/baseline.h"

namespace {

using namespace status_text;
constexpr const char* kTouchedMessage = "The panel was touched during calibration; calibrate again.";

}  // namespace

void calibpanel::NoteCalibrationStarting() {
    // Before the engine takes its first frame; the end comes with the engine's event.
    if (m_connected && m_calibrationWatcher && !m_calibrationWatched) {
        m_calibrationWatched = true;
        m_calibrationWatcher(true);
    }
}

void calibpanel::OnCalibration(wxCommandEvent&) {
    NoteCalibrationStarting();
    // The engine reads the twenty frames; the window stays responsive and shows their progress.
    m_engine->Calibrate();
    DeliverEngineOutput();
}

void calibpanel::OnClearCalibration(wxCommandEvent&) {
    m_engine->ClearCalibration();
    DeliverEngineOutput();
    SetStatusText(kNoBaseline, 2);
}

void calibpanel::EndCalibration() {
    m_calibrationPass = -1;
    InputRecorded();
    if (m_calibrationWatched) {
        m_calibrationWatched = false;
        if (m_calibrationWatcher) m_calibrationWatcher(false);
    }
}

void calibpanel::ShowCalibrationDone(bool touched) {
    SetStatusText(touched ? kTouched : kCalibrationFinished, 2);
    if (touched) wxMessageBox(kTouchedMessage, "Calibration", wxOK | wxICON_WARNING, nullptr);
}

void calibpanel::ShowCalibrationFailure(const EngineEvent& event) {
    // The engine keeps the previous baseline, or none.
    SetStatusText(m_calibrated ? kStoppedKeepingBaseline : kStoppedWithoutBaseline, 2);
    wxString why;
    switch (event.cause) {
    case FailureCause::NoFrame:
        why = wxString::Format("no frame came from the board within %i ms", event.timeLimitMs);
        break;
    case FailureCause::TransferFailed:
        why = "reading from the board failed";
        break;
    case FailureCause::BoardLost:
        why = "the TQ3620 Interface Board was disconnected";
        break;
    case FailureCause::Cancelled:
    case FailureCause::None:
        // Stopped or disconnected on purpose: the user knows why.
        return;
    }
    wxMessageBox(wxString::Format("Calibration failed after %i of %i frames: %s.\nThe previous baseline is kept.",
                                  event.pass, kCalibrationPasses, why),
                 "Calibration", wxOK | wxICON_WARNING, nullptr);
}
