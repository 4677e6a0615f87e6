// Images of the display windows: what WindowImage reads, the PNG files SaveWindowImage writes, and
// File > Export Image.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/testing.h>

#include "controller_fixture.h"
#include "engine/frame_history.h"
#include "gui_test_support.h"
#include "screen_pixels.h"
#include "views/bargraph.h"
#include "views/display_pacer.h"
#include "views/draw.h"
#include "views/noise_map.h"
#include "views/strip_chart.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"
#include "views/window_image.h"

namespace {

// Builds the windows from known data, captures them with WindowImage or SaveWindowImage, and
// compares the result pixel by pixel with a reading of the screen. Ramp and FillHistory supply the
// data, Agreement scores two images, and TempFolder and LoadPng handle the files written. The
// later tests drive the export command through the main panel, with the file chooser and the modal
// dialogs answered by the test itself. What the screen shows lags behind the calls, so most checks
// of it poll through WaitFor, and windows are destroyed or hidden before the next one is shown.
ValueMatrix Ramp() {
    ValueMatrix m;
    for (int row = 0; row < kMatrixSize; ++row)
        for (int col = 0; col < kMatrixSize; ++col) m[row][col] = 450 + 10 * row + 7 * col;
    return m;
}

// Frames whose cells differ in noise, so that the map shows colours and numbers.
void FillHistory(FrameHistory& history) {
    // Raw values alternate between even and odd frames, so a cell swings by row + col: cell (0, 0)
    // stays at 500, while cell (2, 3) goes 500, 505, 500 and so on. The display values stay at 600
    // throughout.
    for (int f = 0; f < 6; ++f) {
        MeasuredFrame frame;
        frame.generation = 1;
        for (int row = 0; row < kMatrixSize; ++row)
            for (int col = 0; col < kMatrixSize; ++col) frame.raw[row][col] = 500 + (f % 2) * (row + col);
        for (auto& row : frame.display) row.fill(600);
        history.Add(frame);
    }
}

// The share of pixels in which two images of one size agree within a few steps per channel;
// smoothed edges may come out a little differently on the screen than in memory.
double Agreement(const wxImage& a, const wxImage& b) {
    // An unreadable image or a size mismatch scores 0 rather than failing, so a caller polling in
    // WaitFor simply tries again.
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return 0.0;
    long same = 0;
    const long pixels = static_cast<long>(a.GetWidth()) * a.GetHeight();
    const unsigned char* pa = a.GetData();
    const unsigned char* pb = b.GetData();
    // wxImage data is packed as three bytes per pixel, red, green and blue. A pixel counts only if
    // each channel differs by 40 or less: 200 against 240 agrees, 200 against 241 does not.
    for (long i = 0; i < pixels; ++i) {
        if (std::abs(pa[3 * i] - pb[3 * i]) <= 40 && std::abs(pa[3 * i + 1] - pb[3 * i + 1]) <= 40 &&
            std::abs(pa[3 * i + 2] - pb[3 * i + 2]) <= 40) {
            ++same;
        }
    }
    return static_cast<double>(same) / static_cast<double>(pixels);
}

// A new directory under /tmp that lives as long as the object. It removes only the files whose
// names were asked for through File, so a test must register every file the code under test may
// write.
class TempFolder {
public:
    TempFolder() {
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters
        // in place.
        char name[] = "/tmp/window_image_test_XXXXXX";
        m_path = mkdtemp(name);
    }
    ~TempFolder() {
        // The files go first, since a directory can be removed only when it is empty. Removing a
        // name that was never written fails without effect.
        for (const std::string& file : m_files) std::remove(file.c_str());
        std::remove(m_path.c_str());
    }
    // Only builds the path and notes it for removal; nothing is created on disk.
    wxString File(const std::string& name) {
        m_files.push_back(m_path + "/" + name);
        return wxString::FromUTF8(m_files.back());
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

// Gives back an image whose IsOk is false when the file is missing, without asking wxImage to load
// it.
wxImage LoadPng(const wxString& path) {
    wxImage image;
    if (!wxFileName::FileExists(path)) return image;
    image.LoadFile(path, wxBITMAP_TYPE_PNG);
    return image;
}

// Every kind of display window, each shown alone in the top left corner of the screen with
// something to show: the PNG has the window's client size and the pixels the screen shows.
TEST(WindowImage, PngHasTheWindowsClientSizeAndThePixelsTheScreenShows) {
    FrameHistory history;
    FillHistory(history);
    const struct {
        const char* name;
        // The frames have no parent, so whoever calls make must Destroy the result.
        std::function<wxFrame*()> make;
    } windows[] = {
        {"value grid",
         [] {
             auto* grid = new valuegrid(nullptr);
             grid->UpdateGrid(10, 10, 1, 1, Ramp());
             return grid;
         }},
        {"touch panel",
         [] {
             auto* panel = new draw(nullptr);
             ValueMatrix touched = Ramp();
             // The ramp holds 450 + 40 + 42 = 532 in this cell, so 100 makes it stand out from its
             // neighbours.
             touched[4][6] = 100;
             panel->UpdateTouch(10, 10, 1, 1, touched);
             return panel;
         }},
        {"value table",
         [] {
             auto* table = new valuetable(nullptr);
             table->UpdateValues(10, 10, 1, 1, Ramp());
             return table;
         }},
        {"bar graph",
         [] {
             auto* graph = new bargraph(nullptr, 3);
             graph->UpdateColumn(3, 10, Ramp());
             return graph;
         }},
        {"noise map",
         [&history] {
             // The history is captured by reference and read here, so it is declared before the
             // table of windows and outlives them.
             auto* map = new noise_map(nullptr);
             map->ReadFrom(history);
             map->FramesMeasured();
             return map;
         }},
        {"strip chart",
         [&history] {
             auto* chart = new stripchart(nullptr);
             chart->ReadFrom(history);
             chart->AddTrace(2, 3);
             chart->AddTrace(7, 7);
             chart->FramesMeasured();
             return chart;
         }},
    };
    TempFolder folder;
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        wxFrame* window = w.make();
        window->Move(0, 0);
        window->Show(true);
        DisplayPacer::FlushNow();
        // Once the screen has caught up, it shows what the image holds.
        wxImage image;
        // Each try takes a new image and stores it outside the lambda, so the size check below
        // looks at the image of the last try. The 0.99 lets one pixel in a hundred differ.
        EXPECT_TRUE(WaitFor([&] {
            image = WindowImage(*window);
            return Agreement(image, ScreenPixels(*window)) >= 0.99;
        })) << Agreement(image, ScreenPixels(*window));
        EXPECT_EQ(image.GetSize(), window->GetClientSize());

        const wxString path = folder.File(std::string(w.name) + ".png");
        wxString error;
        // Stops the test on failure, because the checks below need the file.
        ASSERT_TRUE(SaveWindowImage(*window, path, &error)) << error;
        const wxImage saved = LoadPng(path);
        EXPECT_EQ(saved.GetSize(), window->GetClientSize());
        EXPECT_GE(Agreement(saved, ScreenPixels(*window)), 0.99);
        // Destroying a top-level window is deferred, so the events are pumped to let it go before
        // the next window takes the same corner.
        window->Destroy();
        PumpEvents();
    }
}

// A window partly covered by another still exports its own pixels, not the other window's.
TEST(WindowImage, ACoveredWindowExportsItsOwnPixels) {
    FrameHistory history;
    FillHistory(history);
    auto* map = new noise_map(nullptr);
    map->ReadFrom(history);
    map->FramesMeasured();
    auto* grid = new valuegrid(nullptr);
    grid->UpdateGrid(10, 10, 1, 1, Ramp());
    const wxColour red(255, 0, 0);
    auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", wxPoint(120, 160), wxSize(300, 300));
    cover->SetBackgroundColour(red);
    // The casts give the list one element type. Both windows exist already, but each is shown only
    // in its own round.
    for (wxFrame* covered : {static_cast<wxFrame*>(map), static_cast<wxFrame*>(grid)}) {
        SCOPED_TRACE(covered->GetTitle().utf8_string());
        covered->Move(0, 0);
        covered->Show(true);
        DisplayPacer::FlushNow();
        // The window has to be on the screen before the cover is raised, so that the cover ends up
        // on top.
        ASSERT_TRUE(WaitFor([&] { return ScreenPixels(*covered).IsOk(); }));
        cover->Show(true);
        cover->Raise();
        ASSERT_TRUE(WaitFor([&] { return ScreenPixel(ScreenPixels(*cover), 150, 150) == red; }));
        // The covered area of the window, in its client coordinates.
        const wxPoint under = covered->ScreenToClient(cover->ClientToScreen(wxPoint(150, 150)));
        // Proves that the cover really hides this point. Without it the test could pass with the
        // two windows side by side.
        ASSERT_EQ(ScreenPixel(ScreenPixels(*covered), under.x, under.y), red) << "the cover lies over the window";

        // Taken while the cover is still up; the comparison below waits until the cover is hidden
        // and the window's own pixels are back on the screen.
        const wxImage image = WindowImage(*covered);
        ASSERT_TRUE(image.IsOk());
        // What the window shows once nothing covers it, in the area the cover took.
        cover->Show(false);
        // A 200 by 200 square centred on the tested point, which is 50 to 250 in the cover's
        // client coordinates. With the point at (270, 310) it starts at (170, 210).
        const wxRect area(under.x - 100, under.y - 100, 200, 200);
        EXPECT_TRUE(WaitFor([&] { return Agreement(image.GetSubImage(area), ScreenPixels(*covered).GetSubImage(area)) >= 0.99; }))
            << Agreement(image.GetSubImage(area), ScreenPixels(*covered).GetSubImage(area));
        covered->Show(false);
        PumpEvents();
    }
    cover->Destroy();
    map->Destroy();
    grid->Destroy();
    PumpEvents();
}

TEST(WindowImage, SaveReportsAHiddenWindowOrAFileItCannotWriteAndLeavesNothingBehind) {
    // Never shown up to the first save, which must therefore fail, give a message and write no
    // file.
    auto* grid = new valuegrid(nullptr);
    TempFolder folder;
    const wxString path = folder.File("hidden.png");
    wxString error;
    EXPECT_FALSE(SaveWindowImage(*grid, path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(wxFileName::FileExists(path));

    grid->Show(true);
    ASSERT_TRUE(WaitFor([&] { return grid->IsShownOnScreen(); }));
    // The folder in this path is never created, so the file cannot be opened for writing although
    // the window is now shown.
    const wxString missing = folder.File("no such folder") + "/grid.png";
    // Cleared so that the message of the first failure cannot satisfy the check of the second.
    error.clear();
    EXPECT_FALSE(SaveWindowImage(*grid, missing, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(wxFileName::FileExists(missing));
    grid->Destroy();
    PumpEvents();
}

// Answers the window choice with the window of the given title, and notes the titles offered.
class ExpectWindowChoice : public wxExpectModalBase<wxSingleChoiceDialog, ExpectWindowChoice> {
public:
    // The two references are filled while the dialog is up, so the caller's variables must outlive
    // the Export call.
    ExpectWindowChoice(const wxString& choose, wxArrayString& offered, int& preselected)
        : m_choose(choose), m_offered(offered), m_preselected(preselected) {}

protected:
    // Runs in place of the user when the dialog opens. The method is const, yet it can report its
    // findings because they go through references.
    int OnInvoked(wxSingleChoiceDialog* dialog) const override {
        wxListBox* list = nullptr;
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* box = dynamic_cast<wxListBox*>(child)) list = box;
        }
        // Cancels when there is no list, and likewise below when the wanted title is not offered,
        // so a test can cancel by asking for a title that does not exist.
        if (list == nullptr) return wxID_CANCEL;
        m_offered = list->GetStrings();
        // Read before SetSelection changes it, so it is the choice the dialog opened with.
        m_preselected = dialog->GetSelection();
        const int index = m_offered.Index(m_choose);
        if (index == wxNOT_FOUND) return wxID_CANCEL;
        dialog->SetSelection(index);
        return wxID_OK;
    }

private:
    wxString m_choose;
    wxArrayString& m_offered;
    int& m_preselected;
};

// Replaces the file chooser with one that records each request and returns the answer field, so no
// file dialog opens. A test sets answer before calling Export and reads requests afterwards.
class ExportImageTest : public ControllerTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the next statement uses panel.
        ControllerTest::SetUp();
        panel->SetFileChooser([this](const FileRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }

    void Export() { Command(&calibpanel::OnExportImage); }

    std::vector<FileRequest> requests;
    FileChoice answer;
    TempFolder folder;
};

TEST_F(ExportImageTest, WithoutAShownWindowSaysSoAndAsksForNoFile) {
    // The macro fails the test if the message does not appear while Export runs.
    wxTEST_DIALOG(Export(), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("no window shown"));
    EXPECT_TRUE(requests.empty());
}

TEST_F(ExportImageTest, TheOneShownWindowGoesToThePngFileChosenWithItsExtensionAdded) {
    Command(&calibpanel::OnNoiseMap);
    noise_map& map = panel->Displays().NoiseMap();
    ASSERT_TRUE(WaitFor([&] { return map.IsShownOnScreen(); }));
    const wxString chosen = folder.File("map");
    // Registers the name with the added extension for removal; the chosen name alone would leave
    // map.png behind and keep the folder from being removed.
    folder.File("map.png");
    answer = {wxID_OK, chosen};
    // Called without an expected dialog: with one window shown there is nothing to choose.
    Export();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].defaultFile.StartsWith("NoiseMap_"));
    EXPECT_TRUE(requests[0].defaultFile.EndsWith(".png"));
    EXPECT_EQ(requests[0].style & wxFD_SAVE, wxFD_SAVE);
    EXPECT_FALSE(wxFileName::FileExists(chosen));
    EXPECT_EQ(LoadPng(chosen + ".png").GetSize(), map.GetClientSize());
}

TEST_F(ExportImageTest, AsksWhichShownWindowOfferingTheLastActiveOneFirst) {
    Command(&calibpanel::OnValueGrid);
    Command(&calibpanel::OnNoiseMap);
    valuegrid& grid = panel->Displays().ValueGrid();
    ASSERT_TRUE(WaitFor([&] { return grid.IsShownOnScreen() && panel->Displays().NoiseMap().IsShownOnScreen(); }));
    // The user worked in the value grid last.
    wxActivateEvent activated(wxEVT_ACTIVATE, true, grid.GetId());
    // The event carries the grid as its source, as a real activation would. ProcessEvent runs the
    // handlers before it returns, so no wait is needed.
    activated.SetEventObject(&grid);
    grid.GetEventHandler()->ProcessEvent(activated);

    const wxString path = folder.File("grid.png");
    answer = {wxID_OK, path};
    wxArrayString offered;
    // Starts at -1 so that a dialog that was never answered cannot pass for a preselection of 0.
    int preselected = -1;
    wxTEST_DIALOG(Export(), ExpectWindowChoice("Value Grid", offered, preselected));
    EXPECT_EQ(offered, wxArrayString(2, std::vector<wxString>{"Value Grid", "Noise Map"}.data()));
    EXPECT_EQ(preselected, 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].defaultFile.StartsWith("ValueGrid_"));
    const wxImage saved = LoadPng(path);
    EXPECT_EQ(saved.GetSize(), grid.GetClientSize());

