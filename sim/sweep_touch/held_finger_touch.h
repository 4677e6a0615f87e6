#pragma once

#include <memory>

#include "sim/touch_model.h"
#include "sweep/register_sweep.h"

// The simulated board's touch for a sweep: a finger held on a cell while touched, and no finger at
// all otherwise. The finger script is switched off meanwhile and put back as it was afterwards.
// Given a person to ask (a prompt), the finger follows the person's answers as a kit's panel
// would: down once the touch is confirmed, up once the lift is, and not at all when the person
// does not answer.
class HeldFingerTouch : public TouchSource {
public:
    // person: asked first, or null for a finger that goes down and up on its own.
    HeldFingerTouch(std::shared_ptr<TouchMatrixModel> model, const Finger& finger, TouchSource* person = nullptr);
    ~HeldFingerTouch() override;
    HeldFingerTouch(const HeldFingerTouch&) = delete;
    HeldFingerTouch& operator=(const HeldFingerTouch&) = delete;

    bool Touch(const TouchAsk& ask) override;

private:
    std::shared_ptr<TouchMatrixModel> m_model;
    Finger m_finger;
    TouchSource* m_person;
    bool m_scriptWasEnabled;
};
