// The main window's layout: frame, menu, toolbar, status bar, notebook, every control of both
// pages, and the binding of each event to its handler.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/settings.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "gui_test_support.h"
#include "contrast.h"
#include "ui/frame_calib.h"
#include "ui/ids.h"
// Last: the X11 headers define names that clash with the toolkit's.
#include "screen_pixels.h"

namespace {

// One handler call, copied from its event by RecordingFrame::Record and compared by ExpectOneCall.
struct Call {
    std::string handler;
    // The identifier in the event. Several controls share one, for example the scan choices under
    // ID_SCAN_CONFIG, so it does not always tell which control was the source.
    int id;
    wxEventType type;
};

// One control as the window must build it.
struct Control {
    // The member's own name, used to label failures.
    const char* member;
    wxWindow* window;
    // Decides which of the fields below ExpectControl reads: min, max and value count for sliders
    // only, items and selection for choices only.
    const wxClassInfo* kind;
    wxString text = "";              // label of labels and buttons, initial text of value fields
    int id = wxID_ANY;               // wxID_ANY: an identifier the toolkit allocates
    int width = -1;                  // least width, -1: the control's best width
    int height = -1;                 // fixed height, -1: the control's best height
    int min = 0, max = 0, value = 0; // sliders
    int items = 0, selection = 0;    // choices of the digits "0" up to items - 1
    long style = 0;                  // style flags of the kind that are set
    wxString tip = "";
};

// Fills the first two fields of a Control from one name, so the label in a failure cannot drift
// from the pointer. Designated initialisers must follow the declaration order, so it has to come
// first in each entry.
#define MEMBER(m) .member = #m, .window = m

// The layout whose handlers record their calls instead of passing the events on.
class RecordingFrame : public frame_calib {
public:
    explicit RecordingFrame(const wxString& title = "App Name")
        : frame_calib(nullptr, wxID_ANY, title) {}

    using frame_calib::m_menubar, frame_calib::m_menuFile, frame_calib::m_menuItemConnect,
        frame_calib::m_menuItemLoadPreset, frame_calib::m_menuItemSavePreset,
        frame_calib::m_menuItemExportImage, frame_calib::m_menuView, frame_calib::m_menuItemNoiseMap,
        frame_calib::m_menuItemRecord, frame_calib::m_menuItemOpenRecording,
        frame_calib::m_menuItemExit, frame_calib::m_menuHelp, frame_calib::m_menuItemAbout,
        frame_calib::m_menuItemHistory, frame_calib::m_menuTools, frame_calib::m_menuItemAutoTune, frame_calib::m_menuItemStripChart, frame_calib::m_toolBar, frame_calib::m_statusBar,
        frame_calib::m_notebook, frame_calib::m_panelMainControl,
        frame_calib::m_panelConfigRegister;
    using frame_calib::m_staticTextUpdateRate, frame_calib::m_sliderUpdateRate,
        frame_calib::m_textUpdateRate, frame_calib::m_buttonContinuous, frame_calib::m_buttonStop,
        frame_calib::m_buttonSingle, frame_calib::m_buttonValueTable,
        frame_calib::m_buttonValueGrid, frame_calib::m_buttonTouchPanel,
        frame_calib::m_buttonBarGraph, frame_calib::m_staticTextColumn,
        frame_calib::m_choiceColumn, frame_calib::m_staticLine, frame_calib::m_buttonCalibration,
        frame_calib::m_buttonClearCalibration, frame_calib::m_staticTextThreshold,
        frame_calib::m_textThreshold, frame_calib::m_staticTextStretch, frame_calib::m_textStretch,
        frame_calib::m_staticTextFilter, frame_calib::m_textFilter;
    using frame_calib::m_staticTextStartRow, frame_calib::m_choiceStartRow,
        frame_calib::m_staticTextStartCol, frame_calib::m_choiceStartCol,
        frame_calib::m_staticTextWaitRow, frame_calib::m_textWaitRow,
        frame_calib::m_staticTextWaitCol, frame_calib::m_textWaitCol,
        frame_calib::m_staticTextEndRow, frame_calib::m_choiceEndRow,
        frame_calib::m_staticTextEndCol, frame_calib::m_choiceEndCol, frame_calib::m_staticTextPwri,
        frame_calib::m_choicePwri, frame_calib::m_staticTextSinf, frame_calib::m_sliderSinf,
        frame_calib::m_textSinf, frame_calib::m_staticTextSina, frame_calib::m_sliderSina,
        frame_calib::m_textSina, frame_calib::m_staticTextPco, frame_calib::m_sliderPco,
        frame_calib::m_textPco, frame_calib::m_staticTextDacref, frame_calib::m_sliderDacref,
        frame_calib::m_textDacref, frame_calib::m_staticTextGco, frame_calib::m_sliderGco,
        frame_calib::m_textGco;

    // The controls of the first page with their expected properties. The order matters: it is
    // compared with the page's children, so a new control needs its entry at the place where it is
    // created. A field left out keeps the default from Control, and that default is checked too,
    // such as an empty tooltip or no style flag.
    std::vector<Control> MainControls() const {
        // wxWidgets keeps one class info object per class, so these pointers can be compared
        // directly, as ExpectedName and ExpectControl do.
        const auto* label = wxCLASSINFO(wxStaticText);
        const auto* button = wxCLASSINFO(wxButton);
        // The label, the slider and the value field of the update rate carry the same tooltip.
        const wxString rateTip = "set update rate in ms";
        return {
            {MEMBER(m_staticTextUpdateRate), .kind = label, .text = "UPDATE Rate [ms]",
             .tip = rateTip},
            {MEMBER(m_sliderUpdateRate), .kind = wxCLASSINFO(wxSlider), .id = ID_UPDATE_RATE,
             .min = 1, .max = 5000, .value = 2, .style = wxSL_HORIZONTAL, .tip = rateTip},
            {MEMBER(m_textUpdateRate), .kind = wxCLASSINFO(wxTextCtrl), .text = "2",
             .id = ID_UPDATE_RATE, .width = 50, .style = wxTE_PROCESS_ENTER, .tip = rateTip},
            {MEMBER(m_buttonContinuous), .kind = button, .text = "Continous", .width = 105,
             .tip = "use continous mode for measurements"},
            {MEMBER(m_buttonStop), .kind = button, .text = "Stop", .width = 105,
             .tip = "stop all measurements"},
            {MEMBER(m_buttonSingle), .kind = button, .text = "Single", .width = 105,
             .tip = "use single mode for measurements"},
            {MEMBER(m_buttonValueTable), .kind = button, .text = "Value Table", .width = 80,
             .tip = "opens the valuetable window"},
            {MEMBER(m_buttonValueGrid), .kind = button, .text = "Value Grid", .width = 80,
             .tip = "open the valuegrit window"},
            {MEMBER(m_buttonTouchPanel), .kind = button, .text = "Touch Panel", .width = 80,
             .tip = "open the touchpanel window"},
            {MEMBER(m_buttonBarGraph), .kind = button, .text = "Bar Graph ", .width = 80,
             .tip = "open the bargraph window"},
            {MEMBER(m_staticTextColumn), .kind = label, .text = "Show Column Nbr.",
             .tip = "select column number to show"},
            {MEMBER(m_choiceColumn), .kind = wxCLASSINFO(wxChoice), .items = 10, .selection = 0,
             .tip = "select column number to show"},
            {MEMBER(m_staticLine), .kind = wxCLASSINFO(wxStaticLine), .width = 20, .height = 4,
             .style = wxLI_HORIZONTAL},
            {MEMBER(m_buttonCalibration), .kind = button, .text = "Calibration",
             .width = 120, .tip = "start calibration mode"},
            {MEMBER(m_buttonClearCalibration), .kind = button, .text = "Clear Calibration",
             .width = 120, .tip = "clear all register of calibration mode"},
            {MEMBER(m_staticTextThreshold), .kind = label, .text = "Threshold",
             .tip = "show threshold value in calibration mode"},
            {MEMBER(m_textThreshold), .kind = wxCLASSINFO(wxTextCtrl), .text = "0",
             .tip = "show threshold value in calibration mode"},
            {MEMBER(m_staticTextStretch), .kind = label, .text = "Stretch",
             .tip = "show stretch value in calibration mode"},
            {MEMBER(m_textStretch), .kind = wxCLASSINFO(wxTextCtrl), .text = "1",
             .tip = "show stretch value in calibration mode"},
            {MEMBER(m_staticTextFilter), .kind = label, .text = "Filter",
             .tip = "show filter value in calibration mode"},
            {MEMBER(m_textFilter), .kind = wxCLASSINFO(wxTextCtrl), .text = "1",
             .tip = "show filter value in calibration mode"},
        };
    }

