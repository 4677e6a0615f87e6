#pragma once

#include <memory>

#include "sim/touch_model.h"
#include "sweep/register_sweep.h"

// The simulated board's touch for a sweep: a finger held on a cell while touched, and no finger at
// all otherwise. The finger script is switched off meanwhile and put back as it was afterwards.
class HeldFingerTouch : public TouchSource {
public:
    HeldFingerTouch(std::shared_ptr<TouchMatrixModel> model, const Finger& finger);
    ~HeldFingerTouch() override;
    HeldFingerTouch(const HeldFingerTouch&) = delete;
    HeldFingerTouch& operator=(const HeldFingerTouch&) = delete;

    bool Touch(bool down) override;

private:
    std::shared_ptr<TouchMatrixModel> m_model;
    Finger m_finger;
    bool m_scriptWasEnabled;
};
