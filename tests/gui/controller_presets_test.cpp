// Save Preset and Load Preset in the window: the file dialogs, the overwrite question, the
// controls showing a loaded preset, and the windows and message boxes its instructions open.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "controller_fixture.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

namespace {

namespace fs = std::filesystem;

// The exact text that saving a freshly built panel gives, so the order of the lines and the last
// newline count in the comparison. Tests that need instructions append them to this text, which
// works because it ends with a newline.
const char* const kInitialPreset =
    "Value_COLSTART=1\nValue_ROWSTART=1\nValue_COLEND=10\nValue_ROWEND=10\nValue_SINF=7\nValue_SINA=63\n"
    "Value_PCO=151\nValue_DACREF=2\nValue_GCO=2\nthresh=0\nstretch=1\nfilt=1\npaddle=0\n";

// Binary mode keeps the line ends as they are stored. A file that cannot be opened gives an empty
// string and no exception, so it shows up as a failed comparison.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so the file is flushed and closed before this returns, and the load
// or permission change that follows sees all of it. Existing content is replaced.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Puts a recording function in place of the file dialogs: each request is kept in order and gets
// the current answer, which stays the same until the test sets another one.
class PresetTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folder. Leftovers under the same name are removed first, so a test may count the
        // files it finds.
        directory = fs::temp_directory_path() / ("tq3620-presets-" + std::to_string(getpid()) + "-" +
                                                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
        // The answer is read when the dialog is asked for, not here, so a test can change it
        // between two commands. The function refers to this fixture and must not be called after
        // the fixture is gone.
        panel->SetFileChooser([this](const FileRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    // The panel goes first, so that no window is still using the folder when it is deleted.
    void TearDown() override {
        ControllerTest::TearDown();
        fs::remove_all(directory);
    }

    // Only builds the path; the file need not exist.
    wxString PathOf(const char* name) const { return wxString((directory / name).string()); }
    void Choose(const wxString& path) { answer = {wxID_OK, path}; }

    fs::path directory;
    FileChoice answer;
    // Requests that were answered with Cancel are kept here too.
    std::vector<FileRequest> requests;
};

TEST_F(PresetTest, SaveCommandProposesADatedNameAndStoresThePath) {
    const wxString path = PathOf("chosen.txt");
    Choose(path);
    Command(&calibpanel::OnSavePreset);
    ASSERT_EQ(requests.size(), 1u);
    // The whole name must match: eight digits, an underscore and six digits between the prefix and
    // the extension.
    EXPECT_TRUE(std::regex_match(requests[0].defaultFile.utf8_string(),
                                 std::regex(R"(ConfigurationData_\d{8}_\d{6}\.txt)")))
        << requests[0].defaultFile;
    EXPECT_EQ(requests[0].message, "Save Configuration Data");
    EXPECT_EQ(requests[0].defaultDir, ".");
    EXPECT_EQ(requests[0].wildcard, "*.txt");
    // Without wxFD_OVERWRITE_PROMPT the dialog itself does not ask about an existing file; the
    // controller asks with its own message box.
    EXPECT_EQ(requests[0].style, wxFD_SAVE);
    EXPECT_EQ(panel->PresetPath(), path);
    EXPECT_EQ(ReadText(path.utf8_string()), kInitialPreset);
}

// The edited field shows that a cancelled load does not reset the controls, and the empty folder
// that a cancelled save writes nothing.
TEST_F(PresetTest, CancellingEitherDialogChangesNothing) {
    answer = {wxID_CANCEL, wxString()};
    panel->m_textSina->SetValue("20");
    Command(&calibpanel::OnSavePreset);
    Command(&calibpanel::OnLoadPreset);
    EXPECT_EQ(panel->PresetPath(), "");
    EXPECT_TRUE(fs::is_empty(directory));
    EXPECT_EQ(panel->m_textSina->GetValue(), "20");
}

TEST_F(PresetTest, OverwritingAsksFirstAndNoKeepsTheFile) {
    const wxString path = PathOf("existing.txt");
    WriteText(path.utf8_string(), "thresh=9\n");
    Choose(path);
    // Describe only labels the expectation in a failure report. It does not check the text of the
    // box; ExpectMessage does that.
    wxTEST_DIALOG(Command(&calibpanel::OnSavePreset),
                  wxExpectModal<wxMessageDialog>(wxNO).Describe("File already exists. Overwrite file:"));
    EXPECT_EQ(ReadText(path.utf8_string()), "thresh=9\n");

    wxTEST_DIALOG(Command(&calibpanel::OnSavePreset),
                  wxExpectModal<wxMessageDialog>(wxYES).Describe("File already exists. Overwrite file:"));
    // The panel's threshold is 0, so finding this line shows that the old value 9 was replaced.
    EXPECT_NE(ReadText(path.utf8_string()).find("thresh=0\n"), std::string::npos);
}

// Runs a block as an unprivileged user, so that file permissions apply also when the tests run
// as root.
class AsUnprivilegedUser {
public:
    static constexpr uid_t kUser = 65534;
    AsUnprivilegedUser() {
        // Real and effective user change, but the saved user id stays 0. That is what lets the
        // destructor switch back. For a user other than root nothing is switched.
        if (getuid() == 0) m_switched = setresuid(kUser, kUser, 0) == 0;
    }
    ~AsUnprivilegedUser() {
        // If root's rights do not come back, every later test would run as the wrong user, so the
        // whole run ends here.
        if (m_switched && setresuid(0, 0, 0) != 0) std::abort();
    }

private:
    bool m_switched = false;
};

// Answers the message box with OK after checking its text.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    explicit ExpectMessage(wxString message) : m_message(std::move(message)) {}

protected:
    // Runs in place of showing the box, and its result is what ShowModal returns. The check is not
    // fatal, so the code under test goes on even when the text differs.
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), m_message);
        return wxID_OK;
    }

