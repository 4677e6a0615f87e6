// A modal dialog that a test does not expect fails that test at once instead of waiting for a
// click that never comes (a dialog really shown would hold the test until ctest's time-out).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

namespace {

struct Outcome {
    int answer = 0;
    int failures = 0;
};

template <typename Show>
Outcome Intercepted(Show show) {
    testing::TestPartResultArray results;
    Outcome outcome;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        outcome.answer = show();
    }
    for (int i = 0; i < results.size(); ++i) {
        if (results.GetTestPartResult(i).failed()) ++outcome.failures;
    }
    return outcome;
}

TEST(UnexpectedDialog, FailsTheTestAndIsAnsweredWithCancelWithoutBeingShown) {
    const Outcome alone = Intercepted([] { return wxMessageBox("Please connect", "alarm", wxICON_ERROR); });
    EXPECT_EQ(alone.answer, wxCANCEL);
    EXPECT_EQ(alone.failures, 1);

    // wxTEST_DIALOG expecting another dialog reports the mismatch, and the box is not shown either.
    const Outcome mismatched = Intercepted([] {
        int answer = 0;
        wxTEST_DIALOG(answer = wxMessageBox("Overwrite?", "Save", wxYES_NO), wxExpectModal<wxFileDialog>("x.txt"));
        return answer;
    });
    EXPECT_EQ(mismatched.answer, wxCANCEL);
    EXPECT_GE(mismatched.failures, 1);
}

TEST(UnexpectedDialog, AnExpectedDialogStillGetsItsScriptedAnswer) {
    int answer = 0;
    wxTEST_DIALOG(answer = wxMessageBox("Overwrite?", "Save", wxYES_NO), wxExpectModal<wxMessageDialog>(wxNO));
    EXPECT_EQ(answer, wxNO);
}

}  // namespace
