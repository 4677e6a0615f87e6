// Open recording: a capture file played through the controller's engine, stepped and sought,
// with the settings it was recorded with and no others; files that cannot be played.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "controller_fixture.h"
#include "core/processing.h"
#include "core/touch.h"
#include "recording/capture_file.h"
#include "support/board_doubles.h"
#include "support/temp_path.h"

namespace {

using ::testing::HasSubstr;

// Every cell of frame k holds 200 + 10 k.
ValueMatrix FrameValues(int k) { return ScriptedValues::Filled(200 + 10 * k); }

constexpr int kFrames = 5;

std::string CaptureText() {
    CaptureHeader header;
    header.program = "tq3620-capture 1.1.0";
    header.board = "simulated board";
    header.registers.ROWEND = 6;
    header.registers.COLSTART = 3;
    header.registers.SINF = 9;
    std::ostringstream out;
    const std::unique_ptr<CaptureWriter> writer = MakeCaptureWriter(CaptureFormat::Csv, out);
    writer->WriteHeader(header);
    for (int k = 0; k < kFrames; ++k) {
        CaptureFrame frame;
        frame.frame = static_cast<std::uint64_t>(k);
        frame.timeMicros = 10000 * k;
        frame.raw = FrameValues(k);
        writer->WriteFrame(frame);
    }
    writer->WriteEnd(CaptureEnd{kFrames, {}, "complete"});
    return out.str();
}

class PlaybackTest : public ControllerTest {
protected:
    void TearDown() override {
        ControllerTest::TearDown();
        std::remove(path.c_str());
    }

    void WriteFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    std::string path = UniqueTempPath("controller_playback_test.csv");
};

TEST_F(PlaybackTest, StepShowsEachRecordedFrameWithTheRecordedSettings) {
    WriteFile(CaptureText());
    const RegisterSet before = controller->Registers();
    ASSERT_TRUE(controller->OpenRecording(path, BoardPacing::None));
    Take();
    EXPECT_EQ(State().statusFields[0], "Replaying " + std::filesystem::path(path).filename().string());
    EXPECT_EQ(State().statusFields[2], "recorded without a baseline");
    EXPECT_EQ(controller->Registers().SINF, 9);
    EXPECT_EQ(controller->Registers().COLSTART, 3);
    PlaybackValues& playback = *controller->Playback();
    EXPECT_EQ(playback.FrameTotal(), static_cast<size_t>(kFrames));
    controller->PausePlayback(true);
    Take();
    for (int k = 0; k < kFrames; ++k) {
        SCOPED_TRACE(k);
        controller->StepPlayback();
        EXPECT_EQ(playback.Position(), static_cast<size_t>(k));
        Tick();
        // Column 3 (1-based) of row 1 lies in the recorded scan range.
        EXPECT_EQ(controller->Snapshot().raw[0][2], 200 + 10 * k);
        EXPECT_EQ(controller->Snapshot().registers.SINF, 9);
        EXPECT_EQ(playback.FramesPlayed(), static_cast<std::uint64_t>(k + 1)) << "each step measures one frame";
    }
    controller->StepPlayback();
    Tick();
    EXPECT_EQ(playback.Position(), static_cast<size_t>(kFrames - 1)) << "the last frame stays";
    EXPECT_EQ(playback.FramesPlayed(), static_cast<std::uint64_t>(kFrames)) << "no frame after the last";

    controller->CloseRecording();
    Take();
    EXPECT_EQ(controller->Registers(), before);
    EXPECT_FALSE(State().connected) << "the board was not connected before";
    EXPECT_EQ(controller->Playback(), nullptr);
    // The real back end is the engine's again.
    Command(&EvalController::ToggleConnection);
    EXPECT_TRUE(State().connected);
    EXPECT_EQ(State().statusFields[0], "TQ3620 Interface Board connected via USB");
}

TEST_F(PlaybackTest, SettingsCannotChangeWhileARecordingPlays) {
    WriteFile(CaptureText());
    ASSERT_TRUE(controller->OpenRecording(path, BoardPacing::None));
    Tick();
    const RegisterSet recorded = controller->Registers();
    const std::uint64_t generation = controller->RegistersGeneration();
    RegisterSet changed = recorded;
    changed.PCO = 100;
    controller->SetRegisters(changed);
    changed.GCO = 3;
    controller->SetRegisters(changed);
    Tick();
    const std::vector<Alert> alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u) << "told once, not at every move of a control";
    EXPECT_EQ(alerts[0].level, Alert::Level::Warning);
    EXPECT_THAT(alerts[0].message, HasSubstr("A recording is playing: settings cannot change"));
    EXPECT_EQ(controller->Registers(), recorded);
    EXPECT_EQ(controller->RegistersGeneration(), generation);
    EXPECT_EQ(controller->Snapshot().registers, recorded);
}

