// Save Preset writing the settings in use, and Load Preset: a file that is no preset, lines that
// set nothing, and the preset's instructions run as one script of engine commands.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "controller_fixture.h"
#include "core/baseline.h"
#include "support/board_doubles.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const char* const kInitialPreset =
    "Value_COLSTART=1\nValue_ROWSTART=1\nValue_COLEND=10\nValue_ROWEND=10\nValue_SINF=7\nValue_SINA=63\n"
    "Value_PCO=151\nValue_DACREF=2\nValue_GCO=2\nthresh=0\nstretch=1\nfilt=1\npaddle=0\n";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs Load Preset as the window does, the window handing back the preset's settings as read.
class PresetTest : public ControllerTest {
protected:
    void SetUp() override {
        // Board and engine share a clock that moves only when waited on, so that a preset's
        // settling time takes the board's frames of that time, however fast the host.
        board = std::make_shared<RecordingBoard>(values, BoardPacing::None, clock);
        bus = std::make_shared<SimBus>();
        bus->AddDevice(board);
        controller = std::make_unique<EvalController>(bus, EngineThreading::Manual, clock);
        directory = fs::temp_directory_path() / ("tq3620-controller-presets-" + std::to_string(getpid()) + "-" +
                                                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override {
        ControllerTest::TearDown();
        fs::remove_all(directory);
    }

    fs::path PathOf(const char* name) const { return directory / name; }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

    // Whether the file was a preset and was applied.
    bool Load(const fs::path& path) {
        const std::optional<PresetReading> reading = controller->ReadPresetToLoad(path.string());
        if (reading) controller->ApplyPreset(path.string(), *reading, reading->preset.registers);
        Take();
        return reading.has_value();
    }

    // Loads a preset that leaves entries out: the one message then names what it reset.
    bool LoadPartial(const fs::path& path) {
        const bool loaded = Load(path);
        ExpectResetNamed();
        return loaded;
    }
    void ExpectResetNamed() {
        const std::vector<Alert> alerts = Alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].level, Alert::Level::Warning);
        EXPECT_NE(alerts[0].message.find("which were reset to their defaults:\n"), std::string::npos) << alerts[0].message;
    }

    fs::path directory;
};

TEST_F(PresetTest, SavingTheInitialStateWritesTheThirteenEntriesInOrder) {
    const fs::path path = PathOf("initial.txt");
    ASSERT_TRUE(controller->SavePreset(path.string()));
    EXPECT_EQ(ReadText(path), kInitialPreset);
}

TEST_F(PresetTest, SavingWritesTheSettingsInUseAndTheLoadedPaddle) {
    WriteText(PathOf("paddle.txt"), "paddle=1\n");
    ASSERT_TRUE(LoadPartial(PathOf("paddle.txt")));
    RegisterSet registers;
    registers.COLSTART = 3;
    registers.ROWSTART = 2;
    registers.COLEND = 5;
    registers.ROWEND = 4;
    registers.SINF = 5;
    registers.SINA = 20;
    registers.PCO = 1024;
    registers.DACREF = 15;
    registers.GCO = 7;
    registers.thresh = 12;
    registers.stretch = 4;
    registers.filt = 8;
    controller->SetRegisters(registers);
    const fs::path path = PathOf("settings.txt");
    ASSERT_TRUE(controller->SavePreset(path.string()));
    EXPECT_EQ(ReadText(path),
              "Value_COLSTART=3\nValue_ROWSTART=2\nValue_COLEND=5\nValue_ROWEND=4\nValue_SINF=5\nValue_SINA=20\n"
              "Value_PCO=1024\nValue_DACREF=15\nValue_GCO=7\nthresh=12\nstretch=4\nfilt=8\npaddle=1\n");
}

TEST_F(PresetTest, SavingOverAHandWrittenFileKeepsItsOtherLinesAndOrder) {
    const fs::path path = PathOf("hand.txt");
    WriteText(path, "OpenWindow=1\nValue_SINA=5\ncalibrate=1\nAutoconnect=1\n");
    ASSERT_TRUE(controller->SavePreset(path.string()));
    EXPECT_EQ(ReadText(path),
              "OpenWindow=1\nValue_SINA=63\ncalibrate=1\nAutoconnect=1\n"
              "Value_COLSTART=1\nValue_ROWSTART=1\nValue_COLEND=10\nValue_ROWEND=10\nValue_SINF=7\n"
              "Value_PCO=151\nValue_DACREF=2\nValue_GCO=2\nthresh=0\nstretch=1\nfilt=1\npaddle=0\n");
}

