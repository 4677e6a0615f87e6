// The whole application measuring: the real controller with every display window shown (the
// strip chart with eight traces), the engine on its thread and the simulated board, in a real
// event loop. Needs a display (xvfb-run). Prints one table.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "app/calibpanel.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "views/bargraph.h"
#include "views/draw.h"
#include "views/noise_map.h"
#include "views/strip_chart.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::duration;
using std::chrono::milliseconds;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

class BenchPanel : public calibpanel {
public:
    using calibpanel::calibpanel;
    using frame_calib::m_choiceColumn;
    using frame_calib::m_choiceEndCol;
    using frame_calib::m_choiceEndRow;
    using frame_calib::m_sliderUpdateRate;
};

// Each frame carries its serial number in every cell (1..1000, then again), and the board time
// at which it was measured is kept, so that a value on screen tells its age.
class SerialFrames : public ValueSource {
public:
    void Measure(const BoardSettings&, double boardTimeSeconds, ValueMatrix& cells) override {
        std::lock_guard lock(mutex);
        serial = serial % kSerials + 1;
        measuredAt[serial] = boardTimeSeconds;
        for (auto& row : cells) row.fill(serial);
    }
    double MeasuredAt(int value) {
        std::lock_guard lock(mutex);
        return value >= 1 && value <= kSerials ? measuredAt[value] : -1;
    }
    static constexpr int kSerials = 1000;
    std::mutex mutex;
    int serial = 0;
    double measuredAt[kSerials + 1] = {};
};

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Result {
    double cyclesPerSecond = 0;
    double boardFramesPerSecond = 0;
    double meanAgeMs = 0;
    double maxAgeMs = 0;
    double lowestRepaintsPerSecond = 0;
    double eventWaitP99Ms = 0;
    double cpuPercent = 0;
    // How often the main window took the controller's output: its wake-ups for the engine.
    double wakeupsPerSecond = 0;
    double idleWakeupsPerSecond = 0;  // connected, every window shown, nothing measuring
    double idleCpuPercent = 0;
};

// Off with --values-windows-only: the thirteen windows that show the newest values, without the strip
// chart and the noise map, which read every frame.
bool g_withChartAndNoiseMap = true;

struct Scenario {
    BoardPacing pacing;
    int updateRateMs;
    int lastIndex;  // scan range 0..lastIndex in both directions
    double seconds;
};

