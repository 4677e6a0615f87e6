// What it costs to bring the shown display windows up to date, painting included, with new values
// on the full 10 x 10 range every time. Runs under a display, best one large enough for all
// windows side by side:
//     xvfb-run -a -s "-screen 0 3200x1800x24" ./build/bench/paint_bench [section ...]
// where a section is one of table, grid, touch, bars, strip, noise, all (every window in one
// frame) and paced; with none named, all of them run. The strip chart charts eight cells from a
// history measured at 1000 frames/s: 10 s of it before the first update, and a display frame's
// worth (16 or 17 frames) with each update.
//
// The first sections time one update at a time: new values for the windows of one kind, then the pacer's
// flush, the pending toolkit work, each window's Update() (the toolkit paints there and then) and
// a round trip that waits until the X server has drawn everything. Under Xvfb the X server
// renders the toolkit's drawing itself, so its CPU time is counted too.
//
// The paced section runs the windows as the application does: new values every display frame for some
// seconds, painted when the toolkit paints, while another thread posts events to the GUI thread
// and times how long each waits for its handler.
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "core/processing.h"
#include "engine/frame_history.h"
#include "core/value_matrix.h"
#include "sim/interface_board.h"
#include "sim/touch_model.h"
#include "views/bargraph.h"
#include "views/display_pacer.h"
#include "views/draw.h"
#include "views/noise_map.h"
#include "views/strip_chart.h"
#include "views/valuegrid.h"
#include "views/valuetable.h"

// Last: its macros (None, Status, ...) clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ProcessCpuMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The X server of our display, found by its command line, so that its CPU time can be read.
class XServerCpu {
public:
    XServerCpu() {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr) return;
        std::string name = display;
        name = name.substr(0, name.find('.'));
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream file(entry.path() / "cmdline", std::ios::binary);
            std::vector<std::string> args;
            for (std::string arg; std::getline(file, arg, '\0');) args.push_back(arg);
            if (args.empty() || std::filesystem::path(args[0]).filename() != "Xvfb") continue;
            if (std::find(args.begin() + 1, args.end(), name) != args.end()) {
                m_statPath = (entry.path() / "stat").string();
                m_pid = pid;
                return;
            }
        }
    }

    bool Found() const { return !m_statPath.empty(); }
    const std::string& Pid() const { return m_pid; }

    // User and system time so far in milliseconds, counted in clock ticks of about 10 ms.
    double Milliseconds() const {
        if (!Found()) return 0.0;
        std::ifstream file(m_statPath);
        std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Fields after the command name, which ends with the last ')'.
        std::istringstream rest(stat.substr(stat.rfind(')') + 2));
        std::vector<std::string> fields{std::istream_iterator<std::string>(rest), {}};
        if (fields.size() < 13) return 0.0;
        const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
        return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    std::string m_statPath;
    std::string m_pid;
};

// New values for every frame.
class ValueFeed {
public:
    virtual ~ValueFeed() = default;
    virtual const char* Name() const = 0;
    virtual ValueMatrix Next() = 0;
};

// What the windows get from the simulated panel of the demo board once it is calibrated: 500 with
// a few counts of noise, and one finger gliding over it that lowers the cells under it by up to
// about 150, so that every window has something new to show each frame.
class SimulatedPanel : public ValueFeed {
public:
    SimulatedPanel() { m_model.MeasureWith(BoardSettings{}, FingerSet{}, m_baseline); }

    const char* Name() const override { return "calibrated simulated panel, a finger gliding"; }
    ValueMatrix Next() override {
        const double t = m_frame++ / 60.0;
        FingerSet fingers;
        fingers.Add({4.5 + 3.5 * std::sin(1.3 * t), 4.5 + 3.5 * std::cos(0.9 * t), 1.0});
        ValueMatrix raw{};
        m_model.MeasureWith(BoardSettings{}, fingers, raw);
        ValueMatrix display{};
        ProcessValues(raw, m_baseline, true, ProcessingParameters{}, kMatrixSize, kMatrixSize, m_filter, display);
        return display;
    }

private:
    TouchMatrixModel m_model;
    ValueMatrix m_baseline{};
    ValueMatrix m_filter{};
    int m_frame = 0;
};

// Every value anywhere in 0 ... 1023, independent of the last: the most a window can have to
// change.
class RandomFullScale : public ValueFeed {
public:
    const char* Name() const override { return "random 0..1023 in every cell"; }
    ValueMatrix Next() override {
        ValueMatrix cells{};
        for (auto& row : cells)
            for (int& cell : row) cell = static_cast<int>(m_random.Next() % 1024);
        return cells;
    }

private:
    SplitMix64 m_random{42};
};

