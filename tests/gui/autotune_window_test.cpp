// The Auto-tune window on the main window of a seeded, unpaced simulated board whose engine runs
// on its own thread: defaults, a sweep with progress, the sortable table, Apply and Save as Preset,
// Cancel, the touch prompt for a real board, and its chart in the theme.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <wx/file.h>

#include <fstream>
#include <sstream>

#include "contrast.h"
#include "controller/status_texts.h"
#include "controller_fixture.h"
#include "recording/capture_file.h"
#include "dialogs/touch_prompt.h"
#include "sim/sweep_touch/held_finger_touch.h"
#include "sim/touch_model.h"
#include "ui/ids.h"
#include "views/window_placement.h"
// Last: the X headers define None, a name the simulated board uses too.
#include "screen_pixels.h"
#undef None

namespace {

using namespace std::chrono_literals;

// A full finger on cell (4, 4) of the model while touched.
class AutoTuneWindowTest : public testing::Test {
protected:
    void SetUp() override {
        bus->AddDevice(std::make_shared<SimInterfaceBoard>(model, BoardPacing::None));
        panel = new TestPanel(nullptr, bus, EngineThreading::OwnThread);
        panel->SetFileChooser([this](const FileRequest&) { return FileChoice{wxID_OK, presetPath}; });
        if (fingerOnModel) panel->SetSweepTouch([this](TouchSource*) { return std::make_unique<HeldFingerTouch>(model, Finger{4.0, 4.0, 1.0}); });
        // As in the demo: the simulated finger follows the answers at the window's prompt.
        if (!fingerOnModel) {
            panel->SetSweepTouch([this](TouchSource* prompt) {
                return std::make_unique<HeldFingerTouch>(model, Finger{4.0, 4.0, 1.0}, prompt);
            });
        }
        // As the application opens its main window.
        panel->ShowAtTopLeftOfWorkArea();
        wxCommandEvent connect;
        panel->OnConnect(connect);
        ASSERT_TRUE(WaitFor([this] { panel->ShowOutput(); return panel->Controller().State().connected; }));
        // Where a window manager's own placement has been put right.
        ASSERT_TRUE(WaitFor([this] { return panel->GetPosition() == WorkAreaOf(nullptr).GetTopLeft(); }));
        wxCommandEvent open;
        panel->OnAutoTune(open);
        window = panel->AutoTuneWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsShown());
    }

    void TearDown() override {
        if (panel != nullptr) panel->Destroy();
        PumpEvents();
        if (!presetPath.empty()) wxRemoveFile(presetPath);
    }

    template <typename T>
    T* Find(const char* name) const {
        return dynamic_cast<T*>(wxWindow::FindWindowByName(name, window));
    }

    void Click(const char* name) {
        auto* button = Find<wxButton>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->IsEnabled()) << name;
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    void ClickHeader(int column) {
        wxListEvent event(wxEVT_LIST_COL_CLICK, Results()->GetId());
        event.m_col = column;
        event.SetEventObject(Results());
        Results()->ProcessWindowEvent(event);
    }

    wxListCtrl* Results() const { return Find<wxListCtrl>("results"); }

    // The column's texts, top to bottom.
    std::vector<wxString> Column(int column) const {
        std::vector<wxString> texts;
        for (long row = 0; row < Results()->GetItemCount(); ++row) texts.push_back(Results()->GetItemText(row, column));
        return texts;
    }

    // Runs the ranges with the frames per step and waits for the end.
    void RunSweep(const wxString& ranges, int frames) {
        Find<wxTextCtrl>("ranges")->ChangeValue(ranges);
        Find<wxSpinCtrl>("frames_per_step")->SetValue(frames);
        Click("run");
        ASSERT_TRUE(window->Running());
        ASSERT_TRUE(WaitFor([this] { return !window->Running() && window->Outcome().has_value(); }, 60s));
    }

    bool fingerOnModel = true;
    std::shared_ptr<TouchMatrixModel> model = std::make_shared<TouchMatrixModel>(11);
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    TestPanel* panel = nullptr;
    dialog_autotune* window = nullptr;
    wxString presetPath = wxFileName::CreateTempFileName("tuned");
};

