/*
 * Lets a sweep's thread wait for a person's answer to a dialog that lives on the window's thread.
 * Touch queues ShowPrompt with CallAfter and sleeps on a condition variable; the buttons end in
 * Answer, which stores the reply and wakes it. m_waiting marks the question as open, and whichever
 * side clears it first settles the result. The dialog is built for the first question, then hidden
 * and shown again for later ones.
 */
#include "dialogs/touch_prompt.h"

#include <chrono>
#include <cmath>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

TouchPrompt::TouchPrompt(wxWindow* parent, const std::atomic<bool>* cancel) : m_parent(parent), m_cancel(cancel) {}

TouchPrompt::~TouchPrompt() {
    if (m_window != nullptr) m_window->Destroy();
}

wxString TouchPrompt::PromptText(const TouchAsk& ask) {
    if (!ask.down) return kLiftText;
    // Rounded up, so that a hold of 2.1 s reads as 3 s; the format alone would round it down to 2.
    return wxString::Format("%sTouch and hold cell %d,%d (row, column) for about %.0f s, then press OK.\n"
                            "Keep the finger there until the sweep asks you to lift it.",
                            ask.again ? "The touch went away. " : "", ask.row, ask.col, std::ceil(ask.holdSeconds));
}

bool TouchPrompt::Touch(const TouchAsk& ask) {
    {
        // Raised before the prompt is queued, since ShowPrompt shows nothing once the flag is
        // down.
        std::lock_guard lock(m_mutex);
        m_waiting = true;
        m_answer = false;
    }
    if (!m_parent) return false;
    m_parent->CallAfter([this, ask] { ShowPrompt(ask); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerSeconds);
    std::unique_lock lock(m_mutex);
    // Short slices, so that a cancel is seen.
    while (m_waiting && std::chrono::steady_clock::now() < deadline && !(m_cancel != nullptr && m_cancel->load())) {
        m_answered.wait_for(lock, std::chrono::milliseconds(100));
    }
    // A timeout or a cancel leaves m_waiting set, so it yields false just as the Cancel button
    // does.
    const bool answered = !m_waiting && m_answer;
    const bool wasWaiting = m_waiting;
    m_waiting = false;
    lock.unlock();
    // After giving up, the dialog may still be on screen, and hiding it belongs on the window's
    // thread.
    if (wasWaiting && m_parent) m_parent->CallAfter([this] { if (m_window != nullptr) m_window->Hide(); });
    return answered;
}

void TouchPrompt::ShowPrompt(const TouchAsk& ask) {
    if (m_window == nullptr) {
        m_window = new wxDialog(m_parent, wxID_ANY, "Touch for the signal", wxDefaultPosition, wxDefaultSize,
                                wxCAPTION | wxSTAY_ON_TOP);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_text = new wxStaticText(m_window, wxID_ANY, PromptText(ask));
        sizer->Add(m_text, 0, wxALL, 12);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        auto* ok = new wxButton(m_window, wxID_OK);
        auto* cancel = new wxButton(m_window, wxID_CANCEL);
        buttons->Add(ok, 0, wxRIGHT, 6);
        buttons->Add(cancel, 0);
        sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
        m_window->SetSizerAndFit(sizer);
        ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Answer(true); });
        cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Answer(false); });
        // Closing the window counts as Cancel; the event is not skipped, so the dialog survives
        // for the next question.
        m_window->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Answer(false); });
    }
    {
        std::lock_guard lock(m_mutex);
        // The sweep gave up before the prompt came up.
        if (!m_waiting) return;
    }
    m_text->SetLabel(PromptText(ask));
    m_window->Fit();
    m_window->Show();
    m_window->Raise();
    m_window->FindWindow(wxID_OK)->SetFocus();
}

void TouchPrompt::Answer(bool done) {
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting) {
            m_waiting = false;
            m_answer = done;
        }
    }
    m_answered.notify_all();
    if (m_window != nullptr) m_window->Hide();
}
