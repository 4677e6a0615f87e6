/*
 * Asks a person to touch or lift and waits for Enter on a file descriptor. Touch shows the text
 * through the callback, then polls until a newline, the deadline, an interrupt or the end of
 * input; only the newline gives true. The end of input is remembered, so later calls fail at once
 * without a prompt.
 */
#include "tools/capture/touch_sources.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <chrono>

PromptedTouch::PromptedTouch(std::function<void(const std::string&)> prompt, int inputDescriptor,
                             const std::atomic<bool>* interrupted)
    : m_prompt(std::move(prompt)), m_input(inputDescriptor), m_interrupted(interrupted) {}

std::string PromptedTouch::PromptText(const TouchAsk& ask) {
    if (!ask.down) return "lift the finger, then press Enter";
    char text[160];
    // The hold time is rounded up, so 2.1 s is announced as 3.
    std::snprintf(text, sizeof text, "%stouch and hold cell %d,%d (row,column) for about %.0f s, then press Enter",
                  ask.again ? "the touch went away: " : "", ask.row, ask.col, std::ceil(ask.holdSeconds));
    return text;
}

bool PromptedTouch::Touch(const TouchAsk& ask) {
    if (m_inputEnded) return false;
    m_prompt(PromptText(ask));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (m_interrupted != nullptr && m_interrupted->load()) return false;
        pollfd input{m_input, POLLIN, 0};
        // Short slices, so that Ctrl-C is seen.
        const int ready = poll(&input, 1, 100);
        if (ready < 0) continue;  // a signal came: look at the interrupt flag again
        if (ready == 0) continue;
        char ch = 0;
        const ssize_t got = read(m_input, &ch, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // No more input: nobody will answer.
            m_inputEnded = true;
            return false;
        }
        // Other characters are skipped. Reading single bytes leaves whatever follows the newline
        // for the next prompt.
        if (ch == '\n') return true;
    }
    return false;
}
