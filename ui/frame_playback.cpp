/*
 * Builds the playback window, a row of buttons and the speed choice above a row with the position
 * slider and its text, and fits the frame around them. The constructor binds the events once every
 * control exists, and the destructor unbinds them through the same BindEvents. The handlers are
 * virtual, so a derived class receives the events by overriding them and shows its progress
 * through the protected controls.
 */
#include "ui/frame_playback.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

constexpr int kBorder = 5;

// The widest text the position field shows: it is sized for it, so no text is clipped.
constexpr const char* kWidestPosition = "frame 8888888 of 8888888";

}  // namespace

frame_playback::frame_playback(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               long style)
    : wxFrame(parent, id, title, pos, wxDefaultSize, style, "playback") {
    // A panel gives the controls the theme's background and Tab between them.
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* controls = new wxBoxSizer(wxHORIZONTAL);
    m_buttonPause = new wxToggleButton(panel, wxID_ANY, "&Pause");
    m_buttonPause->SetToolTip("stop at the frame shown, or play on");
    controls->Add(m_buttonPause, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    m_buttonStep = new wxButton(panel, wxID_ANY, "S&tep");
    m_buttonStep->SetToolTip("pause and show the next frame");
    controls->Add(m_buttonStep, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    // Made just before the choice, because the label's mnemonic moves the focus to the next
    // control in creation order.
    m_staticTextSpeed = new wxStaticText(panel, wxID_ANY, "&Speed");
    controls->Add(m_staticTextSpeed, 0, wxLEFT | wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, kBorder);
    wxArrayString speeds;
    // %g drops trailing zeros, giving 0.25x, 0.5x, 1x, 2x and 4x. Items keep the order of kSpeeds,
    // so a selection indexes that array directly: kNormalSpeed, 2, is 1.0.
    for (double speed : kSpeeds) speeds.Add(wxString::Format("%gx", speed));
    m_choiceSpeed = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, speeds);
    m_choiceSpeed->SetSelection(kNormalSpeed);
    m_choiceSpeed->SetToolTip("how fast the recording plays against the time it was recorded in");
    controls->Add(m_choiceSpeed, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    controls->AddStretchSpacer();
    m_buttonClose = new wxButton(panel, wxID_ANY, "&Close recording");
    m_buttonClose->SetToolTip("end the playback and measure the board again");
    controls->Add(m_buttonClose, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);

    auto* position = new wxBoxSizer(wxHORIZONTAL);
    // The range of 0 to 1 is only a start, as the number of frames is not known here.
    m_sliderPosition = new wxSlider(panel, wxID_ANY, 0, 0, 1, wxDefaultPosition, wxSize(320, -1), wxSL_HORIZONTAL);
    m_sliderPosition->SetToolTip("the frame shown; drag to play from another");
    position->Add(m_sliderPosition, 1, wxALL | wxEXPAND, kBorder);
    m_staticTextPosition = new wxStaticText(panel, wxID_ANY, kWidestPosition, wxDefaultPosition, wxDefaultSize,
                                            wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    // Measure first, then clear: the best size is that of the widest text, and as the minimum size
    // it holds the room once the label is empty. Counts of up to seven digits fit.
    m_staticTextPosition->SetMinSize(m_staticTextPosition->GetBestSize());
    m_staticTextPosition->SetLabel(wxEmptyString);
    position->Add(m_staticTextPosition, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(controls, 0, wxEXPAND);
    column->Add(position, 0, wxEXPAND);
    panel->SetSizer(column);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);

    BindEvents(true);
}

frame_playback::~frame_playback() { BindEvents(false); }

void frame_playback::BindEvents(bool bind) {
    const auto wire = [bind](wxEvtHandler* source, const auto& type, auto handler, frame_playback* target) {
        if (bind) {
            source->Bind(type, handler, target);
        } else {
            source->Unbind(type, handler, target);
        }
    };
    wire(this, wxEVT_CLOSE_WINDOW, &frame_playback::OnClose, this);
    wire(m_buttonPause, wxEVT_TOGGLEBUTTON, &frame_playback::OnPause, this);
    wire(m_buttonStep, wxEVT_BUTTON, &frame_playback::OnStep, this);
    wire(m_choiceSpeed, wxEVT_CHOICE, &frame_playback::OnSpeed, this);
    // Separate from OnClose: the button's base handler only skips its event and does not close the
    // frame.
    wire(m_buttonClose, wxEVT_BUTTON, &frame_playback::OnCloseButton, this);
    // Covers keys, clicks and dragging; only wxEVT_SCROLL_THUMBRELEASE is left out. One user
    // action can send several of these, such as a page step followed by wxEVT_SCROLL_CHANGED, so
    // OnPosition must bear being called again with the same position.
    for (const auto& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                             wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                             wxEVT_SCROLL_CHANGED}) {
        wire(m_sliderPosition, type, &frame_playback::OnPosition, this);
    }
}
