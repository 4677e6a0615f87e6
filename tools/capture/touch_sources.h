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
    bool Touch(bool down) override;

private:
    std::function<void(const std::string&)> m_prompt;
    int m_input;
    const std::atomic<bool>* m_interrupted;
};
