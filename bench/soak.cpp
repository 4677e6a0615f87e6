// A long run of the whole application against the zero-latency board: the real controller with
// all thirteen display windows shown, in a real event loop, measuring the whole matrix (three
// reports a frame). Every frame carries its number; the run checks that no frame is lost or mixed
// and reports the process's memory after a warm-up and as it goes. Needs a display (xvfb-run).
//
//   soak [cycles]                  cycles run back to back from the event loop, in slices that
//                                  leave the loop free to repaint (default 1000000)
//   soak --engine-thread [cycles]  the engine on its own thread at its fastest update rate, 1 ms
//                                  (default 100000)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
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
#include "views/valuegrid.h"
#include "views/valuetable.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;
using std::chrono::milliseconds;

// The frame counter's eight digits start again after this many frames.
constexpr int kFrameCountWrap = 100000000;
// Frame numbers are 10-bit values: they start again after this many frames.
constexpr int kNumberWrap = 1024;
// One slice of back-to-back cycles, after which the event loop repaints and handles events.
constexpr auto kSlice = milliseconds(5);

class SoakApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

class SoakPanel : public calibpanel {
public:
    using calibpanel::calibpanel;
    using frame_calib::m_choiceColumn;
    using frame_calib::m_sliderUpdateRate;
};

// Every cell of a frame holds the frame's number, modulo 1024.
class NumberedFrames : public ValueSource {
public:
    void Measure(const BoardSettings&, double, ValueMatrix& cells) override {
        const int number = ++m_measured % kNumberWrap;
        for (auto& row : cells) row.fill(number);
    }

private:
    std::atomic<int> m_measured{0};
};

// The process's resident memory in KiB, from /proc/self/status.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Every cell of the matrix holds the same value; returns it, or -1 when they differ.
int UniformValue(const ValueMatrix& values) {
    const int first = values[0][0];
    for (const auto& row : values)
        for (int cell : row)
            if (cell != first) return -1;
    return first;
}

struct Tally {
    std::uint64_t cycles = 0;
    std::uint64_t lost = 0;   // frames the board sent that no cycle showed
    std::uint64_t mixed = 0;  // frames shown that hold more than one frame's values
    std::uint64_t checks = 0;
};

class Soak {
public:
    Soak(bool engineThread, std::uint64_t cycles) : m_engineThread(engineThread), m_total(cycles) {
        m_warmUp = std::max<std::uint64_t>(cycles / 20, 1);
        m_board = std::make_shared<SimInterfaceBoard>(std::make_shared<NumberedFrames>(), BoardPacing::None);
        auto bus = std::make_shared<SimBus>();
        bus->AddDevice(m_board);
        m_panel = new SoakPanel(nullptr, bus, engineThread ? EngineThreading::OwnThread : EngineThreading::Manual);
        m_panel->Show(true);
        wxCommandEvent command;
        m_panel->m_sliderUpdateRate->SetValue(1);
        m_panel->UpdateRegisters();
        m_panel->OnValueTable(command);
        m_panel->OnValueGrid(command);
        m_panel->OnTouchPanel(command);
        m_windows = {(&m_panel->Displays().ValueTable()), (&m_panel->Displays().ValueGrid()), (&m_panel->Displays().TouchPanel())};
        for (int column = 0; column < kMatrixSize; ++column) {
            m_panel->m_choiceColumn->SetSelection(column);
            m_panel->OnBarGraph(command);
            m_windows.push_back((&m_panel->Displays().BarGraph(column)));
        }
        m_panel->OnConnect(command);
    }

    int Run() {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        // Let the windows map before measuring.
        RunFor(loop, milliseconds(500));
        if (!m_panel->Controller().State().connected) {
            std::fprintf(stderr, "the simulated board did not connect\n");
            return 1;
        }

        wxCommandEvent command;
        m_panel->OnContinuous(command);
        m_start = Clock::now();
        m_framesAtStart = m_board->FramesSent();
        m_countAtStart = m_panel->Controller().State().nextFrameCount;
        std::printf("%s, %llu cycles, all 13 windows shown, zero-latency board, 10 x 10 scan range\n\n",
                    m_engineThread ? "engine on its own thread at 1 ms" : "cycles back to back from the event loop",
                    static_cast<unsigned long long>(m_total));
        std::printf("%12s %10s %12s %10s %8s %8s\n", "cycles", "seconds", "cycles/s", "RSS KiB", "lost", "mixed");

        if (m_engineThread) {
            // The GUI thread looks at what the engine shows, as the display does, and checks it.
            wxTimer watch;
            watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                WatchThreaded();
                if (m_tally.cycles >= m_total) loop.Exit();
            });
            watch.Start(2);
            loop.Run();
        } else {
            m_lastSent = m_framesAtStart;
            const auto idle = [&](wxIdleEvent& event) { OnIdle(event, loop); };
            wxTheApp->Bind(wxEVT_IDLE, idle);
            loop.Run();
            wxTheApp->Unbind(wxEVT_IDLE, idle);
        }
        m_panel->OnStop(command);
        if (m_engineThread) CountLostFrames(loop);
        m_residentAtEnd = ResidentKiB();
        Report("the end");

        std::uint64_t repaints = UINT64_MAX;
        for (PacedDisplay* window : m_windows) repaints = std::min(repaints, window->UpdatesShown());
        std::printf("\nRSS after the warm-up of %llu cycles: %ld KiB; at the end: %ld KiB (%+ld KiB)\n",
                    static_cast<unsigned long long>(m_warmUp), m_residentAfterWarmUp, m_residentAtEnd,
                    m_residentAtEnd - m_residentAfterWarmUp);
        std::printf("frames checked: %llu; lost: %llu; mixed: %llu; fewest repaints of a window: %llu\n",
                    static_cast<unsigned long long>(m_tally.checks), static_cast<unsigned long long>(m_tally.lost),
                    static_cast<unsigned long long>(m_tally.mixed), static_cast<unsigned long long>(repaints));
        m_panel->Destroy();
        RunFor(loop, milliseconds(100));
        return m_tally.lost == 0 && m_tally.mixed == 0 ? 0 : 1;
    }

