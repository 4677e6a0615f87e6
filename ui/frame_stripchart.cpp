/*
 * Builds the strip chart window from toolkit controls and routes their events to virtual handlers,
 * which a derived class can override. The constructor puts the controls on one panel, nests their
 * sizers and then fits the frame to them. It binds the events last, once the controls exist, and
 * the destructor takes the same bindings off while the controls still live.
 */
#include "ui/frame_stripchart.h"

#include <algorithm>

#include <wx/sizer.h>

#include "core/value_matrix.h"
#include "ui/event_wiring.h"
#include "ui/accessible_names.h"

namespace {

constexpr int kBorder = 5;
// The plot's least size; it grows with the window.
const wxSize kLeastCanvas(360, 220);
const int kCentreV = wxALIGN_CENTER_VERTICAL | wxALL;

wxStaticText* Label(wxWindow* parent, const wxString& text, long style = 0) {
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style, "staticText");
}

// A choice of the digits "0" up to count - 1, the first chosen.
wxChoice* Digits(wxWindow* parent, const wxString& tip) {
    // The entries stand in counting order and the list is not sorted, so an entry's index equals
    // its number: selection 3 is row or column 3.
    wxArrayString items;
    for (int digit = 0; digit < kMatrixSize; ++digit) items.Add(wxString::Format("%d", digit));
    auto* choice =
        new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, items, 0, wxDefaultValidator, "choice");
    choice->SetSelection(0);
    choice->SetToolTip(tip);
    return choice;
}

// The plot: painted, never focused. Nothing on it reacts to keys, so Tab passes it by.
class PlotCanvas : public wxWindow {
public:
    bool AcceptsFocus() const override { return false; }
};

}  // namespace