TEST_F(PresetTest, AnInterruptedSaveLeavesTheOldFileWhole) {
    const fs::path path = PathOf("whole.txt");
    const std::string old = std::string("OpenWindow=1\n") + kInitialPreset;
    WriteText(path, old);
    RegisterSet registers;
    registers.SINA = 20;
    controller->SetRegisters(registers);

    // Any write past 40 bytes fails, as on a full disk: the new contents cannot be completed.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = 40;
    setrlimit(RLIMIT_FSIZE, &limited);
    const bool saved = controller->SavePreset(path.string());
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadText(path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(PresetTest, APresetInUtf16IsSavedInUtf8AndLoadsAgain) {
    const fs::path path = PathOf("utf16.txt");
    const std::u16string text = u"\uFEFFValue_SINA=20\r\nOpenWindow=0\r\nthresh=4\r\n";
    WriteText(path, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    ASSERT_TRUE(LoadPartial(path));
    ASSERT_EQ(controller->Registers().SINA, 20);
    ASSERT_EQ(controller->Registers().thresh, 4);

    RegisterSet registers = controller->Registers();
    registers.SINA = 21;
    controller->SetRegisters(registers);
    ASSERT_TRUE(controller->SavePreset(path.string()));
    const std::string saved = ReadText(path);
    EXPECT_EQ(saved.rfind("Value_SINA=21\nOpenWindow=0\nthresh=4\n", 0), 0u)
        << "UTF-8 without a byte order mark, the other lines kept: " << saved;
    EXPECT_EQ(saved.find('\0'), std::string::npos);

    controller->SetRegisters(RegisterSet{});
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(controller->Registers().SINA, 21);
    EXPECT_EQ(controller->Registers().thresh, 4);
}

// Reading such a file as all defaults once reset every setting without a word.
TEST_F(PresetTest, AFileThatIsNoPresetChangesNothingAndSaysSo) {
    fs::create_directories(directory / "folder");
    WriteText(PathOf("empty.txt"), "");
    WriteText(PathOf("keyless.txt"), "; a comment\nvolume=11\n\n");
    WriteText(PathOf("undecodable.txt"), std::string("\xFF\xFE", 2) + "A");
    const struct {
        const char* name;
        const char* before;  // the message before the path
        const char* after;   // and after it
    } cases[] = {
        {"missing.txt", "Could not read file:\n", "\nthere is no such file.\nNo setting was changed."},
        {"folder", "Could not read file:\n", "\nit is a folder.\nNo setting was changed."},
        {"undecodable.txt", "Could not read file:\n",
         "\nit is not text in the encoding its byte-order mark announces.\nNo setting was changed."},
        {"empty.txt", "The file holds no preset entry:\n", "\nNo setting was changed."},
        {"keyless.txt", "The file holds no preset entry:\n", "\nNo setting was changed."},
    };
    RegisterSet registers;
    registers.ROWEND = 3;
    registers.SINA = 11;
    registers.filt = 6;
    controller->SetRegisters(registers);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = PathOf(c.name);
        EXPECT_FALSE(controller->ReadPresetToLoad(path.string()).has_value());
        Take();
        EXPECT_THAT(Alerts(), ElementsAre(Alert{Alert::Level::Error, "Load Preset Data",
                                                c.before + path.string() + c.after}));
        EXPECT_EQ(controller->Registers(), registers);
        EXPECT_FALSE(State().connected);
        EXPECT_EQ(State().mode, MeasurementMode::Idle);
    }
    EXPECT_FALSE(fs::exists(directory / "missing.txt")) << "loading creates no file";
    EXPECT_TRUE(board->WrittenReports().empty());
}

TEST_F(PresetTest, TheLinesThatSetNothingAreNamedOnceThePresetIsLoaded) {
    const fs::path path = PathOf("odd.txt");
    WriteText(path,
              "  Value_SINA  =  100  \n"
              "unknown=17\n"
              "this line means nothing\n"
              "Value_COLSTART=0\n"
              "Value_COLEND=99\n"
              "Value_ROWEND=-4\n"
              "Value_PCO=12abc\n"
              "thresh=99999999999\n"
              "stretch=$TQ3620_TEST_NUMBER\n"
              "Value_GCO=-2\n");
    // Loaded all the same, then the lines that set nothing named in one message.
    ASSERT_TRUE(Load(path));
    EXPECT_THAT(Alerts(), ElementsAre(Alert{Alert::Level::Warning, "Load Preset Data",
                                            "The preset was loaded. These lines of\n" + path.string() +
                                                "\nset nothing:\n"
                                                "line 2: unknown=17 (unknown key)\n"
                                                "line 3: this line means nothing (not a key=value entry)\n"
                                                "line 7: Value_PCO=12abc (not a whole number; the default is used)\n"
                                                "line 9: stretch=$TQ3620_TEST_NUMBER (not a whole number; the "
                                                "default is used)\n\n"
                                                "The file does not give these settings, which were reset to "
                                                "their defaults:\n"
                                                "Value_ROWSTART=1, Value_SINF=7, Value_DACREF=2, filt=1,\n"
                                                "paddle=0"}));
    EXPECT_EQ(controller->Registers().COLEND, 10);
    EXPECT_EQ(controller->Registers().PCO, 151);
}

// A partial preset is loaded as the format says, the entries it lacks taking their defaults; the
// message names them, so that a register put back without a word cannot surprise.
TEST_F(PresetTest, APartialPresetNamesTheSettingsItResetToTheirDefaults) {
    RegisterSet registers;
    registers.SINF = 3;
    registers.GCO = 6;
    registers.filt = 9;
    controller->SetRegisters(registers);
    const fs::path path = PathOf("partial.txt");
    WriteText(path, "Value_COLSTART=1\nValue_ROWSTART=1\nValue_COLEND=10\nValue_ROWEND=10\nValue_SINA=40\n"
                    "Value_PCO=200\nValue_DACREF=2\nthresh=3\nstretch=1\npaddle=1\n");
    ASSERT_TRUE(Load(path));
    EXPECT_THAT(Alerts(), ElementsAre(Alert{Alert::Level::Warning, "Load Preset Data",
                                            "The preset was loaded. " + path.string() +
                                                "\ndoes not give these settings, which were reset to their "
                                                "defaults:\nValue_SINF=7, Value_GCO=2, filt=1"}));
    EXPECT_EQ(controller->Registers().SINF, 7);
    EXPECT_EQ(controller->Registers().GCO, 2);
    EXPECT_EQ(controller->Registers().filt, 1);
    EXPECT_EQ(controller->Registers().SINA, 40);
}

// The window shows the preset in its controls, which limit the values; the settings it hands over
// are the ones that count, not the values as written.
TEST_F(PresetTest, TheSettingsHandedOverAreTheOnesInUse) {
    const fs::path path = PathOf("wide.txt");
    WriteText(path, "Value_SINA=100\nValue_GCO=-2\nthresh=99999999999\nAutoconnect=1\nOpenWindow=1\n");
    const std::optional<PresetReading> reading = controller->ReadPresetToLoad(path.string());
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->preset.registers.SINA, 100) << "as written";
    RegisterSet limited = reading->preset.registers;
    limited.SINA = 63;
    limited.GCO = 0;
    limited.thresh = 1023;
    controller->ApplyPreset(path.string(), *reading, limited);
    Take();
    ExpectResetNamed();
    EXPECT_EQ(controller->Registers(), limited);
    Tick();
    EXPECT_EQ(board->Settings().sina, 63);
    EXPECT_EQ(board->Settings().gco, 0);
    Command(&EvalController::Stop);
}

TEST_F(PresetTest, ALoadedPresetConnectsCalibratesAndMeasures) {
    const fs::path path = PathOf("auto.txt");
    WriteText(path, std::string(kInitialPreset) + "calibrate=1\nOpenWindow=2\nAutoconnect=1\n");
    values->last = ScriptedValues::Filled(480);
    ASSERT_TRUE(Load(path));
    EXPECT_TRUE(State().connected);
    EXPECT_TRUE(State().calibrated);
    EXPECT_EQ(controller->Snapshot().baseline, ScriptedValues::Filled(480));
    EXPECT_EQ(State().statusFields[2], "calibration finished: new baseline in use");
    EXPECT_EQ(State().mode, MeasurementMode::Continuous);
    // On the wire: the calibration's start and end, then the continuous measurement.
    EXPECT_THAT(RunBits(), ElementsAre(1, 0, 1));
    // The preset's 100 ms settle runs after connecting too: the frames ending within it, a frame
    // and the reports' slack (13 of 8.1 ms at these settings) and the one under way are dropped
    // before the calibration's frames.
    EXPECT_EQ(board->FramesSent(), 14 + kCalibrationPasses);
    Command(&EvalController::Stop);
}

TEST_F(PresetTest, OpenWindowOneMeasuresAndAutoconnectKeepsAConnection) {
    Connect();
    const fs::path path = PathOf("table.txt");
    WriteText(path, "OpenWindow=1\nAutoconnect=1\n");
    ASSERT_TRUE(LoadPartial(path));
    EXPECT_TRUE(State().connected);
    EXPECT_FALSE(State().calibrated);
    EXPECT_EQ(State().mode, MeasurementMode::Continuous);
    EXPECT_THAT(RunBits(), ElementsAre(1));
    Command(&EvalController::Stop);
}

TEST_F(PresetTest, APresetWithoutInstructionsOnlyChangesSettings) {
    Connect();
    const fs::path path = PathOf("plain.txt");
    WriteText(path, "Value_SINA=20\nOpenWindow=0\n");
    ASSERT_TRUE(LoadPartial(path));
    EXPECT_EQ(controller->Registers().SINA, 20);
    EXPECT_TRUE(State().connected);
    EXPECT_FALSE(State().calibrated);
    EXPECT_EQ(State().mode, MeasurementMode::Idle);
    EXPECT_TRUE(board->WrittenReports().empty()) << "an idle board gets its settings with the next measurement";
}

TEST_F(PresetTest, InstructionsWithoutABoardRaiseTheAlarmOnce) {
    board->Unplug();
    const fs::path path = PathOf("noboard.txt");
    WriteText(path, std::string(kInitialPreset) + "calibrate=1\nOpenWindow=2\nAutoconnect=1\n");
    // The calibration and the measurement both find no board: one alarm says it.
    ASSERT_TRUE(Load(path));
    EXPECT_THAT(Alerts(), ElementsAre(kPleaseConnect));
    EXPECT_FALSE(State().connected);
    EXPECT_EQ(State().mode, MeasurementMode::Idle);

    // Each batch has its own alarm.
    ASSERT_TRUE(Load(path));
    EXPECT_THAT(Alerts(), ElementsAre(kPleaseConnect));
}

// Frames the board begins before a given board time read 300, later ones 600.
class ValuesByTime : public ValueSource {
public:
    void Measure(const BoardSettings&, double boardTimeSeconds, ValueMatrix& cells) override {
        cells = ScriptedValues::Filled(boardTimeSeconds >= settledFrom ? 600 : 300);
    }
    std::atomic<double> settledFrom{0};
};

// The board takes a while to measure with new settings: a preset's calibration waits for them to
// settle: every frame begun within the settling time reads as one measured too soon.
TEST(PresetSettling, ACalibrationAfterNewSettingsWaitsForThemToSettle) {
    auto clock = std::make_shared<ManualClock>();
    auto timed = std::make_shared<ValuesByTime>();
    auto board = std::make_shared<RecordingBoard>(timed, BoardPacing::None, clock);
    const Clock::TimePoint boardEpoch = clock->now;
    auto bus = std::make_shared<SimBus>();
    bus->AddDevice(board);
    EvalController controller(bus, EngineThreading::Manual, clock);
    controller.ToggleConnection();
    controller.StartContinuous();
    controller.RunMeasurementCycle();
    controller.TakeOutput();
    ASSERT_EQ(controller.State().nextFrameCount, 1);

    const fs::path path = fs::temp_directory_path() / ("tq3620-controller-settle-" + std::to_string(getpid()) + ".txt");
    WriteText(path, "Value_SINA=20\ncalibrate=1\n");
    const std::optional<PresetReading> reading = controller.ReadPresetToLoad(path.string());
    fs::remove(path);
    ASSERT_TRUE(reading.has_value());
    const auto settled = clock->now + std::chrono::milliseconds(MeasurementEngine::kDefaultSettleMs);
    timed->settledFrom = std::chrono::duration<double>(settled - boardEpoch).count();
    controller.ApplyPreset(path.string(), *reading, reading->preset.registers);
    controller.TakeOutput();

    ASSERT_TRUE(controller.State().calibrated);
    EXPECT_EQ(controller.Snapshot().baseline, ScriptedValues::Filled(600));
    controller.Stop();
}

}  // namespace
