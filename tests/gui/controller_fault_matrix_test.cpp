// The fault matrix: every command that talks to the board, with the board unplugged just before
// each of the reads and writes it makes; boards that stop answering, that mark every report as a
// continuation or whose reports are lost while the host's queue is full; a board unplugged and
// plugged in again. Each row states where the controller ends. Every row ends with the fault
// gone and a whole new frame measured, the window responsive throughout.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "controller_fixture.h"
#include "core/baseline.h"
#include "core/frame_timing.h"
#include "engine/measurement_session.h"
#include "support/board_doubles.h"
#include "views/valuegrid.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

enum class BoardKind {
    ZeroLatency,  // answers at once
    RealTime,     // paced on the steady clock: a wait for it takes real time
    TestClock,    // paced on a clock the test moves
};

enum class Action {
    Connect,
    Continuous,
    Single,
    Stop,             // while measuring continuously
    ContinuousCycle,  // one cycle of a continuous measurement
    SingleCycle,      // the cycle of a single measurement
    Calibration,
    LoadPreset,       // autoconnect, calibrate, then the value grid and a continuous measurement
};

enum class Fault {
    LossAtEachPoint,       // unplugged before each read and each write in the ranges, one run each
    Absent,                // unplugged before the action
    Replugged,             // lost while measuring and plugged in again before the action
    Silent,                // stops answering
    MarksEveryReport,      // sends only reports with status bit 7
    QueueOverflow,         // the host reads nothing for 700 ms, so its queue overflows
    SilentUntilStop,       // stops answering; a Stop ends the engine's long wait
    UnplugWhileMeasuring,  // unplugged while the engine measures on its own
};

// 1-based reads or writes of the action; last 0 is its last one, and {0, 0} none.
struct Points {
    int first = 0;
    int last = 0;
};

enum class BaselineEnd { Kept, New };
enum class ValuesEnd { Any, Kept, NewWholeFrame };

struct End {
    bool connected = false;
    MeasurementMode mode = MeasurementMode::Idle;
    BaselineEnd baseline = BaselineEnd::Kept;
    ValuesEnd values = ValuesEnd::Any;
    const char* status = "stopped";          // status field 1; null: not looked at
    std::vector<const char*> messages = {};  // what the message boxes shown say, in order
};

struct FaultRow {
    const char* name;
    BoardKind board;
    EngineThreading threading;
    Action action;
    Fault fault;
    Points reads;
    Points writes;
    End end;
};

constexpr auto Manual = EngineThreading::Manual;
constexpr auto OwnThread = EngineThreading::OwnThread;
constexpr auto Idle = MeasurementMode::Idle;
constexpr auto Continuous = MeasurementMode::Continuous;
constexpr Points kAll{1, 0};
constexpr Points kNone{0, 0};
const End kLost{};  // disconnected, stopped, old baseline
const char* const kNoFrame = "no frame came from the board";
// A frame of the whole matrix from a board that answers at once: three reports, each read after
// a look at the host's queue that finds it empty.
constexpr int kReadsPerFrame = 6;
const char* const kPleaseConnect = "Please connect TQ3620 Interface Board !!!!";
const char* const kCalibrationLost = "frames: the TQ3620 Interface Board was disconnected.\nThe previous baseline is kept.";
const char* const kCalibrationNoFrame = "Calibration failed after 0 of 20 frames: no frame came from the board within ";