    // Cancelling the choice asks for no file.
    requests.clear();
    wxTEST_DIALOG(Export(), ExpectWindowChoice("no such window", offered, preselected));
    EXPECT_TRUE(requests.empty());
}

TEST_F(ExportImageTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
    Command(&calibpanel::OnNoiseMap);
    ASSERT_TRUE(WaitFor([&] { return panel->Displays().NoiseMap().IsShownOnScreen(); }));
    const wxString path = folder.File("existing.png");
    {
        // The inner block closes the file before the export runs, leaving exactly three bytes on
        // disk.
        wxFile file(path, wxFile::write);
        file.Write("old");
    }
    answer = {wxID_OK, path};
    wxTEST_DIALOG(Export(), wxExpectModal<wxMessageDialog>(wxNO).Describe("overwrite?"));
    // Still the three bytes of "old", so answering no left the file alone.
    EXPECT_EQ(wxFileName::GetSize(path), 3u);
    wxTEST_DIALOG(Export(), wxExpectModal<wxMessageDialog>(wxYES).Describe("overwrite?"));
    // The old text could not load as a PNG, so a matching size shows that the file was replaced.
    EXPECT_EQ(LoadPng(path).GetSize(), panel->Displays().NoiseMap().GetClientSize());
}

}  // namespace
