#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

// Layout of the "Playback" window: Pause (a toggle), Step, the speed, the position in the
// recording as a slider and as text, and Close. Each control's event goes to a virtual handler
// whose body only skips the event; the window derived from this class plays the recording.
class frame_playback : public wxFrame {
public:
    // The speeds offered, slowest first, and the one chosen at first.
    static constexpr double kSpeeds[] = {0.25, 0.5, 1.0, 2.0, 4.0};
    static constexpr int kNormalSpeed = 2;

    frame_playback(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Playback",
                   const wxPoint& pos = wxDefaultPosition,
                   long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxFRAME_TOOL_WINDOW |
                                wxFRAME_FLOAT_ON_PARENT | wxTAB_TRAVERSAL);
    ~frame_playback() override;

protected:
    wxToggleButton* m_buttonPause = nullptr;
    wxButton* m_buttonStep = nullptr;
    wxStaticText* m_staticTextSpeed = nullptr;
    wxChoice* m_choiceSpeed = nullptr;
    wxSlider* m_sliderPosition = nullptr;
    wxStaticText* m_staticTextPosition = nullptr;
    wxButton* m_buttonClose = nullptr;

    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnPause(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStep(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSpeed(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPosition(wxScrollEvent& event) { event.Skip(); }
    virtual void OnCloseButton(wxCommandEvent& event) { event.Skip(); }

private:
    void BindEvents(bool bind);
};
