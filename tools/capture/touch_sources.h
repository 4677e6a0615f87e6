#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "sweep/register_sweep.h"

// A person's touch on a real board: asked for through prompt, confirmed with Enter on the input
// (standard input). Waits at most kAnswerSeconds and ends early on an interrupt.
class PromptedTouch : public TouchSource {
public:
    static constexpr int kAnswerSeconds = 300;

    PromptedTouch(std::function<void(const std::string&)> prompt, int inputDescriptor, const std::atomic<bool>* interrupted);
    bool Touch(const TouchAsk& ask) override;
    // The input ended at a prompt: nobody is left to answer.
    bool InputEnded() const { return m_inputEnded; }

    // What the person is asked.
    static std::string PromptText(const TouchAsk& ask);

private:
    std::function<void(const std::string&)> m_prompt;
    int m_input;
    const std::atomic<bool>* m_interrupted;
    bool m_inputEnded = false;
};
