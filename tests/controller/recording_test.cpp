// Record: every measured frame into a capture file, read back by the capture reader; losses the
// history overran, write errors and changed settings.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "controller/frame_recorder.h"
#include "controller_fixture.h"
#include "recording/capture_file.h"
#include "support/board_doubles.h"
#include "support/temp_path.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

ValueMatrix Ramp(int offset) {
    ValueMatrix values{};
    for (int r = 0; r < kMatrixSize; ++r)
        for (int c = 0; c < kMatrixSize; ++c) values[r][c] = offset + 10 * r + c;
    return values;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RecordingTest : public ControllerTest {
protected:
    void SetUp() override {
        for (int frame = 0; frame < 12; ++frame) values->frames.push_back(Ramp(100 + 7 * frame));
        Connect();
    }
    void TearDown() override {
        ControllerTest::TearDown();
        std::remove(path.c_str());
    }

    // The engine's frames measured after the first one the test had seen.
    std::vector<MeasuredFrame> HistorySince(std::uint64_t after) const {
        std::vector<MeasuredFrame> frames;
        controller->History().CopySince(after, frames);
        return frames;
    }

    std::string path = UniqueTempPath("controller_recording_test.csv");
};

// The display takes the output once for several frames; the recording still holds every one.
TEST_F(RecordingTest, EveryMeasuredFrameIsReadBackAsTheEngineMeasuredIt) {
    for (const char* name : {"controller_recording_test.csv", "controller_recording_test.jsonl"}) {
        SCOPED_TRACE(name);
        path = UniqueTempPath(name);
        RegisterSet registers = controller->Registers();
        registers.ROWSTART = 2;
        registers.COLEND = 8;
        controller->SetRegisters(registers);
        const std::uint64_t before = controller->History().NewestSequence();
        ASSERT_TRUE(controller->StartRecording(path));
        EXPECT_TRUE(State().recording);
        Command(&EvalController::StartContinuous);
        for (int take = 0; take < 3; ++take) {
            for (int cycle = 0; cycle < 3; ++cycle) controller->RunMeasurementCycle();
            Take();
        }
        EXPECT_THAT(State().statusFields[0], StartsWith("Recording: 9 frames, "));
        Command(&EvalController::Stop);
        controller->StopRecording();
        EXPECT_FALSE(State().recording);
        EXPECT_EQ(State().statusFields[0], "TQ3620 Interface Board connected via USB");

        const std::vector<MeasuredFrame> measured = HistorySince(before);
        ASSERT_EQ(measured.size(), 9u);
        std::string message;
        const std::optional<Recording> recording = ReadCaptureFile(path, message);
        ASSERT_TRUE(recording) << message;
        EXPECT_EQ(message, "");
        EXPECT_EQ(recording->format, path.ends_with(".jsonl") ? CaptureFormat::JsonLines : CaptureFormat::Csv);
        EXPECT_EQ(recording->header.registers, registers);
        EXPECT_THAT(FileText(path), HasSubstr(path.ends_with(".jsonl") ? R"("program":"tq3620-eval )" : "# tq3620-eval "));
        EXPECT_EQ(recording->header.board, "TQ3620 Interface Board");
        ASSERT_EQ(recording->frames.size(), measured.size());
        for (size_t i = 0; i < measured.size(); ++i) {
            SCOPED_TRACE(i);
            const CaptureFrame& frame = recording->frames[i];
            EXPECT_EQ(frame.frame, i);
            EXPECT_EQ(frame.missedBefore, 0u);
            // Row 0 and columns 8..9 lie outside the scan range: not measured, read back as 0.
            EXPECT_EQ(frame.raw[0][0], 0);
            EXPECT_EQ(frame.raw[1][0], measured[i].raw[1][0]);
            EXPECT_EQ(frame.raw[1][7], measured[i].raw[1][7]);
            EXPECT_EQ(frame.raw[9][8], 0);
            ValueMatrix inRange = measured[i].raw;
            for (auto& row : inRange) row[8] = row[9] = 0;
            inRange[0].fill(0);
            EXPECT_EQ(frame.raw, inRange);
            EXPECT_EQ(frame.display[5][5], measured[i].display[5][5]);
        }
        // Times count from the first frame, in whole microseconds.
        for (size_t i = 0; i < measured.size(); ++i) {
            const auto since = std::chrono::duration<double, std::micro>(measured[i].readAt - measured[0].readAt);
            EXPECT_NEAR(static_cast<double>(recording->frames[i].timeMicros), since.count(), 1.0);
        }
        ASSERT_TRUE(recording->end);
        EXPECT_EQ(recording->end->frames, 9u);
        EXPECT_EQ(recording->end->ended, "complete");
        std::remove(path.c_str());
    }
}

// The history holds 4 frames; 10 came before the recorder looked: the 6 it lost are told as
// the capture tool tells frames nobody took in time.
TEST(FrameRecorder, FramesTheHistoryNoLongerHeldAreCountedAsLost) {
    FrameHistory history(4);
    const std::string path = UniqueTempPath("frame_recorder_overrun.csv");
    FrameRecorder recorder;
    FrameRecorder::Start start;
    start.path = path;
    std::string reason;
    ASSERT_TRUE(recorder.Begin(start, reason)) << reason;
    for (int i = 0; i < 10; ++i) {
        MeasuredFrame frame;
        frame.raw = Ramp(i);
        frame.readAt = EngineClock::time_point(std::chrono::milliseconds(2 * i));
        history.Add(frame);
    }
    EXPECT_EQ(recorder.Take(history), FrameRecorder::Outcome::Recording);
    recorder.End("complete");

    std::string message;
    const std::optional<Recording> recording = ReadCaptureFile(path, message);
    ASSERT_TRUE(recording) << message;
    ASSERT_EQ(recording->frames.size(), 4u);
    EXPECT_EQ(recording->frames[0].missedBefore, 6u);
    EXPECT_EQ(recording->frames[0].raw, Ramp(6));
    EXPECT_EQ(recording->frames[1].missedBefore, 0u);
    EXPECT_EQ(recording->frames[3].timeMicros, 6000);
    ASSERT_TRUE(recording->end);
    EXPECT_EQ(recording->end->losses.untakenFrames, 6u);
    EXPECT_EQ(recording->end->losses.FramesLost(), 6u);
    std::remove(path.c_str());
}

TEST_F(RecordingTest, AFullDiskStopsTheRecordingWithAnAlert) {
    ASSERT_TRUE(controller->StartRecording("/dev/full"));
    Command(&EvalController::StartContinuous);
    Tick();
    const std::vector<Alert> alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].level, Alert::Level::Error);
    EXPECT_THAT(alerts[0].message, HasSubstr("Could not write the recording:\n/dev/full\nNo space left on device"));
    EXPECT_FALSE(controller->IsRecording());
    EXPECT_FALSE(State().recording);
    Tick();
    EXPECT_TRUE(Alerts().empty()) << "one alert, then no more writing";
}