    // The controls of the second page, under the same rules as MainControls. A slider and the
    // value field beside it share one identifier and must start with the same value, for example
    // 151 and "151" for m_sliderPco and m_textPco.
    std::vector<Control> ConfigControls() const {
        const auto* label = wxCLASSINFO(wxStaticText);
        const auto* choice = wxCLASSINFO(wxChoice);
        const auto* slider = wxCLASSINFO(wxSlider);
        const auto* text = wxCLASSINFO(wxTextCtrl);
        // Each tooltip is named once because a label and the controls it belongs to must show the
        // same text.
        const wxString startRow = "select number of measured rows";
        const wxString startCol = "select number of measured columns";
        // Wide literals: the tooltips must hold the "µ" whatever the C library's locale is.
        const wxString waitRow = L"set wait time between row mesurement in 10\u00b5s steps";
        const wxString waitCol = L"set wait time between column mesurement in 10\u00b5s steps";
        const wxString endRow = "select last measured row";
        const wxString endCol = "select last measured column";
        const wxString pwri = "power mode of sine generator";
        const wxString sinf = "frequency of sine generator";
        const wxString sina = "amplitude of sine generator";
        const wxString pco = "phase shifter value";
        const wxString dacref = "DAC reference value";
        const wxString gco = "gain value of IU converter";
        // Only the fields beside a slider ask for the Enter key. The two wait fields leave the
        // style at 0, and ExpectControl then requires the flag to be absent.
        const long enter = wxTE_PROCESS_ENTER;
        const long horizontal = wxSL_HORIZONTAL;
        return {
            {MEMBER(m_staticTextStartRow), .kind = label, .text = "StartROW", .tip = startRow},
            {MEMBER(m_choiceStartRow), .kind = choice, .id = ID_SCAN_CONFIG, .width = 50,
             .items = 10, .selection = 0, .tip = startRow},
            {MEMBER(m_staticTextStartCol), .kind = label, .text = "StartCOL", .tip = startCol},
            {MEMBER(m_choiceStartCol), .kind = choice, .id = ID_SCAN_CONFIG, .width = 50,
             .items = 10, .selection = 0, .tip = startCol},
            {MEMBER(m_staticTextWaitRow), .kind = label, .text = "WaitROW x 10us", .tip = waitRow},
            {MEMBER(m_textWaitRow), .kind = text, .text = "1", .id = ID_SCAN_CONFIG,
             .tip = waitRow},
            {MEMBER(m_staticTextWaitCol), .kind = label, .text = "WaitCOL x 10us", .tip = waitCol},
            {MEMBER(m_textWaitCol), .kind = text, .text = "5", .id = ID_SCAN_CONFIG,
             .tip = waitCol},
            {MEMBER(m_staticTextEndRow), .kind = label, .text = "EndROW", .tip = endRow},
            {MEMBER(m_choiceEndRow), .kind = choice, .id = ID_SCAN_CONFIG, .items = 10,
             .selection = 9, .tip = endRow},
            {MEMBER(m_staticTextEndCol), .kind = label, .text = "EndCOL", .tip = endCol},
            {MEMBER(m_choiceEndCol), .kind = choice, .id = ID_SCAN_CONFIG, .items = 10,
             .selection = 9, .tip = endCol},
            {MEMBER(m_staticTextPwri), .kind = label, .text = "PWRI", .tip = pwri},
            {MEMBER(m_choicePwri), .kind = choice, .id = ID_SCAN_CONFIG, .items = 2,
             .selection = 1, .tip = pwri},
            {MEMBER(m_staticTextSinf), .kind = label, .text = "SINF", .tip = sinf},
            {MEMBER(m_sliderSinf), .kind = slider, .id = ID_SINF, .width = 400, .min = 0,
             .max = 7, .value = 7, .style = horizontal, .tip = sinf},
            {MEMBER(m_textSinf), .kind = text, .text = "7", .id = ID_SINF, .style = enter,
             .tip = sinf},
            {MEMBER(m_staticTextSina), .kind = label, .text = "SINA", .tip = sina},
            {MEMBER(m_sliderSina), .kind = slider, .id = ID_SINA, .width = 400, .min = 0,
             .max = 63, .value = 63, .style = horizontal, .tip = sina},
            {MEMBER(m_textSina), .kind = text, .text = "63", .id = ID_SINA, .style = enter,
             .tip = sina},
            {MEMBER(m_staticTextPco), .kind = label, .text = "PCO ", .tip = pco},
            {MEMBER(m_sliderPco), .kind = slider, .id = ID_PCO, .width = 400, .min = 0,
             .max = 1024, .value = 151, .style = horizontal, .tip = pco},
            {MEMBER(m_textPco), .kind = text, .text = "151", .id = ID_PCO, .style = enter,
             .tip = pco},
            {MEMBER(m_staticTextDacref), .kind = label, .text = "DACREF", .tip = dacref},
            {MEMBER(m_sliderDacref), .kind = slider, .id = ID_DACREF, .width = 400, .min = 0,
             .max = 15, .value = 2, .style = horizontal, .tip = dacref},
            {MEMBER(m_textDacref), .kind = text, .text = "2", .id = ID_DACREF, .style = enter,
             .tip = dacref},
            {MEMBER(m_staticTextGco), .kind = label, .text = "GCO", .tip = gco},
            {MEMBER(m_sliderGco), .kind = slider, .id = ID_GCO, .width = 400, .min = 0,
             .max = 7, .value = 2, .style = horizontal, .tip = gco},
            {MEMBER(m_textGco), .kind = text, .text = "2", .id = ID_GCO, .style = enter,
             .tip = gco},
        };
    }

    // Grows in the order the handlers run. Nothing here empties it by itself, so a test that
    // counts calls clears it before the action it examines.
    std::vector<Call> calls;
    // What OnNotebookPageChanged saw: the event's pages and the notebook's state.
    struct PageChange {
        int selection;
        int oldSelection;
        // Read from the notebook inside the handler, not from the event, so it shows that the
        // selection had moved before the event was sent.
        int notebookSelection;
        // Likewise read inside the handler, to show that the page was visible by then.
        bool configPageShown;
    };
    std::vector<PageChange> pageChanges;

protected:
    // None of these overrides calls Skip, so an event counts as handled and goes no further. For
    // this one that means Close leaves the frame alive, and the fixture has to use Destroy.
    void OnClose(wxCloseEvent& e) override { Record("OnClose", e); }
    void OnConnect(wxCommandEvent& e) override { Record("OnConnect", e); }
    void OnLoadPreset(wxCommandEvent& e) override { Record("OnLoadPreset", e); }
    void OnSavePreset(wxCommandEvent& e) override { Record("OnSavePreset", e); }
    void OnExportImage(wxCommandEvent& e) override { Record("OnExportImage", e); }
    void OnNoiseMap(wxCommandEvent& e) override { Record("OnNoiseMap", e); }
    void OnRecord(wxCommandEvent& e) override { Record("OnRecord", e); }
    void OnOpenRecording(wxCommandEvent& e) override { Record("OnOpenRecording", e); }
    // Records only, so a test can choose Exit and go on using the same frame.
    void OnExit(wxCommandEvent& e) override { Record("OnExit", e); }
    void OnAbout(wxCommandEvent& e) override { Record("OnAbout", e); }
    void OnAutoTune(wxCommandEvent& e) override { Record("OnAutoTune", e); }
    void OnHistory(wxCommandEvent& e) override { Record("OnHistory", e); }
    // Keeps two records of one event: the general one in calls, and the page indices with the
    // notebook's state at that moment.
    void OnNotebookPageChanged(wxFlatNotebookEvent& e) override {
        Record("OnNotebookPageChanged", e);
        pageChanges.push_back({e.GetSelection(), e.GetOldSelection(), m_notebook->GetSelection(),
                               m_panelConfigRegister->IsShown()});
    }
    // One handler serves all the sliders; the recorded identifier tells them apart, and the
    // recorded type tells the kind of movement.
    void OnScroll(wxScrollEvent& e) override { Record("OnScroll", e); }
    void OnValueChanged(wxCommandEvent& e) override { Record("OnValueChanged", e); }
    void OnContinuous(wxCommandEvent& e) override { Record("OnContinuous", e); }
    void OnStop(wxCommandEvent& e) override { Record("OnStop", e); }
    void OnSingle(wxCommandEvent& e) override { Record("OnSingle", e); }
    void OnValueTable(wxCommandEvent& e) override { Record("OnValueTable", e); }
    void OnValueGrid(wxCommandEvent& e) override { Record("OnValueGrid", e); }
    void OnTouchPanel(wxCommandEvent& e) override { Record("OnTouchPanel", e); }
    void OnBarGraph(wxCommandEvent& e) override { Record("OnBarGraph", e); }
    void OnStripChart(wxCommandEvent& e) override { Record("OnStripChart", e); }
    void OnCalibration(wxCommandEvent& e) override { Record("OnCalibration", e); }
    void OnClearCalibration(wxCommandEvent& e) override { Record("OnClearCalibration", e); }
    void OnChoice(wxCommandEvent& e) override { Record("OnChoice", e); }

private:
    // Takes the base class, so that command, scroll, close and notebook events all fit, and copies
    // what is needed, because the event ends with its dispatch.
    void Record(const char* handler, const wxEvent& e) {
        calls.push_back({handler, e.GetId(), e.GetEventType()});
    }
};

#undef MEMBER

// The layout with its base handlers, which pass every event on.
class PlainFrame : public frame_calib {
public:
    // Passes only the parent, which leaves the identifier and title to the defaults of
    // frame_calib.
    PlainFrame() : frame_calib(nullptr) {}
    using frame_calib::m_notebook, frame_calib::m_panelMainControl,
        frame_calib::m_panelConfigRegister;
};

// Integer division rounds down: a rectangle at 10,20 of size 101x30 gives 10 + 50 and 20 + 15, so
// 60,35. Two centres that agree by eye can therefore differ by one.
wxPoint Centre(const wxRect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Presses the left button on the middle of a tab, sent straight to the notebook. The tab must be
// visible in the strip, as a tab out of sight has an empty rectangle and no middle to press.
void ClickTab(wxFlatNotebook* notebook, int page) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(Centre(notebook->GetTabRect(page)));
    down.SetEventObject(notebook);
    notebook->ProcessWindowEvent(down);
    PumpEvents();
}

// Gives each test a new, shown RecordingFrame, so recorded calls and changed values do not carry
// over from one test to the next.
class FrameCalibTest : public testing::Test {
protected:
    void SetUp() override {
        // The title differs from the constructor's default, so the title test proves that the
        // argument reaches the window.
        frame = new RecordingFrame("Probe title");
        frame->Show();
        PumpEvents();
    }
    void TearDown() override {
        // Close would not do here: the recording OnClose handles the event without destroying the
        // window.
        frame->Destroy();
        PumpEvents();
    }

    // Processes the event as the toolkit does for the given source and returns the calls.
    std::vector<Call> Send(wxWindow* source, wxEvent& event) {
        // Calls from earlier steps are dropped first, so the result holds just those made while
        // this event was processed. ProcessWindowEvent returns after the handlers have run, and
        // command events climb from the source to its parents, which is how a control's event
        // reaches the frame. The caller gets a copy that later events do not alter.
        frame->calls.clear();
        event.SetEventObject(source);
        source->ProcessWindowEvent(event);
        return frame->calls;
    }

    // Requires a single call, so an event bound twice fails as surely as one not bound at all.
    static void ExpectOneCall(const std::vector<Call>& calls, const std::string& handler, int id,
                              wxEventType type) {
        // Must be an ASSERT, because calls[0] is read next. It leaves only this function; the
        // calling test goes on with its next row.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].handler, handler);
        EXPECT_EQ(calls[0].id, id);
        EXPECT_EQ(calls[0].type, type);
    }

