// What the status bar tells: how to begin, which baseline is in use, an empty scan range, the
// link's name; and the calibration's hooks for the demo and for a touched panel.
#include <vector>

#include <wx/msgdlg.h>

#include "controller_fixture.h"
#include "core/baseline.h"

namespace {

using ::testing::ElementsAre;

class ExpectText : public wxExpectModalBase<wxMessageDialog, ExpectText> {
public:
    explicit ExpectText(wxString message) : m_message(std::move(message)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), m_message);
        EXPECT_EQ(dialog->GetTitle(), "Calibration");
        return wxID_OK;
    }

private:
    wxString m_message;
};

TEST_F(ControllerTest, TheThirdFieldTellsWhichBaselineIsInUse) {
    values->last = ScriptedValues::Filled(600);
    Connect();
    Command(&calibpanel::OnCalibration);
    EXPECT_EQ(StatusField(2), "calibration finished: new baseline in use");
    Command(&calibpanel::OnClearCalibration);
    EXPECT_EQ(StatusField(2), "no baseline in use");

    // A calibration that ends early keeps what was in use before it.
    board->UnplugBeforeRead(3);
    wxTEST_DIALOG(Command(&calibpanel::OnCalibration), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(StatusField(2), "calibration stopped: no baseline in use");
    board->PlugIn();
    Connect();
    Command(&calibpanel::OnCalibration);
    board->UnplugBeforeRead(3);
    wxTEST_DIALOG(Command(&calibpanel::OnCalibration), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(StatusField(2), "calibration stopped: old baseline in use");
}

TEST_F(ControllerTest, AnEmptyScanRangeIsToldInsteadOfTheCounter) {
    values->last = ScriptedValues::Filled(600);
    Connect();
    const struct {
        wxChoice* TestPanel::*first;
        wxChoice* TestPanel::*last;
    } ranges[] = {
        {&TestPanel::m_choiceStartCol, &TestPanel::m_choiceEndCol},
        {&TestPanel::m_choiceStartRow, &TestPanel::m_choiceEndRow},
    };
    for (const auto& range : ranges) {
        (panel->*range.first)->SetSelection(6);
        (panel->*range.last)->SetSelection(2);
        wxCommandEvent choice(wxEVT_CHOICE);
        panel->OnChoice(choice);
        EXPECT_EQ(StatusField(1), "empty scan range: Start is after End") << "at once";
        Command(&calibpanel::OnContinuous);
        Tick();
        Tick();
        EXPECT_EQ(StatusField(1), "empty scan range: Start is after End") << "while measuring";
        Command(&calibpanel::OnStop);
        (panel->*range.first)->SetSelection(0);
        (panel->*range.last)->SetSelection(9);
        panel->OnChoice(choice);
        EXPECT_EQ(StatusField(1), "stopped");
    }
}

TEST_F(ControllerTest, TheConnectedLinkCanBeNamed) {
    panel->Controller().SetConnectedText("Replaying capture.csv");
    EXPECT_EQ(StatusField(0), "Press Connect (the plug) to reach the board");
    Connect();
    EXPECT_EQ(StatusField(0), "Replaying capture.csv");
    Command(&calibpanel::OnConnect);
    EXPECT_EQ(StatusField(0), "TQ3620 Interface Board disconnected");
}

// The demo keeps its fingers off the panel while told a calibration runs.
TEST_F(ControllerTest, TheCalibrationWatcherIsToldOfEachCalibrationThatReachesTheBoard) {
    std::vector<bool> told;
    panel->Controller().SetCalibrationWatcher([&](bool calibrating) {
        // The board has measured nothing of the calibration when it begins, everything when it ends.
        EXPECT_EQ(board->FramesSent(), calibrating ? 0 : kCalibrationPasses);
        told.push_back(calibrating);
    });
    wxTEST_DIALOG(Command(&calibpanel::OnCalibration), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("alarm"));
    EXPECT_TRUE(told.empty()) << "not connected: nothing began";

    values->last = ScriptedValues::Filled(600);
    Connect();
    Command(&calibpanel::OnCalibration);
    EXPECT_THAT(told, ElementsAre(true, false));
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