private:
    wxString m_message;
};

// Existing files the user may not both read and write, in a folder the user may write: saving
// over one never changes it, whether the question before overwriting catches it (no write
// permission) or the save itself (no read permission, so its other lines cannot be kept).
TEST_F(PresetTest, AFileTheUserMayNotReadOrWriteIsReportedAndLeftAlone) {
    const struct {
        const char* name;
        fs::perms permissions;
    } cases[] = {
        {"read-only.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
        {"write-only.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write},
        {"no-access.txt", fs::perms::none},
    };
    // Everyone may create and delete files in the folder, so a refusal can come only from the
    // permissions of the file itself, and a temporary file could really appear there.
    fs::permissions(directory, fs::perms::all);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = PathOf(c.name);
        // Written before the permissions are narrowed, as they could stop this write too.
        WriteText(path.utf8_string(), "thresh=9\n");
        fs::permissions(path.utf8_string(), c.permissions);
        Choose(path);
        {
            // Covers just the two saves. The block ends before the file is read back, since
            // reading one without permissions needs root's rights again.
            AsUnprivilegedUser user;
            // The two boxes are expected in this order: the question, answered with Yes, then the
            // report of the failure.
            wxTEST_DIALOG(Command(&calibpanel::OnSavePreset),
                          wxExpectModal<wxMessageDialog>(wxYES).Describe("File already exists. Overwrite file:"),
                          ExpectMessage("Could not write file:\n" + path));
            EXPECT_FALSE(panel->SavePreset(path)) << "also when asked without the dialog";
        }
        EXPECT_EQ(ReadText(path.utf8_string()), "thresh=9\n");
        EXPECT_EQ(fs::status(path.utf8_string()).permissions(), c.permissions);
    }
    // One entry per case, so three. std::ssize gives a signed count that compares cleanly with the
    // signed distance.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), std::ssize(cases))
        << "no temporary file is left behind";
}

TEST_F(PresetTest, LoadOpensInTheFolderOfTheLastPresetWithItsName) {
    const wxString path = PathOf("last.txt");
    Choose(path);
    // Saving is what stores the path here; nothing has been loaded yet.
    Command(&calibpanel::OnSavePreset);
    // A cancelled dialog forgets nothing.
    answer = {wxID_CANCEL, wxString()};
    Command(&calibpanel::OnLoadPreset);
    Command(&calibpanel::OnLoadPreset);
    ASSERT_EQ(requests.size(), 3u);
    // Request 0 is the save; 1 and 2 are the two loads. The second load shows that cancelling the
    // first left folder and name in place.
    for (size_t i = 1; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].message, "Load Preset Data");
        EXPECT_EQ(requests[i].defaultDir, wxString(directory.string()));
        EXPECT_EQ(requests[i].defaultFile, "last.txt");
        EXPECT_EQ(requests[i].style, wxFD_OPEN);
    }
    EXPECT_EQ(panel->PresetPath(), path);

    // The toolkit's dialog takes the request as it is (a wx assert would fail the test).
    const std::unique_ptr<wxFileDialog> dialog = MakeFileDialog(requests.back());
    EXPECT_EQ(dialog->GetDirectory(), wxString(directory.string()));
    EXPECT_EQ(dialog->GetFilename(), "last.txt");
}