    // Not deleted by the fixture: wxWidgets deletes the window itself after Destroy.
    RecordingFrame* frame = nullptr;
};

// Gives the window name expected for a class, which in these tables is the toolkit's default for
// it. A static line is the fallback, so a further kind of control in the tables needs its own line
// here, or it will be expected to be called "staticLine".
wxString ExpectedName(const wxClassInfo* kind) {
    if (kind == wxCLASSINFO(wxStaticText)) return "staticText";
    if (kind == wxCLASSINFO(wxSlider)) return "slider";
    if (kind == wxCLASSINFO(wxTextCtrl)) return "text";
    if (kind == wxCLASSINFO(wxButton)) return "button";
    if (kind == wxCLASSINFO(wxChoice)) return "choice";
    return "staticLine";
}

// Checks one window against its table entry in two parts: first what all controls share, such as
// parent, name, tooltip, identifier, size and font, then what belongs to its class. The page
// passed in must be the direct parent.
void ExpectControl(const Control& c, wxWindow* page) {
    SCOPED_TRACE(c.member);
    ASSERT_NE(c.window, nullptr);
    // The class comes before everything else because later checks pick fields by it. On a mismatch
    // the message names the class that was found.
    ASSERT_TRUE(c.window->IsKindOf(c.kind)) << c.window->GetClassInfo()->GetClassName();
    EXPECT_EQ(c.window->GetParent(), page);
    EXPECT_EQ(c.window->GetName(), ExpectedName(c.kind));
    EXPECT_EQ(c.window->GetToolTipText(), c.tip);
    if (c.id == wxID_ANY) {
        // An identifier allocated by the toolkit must lie outside the range from ID_TOOL_CONNECT
        // to ID_GCO, or the control's events could be taken for those of a tool or control named
        // there.
        EXPECT_TRUE(c.window->GetId() < ID_TOOL_CONNECT || c.window->GetId() > ID_GCO);
    } else {
        EXPECT_EQ(c.window->GetId(), c.id);
    }
    // A tabulated width is the least the control gets; the theme may need more.
    if (c.width != -1) {
        // The best size is checked as well as the current one: sizers work from the best size, so
        // a width that held only by chance of the present layout would fail here.
        EXPECT_GE(c.window->GetBestSize().x, c.width);
        EXPECT_GE(c.window->GetSize().x, c.width);
    }
    if (c.height != -1) {
        EXPECT_EQ(c.window->GetSize().y, c.height);
    }
    EXPECT_TRUE(c.window->IsEnabled());

    // Labels and buttons are bold in the default GUI font's size; the rest keeps its font.
    const wxFont font = c.window->GetFont();
    const bool bold = c.kind == wxCLASSINFO(wxStaticText) || c.kind == wxCLASSINFO(wxButton);
    // Compares two truth values, so it fails in both directions: for a label that is not bold and
    // for a field that is.
    EXPECT_EQ(font.GetWeight() == wxFONTWEIGHT_BOLD, bold);
    if (bold) {
        // Compared with the system font at run time instead of a fixed number, so the check holds
        // on a desktop with a larger font.
        EXPECT_EQ(font.GetPointSize(),
                  wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize());
        EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
        EXPECT_FALSE(font.GetUnderlined());
    }

    // Each branch below masks the flags it cares about, since the toolkit may add others such as
    // borders. Within the mask the match is exact, so a flag missing from the table must also be
    // missing from the window.
    const long style = c.window->GetWindowStyleFlag();
    // None of these classes derives from another, so one branch runs for each control. The static
    // line has no cast of its own and ends in the last else.
    if (auto* label = dynamic_cast<wxStaticText*>(c.window)) {
        EXPECT_EQ(label->GetLabel(), c.text);
    } else if (auto* button = dynamic_cast<wxButton*>(c.window)) {
        // GetLabelText drops the & that marks the Alt letter, so the tables hold plain labels; the
        // letters have tests of their own.
        EXPECT_EQ(button->GetLabelText(), c.text) << "the label without its mnemonic mark";
    } else if (auto* field = dynamic_cast<wxTextCtrl*>(c.window)) {
        EXPECT_EQ(field->GetValue(), c.text);
        EXPECT_TRUE(field->IsEditable());
        // A style of 0, as for m_textThreshold, means that none of these four flags may be set, so
        // such a field is single-line, writable and does not claim the Enter key.
        EXPECT_EQ(style & (wxTE_PROCESS_ENTER | wxTE_MULTILINE | wxTE_READONLY | wxTE_PASSWORD),
                  c.style);
    } else if (auto* slider = dynamic_cast<wxSlider*>(c.window)) {
        EXPECT_EQ(slider->GetMin(), c.min);
        EXPECT_EQ(slider->GetMax(), c.max);
        EXPECT_EQ(slider->GetValue(), c.value);
        EXPECT_EQ(style & (wxSL_HORIZONTAL | wxSL_VERTICAL | wxSL_AUTOTICKS | wxSL_MIN_MAX_LABELS |
                           wxSL_VALUE_LABEL),
                  c.style);
    } else if (auto* choice = dynamic_cast<wxChoice*>(c.window)) {
        // Stops before the loop when the count is wrong, because GetString needs a valid index.
        ASSERT_EQ(choice->GetCount(), static_cast<unsigned>(c.items));
        // Item texts equal their positions: 10 items must read "0" to "9", and the 2 items of
        // m_choicePwri "0" and "1". A selection index is therefore also the number shown.
        for (int digit = 0; digit < c.items; ++digit) {
            EXPECT_EQ(choice->GetString(digit), wxString::Format("%d", digit));
        }
        EXPECT_EQ(choice->GetSelection(), c.selection);
    } else {
        EXPECT_EQ(style & (wxLI_HORIZONTAL | wxLI_VERTICAL), c.style);
    }
}

TEST_F(FrameCalibTest, FrameFitsItsContentWithTheGivenTitle) {
    EXPECT_EQ(frame->GetTitle(), "Probe title");
    EXPECT_EQ(frame->GetName(), "frame");
    // As large as the pages need with the theme's fonts, never below the size it was made with.
    EXPECT_GE(frame->GetSize().x, 675);
    EXPECT_GE(frame->GetSize().y, 439);
    // The frame may exceed the two numbers above, but it must give the notebook at least its best
    // size, or the larger page would be cut.
    EXPECT_GE(frame->m_notebook->GetSize().x, frame->m_notebook->GetBestSize().x);
    EXPECT_GE(frame->m_notebook->GetSize().y, frame->m_notebook->GetBestSize().y);
    // wxDefaultSize stands for no limit. The size stays fixed because the resize border and the
    // maximise box are absent, as checked below, not because of a minimum or maximum.
    EXPECT_EQ(frame->GetMinSize(), wxDefaultSize);
    EXPECT_EQ(frame->GetMaxSize(), wxDefaultSize);
    EXPECT_TRUE(frame->HasFlag(wxCAPTION));
    EXPECT_TRUE(frame->HasFlag(wxCLOSE_BOX));
    EXPECT_TRUE(frame->HasFlag(wxMINIMIZE_BOX));
    EXPECT_TRUE(frame->HasFlag(wxSYSTEM_MENU));
    EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
    // The notebook fills the frame.
    EXPECT_EQ(frame->m_notebook->GetParent(), frame);
    // Equal, not just large enough: no strip of bare frame may show around the notebook.
    EXPECT_EQ(frame->m_notebook->GetSize(), frame->GetClientSize());
}

TEST_F(FrameCalibTest, FileMenuHoldsTheFiveCommandsViewTheNoiseMapToolsAutoTuneAndHelpAboutAndHistory) {
    EXPECT_EQ(frame->GetMenuBar(), frame->m_menubar);
    // An exact count, so a menu added to the window fails here until this test describes it.
    ASSERT_EQ(frame->m_menubar->GetMenuCount(), 4u);
    EXPECT_EQ(frame->m_menubar->GetMenu(1), frame->m_menuView);
    // Alt+V is the Value Table button's.
    EXPECT_EQ(frame->m_menubar->GetMenuLabel(1), "Vi&ew");
    ASSERT_EQ(frame->m_menuView->GetMenuItemCount(), 2u);
    EXPECT_EQ(frame->m_menuView->FindItemByPosition(0), frame->m_menuItemStripChart);
    // GetItemLabel returns the raw label, with the & before the Alt letter and the shortcut after
    // the tab character, so both are pinned by this comparison.
    EXPECT_EQ(frame->m_menuItemStripChart->GetItemLabel(), "Strip &Chart\tCtrl+L");
    EXPECT_EQ(frame->m_menuView->FindItemByPosition(1), frame->m_menuItemNoiseMap);
    EXPECT_EQ(frame->m_menuItemNoiseMap->GetItemLabel(), "&Noise Map");
    // Alt+T is the Touch Panel button's.
    EXPECT_EQ(frame->m_menubar->GetMenu(2), frame->m_menuTools);
    EXPECT_EQ(frame->m_menubar->GetMenuLabel(2), "T&ools");
    ASSERT_EQ(frame->m_menuTools->GetMenuItemCount(), 1u);
    EXPECT_EQ(frame->m_menuTools->FindItemByPosition(0), frame->m_menuItemAutoTune);
    EXPECT_EQ(frame->m_menuItemAutoTune->GetItemLabel(), "&Auto-tune...\tCtrl+T");
    EXPECT_EQ(frame->m_menubar->GetMenu(3), frame->m_menuHelp);
    EXPECT_EQ(frame->m_menubar->GetMenuLabel(3), "&Help");
    ASSERT_EQ(frame->m_menuHelp->GetMenuItemCount(), 2u);
    EXPECT_EQ(frame->m_menuHelp->FindItemByPosition(0), frame->m_menuItemAbout);
    EXPECT_EQ(frame->m_menuItemAbout->GetItemLabel(), "&About\tF1");
    EXPECT_EQ(frame->m_menuHelp->FindItemByPosition(1), frame->m_menuItemHistory);
    EXPECT_EQ(frame->m_menuItemHistory->GetItemLabel(), "&History");
    EXPECT_EQ(frame->m_menubar->GetMenu(0), frame->m_menuFile);
    EXPECT_EQ(frame->m_menubar->GetMenuLabel(0), "&File");

    struct Item {
        // nullptr for a separator, which has no member of its own.
        wxMenuItem* member;
        const char* label;
        wxItemKind kind;
    };
    // Every tool's command has a shortcut too.
    const Item items[] = {{frame->m_menuItemConnect, "&Connect\tCtrl+K", wxITEM_CHECK},
                          {frame->m_menuItemLoadPreset, "&Load Preset\tCtrl+O", wxITEM_NORMAL},
                          {frame->m_menuItemSavePreset, "&Save Preset\tCtrl+S", wxITEM_NORMAL},
                          {frame->m_menuItemExportImage, "Export &Image...\tCtrl+E", wxITEM_NORMAL},
                          {nullptr, "", wxITEM_SEPARATOR},
                          {frame->m_menuItemRecord, "&Record...\tCtrl+R", wxITEM_CHECK},
                          {frame->m_menuItemOpenRecording, "Open Recordin&g...\tCtrl+Shift+O", wxITEM_NORMAL},
                          {nullptr, "", wxITEM_SEPARATOR},
                          {frame->m_menuItemExit, "E&xit\tCtrl+Q", wxITEM_NORMAL}};
    // The table must have as many rows as the menu has entries, separators included, since row i
    // is compared with the entry at position i.
    ASSERT_EQ(frame->m_menuFile->GetMenuItemCount(), std::size(items));
    for (size_t i = 0; i < std::size(items); ++i) {
        SCOPED_TRACE(items[i].label);
        wxMenuItem* item = frame->m_menuFile->FindItemByPosition(i);
        if (items[i].member != nullptr) {
            EXPECT_EQ(item, items[i].member);
        }
        // Also checked for separators, so one that moved or turned into a command is noticed
        // although it has no member to compare.
        EXPECT_EQ(item->GetKind(), items[i].kind);
        EXPECT_EQ(item->GetItemLabel(), items[i].label);
        EXPECT_EQ(item->GetHelp(), "");
        if (items[i].member != nullptr) {
            // The identifiers differ from those of the tools, so an event tells whether the menu
            // or the toolbar sent it, even where both lead to the same handler.
            EXPECT_TRUE(item->GetId() < ID_TOOL_CONNECT || item->GetId() > ID_GCO);
        }
    }
    // The check item starts clear, in step with the Connect tool, whose state the toolbar test
    // checks.
    EXPECT_FALSE(frame->m_menuItemConnect->IsChecked());
}

TEST_F(FrameCalibTest, ToolbarHoldsItsToolsWithIcons) {
    EXPECT_EQ(frame->GetToolBar(), frame->m_toolBar);
    EXPECT_EQ(frame->m_toolBar->GetName(), "toolbar");
    EXPECT_TRUE(frame->m_toolBar->HasFlag(wxTB_FLAT));
    EXPECT_TRUE(frame->m_toolBar->HasFlag(wxTB_HORIZONTAL));
    // Matches the 32x32 bitmaps checked for each tool below, so that no icon is scaled.
    EXPECT_EQ(frame->m_toolBar->GetToolBitmapSize(), wxSize(32, 32));

    struct Tool {
        int id;  // wxID_SEPARATOR for a separator
        wxItemKind kind;
        const char* help;
    };
    const Tool tools[] = {{ID_TOOL_CONNECT, wxITEM_CHECK, "Connect RizIre"},
                          {ID_TOOL_LOAD_PRESET, wxITEM_NORMAL, "load preset configuration"},
                          {ID_TOOL_SAVE_PRESET, wxITEM_NORMAL, "save preset configuration"},
                          {ID_TOOL_RECORD, wxITEM_CHECK, "record every measured frame into a file"},
                          {wxID_SEPARATOR, wxITEM_SEPARATOR, ""},
                          {ID_TOOL_STRIP_CHART, wxITEM_NORMAL, "strip chart of cells over time (Ctrl+L)"},
                          {ID_TOOL_NOISE_MAP, wxITEM_NORMAL, "open the noise map window"},
                          {ID_TOOL_AUTOTUNE, wxITEM_NORMAL, "auto-tune: sweep the registers for the best SNR"},
                          {wxID_SEPARATOR, wxITEM_SEPARATOR, ""},
                          {ID_TOOL_ABOUT, wxITEM_NORMAL, "about software version"},
                          {wxID_SEPARATOR, wxITEM_SEPARATOR, ""},
                          {ID_TOOL_EXIT, wxITEM_NORMAL, "Exit(Alt+F4)"}};
    // Separators count as tools here, so the table lists them at their places; otherwise the
    // positions used below would shift.
    ASSERT_EQ(frame->m_toolBar->GetToolsCount(), std::size(tools));
    for (size_t i = 0; i < std::size(tools); ++i) {
        SCOPED_TRACE(i);
        const wxToolBarToolBase* tool = frame->m_toolBar->GetToolByPos(static_cast<int>(i));
        ASSERT_NE(tool, nullptr);
        // A separator has no picture, help or command, so the remaining checks would not apply to
        // it.
        if (tools[i].kind == wxITEM_SEPARATOR) {
            EXPECT_TRUE(tool->IsSeparator());
            continue;
        }
        EXPECT_EQ(tool->GetId(), tools[i].id);
        EXPECT_EQ(tool->GetKind(), tools[i].kind);
        EXPECT_EQ(tool->GetShortHelp(), tools[i].help);
        EXPECT_EQ(tool->GetLongHelp(), "");
        // The tools show only their icon, which leaves the short help as the text that explains
        // them.
        EXPECT_EQ(tool->GetLabel(), "");
        const wxBitmap bitmap = tool->GetNormalBitmap();
        // Has to hold before the size is asked for, as an invalid bitmap has none.
        ASSERT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bitmap.GetSize(), wxSize(32, 32));
    }
    EXPECT_FALSE(frame->m_toolBar->GetToolState(ID_TOOL_CONNECT));
}

