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

// Marks a field while its text is not the number in use (inUse), dark text on amber; its tooltip,
// its own tip (ownTip) otherwise, then adds the value in use in the words of note.
void ShowAgreement(wxTextCtrl* field, const wxString& ownTip, int inUse, const char* note) {
    int typed = 0;
    const bool agrees = ParseWholeDecimalInt(field->GetValue().utf8_string(), typed) && typed == inUse;
    wxString tip = ownTip;
    if (!agrees) tip += "\n" + wxString::Format(note, inUse);
    if (field->GetToolTipText() != tip) field->SetToolTip(tip);
    if (field->UseBgCol() == agrees) {
        field->SetForegroundColour(agrees ? wxNullColour : kDisagreeingText);
        field->SetBackgroundColour(agrees ? wxNullColour : kDisagreeingBackground);
        field->Refresh();
    }
}

constexpr const char* kBoardGets = "The board gets %i";
constexpr const char* kProcessingUses = "The processing uses %i";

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
        // The slider's tooltip is the pair's own.
        ShowAgreement(pair.field, pair.slider->GetToolTipText(), pair.slider->GetValue(),
                      event.GetId() == ID_UPDATE_RATE ? "Measuring every %i ms" : kBoardGets);
        if (event.GetId() == ID_UPDATE_RATE) UpdateRegisters();
    }
    ShowLimitedFields();
    // The engine measures with the settings as the controls hold them: a slider's position, not
    // the number typed beside it.
    SendRegisters(RegistersFromControls());
}

void calibpanel::ShowLimitedFields() {
    const RegisterSet used = RegistersFromControls();
    const struct {
        wxTextCtrl* field;
        int value;
        const char* note;
    } fields[] = {
        {m_textWaitRow, used.WAITROW, kBoardGets},
        {m_textWaitCol, used.WAITCOL, kBoardGets},
        {m_textThreshold, used.thresh, kProcessingUses},
        {m_textStretch, used.stretch, kProcessingUses},
        {m_textFilter, used.filt, kProcessingUses},
    };
    for (const auto& f : fields) {
        // The field's own tooltip, taken before the first mark changes it.
        const auto own = m_ownFieldTips.try_emplace(f.field, f.field->GetToolTipText()).first;
        ShowAgreement(f.field, own->second, f.value, f.note);
    }
}

void calibpanel::OnChoice(wxCommandEvent&) {
    UpdateRegisters();
    // A new scan range: the table shows zeros until a cycle with the new range writes it.
    m_firstShownGeneration = m_registersGeneration;
    m_valueTable->UpdateValues(kMatrixSize, kMatrixSize, 1, 1, m_blankValues);
    // An empty range is told at once, not with the next frame.
    if (m_calibrationPass < 0) SetStatusText(MeasurementStateText(), 1);
}
