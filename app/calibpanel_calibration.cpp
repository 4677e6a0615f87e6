// Baseline calibration.
#include <wx/msgdlg.h>

#include "app/calibpanel.h"
#include "core/baseline.h"

void calibpanel::OnCalibration(wxCommandEvent&) {
    // The engine reads the twenty frames; the window stays responsive and shows their progress.
    m_engine->Calibrate();
    DeliverEngineOutput();
}

void calibpanel::OnClearCalibration(wxCommandEvent&) {
    m_engine->ClearCalibration();
    DeliverEngineOutput();
}

void calibpanel::ShowCalibrationFailure(const EngineEvent& event) {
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