TEST_F(FrameCalibTest, StatusBarHasTwoEmptyFields) {
    wxStatusBar* status = frame->m_statusBar;
    EXPECT_EQ(frame->GetStatusBar(), status);
    EXPECT_EQ(status->GetFieldsCount(), 2);
    EXPECT_EQ(status->GetName(), "status_line");
    // A grip would invite dragging, but the frame has no resize border.
    EXPECT_FALSE(status->HasFlag(wxSTB_SIZEGRIP));
    EXPECT_EQ(status->GetToolTipText(), "status of software");
    EXPECT_EQ(status->GetStatusText(0), "");
    EXPECT_EQ(status->GetStatusText(1), "");
}

// The measurement's text changes with every display frame: a new text is painted with the
// window's next repaint, never by a repaint of its own inside the call that sets it.
TEST_F(FrameCalibTest, StatusTextIsPaintedWithTheNextRepaint) {
    wxStatusBar* status = frame->m_statusBar;
    wxRegion painted;
    // Adds up the areas that are repainted. Handlers bound later run before the window's own, so
    // Skip is needed for the status bar to paint itself at all.
    status->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        painted.Union(status->GetUpdateRegion());
        event.Skip();
    });
    ASSERT_TRUE(WaitFor([&] { return status->IsShownOnScreen(); }));
    PumpEvents();
    // Drops the paints that came with showing the window; from here on, only the new text can add
    // to the region.
    painted.Clear();
    wxRect field;
    ASSERT_TRUE(status->GetFieldRect(1, field));

    frame->SetStatusText("00000042", 1);
    // No events are processed between setting the text and this line, so an area found here can
    // only have been painted inside the SetStatusText call.
    EXPECT_TRUE(painted.IsEmpty()) << "painted while the text was set";
    // wxInRegion means the whole field is covered. A partial repaint gives wxPartRegion, and the
    // wait goes on.
    EXPECT_TRUE(WaitFor([&] { return painted.Contains(field) == wxInRegion; })) << "the field was never repainted";
    EXPECT_EQ(status->GetStatusText(1), "00000042");
}

// Runs in the light theme and again in a dark one (see tests/CMakeLists.txt).
TEST_F(FrameCalibTest, StatusBarTextIsReadable) {
    wxStatusBar* status = frame->m_statusBar;
    // The colours are read from the live window, so the same check serves whichever theme the run
    // uses. Both appear in the failure text as HTML colours.
    EXPECT_GE(ContrastRatio(status->GetForegroundColour(), status->GetBackgroundColour()), 4.5)
        << status->GetForegroundColour().GetAsString(wxC2S_HTML_SYNTAX) << " on "
        << status->GetBackgroundColour().GetAsString(wxC2S_HTML_SYNTAX);
}

TEST_F(FrameCalibTest, NotebookOpensOnMainControl) {
    wxFlatNotebook* notebook = frame->m_notebook;
    EXPECT_EQ(notebook->GetName(), "Flat Notebook");
    EXPECT_TRUE(notebook->HasFlag(wxFNB_VC8));
    EXPECT_TRUE(notebook->HasFlag(wxFNB_NO_X_BUTTON));
    EXPECT_TRUE(notebook->HasFlag(wxFNB_TABS_BORDER_SIMPLE));
    EXPECT_EQ(notebook->GetCustomizeOptions(), 0);
    // The calls below read pages 0 and 1, so the test stops here if there are not two.
    ASSERT_EQ(notebook->GetPageCount(), 2u);
    EXPECT_EQ(notebook->GetPage(0), frame->m_panelMainControl);
    EXPECT_EQ(notebook->GetPage(1), frame->m_panelConfigRegister);
    EXPECT_EQ(notebook->GetPageText(0), "Main Control");
    EXPECT_EQ(notebook->GetPageText(1), "Configuration Register");
    EXPECT_EQ(notebook->GetSelection(), 0);
    EXPECT_TRUE(frame->m_panelMainControl->IsShown());
    EXPECT_FALSE(frame->m_panelConfigRegister->IsShown());
    for (wxPanel* page : {frame->m_panelMainControl, frame->m_panelConfigRegister}) {
        EXPECT_EQ(page->GetName(), "panel");
        // Without this flag Tab would not move the focus between the controls of a page.
        EXPECT_TRUE(page->HasFlag(wxTAB_TRAVERSAL));
    }
    // Building the window called no handler.
    EXPECT_TRUE(frame->calls.empty());
}

