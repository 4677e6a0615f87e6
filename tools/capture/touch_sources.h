#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "sim/touch_model.h"
#include "sweep/register_sweep.h"

// The simulated board's touch for a sweep: a finger held on a cell while touched, and no finger
// at all otherwise (the finger script is switched off).
class HeldFingerTouch : public TouchSource {
public:
    HeldFingerTouch(std::shared_ptr<TouchMatrixModel> model, const Finger& finger);
    bool Touch(bool down) override;

private:
    std::shared_ptr<TouchMatrixModel> m_model;
    Finger m_finger;
};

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
