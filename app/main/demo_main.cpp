// The demo program: the application with a simulated Interface Board plugged in, whose touch
// matrix the user can touch in the "Simulated Touch Matrix" window.
#include <algorithm>
#include <memory>

#include <wx/display.h>

#include "app/tq3620_main.h"
#include "sim/gui/sim_touch_window.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "sim/touch_model.h"

namespace {

// Room between the main window and the touch window.
constexpr int kWindowGap = 8;

}  // namespace

class DemoApp : public TQ3620_main {
public:
    bool OnInit() override {
        if (!TQ3620_main::OnInit()) return false;
        wxWindow* mainWindow = GetTopWindow();
        auto* touchWindow = new SimTouchWindow(mainWindow, m_touchModel);
        if (mainWindow) PlaceBeside(*mainWindow, *touchWindow);
        touchWindow->Show(true);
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