TEST_F(FrameCalibTest, ControlsAreBuiltAsTabulatedInTabOrder) {
    // The tables are built while the frame exists and hold plain pointers into it, so they must
    // not be kept beyond the test.
    const struct {
        wxPanel* page;
        std::vector<Control> controls;
    } pages[] = {{frame->m_panelMainControl, frame->MainControls()},
                 {frame->m_panelConfigRegister, frame->ConfigControls()}};
    for (const auto& [page, controls] : pages) {
        for (const Control& control : controls) ExpectControl(control, page);

        // The page holds exactly these controls, created (and so tabbed through) in this order.
        std::vector<wxWindow*> expected;
        for (const Control& control : controls) expected.push_back(control.window);
        // wxWidgets keeps children in the order they were created, and Tab follows that order by
        // default. One comparison therefore finds a missing, an extra and a misplaced control.
        const wxWindowList& children = page->GetChildren();
        const std::vector<wxWindow*> actual(children.begin(), children.end());
        EXPECT_EQ(actual, expected);
    }
}

// Top, bottom and centres of a control on its page.
int Top(wxWindow* w) { return w->GetRect().GetTop(); }
// Top and Bottom are both rows inside the control. A control at row 10 with height 20 ends at 29,
// so Bottom(a) < Top(b) means that no row is shared.
int Bottom(wxWindow* w) { return w->GetRect().GetBottom(); }
int CentreX(wxWindow* w) { return Centre(w->GetRect()).x; }
int CentreY(wxWindow* w) { return Centre(w->GetRect()).y; }

TEST_F(FrameCalibTest, MainControlPageHasFiveRows) {
    auto* f = frame;
    // Row 1: update rate and the measurement commands, left to right.
    const std::vector<wxWindow*> row1 = {f->m_staticTextUpdateRate, f->m_sliderUpdateRate,
                                         f->m_textUpdateRate, f->m_buttonContinuous,
                                         f->m_buttonStop, f->m_buttonSingle};
    // Row 2: the display windows and the column of the bar graph.
    const std::vector<wxWindow*> row2 = {f->m_buttonValueTable, f->m_buttonValueGrid,
                                         f->m_buttonTouchPanel, f->m_buttonBarGraph,
                                         f->m_staticTextColumn, f->m_choiceColumn};
    const std::vector<wxWindow*> row4 = {f->m_buttonCalibration, f->m_buttonClearCalibration};
    const std::vector<wxWindow*> row5 = {f->m_staticTextThreshold, f->m_textThreshold,
                                         f->m_staticTextStretch,   f->m_textStretch,
                                         f->m_staticTextFilter,    f->m_textFilter};
    // The separating line forms a row by itself, which makes it part of the check that each row
    // lies below the one before.
    const std::vector<std::vector<wxWindow*>> rows = {row1, row2, {f->m_staticLine}, row4, row5};
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r + 1);
        // Starts at 1 because each control is compared with its left neighbour.
        for (size_t i = 1; i < rows[r].size(); ++i) {
            EXPECT_LT(rows[r][i - 1]->GetRect().GetRight(), rows[r][i]->GetRect().GetLeft());
            // Together with the next line this asks for vertical overlap with the first control of
            // the row: each must begin before the other ends. Tops need not be equal, since
            // labels, fields and buttons differ in height.
            EXPECT_LT(Top(rows[r][i]), Bottom(rows[r][0]));
            EXPECT_GT(Bottom(rows[r][i]), Top(rows[r][0]));
        }
        if (r > 0) {
            // Compares every pair across two neighbouring rows, because the lowest control above
            // and the highest below can stand anywhere in their rows.
            for (wxWindow* above : rows[r - 1]) {
                for (wxWindow* below : rows[r]) EXPECT_LT(Bottom(above), Top(below));
            }
        }
    }
    // The calibration buttons are pushed apart by the stretching gap.
    EXPECT_GE(f->m_buttonClearCalibration->GetRect().GetLeft() -
                  f->m_buttonCalibration->GetRect().GetRight(),
              32);
}

TEST_F(FrameCalibTest, ConfigurationPageHasTwoScanRowsAndFiveAnalogueRows) {
    auto* f = frame;
    // Scan grid: StartROW, StartCOL, gap, WaitROW, WaitCOL above EndROW, EndCOL, gap, PWRI, each
    // label centred above its control.
    const std::pair<wxWindow*, wxWindow*> cells[] = {
        {f->m_staticTextStartRow, f->m_choiceStartRow}, {f->m_staticTextStartCol, f->m_choiceStartCol},
        {f->m_staticTextWaitRow, f->m_textWaitRow},     {f->m_staticTextWaitCol, f->m_textWaitCol},
        {f->m_staticTextEndRow, f->m_choiceEndRow},     {f->m_staticTextEndCol, f->m_choiceEndCol},
        {f->m_staticTextPwri, f->m_choicePwri}};
    for (const auto& [label, control] : cells) {
        SCOPED_TRACE(label->GetLabel());
        EXPECT_LT(Bottom(label), Top(control));
        // One pixel of tolerance for rounding: at the same left edge, widths 51 and 52 have their
        // centres at 25 and 26.
        EXPECT_NEAR(CentreX(label), CentreX(control), 1);
    }
    // Columns: StartROW over EndROW, StartCOL over EndCOL, WaitROW over PWRI.
    EXPECT_NEAR(CentreX(f->m_staticTextStartRow), CentreX(f->m_staticTextEndRow), 1);
    EXPECT_NEAR(CentreX(f->m_staticTextStartCol), CentreX(f->m_staticTextEndCol), 1);
    EXPECT_NEAR(CentreX(f->m_staticTextWaitRow), CentreX(f->m_staticTextPwri), 1);
    EXPECT_LT(CentreX(f->m_staticTextStartRow), CentreX(f->m_staticTextStartCol));
    EXPECT_LT(CentreX(f->m_staticTextStartCol), CentreX(f->m_staticTextWaitRow));
    EXPECT_LT(CentreX(f->m_staticTextWaitRow), CentreX(f->m_staticTextWaitCol));
    // A gap column between the scan range and the wait times.
    EXPECT_GT(f->m_textWaitRow->GetRect().GetLeft() - f->m_choiceStartCol->GetRect().GetRight(),
              30);
    // The end row and the PWRI label must both start below the tallest control of the first row,
    // so all four controls are tested, not just one.
    for (wxWindow* firstRow : std::vector<wxWindow*>{f->m_choiceStartRow, f->m_choiceStartCol,
                                                     f->m_textWaitRow, f->m_textWaitCol}) {
        EXPECT_LT(Bottom(firstRow), Top(f->m_staticTextEndRow));
        EXPECT_LT(Bottom(firstRow), Top(f->m_staticTextPwri));
    }

    // Analogue grid: label, slider and value field per row, in columns, below the scan grid.
    const std::vector<std::vector<wxWindow*>> rows = {
        {f->m_staticTextSinf, f->m_sliderSinf, f->m_textSinf},
        {f->m_staticTextSina, f->m_sliderSina, f->m_textSina},
        {f->m_staticTextPco, f->m_sliderPco, f->m_textPco},
        {f->m_staticTextDacref, f->m_sliderDacref, f->m_textDacref},
        {f->m_staticTextGco, f->m_sliderGco, f->m_textGco}};
    // Carries the lower edge of what lies above. It starts with the last control of the scan grid,
    // so the first analogue row is also checked against that grid.
    int previousBottom = Bottom(f->m_choicePwri);
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]->GetLabel());
        EXPECT_LT(row[0]->GetRect().GetRight(), row[1]->GetRect().GetLeft());
        EXPECT_LT(row[1]->GetRect().GetRight(), row[2]->GetRect().GetLeft());
        // Each centred beside the slider (PCO's field sits in a grid of its own).
        EXPECT_NEAR(CentreY(row[0]), CentreY(row[1]), 2);
        // The field gets a wider tolerance than the label, half the slider's height, because of
        // the separate grid mentioned above.
        EXPECT_NEAR(CentreY(row[2]), CentreY(row[1]), row[1]->GetSize().y / 2);
        // Each row is compared with the first, which proves common columns although every row
        // could be laid out by itself.
        EXPECT_EQ(row[1]->GetPosition().x, f->m_sliderSinf->GetPosition().x);
        EXPECT_EQ(row[2]->GetPosition().x, f->m_textSinf->GetPosition().x);
        for (wxWindow* w : row) EXPECT_GT(Top(w), previousBottom);
        // The slider stands for the row here: the next row has to start below it.
        previousBottom = Bottom(row[1]);
    }
}

TEST_F(FrameCalibTest, EveryControlShowsWholeOnItsPageWithoutScrolling) {
    const struct {
        int index;
        wxPanel* page;
        std::vector<Control> controls;
    } pages[] = {{0, frame->m_panelMainControl, frame->MainControls()},
                 {1, frame->m_panelConfigRegister, frame->ConfigControls()}};
    for (const auto& [index, page, controls] : pages) {
        SCOPED_TRACE(index);
        // Each page is selected before it is measured, so that its layout is taken while it is the
        // visible one.
        frame->m_notebook->SetSelection(index);
        PumpEvents();
        EXPECT_FALSE(page->HasScrollbar(wxVERTICAL));
        EXPECT_FALSE(page->HasScrollbar(wxHORIZONTAL));
        // The page shows all that its controls need.
        EXPECT_GE(page->GetClientSize().x, page->GetBestSize().x);
        EXPECT_GE(page->GetClientSize().y, page->GetBestSize().y);
        // Starts at 0,0, because the children's rectangles are relative to their page.
        const wxRect pageArea(page->GetClientSize());
        for (const Control& control : controls) {
            SCOPED_TRACE(control.member);
            // A control smaller than its best size cuts its label or value.
            const wxSize best = control.window->GetBestSize();
            EXPECT_GE(control.window->GetSize().x, best.x);
            EXPECT_GE(control.window->GetSize().y, best.y);
            // Contains needs the whole rectangle inside, so a control cut by one pixel at any edge
            // fails.
            EXPECT_TRUE(pageArea.Contains(control.window->GetRect()))
                << "at " << control.window->GetRect().x << "," << control.window->GetRect().y
                << " size " << control.window->GetSize().x << "x" << control.window->GetSize().y
                << " on a page of " << pageArea.width << "x" << pageArea.height;
        }
    }
    // The separating line spans the page's rows.
    EXPECT_GE(frame->m_staticLine->GetRect().GetRight(), frame->m_buttonSingle->GetRect().GetRight());
    // The pages were switched by SetSelection, which must not reach the page-changed handler.
    EXPECT_TRUE(frame->pageChanges.empty());
}