enum class Kind { Table, Grid, Touch, BarGraph, StripChart, NoiseMap };

// The display windows, each with a count of the display frames in which it painted.
class Windows {
public:
    // The strip chart's cells, spread over the matrix.
    static constexpr std::array<std::pair<int, int>, StripTraces::kMaxTraces> kChartedCells = {
        {{0, 0}, {1, 3}, {2, 6}, {3, 9}, {4, 4}, {5, 1}, {6, 7}, {8, 8}}};

    Windows() : m_frame(new wxFrame(nullptr, wxID_ANY, "paint bench")) {
        table = new valuetable(m_frame);
        grid = new valuegrid(m_frame);
        touch = new draw(m_frame);
        for (int column = 0; column < kMatrixSize; ++column) bars[column] = new bargraph(m_frame, column);
        noise = new noise_map(m_frame);
        noise->ReadFrom(m_history);
        strip = new stripchart(m_frame);
        strip->ReadFrom(m_history);
        for (const auto& [row, col] : kChartedCells) strip->AddTrace(row, col);

        CountPaints(table->Table(), table);
        CountPaints(grid, grid);
        CountPaints(touch->Canvas(), touch);
        for (bargraph* bar : bars) CountPaints(bar->Chart(), bar);
        CountPaints(noise->Canvas(), noise);
        CountPaints(strip->Canvas(), strip);
    }
    // The paint counters go with this object: the windows are hidden and destroyed first.
    ~Windows() {
        for (wxFrame* window : All()) window->Show(false);
        m_frame->Destroy();
        wxYield();
        wxTheApp->ProcessIdle();
    }

    // Shows all side by side, as far as the screen allows; false when some overlap.
    bool ShowAll() {
        const wxSize screen = wxGetDisplaySize();
        wxPoint at(0, 0);
        int shelf = 0;
        bool fits = true;
        for (wxFrame* window : All()) {
            const wxSize size = window->GetSize();
            if (at.x + size.x > screen.x) at = wxPoint(0, at.y + shelf), shelf = 0;
            if (at.y + size.y > screen.y) fits = false;
            window->Move(at);
            at.x += size.x;
            shelf = std::max(shelf, size.y);
        }
        for (wxFrame* window : All()) window->Show(true);
        return fits;
    }

    // Waits until every window has painted once.
    bool WaitUntilPainted() {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            wxYield();
            const std::vector<wxFrame*> all = All();
            if (std::all_of(all.begin(), all.end(), [this](wxFrame* w) { return m_paints[w].frames > 0; })) return true;
            wxMilliSleep(1);
        }
        return false;
    }

    std::vector<wxFrame*> All() const {
        std::vector<wxFrame*> all(bars.begin(), bars.end());
        all.insert(all.end(), {table, grid, touch, strip, noise});
        return all;
    }

    std::vector<wxFrame*> OfKind(Kind kind) const {
        switch (kind) {
            case Kind::Table: return {table};
            case Kind::Grid: return {grid};
            case Kind::Touch: return {touch};
            case Kind::BarGraph: return {bars.begin(), bars.end()};
            case Kind::NoiseMap: return {noise};
            case Kind::StripChart: return {strip};
        }
        return {};
    }

    // Hands the values of the full range to one window, as the measurement cycle does. The noise map
    // reads them from the frame history as the raw values of an untouched frame, so that every
    // frame counts.
    void Feed(wxFrame* window, const ValueMatrix& values) {
        if (window == noise) {
            MeasuredFrame frame;
            frame.generation = 1;
            frame.raw = values;
            for (auto& row : frame.display) row.fill(kUntouchedDisplayLevel + 100);
            m_history.Add(frame);
            noise->FramesMeasured();
        }
        if (window == table) table->UpdateValues(10, 10, 1, 1, values);
        if (window == grid) grid->UpdateGrid(10, 10, 1, 1, values);
        if (window == touch) touch->UpdateTouch(10, 10, 1, 1, values);
        for (int column = 0; column < kMatrixSize; ++column) {
            if (window == bars[column]) bars[column]->UpdateColumn(column, kMatrixSize, values);
        }
        if (window == strip) {
            MeasureDisplayFrame(values);
            strip->FramesMeasured();
        }
    }

    // The frames a board measuring 1000 frames/s gives in a display frame of 60 Hz, added to the
    // history the strip chart reads: the values with a few counts of noise that differs from frame
    // to frame.
    void MeasureDisplayFrame(const ValueMatrix& values) {
        m_framesOwed += 1000.0 / 60;
        for (; m_framesOwed >= 1; m_framesOwed -= 1) {
            MeasuredFrame frame;
            frame.readAt = m_boardTime;
            m_boardTime += std::chrono::milliseconds(1);
            for (int row = 0; row < kMatrixSize; ++row) {
                for (int col = 0; col < kMatrixSize; ++col) {
                    frame.raw[row][col] = values[row][col] + static_cast<int>(m_noise.Next() % 7) - 3;
                }
            }
            m_history.Add(frame);
        }
    }

    // A new display frame begins: paints from now on count for it.
    void NextFrame() { ++m_frameNumber; }
    // The number of display frames in which the window painted.
    long FramesPainted(wxFrame* window) { return m_paints[window].frames; }

    valuetable* table;
    valuegrid* grid;
    draw* touch;
    std::array<bargraph*, kMatrixSize> bars{};
    noise_map* noise;
    stripchart* strip;

