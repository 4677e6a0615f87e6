#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <wx/string.h>
#include <wx/weakref.h>

#include "sweep/register_sweep.h"

class wxDialog;
class wxStaticText;
class wxWindow;

// A person's touch on a real board for a sweep: the sweep's thread asks, a modeless prompt on
// the window's thread shows the request, and OK (done) or Cancel answers it. The sweep waits at
// most kAnswerSeconds and gives up when its cancel flag is set.
class TouchPrompt : public TouchSource {
public:
    static constexpr int kAnswerSeconds = 300;
    static constexpr const char* kLiftText = "Lift the finger, then press OK.";
    // What the person is asked: the cell to hold and for about how long, or to lift.
    static wxString PromptText(const TouchAsk& ask);

    TouchPrompt(wxWindow* parent, const std::atomic<bool>* cancel);
    ~TouchPrompt() override;
    bool Touch(const TouchAsk& ask) override;

    // The prompt, for tests; null until first shown.
    wxDialog* PromptWindow() const { return m_window; }

private:
    // On the window's thread.
    void ShowPrompt(const TouchAsk& ask);
    void Answer(bool done);

    wxWindowRef m_parent;
    const std::atomic<bool>* m_cancel;
    wxDialog* m_window = nullptr;
    wxStaticText* m_text = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_waiting = false;  // guarded by m_mutex
    bool m_answer = false;   // guarded by m_mutex
};