// No path is stored yet, so the request has the working folder and an empty name, and a dialog
// must still be constructible from that.
TEST_F(PresetTest, TheFirstLoadOpensInTheWorkingFolder) {
    answer = {wxID_CANCEL, wxString()};
    Command(&calibpanel::OnLoadPreset);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].defaultDir, ".");
    EXPECT_EQ(requests[0].defaultFile, "");
    MakeFileDialog(requests[0]);
}

TEST_F(PresetTest, ARoundTripRestoresThePresetSettingsAndKeepsTheOthers) {
    // Selections count from 0, while the rows and columns in a preset run from 1 to 10.
    panel->m_choiceStartCol->SetSelection(2);
    panel->m_choiceStartRow->SetSelection(1);
    panel->m_choiceEndCol->SetSelection(4);
    panel->m_choiceEndRow->SetSelection(3);
    panel->m_textSinf->SetValue("5");
    panel->m_textSina->SetValue("20");
    panel->m_textPco->SetValue("1024");
    panel->m_textDacref->SetValue("15");
    panel->m_textGco->SetValue("7");
    // The register holds 0 for this, because the threshold is limited to 0..1023.
    panel->m_textThreshold->SetValue("-3");
    panel->m_textStretch->SetValue("4");
    panel->m_textFilter->SetValue("8");
    const wxString path = PathOf("roundtrip.txt");
    ASSERT_TRUE(panel->SavePreset(path));
    // A copy, to be compared with the registers of a second panel.
    const RegisterSet saved = panel->Controller().Registers();

    // A second panel starts with its own controls, so matching values can come only from the file.
    // The four settings changed next are not part of a preset and must survive the load.
    TestPanel* fresh = new TestPanel(nullptr, bus, EngineThreading::Manual);
    fresh->m_choicePwri->SetSelection(0);
    fresh->m_textWaitRow->SetValue("9");
    fresh->m_textWaitCol->SetValue("8");
    // Setting a slider from code sends no event; the register gets 300 when the load brings the
    // registers up to date with the controls.
    fresh->m_sliderUpdateRate->SetValue(300);
    fresh->LoadPreset(path);
    RegisterSet expected = saved;
    expected.PWRI = 0;
    expected.WAITROW = 9;
    expected.WAITCOL = 8;
    expected.updateRate = 300;
    EXPECT_EQ(fresh->Controller().Registers(), expected);
    EXPECT_EQ(fresh->m_textPco->GetValue(), "1024");
    EXPECT_EQ(fresh->m_sliderPco->GetValue(), 1024);
    EXPECT_EQ(fresh->m_choiceStartCol->GetSelection(), 2);
    // TearDown destroys only the fixture's panel, so this one is destroyed here. The window is
    // deleted later, when events are next handled.
    fresh->Destroy();
}

// The controls keep what they showed, and the message box says why.
TEST_F(PresetTest, AFileThatIsNoPresetChangesNothingAndSaysSo) {
    // Values other than the defaults, so that a reset to defaults would be noticed.
    panel->m_choiceEndRow->SetSelection(2);
    panel->m_textSina->SetValue("11");
    panel->m_textFilter->SetValue("6");
    // SetSelection sends no event. Without this call the registers could still change during the
    // load, merely by catching up with the choice.
    panel->UpdateRegisters();
    const RegisterSet before = panel->Controller().Registers();
    const wxString path = PathOf("missing.txt");
    wxTEST_DIALOG(panel->LoadPreset(path),
                  ExpectMessage("Could not read file:\n" + path + "\nthere is no such file.\nNo setting was changed."));
    EXPECT_EQ(panel->Controller().Registers(), before);
    EXPECT_EQ(panel->m_textSina->GetValue(), "11");
    EXPECT_EQ(panel->m_textFilter->GetValue(), "6");
    EXPECT_EQ(panel->m_choiceEndRow->GetSelection(), 2);
}