// Tab visits the controls in the order they are created here, not by their place in the sizers, so
// a new control must be created where its turn should come.
frame_stripchart::frame_stripchart(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style) {
    Create(parent, id, title, pos, size, style, "frame");
    // Sets no limits yet; the real minimum follows below, once the sizers can tell what the
    // controls need.
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    // The controls lie on a panel: it gives them the theme's background and moves the focus
    // between them with Tab.
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    wxPanel* panel = m_panel;

    auto* settings = new wxBoxSizer(wxHORIZONTAL);
    const wxString quantityTip = "which values of the cells the chart shows";
    m_staticTextQuantity = Label(panel, "Values");
    m_staticTextQuantity->SetToolTip(quantityTip);
    settings->Add(m_staticTextQuantity, 0, kCentreV, kBorder);
    // The order fixes the index a handler reads from the choice: 0 raw, 1 display, 2 baseline.
    wxArrayString quantities;
    quantities.Add("Raw");
    quantities.Add("Display");
    quantities.Add("Baseline");
    m_choiceQuantity =
        new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, quantities, 0, wxDefaultValidator, "choice");
    m_choiceQuantity->SetSelection(0);
    m_choiceQuantity->SetToolTip(quantityTip);
    settings->Add(m_choiceQuantity, 0, kCentreV, kBorder);

    const wxString spanTip = "how many seconds of frames the chart shows";
    m_staticTextSpan = Label(panel, "Span [s]");
    m_staticTextSpan->SetToolTip(spanTip);
    settings->Add(m_staticTextSpan, 0, kCentreV, kBorder);
    m_spinSpan = new wxSpinCtrl(panel, wxID_ANY, wxString::Format("%d", kInitialSpan), wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, kShortestSpan, kLongestSpan, kInitialSpan, "spin");
    m_spinSpan->SetToolTip(spanTip);
    settings->Add(m_spinSpan, 0, kCentreV, kBorder);
    // Says when the span reaches further back than the engine's history at the current rate.
    m_staticTextHistory = Label(panel, wxEmptyString);
    settings->Add(m_staticTextHistory, 0, kCentreV, kBorder);

    settings->AddStretchSpacer(1);
    // The letters after & must differ within the window: u here, since a belongs to Add, and p, s
    // and r to Pause, Save CSV and Remove.
    m_checkAutoScale = new wxCheckBox(panel, wxID_ANY, "A&uto scale", wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, "checkBox");
    m_checkAutoScale->SetValue(true);
    m_checkAutoScale->SetToolTip("fit the scale to the values shown; off: from Min to Max");
    settings->Add(m_checkAutoScale, 0, kCentreV, kBorder);
    // The scale's fields and the commands on a second row: one row would not fit beside the main
    // window on a small screen.
    auto* scale = new wxBoxSizer(wxHORIZONTAL);
    m_staticTextMin = Label(panel, "Min");
    scale->Add(m_staticTextMin, 0, kCentreV, kBorder);
    m_textMin = new wxTextCtrl(panel, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text");
    m_textMin->SetToolTip("the value at the bottom of the plot when the scale is fixed");
    scale->Add(m_textMin, 0, kCentreV, kBorder);
    m_staticTextMax = Label(panel, "Max");
    scale->Add(m_staticTextMax, 0, kCentreV, kBorder);
    m_textMax =
        new wxTextCtrl(panel, wxID_ANY, "1023", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text");
    m_textMax->SetToolTip("the value at the top of the plot when the scale is fixed");
    scale->Add(m_textMax, 0, kCentreV, kBorder);

    scale->AddStretchSpacer(1);
    m_togglePause = new wxToggleButton(panel, wxID_ANY, "&Pause", wxDefaultPosition, wxDefaultSize, 0,
                                       wxDefaultValidator, "toggle");
    m_togglePause->SetToolTip("hold the picture; the board goes on measuring");
    scale->Add(m_togglePause, 0, kCentreV, kBorder);
    m_buttonSave = new wxButton(panel, wxID_ANY, "&Save CSV...", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button");
    m_buttonSave->SetToolTip("write the frames of the span to a CSV file, one line a frame");
    scale->Add(m_buttonSave, 0, kCentreV, kBorder);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    // Made in two steps, so that the background style is set before Create makes the native
    // window. With this style the toolkit does not erase first, so a pixel the paint handler left
    // out would show stale content.
    m_canvas = new PlotCanvas;
    // The paint handler covers every pixel.
    m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_canvas->Create(panel, wxID_ANY, wxDefaultPosition, kLeastCanvas, wxBORDER_NONE, "canvas");
    m_canvas->SetMinSize(kLeastCanvas);
    // Proportion 1 gives the plot all spare width; the column of cells beside it has proportion 0
    // and keeps its own.
    middle->Add(m_canvas, 1, wxEXPAND | wxALL, kBorder);

    auto* cells = new wxBoxSizer(wxVERTICAL);
    auto* cellChoice = new wxFlexGridSizer(2, 2, 0, 0);
    m_staticTextRow = Label(panel, "Row");
    cellChoice->Add(m_staticTextRow, 0, kCentreV, kBorder);
    m_choiceRow = Digits(panel, "row of the cell to add, from 0");
    cellChoice->Add(m_choiceRow, 0, kCentreV, kBorder);
    m_staticTextCol = Label(panel, "Column");
    cellChoice->Add(m_staticTextCol, 0, kCentreV, kBorder);
    m_choiceCol = Digits(panel, "column of the cell to add, from 0");
    cellChoice->Add(m_choiceCol, 0, kCentreV, kBorder);
    // Without a direction flag such as wxALL the border argument has no effect; the controls
    // inside bring their own margins.
    cells->Add(cellChoice, 0, 0, kBorder);
    m_buttonAdd =
        new wxButton(panel, wxID_ANY, "&Add", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    m_buttonAdd->SetToolTip("chart the cell of this row and column (a click on a cell of the Value Grid does too)");
    cells->Add(m_buttonAdd, 0, wxEXPAND | wxALL, kBorder);
    m_listTraces = new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxSize(-1, 150), 0, nullptr, wxLB_SINGLE,
                                 wxDefaultValidator, "listBox");
    m_listTraces->SetToolTip("the cells charted, up to eight");
    cells->Add(m_listTraces, 1, wxEXPAND | wxALL, kBorder);
    m_buttonRemove =
        new wxButton(panel, wxID_ANY, "&Remove", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    m_buttonRemove->SetToolTip("stop charting the cell selected in the list");
    cells->Add(m_buttonRemove, 0, wxEXPAND | wxALL, kBorder);
    middle->Add(cells, 0, wxEXPAND, kBorder);

    // Lines whose text changes while the window is shown keep their size: a new text costs no
    // new layout of the window.
    m_staticTextReadout = Label(panel, wxEmptyString, wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    // Two lines: a note is wrapped to the window's width, never cut.
    m_staticTextNote = Label(panel, "\n", wxST_NO_AUTORESIZE);
    // The height is held by the minimum size, not by the text: at a character height of 18 pixels
    // the label keeps 36 even when emptied on the next line. This must precede the fitting below,
    // which counts that room.
    m_staticTextNote->SetMinSize(wxSize(-1, 2 * m_staticTextNote->GetCharHeight()));
    m_staticTextNote->SetLabel(wxEmptyString);

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(settings, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    mainSizer->Add(scale, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    mainSizer->Add(middle, 1, wxEXPAND, kBorder);
    // Twice the border lines the text up with the settings above: their row is inset by 5 and each
    // control in it by 5 more, 10 in all.
    mainSizer->Add(m_staticTextReadout, 0, wxEXPAND | wxLEFT | wxRIGHT, 2 * kBorder);
    mainSizer->Add(m_staticTextNote, 0, wxEXPAND | wxALL, 2 * kBorder);
    // The panel now owns this sizer, and through it the nested ones, so none of them is deleted by
    // hand.
    panel->SetSizer(mainSizer);

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    // The window keeps the size it was given, and grows only where the controls would not fit.
    const wxSize needed = frameSizer->ComputeFittingWindowSize(this);
    // Both sizes include the frame's title bar and borders, so they can be compared directly. If
    // 900 x 520 is asked for and 640 x 560 needed, the window becomes 900 x 560. A default size of
    // -1 gives way to the needed one.
    SetMinSize(needed);
    SetSize(std::max(size.x, needed.x), std::max(size.y, needed.y));
    // If SetSize changes nothing, no size event comes to place the controls, so they are laid out
    // explicitly.
    Layout();

    NameControlsForAccessibility(*this);
    // Bound last, so that no event raised during construction reaches a handler. The handlers are
    // bound as virtual methods: once a derived object is complete, its overrides receive the
    // events.
    BindEvents(true);
}

// The child controls are destroyed later, by the base class, so the pointers are still valid here.
// Without unbinding, an event sent during that destruction could call a handler of an object
// already partly gone.
frame_stripchart::~frame_stripchart() { BindEvents(false); }

// One list serves both directions, so a new event needs a single line here and cannot be bound
// without also being unbound.
void frame_stripchart::BindEvents(bool bind) {
    Wire(bind, this, wxEVT_CLOSE_WINDOW, &frame_stripchart::OnClose, this);
    Wire(bind, m_choiceQuantity, wxEVT_CHOICE, &frame_stripchart::OnQuantity, this);
    Wire(bind, m_spinSpan, wxEVT_SPINCTRL, &frame_stripchart::OnSpan, this);
    Wire(bind, m_checkAutoScale, wxEVT_CHECKBOX, &frame_stripchart::OnAutoScale, this);
    // Both limits share one handler, which runs at every change of the text, so it must cope with
    // half-typed input such as "-" or an empty field.
    Wire(bind, m_textMin, wxEVT_TEXT, &frame_stripchart::OnScaleText, this);
    Wire(bind, m_textMax, wxEVT_TEXT, &frame_stripchart::OnScaleText, this);
    Wire(bind, m_togglePause, wxEVT_TOGGLEBUTTON, &frame_stripchart::OnPause, this);
    Wire(bind, m_buttonSave, wxEVT_BUTTON, &frame_stripchart::OnSave, this);
    Wire(bind, m_buttonAdd, wxEVT_BUTTON, &frame_stripchart::OnAdd, this);
    Wire(bind, m_buttonRemove, wxEVT_BUTTON, &frame_stripchart::OnRemove, this);
}
