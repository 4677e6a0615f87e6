// The register controls: reading them into a register set, writing a set into them, and marking
// the fields whose text is not the number in use.
#include <string>

#include "app/calibpanel.h"
#include "core/control_ranges.h"
#include "core/decimal.h"
#include "ui/ids.h"

namespace {

int TextAsInt(const wxTextCtrl* field) { return ParseDecimalInt(field->GetValue().utf8_string()); }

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

const char* SliderNote(int id) { return id == ID_UPDATE_RATE ? "Measuring every %i ms" : kBoardGets; }

}  // namespace

calibpanel::SliderPair calibpanel::FindSliderPair(int id) const {
    switch (id) {
        case ID_UPDATE_RATE: return {m_sliderUpdateRate, m_textUpdateRate};
        case ID_SINF: return {m_sliderSinf, m_textSinf};
        case ID_SINA: return {m_sliderSina, m_textSina};
        case ID_PCO: return {m_sliderPco, m_textPco};
        case ID_DACREF: return {m_sliderDacref, m_textDacref};
        case ID_GCO: return {m_sliderGco, m_textGco};
        default: return {};
    }
}

RegisterSet calibpanel::RegistersFromControls() const {
    RegisterSet r;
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
    m_controller->SetRegisters(RegistersFromControls());
    ShowOutput();
}

void calibpanel::ShowRegisters(const RegisterSet& registers) {
    ShowPreset(WholePreset(registers));
    UpdateRegisters();
}

void calibpanel::ShowPreset(const Preset& preset) {
    const RegisterSet& r = preset.registers;
    // Selections and ChangeValue send no change events.
    m_choiceStartCol->SetSelection(r.COLSTART - 1);
    m_choiceStartRow->SetSelection(r.ROWSTART - 1);
    m_choiceEndCol->SetSelection(r.COLEND - 1);
    m_choiceEndRow->SetSelection(r.ROWEND - 1);
    const auto show = [](wxTextCtrl* field, int value) { field->ChangeValue(wxString::Format("%i", value)); };
    show(m_textThreshold, r.thresh);
    show(m_textStretch, r.stretch);
    show(m_textFilter, r.filt);
    // The settings a capture or a sweep saves, where the file has them.
    if (preset.waitCol) show(m_textWaitCol, *preset.waitCol);
    if (preset.waitRow) show(m_textWaitRow, *preset.waitRow);
    if (preset.pwri) m_choicePwri->SetSelection(*preset.pwri);
    struct {
        int id;
        std::optional<int> value;
    } pairs[] = {{ID_UPDATE_RATE, preset.updateRate}, {ID_SINF, r.SINF}, {ID_SINA, r.SINA},
                 {ID_PCO, r.PCO},                     {ID_DACREF, r.DACREF}, {ID_GCO, r.GCO}};
    for (const auto& pair : pairs) {
        if (!pair.value) continue;
        const SliderPair controls = FindSliderPair(pair.id);
        controls.slider->SetValue(*pair.value);
        show(controls.field, *pair.value);
        ShowAgreement(controls.field, controls.slider->GetToolTipText(), controls.slider->GetValue(),
                      SliderNote(pair.id));
    }
    ShowLimitedFields();
}

void calibpanel::OnScroll(wxScrollEvent& event) {
    const SliderPair pair = FindSliderPair(event.GetId());
    if (pair.slider == nullptr) return;
    pair.field->ChangeValue(wxString::Format("%i", pair.slider->GetValue()));
    ShowAgreement(pair.field, pair.slider->GetToolTipText(), pair.slider->GetValue(), SliderNote(event.GetId()));
    UpdateRegisters();
}

void calibpanel::OnValueChanged(wxCommandEvent& event) {
    const SliderPair pair = FindSliderPair(event.GetId());
    if (pair.slider != nullptr) {
        // The slider limits the typed number to its range; the board gets the slider's position.
        pair.slider->SetValue(ParseDecimalInt(pair.field->GetValue().utf8_string()));
        // The slider's tooltip is the pair's own.
        ShowAgreement(pair.field, pair.slider->GetToolTipText(), pair.slider->GetValue(),
                      SliderNote(event.GetId()));
    }
    ShowLimitedFields();
    UpdateRegisters();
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
    // The table shows zeros until a cycle with the new range writes it.
    m_displays->ClearTable();
}