Result Run(const Scenario& scenario) {
    auto frames = std::make_shared<SerialFrames>();
    auto clock = SteadyClock();
    const Steady::time_point boardEpoch = Steady::now();
    // The zero-latency board keeps its own time, which moves only as it is waited on.
    auto board = std::make_shared<SimInterfaceBoard>(frames, scenario.pacing,
                                                     scenario.pacing == BoardPacing::None ? nullptr : clock);
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(board);
    auto* panel = new BenchPanel(nullptr, bus, EngineThreading::OwnThread);
    panel->Show(true);

    wxCommandEvent command;
    panel->m_sliderUpdateRate->SetValue(scenario.updateRateMs);
    panel->m_choiceEndCol->SetSelection(scenario.lastIndex);
    panel->m_choiceEndRow->SetSelection(scenario.lastIndex);
    panel->UpdateRegisters();
    panel->OnValueTable(command);
    panel->OnValueGrid(command);
    panel->OnTouchPanel(command);
    std::vector<PacedDisplay*> windows = {(&panel->Displays().ValueTable()), (&panel->Displays().ValueGrid()), (&panel->Displays().TouchPanel())};
    for (int column = 0; column < kMatrixSize; ++column) {
        panel->m_choiceColumn->SetSelection(column);
        panel->OnBarGraph(command);
        windows.push_back((&panel->Displays().BarGraph(column)));
    }
    if (g_withChartAndNoiseMap) {
        panel->OnNoiseMap(command);
        windows.push_back(&panel->Displays().NoiseMap());
        // Eight cells spread over the matrix; adding them shows the strip chart.
        for (const auto& [row, col] : {std::pair{0, 0}, {1, 3}, {2, 6}, {3, 9}, {4, 4}, {5, 1}, {6, 7}, {8, 8}}) {
            panel->Displays().AddTraceCell(row, col);
        }
        windows.push_back(&panel->Displays().StripChart());
    }
    panel->OnConnect(command);

    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    auto runFor = [&](double seconds) {
        wxTimer end;
        end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
        end.StartOnce(static_cast<int>(seconds * 1000));
        loop.Run();
    };
    // Connected and idle, once the windows have mapped: what wakes the window then wakes it for nothing.
    runFor(0.5);
    const std::uint64_t idleTakenBefore = panel->OutputsTaken();
    const double idleCpuBefore = CpuSeconds();
    const Steady::time_point idleStart = Steady::now();
    runFor(1.0);
    const double idleElapsed = duration<double>(Steady::now() - idleStart).count();
    const double idleWakeups = static_cast<double>(panel->OutputsTaken() - idleTakenBefore) / idleElapsed;
    const double idleCpu = 100 * (CpuSeconds() - idleCpuBefore) / idleElapsed;

    panel->OnContinuous(command);
    // Let the first frames through before measuring.
    runFor(0.5);

    // The age of what the value table shows, sampled as the window changes it.
    std::vector<double> ages;
    valuetable* table = (&panel->Displays().ValueTable());
    // What the table shows already came before the sampling: only changes are sampled.
    wxString lastShown = table->CellText(0, 0);
    wxTimer sampler;
    sampler.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const wxString shown = table->CellText(0, 0);
        if (shown == lastShown) return;
        lastShown = shown;
        long value = 0;
        if (!shown.ToLong(&value)) return;
        const double measured = frames->MeasuredAt(static_cast<int>(value));
        if (measured < 0) return;
        const double now = duration<double>(Steady::now() - boardEpoch).count();
        ages.push_back((now - measured) * 1000);
    });
    sampler.Start(2);

    // A thread posts an event every 5 ms; the GUI thread notes how long each waited.
    // Shared with the posted calls: one may still be queued when this run ends.
    auto waits = std::make_shared<std::vector<double>>();
    std::atomic<bool> posting{true};
    std::thread poster([&] {
        while (posting.load()) {
            const Steady::time_point posted = Steady::now();
            wxTheApp->CallAfter([waits, posted] { waits->push_back(duration<double, std::milli>(Steady::now() - posted).count()); });
            std::this_thread::sleep_for(milliseconds(5));
        }
    });

    std::vector<std::uint64_t> shownBefore;
    for (PacedDisplay* window : windows) shownBefore.push_back(window->UpdatesShown());
    const int countBefore = panel->Controller().State().nextFrameCount;
    const int boardBefore = board->FramesSent();
    const double cpuBefore = CpuSeconds();
    const std::uint64_t takenBefore = panel->OutputsTaken();
    const Steady::time_point start = Steady::now();
    runFor(scenario.seconds);
    const double elapsed = duration<double>(Steady::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    const int counted = (panel->Controller().State().nextFrameCount - countBefore + 100000000) % 100000000;
    const int produced = board->FramesSent() - boardBefore;
    sampler.Stop();
    posting = false;
    poster.join();

    Result result;
    result.cyclesPerSecond = counted / elapsed;
    result.boardFramesPerSecond = produced / elapsed;
    result.lowestRepaintsPerSecond = 1e9;
    for (size_t index = 0; index < windows.size(); ++index) {
        const double rate = static_cast<double>(windows[index]->UpdatesShown() - shownBefore[index]) / elapsed;
        // With a smaller scan range the bar graphs of the columns outside it get no values.
        if (rate == 0 && scenario.lastIndex < kMatrixSize - 1) continue;
        result.lowestRepaintsPerSecond = std::min(result.lowestRepaintsPerSecond, rate);
    }
    if (!ages.empty()) {
        double sum = 0;
        for (double age : ages) sum += age;
        result.meanAgeMs = sum / static_cast<double>(ages.size());
        result.maxAgeMs = *std::max_element(ages.begin(), ages.end());
    }
    if (!waits->empty()) {
        std::vector<double> sorted = *waits;
        std::sort(sorted.begin(), sorted.end());
        result.eventWaitP99Ms = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    }
    result.cpuPercent = 100 * cpu / elapsed;
    result.wakeupsPerSecond = static_cast<double>(panel->OutputsTaken() - takenBefore) / elapsed;
    result.idleWakeupsPerSecond = idleWakeups;
    result.idleCpuPercent = idleCpu;

    panel->OnStop(command);
    panel->Destroy();
    runFor(0.1);
    return result;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot initialise wxWidgets (is DISPLAY set?)\n");
        return 1;
    }
    double seconds = 3.0;
    for (int index = 1; index < argc; ++index) {
        if (std::string(argv[index]) == "--values-windows-only") {
            g_withChartAndNoiseMap = false;
        } else {
            seconds = std::max(1.0, std::atof(argv[index]));
        }
    }

    std::printf("%s, engine on its thread, simulated board, %.0f s each\n\n",
                g_withChartAndNoiseMap ? "every display window shown (value table, value grid, touch panel, 10 bar "
                                         "graphs, strip chart with 8 traces, noise map)"
                                       : "the 13 windows of the newest values shown (value table, value grid, touch "
                                         "panel, 10 bar graphs)",
                seconds);
    std::printf("%-44s %10s %10s %9s %9s %10s %9s %6s %8s\n", "scenario", "cycles/s", "target", "age ms", "max age",
                "repaints/s", "event p99", "CPU %", "wakes/s");
    std::printf("(age: board measure to value table, mean and max; repaints/s: the lowest over the shown windows;\n"
                " event p99: how long an event posted from another thread waits for the GUI thread, 99th percentile;\n"
                " CPU %%: this process, both threads, of one core; wakes/s: how often the main window took the\n"
                " engine's output; idle: connected, every window shown, nothing measuring)\n");
    const auto row = [](const char* name, const Result& r, double target, const char* ageTarget) {
        std::printf("%-44s %10.1f %10.1f %9.1f %9.1f %10.1f %9.1f %6.0f %8.1f   %s (idle: %.1f wakes/s, %.0f %% CPU)\n",
                    name, r.cyclesPerSecond, target, r.meanAgeMs, r.maxAgeMs, r.lowestRepaintsPerSecond,
                    r.eventWaitP99Ms, r.cpuPercent, r.wakeupsPerSecond, ageTarget, r.idleWakeupsPerSecond,
                    r.idleCpuPercent);
    };
    // The zero-latency board keeps a time of its own, so ages mean nothing there.
    const auto rowWithoutAge = [](const char* name, const Result& r, double target) {
        std::printf("%-44s %10.1f %10.1f %9s %9s %10.1f %9.1f %6.0f %8.1f   (idle: %.1f wakes/s, %.0f %% CPU)\n",
                    name, r.cyclesPerSecond, target, "-", "-", r.lowestRepaintsPerSecond, r.eventWaitP99Ms,
                    r.cpuPercent, r.wakeupsPerSecond, r.idleWakeupsPerSecond, r.idleCpuPercent);
    };

    const Result zero = Run({BoardPacing::None, 1, 9, seconds});
    rowWithoutAge("zero-latency board, 1 ms", zero, 1000);

    const Result realFull = Run({BoardPacing::RealTime, 1, 9, seconds});
    row("real-time board, 10 x 10, 1 ms (board rate)", realFull, realFull.boardFramesPerSecond, "");
    const Result realSmall = Run({BoardPacing::RealTime, 1, 3, seconds});
    row("real-time board, 4 x 4, 1 ms (board rate)", realSmall, realSmall.boardFramesPerSecond, "");

    for (int rate : {1, 20, 100, 500}) {
        const Result r = Run({BoardPacing::RealTime, rate, 9, std::max(seconds, rate * 8 / 1000.0)});
        const double bound = rate + 1000.0 / std::max(r.boardFramesPerSecond, 1.0) + 33;
        char name[64];
        char target[64];
        std::snprintf(name, sizeof name, "real-time board, 10 x 10, %d ms", rate);
        std::snprintf(target, sizeof target, "age bound %.0f ms", bound);
        row(name, r, std::min(1000.0 / rate, r.boardFramesPerSecond), target);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