// A number outside its range is kept in the text field but limited for the slider and the
// register: SINA shows 100 and uses 63, GCO shows -2 with its slider at 0. The choices can show
// only 1 to 10, so 0 becomes 1, 99 becomes 10 and -4 becomes 1. The threshold does not fit an int
// and ends at the largest one, of which the processing uses 1023.
TEST_F(PresetTest, LoadingToleratesBlanksUnknownKeysGarbageAndOutOfRangeValues) {
    const wxString path = PathOf("odd.txt");
    WriteText(path.utf8_string(),
              "  Value_SINA  =  100  \n"
              "unknown=17\n"
              "this line means nothing\n"
              "Value_COLSTART=0\n"
              "Value_COLEND=99\n"
              "Value_ROWEND=-4\n"
              "Value_PCO=12abc\n"
              "thresh=99999999999\n"
              "stretch=$TQ3620_TEST_NUMBER\n"
              "Value_GCO=-2\n");
    // If the variable were expanded, Stretch would show 5 instead of 1. It is unset again before
    // the checks, so it does not reach other tests.
    wxSetEnv("TQ3620_TEST_NUMBER", "5");
    // Loaded all the same, then the lines that set nothing named in one message.
    wxTEST_DIALOG(panel->LoadPreset(path),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the lines that set nothing"));
    wxUnsetEnv("TQ3620_TEST_NUMBER");
    EXPECT_EQ(panel->m_textSina->GetValue(), "100");
    EXPECT_EQ(panel->m_sliderSina->GetValue(), 63);
    EXPECT_EQ(panel->m_textGco->GetValue(), "-2");
    EXPECT_EQ(panel->m_sliderGco->GetValue(), 0);
    EXPECT_EQ(panel->m_textPco->GetValue(), "151") << "not a whole integer: the default";
    EXPECT_EQ(panel->m_textThreshold->GetValue(), "2147483647");
    EXPECT_EQ(panel->m_textStretch->GetValue(), "1") << "values are taken literally";
    const RegisterSet& r = panel->Controller().Registers();
    EXPECT_EQ(r.SINA, 63);
    EXPECT_EQ(r.COLSTART, 1);
    EXPECT_EQ(r.COLEND, 10);
    EXPECT_EQ(r.ROWEND, 1);
    EXPECT_EQ(r.thresh, 1023) << "the processing uses Threshold limited to its range";
    EXPECT_TRUE(panel->m_textThreshold->UseBgCol()) << "and the field says so";
}

// The command reaches the controller: the preset's instructions run, the window opens the grid
// and the status bar shows the connection and the new baseline.
TEST_F(PresetTest, ALoadedPresetConnectsCalibratesOpensTheGridAndMeasures) {
    const wxString path = PathOf("auto.txt");
    WriteText(path.utf8_string(), std::string(kInitialPreset) + "calibrate=1\nOpenWindow=2\nAutoconnect=1\n");
    values->last = ScriptedValues::Filled(480);
    Choose(path);
    Command(&calibpanel::OnLoadPreset);
    EXPECT_EQ(panel->PresetPath(), path);
    EXPECT_TRUE(panel->Displays().ValueGrid().IsShown());
    EXPECT_FALSE(panel->Displays().ValueTable().IsShown());
    EXPECT_TRUE(panel->m_menuItemConnect->IsChecked());
    EXPECT_EQ(StatusField(0), "TQ3620 Interface Board connected via USB");
    EXPECT_EQ(StatusField(2), "calibration finished: new baseline in use");
    EXPECT_EQ(panel->Controller().State().mode, MeasurementMode::Continuous);
    Command(&calibpanel::OnStop);
}

// The board is already connected when the preset asks for a connection, and the window must open
// all the same.
TEST_F(PresetTest, OpenWindowOneShowsTheTable) {
    Connect();
    const wxString path = PathOf("table.txt");
    WriteText(path.utf8_string(), std::string(kInitialPreset) + "OpenWindow=1\nAutoconnect=1\n");
    panel->LoadPreset(path);
    EXPECT_TRUE(panel->Displays().ValueTable().IsShown());
    EXPECT_FALSE(panel->Displays().ValueGrid().IsShown());
    Command(&calibpanel::OnStop);
}

// One message box, and the grid the preset asks for opens all the same.
TEST_F(PresetTest, InstructionsWithoutABoardShowTheAlarmOnce) {
    // Must come before the load, so that the instructions find no board. A second message box
    // would be unexpected and fail the test.
    board->Unplug();
    const wxString path = PathOf("noboard.txt");
    WriteText(path.utf8_string(), std::string(kInitialPreset) + "calibrate=1\nOpenWindow=2\nAutoconnect=1\n");
    wxTEST_DIALOG(panel->LoadPreset(path), ExpectMessage("Please connect TQ3620 Interface Board !!!!"));
    EXPECT_TRUE(panel->Displays().ValueGrid().IsShown());
    EXPECT_EQ(StatusField(0), "TQ3620 Interface Board disconnected");
}

}  // namespace