TEST_F(AutoTuneWindowTest, ShowsGoodDefaultsAndTheDefinitions) {
    EXPECT_EQ(Find<wxTextCtrl>("ranges")->GetValue(), "SINF=0:7,GCO=0:7");
    EXPECT_EQ(Find<wxTextCtrl>("least_rate")->GetValue(), "50");
    EXPECT_EQ(Find<wxSpinCtrl>("frames_per_step")->GetValue(), 64);
    EXPECT_TRUE(Find<wxButton>("run")->IsEnabled());
    EXPECT_FALSE(Find<wxButton>("cancel")->IsEnabled());
    EXPECT_FALSE(Find<wxButton>("apply")->IsEnabled());
    const wxString definitions = Find<wxTextCtrl>("definitions")->GetValue();
    wxString flat = definitions;
    flat.Replace("\n", " ");
    for (const char* part : {"peak-to-peak noise", "ranked by the worst cell's SNR", "read 0 or 1023", "WAITROW before each row",
                             "half a count more of peak-to-peak noise"}) {
        EXPECT_NE(flat.Find(part), wxNOT_FOUND) << part;
    }
    EXPECT_TRUE(definitions.StartsWith("Automatic search: auto-tune in stages")) << definitions;
    EXPECT_NE(flat.Find("no other setting measured twice"), wxNOT_FOUND);
}

// A sweep of three gains: the model saturates from GCO 4 on, so GCO 3 is best; the table sorts
// by a clicked column; Apply and Save as Preset take the chosen row.
TEST_F(AutoTuneWindowTest, RunsFillsASortableTableAndAppliesAndSavesTheChosenRow) {
    RunSweep("GCO=2:4", 16);
    auto* gauge = Find<wxGauge>("progress");
    EXPECT_EQ(gauge->GetValue(), 3);
    EXPECT_EQ(gauge->GetRange(), 3);
    EXPECT_EQ(Find<wxStaticText>("progress_text")->GetLabel(), "3 of 3 settings measured");
    ASSERT_EQ(Results()->GetItemCount(), 3);
    ASSERT_EQ(Results()->GetColumnCount(), 9);
    wxListItem heading;
    Results()->GetColumn(1, heading);
    EXPECT_EQ(heading.GetText(), "GCO");
    Results()->GetColumn(7, heading);
    EXPECT_EQ(heading.GetText(), "SNR +/-");
    for (const wxString& text : Column(7)) EXPECT_GT(wxAtof(text), 0.0) << "the worst SNR's uncertainty is shown";
    // Ranked first: the best eligible, then the other eligible, then the saturated one.
    EXPECT_EQ(Column(1), (std::vector<wxString>{"3", "2", "4"}));
    EXPECT_EQ(Column(0)[0], "2 (best)");
    EXPECT_EQ(Column(3)[2] != "0", true) << "GCO 4 saturates";

    ClickHeader(1);
    EXPECT_EQ(Column(1), (std::vector<wxString>{"4", "3", "2"}));
    ClickHeader(1);
    EXPECT_EQ(Column(1), (std::vector<wxString>{"2", "3", "4"}));
    ClickHeader(2);  // worst SNR, largest first
    std::vector<double> worst;
    for (const wxString& text : Column(2)) worst.push_back(wxAtof(text));
    EXPECT_TRUE(std::is_sorted(worst.rbegin(), worst.rend()));

    // GCO 2 chosen and applied: the main window's slider and the controller agree.
    ClickHeader(1);
    ClickHeader(1);
    ASSERT_EQ(Column(1)[0], "2");
    Results()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Click("apply");
    EXPECT_EQ(panel->m_sliderGco->GetValue(), 2);
    EXPECT_EQ(panel->m_textGco->GetValue(), "2");
    EXPECT_EQ(panel->Controller().Registers().GCO, 2);

    Results()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Click("save_preset");
    const PresetReading reading = ReadPreset(presetPath.utf8_string());
    ASSERT_EQ(reading.outcome, PresetReading::Outcome::Loaded);
    RegisterSet saved = reading.preset.registers;
    ApplyPresetTiming(reading.preset, saved);
    const RegisterSet& chosen = window->Outcome()->sweep.steps[window->RowOrder()[1]].registers;
    EXPECT_EQ(saved.GCO, 3);
    EXPECT_EQ(saved, chosen);
    EXPECT_EQ(reading.preset.waitCol, chosen.WAITCOL);
    EXPECT_EQ(reading.preset.pwri, chosen.PWRI);
}

