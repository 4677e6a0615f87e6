// Record (File menu and toolbar toggle) and Open Recording with its Playback window, in the main
// window on the simulated board.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include "contrast.h"
#include "controller_fixture.h"
#include "recording/capture_file.h"
#include "ui/ids.h"

namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

// Takes frames measured on the simulated board through a whole round trip: recorded to a CSV file,
// read back, replayed in the Playback window and compared by value. The fixture makes a temporary
// folder for the files and stands in for the file dialog, answering with a preset choice and
// keeping the requests for inspection. The second test writes a long recording itself and checks
// the Playback window's label for width and contrast.
class RecordPlaybackTest : public ControllerTest {
protected:
    // The base fixture runs first because the panel used here comes from it. The process id in the
    // folder name keeps test programs running side by side apart. The chooser reads the answer
    // when it is called, so a test sets it before the command that asks for a file.
    void SetUp() override {
        ControllerTest::SetUp();
        directory = fs::temp_directory_path() / ("tq3620-record-" + std::to_string(getpid()));
        fs::create_directories(directory);
        panel->SetFileChooser([this](const FileRequest& request) {
            requests.push_back(request);
            return answer;
        });
        panel->Show();
    }
    void TearDown() override {
        ControllerTest::TearDown();
        fs::remove_all(directory);
    }

    wxString StatusField(int field) const { return panel->m_statusBar->GetStatusText(field); }
    // Needs the toolbar toggle and the menu item both checked, so one lagging behind the other
    // gives false.
    bool RecordShownChecked() const {
        return panel->m_toolBar->GetToolState(ID_TOOL_RECORD) && panel->GetMenuBar()->IsChecked(RecordMenuId());
    }
    int RecordMenuId() const { return panel->GetMenuBar()->FindMenuItem("File", "Record..."); }

    fs::path directory;
    FileChoice answer;
    std::vector<FileRequest> requests;
};

TEST_F(RecordPlaybackTest, RecordTogglesAFileOfEveryFrameThatPlaysBackStepByStep) {
    // Each frame gets a value of its own, 300, 320 and so on up to 400, so the value on display
    // later tells which frame is playing.
    for (int k = 0; k < 6; ++k) values->frames.push_back(ScriptedValues::Filled(300 + 20 * k));
    Connect();
    const std::string path = (directory / "made.csv").string();
    answer = {wxID_OK, wxString(path)};
    Command(&calibpanel::OnRecord);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    EXPECT_TRUE(RecordShownChecked());
    Command(&calibpanel::OnContinuous);
    for (int cycle = 0; cycle < 6; ++cycle) panel->RunMeasurementCycle();
    EXPECT_THAT(StatusField(0).utf8_string(), StartsWith("Recording: 6 frames, "));
    Command(&calibpanel::OnStop);
    Command(&calibpanel::OnRecord);
    EXPECT_FALSE(RecordShownChecked());
    EXPECT_EQ(StatusField(0), "TQ3620 Interface Board connected via USB");

    std::string message;
    const std::optional<Recording> recording = ReadCaptureFile(path, message);
    ASSERT_TRUE(recording) << message;
    ASSERT_EQ(recording->frames.size(), 6u);

    ASSERT_TRUE(panel->OpenRecording(wxString(path)));
    ASSERT_NE(panel->Playback(), nullptr);
    EXPECT_TRUE(panel->Playback()->IsShown());
    EXPECT_EQ(StatusField(0), "Replaying made.csv");
    // Pausing before the seek keeps playback from running on past the first frame.
    panel->Controller().PausePlayback(true);
    panel->Controller().SeekPlayback(0);
    // Read before any cycle has run after the seek, so that the frame the seek delivers is counted
    // as well.
    const std::uint64_t played = panel->Controller().Playback()->FramesPlayed();
    // Gives the frame up to three cycles to arrive; the bound turns a missing frame into a failed
    // check instead of an endless loop.
    for (int cycle = 0; cycle < 3 && panel->Controller().Snapshot().raw[4][4] != 300; ++cycle) panel->RunMeasurementCycle();
    EXPECT_EQ(panel->Controller().Snapshot().raw[4][4], 300);
    wxCommandEvent click;
    for (int k = 1; k < 6; ++k) {
        SCOPED_TRACE(k);
        panel->Playback()->OnStep(click);
        // The label is checked before a cycle runs, so it must follow the step itself. It counts
        // from one: k = 1 shows "frame 2 of 6" and the value 320.
        EXPECT_NE(wxWindow::FindWindowByLabel(wxString::Format("frame %d of 6", k + 1), panel->Playback()), nullptr);
        for (int cycle = 0; cycle < 3 && panel->Controller().Snapshot().raw[4][4] != 300 + 20 * k; ++cycle) {
            panel->RunMeasurementCycle();
        }
        EXPECT_EQ(panel->Controller().Snapshot().raw[4][4], 300 + 20 * k);
    }
    // One frame a step, and none more: the seek's and the five steps'.
    EXPECT_EQ(panel->Controller().Playback()->FramesPlayed(), played + 6);
    // The close handler is called directly, and the wait allows for the window going away only
    // once events have run.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW);
    panel->Playback()->OnClose(close);
    ASSERT_TRUE(WaitFor([&] { return panel->Playback() == nullptr; }));
    EXPECT_EQ(panel->Controller().Playback(), nullptr);
    // The board as it was before the playback: connected, not measuring.
    panel->ShowOutput();
    EXPECT_TRUE(panel->Controller().State().connected);
    EXPECT_EQ(StatusField(0), "TQ3620 Interface Board connected via USB");
}