TEST_F(FrameCalibTest, TooltipsKeepTheirNonAsciiCharacters) {
    for (wxWindow* waitControl : std::vector<wxWindow*>{
             frame->m_staticTextWaitRow, frame->m_textWaitRow, frame->m_staticTextWaitCol,
             frame->m_textWaitCol}) {
        SCOPED_TRACE(waitControl->GetToolTipText());
        // Compared with a wide literal, so the expected character does not depend on the locale
        // that would convert a narrow one. Only the end is compared, since the rows and columns
        // have different beginnings.
        EXPECT_TRUE(waitControl->GetToolTipText().EndsWith(L" in 10\u00b5s steps"));
    }
    // Every control but the separating line explains itself.
    for (const auto& controls : {frame->MainControls(), frame->ConfigControls()}) {
        for (const Control& control : controls) {
            // The line takes no input and has an empty tooltip in MainControls, so it would fail
            // the check that follows.
            if (control.window == frame->m_staticLine) continue;
            EXPECT_FALSE(control.window->GetToolTipText().empty()) << control.member;
        }
    }
}

// The toolbar's commands by keyboard, pressed for real: each has its menu item's shortcut.
TEST_F(FrameCalibTest, EveryToolsCommandReachedByKeyboard) {
    frame->Raise();
    frame->m_buttonContinuous->SetFocus();
    // Simulated keys go to the window that has the focus, so pressing any before this holds would
    // send them elsewhere.
    ASSERT_TRUE(WaitFor([&] { return frame->m_buttonContinuous->HasFocus(); }));
    wxUIActionSimulator keyboard;
    // Command keys and handlers, independent of each other: the recording handlers do nothing but
    // note the call, so even the Exit key leaves the frame ready for the next row.
    const struct {
        int key;
        int modifiers;
        const char* handler;
    } shortcuts[] = {
        {'K', wxMOD_CONTROL, "OnConnect"}, {'O', wxMOD_CONTROL, "OnLoadPreset"}, {'S', wxMOD_CONTROL, "OnSavePreset"},
        {WXK_F1, wxMOD_NONE, "OnAbout"},   {'Q', wxMOD_CONTROL, "OnExit"}, {'E', wxMOD_CONTROL, "OnExportImage"},
        {WXK_F1, wxMOD_NONE, "OnAbout"},   {'Q', wxMOD_CONTROL, "OnExit"},     {'R', wxMOD_CONTROL, "OnRecord"},
        {'O', wxMOD_CONTROL | wxMOD_SHIFT, "OnOpenRecording"},
        {'L', wxMOD_CONTROL, "OnStripChart"},
    };
    for (const auto& shortcut : shortcuts) {
        SCOPED_TRACE(shortcut.handler);
        // Cleared before each key, so the first recorded call belongs to this key and not to an
        // earlier one.
        frame->calls.clear();
        keyboard.Char(shortcut.key, shortcut.modifiers);
        // A simulated key comes back through the window system, so its effect is waited for and
        // not read at once.
        ASSERT_TRUE(WaitFor([&] { return !frame->calls.empty(); }));
        EXPECT_EQ(frame->calls[0].handler, shortcut.handler);
    }
}

// Every tool is a stop of its own in the Tab order, pressed for real: Tab from the page's last
// control goes through the tools left to right and on to the tab strip, Shift+Tab from the strip
// back through them; Space and Enter press the tool that has the focus.
TEST_F(FrameCalibTest, EveryToolReachedByTabAndPressedByKeyboard) {
    // In toolbar order from left to right without the separators, which take no focus. The test
    // walks this list forwards and then backwards, so a new tool must be entered at its place.
    const struct {
        int id;
        const char* handler;
    } tools[] = {{ID_TOOL_CONNECT, "OnConnect"},
                 {ID_TOOL_LOAD_PRESET, "OnLoadPreset"},
                 {ID_TOOL_SAVE_PRESET, "OnSavePreset"},
                 {ID_TOOL_RECORD, "OnRecord"},
                 {ID_TOOL_STRIP_CHART, "OnStripChart"},
                 {ID_TOOL_NOISE_MAP, "OnNoiseMap"},
                 {ID_TOOL_AUTOTUNE, "OnAutoTune"},
                 {ID_TOOL_ABOUT, "OnAbout"},
                 {ID_TOOL_EXIT, "OnExit"}};
    frame->Raise();
    // The last control of the first page, so that one Tab leads out of the page to the first tool.
    frame->m_textFilter->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return frame->m_textFilter->HasFocus(); }));
    wxUIActionSimulator keyboard;
    // The tool that has the focus shows itself by the command the key runs.
    const auto pressRuns = [&](int key, int id, const char* handler) {
        frame->calls.clear();
        keyboard.Char(key);
        ASSERT_TRUE(WaitFor([&] { return !frame->calls.empty(); })) << "no command";
        ExpectOneCall(frame->calls, handler, id, wxEVT_MENU);
    };

    for (const auto& [id, handler] : tools) {
        SCOPED_TRACE(handler);
        keyboard.Char(WXK_TAB);
        pressRuns(WXK_SPACE, id, handler);
    }
    // The press asked to connect; only a connection, which this layout never shows, presses it in.
    EXPECT_FALSE(frame->m_toolBar->GetToolState(ID_TOOL_CONNECT));
    keyboard.Char(WXK_TAB);
    EXPECT_TRUE(WaitFor([&] { return frame->m_notebook->TabStrip()->HasFocus(); }));

    // The focus is on the tab strip now, so the first Shift+Tab must reach the last tool, and the
    // order is the reverse of the walk before.
    for (auto tool = std::rbegin(tools); tool != std::rend(tools); ++tool) {
        SCOPED_TRACE(tool->handler);
        keyboard.Char(WXK_TAB, wxMOD_SHIFT);
        // Enter is used on the way back, so each tool is tried with both keys.
        pressRuns(WXK_RETURN, tool->id, tool->handler);
    }
    // Shift+Tab from the first tool leaves the toolbar for the end of the page.
    keyboard.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(WaitFor([&] { return frame->m_panelMainControl->IsDescendant(wxWindow::FindFocus()); }));
}

// The page keys work wherever the focus is in the main window: on a tool of the toolbar (where
// the focus is at start), in a page, on the tab strip. Pressed for real.
TEST_F(FrameCalibTest, PagesSwitchByKeyboardFromTheToolbarAndEverywhereElse) {
    frame->Raise();
    // wxWidgets has no call to focus a single tool, so the test goes down to the GTK widgets: the
    // toolbar's handle contains the GtkToolbar, its item 0 is the Connect tool, and that item's
    // child is the button that takes the focus.
    GtkToolbar* toolbar = GTK_TOOLBAR(gtk_bin_get_child(GTK_BIN(frame->m_toolBar->GetHandle())));
    GtkWidget* connectTool = gtk_bin_get_child(GTK_BIN(gtk_toolbar_get_nth_item(toolbar, 0)));
    wxUIActionSimulator keyboard;
    // The expected page for each key. Unlike a sequence, the rows do not depend on each other,
    // because the loop below selects the other page before every press.
    const struct {
        const char* name;
        int key;
        int modifiers;
        int selection;
    } presses[] = {
        {"Ctrl+PgDn", WXK_PAGEDOWN, wxMOD_CONTROL, 1},
        {"Ctrl+PgUp", WXK_PAGEUP, wxMOD_CONTROL, 0},
        {"Ctrl+Tab", WXK_TAB, wxMOD_CONTROL, 1},
        {"Ctrl+Shift+Tab", WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT, 0},
    };
    // Each place has one function to put the focus there and one to tell whether it arrived. For
    // the field, focus in either page counts: when the test starts from the second page, the field
    // itself lies on the hidden one.
    const struct {
        const char* name;
        std::function<void()> focus;
        std::function<bool()> focused;
    } places[] = {
        {"a tool", [&] { gtk_widget_grab_focus(connectTool); }, [&] { return gtk_widget_has_focus(connectTool); }},
        {"a field of a page", [&] { frame->m_textFilter->SetFocus(); },
         [&] { return frame->m_panelMainControl->IsDescendant(wxWindow::FindFocus()) ||
                      frame->m_panelConfigRegister->IsDescendant(wxWindow::FindFocus()); }},
        {"the tab strip", [&] { frame->m_notebook->TabStrip()->SetFocus(); },
         [&] { return frame->m_notebook->TabStrip()->HasFocus(); }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        for (const auto& press : presses) {
            SCOPED_TRACE(press.name);
            // Begins on the page that is not expected, so the wait below cannot succeed without
            // the key having switched. For Ctrl+PgDn, which expects 1, the start is 0.
            frame->m_notebook->SetSelection(press.selection == 1 ? 0 : 1);
            // Comes after the page switch, since hiding a page can take the focus away from a
            // control on it.
            place.focus();
            ASSERT_TRUE(WaitFor(place.focused));
            keyboard.Char(press.key, press.modifiers);
            EXPECT_TRUE(WaitFor([&] { return frame->m_notebook->GetSelection() == press.selection; }));
            EXPECT_TRUE(frame->m_notebook->GetPage(press.selection)->IsShown());
        }
    }
    frame->m_notebook->SetSelection(0);
}

// The icons stand out from the toolbar in a light and a dark theme (the dark run picks "Readable"
// tests): nearly every pixel that shows reaches 3 : 1 against the toolbar's colour. The grey plug
// and the brown door once vanished on a dark toolbar.
TEST_F(FrameCalibTest, ToolIconsAreReadableOnTheToolbar) {
    // Asked from the system at run time, which lets the same test judge the icons against a light
    // or a dark toolbar.
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    for (const int id :
         {ID_TOOL_CONNECT, ID_TOOL_LOAD_PRESET, ID_TOOL_SAVE_PRESET, ID_TOOL_RECORD, ID_TOOL_STRIP_CHART, ID_TOOL_NOISE_MAP, ID_TOOL_AUTOTUNE,
          ID_TOOL_ABOUT, ID_TOOL_EXIT}) {
        SCOPED_TRACE(id);
        const wxToolBarToolBase* tool = frame->m_toolBar->FindById(id);
        ASSERT_NE(tool, nullptr);
        wxImage icon = tool->GetNormalBitmap().ConvertToImage();
        ASSERT_TRUE(icon.IsOk());
        // GetAlpha needs an alpha channel. For an icon without one, InitAlpha creates it, and the
        // pixels count as opaque unless a mask hides them.
        if (!icon.HasAlpha()) icon.InitAlpha();
        int shown = 0;
        int standingOut = 0;
        for (int y = 0; y < icon.GetHeight(); ++y) {
            for (int x = 0; x < icon.GetWidth(); ++x) {
                // Pixels less than half opaque are left out: much of the toolbar shows through
                // them, so their own colour says little about what is seen.
                if (icon.GetAlpha(x, y) < 128) continue;
                ++shown;
                const wxColour pixel(icon.GetRed(x, y), icon.GetGreen(x, y), icon.GetBlue(x, y));
                if (ContrastRatio(pixel, background) >= 3.0) ++standingOut;
            }
        }
        // An icon with nothing to show would otherwise pass, because 0 >= 0 holds in the next
        // check.
        ASSERT_GT(shown, 0);
        // Nine tenths in whole numbers, without rounding. Of 200 shown pixels 180 are enough, as
        // 1800 >= 1800, and 179 are not.
        EXPECT_GE(standingOut * 10, shown * 9) << standingOut << " of " << shown << " pixels";
    }
}

// Every button can be pressed with Alt and a letter of its own, different from the menus' and
// from the other buttons' on the window.
TEST_F(FrameCalibTest, EveryButtonHasAMnemonicOfItsOwn) {
    // The menus' letters, and that of the demo program's Demo menu.
    std::set<wxUniChar> taken = {'d'};
    for (size_t menu = 0; menu < frame->m_menubar->GetMenuCount(); ++menu) {
        const wxString label = frame->m_menubar->GetMenuLabel(menu);
        const int mark = label.Find('&');
        ASSERT_NE(mark, wxNOT_FOUND) << label;
        // insert reports false in second when the letter is in the set already. Lower case makes
        // &Help and &history the same letter, as Alt does. In "Vi&ew" the mark is at 2, so the
        // letter taken is the e at 3.
        EXPECT_TRUE(taken.insert(wxString(label[mark + 1]).Lower()[0]).second) << label;
    }
    for (wxPanel* page : {frame->m_panelMainControl, frame->m_panelConfigRegister}) {
        for (wxWindow* child : page->GetChildren()) {
            auto* button = dynamic_cast<wxButton*>(child);
            // The pages also hold labels, fields and sliders, which have no letter to check.
            if (button == nullptr) continue;
            SCOPED_TRACE(button->GetLabelText().utf8_string());
            // GetLabel keeps the & that GetLabelText would remove.
            const wxString label = button->GetLabel();
            const int mark = label.Find('&');
            ASSERT_NE(mark, wxNOT_FOUND);
            // Guards the access to the next character: a & at the very end has no letter after it.
            ASSERT_LT(static_cast<size_t>(mark) + 1, label.length());
            const wxUniChar letter = wxString(label[mark + 1]).Lower()[0];
            EXPECT_TRUE(taken.insert(letter).second) << "the letter is taken already";
        }
    }
    // Proves that the loops met all the buttons and did not pass for want of any: 1 letter set
    // aside, 4 menus and 9 buttons make 14 different letters.
    EXPECT_GE(taken.size(), 1u + frame->m_menubar->GetMenuCount() + 9u);
}

// How many pixels of two pictures of the same place differ by at least 3 : 1, the least contrast
// for a mark that must be seen.
int PixelsStandingOut(const wxImage& a, const wxImage& b) {
    // Pictures that failed or differ in size count as no difference. This keeps the loop within
    // both images, and lets a caller that waits for a difference simply try again.
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return 0;
    int count = 0;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            if (ContrastRatio(ScreenPixel(a, x, y), ScreenPixel(b, x, y)) >= 3.0) ++count;
        }
    }
    return count;
}