// Files that cannot be played leave the board as it was; a capture cut short plays its whole
// frames after a warning naming the line.
TEST_F(PlaybackTest, FaultyFilesAreRefusedOrPlayedWithAWarning) {
    const std::string good = CaptureText();
    std::string floated = good;
    // As a table program writes the values back.
    for (size_t at = floated.find(",240,"); at != std::string::npos; at = floated.find(",240,", at + 1)) {
        floated.replace(at, 5, ",240.0,");
    }
    const struct {
        const char* name;
        std::string text;
        bool plays;
        Alert::Level level;
        const char* message;
        int lastValue;  // of the last frame played, when it plays
    } cases[] = {
        {"cut short", good.substr(0, good.rfind("# end") - 30), true, Alert::Level::Warning,
         ":26: cut short: the file ends inside this line; the 4 whole frames before it are kept", 230},
        {"damaged", good.substr(0, good.find("\n0,0,0,")) + "\n0,0,0,x\n", false, Alert::Level::Error,
         ":22: 4 fields where a frame has 208", 0},
        {"empty", "", false, Alert::Level::Error, ":1: the file is empty", 0},
        {"noise report",
         "# tq3620-capture 1.1.0 noise report: the raw values of 5 frames, per cell of the scan range\n"
         "row,col,mean,std,p2p\n0,0,700.000,1.000,3\n",
         false, Alert::Level::Error, ":1: a noise report of tq3620-capture, not a capture", 0},
        {"whole numbers as floats", floated, true, Alert::Level::Warning, nullptr, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.text);
        EXPECT_EQ(controller->OpenRecording(path, BoardPacing::None), c.plays);
        const std::vector<Alert> alerts = Alerts();
        if (c.message == nullptr) {
            EXPECT_TRUE(alerts.empty());
        } else {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].level, c.level);
            EXPECT_THAT(alerts[0].message, HasSubstr(path + c.message));
        }
        if (c.plays) {
            controller->PausePlayback(true);
            controller->SeekPlayback(controller->Playback()->FrameTotal() - 1);
            Tick();
            EXPECT_EQ(controller->Snapshot().raw[0][2], c.lastValue);
            controller->CloseRecording();
        } else {
            EXPECT_EQ(controller->Playback(), nullptr);
        }
        Take();
    }
}


// A board frame takes 5.1 ms of scan and three 1 ms reports with the default settings.
constexpr auto kBoardFrame = std::chrono::microseconds(8100);

// A recording whose frame k holds 300 + k in every cell, at the given times: gaps as a board at
// another update rate leaves them, a repeated time stamp, and a long gap.
std::string TimedCaptureText(const std::vector<std::int64_t>& times) {
    CaptureHeader header;
    header.program = "tq3620-eval 1.1.0";
    header.board = "TQ3620 Interface Board";
    header.registers.updateRate = 100;
    std::ostringstream out;
    const std::unique_ptr<CaptureWriter> writer = MakeCaptureWriter(CaptureFormat::Csv, out);
    writer->WriteHeader(header);
    for (size_t k = 0; k < times.size(); ++k) {
        CaptureFrame frame;
        frame.frame = k;
        frame.timeMicros = times[k];
        frame.raw = ScriptedValues::Filled(300 + static_cast<int>(k));
        writer->WriteFrame(frame);
    }
    writer->WriteEnd(CaptureEnd{times.size(), {}, "complete"});
    return out.str();
}