private:
    struct Paints {
        long frames = 0;
        long lastFrame = -1;
    };

    void CountPaints(wxWindow* painted, wxFrame* window) {
        painted->Bind(wxEVT_PAINT, [this, window](wxPaintEvent& event) {
            Paints& paints = m_paints[window];
            if (paints.lastFrame != m_frameNumber) {
                paints.lastFrame = m_frameNumber;
                ++paints.frames;
            }
            event.Skip();
        });
    }

    FrameHistory m_history;
    EngineClock::time_point m_boardTime{};
    double m_framesOwed = 0;
    SplitMix64 m_noise{7};
    wxFrame* m_frame;
    long m_frameNumber = 0;
    std::map<wxFrame*, Paints> m_paints;
};

struct Timing {
    std::vector<double> wallMs;
    double ourCpuMs = 0;
    double serverCpuMs = 0;
    long painted = 0;
    long updates = 0;

    double Percentile(double p) const {
        std::vector<double> sorted = wallMs;
        std::sort(sorted.begin(), sorted.end());
        const auto index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[index];
    }
    double Mean() const { return std::accumulate(wallMs.begin(), wallMs.end(), 0.0) / wallMs.size(); }
};

// Brings the given windows up to date the way the display pacer does, and waits until the X
// server has drawn what they painted.
void UpdateAndPaint(const std::vector<wxFrame*>& windows, Display* display) {
    DisplayPacer::FlushNow();
    // Work the toolkit queued for later (text layout, redraw requests) runs now.
    wxYield();
    for (wxFrame* window : windows) window->Update();
    XSync(display, False);
}

// Times bringing the windows of the groups up to date, one group per update, with new values each
// time; each group's windows get the same values.
Timing TimeUpdates(Windows& windows, const std::vector<std::vector<wxFrame*>>& groups, ValueFeed& feed,
                   const XServerCpu& server, Display* display) {
    constexpr int kMinUpdates = 200;
    constexpr auto kMinTime = std::chrono::milliseconds(1500);
    Timing timing;
    const double ourCpuStart = ProcessCpuMilliseconds();
    const double serverCpuStart = server.Milliseconds();
    double untimedOurCpu = 0;
    double untimedServerCpu = 0;
    const auto start = Clock::now();
    for (size_t i = 0; timing.updates < kMinUpdates || Clock::now() - start < kMinTime; ++i) {
        const std::vector<wxFrame*>& group = groups[i % groups.size()];
        // Recording the values and settling the server are not part of the update.
        const double ourBefore = ProcessCpuMilliseconds();
        const double serverBefore = server.Milliseconds();
        const ValueMatrix values = feed.Next();
        windows.NextFrame();
        for (wxFrame* window : group) windows.Feed(window, values);
        XSync(display, False);
        std::vector<long> paintedBefore;
        for (wxFrame* window : group) paintedBefore.push_back(windows.FramesPainted(window));
        untimedOurCpu += ProcessCpuMilliseconds() - ourBefore;
        untimedServerCpu += server.Milliseconds() - serverBefore;

        const auto t0 = Clock::now();
        UpdateAndPaint(group, display);
        timing.wallMs.push_back(Milliseconds(Clock::now() - t0));
        ++timing.updates;
        for (size_t w = 0; w < group.size(); ++w) {
            if (windows.FramesPainted(group[w]) > paintedBefore[w]) ++timing.painted;
        }
    }
    timing.ourCpuMs = (ProcessCpuMilliseconds() - ourCpuStart - untimedOurCpu) / timing.updates;
    timing.serverCpuMs = (server.Milliseconds() - serverCpuStart - untimedServerCpu) / timing.updates;
    return timing;
}

