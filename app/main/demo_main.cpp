// The demo program: the application with a simulated Interface Board plugged in, whose touch
// matrix the user can touch in the "Simulated Touch Matrix" window. With --replay FILE the board
// plays a capture of tq3620-capture back instead, at the recorded pace.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <wx/display.h>
#include <wx/msgdlg.h>

#include "app/tq3620_main.h"
#include "recording/capture_file.h"
#include "sim/gui/sim_touch_window.h"
#include "sim/interface_board.h"
#include "sim/replay_source.h"
#include "sim/sim_bus.h"
#include "sim/touch_model.h"

namespace {

// Room between the main window and the touch window.
constexpr int kWindowGap = 8;
constexpr const char* kProgram = "tq3620-eval-demo";
constexpr const char* kUsage = "usage: tq3620-eval-demo [--replay FILE] [--interference]";

}  // namespace

class DemoApp : public TQ3620_main {
public:
    bool OnInit() override {
        std::optional<std::string> replayPath;
        if (!ReadCommandLine(replayPath)) return false;
        std::string replayProblem;
        if (replayPath) {
            m_recording = ReadCaptureFile(*replayPath, replayProblem);
            if (!m_recording) std::cerr << kProgram << ": " << replayProblem << "; starting without the recording\n";
        }

        if (!TQ3620_main::OnInit()) return false;
        wxWindow* mainWindow = GetTopWindow();
        if (m_recording) {
            // The recording decides what the board measures: no fingers to place.
            std::cerr << kProgram << ": playing " << *replayPath << " (" << m_recording->frames.size() << " frames) as the board\n";
        } else {
            auto* touchWindow = new SimTouchWindow(mainWindow, m_touchModel);
            if (mainWindow) PlaceBeside(*mainWindow, *touchWindow);
            touchWindow->Show(true);
        }
        if (!replayProblem.empty()) {
            wxMessageBox("The recording cannot be played back:\n" + wxString::FromUTF8(replayProblem) +
                             "\n\nThe demo starts without it.",
                         "Replay", wxOK | wxICON_WARNING, mainWindow);
        }
        return true;
    }

protected:
    std::shared_ptr<HidBackend> CreateHidBackend() override {
        auto bus = std::make_shared<SimBus>();
        std::shared_ptr<ValueSource> source = m_touchModel;
        if (m_recording) source = std::make_shared<ReplayValues>(*m_recording);
        bus->AddDevice(std::make_shared<SimInterfaceBoard>(source, BoardPacing::RealTime));
        return bus;
    }

private:
    std::shared_ptr<TouchMatrixModel> m_touchModel = std::make_shared<TouchMatrixModel>();
    std::optional<Recording> m_recording;

    // The demo's options; anything else is refused with the usage line.
    bool ReadCommandLine(std::optional<std::string>& replayPath) {
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i].utf8_string();
            if (argument == "--replay") {
                if (i + 1 >= argc) {
                    std::cerr << kProgram << ": --replay needs a capture file\n" << kUsage << "\n";
                    return false;
                }
                replayPath = argv[++i].utf8_string();
            } else if (argument.starts_with("--replay=")) {
                replayPath = argument.substr(9);
            } else if (argument == "--interference") {
                // Also switchable in the Simulated Touch Matrix window.
                m_touchModel->SetInterference(true);
            } else {
                std::cerr << kProgram << ": unexpected argument '" << argument << "'\n" << kUsage << "\n";
                return false;
            }
        }
        return true;
    }

    // To the right of the main window, top edges level, kept on the main window's display.
    static void PlaceBeside(const wxWindow& mainWindow, wxWindow& window) {
        const wxRect main = mainWindow.GetRect();
        const int displayIndex = wxDisplay::GetFromWindow(&mainWindow);
        const wxRect area = wxDisplay(displayIndex == wxNOT_FOUND ? 0u : static_cast<unsigned>(displayIndex)).GetClientArea();
        const wxSize size = window.GetSize();
        const int x = std::max(area.GetLeft(), std::min(main.GetRight() + kWindowGap, area.GetRight() - size.GetWidth()));
        const int y = std::max(area.GetTop(), std::min(main.GetTop(), area.GetBottom() - size.GetHeight()));
        window.Move(x, y);
    }
};

wxIMPLEMENT_APP(DemoApp);