TEST_F(AutoTuneWindowTest, CancelKeepsTheSettingsMeasuredSoFarMarkedAsEndedEarly) {
    Find<wxTextCtrl>("ranges")->ChangeValue("GCO=0:7");
    Find<wxSpinCtrl>("frames_per_step")->SetValue(64);
    Click("run");
    ASSERT_TRUE(WaitFor([this] { return Find<wxGauge>("progress")->GetValue() >= 1; }, 60s));
    // The main window stays usable meanwhile: its settings wait for the sweep's end.
    panel->m_sliderSina->SetValue(30);
    wxScrollEvent scroll(wxEVT_SCROLL_CHANGED, ID_SINA);
    panel->OnScroll(scroll);
    Click("cancel");
    ASSERT_TRUE(WaitFor([this] { return !window->Running(); }, 60s));
    ASSERT_TRUE(window->Outcome());
    EXPECT_EQ(window->Outcome()->sweep.end, SweepEnd::Cancelled);
    const std::size_t measured = window->Outcome()->sweep.steps.size();
    EXPECT_GE(measured, 1u);
    EXPECT_LT(measured, 8u);
    EXPECT_EQ(Results()->GetItemCount(), static_cast<int>(measured));
    EXPECT_NE(Find<wxStaticText>("progress_text")->GetLabel().Find("ended early: cancelled"), wxNOT_FOUND);
    EXPECT_TRUE(Find<wxButton>("apply")->IsEnabled());
    EXPECT_EQ(panel->Controller().Registers().SINA, 30);
}

// The rows come as the settings are measured, not only when the run ends.
TEST_F(AutoTuneWindowTest, RowsAppearAsTheSettingsAreMeasured) {
    Find<wxTextCtrl>("ranges")->ChangeValue("GCO=0:7");
    Find<wxSpinCtrl>("frames_per_step")->SetValue(64);
    Click("run");
    ASSERT_TRUE(WaitFor([this] { return Results()->GetItemCount() >= 2; }, 60s));
    EXPECT_TRUE(window->Running()) << "two rows shown while the sweep goes on";
    // In the order measured while running: the first row is GCO 0.
    EXPECT_EQ(Column(1)[0], "0");
    EXPECT_EQ(Column(1)[1], "1");
    Click("cancel");
    ASSERT_TRUE(WaitFor([this] { return !window->Running(); }, 60s));
}

// Headings and texts whole at the window's default size: each column at least as wide as its
// heading and its widest text, the table reaching every column (it scrolls sideways when the
// window is narrower), and the line under the buttons long enough for the longest reason a
// sweep ends.
TEST_F(AutoTuneWindowTest, EveryColumnAndTheReasonASweepEndedAreReadableWholeAtTheDefaultSize) {
    RunSweep("SINF=6:7,GCO=3:4", 8);
    wxListCtrl* results = Results();
    ASSERT_EQ(results->GetColumnCount(), 10);
    for (int column = 0; column < results->GetColumnCount(); ++column) {
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        results->GetColumn(column, heading);
        SCOPED_TRACE(heading.GetText().utf8_string());
        int widest = results->GetTextExtent(heading.GetText()).x;
        for (long row = 0; row < results->GetItemCount(); ++row)
            widest = std::max(widest, results->GetTextExtent(results->GetItemText(row, column)).x);
        EXPECT_GE(results->GetColumnWidth(column), widest);
    }
    wxListItem last;
    last.SetMask(wxLIST_MASK_TEXT);
    results->GetColumn(results->GetColumnCount() - 1, last);
    EXPECT_EQ(last.GetText(), "Drift");
    std::vector<wxString> headings;
    for (int column = 0; column < results->GetColumnCount(); ++column) {
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        results->GetColumn(column, heading);
        headings.push_back(heading.GetText());
    }
    // What ranks a setting stands beside its worst SNR.
    EXPECT_EQ(headings, (std::vector<wxString>{"#", "SINF", "GCO", "Worst SNR", "Saturated", "Rate (frames/s)", "Signal",
                                               "Median SNR", "SNR +/-", "Drift"}));

    auto* progress = Find<wxStaticText>("progress_text");
    const wxString longest = "140 of 140 settings measured, ended early: board-gone, none meets the rate unsaturated";
    EXPECT_GE(progress->GetSize().x, progress->GetTextExtent(longest).x) << "the reason a sweep ended is not cut";
}