// The one way a recording is played, from File > Open Recording and from the demo's --replay:
// every recorded frame reaches the history once, in order, at its recorded time scaled by the
// speed (or as soon as the board has measured the frame before, where it cannot measure faster); stepped, one
// frame a step. The engine runs at the recording's 100 ms update rate, which took one frame in
// twelve before.
TEST(PlaybackPace, EveryRecordedFrameIsPlayedOnceInOrderAtItsTimeScaledByTheSpeed) {
    const std::vector<std::int64_t> times = {0, 8100, 16200, 48000, 48000, 90000, 98100, 140000, 150000, 160000};
    const std::string path = UniqueTempPath("controller_playback_pace.csv");
    std::ofstream(path, std::ios::binary) << TimedCaptureText(times);
    const struct {
        const char* name;
        double speed;  // 0: by Step
    } cases[] = {{"0.25x", 0.25}, {"1x", 1.0}, {"4x", 4.0}, {"Step", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<ManualClock>();
        auto bus = std::make_shared<SimBus>();
        bus->AddDevice(std::make_shared<SimInterfaceBoard>(std::make_shared<ScriptedValues>()));
        EvalController controller(bus, EngineThreading::Manual, clock);
        const std::uint64_t before = controller.History().NewestSequence();
        ASSERT_TRUE(controller.OpenRecording(path, BoardPacing::RealTime));
        PlaybackValues& playback = *controller.Playback();
        if (c.speed > 0) {
            playback.SetSpeed(c.speed);
        } else {
            controller.PausePlayback(true);
        }
        controller.TakeOutput();
        for (int cycle = 0; cycle < 200 && playback.FramesPlayed() < times.size(); ++cycle) {
            if (c.speed == 0) controller.StepPlayback();
            controller.RunMeasurementCycle();
            controller.TakeOutput();
        }
        // Once more: the end is reached and the board stops.
        controller.RunMeasurementCycle();
        controller.TakeOutput();
        EXPECT_TRUE(playback.Paused());
        EXPECT_EQ(controller.State().mode, MeasurementMode::Idle);

        std::vector<MeasuredFrame> played;
        controller.History().CopySince(before, played);
        ASSERT_EQ(played.size(), times.size());
        std::chrono::microseconds expected{0};
        for (size_t k = 0; k < played.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(played[k].raw, ScriptedValues::Filled(300 + static_cast<int>(k)));
            if (c.speed == 0 || k == 0) continue;
            // On time, or as soon as the board has measured the frame before.
            const std::chrono::microseconds scheduled(std::llround(static_cast<double>(times[k]) / c.speed));
            expected = std::max(scheduled, expected + kBoardFrame);
            const auto at = std::chrono::duration_cast<std::chrono::microseconds>(played[k].readAt - played[0].readAt);
            EXPECT_NEAR(static_cast<double>(at.count()), static_cast<double>(expected.count()), 1.0);
        }
        controller.CloseRecording();
    }
    std::remove(path.c_str());
}

// A paused playback is a stopped board: the frame counter stands, nothing reaches the history,
// and a recording made meanwhile holds no frame.
TEST(PlaybackPace, APausedPlaybackMeasuresNothing) {
    const std::string path = UniqueTempPath("controller_playback_paused.csv");
    const std::string recordingPath = UniqueTempPath("controller_playback_paused_recording.csv");
    std::ofstream(path, std::ios::binary) << TimedCaptureText({0, 10000, 20000});
    auto clock = std::make_shared<ManualClock>();
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(std::make_shared<SimInterfaceBoard>(std::make_shared<ScriptedValues>()));
    EvalController controller(bus, EngineThreading::Manual, clock);
    ASSERT_TRUE(controller.OpenRecording(path, BoardPacing::RealTime));
    for (int cycle = 0; cycle < 20 && !controller.Playback()->Paused(); ++cycle) {
        controller.RunMeasurementCycle();
        controller.TakeOutput();
    }
    ASSERT_TRUE(controller.Playback()->Paused()) << "paused after its last frame";
    controller.TakeOutput();
    const std::uint64_t newest = controller.History().NewestSequence();
    const int nextCount = controller.State().nextFrameCount;

    ASSERT_TRUE(controller.StartRecording(recordingPath));
    for (int cycle = 0; cycle < 20; ++cycle) {
        clock->now += std::chrono::milliseconds(100);
        controller.RunMeasurementCycle();
        controller.TakeOutput();
    }
    controller.StopRecording();
    EXPECT_EQ(controller.History().NewestSequence(), newest);
    EXPECT_EQ(controller.State().nextFrameCount, nextCount);
    EXPECT_EQ(controller.Playback()->FramesPlayed(), 3u);
    std::string message;
    const std::optional<Recording> recorded = ReadCaptureFile(recordingPath, message);
    EXPECT_FALSE(recorded) << "a file without a frame is no capture";
    std::ifstream in(recordingPath);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_THAT(text.str(), HasSubstr("# end: frames=0"));

    // Played on from the end, the recording starts again from its first frame.
    controller.PausePlayback(false);
    controller.RunMeasurementCycle();
    controller.TakeOutput();
    EXPECT_EQ(controller.Snapshot().raw[4][4], 300);
    EXPECT_EQ(controller.History().NewestSequence(), newest + 1);
    controller.CloseRecording();
    std::remove(path.c_str());
    std::remove(recordingPath.c_str());
}

// A recording plays with the baseline and the processing it was recorded with: every played
// frame's display values and touches are the file's, from its first frame on, at filter depths 1
// and 3, again when played on from the end, and after a seek. The recording begins while the
// display filter is away from its untouched level, after a touch; a recording without a baseline
// plays raw and says so.
TEST_F(PlaybackTest, PlayedFramesShowTheRecordedDisplayValuesAndTouches) {
    const struct {
        const char* name;
        int filt;
        bool calibrated;
    } cases[] = {{"baseline, filter depth 1", 1, true}, {"baseline, filter depth 3", 3, true}, {"no baseline", 1, false}};
    Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterSet registers = controller->Registers();
        registers.thresh = 4;
        registers.stretch = 3;
        registers.filt = c.filt;
        controller->SetRegisters(registers);
        values->frames.clear();
        values->last = ScriptedValues::Filled(300);
        if (c.calibrated) {
            Command(&EvalController::Calibrate);
            ASSERT_TRUE(State().calibrated);
        } else {
            Command(&EvalController::ClearCalibration);
        }
        // Noise of up to 3 counts around 300 (inside the band), and a touch of 60 counts on three
        // cells in frames 3..7 and 18..21; the recording begins at frame 6.
        for (int k = 0; k < 30; ++k) {
            ValueMatrix frame{};
            for (int row = 0; row < kMatrixSize; ++row) {
                for (int col = 0; col < kMatrixSize; ++col) frame[row][col] = 300 + (k + 3 * row + 5 * col) % 7 - 3;
            }
            if ((k >= 3 && k <= 7) || (k >= 18 && k <= 21)) {
                for (const auto& [row, col] : {std::pair{4, 4}, std::pair{4, 5}, std::pair{5, 4}}) frame[row][col] += 60;
            }
            values->frames.push_back(frame);
        }
        values->last = values->frames.back();
        Command(&EvalController::StartContinuous);
        for (int k = 0; k < 6; ++k) Tick();
        ASSERT_TRUE(controller->StartRecording(path));
        for (int k = 6; k < 30; ++k) Tick();
        Command(&EvalController::Stop);
        controller->StopRecording();
        std::string message;
        const std::optional<Recording> recorded = ReadCaptureFile(path, message);
        ASSERT_TRUE(recorded) << message;
        ASSERT_EQ(recorded->frames.size(), 24u);
        ASSERT_GT(recorded->frames[0].display[4][4], kUntouchedDisplayLevel + 20) << "the filter is away from the untouched level";

        std::uint64_t before = controller->History().NewestSequence();
        ASSERT_TRUE(controller->OpenRecording(path, BoardPacing::None));
        Take();
        EXPECT_EQ(State().statusFields[2], c.calibrated ? "the recording's baseline in use" : "recorded without a baseline");
        const auto expectPlayedAsRecorded = [&](std::uint64_t before, std::size_t first) {
            std::vector<MeasuredFrame> played;
            controller->History().CopySince(before, played);
            ASSERT_EQ(played.size(), recorded->frames.size() - first);
            for (std::size_t k = 0; k < played.size(); ++k) {
                SCOPED_TRACE(first + k);
                const CaptureFrame& frame = recorded->frames[first + k];
                EXPECT_EQ(played[k].raw, frame.raw);
                EXPECT_EQ(played[k].display, frame.display);
                const TouchResult touches = LocateTouches(10, 10, 1, 1, played[k].display);
                EXPECT_EQ(touches.count, frame.touches.count);
                for (int t = 0; t < touches.count && t < 2; ++t) {
                    EXPECT_EQ(touches.points[t].x, frame.touches.points[t].x);
                    EXPECT_EQ(touches.points[t].y, frame.touches.points[t].y);
                }
            }
        };
        const auto playToTheEnd = [&] {
            for (int cycle = 0; cycle < 100 && !controller->Playback()->AtEnd(); ++cycle) Tick();
        };
        playToTheEnd();
        {
            SCOPED_TRACE("played");
            expectPlayedAsRecorded(before, 0);
        }
        Take();
        before = controller->History().NewestSequence();
        controller->PausePlayback(false);
        playToTheEnd();
        {
            SCOPED_TRACE("played on from the end");
            expectPlayedAsRecorded(before, 0);
        }
        controller->PausePlayback(true);
        Take();
        before = controller->History().NewestSequence();
        controller->SeekPlayback(14);
        Tick();
        for (int k = 15; k < 24; ++k) {
            controller->StepPlayback();
            Tick();
        }
        {
            SCOPED_TRACE("sought and stepped");
            expectPlayedAsRecorded(before, 14);
        }
        controller->CloseRecording();
        Take();
    }
}

