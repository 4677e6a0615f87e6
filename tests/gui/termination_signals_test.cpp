// A signal to the process while it measures and records ends it as closing the main window does.
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include "app/termination_signals.h"
#include "controller_fixture.h"
#include "recording/capture_file.h"

namespace {

namespace fs = std::filesystem;

// Runs once for SIGTERM, SIGINT and SIGHUP. The fixture adds a capture file that the test records
// into and reads back after the signal has closed the window.
class TerminationSignalTest : public ControllerTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // The process id keeps test processes that run side by side from writing the same file.
        path = fs::temp_directory_path() / ("tq3620-signal-" + std::to_string(getpid()) + ".csv");
    }
    void TearDown() override {
        // The handler given to Catch refers to a local of the test body, which is gone by now, so
        // no signal may reach it from here on.
        termination_signals::Release(*wxTheApp);
        ControllerTest::TearDown();
        fs::remove(path);
    }

    fs::path path;
};

TEST_P(TerminationSignalTest, EndsTheRecordingWithTheSignalsNameAndStopsTheBoard) {
    const int signal = GetParam();
    for (int k = 0; k < 4; ++k) values->frames.push_back(ScriptedValues::Filled(400 + k));
    Connect();
    ASSERT_TRUE(panel->Controller().StartRecording(path.string()));
    Command(&calibpanel::OnContinuous);
    for (int cycle = 0; cycle < 4; ++cycle) Tick();
    ASSERT_EQ(RunBits().back(), 1);

    // Turns null when the window is destroyed, which tells closing from mere hiding.
    wxWeakRef<TestPanel> window(panel);
    termination_signals::Catch(*wxTheApp, [&](int caught) { window->EndBySignal(caught); });
    ASSERT_EQ(kill(getpid(), signal), 0);
    ASSERT_TRUE(WaitFor([&] { return !window; })) << "the main window is still open";
    // The window is gone, so the fixture's pointer must not be used again.
    panel = nullptr;
    EXPECT_EQ(termination_signals::Caught(), signal);

    EXPECT_EQ(RunBits().back(), 0) << "the board still scans";
    std::string message;
    const std::optional<Recording> recording = ReadCaptureFile(path.string(), message);
    ASSERT_TRUE(recording) << message;
    EXPECT_EQ(recording->frames.size(), 4u);
    ASSERT_TRUE(recording->end) << "no end line";
    EXPECT_EQ(recording->end->ended, termination_signals::Name(signal));
    EXPECT_EQ(recording->end->frames, 4u);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             // The name becomes part of the test's name, so it has to be unique
                             // and free of punctuation.
                             return std::string(termination_signals::Name(info.param));
                         });

}  // namespace