// The Playback window's texts stand out from its background in the theme (run again in a dark
// one), and nothing is cut off.
TEST_F(RecordPlaybackTest, PlaybackWindowIsReadable) {
    const std::string path = (directory / "shown.csv").string();
    {
        // The block ends before the file is opened for playback. Its locals go in reverse order:
        // the writer first, while its stream still exists, then the stream, which flushes and
        // closes the file.
        CaptureHeader header;
        std::ofstream out(path);
        const std::unique_ptr<CaptureWriter> writer = MakeCaptureWriter(CaptureFormat::Csv, out);
        writer->WriteHeader(header);
        for (int k = 0; k < 1234; ++k) {
            CaptureFrame frame;
            frame.frame = static_cast<std::uint64_t>(k);
            frame.timeMicros = 2000 * k;
            writer->WriteFrame(frame);
        }
    }
    ASSERT_TRUE(panel->OpenRecording(wxString(path)));
    PlaybackBar& bar = *panel->Playback();
    panel->Controller().PausePlayback(true);
    // Positions count from zero, so 1232 appears as frame 1233. Four-digit numbers make the label
    // long enough to show whether it is cut off.
    panel->Controller().SeekPlayback(1232);
    bar.ShowPosition();
    ASSERT_TRUE(WaitFor([&] { return bar.IsShownOnScreen(); }));
    wxStaticText* position = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByLabel("frame 1233 of 1234", &bar));
    ASSERT_NE(position, nullptr);
    EXPECT_GE(position->GetSize().x, position->GetTextExtent(position->GetLabel()).x);
    EXPECT_GE(bar.GetClientSize().x, bar.GetBestSize().x - 1);
    EXPECT_GE(ContrastRatio(position->GetForegroundColour(), position->GetParent()->GetBackgroundColour()), 4.5);
    PumpEvents();

    if (const char* shots = std::getenv("TQ_SCREENSHOT_DIR")) {
        wxClientDC dc(&bar);
        const wxSize size = bar.GetClientSize();
        wxBitmap bitmap(size);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
        // The bitmap has to be released from the memory DC before it is converted.
        memory.SelectObject(wxNullBitmap);
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
        const char* theme = std::getenv("GTK_THEME");
        // A GTK_THEME that is set and not empty gives playback_dark.png, otherwise
        // playback_light.png, so runs in both themes keep their pictures.
        bitmap.ConvertToImage().SaveFile(wxString(shots) + "/playback_" + (theme != nullptr && *theme != 0 ? "dark" : "light") + ".png",
                                         wxBITMAP_TYPE_PNG);
    }
    panel->CloseRecording();
}

}  // namespace