void PrintTimingRow(const char* what, int windowsPerUpdate, const Timing& t, bool serverFound) {
    char server[16] = "-";
    if (serverFound) std::snprintf(server, sizeof server, "%.2f", t.serverCpuMs);
    std::printf("%-22s %7d %6ld %5ld/%-5ld %7.2f %7.2f %7.2f %7.2f %9.2f %9s\n", what, windowsPerUpdate, t.updates,
                t.painted, t.updates * windowsPerUpdate, t.Percentile(0.5), t.Mean(), t.Percentile(0.9),
                t.Percentile(0.99), t.ourCpuMs, server);
}

// The sections of the benchmark named on the command line; none named means all.
class Sections {
public:
    Sections(int argc, char** argv) : m_names(argv + 1, argv + argc) {}
    bool Wants(const std::string& section) const {
        return m_names.empty() || std::find(m_names.begin(), m_names.end(), section) != m_names.end();
    }

private:
    std::vector<std::string> m_names;
};

void TimeEachKind(Windows& windows, ValueFeed& feed, const XServerCpu& server, Display* display,
                  const Sections& sections) {
    const bool timed = sections.Wants("table") || sections.Wants("grid") || sections.Wants("touch") ||
                       sections.Wants("bars") || sections.Wants("strip") || sections.Wants("noise") ||
                       sections.Wants("all");
    if (!timed) return;
    std::printf("\nvalues: %s\n", feed.Name());
    std::printf("%-22s %7s %6s %11s %7s %7s %7s %7s %9s %9s\n", "", "windows", "", "", "wall ms", "", "", "",
                "our CPU", "X server");
    std::printf("%-22s %7s %6s %11s %7s %7s %7s %7s %9s %9s\n", "update of", "each", "count", "painted", "median",
                "mean", "p90", "p99", "ms", "CPU ms");
    const struct {
        const char* section;
        const char* name;
        Kind kind;
    } kinds[] = {
        {"table", "value table", Kind::Table},
        {"grid", "value grid", Kind::Grid},
        {"touch", "touch panel", Kind::Touch},
        {"bars", "bar graph window", Kind::BarGraph},
        {"noise", "noise map", Kind::NoiseMap},
        {"strip", "strip chart, 8 traces", Kind::StripChart},
    };
    // What an update costs when no window has anything new: the pending work of the toolkit and
    // the round trips. The rows below include it once per update.
    PrintTimingRow("nothing new", 0, TimeUpdates(windows, {{}}, feed, server, display), server.Found());
    for (const auto& k : kinds) {
        if (!sections.Wants(k.section)) continue;
        // One window per update: the bar graph windows take turns.
        std::vector<std::vector<wxFrame*>> groups;
        for (wxFrame* window : windows.OfKind(k.kind)) groups.push_back({window});
        PrintTimingRow(k.name, 1, TimeUpdates(windows, groups, feed, server, display), server.Found());
    }
    if (sections.Wants("all")) {
        const int count = static_cast<int>(windows.All().size());
        const std::string name = "all " + std::to_string(count) + ", one frame";
        PrintTimingRow(name.c_str(), count, TimeUpdates(windows, {windows.All()}, feed, server, display), server.Found());
    }
}

