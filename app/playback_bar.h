#pragma once

#include <functional>

#include <wx/timer.h>

#include "controller/eval_controller.h"
#include "ui/frame_playback.h"

// The "Playback" window of a recording the controller plays: Pause, Step, the speed and the
// position go to the playback; the position shown follows the playback a few times a second.
// Closing the window, or Close recording, ends the playback through closeRecording.
class PlaybackBar : public frame_playback {
public:
    PlaybackBar(wxWindow* parent, EvalController& controller, std::function<void()> closeRecording);
    ~PlaybackBar() override;

    // Shows the playback's position and state now.
    void ShowPosition();

    void OnClose(wxCloseEvent& event) override;
    void OnPause(wxCommandEvent& event) override;
    void OnStep(wxCommandEvent& event) override;
    void OnSpeed(wxCommandEvent& event) override;
    void OnPosition(wxScrollEvent& event) override;
    void OnCloseButton(wxCommandEvent& event) override;

private:
    EvalController& m_controller;
    std::function<void()> m_closeRecording;
    wxTimer m_timer;
};
