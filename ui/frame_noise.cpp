/*
 * Builds the noise window's controls on one panel and routes their events to virtual handlers. The
 * constructor stacks the rows in a vertical sizer, derives the smallest window size from it and
 * binds the events last, so that nothing set while building reaches a handler. The destructor
 * unbinds through the same table, BindEvents, while the child controls still exist. No noise is
 * worked out or painted here: a derived class does that through the protected control pointers and
 * by overriding the handlers.
 */
#include "ui/frame_noise.h"

#include <wx/sizer.h>

#include "ui/event_wiring.h"
#include "ui/accessible_names.h"

namespace {

constexpr int kBorder = 5;
// Room for the map with numbers still readable; the window is as narrow as its controls, so that it
// opens beside the main window on a 1366 x 768 screen.
const wxSize kLeastCanvas(300, 230);
// The definitions show this many lines at least, and scroll.
constexpr int kDefinitionLines = 5;

wxStaticText* Label(wxWindow* parent, const wxString& text) {
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
}

// A line of text that changes with every update: it keeps the width its sizer gives it, so that
// a new text never lays out the window again.
wxStaticText* StatusLine(wxWindow* parent) {
    // Text too long for the given width ends in an ellipsis.
    return new wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END, "staticText");
}

}  // namespace

frame_noise::frame_noise(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style) {
    Create(parent, id, title, pos, size, style, "frame");
    // Sets no limits yet; the minimum size follows once the sizers can tell it.
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);

    auto* countRow = new wxBoxSizer(wxHORIZONTAL);
    // Label and control share one tip, so hovering over either explains the field.
    const wxString framesTip = "how many of the newest frames measured with the current settings count";
    m_staticTextFrames = Label(m_panel, "Frames");
    m_staticTextFrames->SetToolTip(framesTip);
    countRow->Add(m_staticTextFrames, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    // The text is empty, so the field starts at the initial value, 100. The least count is 2,
    // because the peak-to-peak of a single frame is 0.
    m_spinFrames = new wxSpinCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS, 2, 10000, 100, "spinFrames");
    m_spinFrames->SetToolTip(framesTip);
    countRow->Add(m_spinFrames, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    countRow->AddSpacer(2 * kBorder);
    const wxString quantityTip = "the quantity each cell shows";
    m_staticTextQuantity = Label(m_panel, "Map shows");
    m_staticTextQuantity->SetToolTip(quantityTip);
    countRow->Add(m_staticTextQuantity, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    // The order must match the item constants in the header, since a selection is an index: "SNR"
    // is added third, so it is item 2, kSnrItem. A sorting style on the choice would break this by
    // putting "SNR" before "Standard deviation".
    wxArrayString quantities;
    quantities.Add("Peak-to-peak");
    quantities.Add("Standard deviation");
    quantities.Add("SNR");
    m_choiceQuantity = new wxChoice(m_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, quantities, 0,
                                    wxDefaultValidator, "choiceQuantity");
    // A new wxChoice has nothing selected. SetSelection sends no event, so later calls from code
    // do not run OnQuantity either.
    m_choiceQuantity->SetSelection(kPeakToPeakItem);
    m_choiceQuantity->SetToolTip(quantityTip);
    countRow->Add(m_choiceQuantity, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    panelSizer->Add(countRow, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, kBorder);

    m_checkLeaveOutTouched = new wxCheckBox(m_panel, wxID_ANY, "&Leave out frames with a touch", wxDefaultPosition,
                                            wxDefaultSize, 0, wxDefaultValidator, "checkLeaveOutTouched");
    m_checkLeaveOutTouched->SetValue(true);
    m_checkLeaveOutTouched->SetToolTip("frames in which a touch is found do not count as noise");
    // Twice the border lines the box up with the labels of the rows around it: those get 5 from
    // the row's own border and 5 from the item's, 10 in all.
    panelSizer->Add(m_checkLeaveOutTouched, 0, wxLEFT | wxRIGHT | wxEXPAND, 2 * kBorder);

    auto* signalRow = new wxBoxSizer(wxHORIZONTAL);
    const wxString signalTip = "the touch signal in counts that the SNR is worked out with";
    m_staticTextSignal = Label(m_panel, "Signal delta [counts]");
    m_staticTextSignal->SetToolTip(signalTip);
    signalRow->Add(m_staticTextSignal, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    m_textSignal = new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(90, -1), 0,
                                  wxDefaultValidator, "textSignal");
    m_textSignal->SetToolTip(signalTip);
    signalRow->Add(m_textSignal, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    // The button stays down until it is pressed again or code calls SetValue(false), which sends
    // no toggle event.
    m_toggleMeasureSignal = new wxToggleButton(m_panel, wxID_ANY, "Touch and &hold a cell", wxDefaultPosition,
                                               wxDefaultSize, 0, wxDefaultValidator, "toggleMeasureSignal");
    m_toggleMeasureSignal->SetToolTip("measure the signal: press, then touch a cell and hold it until the "
                                      "button comes up again; press again to cancel");
    signalRow->Add(m_toggleMeasureSignal, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    panelSizer->Add(signalRow, 0, wxLEFT | wxRIGHT | wxEXPAND, kBorder);

    // The canvas paints every pixel itself; it takes the keyboard for copying.
    m_canvas = new wxWindow;
    // Set before Create, so that the window has this style from the start. The system then does
    // not erase the background before a paint event, and a pixel the paint handler left out would
    // keep stale content.
    m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // wxWANTS_CHARS also delivers Tab and Enter as key events instead of using them for
    // navigation, so a key handler has to call Navigate for Tab to leave the canvas.
    m_canvas->Create(m_panel, wxID_ANY, wxDefaultPosition, kLeastCanvas, wxBORDER_NONE | wxWANTS_CHARS, "canvas");
    m_canvas->SetMinSize(kLeastCanvas);
    m_canvas->SetToolTip("the noise of each cell; right-click or Ctrl+C to copy the numbers");
    // The one row with a proportion above 0: all extra height goes to the map.
    panelSizer->Add(m_canvas, 1, wxALL | wxEXPAND, kBorder);

    m_staticTextCounted = StatusLine(m_panel);
    panelSizer->Add(m_staticTextCounted, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, kBorder);
    m_staticTextWorst = StatusLine(m_panel);
    panelSizer->Add(m_staticTextWorst, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, kBorder);
    m_staticTextSignalNote = StatusLine(m_panel);
    panelSizer->Add(m_staticTextSignalNote, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, kBorder);
    m_staticTextSnr = StatusLine(m_panel);
    panelSizer->Add(m_staticTextSnr, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, kBorder);
    m_textDefinitions = new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP, wxDefaultValidator,
                                       "textDefinitions");
    // The height follows the control's own font: with a character height of 15 it is 5 * 15 + 2 *
    // 5 = 85. The width of -1 sets no minimum of its own.
    m_textDefinitions->SetMinSize(wxSize(-1, kDefinitionLines * m_textDefinitions->GetCharHeight() + 2 * kBorder));
    m_textDefinitions->SetToolTip("what the numbers are");
    panelSizer->Add(m_textDefinitions, 0, wxALL | wxEXPAND, kBorder);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    // Takes up the spare width and so pushes both buttons to the right edge.
    buttonRow->AddStretchSpacer();
    m_buttonCopy = new wxButton(m_panel, wxID_ANY, "&Copy", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "buttonCopy");
    m_buttonCopy->SetToolTip("put the numbers the map shows on the clipboard, tab-separated");
    buttonRow->Add(m_buttonCopy, 0, wxALL, kBorder);
    m_buttonSaveCsv = new wxButton(m_panel, wxID_ANY, "&Save CSV...", wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "buttonSaveCsv");
    m_buttonSaveCsv->SetToolTip("write mean, standard deviation, peak-to-peak and SNR of each cell to a file");
    buttonRow->Add(m_buttonSaveCsv, 0, wxALL, kBorder);
    panelSizer->Add(buttonRow, 0, wxALL | wxEXPAND, kBorder);

    // The panel now owns panelSizer and, through it, the nested rows; the controls belong to the
    // panel as its children. Nothing made here is deleted by hand.
    m_panel->SetSizer(panelSizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    // ComputeFittingWindowSize adds the title bar and borders to what the sizer needs, as
    // SetMinSize on a frame limits the whole window, not its client area.
    SetMinSize(frameSizer->ComputeFittingWindowSize(this));
    Layout();

    // Runs after the last control is made, because it is handed the whole frame.
    NameControlsForAccessibility(*this);
    BindEvents(true);
}

frame_noise::~frame_noise() { BindEvents(false); }

// One table serves both directions, because Unbind finds a binding only by the same event type,
// handler and target. A new control's event belongs here, not in the constructor. The handlers are
// virtual, so a binding to the base method calls the override.
void frame_noise::BindEvents(bool bind) {
    Wire(bind, this, wxEVT_CLOSE_WINDOW, &frame_noise::OnClose, this);
    Wire(bind, m_spinFrames, wxEVT_SPINCTRL, &frame_noise::OnFrameCount, this);
    Wire(bind, m_choiceQuantity, wxEVT_CHOICE, &frame_noise::OnQuantity, this);
    Wire(bind, m_checkLeaveOutTouched, wxEVT_CHECKBOX, &frame_noise::OnLeaveOutTouched, this);
    // wxEVT_TEXT comes for SetValue as well as for typing; ChangeValue sets the text without
    // running OnSignalText.
    Wire(bind, m_textSignal, wxEVT_TEXT, &frame_noise::OnSignalText, this);
    Wire(bind, m_toggleMeasureSignal, wxEVT_TOGGLEBUTTON, &frame_noise::OnMeasureSignal, this);
    Wire(bind, m_buttonCopy, wxEVT_BUTTON, &frame_noise::OnCopy, this);
    Wire(bind, m_buttonSaveCsv, wxEVT_BUTTON, &frame_noise::OnSaveCsv, this);
    // Comes for the keyboard's menu key as well as for a right-click; from the keyboard the
    // event's position is wxDefaultPosition.
    Wire(bind, m_canvas, wxEVT_CONTEXT_MENU, &frame_noise::OnCanvasContextMenu, this);
}
