// Baseline calibration.
#include "app/calibpanel.h"
#include "core/baseline.h"

void calibpanel::OnCalibration(wxCommandEvent&) {
    if (!RequireConnection()) return;
    SendConfiguration(1);
    // Once a frame cannot be read the board is gone or silent: the remaining passes average the
    // values at hand instead of waiting for each read's time limit again.
    bool boardAnswers = true;
    for (int pass = 1; pass <= kCalibrationPasses; ++pass) {
        if (boardAnswers) boardAnswers = ReadFrame();
        AccumulateBaseline(pass, m_rawValues, m_registers.ROWEND, m_registers.COLEND, m_baseline);
    }
    m_calibrated = true;
    SendConfiguration(m_stopped ? 0 : 1);
}

void calibpanel::OnClearCalibration(wxCommandEvent&) {
    ClearBaseline(m_registers.ROWEND, m_registers.COLEND, m_baseline);
    m_calibrated = false;
}
