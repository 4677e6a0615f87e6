// The fault matrix: every command that talks to the board, with the board unplugged just before
// each of the reads and writes it makes; boards that stop answering, that mark every report as a
// continuation or whose reports are lost while the host's queue is full; a board unplugged and
// plugged in again. Each row states where the controller ends. Every row ends with the fault
// gone and a whole new frame measured. (The faults met while the engine runs on its own thread,
// with the window responsive throughout, are the window's tests.)
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "controller_fixture.h"
#include "core/baseline.h"
#include "core/frame_timing.h"
#include "engine/measurement_session.h"
#include "support/board_doubles.h"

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
    LoadPreset,       // autoconnect, calibrate, then a continuous measurement
};

enum class Fault {
    LossAtEachPoint,   // unplugged before each read and each write in the ranges, one run each
    Absent,            // unplugged before the action
    Replugged,         // lost while measuring and plugged in again before the action
    Silent,            // stops answering
    MarksEveryReport,  // sends only reports with status bit 7
    QueueOverflow,     // the host reads nothing for 700 ms, so its queue overflows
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
    std::vector<const char*> messages = {};  // what the alerts raised say, in order
};

struct FaultRow {
    const char* name;
    BoardKind board;
    Action action;
    Fault fault;
    Points reads;
    Points writes;
    End end;
};

constexpr auto Continuous = MeasurementMode::Continuous;
constexpr Points kAll{1, 0};
constexpr Points kNone{0, 0};
const End kLost{};  // disconnected, stopped, old baseline
const char* const kNoFrame = "no frame came from the board";
// A frame of the whole matrix from a board that answers at once: three reports, each read after
// a look at the host's queue that finds it empty.
constexpr int kReadsPerFrame = 6;
// A preset settles for 100 ms after its settings reach the board, also right after connecting:
// the frames ending within 100 ms, a frame and the reports' slack of that (13 of 8.1 ms at the
// default settings) and the one under way are read and dropped before its calibration begins.
constexpr int kPresetSettleReads = 14 * kReadsPerFrame;
const char* const kPleaseConnectText = "Please connect TQ3620 Interface Board !!!!";
const char* const kCalibrationLost = "frames: the TQ3620 Interface Board was disconnected.\nThe previous baseline is kept.";
const char* const kCalibrationNoFrame = "Calibration failed after 0 of 20 frames: no frame came from the board within ";