// Made as small as it may be (as beside the main window on a 1366 x 768 screen): every control
// shows whole inside the window, none over another, and a long message wraps onto the lines the
// progress has, none cut.
TEST_F(AutoTuneWindowTest, AtItsLeastSizeEveryControlAndTheWrappedProgressAreReadable) {
    window->SetSize(window->GetMinSize());
    window->Layout();
    PumpEvents();
    // Beside a main window at the left of a 1366 x 768 screen with a 24-pixel panel, its frame
    // included where a window manager draws one.
    EXPECT_LE(window->GetMinSize().x, 460);
    EXPECT_LE(window->GetMinSize().y, 744);
    const wxRect client(wxPoint(0, 0), window->GetClientSize());
    std::vector<wxRect> shown;
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown()) continue;
        SCOPED_TRACE(child->GetName().utf8_string());
        const wxRect rect = child->GetRect();
        EXPECT_TRUE(client.Contains(rect)) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
        for (const wxRect& other : shown) EXPECT_FALSE(rect.Intersects(other));
        shown.push_back(rect);
        // The fields in the box of settings, inside it.
        if (dynamic_cast<wxStaticBox*>(child) == nullptr) continue;
        for (wxWindow* field : child->GetChildren()) {
            SCOPED_TRACE(field->GetName().utf8_string());
            EXPECT_TRUE(wxRect(wxPoint(0, 0), child->GetClientSize()).Contains(field->GetRect()));
        }
    }

    Find<wxTextCtrl>("ranges")->ChangeValue("XYZ=1:2");
    Click("run");
    auto* progress = Find<wxStaticText>("progress_text");
    const wxString told = "The ranges: unknown register 'XYZ=1:2' (SINF, SINA, PCO, DACREF, GCO, PWRI, WAITROW or WAITCOL)";
    ASSERT_GT(progress->GetTextExtent(told).x, progress->GetClientSize().x) << "the message needs wrapping here";
    wxString label = progress->GetLabel();
    const wxArrayString lines = wxSplit(label, '\n');
    label.Replace("\n", " ");
    EXPECT_EQ(label.utf8_string(), told.utf8_string());
    EXPECT_LE(static_cast<int>(lines.size()) * progress->GetCharHeight(), progress->GetClientSize().y) << "lines cut";
    for (const wxString& line : lines) EXPECT_LE(progress->GetTextExtent(line).x, progress->GetClientSize().x) << line;
}

// The chart's scale is set by the settings ranked first; a saturated or too slow one lies apart.
TEST(AutoTuneChartScale, IsSetByTheEligibleSettings) {
    const auto step = [](double worst, double median, int saturated, bool meetsRate) {
        SweepStep s;
        s.worstSnr = worst;
        s.medianSnr = median;
        s.saturatedCells = saturated;
        s.meetsRate = meetsRate;
        return s;
    };
    EXPECT_EQ(ChartScaleTop({step(12, 30, 0, true), step(123, 200, 4, true), step(90, 150, 0, false)}), 30.0);
    EXPECT_EQ(ChartScaleTop({step(123, 200, 4, true), step(90, 150, 0, false)}), 200.0) << "none eligible: all";
    EXPECT_EQ(ChartScaleTop({}), 1.0);
    EXPECT_EQ(ChartScaleTop({step(0.2, 0.5, 0, true)}), 1.0);
}

// Escape closes the window, as its Close button does; pressed for real.
TEST_F(AutoTuneWindowTest, EscapeClosesTheWindowByKeyboard) {
    window->Raise();
    Find<wxButton>("run")->SetFocus();
    ASSERT_TRUE(WaitFor([this] { return Find<wxButton>("run")->HasFocus(); }));
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitFor([this] { return !window->IsShown(); }));
}

// Opened beside the main window where the screen has room, else clear of its controls; never
// over them.
TEST_F(AutoTuneWindowTest, OpensClearOfTheMainWindowsControls) {
    const wxRect screen = WorkAreaOf(panel);
    const wxRect place = window->GetRect();
    EXPECT_TRUE(screen.Contains(place)) << place.x << "," << place.y << " " << place.width << "x" << place.height;
    for (const wxRect& control : ControlRects(*panel)) EXPECT_FALSE(place.Intersects(control));
    if (screen.GetRight() - panel->GetRect().GetRight() >= window->GetSize().x + 8) {
        EXPECT_GT(place.x, panel->GetRect().GetRight()) << "beside the main window where there is room";
    }
}

