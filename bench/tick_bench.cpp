// The cost of one measurement tick in the running application, with the simulated board answering
// at once and all thirteen display windows shown or hidden. Runs under a display (xvfb-run).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <memory>

#include "app/calibpanel.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "views/bargraph.h"
#include "views/draw.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

namespace {

// A frame that changes every time, so every display value changes on every tick.
class ChangingValues : public ValueSource {
public:
    void Measure(const BoardSettings&, double, ValueMatrix& cells) override {
        ++m_frame;
        for (int r = 0; r < kMatrixSize; ++r)
            for (int c = 0; c < kMatrixSize; ++c) cells[r][c] = (m_frame * 7 + r * 31 + c * 17) % 1024;
    }

private:
    int m_frame = 0;
};

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void RunTicks(benchmark::State& state, bool windowsShown) {
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(std::make_shared<ChangingValues>()));
    calibpanel* panel = new calibpanel(nullptr, bus);
    panel->Show(true);
    wxCommandEvent command;
    panel->OnConnect(command);
    panel->OnContinuous(command);
    if (windowsShown) {
        panel->ValueTableWindow()->Show(true);
        panel->ValueGridWindow()->Show(true);
        panel->TouchPanelWindow()->Show(true);
        for (int column = 0; column < kMatrixSize; ++column) panel->BarGraphWindow(column)->Show(true);
    }
    wxYield();

    wxTimerEvent tick(panel->MeasurementTimer());
    for (auto _ : state) {
        panel->OnTimer(tick);
    }
    panel->OnStop(command);
    panel->Destroy();
    wxYield();
    wxTheApp->ProcessIdle();
}

void BM_TickWithWindowsHidden(benchmark::State& state) { RunTicks(state, false); }
void BM_TickWithAllWindowsShown(benchmark::State& state) { RunTicks(state, true); }

BENCHMARK(BM_TickWithWindowsHidden)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickWithAllWindowsShown)->Unit(benchmark::kMicrosecond);

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