// A file that reaches the size the system allows: the recording stops and the file keeps whole
// lines only, readable without a cut line.
TEST_F(RecordingTest, AWriteThatFailsHalfwayLeavesWholeLines) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Past the limit a write fails with EFBIG instead of ending the process.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limited = before;
    // The header (about 2.5 kB) and a few frames of about 1.2 kB.
    limited.rlim_cur = 6000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    const bool started = controller->StartRecording(path);
    Command(&EvalController::StartContinuous);
    std::vector<Alert> alerts;
    for (int cycle = 0; cycle < 20 && alerts.empty(); ++cycle) {
        Tick();
        alerts = Alerts();
    }
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &previous, nullptr);

    ASSERT_TRUE(started);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_THAT(alerts[0].message, HasSubstr("File too large"));
    EXPECT_FALSE(controller->IsRecording());
    const std::string text = FileText(path);
    EXPECT_LE(text.size(), 6000u);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::string message;
    const std::optional<Recording> recording = ReadCaptureFile(path, message);
    ASSERT_TRUE(recording) << message;
    EXPECT_FALSE(recording->cutShort);
    EXPECT_THAT(alerts[0].message, HasSubstr("holds the " + std::to_string(recording->frames.size()) + " frames"));
    EXPECT_GE(recording->frames.size(), 1u);
    // The end line says why the file ends there, and counts its frames.
    ASSERT_TRUE(recording->end);
    EXPECT_EQ(recording->end->ended, "write-failed");
    EXPECT_EQ(recording->end->frames, recording->frames.size());
}

