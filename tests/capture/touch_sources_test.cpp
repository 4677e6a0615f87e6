// A person's touch for a sweep, confirmed with Enter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "tools/capture/touch_sources.h"

namespace {

// Puts a pipe where the person's keyboard input would be and records the prompts. A test runs on
// one thread, so it must type, end the input or set the interrupt before it calls Touch, which
// would otherwise wait for ever.
class PromptedTouchTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(m_pipe), 0); }
    void TearDown() override {
        close(m_pipe[0]);
        // EndInput leaves -1 here, which keeps the descriptor from being closed twice.
        if (m_pipe[1] >= 0) close(m_pipe[1]);
    }
    void Type(const std::string& text) { ASSERT_EQ(write(m_pipe[1], text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    void EndInput() {
        close(m_pipe[1]);
        m_pipe[1] = -1;
    }
    // The result points into the fixture, so it must not outlive the test.
    PromptedTouch Touch() {
        return PromptedTouch([this](const std::string& text) { prompts.push_back(text); }, m_pipe[0], &interrupted);
    }

    std::vector<std::string> prompts;
    std::atomic<bool> interrupted{false};

private:
    int m_pipe[2] = {-1, -1};
};

TEST_F(PromptedTouchTest, AsksAndTakesEnterAsTheAnswer) {
    // Two answers, one for each call: a line with text counts as much as an empty one.
    Type("ok\n\n");
    PromptedTouch touch = Touch();
    // The prompt rounds the hold time up: 41.2 s is shown as 42, not 41.
    EXPECT_TRUE(touch.Touch({.down = true, .row = 2, .col = 7, .holdSeconds = 41.2}));
    EXPECT_TRUE(touch.Touch({.down = false}));
    EXPECT_THAT(prompts, testing::ElementsAre("touch and hold cell 2,7 (row,column) for about 42 s, then press Enter",
                                              "lift the finger, then press Enter"));
    EXPECT_FALSE(touch.InputEnded());
}

TEST_F(PromptedTouchTest, EndOfInputOrAnInterruptMeansNoTouch) {
    PromptedTouch touch = Touch();
    interrupted = true;
    EXPECT_FALSE(touch.Touch({}));
    EXPECT_FALSE(touch.InputEnded()) << "interrupted, not ended";
    interrupted = false;
    // Without a line end this is no answer, even though bytes arrived before the input ended.
    Type("half a line");
    EndInput();
    EXPECT_FALSE(touch.Touch({}));
    EXPECT_TRUE(touch.InputEnded());
    prompts.clear();
    EXPECT_FALSE(touch.Touch({.down = false}));
    EXPECT_TRUE(prompts.empty()) << "nobody is left to ask";
}

}  // namespace
