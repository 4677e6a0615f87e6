// The status bar: the calibration commands shown in it, and every text fitting its field.
#include <wx/msgdlg.h>

#include "controller_fixture.h"

namespace {

class ExpectText : public wxExpectModalBase<wxMessageDialog, ExpectText> {
public:
    explicit ExpectText(wxString message) : m_message(std::move(message)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), m_message);
        EXPECT_EQ(dialog->GetTitle(), "Calibration");
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxICON_WARNING);
        return wxID_OK;
    }

private:
    wxString m_message;
};

// The commands reach the controller; the status bar shows the baseline in use, and a calibration
// that failed says why in its own message box.
TEST_F(ControllerTest, CalibrateAndClearCalibrationShowTheBaselineInUse) {
    values->last = ScriptedValues::Filled(600);
    Connect();
    Command(&calibpanel::OnCalibration);
    EXPECT_EQ(StatusField(2), "calibration finished: new baseline in use");
    Command(&calibpanel::OnClearCalibration);
    EXPECT_EQ(StatusField(2), "no baseline in use");

    board->UnplugBeforeRead(3);
    wxTEST_DIALOG(Command(&calibpanel::OnCalibration),
                  ExpectText("Calibration failed after 0 of 20 frames: the TQ3620 Interface Board was "
                             "disconnected.\nThe previous baseline is kept."));
    EXPECT_EQ(StatusField(2), "calibration stopped: no baseline in use");
    EXPECT_EQ(StatusField(0), "TQ3620 Interface Board disconnected");
}

// Every text the controller puts into the status bar fits its field in the window's size.
TEST_F(ControllerTest, StatusTextsAreNotCut) {
    panel->Show(true);
    ASSERT_TRUE(WaitFor([&] { return panel->IsShownOnScreen(); }));
    const struct {
        int field;
        const char* text;
    } texts[] = {
        {0, "Press Connect (the plug) to reach the board"},
        {0, "TQ3620 Interface Board connected via USB"},
        {0, "TQ3620 Interface Board disconnected"},
        {0, "Replaying capture-2024-01-31.csv"},
        {1, "empty scan range: Start is after End"},
        {1, "no frame came from the board"},
        {1, "calibrating: 20 of 20 frames"},
        {2, "calibration finished: new baseline in use"},
        {2, "calibration stopped: old baseline in use"},
        {2, "calibration stopped: no baseline in use"},
        {2, "panel touched during calibration"},
    };
    wxStatusBar* bar = panel->m_statusBar;
    for (const auto& t : texts) {
        wxRect rect;
        ASSERT_TRUE(bar->GetFieldRect(t.field, rect));
        EXPECT_LE(bar->GetTextExtent(t.text).x, rect.width - 2 * bar->GetBorderX()) << t.text;
    }
}

}  // namespace
