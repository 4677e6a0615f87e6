/*
 * Drives the shared model's manual fingers on behalf of a sweep, from construction, which saves
 * the script switch, to destruction, which restores it.
 */
#include "sim/sweep_touch/held_finger_touch.h"

// m_model must stay declared before m_scriptWasEnabled, whose initialiser reads through it.
HeldFingerTouch::HeldFingerTouch(std::shared_ptr<TouchMatrixModel> model, const Finger& finger, TouchSource* person)
    : m_model(std::move(model)), m_finger(finger), m_person(person), m_scriptWasEnabled(m_model->ScriptEnabled()) {
    m_model->SetScriptEnabled(false);
    m_model->ReleaseManualFingers();
}

HeldFingerTouch::~HeldFingerTouch() {
    m_model->ReleaseManualFingers();
    m_model->SetScriptEnabled(m_scriptWasEnabled);
}

bool HeldFingerTouch::Touch(const TouchAsk& ask) {
    // A refusal returns before the model is touched, so the finger stays as it was.
    if (m_person != nullptr && !m_person->Touch(ask)) return false;
    if (ask.down) {
        FingerSet fingers;
        fingers.Add(m_finger);
        m_model->SetManualFingers(fingers);
    } else {
        m_model->ReleaseManualFingers();
    }
    return true;
}