class AutoTunePromptTest : public AutoTuneWindowTest {
protected:
    AutoTunePromptTest() { fingerOnModel = false; }

    // The prompt once it shows a text that starts so.
    wxDialog* Prompt(const wxString& start) {
        wxDialog* found = nullptr;
        WaitFor([&] {
            for (wxWindow* top : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<wxDialog*>(top);
                if (dialog == nullptr || !dialog->IsShown() || dialog->GetTitle() != "Touch for the signal") continue;
                for (wxWindow* child : dialog->GetChildren()) {
                    auto* label = dynamic_cast<wxStaticText*>(child);
                    if (label != nullptr && label->GetLabel().StartsWith(start)) found = dialog;
                }
            }
            return found != nullptr;
        }, 30s);
        return found;
    }

    void Answer(wxDialog* prompt, int id) {
        wxWindow* button = prompt->FindWindow(id);
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    // Starts a sweep of two gains and waits for the prompt to touch.
    wxDialog* RunUntilTheTouchIsAskedFor() {
        Find<wxTextCtrl>("ranges")->ChangeValue("GCO=2:3");
        Find<wxSpinCtrl>("frames_per_step")->SetValue(8);
        Click("run");
        return Prompt("Touch and hold cell 4,4 (row, column) for about ");
    }
};

// Without a simulated finger the window asks the user once to touch and hold, naming the cell and
// the time, and once to lift, for the whole sweep.
TEST_F(AutoTunePromptTest, AsksOnceForTheTouchAndOnceForTheLift) {
    wxDialog* prompt = RunUntilTheTouchIsAskedFor();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, wxID_OK);
    prompt = Prompt(TouchPrompt::kLiftText);
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, wxID_OK);
    EXPECT_FALSE(prompt->IsShown()) << "the answer puts the prompt away";
    ASSERT_TRUE(WaitFor([this] { return !window->Running() && window->Outcome(); }, 60s));
    EXPECT_EQ(window->Outcome()->sweep.steps.size(), 2u);
    EXPECT_EQ(window->Outcome()->sweep.end, SweepEnd::Complete);
    EXPECT_EQ(window->Outcome()->touchAsks, 2u);
}

TEST_F(AutoTunePromptTest, RefusedTheSweepEndsWithoutASignal) {
    wxDialog* prompt = RunUntilTheTouchIsAskedFor();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, wxID_CANCEL);
    ASSERT_TRUE(WaitFor([this] { return !window->Running() && window->Outcome(); }, 60s));
    EXPECT_TRUE(window->Outcome()->sweep.steps.empty());
    EXPECT_EQ(window->Outcome()->sweep.end, SweepEnd::NoTouch);
}

