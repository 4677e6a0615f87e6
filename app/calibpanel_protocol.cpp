// The register image and handing it to the engine.
#include <string>

#include "app/calibpanel.h"
#include "core/control_ranges.h"
#include "core/decimal.h"

namespace {

int TextAsInt(const wxTextCtrl* field) { return ParseDecimalInt(field->GetValue().utf8_string()); }

}  // namespace

// Leaves m_registers alone, so OnValueChanged can send the limited values while m_registers still
// holds the number typed.
RegisterSet calibpanel::RegistersFromControls() const {
    RegisterSet r;
    // Selections count from 0 and registers from 1: the first entry gives 1, and a choice with no
    // selection (-1) gives 0.
    r.COLSTART = m_choiceStartCol->GetSelection() + 1;
    r.ROWSTART = m_choiceStartRow->GetSelection() + 1;
    r.COLEND = m_choiceEndCol->GetSelection() + 1;
    r.ROWEND = m_choiceEndRow->GetSelection() + 1;
    // Limited rather than wrapped: 4096 must not reach the board as 0.
    r.WAITCOL = LimitTo(kWaitTimeField, TextAsInt(m_textWaitCol));
    r.WAITROW = LimitTo(kWaitTimeField, TextAsInt(m_textWaitRow));
    r.PWRI = m_choicePwri->GetSelection();
    r.SINF = m_sliderSinf->GetValue();
    r.SINA = m_sliderSina->GetValue();
    r.PCO = m_sliderPco->GetValue();
    r.DACREF = m_sliderDacref->GetValue();
    r.GCO = m_sliderGco->GetValue();
    r.updateRate = m_sliderUpdateRate->GetValue();
    r.thresh = LimitTo(kThresholdField, TextAsInt(m_textThreshold));
    r.stretch = LimitTo(kStretchField, TextAsInt(m_textStretch));
    r.filt = LimitTo(kFilterField, TextAsInt(m_textFilter));
    return r;
}

void calibpanel::UpdateRegisters() {
    m_registers = RegistersFromControls();
    SendRegisters(m_registers);
}

void calibpanel::SendRegisters(const RegisterSet& registers) {
    // An unchanged image is not sent again and keeps its generation; the test against 0 lets the
    // first image through even if it equals the initial m_sentRegisters.
    if (m_registersGeneration > 0 && registers == m_sentRegisters) return;
    m_sentRegisters = registers;
    // Raised before the call, so OnChoice afterwards reads the number the engine was given.
    ++m_registersGeneration;
    m_engine->SetRegisters(registers, m_registersGeneration);
}