// Posts an event to the GUI thread every few milliseconds and records how long each waited.
class EventWaits {
public:
    EventWaits()
        : m_thread([this] {
              while (!m_stop) {
                  const Clock::time_point posted = Clock::now();
                  wxTheApp->CallAfter([this, posted] { m_waitsMs.push_back(Milliseconds(Clock::now() - posted)); });
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}

    // Stops posting and handles what is still queued.
    std::vector<double> Finish() {
        m_stop = true;
        m_thread.join();
        wxTheApp->ProcessPendingEvents();
        return m_waitsMs;
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<double> m_waitsMs;  // GUI thread only
    std::thread m_thread;
};

// New values every display frame for a few seconds, painted when the toolkit paints, as in the
// application.
void PacedRun(Windows& windows, ValueFeed& feed, const XServerCpu& server) {
    constexpr auto kRunTime = std::chrono::seconds(5);
    std::printf("\npaced run, %s: new values every %d ms for %lld s, all %zu shown\n", feed.Name(),
                DisplayPacer::kFrameMilliseconds, static_cast<long long>(kRunTime.count()), windows.All().size());

    std::vector<long> paintedBefore;
    for (wxFrame* window : windows.All()) paintedBefore.push_back(windows.FramesPainted(window));
    long frames = 0;
    wxTimer feedTimer;
    feedTimer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const ValueMatrix values = feed.Next();
        windows.NextFrame();
        for (wxFrame* window : windows.All()) windows.Feed(window, values);
        ++frames;
    });
    wxEventLoop loop;
    wxTimer stopTimer;
    stopTimer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });

    const double ourCpuStart = ProcessCpuMilliseconds();
    const double serverCpuStart = server.Milliseconds();
    const auto start = Clock::now();
    EventWaits waits;
    feedTimer.Start(DisplayPacer::kFrameMilliseconds);
    stopTimer.StartOnce(static_cast<int>(std::chrono::milliseconds(kRunTime).count()));
    loop.Run();
    feedTimer.Stop();
    std::vector<double> waitMs = waits.Finish();
    const double seconds = Milliseconds(Clock::now() - start) / 1000.0;
    const double ourCpu = ProcessCpuMilliseconds() - ourCpuStart;
    const double serverCpu = server.Milliseconds() - serverCpuStart;

    std::printf("  value frames handed over: %.1f/s\n", frames / seconds);
    std::printf("  repaints/s per window:");
    const std::vector<wxFrame*> all = windows.All();
    double lowest = 1e9;
    for (size_t i = 0; i < all.size(); ++i) {
        const double rate = (windows.FramesPainted(all[i]) - paintedBefore[i]) / seconds;
        lowest = std::min(lowest, rate);
        std::printf(" %.0f", rate);
    }
    std::printf("\n  lowest repaints/s: %.1f (at least 25 wanted)\n", lowest);
    std::sort(waitMs.begin(), waitMs.end());
    if (!waitMs.empty()) {
        const auto at = [&](double p) { return waitMs[static_cast<size_t>(p * (waitMs.size() - 1) + 0.5)]; };
        std::printf("  posted event waits, ms: median %.2f, p99 %.2f, max %.2f over %zu events (p99 at most 50 wanted)\n",
                    at(0.5), at(0.99), waitMs.back(), waitMs.size());
    }
    std::printf("  CPU per value frame, ms: ours %.2f", ourCpu / frames);
    if (server.Found()) std::printf(", X server %.2f", serverCpu / frames);
    std::printf("; CPU use: ours %.0f %%", ourCpu / seconds / 10.0);
    if (server.Found()) std::printf(", X server %.0f %%", serverCpu / seconds / 10.0);
    std::printf(" of one core\n");
}

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

int RunBench(const Sections& sections) {
    Display* display = wxGetX11Display();
    if (display == nullptr) {
        std::fprintf(stderr, "paint_bench needs an X11 display\n");
        return 1;
    }
    const XServerCpu server;
    Windows windows;
    // The strip chart starts with 10 s of frames at 1000 frames/s: a full span to draw.
    SimulatedPanel history;
    for (int frame = 0; frame < 600; ++frame) windows.MeasureDisplayFrame(history.Next());
    const bool fits = windows.ShowAll();
    if (!windows.WaitUntilPainted()) {
        std::fprintf(stderr, "the windows did not paint:");
        for (wxFrame* window : windows.All()) std::fprintf(stderr, " %ld", windows.FramesPainted(window));
        std::fprintf(stderr, "\n");
        return 1;
    }
    const wxSize screen = wxGetDisplaySize();
    std::printf("paint_bench: bringing shown display windows up to date, full 10 x 10 range\n");
    std::printf("screen %dx%d: %s; ", screen.x, screen.y,
                fits ? "the windows lie side by side" : "some windows overlap (a larger screen shows all)");
    if (server.Found()) {
        std::printf("X server pid %s, its CPU counted\n", server.Pid().c_str());
    } else {
        std::printf("X server not found, its CPU not counted\n");
    }
    std::printf("update: record values, pacer flush, pending toolkit work, Update() per window, X round trip\n");

    SimulatedPanel panel;
    RandomFullScale random;
    TimeEachKind(windows, panel, server, display, sections);
    TimeEachKind(windows, random, server, display, sections);
    if (sections.Wants("paced")) {
        PacedRun(windows, panel, server);
        PacedRun(windows, random, server);
    }
    return 0;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
    const int result = RunBench(Sections(argc, argv));
    wxYield();
    wxTheApp->ProcessIdle();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