// The control that has the keyboard focus stands out from itself without it, in a light theme and
// a dark one (the dark run picks "Readable" tests): as many pixels as a line along half its edge
// differ by 3 : 1. GTK's own faint ring reaches hardly 2 : 1 in a dark theme. The focus comes by
// Tab, pressed for real, as GTK marks it only once keys are used.
TEST_F(FrameCalibTest, FocusIsReadableByKeyboardOnEveryKindOfControl) {
    wxUIActionSimulator input;
    // The pointer rests on the page's empty corner: a control's hover look is no focus. It goes
    // back where it was for the tests after this one, whose keys go where it points.
    const wxPoint pointerWas = wxGetMousePosition();
    // Puts the pointer back in its destructor, so this also happens when an ASSERT leaves the test
    // early. It refers to input and so must be declared after it, which makes it end first.
    struct PointerBack {
        wxUIActionSimulator& input;
        wxPoint to;
        ~PointerBack() { input.MouseMove(to); }
    } pointerBack{input, pointerWas};
    wxPanel* page = frame->m_panelMainControl;
    // The corner is given in the page's coordinates and converted, because MouseMove expects a
    // position on the screen.
    input.MouseMove(page->ClientToScreen(wxPoint(page->GetClientSize().x - 4, page->GetClientSize().y - 4)));
    frame->Raise();
    // From this last control of the page, one Tab leads to the Connect tool. It is not among the
    // controls photographed below, so all of those are pictured without focus.
    frame->m_textFilter->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return frame->m_textFilter->HasFocus(); }));
    wxWindow* const toolBar = frame->m_toolBar;
    // From the Connect tool, Tab goes through the other tools and the tab strip to the slider.
    int tools = 0;
    for (size_t index = 0; index < frame->m_toolBar->GetToolsCount(); ++index) {
        // Counts the tools that Tab stops at, leaving out the separators. Of the 12 entries in the
        // toolbar test's table, 9 remain.
        tools += frame->m_toolBar->GetToolByPos(static_cast<int>(index))->IsSeparator() ? 0 : 1;
    }
    // The rows form one walk, each starting where the last one ended. From the Connect tool, 8
    // presses reach the ninth tool, one more the tab strip and one more the slider: 10, which is
    // tools + 1.
    const struct {
        const char* name;
        wxWindow* control;
        int tabs;  // Tab presses from the control before
    } controls[] = {{"Connect tool", toolBar, 1},
                    {"slider", frame->m_sliderUpdateRate, tools + 1},
                    {"field", frame->m_textUpdateRate, 1},
                    {"button", frame->m_buttonContinuous, 1}};
    // Taken from the screen and not from the control, because the focus mark has to be judged as
    // it is finally drawn.
    const auto picture = [](wxWindow* control) { return ScreenArea(control->GetScreenRect()); };
    std::vector<wxImage> unfocused;
    // All the pictures without focus are taken before the first Tab, as the walk gives the focus
    // to one control after another.
    for (const auto& c : controls) unfocused.push_back(picture(c.control));

    for (size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE(controls[i].name);
        for (int tab = 0; tab < controls[i].tabs; ++tab) input.Char(WXK_TAB);
        wxWindow* control = controls[i].control;
        // A tool is one of a row on the toolbar, about as wide as the toolbar is high.
        const wxSize size = control == toolBar ? wxSize(toolBar->GetSize().y, toolBar->GetSize().y) : control->GetSize();
        // Width plus height is half the outline: a button of 105x34 has an edge of 278 pixels and
        // needs 139 that stand out.
        const int least = size.x + size.y;
        int standingOut = 0;
        // Takes a new picture at each try, because the mark may be drawn some time after the focus
        // has moved. For the toolbar only the pixels count, since the focus is on a tool inside
        // it. The last count is kept for the failure message.
        EXPECT_TRUE(WaitFor([&] {
            standingOut = PixelsStandingOut(picture(control), unfocused[i]);
            return (control == toolBar || control->HasFocus()) && standingOut >= least;
        })) << standingOut << " pixels stand out, " << least << " wanted";
    }
}

// Alt and each button's letter, pressed for real, run the button's command from wherever the focus
// is on its page.
TEST_F(FrameCalibTest, EveryButtonPressedByKeyboardWithAltAndItsLetter) {
    // The letter is the one after the & in each button's label, in lower case. It need not be the
    // first: Single gives up the s to Stop and uses the i.
    const struct {
        char letter;
        wxButton* button;
        const char* handler;
    } mnemonics[] = {{'c', frame->m_buttonContinuous, "OnContinuous"},
                     {'s', frame->m_buttonStop, "OnStop"},
                     {'i', frame->m_buttonSingle, "OnSingle"},
                     {'v', frame->m_buttonValueTable, "OnValueTable"},
                     {'g', frame->m_buttonValueGrid, "OnValueGrid"},
                     {'t', frame->m_buttonTouchPanel, "OnTouchPanel"},
                     {'b', frame->m_buttonBarGraph, "OnBarGraph"},
                     {'a', frame->m_buttonCalibration, "OnCalibration"},
                     {'l', frame->m_buttonClearCalibration, "OnClearCalibration"}};
    frame->Raise();
    // The focus starts on the slider, not on a button, so the letters have to work from another
    // control of the page.
    frame->m_sliderUpdateRate->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return frame->m_sliderUpdateRate->HasFocus(); }));
    wxUIActionSimulator keyboard;
    for (const auto& [letter, button, handler] : mnemonics) {
        SCOPED_TRACE(handler);
        frame->calls.clear();
        keyboard.Char(letter, wxMOD_ALT);
        ASSERT_TRUE(WaitFor([&] { return !frame->calls.empty(); })) << "Alt+" << letter << " ran nothing";
        // The identifier is taken from the button itself, as the toolkit allocated it, and proves
        // that the event came from this button.
        ExpectOneCall(frame->calls, handler, button->GetId(), wxEVT_BUTTON);
    }
}