// The window's Cancel, and the main window's Stop, Connect and Open Recording, end the pending
// prompt and the sweep within a second.
TEST_F(AutoTunePromptTest, CancelStopConnectAndOpenRecordingEndAPendingPromptWithinASecond) {
    const wxString recording = wxFileName::CreateTempFileName("tuned_recording") + ".csv";
    {
        CaptureHeader header;
        header.program = "tq3620-capture 1.1.0";
        header.board = "simulated board";
        std::ostringstream out;
        const std::unique_ptr<CaptureWriter> writer = MakeCaptureWriter(CaptureFormat::Csv, out);
        writer->WriteHeader(header);
        CaptureFrame frame;
        writer->WriteFrame(frame);
        writer->WriteEnd(CaptureEnd{1, {}, "complete"});
        std::ofstream(recording.utf8_string()) << out.str();
    }
    const struct {
        const char* name;
        std::function<void()> command;
    } commands[] = {
        {"Cancel", [this] { Click("cancel"); }},
        {"Stop", [this] { wxCommandEvent stop; panel->OnStop(stop); }},
        {"Connect", [this] { wxCommandEvent connect; panel->OnConnect(connect); }},
        {"Open Recording", [this, &recording] { panel->OpenRecording(recording); }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        if (!panel->Controller().State().connected) {
            wxCommandEvent connect;
            panel->OnConnect(connect);
            ASSERT_TRUE(WaitFor([this] { panel->ShowOutput(); return panel->Controller().State().connected; }));
        }
        ASSERT_NE(RunUntilTheTouchIsAskedFor(), nullptr);
        const auto before = std::chrono::steady_clock::now();
        command.command();
        ASSERT_TRUE(WaitFor([this] { return !window->Running() && !window->Prompt()->PromptWindow()->IsShown(); }, 1s));
        EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
        ASSERT_TRUE(WaitFor([this] { return window->Outcome().has_value(); }));
        EXPECT_EQ(window->Outcome()->sweep.end, SweepEnd::Cancelled);
        EXPECT_TRUE(Find<wxButton>("run")->IsEnabled());
        panel->CloseRecording();
    }
    wxRemoveFile(recording);
}

// Closing the main window while the prompt waits: the application goes within a second.
TEST_F(AutoTunePromptTest, ClosingTheMainWindowEndsAPendingPromptWithinASecond) {
    ASSERT_NE(RunUntilTheTouchIsAskedFor(), nullptr);
    wxWeakRef<wxWindow> main(panel);
    const auto before = std::chrono::steady_clock::now();
    panel->Close(true);
    ASSERT_TRUE(WaitFor([&main] { return !main; }, 1s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    panel = nullptr;
}

// The window's limits are the command line's: one frame a step has no noise to rank by.
TEST_F(AutoTuneWindowTest, TakesAtLeastTwoFramesAStep) {
    auto* frames = Find<wxSpinCtrl>("frames_per_step");
    EXPECT_EQ(frames->GetMin(), static_cast<int>(SweepConfig::kMinFramesPerStep));
    EXPECT_EQ(frames->GetMin(), 2);
    frames->SetValue(1);
    EXPECT_EQ(frames->GetValue(), 2);
    RunSweep("GCO=2:3", 1);
    for (const SweepStep& step : window->Outcome()->sweep.steps) EXPECT_EQ(step.untouchedFrames, 2u);
}

// Apply keeps the settings from before for Undo Apply; Export for Firmware writes the chosen
// row as a C header.
TEST_F(AutoTuneWindowTest, UndoApplyAndExportForFirmware) {
    const RegisterSet before = panel->Controller().Registers();
    EXPECT_FALSE(Find<wxButton>("undo_apply")->IsEnabled());
    EXPECT_FALSE(Find<wxButton>("export_firmware")->IsEnabled());
    RunSweep("GCO=0:1", 8);
    Results()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    const RegisterSet chosen = window->Outcome()->sweep.steps[window->RowOrder()[0]].registers;
    Click("apply");
    EXPECT_EQ(panel->Controller().Registers(), chosen);
    EXPECT_NE(panel->Controller().State().statusFields[2], status_text::kBaselineOtherSettings) << "no baseline, nothing to warn of";
    Click("undo_apply");
    EXPECT_EQ(panel->Controller().Registers(), before);
    EXPECT_EQ(panel->m_sliderGco->GetValue(), before.GCO);
    EXPECT_FALSE(Find<wxButton>("undo_apply")->IsEnabled());

    Click("export_firmware");
    wxString header;
    ASSERT_TRUE(wxFile(presetPath).ReadAll(&header));
    EXPECT_NE(header.Find(wxString::Format("#define TQ3620_GCO       %5d", chosen.GCO)), wxNOT_FOUND) << header;
    EXPECT_NE(header.Find("tq3620_config_report[TQ3620_CONFIG_REPORT_SIZE]"), wxNOT_FOUND);
}

// Runs in the light theme and again in a dark one: the chart's lines and text stand out.
TEST_F(AutoTuneWindowTest, ChartIsReadableInTheTheme) {
    RunSweep("GCO=0:3", 8);
    wxWindow* chart = Find<wxWindow>("chart");
    chart->Refresh();
    chart->Update();
    wxImage pixels;
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    int standingOut = 0;
    ASSERT_TRUE(WaitFor([&] {
        pixels = ScreenPixels(*chart);
        standingOut = 0;
        if (!pixels.IsOk() || ScreenPixel(pixels, 1, 1) != background) return false;
        for (int y = 0; y < pixels.GetHeight(); ++y) {
            for (int x = 0; x < pixels.GetWidth(); ++x) {
                if (ContrastRatio(ScreenPixel(pixels, x, y), background) >= 3.0) ++standingOut;
            }
        }
        return standingOut > 300;
    })) << "pixels standing out: " << standingOut;
    EXPECT_GE(ContrastRatio(Find<wxTextCtrl>("definitions")->GetForegroundColour(), Find<wxTextCtrl>("definitions")->GetBackgroundColour()), 4.5);
}

}  // namespace