const FaultRow kRows[] = {
    {"ConnectWithoutABoard", BoardKind::ZeroLatency, Manual, Action::Connect, Fault::Absent, kNone, kNone, kLost},
    {"ConnectAfterReplugging", BoardKind::ZeroLatency, Manual, Action::Connect, Fault::Replugged, kNone, kNone,
     {.connected = true}},
    {"Continuous", BoardKind::ZeroLatency, Manual, Action::Continuous, Fault::LossAtEachPoint, kAll, kAll, kLost},
    {"Single", BoardKind::ZeroLatency, Manual, Action::Single, Fault::LossAtEachPoint, kAll, kAll, kLost},
    {"Stop", BoardKind::ZeroLatency, Manual, Action::Stop, Fault::LossAtEachPoint, kNone, kAll, kLost},
    {"ContinuousCycle", BoardKind::ZeroLatency, Manual, Action::ContinuousCycle, Fault::LossAtEachPoint, kAll, kAll,
     kLost},
    {"SingleCycle", BoardKind::ZeroLatency, Manual, Action::SingleCycle, Fault::LossAtEachPoint, kAll, kAll, kLost},
    {"CalibrationBeforeItsBaseline", BoardKind::ZeroLatency, Manual, Action::Calibration, Fault::LossAtEachPoint, kAll,
     {1, 1}, {.messages = {kCalibrationLost}}},
    {"CalibrationAfterItsBaseline", BoardKind::ZeroLatency, Manual, Action::Calibration, Fault::LossAtEachPoint,
     kNone, {2, 2}, {.baseline = BaselineEnd::New}},
    {"LoadPresetWithoutABoard", BoardKind::ZeroLatency, Manual, Action::LoadPreset, Fault::Absent, kNone, kNone,
     {.messages = {kPleaseConnect}}},
    {"LoadPresetInItsCalibration", BoardKind::ZeroLatency, Manual, Action::LoadPreset, Fault::LossAtEachPoint,
     {1, kCalibrationPasses * kReadsPerFrame + 1}, {1, 1}, {.messages = {kCalibrationLost, kPleaseConnect}}},
    {"LoadPresetAfterItsBaseline", BoardKind::ZeroLatency, Manual, Action::LoadPreset, Fault::LossAtEachPoint, kNone,
     {2, 2}, {.baseline = BaselineEnd::New, .messages = {kPleaseConnect}}},
    {"LoadPresetInItsMeasurement", BoardKind::ZeroLatency, Manual, Action::LoadPreset, Fault::LossAtEachPoint,
     {kCalibrationPasses * kReadsPerFrame + 2, 0}, {3, 3}, {.baseline = BaselineEnd::New}},
    {"SilentInACycle", BoardKind::RealTime, Manual, Action::ContinuousCycle, Fault::Silent, kNone, kNone,
     {.connected = true, .mode = Continuous, .values = ValuesEnd::Kept, .status = kNoFrame}},
    {"SilentInASingleMeasurement", BoardKind::RealTime, Manual, Action::SingleCycle, Fault::Silent, kNone, kNone,
     {.connected = true, .values = ValuesEnd::Kept, .status = kNoFrame}},
    {"SilentInACalibration", BoardKind::RealTime, Manual, Action::Calibration, Fault::Silent, kNone, kNone,
     {.connected = true, .messages = {kCalibrationNoFrame}}},
    {"MarkedReportsInACycle", BoardKind::ZeroLatency, Manual, Action::ContinuousCycle, Fault::MarksEveryReport, kNone,
     kNone, {.connected = true, .mode = Continuous, .values = ValuesEnd::Kept, .status = kNoFrame}},
    {"MarkedReportsInACalibration", BoardKind::ZeroLatency, Manual, Action::Calibration, Fault::MarksEveryReport,
     kNone, kNone, {.connected = true, .messages = {kCalibrationNoFrame}}},
    {"FullHostQueue", BoardKind::TestClock, Manual, Action::ContinuousCycle, Fault::QueueOverflow, kNone, kNone,
     {.connected = true, .mode = Continuous, .values = ValuesEnd::NewWholeFrame, .status = nullptr}},
    {"ThreadSilentInACycle", BoardKind::RealTime, OwnThread, Action::Continuous, Fault::SilentUntilStop, kNone, kNone,
     {.connected = true, .values = ValuesEnd::Kept}},
    {"ThreadSilentInACalibration", BoardKind::RealTime, OwnThread, Action::Calibration, Fault::SilentUntilStop, kNone,
     kNone, {.connected = true}},
    {"ThreadUnpluggedWhileMeasuring", BoardKind::ZeroLatency, OwnThread, Action::Continuous,
     Fault::UnplugWhileMeasuring, kNone, kNone, kLost},
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

// Answers every modal dialog with OK and keeps what it said. Registered after the hook that fails
// a test on an unexpected dialog, so asked before it.
class MessageRecorder : public wxModalDialogHook {
public:
    MessageRecorder() { Register(); }
    std::vector<std::string> messages;

protected:
    int Enter(wxDialog* dialog) override {
        const auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        messages.push_back((box != nullptr ? box->GetMessage() : "dialog " + dialog->GetTitle()).utf8_string());
        return wxID_OK;
    }
};

class ControllerFaultMatrix : public testing::TestWithParam<FaultRow> {
protected:
    void SetUp() override {
        const FaultRow& row = GetParam();
        // Without a thread of its own the engine keeps the time of a board that answers at once
        // (which moves only as the board is waited on), so that every run reads alike.
        const bool sharedClock =
            row.board == BoardKind::TestClock || (row.board == BoardKind::ZeroLatency && row.threading == Manual);
        if (sharedClock) clock = std::make_shared<ManualClock>();
        board = std::make_shared<RecordingBoard>(
            frames, row.board == BoardKind::ZeroLatency ? BoardPacing::None : BoardPacing::RealTime, clock);
        bus->AddDevice(board);
        panel = new TestPanel(nullptr, bus, row.threading, sharedClock ? std::shared_ptr<Clock>(clock) : SteadyClock());
        presetPath = fs::temp_directory_path() / ("tq3620-fault-matrix-" + std::to_string(getpid()) + ".txt");
        std::ofstream(presetPath) << "calibrate=1\nOpenWindow=2\nAutoconnect=1\n";

        // Every row starts with a baseline in force, so that it shows whether one is kept.
        ASSERT_NO_FATAL_FAILURE(Connect());
        Do(&calibpanel::OnCalibration);
        ASSERT_TRUE(WaitFor([&] { return panel->IsCalibrated() && !StatusField(1).StartsWith("calibrating"); }));
    }

    void TearDown() override {
        panel->Destroy();
        PumpEvents();
        fs::remove(presetPath);
    }

    bool Threaded() const { return GetParam().threading == OwnThread; }

    void Do(void (calibpanel::*handler)(wxCommandEvent&)) {
        wxCommandEvent event;
        (panel->*handler)(event);
    }

    wxString StatusField(int field) const {
        panel->BringUpToDate();
        return panel->m_statusBar->GetStatusText(field);
    }

    void Connect() {
        if (!panel->IsConnected()) Do(&calibpanel::OnConnect);
        ASSERT_TRUE(WaitFor([&] { return panel->IsConnected(); })) << "the simulated board did not connect";
    }

    void Disconnect() {
        Do(&calibpanel::OnConnect);
        ASSERT_TRUE(WaitFor([&] { return !panel->IsConnected(); }));
    }

    void StopMeasuring() {
        Do(&calibpanel::OnStop);
        ASSERT_TRUE(WaitFor([&] { return panel->Mode() == Idle && StatusField(1) == "stopped"; }));
    }

    // Brings the controller to where the action starts, with a healthy board.
    void Prepare(Action action) {
        board->PlugIn();
        board->SetAnswering(true);
        board->MarkEveryReport(false);
        board->UnplugBeforeRead(0);
        board->UnplugBeforeWrite(0);
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(StopMeasuring());
        switch (action) {
        case Action::Connect:
        case Action::LoadPreset: ASSERT_NO_FATAL_FAILURE(Disconnect()); break;
        case Action::Stop:
            Do(&calibpanel::OnContinuous);
            panel->RunMeasurementCycle();
            break;
        case Action::ContinuousCycle: Do(&calibpanel::OnContinuous); break;
        case Action::SingleCycle: Do(&calibpanel::OnSingle); break;
        default: break;
        }
    }

    void Perform(Action action) {
        switch (action) {
        case Action::Connect: Do(&calibpanel::OnConnect); break;
        case Action::Continuous: Do(&calibpanel::OnContinuous); break;
        case Action::Single: Do(&calibpanel::OnSingle); break;
        case Action::Stop: Do(&calibpanel::OnStop); break;
        case Action::ContinuousCycle:
        case Action::SingleCycle: panel->RunMeasurementCycle(); break;
        case Action::Calibration: Do(&calibpanel::OnCalibration); break;
        case Action::LoadPreset: panel->LoadPreset(presetPath.string()); break;
        }
    }

    // Whether value is the number of a frame the board measured after it had measured before.
    bool MeasuredSince(int value, int before) const {
        for (int frame = before + 1; frame <= board->FramesSent(); ++frame)
            if (frame % 1024 == value) return true;
        return false;
    }

    // A posted event is handled while the engine waits on the board.
    void ExpectResponsive() {
        bool handled = false;
        wxTheApp->CallAfter([&handled] { handled = true; });
        EXPECT_TRUE(WaitFor([&] { return handled; })) << "the window did not handle a posted event";
    }

    bool Holds(const End& end) const {
        return panel->IsConnected() == end.connected && panel->Mode() == end.mode &&
               (end.status == nullptr || StatusField(1) == end.status);
    }

    // Plants the row's fault, runs the action (or perform, which runs it) and checks where it ends.
    void RunWithFault(const std::function<void()>& plant, const std::function<void()>& perform = nullptr) {
        const FaultRow& row = GetParam();
        ASSERT_NO_FATAL_FAILURE(Prepare(row.action));
        const ValueMatrix baselineBefore = panel->Baseline();
        const ValueMatrix rawBefore = panel->RawValues();
        const int framesBefore = board->FramesSent();
        const int readsBefore = board->ReadCount();
        const int timeLimitMs = FrameReadTimeLimitMs(panel->Registers());
        recorder.messages.clear();
        plant();
        if (perform) {
            perform();
        } else {
            Perform(row.action);
        }

        const End& end = row.end;
        EXPECT_TRUE(WaitFor([&] { return Holds(end); }));
        EXPECT_EQ(panel->IsConnected(), end.connected);
        EXPECT_EQ(StatusField(0), end.connected ? "TQ3620 Interface Board connected via USB"
                                                : "TQ3620 Interface Board disconnected");
        EXPECT_EQ(panel->Mode(), end.mode);
        EXPECT_EQ(panel->IsStopped(), end.mode != Continuous);
        if (end.status != nullptr) {
            EXPECT_EQ(StatusField(1), end.status);
        }
        EXPECT_TRUE(panel->IsCalibrated());
        if (end.baseline == BaselineEnd::Kept) {
            EXPECT_EQ(panel->Baseline(), baselineBefore) << "the old baseline is kept";
        } else {
            EXPECT_NE(panel->Baseline(), baselineBefore) << "the new baseline is in force";
        }
        if (end.values == ValuesEnd::Kept) {
            EXPECT_EQ(panel->RawValues(), rawBefore);
        }
        if (end.values == ValuesEnd::NewWholeFrame) {
            EXPECT_TRUE(MeasuredSince(UniformValue(panel->RawValues(), panel->Registers()), framesBefore));
        }
        std::vector<testing::Matcher<std::string>> messages;
        for (const char* message : end.messages) messages.push_back(HasSubstr(message));
        EXPECT_THAT(recorder.messages, testing::ElementsAreArray(messages));
        if (row.action == Action::LoadPreset) {
            EXPECT_TRUE(panel->ValueGridWindow()->IsShown());
        }
        if (row.fault == Fault::Silent) {
            // One frame read waits once, in slices, with a look at the queue before it.
            const int slice = MeasurementSession::kReadSliceMs;
            EXPECT_LE(board->ReadCount() - readsBefore, (timeLimitMs + slice - 1) / slice + 3)
                << "a silent board is waited on for one frame only";
        }
        ExpectMeasuringAgain();
    }

    // With the fault gone: connected again if need be, a new continuous measurement shows a whole
    // frame the board measured after it started, or the one it was measuring then.
    void ExpectMeasuringAgain() {
        SCOPED_TRACE("measuring again");
        board->PlugIn();
        board->SetAnswering(true);
        board->MarkEveryReport(false);
        board->UnplugBeforeRead(0);
        board->UnplugBeforeWrite(0);
        panel->m_textWaitCol->SetValue("5");
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(StopMeasuring());
        const int framesBefore = board->FramesSent();
        const int countBefore = panel->FrameCount();
        Do(&calibpanel::OnContinuous);
        panel->RunMeasurementCycle();
        ASSERT_TRUE(WaitFor([&] { return panel->FrameCount() != countBefore; }));
        EXPECT_TRUE(MeasuredSince(UniformValue(panel->RawValues(), panel->Registers()), framesBefore - 1));
        StopMeasuring();
    }

    // The reads and writes the action makes on a healthy board.
    std::pair<int, int> CountPoints(Action action) {
        Prepare(action);
        const int reads = board->ReadCount();
        board->ClearWrittenReports();
        Perform(action);
        const std::pair<int, int> counts{board->ReadCount() - reads, static_cast<int>(board->WrittenReports().size())};
        recorder.messages.clear();
        return counts;
    }

    std::shared_ptr<NumberedFrames> frames = std::make_shared<NumberedFrames>();
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<RecordingBoard> board;
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    TestPanel* panel = nullptr;
    fs::path presetPath;
    MessageRecorder recorder;
};

TEST_P(ControllerFaultMatrix, EndsWhereTheRowSaysAndMeasuresAgain) {
    const FaultRow& row = GetParam();
    switch (row.fault) {
    case Fault::LossAtEachPoint: {
        const auto [reads, writes] = CountPoints(row.action);
        const auto each = [&](Points points, int made, bool beforeRead) {
            if (points.first == 0) return;
            const int last = points.last == 0 ? made : points.last;
            ASSERT_TRUE(points.first <= last && last <= made)
                << "the action makes " << made << (beforeRead ? " reads" : " writes");
            for (int point = points.first; point <= last; ++point) {
                SCOPED_TRACE(testing::Message() << "unplugged before " << (beforeRead ? "read " : "write ") << point);
                RunWithFault([&] { beforeRead ? board->UnplugBeforeRead(point) : board->UnplugBeforeWrite(point); });
                if (HasFatalFailure()) return;
            }
        };
        each(row.reads, reads, true);
        each(row.writes, writes, false);
        break;
    }
    case Fault::Absent: RunWithFault([&] { board->Unplug(); }); break;
    case Fault::Replugged:
        RunWithFault([&] {
            Connect();
            Do(&calibpanel::OnContinuous);
            board->UnplugBeforeRead(1);
            panel->RunMeasurementCycle();
            ASSERT_FALSE(panel->IsConnected());
            board->PlugIn();
        });
        break;
    case Fault::Silent: RunWithFault([&] { board->SetAnswering(false); }); break;
    case Fault::MarksEveryReport: RunWithFault([&] { board->MarkEveryReport(true); }); break;
    case Fault::QueueOverflow: RunWithFault([&] { clock->now += std::chrono::milliseconds(700); }); break;
    case Fault::SilentUntilStop:
        // A frame time limit of over four seconds: the Stop ends the wait long before it.
        panel->m_textWaitCol->SetValue("2000");
        RunWithFault([&] { board->SetAnswering(false); },
                     [&] {
                         const int reads = board->ReadCount();
                         Perform(row.action);
                         ASSERT_TRUE(WaitFor([&] { return board->ReadCount() > reads + 1; }))
                             << "the engine waits on the board";
                         ExpectResponsive();
                         const wxString waiting =
                             row.action == Action::Calibration ? "calibrating: 0 of 20 frames" : "measuring";
                         EXPECT_TRUE(WaitFor([&] { return StatusField(1) == waiting; }))
                             << "the engine goes on waiting";
                         Do(&calibpanel::OnStop);
                     });
        break;
    case Fault::UnplugWhileMeasuring:
        RunWithFault([] {},
                     [&] {
                         const int count = panel->FrameCount();
                         Perform(row.action);
                         ASSERT_TRUE(WaitFor([&] { return panel->FrameCount() > count + 2; }));
                         board->Unplug();
                         ExpectResponsive();
                     });
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ControllerFaultMatrix, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

}  // namespace
