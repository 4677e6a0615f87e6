// Keeping the sliders, their value fields and the register image in step.
#include "app/calibpanel.h"
#include "core/decimal.h"
#include "ui/ids.h"
#include "views/valuetable.h"

namespace {

// A value field whose text is not the number in use: dark text on amber, readable in a light and
// a dark theme alike.
const wxColour kDisagreeingText(0, 0, 0);
const wxColour kDisagreeingBackground(255, 214, 102);

// Marks the field while its text is not the number that its slider, and so the register, holds:
// a number out of the slider's range, or text that is not a whole number. Its tooltip then gives
// the value in use. The slider's tooltip is the pair's own.
void ShowAgreement(wxTextCtrl* field, const wxSlider* slider, bool updateRate) {
    int typed = 0;
    const bool agrees = ParseWholeDecimalInt(field->GetValue().utf8_string(), typed) && typed == slider->GetValue();
    wxString tip = slider->GetToolTipText();
    if (!agrees) {
        tip += updateRate ? wxString::Format("\nMeasuring every %i ms", slider->GetValue())
                          : wxString::Format("\nThe board gets %i", slider->GetValue());
    }
    if (field->GetToolTipText() != tip) field->SetToolTip(tip);
    if (field->UseBgCol() == agrees) {
        field->SetForegroundColour(agrees ? wxNullColour : kDisagreeingText);
        field->SetBackgroundColour(agrees ? wxNullColour : kDisagreeingBackground);
        field->Refresh();
    }
}

}  // namespace

calibpanel::SliderPair calibpanel::FindSliderPair(int id) const {
    switch (id) {
        case ID_UPDATE_RATE: return {m_sliderUpdateRate, m_textUpdateRate, &RegisterSet::updateRate};
        case ID_SINF: return {m_sliderSinf, m_textSinf, &RegisterSet::SINF};
        case ID_SINA: return {m_sliderSina, m_textSina, &RegisterSet::SINA};
        case ID_PCO: return {m_sliderPco, m_textPco, &RegisterSet::PCO};
        case ID_DACREF: return {m_sliderDacref, m_textDacref, &RegisterSet::DACREF};
        case ID_GCO: return {m_sliderGco, m_textGco, &RegisterSet::GCO};
        default: return {};
    }
}

void calibpanel::OnScroll(wxScrollEvent& event) {
    const SliderPair pair = FindSliderPair(event.GetId());
    if (pair.slider == nullptr) return;
    const int position = pair.slider->GetValue();
    m_registers.*pair.value = position;
    // Writing the field runs OnValueChanged for it, which sets the slider where it already is.
    pair.field->SetValue(wxString::Format("%i", position));
    if (event.GetId() == ID_UPDATE_RATE) UpdateRegisters();
}

void calibpanel::OnValueChanged(wxCommandEvent& event) {
    const SliderPair pair = FindSliderPair(event.GetId());
    if (pair.slider != nullptr) {
        const int typed = ParseDecimalInt(pair.field->GetValue().utf8_string());
        // The register keeps the typed number until the next UpdateRegisters takes the slider's
        // position, which the slider limits to its range.
        m_registers.*pair.value = typed;
        pair.slider->SetValue(typed);
        ShowAgreement(pair.field, pair.slider, event.GetId() == ID_UPDATE_RATE);
        if (event.GetId() == ID_UPDATE_RATE) UpdateRegisters();
    }
    // The engine measures with the settings as the controls hold them: a slider's position, not
    // the number typed beside it.
    SendRegisters(RegistersFromControls());
}

void calibpanel::OnChoice(wxCommandEvent&) {
    UpdateRegisters();
    // A new scan range: the table shows zeros until a cycle with the new range writes it.
    m_firstShownGeneration = m_registersGeneration;
    m_valueTable->UpdateValues(kMatrixSize, kMatrixSize, 1, 1, m_blankValues);
}