TEST_F(FrameCalibTest, MenuItemsAndToolsReachTheirHandlers) {
    // One command source. The first field only labels failures; the event is sent by the
    // identifier.
    struct Command {
        const char* source;
        int id;
        const char* handler;
    };
    const Command menuItems[] = {
        {"&Connect", frame->m_menuItemConnect->GetId(), "OnConnect"},
        {"&Load Preset", frame->m_menuItemLoadPreset->GetId(), "OnLoadPreset"},
        {"&Save Preset", frame->m_menuItemSavePreset->GetId(), "OnSavePreset"},
        {"Export &Image", frame->m_menuItemExportImage->GetId(), "OnExportImage"},
        {"&Record...", frame->m_menuItemRecord->GetId(), "OnRecord"},
        {"Open Recordin&g...", frame->m_menuItemOpenRecording->GetId(), "OnOpenRecording"},
        {"E&xit", frame->m_menuItemExit->GetId(), "OnExit"}};
    for (const Command& c : menuItems) {
        SCOPED_TRACE(c.source);
        frame->calls.clear();
        // Sends the command from the menu itself, without opening it or pressing a key, so the
        // test covers the binding alone.
        frame->m_menuFile->SendEvent(c.id);
        ExpectOneCall(frame->calls, c.handler, c.id, wxEVT_MENU);
    }
    {
        SCOPED_TRACE("&Noise Map");
        frame->calls.clear();
        frame->m_menuView->SendEvent(frame->m_menuItemNoiseMap->GetId());
        ExpectOneCall(frame->calls, "OnNoiseMap", frame->m_menuItemNoiseMap->GetId(), wxEVT_MENU);
    }
    const Command helpItems[] = {{"&About", frame->m_menuItemAbout->GetId(), "OnAbout"},
                                 {"&History", frame->m_menuItemHistory->GetId(), "OnHistory"}};
    for (const Command& c : helpItems) {
        SCOPED_TRACE(c.source);
        frame->calls.clear();
        // Each item has to be sent through the menu that holds it, hence the separate passes for
        // the File, View and Help menus.
        frame->m_menuHelp->SendEvent(c.id);
        ExpectOneCall(frame->calls, c.handler, c.id, wxEVT_MENU);
    }

    frame->calls.clear();
    frame->m_menuView->SendEvent(frame->m_menuItemStripChart->GetId());
    ExpectOneCall(frame->calls, "OnStripChart", frame->m_menuItemStripChart->GetId(), wxEVT_MENU);

    const Command tools[] = {{"tool 1000", ID_TOOL_CONNECT, "OnConnect"},
                             {"tool 1001", ID_TOOL_LOAD_PRESET, "OnLoadPreset"},
                             {"tool 1002", ID_TOOL_SAVE_PRESET, "OnSavePreset"},
                             {"tool 1012", ID_TOOL_RECORD, "OnRecord"},
                             {"tool 1003", ID_TOOL_ABOUT, "OnAbout"},
                             {"tool 1004", ID_TOOL_EXIT, "OnExit"},
                             {"tool 1016", ID_TOOL_STRIP_CHART, "OnStripChart"},
                             {"tool 1020", ID_TOOL_NOISE_MAP, "OnNoiseMap"}};
    for (const Command& c : tools) {
        SCOPED_TRACE(c.source);
        frame->calls.clear();
        // Runs the toolbar's own click handling, which sends a wxEVT_MENU with the tool's
        // identifier. The menu item of the same command has another identifier, so each handler
        // must be bound for both sources.
        frame->m_toolBar->OnLeftClick(c.id, false);
        ExpectOneCall(frame->calls, c.handler, c.id, wxEVT_MENU);
    }

    // A command of no tool or item reaches no handler.
    wxCommandEvent other(wxEVT_MENU, ID_UPDATE_RATE);
    // ID_UPDATE_RATE is in use, but for a slider and a field. Sent as a menu command it must find
    // nothing, so a binding has to match the event type as well as the identifier.
    EXPECT_TRUE(Send(frame, other).empty());
}

TEST_F(FrameCalibTest, EverySliderMovementReachesOnScroll) {
    // The events a slider can send while it is moved by key, wheel or pointer. Each type is bound
    // separately in wxWidgets, so one left out would lose a single kind of movement.
    const wxEventType types[] = {wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,
                                 wxEVT_SCROLL_LINEUP,     wxEVT_SCROLL_LINEDOWN,
                                 wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
                                 wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE,
                                 wxEVT_SCROLL_CHANGED};
    for (wxSlider* slider : {frame->m_sliderUpdateRate, frame->m_sliderSinf, frame->m_sliderSina,
                             frame->m_sliderPco, frame->m_sliderDacref, frame->m_sliderGco}) {
        SCOPED_TRACE(slider->GetId());
        for (wxEventType type : types) {
            // Only the event is made; the slider itself does not move. Its position of 1 plays no
            // part, as the recording handler keeps just the identifier and type.
            wxScrollEvent event(type, slider->GetId(), 1, wxHORIZONTAL);
            ExpectOneCall(Send(slider, event), "OnScroll", slider->GetId(), type);
        }
    }
}

TEST_F(FrameCalibTest, EveryTextChangeReachesOnValueChanged) {
    for (wxTextCtrl* field :
         {frame->m_textUpdateRate, frame->m_textThreshold, frame->m_textStretch,
          frame->m_textFilter, frame->m_textWaitRow, frame->m_textWaitCol, frame->m_textSinf,
          frame->m_textSina, frame->m_textPco, frame->m_textDacref, frame->m_textGco}) {
        SCOPED_TRACE(field->GetId());
        frame->calls.clear();
        // SetValue sends a text event, which ChangeValue would not. The value may exceed what a
        // field stands for, such as the 0 to 7 of m_sliderSinf, because the recording handler does
        // not act on it.
        field->SetValue("42");
        // Exactly one event per field also shows that setting one field does not set another
        // through its handler.
        ExpectOneCall(frame->calls, "OnValueChanged", field->GetId(), wxEVT_TEXT);
    }
}

TEST_F(FrameCalibTest, ButtonsAndChoicesReachTheirHandlers) {
    const struct {
        wxButton* button;
        const char* handler;
    } buttons[] = {{frame->m_buttonContinuous, "OnContinuous"},
                   {frame->m_buttonStop, "OnStop"},
                   {frame->m_buttonSingle, "OnSingle"},
                   {frame->m_buttonValueTable, "OnValueTable"},
                   {frame->m_buttonValueGrid, "OnValueGrid"},
                   {frame->m_buttonTouchPanel, "OnTouchPanel"},
                   {frame->m_buttonBarGraph, "OnBarGraph"},
                   {frame->m_buttonCalibration, "OnCalibration"},
                   {frame->m_buttonClearCalibration, "OnClearCalibration"}};
    for (const auto& [button, handler] : buttons) {
        SCOPED_TRACE(handler);
        // Built by hand, so the buttons can be tested without focus or pointer; the tests with
        // simulated keys cover the real press.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        ExpectOneCall(Send(button, click), handler, button->GetId(), wxEVT_BUTTON);
    }

    for (wxChoice* choice : {frame->m_choiceStartRow, frame->m_choiceStartCol,
                             frame->m_choiceEndRow, frame->m_choiceEndCol, frame->m_choicePwri}) {
        wxCommandEvent selected(wxEVT_CHOICE, choice->GetId());
        // These five choices report the same identifier, so the handler cannot tell from it which
        // one was changed.
        ExpectOneCall(Send(choice, selected), "OnChoice", ID_SCAN_CONFIG, wxEVT_CHOICE);
    }

    // The column of the bar graph is only read, never handled.
    wxCommandEvent column(wxEVT_CHOICE, frame->m_choiceColumn->GetId());
    // The event climbs to the frame like the others and must find no handler there.
    EXPECT_TRUE(Send(frame->m_choiceColumn, column).empty());
}

TEST_F(FrameCalibTest, ClosingReachesOnClose) {
    // Close returns true because a handler took the event and did not veto it. That alone does not
    // destroy the window; the handler would have to do so.
    EXPECT_TRUE(frame->Close());
    ASSERT_EQ(frame->calls.size(), 1u);
    EXPECT_EQ(frame->calls[0].handler, "OnClose");
    EXPECT_EQ(frame->calls[0].type, wxEVT_CLOSE_WINDOW);
    // Handled without skipping: the frame stays.
    EXPECT_FALSE(frame->IsBeingDeleted());
}

TEST_F(FrameCalibTest, ClickOnSecondTabSwitchesPageThenReachesOnNotebookPageChanged) {
    ClickTab(frame->m_notebook, 1);
    ASSERT_EQ(frame->pageChanges.size(), 1u);
    EXPECT_EQ(frame->pageChanges[0].selection, 1);
    EXPECT_EQ(frame->pageChanges[0].oldSelection, 0);
    EXPECT_EQ(frame->pageChanges[0].notebookSelection, 1);
    // Recorded inside the handler, so the second page was on screen before the frame heard of the
    // change.
    EXPECT_TRUE(frame->pageChanges[0].configPageShown);
    ASSERT_EQ(frame->calls.size(), 1u);
    EXPECT_EQ(frame->calls[0].type, wxEVT_COMMAND_FLATNOTEBOOK_PAGE_CHANGED);

    // Selecting a page by program calls no handler.
    frame->m_notebook->SetSelection(0);
    PumpEvents();
    // Still the one change from the click. The events were pumped first, so a queued one would
    // have been counted.
    EXPECT_EQ(frame->pageChanges.size(), 1u);
}

TEST(FrameCalibBase, HandlersPassEventsOn) {
    // Not held by a fixture, as this test wants the frame to end by being closed.
    auto* frame = new PlainFrame();
    frame->Show();
    PumpEvents();

    // The page change stands.
    ClickTab(frame->m_notebook, 1);
    EXPECT_EQ(frame->m_notebook->GetSelection(), 1);
    EXPECT_TRUE(frame->m_panelConfigRegister->IsShown());
    EXPECT_FALSE(frame->m_panelMainControl->IsShown());

    // Closing destroys the frame.
    wxWeakRef<wxFrame> alive(frame);
    // The base OnClose lets the event pass, so it reaches the toolkit's default handling, which
    // destroys the frame. With RecordingFrame the same call leaves the window standing.
    EXPECT_TRUE(frame->Close());
    // The deletion comes later, from the event loop, so it is waited for.
    EXPECT_TRUE(WaitFor([&] { return !alive; }));
}

TEST(FrameCalibBase, BuildsAndTearsDownRepeatedly) {
    // The second round builds the window after the first one is gone, so anything the first left
    // behind that hinders a new window shows up here.
    for (int round = 0; round < 2; ++round) {
        auto* frame = new frame_calib(nullptr);
        frame->Show();
        PumpEvents();
        wxWeakRef<wxFrame> alive(frame);
        frame->Destroy();
        EXPECT_TRUE(WaitFor([&] { return !alive; }));
    }
}

}  // namespace
