// The demo program: the application with a simulated Interface Board plugged in, whose touch
// matrix the user can touch in the "Simulated Touch Matrix" window. With --replay FILE it starts
// by playing a capture back as File > Open Recording does.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include "app/calibpanel.h"
#include "app/tq3620_main.h"
#include "sim/gui/sim_touch_window.h"
#include "sim/interface_board.h"
#include "sim/sweep_touch/held_finger_touch.h"
#include "sim/sim_bus.h"
#include "sim/touch_model.h"

namespace {

// Room between the main window and the touch window.
constexpr int kWindowGap = 8;
constexpr const char* kProgram = "tq3620-eval-demo";
constexpr const char* kUsage = "usage: tq3620-eval-demo [--replay FILE] [--interference]";
constexpr const char* kHelp = R"(Usage: tq3620-eval-demo [--replay FILE] [--interference]
The TQ3620 evaluation application with a simulated Interface Board plugged in. Drag the mouse
in the "Simulated Touch Matrix" window to place a finger (left button) and a second one (right
button); left alone, the simulated board moves fingers by itself.

      --replay FILE   play a capture back as File > Open Recording does, frame for frame at
                      the recorded pace, pausing after the last frame
      --interference  switch on the simulated interference source (also in the touch window)
  -h, --help          show this help and exit

Exit status: 0 when the application ends normally or after --help, 2 on wrong usage.
)";
constexpr int kExitUsage = 2;

// The command line as read before the toolkit starts, so that --help and wrong usage need no
// display. Arguments that are not the demo's are left for the toolkit, which takes its own; the
// application refuses what is left.
struct DemoOptions {
    std::optional<std::string> replayPath;
    bool interference = false;
    bool help = false;
};

DemoOptions g_options;
bool g_usageError = false;

// The message for wrong usage, or nothing.
std::optional<std::string> ReadOptions(int argc, char** argv, DemoOptions& options) {
    bool replayGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::optional<std::string> replay;
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--interference") {
            options.interference = true;
        } else if (argument == "--replay") {
            if (i + 1 >= argc) return "--replay needs a capture file";
            replay = argv[++i];
        } else if (argument.starts_with("--replay=")) {
            replay = argument.substr(9);
        }
        if (!replay) continue;
        if (replayGiven) return "--replay is given more than once";
        if (replay->empty()) return "--replay needs a capture file, not an empty name";
        replayGiven = true;
        options.replayPath = replay;
    }
    return std::nullopt;
}

}  // namespace

class DemoApp : public TQ3620_main {
public:
    bool OnInit() override {
        if (!RefuseOtherArguments()) return false;
        m_touchModel->SetInterference(g_options.interference);
        if (!TQ3620_main::OnInit()) return false;
        wxWindow* mainWindow = GetTopWindow();
        auto* panel = dynamic_cast<calibpanel*>(mainWindow);
        // The automatic fingers keep off the panel until a baseline is taken and during every
        // calibration, which would otherwise keep a finger in the baseline.
        m_touchModel->HoldScriptOff(true);
        if (panel) panel->Controller().SetCalibrationWatcher([model = m_touchModel](bool calibrating) { model->HoldScriptOff(calibrating); });
        // The Auto-tune window's prompts drive the simulated finger, as a person's answers do at
        // the kit: the kit's workflow can be learnt here.
        if (panel) {
            panel->SetSweepTouch([model = m_touchModel](TouchSource* prompt) {
                return std::make_unique<HeldFingerTouch>(model, Finger{4.0, 4.0, 1.0}, prompt);
            });
        }
        // Closed, the window comes back from the menu.
        if (panel && panel->GetMenuBar()) {
            auto* menu = new wxMenu;
            const int item = menu->Append(wxID_ANY, "Simulated &Touch Matrix\tCtrl+M")->GetId();
            panel->GetMenuBar()->Insert(1, menu, "&Demo");
            panel->Bind(wxEVT_MENU, [this, mainWindow](wxCommandEvent&) { ShowTouchWindow(mainWindow, true); }, item);
        }
        if (g_options.replayPath && panel) {
            // As File > Open Recording plays it, with its Playback window; a file that cannot be
            // played is named in a message, and the demo goes on with its own board.
            std::cerr << kProgram << ": playing " << *g_options.replayPath << "\n";
            if (panel->OpenRecording(wxString::FromUTF8(*g_options.replayPath))) return true;
            std::cerr << kProgram << ": " << *g_options.replayPath << " cannot be played; the demo's own board is used\n";
        }
        ShowTouchWindow(mainWindow, false);
        return true;
    }

protected:
    std::shared_ptr<HidBackend> CreateHidBackend() override {
        auto bus = std::make_shared<SimBus>();
        bus->AddDevice(std::make_shared<SimInterfaceBoard>(m_touchModel, BoardPacing::RealTime));
        return bus;
    }

private:
    std::shared_ptr<TouchMatrixModel> m_touchModel = std::make_shared<TouchMatrixModel>();
    wxWeakRef<SimTouchWindow> m_touchWindow;