private:
    static void RunFor(wxGUIEventLoop& loop, milliseconds time) {
        wxTimer end;
        end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
        end.StartOnce(static_cast<int>(time.count()));
        loop.Run();
    }

    // Back-to-back cycles: a slice of them, then the event loop's turn.
    void OnIdle(wxIdleEvent& event, wxGUIEventLoop& loop) {
        event.Skip();
        const Clock::time_point sliceEnd = Clock::now() + kSlice;
        while (m_tally.cycles < m_total && Clock::now() < sliceEnd) {
            m_panel->RunMeasurementCycle();
            ++m_tally.cycles;
            CheckShownFrame();
            Progress();
        }
        if (m_tally.cycles < m_total) {
            event.RequestMore();
        } else {
            loop.Exit();
        }
    }

    // Each cycle shows the board's next frame, whole: the board sends a frame only when asked.
    void CheckShownFrame() {
        ++m_tally.checks;
        const int sent = m_board->FramesSent();
        const int shown = UniformValue(m_panel->Controller().Snapshot().raw);
        if (shown < 0) ++m_tally.mixed;
        if (sent != m_lastSent + 1 || (shown >= 0 && shown != sent % kNumberWrap)) ++m_tally.lost;
        m_lastSent = sent;
    }

    // On its own thread the engine shows its newest frame at the display's pace: what is shown
    // must be whole.
    void WatchThreaded() {
        m_tally.cycles = static_cast<std::uint64_t>(CountedSinceStart());
        ++m_tally.checks;
        if (UniformValue(m_panel->Controller().Snapshot().raw) < 0) ++m_tally.mixed;
        Progress();
    }

    int CountedSinceStart() const {
        return (m_panel->Controller().State().nextFrameCount - m_countAtStart + kFrameCountWrap) % kFrameCountWrap;
    }

    // The board sends a frame only when asked for one, so every frame sent must have been counted,
    // but for the one whose cycle the Stop cut short.
    void CountLostFrames(wxGUIEventLoop& loop) {
        while (m_panel->Controller().State().mode != MeasurementMode::Idle) RunFor(loop, milliseconds(20));
        RunFor(loop, milliseconds(50));
        const int sent = m_board->FramesSent() - m_framesAtStart;
        m_tally.lost = static_cast<std::uint64_t>(std::max(sent - CountedSinceStart() - 1, 0));
    }

    void Progress() {
        if (m_residentAfterWarmUp < 0 && m_tally.cycles >= m_warmUp) {
            m_residentAfterWarmUp = ResidentKiB();
            m_nextReport = m_tally.cycles + std::max<std::uint64_t>(m_total / 10, 1);
            Report("after the warm-up");
        } else if (m_residentAfterWarmUp >= 0 && m_tally.cycles >= m_nextReport && m_tally.cycles < m_total) {
            m_nextReport += std::max<std::uint64_t>(m_total / 10, 1);
            Report("");
        }
    }

    void Report(const char* note) {
        const double seconds = duration<double>(Clock::now() - m_start).count();
        std::printf("%12llu %10.1f %12.0f %10ld %8llu %8llu   %s\n", static_cast<unsigned long long>(m_tally.cycles),
                    seconds, static_cast<double>(m_tally.cycles) / std::max(seconds, 1e-9), ResidentKiB(),
                    static_cast<unsigned long long>(m_tally.lost), static_cast<unsigned long long>(m_tally.mixed), note);
        std::fflush(stdout);
    }

    const bool m_engineThread;
    const std::uint64_t m_total;
    std::uint64_t m_warmUp = 0;
    std::uint64_t m_nextReport = 0;
    std::shared_ptr<SimInterfaceBoard> m_board;
    SoakPanel* m_panel = nullptr;
    std::vector<PacedDisplay*> m_windows;
    Clock::time_point m_start;
    int m_framesAtStart = 0;
    int m_countAtStart = 0;
    int m_lastSent = 0;
    Tally m_tally;
    long m_residentAfterWarmUp = -1;
    long m_residentAtEnd = -1;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(SoakApp);

int main(int argc, char** argv) {
    bool engineThread = false;
    std::uint64_t cycles = 0;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--engine-thread") == 0) {
            engineThread = true;
        } else {
            cycles = std::strtoull(argv[index], nullptr, 10);
        }
    }
    if (cycles == 0) cycles = engineThread ? 100000 : 1000000;
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot initialise wxWidgets (is DISPLAY set?)\n");
        return 1;
    }
    int result = 0;
    {
        Soak soak(engineThread, cycles);
        result = soak.Run();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