const FaultRow kRows[] = {
    {"ConnectWithoutABoard", BoardKind::ZeroLatency, Action::Connect, Fault::Absent, kNone, kNone, kLost},
    {"ConnectAfterReplugging", BoardKind::ZeroLatency, Action::Connect, Fault::Replugged, kNone, kNone,
     {.connected = true}},
    {"Continuous", BoardKind::ZeroLatency, Action::Continuous, Fault::LossAtEachPoint, kAll, kAll, kLost},
    {"Single", BoardKind::ZeroLatency, Action::Single, Fault::LossAtEachPoint, kAll, kAll, kLost},
    {"Stop", BoardKind::ZeroLatency, Action::Stop, Fault::LossAtEachPoint, kNone, kAll, kLost},
    {"ContinuousCycle", BoardKind::ZeroLatency, Action::ContinuousCycle, Fault::LossAtEachPoint, kAll, kAll, kLost},
    {"SingleCycle", BoardKind::ZeroLatency, Action::SingleCycle, Fault::LossAtEachPoint, kAll, kAll, kLost},
    {"CalibrationBeforeItsBaseline", BoardKind::ZeroLatency, Action::Calibration, Fault::LossAtEachPoint, kAll,
     {1, 1}, {.messages = {kCalibrationLost}}},
    {"CalibrationAfterItsBaseline", BoardKind::ZeroLatency, Action::Calibration, Fault::LossAtEachPoint, kNone,
     {2, 2}, {.baseline = BaselineEnd::New}},
    {"LoadPresetWithoutABoard", BoardKind::ZeroLatency, Action::LoadPreset, Fault::Absent, kNone, kNone,
     {.messages = {kPleaseConnectText}}},
    {"LoadPresetInItsCalibration", BoardKind::ZeroLatency, Action::LoadPreset, Fault::LossAtEachPoint,
     {1, kPresetSettleReads + kCalibrationPasses * kReadsPerFrame + 1}, {1, 1},
     {.messages = {kCalibrationLost, kPleaseConnectText}}},
    {"LoadPresetAfterItsBaseline", BoardKind::ZeroLatency, Action::LoadPreset, Fault::LossAtEachPoint, kNone,
     {2, 2}, {.baseline = BaselineEnd::New, .messages = {kPleaseConnectText}}},
    {"LoadPresetInItsMeasurement", BoardKind::ZeroLatency, Action::LoadPreset, Fault::LossAtEachPoint,
     {kPresetSettleReads + kCalibrationPasses * kReadsPerFrame + 2, 0}, {3, 3}, {.baseline = BaselineEnd::New}},
    {"SilentInACycle", BoardKind::RealTime, Action::ContinuousCycle, Fault::Silent, kNone, kNone,
     {.connected = true, .mode = Continuous, .values = ValuesEnd::Kept, .status = kNoFrame}},
    {"SilentInASingleMeasurement", BoardKind::RealTime, Action::SingleCycle, Fault::Silent, kNone, kNone,
     {.connected = true, .values = ValuesEnd::Kept, .status = kNoFrame}},
    {"SilentInACalibration", BoardKind::RealTime, Action::Calibration, Fault::Silent, kNone, kNone,
     {.connected = true, .messages = {kCalibrationNoFrame}}},
    {"MarkedReportsInACycle", BoardKind::ZeroLatency, Action::ContinuousCycle, Fault::MarksEveryReport, kNone, kNone,
     {.connected = true, .mode = Continuous, .values = ValuesEnd::Kept, .status = kNoFrame}},
    {"MarkedReportsInACalibration", BoardKind::ZeroLatency, Action::Calibration, Fault::MarksEveryReport, kNone,
     kNone, {.connected = true, .messages = {kCalibrationNoFrame}}},
    {"FullHostQueue", BoardKind::TestClock, Action::ContinuousCycle, Fault::QueueOverflow, kNone, kNone,
     {.connected = true, .mode = Continuous, .values = ValuesEnd::NewWholeFrame, .status = nullptr}},
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

class ControllerFaultMatrix : public testing::TestWithParam<FaultRow> {
protected:
    void SetUp() override {
        const FaultRow& row = GetParam();
        // The engine keeps the time of a board that answers at once (which moves only as the board
        // is waited on), so that every run reads alike.
        const bool sharedClock = row.board != BoardKind::RealTime;
        if (sharedClock) clock = std::make_shared<ManualClock>();
        board = std::make_shared<RecordingBoard>(
            frames, row.board == BoardKind::ZeroLatency ? BoardPacing::None : BoardPacing::RealTime, clock);
        bus->AddDevice(board);
        controller = std::make_unique<EvalController>(bus, EngineThreading::Manual,
                                                      sharedClock ? std::shared_ptr<Clock>(clock) : SteadyClock());
        presetPath = fs::temp_directory_path() / ("tq3620-controller-fault-matrix-" + std::to_string(getpid()) + ".txt");
        // A whole preset: one that leaves entries out says which it reset, a message of its own.
        std::ofstream(presetPath) << "Value_COLSTART=1\nValue_ROWSTART=1\nValue_COLEND=10\nValue_ROWEND=10\nValue_SINF=7\n"
                                     "Value_SINA=63\nValue_PCO=151\nValue_DACREF=2\nValue_GCO=2\nthresh=0\nstretch=1\n"
                                     "filt=1\npaddle=0\ncalibrate=1\nOpenWindow=2\nAutoconnect=1\n";

        // Every row starts with a baseline in force, so that it shows whether one is kept.
        ASSERT_NO_FATAL_FAILURE(Connect());
        Do(&EvalController::Calibrate);
        ASSERT_TRUE(State().calibrated);
    }

    void TearDown() override { fs::remove(presetPath); }

    const ViewState& State() const { return controller->State(); }

    // A command, then its output taken, as the window does.
    void Do(void (EvalController::*command)()) {
        ((*controller).*command)();
        controller->TakeOutput();
    }

    void Tick() {
        controller->RunMeasurementCycle();
        controller->TakeOutput();
    }

    std::vector<std::string> AlertMessages() {
        std::vector<std::string> messages;
        while (const std::optional<Alert> alert = controller->NextAlert()) messages.push_back(alert->message);
        return messages;
    }

    void Connect() {
        if (!State().connected) Do(&EvalController::ToggleConnection);
        ASSERT_TRUE(State().connected) << "the simulated board did not connect";
    }

    void Disconnect() {
        Do(&EvalController::ToggleConnection);
        ASSERT_FALSE(State().connected);
    }

    void StopMeasuring() {
        Do(&EvalController::Stop);
        ASSERT_EQ(State().mode, MeasurementMode::Idle);
        ASSERT_EQ(State().statusFields[1], "stopped");
    }

    // Every fault of the board undone, connected and not measuring.
    void ConnectToAHealthyBoard() {
        board->PlugIn();
        board->SetAnswering(true);
        board->MarkEveryReport(false);
        board->UnplugBeforeRead(0);
        board->UnplugBeforeWrite(0);
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(StopMeasuring());
    }

    // Brings the controller to where the action starts, with a healthy board.
    void Prepare(Action action) {
        ASSERT_NO_FATAL_FAILURE(ConnectToAHealthyBoard());
        switch (action) {
        case Action::Connect:
        case Action::LoadPreset: ASSERT_NO_FATAL_FAILURE(Disconnect()); break;
        case Action::Stop:
            Do(&EvalController::StartContinuous);
            Tick();
            break;
        case Action::ContinuousCycle: Do(&EvalController::StartContinuous); break;
        case Action::SingleCycle: Do(&EvalController::StartSingle); break;
        default: break;
        }
    }

    void Perform(Action action) {
        switch (action) {
        case Action::Connect: Do(&EvalController::ToggleConnection); break;
        case Action::Continuous: Do(&EvalController::StartContinuous); break;
        case Action::Single: Do(&EvalController::StartSingle); break;
        case Action::Stop: Do(&EvalController::Stop); break;
        case Action::ContinuousCycle:
        case Action::SingleCycle: Tick(); break;
        case Action::Calibration: Do(&EvalController::Calibrate); break;
        case Action::LoadPreset: {
            const std::optional<PresetReading> reading = controller->ReadPresetToLoad(presetPath.string());
            ASSERT_TRUE(reading.has_value());
            controller->ApplyPreset(presetPath.string(), *reading, reading->preset.registers);
            controller->TakeOutput();
            break;
        }
        }
    }

    // Whether value is the number of a frame the board measured after it had measured before.
    bool MeasuredSince(int value, int before) const {
        for (int frame = before + 1; frame <= board->FramesSent(); ++frame)
            if (frame % 1024 == value) return true;
        return false;
    }

    // Plants the row's fault, runs the action and checks where it ends.
    void RunWithFault(const std::function<void()>& plant) {
        const FaultRow& row = GetParam();
        ASSERT_NO_FATAL_FAILURE(Prepare(row.action));
        const ValueMatrix baselineBefore = controller->Snapshot().baseline;
        const ValueMatrix rawBefore = controller->Snapshot().raw;
        const int framesBefore = board->FramesSent();
        const int readsBefore = board->ReadCount();
        const int timeLimitMs = FrameReadTimeLimitMs(controller->Registers());
        AlertMessages();
        plant();
        ASSERT_NO_FATAL_FAILURE(Perform(row.action));

        const End& end = row.end;
        EXPECT_EQ(State().connected, end.connected);
        EXPECT_EQ(State().statusFields[0], end.connected ? "TQ3620 Interface Board connected via USB"
                                                         : "TQ3620 Interface Board disconnected");
        EXPECT_EQ(State().mode, end.mode);
        if (end.status != nullptr) {
            EXPECT_EQ(State().statusFields[1], end.status);
        }
        EXPECT_TRUE(State().calibrated);
        if (end.baseline == BaselineEnd::Kept) {
            EXPECT_EQ(controller->Snapshot().baseline, baselineBefore) << "the old baseline is kept";
        } else {
            EXPECT_NE(controller->Snapshot().baseline, baselineBefore) << "the new baseline is in force";
        }
        if (end.values == ValuesEnd::Kept) {
            EXPECT_EQ(controller->Snapshot().raw, rawBefore);
        }
        if (end.values == ValuesEnd::NewWholeFrame) {
            EXPECT_TRUE(MeasuredSince(UniformValue(controller->Snapshot().raw, controller->Registers()), framesBefore));
        }
        std::vector<testing::Matcher<std::string>> messages;
        for (const char* message : end.messages) messages.push_back(HasSubstr(message));
        EXPECT_THAT(AlertMessages(), testing::ElementsAreArray(messages));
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
        ASSERT_NO_FATAL_FAILURE(ConnectToAHealthyBoard());
        const int framesBefore = board->FramesSent();
        const int countBefore = State().nextFrameCount;
        Do(&EvalController::StartContinuous);
        Tick();
        ASSERT_NE(State().nextFrameCount, countBefore);
        EXPECT_TRUE(MeasuredSince(UniformValue(controller->Snapshot().raw, controller->Registers()), framesBefore - 1));
        StopMeasuring();
        EXPECT_TRUE(AlertMessages().empty());
    }

    // The reads and writes the action makes on a healthy board.
    std::pair<int, int> CountPoints(Action action) {
        Prepare(action);
        const int reads = board->ReadCount();
        board->ClearWrittenReports();
        Perform(action);
        const std::pair<int, int> counts{board->ReadCount() - reads, static_cast<int>(board->WrittenReports().size())};
        AlertMessages();
        return counts;
    }

    std::shared_ptr<NumberedFrames> frames = std::make_shared<NumberedFrames>();
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<RecordingBoard> board;
    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    std::unique_ptr<EvalController> controller;
    fs::path presetPath;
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
            Do(&EvalController::StartContinuous);
            board->UnplugBeforeRead(1);
            Tick();
            ASSERT_FALSE(State().connected);
            board->PlugIn();
        });
        break;
    case Fault::Silent: RunWithFault([&] { board->SetAnswering(false); }); break;
    case Fault::MarksEveryReport: RunWithFault([&] { board->MarkEveryReport(true); }); break;
    case Fault::QueueOverflow: RunWithFault([&] { clock->now += std::chrono::milliseconds(700); }); break;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ControllerFaultMatrix, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

}  // namespace
