/*
 * Connects the playback controls to the controller and shows its state in return. The handlers
 * pass the user's actions on, and ShowPosition, run by a timer and after Pause, Step and a slider
 * move, sets the controls from the playback's own values. Both ways of closing run the callback
 * given at construction.
 */
#include "app/playback_bar.h"

#include <algorithm>
#include <iterator>

namespace {

// How often the position shown follows the playback.
constexpr int kPositionIntervalMs = 100;

}  // namespace

PlaybackBar::PlaybackBar(wxWindow* parent, EvalController& controller, std::function<void()> closeRecording)
    : frame_playback(parent), m_controller(controller), m_closeRecording(std::move(closeRecording)) {
    m_timer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowPosition(); }, m_timer.GetId());
    m_timer.Start(kPositionIntervalMs);
    ShowPosition();
}

PlaybackBar::~PlaybackBar() { m_timer.Stop(); }

void PlaybackBar::ShowPosition() {
    const PlaybackValues* playback = m_controller.Playback();
    // Without a playback the controls keep what they last showed.
    if (playback == nullptr) return;
    const int total = static_cast<int>(playback->FrameTotal());
    const int position = static_cast<int>(playback->Position());
    // A slider needs a range of at least one step.
    if (m_sliderPosition->GetMax() != std::max(total - 1, 1)) m_sliderPosition->SetRange(0, std::max(total - 1, 1));
    // Written only on a difference, since this runs ten times a second.
    if (m_sliderPosition->GetValue() != position) m_sliderPosition->SetValue(position);
    // Positions count from 0: position 0 of 120 reads "frame 1 of 120", and the slider ends at
    // 119.
    const wxString text = wxString::Format("frame %d of %d", position + 1, total);
    if (m_staticTextPosition->GetLabel() != text) m_staticTextPosition->SetLabel(text);
    // The playback pauses itself at the last frame.
    if (m_buttonPause->GetValue() != playback->Paused()) m_buttonPause->SetValue(playback->Paused());
}

// The window is not destroyed here; its end is left to the callback.
void PlaybackBar::OnClose(wxCloseEvent&) { m_closeRecording(); }

void PlaybackBar::OnCloseButton(wxCommandEvent&) { m_closeRecording(); }

void PlaybackBar::OnPause(wxCommandEvent&) {
    m_controller.PausePlayback(m_buttonPause->GetValue());
    ShowPosition();
}

void PlaybackBar::OnStep(wxCommandEvent&) {
    m_controller.StepPlayback();
    ShowPosition();
}

void PlaybackBar::OnSpeed(wxCommandEvent&) {
    const int choice = m_choiceSpeed->GetSelection();
    // No selection is -1, which must not index kSpeeds.
    if (choice < 0 || choice >= static_cast<int>(std::size(kSpeeds))) return;
    if (PlaybackValues* playback = m_controller.Playback()) playback->SetSpeed(kSpeeds[choice]);
}

void PlaybackBar::OnPosition(wxScrollEvent&) {
    m_controller.SeekPlayback(static_cast<std::size_t>(std::max(m_sliderPosition->GetValue(), 0)));
    ShowPosition();
}
