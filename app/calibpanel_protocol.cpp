// The register image, the configuration report and the reading of a frame.
#include <string>

#include "app/calibpanel.h"
#include "core/decimal.h"

namespace {

int TextAsInt(const wxTextCtrl* field) { return ParseDecimalInt(field->GetValue().utf8_string()); }

}  // namespace

void calibpanel::UpdateRegisters() {
    m_registers.COLSTART = m_choiceStartCol->GetSelection() + 1;
    m_registers.ROWSTART = m_choiceStartRow->GetSelection() + 1;
    m_registers.COLEND = m_choiceEndCol->GetSelection() + 1;
    m_registers.ROWEND = m_choiceEndRow->GetSelection() + 1;
    m_registers.WAITCOL = TextAsInt(m_textWaitCol);
    m_registers.WAITROW = TextAsInt(m_textWaitRow);
    m_registers.PWRI = m_choicePwri->GetSelection();
    m_registers.SINF = m_sliderSinf->GetValue();
    m_registers.SINA = m_sliderSina->GetValue();
    m_registers.PCO = m_sliderPco->GetValue();
    m_registers.DACREF = m_sliderDacref->GetValue();
    m_registers.GCO = m_sliderGco->GetValue();
    m_registers.updateRate = m_sliderUpdateRate->GetValue();
    m_registers.thresh = TextAsInt(m_textThreshold);
    m_registers.stretch = TextAsInt(m_textStretch);
    m_registers.filt = TextAsInt(m_textFilter);
}

void calibpanel::HandleTransportResult(int result) {
    if (result == ERROR_DEVICE_NOT_CONNECTED) OnConnect(m_commandEvent);
}

void calibpanel::SendConfiguration(int run) {
    UpdateRegisters();
    EncodeConfiguration(m_registers, run, m_outReport);
    HandleTransportResult(m_hid->WriteReport(m_outReport.data(), kReportSize));
}

bool calibpanel::ReadFrame() {
    InputReport& first = m_inReports[0];
    first[1] = kStatusNotFrameStart;
    for (int skipped = 0; !IsFrameStart(first); ++skipped) {
        if (skipped > kMaxSkippedReports) return false;
        const int result = m_hid->ReadReport(first.data(), kReportSize);
        HandleTransportResult(result);
        if (result != 0) return false;
    }
    for (int report = 1; report < ReportsPerFrame(m_registers); ++report) {
        const int result = m_hid->ReadReport(m_inReports[report].data(), kReportSize);
        HandleTransportResult(result);
        if (result != 0) return false;
    }
    UnpackFrame(m_inReports, m_registers, m_rawValues);
    return true;
}