// Closing a recording gives the board back as it was: connected, measuring, with its baseline.
TEST_F(PlaybackTest, ClosingARecordingGivesTheBoardBackAsItWas) {
    values->last = ScriptedValues::Filled(500);
    Connect();
    Command(&EvalController::Calibrate);
    Command(&EvalController::StartContinuous);
    Tick();
    ASSERT_TRUE(State().calibrated);
    const std::string baselineText = State().statusFields[2];
    WriteFile(CaptureText());
    ASSERT_TRUE(controller->OpenRecording(path, BoardPacing::None));
    Tick();
    EXPECT_EQ(State().statusFields[2], "recorded without a baseline");
    EXPECT_FALSE(State().calibrated) << "the recording plays as it was recorded";
    controller->CloseRecording();
    Take();
    values->last = ScriptedValues::Filled(520);
    Tick();
    EXPECT_TRUE(State().connected);
    EXPECT_EQ(State().mode, MeasurementMode::Continuous);
    EXPECT_TRUE(State().calibrated);
    EXPECT_EQ(State().statusFields[2], baselineText);
    EXPECT_EQ(State().statusFields[0], "TQ3620 Interface Board connected via USB");
    EXPECT_EQ(controller->Snapshot().raw[0][0], 520);
    EXPECT_EQ(controller->Snapshot().baseline[0][0], 500);
}

}  // namespace
