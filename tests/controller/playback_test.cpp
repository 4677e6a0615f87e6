// Open recording: a capture file played through the controller's engine, stepped and sought,
// with the settings it was recorded with and no others; files that cannot be played.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "controller_fixture.h"
#include "recording/capture_file.h"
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
    EXPECT_EQ(controller->Registers().SINF, 9);
    EXPECT_EQ(controller->Registers().COLSTART, 3);
    PlaybackValues& playback = *controller->Playback();
    EXPECT_EQ(playback.FrameTotal(), static_cast<size_t>(kFrames));
    playback.SetPaused(true);
    playback.Seek(0);
    for (int k = 1; k < kFrames; ++k) {
        SCOPED_TRACE(k);
        playback.Step();
        EXPECT_EQ(playback.Position(), static_cast<size_t>(k));
        Tick();
        // Column 3 (1-based) of row 1 lies in the recorded scan range.
        EXPECT_EQ(controller->Snapshot().raw[0][2], 200 + 10 * k);
        EXPECT_EQ(controller->Snapshot().registers.SINF, 9);
    }
    playback.Step();
    EXPECT_EQ(playback.Position(), static_cast<size_t>(kFrames - 1)) << "the last frame stays";

    controller->CloseRecording();
    Take();
    EXPECT_EQ(controller->Registers(), before);
    EXPECT_FALSE(State().connected);
    EXPECT_EQ(controller->Playback(), nullptr);
    EXPECT_EQ(State().statusFields[0], "TQ3620 Interface Board disconnected");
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
            PlaybackValues& playback = *controller->Playback();
            playback.SetPaused(true);
            playback.Seek(playback.FrameTotal() - 1);
            Tick();
            Tick();
            EXPECT_EQ(controller->Snapshot().raw[0][2], c.lastValue);
            controller->CloseRecording();
        } else {
            EXPECT_EQ(controller->Playback(), nullptr);
        }
        Take();
    }
}

}  // namespace