    // What the toolkit left of the command line: the demo's own options, read before it started,
    // and nothing else.
    bool RefuseOtherArguments() {
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i].utf8_string();
            if (argument == "--help" || argument == "-h" || argument == "--interference" ||
                argument.starts_with("--replay=")) {
                continue;
            }
            if (argument == "--replay") {
                ++i;
                continue;
            }
            std::cerr << kProgram << ": unexpected argument '" << argument << "'\n" << kUsage << "\n";
            g_usageError = true;
            return false;
        }
        return true;
    }

    // Shows the simulated touch matrix, made anew when it was closed; raised when asked for, but
    // not at start, where the keyboard belongs to the main window.
    void ShowTouchWindow(wxWindow* mainWindow, bool raise) {
        if (!m_touchWindow) {
            m_touchWindow = new SimTouchWindow(mainWindow, m_touchModel);
            // At start the pair may be laid out anew; later the main window stays where it is.
            if (mainWindow) PlaceBeside(*mainWindow, *m_touchWindow, !raise);
        }
        m_touchWindow->Show(true);
        if (raise) m_touchWindow->Raise();
    }

    // To the right of the main window, top edges level, kept on the main window's display. At
    // start, where the display has room for both side by side, the pair is centred: a window
    // manager centres the main window alone and the touch window then covers its controls.
    static void PlaceBeside(wxWindow& mainWindow, wxWindow& window, bool mainMayMove) {
        wxRect main = mainWindow.GetRect();
        const int displayIndex = wxDisplay::GetFromWindow(&mainWindow);
        const wxRect area = wxDisplay(displayIndex == wxNOT_FOUND ? 0u : static_cast<unsigned>(displayIndex)).GetClientArea();
        const wxSize size = window.GetSize();
        const int pairWidth = main.GetWidth() + kWindowGap + size.GetWidth();
        if (mainMayMove && pairWidth <= area.GetWidth()) {
            main.SetPosition(wxPoint(area.GetLeft() + (area.GetWidth() - pairWidth) / 2,
                                     area.GetTop() + std::max(0, (area.GetHeight() - main.GetHeight()) / 2)));
            mainWindow.Move(main.GetPosition());
        }
        const int x = std::max(area.GetLeft(), std::min(main.GetRight() + kWindowGap, area.GetRight() - size.GetWidth()));
        const int y = std::max(area.GetTop(), std::min(main.GetTop(), area.GetBottom() - size.GetHeight()));
        window.Move(x, y);
    }
};

wxIMPLEMENT_APP_NO_MAIN(DemoApp);

int main(int argc, char** argv) {
    if (const std::optional<std::string> problem = ReadOptions(argc, argv, g_options)) {
        std::cerr << kProgram << ": " << *problem << "\n" << kUsage << "\n";
        return kExitUsage;
    }
    if (g_options.help) {
        std::cout << kHelp;
        return std::cout.flush() ? 0 : 1;
    }
    const int status = wxEntry(argc, argv);
    return g_usageError ? kExitUsage : status;
}