// At a 100 ms update rate the paced board measures about 12 frames a cycle: the recording keeps
// every one, as the capture program does, and loses none.
TEST(RecordEveryFrame, ASlowUpdateRateRecordsEveryFrameTheBoardMeasured) {
    auto clock = std::make_shared<ManualClock>();
    auto values = std::make_shared<NumberedFrames>();
    auto board = std::make_shared<SimInterfaceBoard>(values, BoardPacing::RealTime, clock);
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(board);
    EvalController controller(bus, EngineThreading::Manual, clock);
    RegisterSet registers = controller.Registers();
    registers.updateRate = 100;
    controller.SetRegisters(registers);
    controller.ToggleConnection();
    controller.StartContinuous();
    const auto cycle = [&] {
        controller.Engine().PollReportsUntil(clock->now + std::chrono::milliseconds(100));
        controller.RunMeasurementCycle();
        controller.TakeOutput();
    };
    cycle();
    const std::string path = UniqueTempPath("controller_recording_every_frame.csv");
    ASSERT_TRUE(controller.StartRecording(path));
    const int sentBefore = board->FramesSent();
    for (int i = 0; i < 100; ++i) cycle();  // 10 s
    controller.StopRecording();
    const int sent = board->FramesSent() - sentBefore;
    controller.Stop();

    std::string message;
    const std::optional<Recording> recording = ReadCaptureFile(path, message);
    std::remove(path.c_str());
    ASSERT_TRUE(recording) << message;
    ASSERT_GT(sent, 1200) << "a frame every 8.1 ms";
    // The frame on the wire when the recording began or ended may fall on either side.
    EXPECT_GE(static_cast<int>(recording->frames.size()), sent - 2);
    EXPECT_LE(static_cast<int>(recording->frames.size()), sent + 1);
    for (size_t k = 1; k < recording->frames.size(); ++k) {
        ASSERT_EQ(recording->frames[k].raw[0][0], (recording->frames[k - 1].raw[0][0] + 1) % 1024) << k;
        ASSERT_EQ(recording->frames[k].missedBefore, 0u) << k;
    }
    ASSERT_TRUE(recording->end);
    EXPECT_EQ(recording->end->losses.FramesLost(), 0u);
    EXPECT_EQ(recording->end->frames, recording->frames.size());
}

TEST_F(RecordingTest, AFileThatCannotBeCreatedIsAnAlertAndNoRecording) {
    EXPECT_FALSE(controller->StartRecording(UniqueTempPath("no_such_folder/recording.csv")));
    const std::vector<Alert> alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_THAT(alerts[0].message, HasSubstr("Could not create the recording"));
    EXPECT_THAT(alerts[0].message, HasSubstr("No such file or directory"));
    EXPECT_FALSE(State().recording);
}

// One file holds one set of settings: a change ends it with the frames of the settings before.
TEST_F(RecordingTest, ChangedSettingsEndTheRecordingWithAWarning) {
    ASSERT_TRUE(controller->StartRecording(path));
    Command(&EvalController::StartContinuous);
    Tick();
    Tick();
    RegisterSet changed = controller->Registers();
    changed.thresh = 5;
    controller->SetRegisters(changed);
    Tick();
    Tick();
    const std::vector<Alert> alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].level, Alert::Level::Warning);
    EXPECT_THAT(alerts[0].message, HasSubstr("The settings changed"));
    EXPECT_FALSE(State().recording);
    std::string message;
    const std::optional<Recording> recording = ReadCaptureFile(path, message);
    ASSERT_TRUE(recording) << message;
    EXPECT_EQ(recording->frames.size(), 2u);
    EXPECT_EQ(recording->header.registers.thresh, 0);
    ASSERT_TRUE(recording->end);
    EXPECT_EQ(recording->end->ended, "settings-changed");
}

}  // namespace
