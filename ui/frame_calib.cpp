#include "ui/frame_calib.h"

#include <algorithm>
#include <utility>

#include <gtk/gtk.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "core/control_ranges.h"
#include "core/register_set.h"
#include "core/value_matrix.h"
#include "resources/resources.h"
#include "ui/deferred_status_bar.h"
#include "ui/event_wiring.h"
#include "ui/ids.h"
#include "ui/keyboard_focus.h"
#include "ui/theme_colours.h"
#include "ui/accessible_names.h"

namespace {

// Sizer flag sets of the page layouts.
const int kCentre = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL;
const int kCentreH = wxALIGN_CENTER_HORIZONTAL | wxALL;
const int kCentreV = wxALIGN_CENTER_VERTICAL | wxALL;
const int kAll = wxALL;
const int kFillH = wxEXPAND | wxALIGN_CENTER_HORIZONTAL | wxALL;
// The grids of a page fill its width; centring them as well would do nothing in a vertical box
// sizer, and the toolkit rejects the combination there.
const int kFill = wxEXPAND | wxALL;
const int kExpand = wxEXPAND;
const int kCentreNoBorder = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
const int kBorder = 5;

// The controls start as the default register set has them, within their controls' ranges.
constexpr RegisterSet kInitial{};
// The bar graph's column choice: one digit per column of the matrix.
constexpr ControlRange kColumnChoice{0, kMatrixSize - 1};

const wxSize kToolSize(32, 32);
// The separating line's least width; it grows with its page.
const int kLineWidth = 20;

// Labels and buttons are bold in the size of the default GUI font.
wxFont BoldFont() {
    return wxFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(),
                  wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                  wxEmptyString);
}

wxStaticText* Label(wxWindow* page, const wxString& text, const wxString& tip) {
    auto* label = new wxStaticText(page, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    label->Wrap(-1);
    label->SetFont(BoldFont());
    label->SetToolTip(tip);
    return label;
}

// The layout's widths are the least a control gets: it grows where the theme's font and padding
// need more room for its label or value. Its best size says so, rather than a minimum size, so
// that it follows every later change of font or theme. A width of -1 leaves the control as it is.
const int kBestWidth = -1;

template <typename Control>
class AtLeastWide : public Control {
public:
    template <typename... Args>
    explicit AtLeastWide(int width, Args&&... args)
        : Control(std::forward<Args>(args)...), m_width(width) {
        // The base class has taken its own best size while it was being created.
        this->InvalidateBestSize();
        this->SetInitialSize();
    }

protected:
    wxSize DoGetBestSize() const override {
        wxSize best = Control::DoGetBestSize();
        best.x = std::max(best.x, m_width);
        return best;
    }

private:
    int m_width;
};

// The text marks the button's mnemonic with '&': Alt and that letter press it.
wxButton* Button(wxWindow* page, const wxString& text, int width, const wxString& tip) {
    auto* button = new AtLeastWide<wxButton>(width, page, wxID_ANY, text, wxDefaultPosition,
                                             wxDefaultSize, 0, wxDefaultValidator, "button");
    button->SetFont(BoldFont());
    button->SetToolTip(tip);
    return button;
}

wxString Number(int value) { return wxString::Format("%d", value); }

wxSlider* Slider(wxWindow* page, wxWindowID id, int value, const ControlRange& range, int width,
                 const wxString& tip) {
    auto* slider = new AtLeastWide<wxSlider>(width, page, id, value, range.min, range.max,
                                             wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL,
                                             wxDefaultValidator, "slider");
    slider->SetToolTip(tip);
    return slider;
}

wxTextCtrl* Field(wxWindow* page, wxWindowID id, const wxString& text, int width, long style,
                  const wxString& tip) {
    auto* field = new AtLeastWide<wxTextCtrl>(width, page, id, text, wxDefaultPosition,
                                              wxDefaultSize, style, wxDefaultValidator, "text");
    field->SetToolTip(tip);
    return field;
}

// A choice of the digits "0" up to one per value of the range; the digit d stands for the value
// range.min + d, and value is the one selected.
wxChoice* Digits(wxWindow* page, wxWindowID id, const ControlRange& range, int value, int width,
                 const wxString& tip) {
    wxArrayString items;
    for (int digit = 0; digit <= range.max - range.min; ++digit) items.Add(Number(digit));
    auto* choice = new AtLeastWide<wxChoice>(width, page, id, wxDefaultPosition, wxDefaultSize,
                                             items, 0, wxDefaultValidator, "choice");
    choice->SetSelection(value - range.min);
    choice->SetToolTip(tip);
    return choice;
}

// A notebook page. The window grows to fit its pages, so a page never scrolls.
wxPanel* Page(wxWindow* notebook) {
    return new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                       "panel");
}

// Grids have a fixed column count and as many rows as their items need.
wxFlexGridSizer* Grid(int columns) {
    auto* grid = new wxFlexGridSizer(0, columns, 0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    return grid;
}

// A label above the control it names.
wxBoxSizer* Box(wxWindow* label, wxWindow* control, int flags) {
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(label, 0, flags, kBorder);
    box->Add(control, 0, flags, kBorder);
    return box;
}

void Spacer(wxSizer* sizer, int width, int proportion = 0, int flags = kCentre,
            int border = kBorder) {
    sizer->Add(width, 0, proportion, flags, border);
}

// The keyboard and the toolbar. GTK leaves a toolbar's tool buttons out of the Tab order, and
// would take the toolbar as one stop, its tools chosen with the arrow keys. Here every tool is a
// stop of its own: Tab and Shift+Tab go from tool to tool and on out of the toolbar at either end,
// and Space or Enter presses the tool that has the focus.

// The button of the n-th item, if the item is a tool that can take the focus now.
GtkWidget* FocusableTool(GtkToolbar* toolbar, int item) {
    GtkToolItem* tool = gtk_toolbar_get_nth_item(toolbar, item);
    if (!GTK_IS_TOOL_BUTTON(tool)) return nullptr;
    GtkWidget* button = gtk_bin_get_child(GTK_BIN(tool));
    const bool focusable = button != nullptr && gtk_widget_get_visible(GTK_WIDGET(tool)) &&
                           gtk_widget_is_sensitive(button) && gtk_widget_get_can_focus(button);
    return focusable ? button : nullptr;
}

// The toolbar's "focus" signal: moves the focus to the neighbouring tool, or leaves it to GTK
// (returns false), which enters the toolbar at its first or last tool and leaves it from inside.
gboolean FocusNeighbourTool(GtkWidget* widget, GtkDirectionType direction, gpointer) {
    if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
    GtkWidget* focused = gtk_container_get_focus_child(GTK_CONTAINER(widget));
    if (focused == nullptr || !gtk_widget_has_focus(gtk_bin_get_child(GTK_BIN(focused)))) return FALSE;
    GtkToolbar* toolbar = GTK_TOOLBAR(widget);
    const int step = direction == GTK_DIR_TAB_FORWARD ? 1 : -1;
    const int count = gtk_toolbar_get_n_items(toolbar);
    for (int item = gtk_toolbar_get_item_index(toolbar, GTK_TOOL_ITEM(focused)) + step; item >= 0 && item < count;
         item += step) {
        if (GtkWidget* button = FocusableTool(toolbar, item)) {
            gtk_widget_grab_focus(button);
            return TRUE;
        }
    }
    return FALSE;
}

// GTK's toolbar takes Ctrl+Tab and Ctrl+Shift+Tab to move along its tools, before the window
// sees them; they switch the notebook's pages instead, as everywhere else in the window. The
// window's key hook decides: a key it leaves goes on to GTK.
gboolean OfferPageKeyToWindow(GtkWidget*, GdkEventKey* key, gpointer data) {
    const bool control = (key->state & GDK_CONTROL_MASK) != 0;
    const bool tab = key->keyval == GDK_KEY_Tab || key->keyval == GDK_KEY_ISO_Left_Tab || key->keyval == GDK_KEY_KP_Tab;
    if (!control || !tab) return FALSE;
    auto* toolbar = static_cast<wxWindow*>(data);
    wxWindow* window = wxGetTopLevelParent(toolbar);
    if (window == nullptr) return FALSE;
    wxKeyEvent hook(wxEVT_CHAR_HOOK);
    hook.m_keyCode = WXK_TAB;
    hook.SetControlDown(true);
    hook.SetShiftDown((key->state & GDK_SHIFT_MASK) != 0);
    hook.SetEventObject(toolbar);
    return window->HandleWindowEvent(hook) ? TRUE : FALSE;
}

// A toolbar whose tools the keyboard reaches.
class KeyboardToolBar : public wxToolBar {
public:
    KeyboardToolBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
        : wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize, style, name) {
        // wxWidgets turns the focus away from a window that takes none itself and has no child
        // windows, and so from the tools, which are GTK's alone.
        wxWindowGTK* self = this;
        g_signal_handlers_disconnect_matched(GetHandle(), static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                             g_signal_lookup("focus", GTK_TYPE_WIDGET), 0, nullptr, nullptr, self);
        g_signal_connect(Toolbar(), "focus", G_CALLBACK(FocusNeighbourTool), nullptr);
        g_signal_connect(Toolbar(), "key-press-event", G_CALLBACK(OfferPageKeyToWindow), static_cast<wxWindow*>(this));
    }

    // Tools added since the last call take the focus too.
    bool Realize() override {
        if (!wxToolBar::Realize()) return false;
        for (int item = 0; item < gtk_toolbar_get_n_items(Toolbar()); ++item) {
            GtkToolItem* tool = gtk_toolbar_get_nth_item(Toolbar(), item);
            if (GTK_IS_TOOL_BUTTON(tool)) gtk_widget_set_can_focus(gtk_bin_get_child(GTK_BIN(tool)), TRUE);
        }
        NameToolsForAccessibility(*this);
        return true;
    }

private:
    GtkToolbar* Toolbar() const { return GTK_TOOLBAR(gtk_bin_get_child(GTK_BIN(GetHandle()))); }
};

}  // namespace

frame_calib::frame_calib(wxWindow* parent, wxWindowID id, const wxString& title,
                         const wxPoint& pos, const wxSize& size, long style) {
    Create(parent, id, title, pos, size, style, "frame");
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    ShowKeyboardFocusClearly();

    CreateMenu();
    CreateTools();
    CreateStatusLine();

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    m_notebook = new wxFlatNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxFNB_VC8 | wxFNB_NO_X_BUTTON | wxFNB_TABS_BORDER_SIMPLE,
                                    "Flat Notebook");
    m_notebook->SetCustomizeOptions(0);

    CreateMainControlPage();
    m_notebook->AddPage(m_panelMainControl, "Main Control", true);
    CreateConfigRegisterPage();
    m_notebook->AddPage(m_panelConfigRegister, "Configuration Register", false);

    // The notebook fills the frame: border 5 without a side flag gives no border, and centring
    // an expanded item does nothing (the toolkit rejects the combination).
    mainSizer->Add(m_notebook, 1, wxEXPAND, kBorder);
    SetSizer(mainSizer);
    FitContent(size);
    NameControlsForAccessibility(*this);

    BindEvents(true);
}

frame_calib::~frame_calib() { BindEvents(false); }

void frame_calib::FitContent(const wxSize& leastSize) {
    // Menu bar, toolbar and status bar lie outside the client area.
    GetSizer()->SetMinSize(leastSize - (GetSize() - GetClientSize()));
    // The toolkit fits the window again when it first shows it: only then do the controls know
    // their sizes in the theme's fonts. Setting a client size before the first Show also spares
    // the toolkit its deferred first showing under a window manager, which allocates the toolbar
    // 2 pixels wide and warns.
    GetSizer()->Fit(this);
}

// Each tool's command is also a menu item with a shortcut: the keyboard reaches all of them.
void frame_calib::CreateMenu() {
    m_menubar = new wxMenuBar(0);
    m_menuFile = new wxMenu();
    m_menuItemConnect =
        new wxMenuItem(m_menuFile, wxID_ANY, "&Connect\tCtrl+K", wxEmptyString, wxITEM_CHECK);
    m_menuFile->Append(m_menuItemConnect);
    m_menuItemLoadPreset =
        new wxMenuItem(m_menuFile, wxID_ANY, "&Load Preset\tCtrl+O", wxEmptyString, wxITEM_NORMAL);
    m_menuFile->Append(m_menuItemLoadPreset);
    m_menuItemSavePreset =
        new wxMenuItem(m_menuFile, wxID_ANY, "&Save Preset\tCtrl+S", wxEmptyString, wxITEM_NORMAL);
    m_menuFile->Append(m_menuItemSavePreset);
    m_menuItemExportImage =
        new wxMenuItem(m_menuFile, wxID_ANY, "Export &Image...\tCtrl+E", wxEmptyString, wxITEM_NORMAL);
    m_menuFile->Append(m_menuItemExportImage);
    m_menuFile->AppendSeparator();
    m_menuItemRecord = new wxMenuItem(m_menuFile, wxID_ANY, "&Record...\tCtrl+R", wxEmptyString, wxITEM_CHECK);
    m_menuFile->Append(m_menuItemRecord);
    m_menuItemOpenRecording =
        new wxMenuItem(m_menuFile, wxID_ANY, "Open Recordin&g...\tCtrl+Shift+O", wxEmptyString, wxITEM_NORMAL);
    m_menuFile->Append(m_menuItemOpenRecording);
    m_menuFile->AppendSeparator();
    m_menuItemExit = new wxMenuItem(m_menuFile, wxID_ANY, "E&xit\tCtrl+Q", wxEmptyString, wxITEM_NORMAL);
    m_menuFile->Append(m_menuItemExit);
    m_menubar->Append(m_menuFile, "&File");
    // The display windows that have no button on the pages. Alt+V belongs to the Value Table
    // button, so the menu answers to Alt+E.
    m_menuView = new wxMenu();
    m_menuItemStripChart =
        new wxMenuItem(m_menuView, wxID_ANY, "Strip &Chart\tCtrl+L", wxEmptyString, wxITEM_NORMAL);
    m_menuView->Append(m_menuItemStripChart);
    m_menuItemNoiseMap = new wxMenuItem(m_menuView, wxID_ANY, "&Noise Map", wxEmptyString, wxITEM_NORMAL);
    m_menuView->Append(m_menuItemNoiseMap);
    m_menubar->Append(m_menuView, "Vi&ew");
    m_menuTools = new wxMenu();
    m_menuItemAutoTune = new wxMenuItem(m_menuTools, wxID_ANY, "&Auto-tune...\tCtrl+T", wxEmptyString, wxITEM_NORMAL);
    m_menuTools->Append(m_menuItemAutoTune);
    m_menubar->Append(m_menuTools, "T&ools");
    // History is reachable from here only; About also from the toolbar.
    m_menuHelp = new wxMenu();
    m_menuItemAbout = new wxMenuItem(m_menuHelp, wxID_ABOUT, "&About\tF1", wxEmptyString, wxITEM_NORMAL);
    m_menuHelp->Append(m_menuItemAbout);
    m_menuItemHistory = new wxMenuItem(m_menuHelp, wxID_ANY, "&History", wxEmptyString, wxITEM_NORMAL);
    m_menuHelp->Append(m_menuItemHistory);
    m_menubar->Append(m_menuHelp, "&Help");
    SetMenuBar(m_menubar);
}

wxToolBar* frame_calib::OnCreateToolBar(long style, wxWindowID id, const wxString& name) {
    return new KeyboardToolBar(this, id, style, name);
}

wxColour frame_calib::ToolBarBackground() { return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE); }

void frame_calib::CreateTools() {
    m_toolBar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, wxID_ANY, "toolbar");
    m_toolBar->SetToolBitmapSize(kToolSize);
    const auto addTool = [this](int id, const char* icon, wxItemKind kind, const wxString& help) {
        m_toolBar->AddTool(id, wxEmptyString, ReadableToolIcon(icon, kToolSize, ToolBarBackground()), wxBitmapBundle(),
                           kind, help, wxEmptyString, nullptr);
    };
    addTool(ID_TOOL_CONNECT, "ICO_CONNECT_OFF", wxITEM_CHECK, "Connect RizIre");
    addTool(ID_TOOL_LOAD_PRESET, "ICO_LOAD", wxITEM_NORMAL, "load preset configuration");
    addTool(ID_TOOL_SAVE_PRESET, "ICO_SAVE", wxITEM_NORMAL, "save preset configuration");
    addTool(ID_TOOL_RECORD, "ICO_RECORD", wxITEM_CHECK, "record every measured frame into a file");
    m_toolBar->AddSeparator();
    addTool(ID_TOOL_STRIP_CHART, "ICO_STRIP_CHART", wxITEM_NORMAL, "strip chart of cells over time (Ctrl+L)");
    addTool(ID_TOOL_NOISE_MAP, "ICO_NOISE_MAP", wxITEM_NORMAL, "open the noise map window");
    addTool(ID_TOOL_AUTOTUNE, "ICO_AUTOTUNE", wxITEM_NORMAL, "auto-tune: sweep the registers for the best SNR");
    m_toolBar->AddSeparator();
    addTool(ID_TOOL_ABOUT, "ICO_ABOUT", wxITEM_NORMAL, "about software version");
    m_toolBar->AddSeparator();
    addTool(ID_TOOL_EXIT, "ICO_EXIT", wxITEM_NORMAL, "Exit(Alt+F4)");
    m_toolBar->Realize();
}

void frame_calib::ShowConnectTool(bool connected) {
    m_connectToolShown = connected;
    m_toolBar->ToggleTool(ID_TOOL_CONNECT, connected);
    m_toolBar->SetToolNormalBitmap(
        ID_TOOL_CONNECT, ReadableToolIcon(connected ? "ICO_CONNECT_ON" : "ICO_CONNECT_OFF", kToolSize, ToolBarBackground()));
}

void frame_calib::OnConnectTool(wxCommandEvent& event) {
    OnConnect(event);
    // The press toggled the tool; it shows the connection, which ShowConnectTool has set if the
    // command changed it.
    m_toolBar->ToggleTool(ID_TOOL_CONNECT, m_connectToolShown);
}

wxStatusBar* frame_calib::OnCreateStatusBar(int fields, long style, wxWindowID id, const wxString& name) {
    auto* bar = new DeferredStatusBar(this, id, style, name);
    bar->SetFieldsCount(fields);
    return bar;
}

void frame_calib::CreateStatusLine() {
    m_statusBar = CreateStatusBar(2, 0, wxID_ANY, "status_line");
    // The bar keeps the theme's own text and background colours, which the theme makes readable
    // together; a system colour chosen for the text alone can vanish on the bar (white on GTK's
    // light grey).
    m_statusBar->SetToolTip("status of software");
}

void frame_calib::CreateMainControlPage() {
    m_panelMainControl = Page(m_notebook);
    wxPanel* page = m_panelMainControl;
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    // Update rate and the measurement commands.
    auto* rateRow = Grid(12);
    Spacer(rateRow, 0);
    m_staticTextUpdateRate = Label(page, "UPDATE Rate [ms]", "set update rate in ms");
    rateRow->Add(m_staticTextUpdateRate, 0, kCentre, kBorder);
    m_sliderUpdateRate =
        Slider(page, ID_UPDATE_RATE, kInitial.updateRate, kUpdateRateSlider, kBestWidth,
               "set update rate in ms");
    rateRow->Add(m_sliderUpdateRate, 0, kCentre, kBorder);
    m_textUpdateRate = Field(page, ID_UPDATE_RATE, Number(kInitial.updateRate), 50, wxTE_PROCESS_ENTER,
                             "set update rate in ms");
    rateRow->Add(m_textUpdateRate, 0, kCentre, kBorder);
    Spacer(rateRow, 0);
    m_buttonContinuous = Button(page, "&Continous", 105, "use continous mode for measurements");
    rateRow->Add(m_buttonContinuous, 0, kAll, kBorder);
    m_buttonStop = Button(page, "&Stop", 105, "stop all measurements");
    rateRow->Add(m_buttonStop, 0, kAll, kBorder);
    m_buttonSingle = Button(page, "S&ingle", 105, "use single mode for measurements");
    rateRow->Add(m_buttonSingle, 0, kAll, kBorder);
    pageSizer->Add(rateRow, 0, kFill, kBorder);

    // The display windows and the column of the bar graph.
    auto* windowRow = Grid(12);
    Spacer(windowRow, 0);
    m_buttonValueTable = Button(page, "&Value Table", 80, "opens the valuetable window");
    windowRow->Add(m_buttonValueTable, 0, kCentre, kBorder);
    Spacer(windowRow, 10);
    m_buttonValueGrid = Button(page, "Value &Grid", 80, "open the valuegrit window");
    windowRow->Add(m_buttonValueGrid, 0, kCentre, kBorder);
    Spacer(windowRow, 10);
    m_buttonTouchPanel = Button(page, "&Touch Panel", 80, "open the touchpanel window");
    windowRow->Add(m_buttonTouchPanel, 0, kCentre, kBorder);
    Spacer(windowRow, 10, 1, kExpand);
    auto* barGraphCell = Grid(12);
    Spacer(barGraphCell, 0, 0, kCentreH);
    m_buttonBarGraph = Button(page, "&Bar Graph ", 80, "open the bargraph window");
    barGraphCell->Add(m_buttonBarGraph, 0, kCentre, kBorder);
    Spacer(barGraphCell, 0);
    m_staticTextColumn = Label(page, "Show Column Nbr.", "select column number to show");
    barGraphCell->Add(m_staticTextColumn, 0, kCentre, kBorder);
    m_choiceColumn = Digits(page, wxID_ANY, kColumnChoice, kColumnChoice.min, kBestWidth,
                            "select column number to show");
    barGraphCell->Add(m_choiceColumn, 0, kCentre, kBorder);
    windowRow->Add(barGraphCell, 0, kFillH, kBorder);
    pageSizer->Add(windowRow, 0, kFill, kBorder);

    // The separating line spans the page, however wide the page grows.
    auto* lineRow = Grid(12);
    lineRow->AddGrowableCol(0);
    m_staticLine = new wxStaticLine(page, wxID_ANY, wxDefaultPosition, wxSize(kLineWidth, 4),
                                    wxLI_HORIZONTAL, "staticLine");
    // A grid cell centres an item instead of expanding it, so the line is not centred.
    lineRow->Add(m_staticLine, 0, kFill, kBorder);
    pageSizer->Add(lineRow, 0, kFill, kBorder);

    // Calibration.
    auto* calibrationRow = Grid(12);
    Spacer(calibrationRow, 0);
    m_buttonCalibration = Button(page, "C&alibration", 120, "start calibration mode");
    calibrationRow->Add(m_buttonCalibration, 0, kCentre, kBorder);
    Spacer(calibrationRow, 32, 1, kExpand);
    m_buttonClearCalibration =
        Button(page, "C&lear Calibration", 120, "clear all register of calibration mode");
    calibrationRow->Add(m_buttonClearCalibration, 0, kCentre, kBorder);
    pageSizer->Add(calibrationRow, 0, kFill, kBorder);

    auto* parameterRow = Grid(12);
    Spacer(parameterRow, 0);
    m_staticTextThreshold =
        Label(page, "Threshold", "show threshold value in calibration mode");
    parameterRow->Add(m_staticTextThreshold, 0, kCentre, kBorder);
    m_textThreshold = Field(page, wxID_ANY, Number(kInitial.thresh), kBestWidth, 0,
                            "show threshold value in calibration mode");
    parameterRow->Add(m_textThreshold, 0, kCentre, kBorder);
    Spacer(parameterRow, 0);
    m_staticTextStretch = Label(page, "Stretch", "show stretch value in calibration mode");
    parameterRow->Add(m_staticTextStretch, 0, kCentre, kBorder);
    m_textStretch =
        Field(page, wxID_ANY, Number(kInitial.stretch), kBestWidth, 0, "show stretch value in calibration mode");
    parameterRow->Add(m_textStretch, 0, kCentre, kBorder);
    Spacer(parameterRow, 0);
    m_staticTextFilter = Label(page, "Filter", "show filter value in calibration mode");
    parameterRow->Add(m_staticTextFilter, 0, kCentre, kBorder);
    m_textFilter =
        Field(page, wxID_ANY, Number(kInitial.filt), kBestWidth, 0, "show filter value in calibration mode");
    parameterRow->Add(m_textFilter, 0, kCentre, kBorder);
    pageSizer->Add(parameterRow, 0, kFill, kBorder);

    page->SetSizer(pageSizer, true);
    page->Layout();
    pageSizer->Fit(page);
}

void frame_calib::CreateConfigRegisterPage() {
    m_panelConfigRegister = Page(m_notebook);
    wxPanel* page = m_panelConfigRegister;
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    // Scan range, wait times and power mode: two rows of five cells.
    auto* scanGrid = Grid(5);
    const wxString startRowTip = "select number of measured rows";
    m_staticTextStartRow = Label(page, "StartROW", startRowTip);
    m_choiceStartRow = Digits(page, ID_SCAN_CONFIG, kScanRangeChoice, kInitial.ROWSTART, 50, startRowTip);
    scanGrid->Add(Box(m_staticTextStartRow, m_choiceStartRow, kCentreH), 1, kCentre, kBorder);

    const wxString startColTip = "select number of measured columns";
    m_staticTextStartCol = Label(page, "StartCOL", startColTip);
    m_choiceStartCol = Digits(page, ID_SCAN_CONFIG, kScanRangeChoice, kInitial.COLSTART, 50, startColTip);
    scanGrid->Add(Box(m_staticTextStartCol, m_choiceStartCol, kCentreH), 0, kCentre, kBorder);

    Spacer(scanGrid, 0, 1, kFill, 15);

    // Wide literals: a narrow one goes through the C library's converter, which makes an empty
    // string of any text with a "µ" in it while the locale is "C".
    const wxString waitRowTip = L"set wait time between row mesurement in 10\u00b5s steps";
    m_staticTextWaitRow = Label(page, "WaitROW x 10us", waitRowTip);
    m_textWaitRow = Field(page, ID_SCAN_CONFIG, Number(kInitial.WAITROW), kBestWidth, 0, waitRowTip);
    scanGrid->Add(Box(m_staticTextWaitRow, m_textWaitRow, kCentreH), 0, kCentre, kBorder);

    const wxString waitColTip = L"set wait time between column mesurement in 10\u00b5s steps";
    m_staticTextWaitCol = Label(page, "WaitCOL x 10us", waitColTip);
    m_textWaitCol = Field(page, ID_SCAN_CONFIG, Number(kInitial.WAITCOL), kBestWidth, 0, waitColTip);
    scanGrid->Add(Box(m_staticTextWaitCol, m_textWaitCol, kCentreH), 0, kCentre, kBorder);

    const wxString endRowTip = "select last measured row";
    m_staticTextEndRow = Label(page, "EndROW", endRowTip);
    m_choiceEndRow = Digits(page, ID_SCAN_CONFIG, kScanRangeChoice, kInitial.ROWEND, kBestWidth, endRowTip);
    scanGrid->Add(Box(m_staticTextEndRow, m_choiceEndRow, kCentre), 1, kCentre, kBorder);

    const wxString endColTip = "select last measured column";
    m_staticTextEndCol = Label(page, "EndCOL", endColTip);
    m_choiceEndCol = Digits(page, ID_SCAN_CONFIG, kScanRangeChoice, kInitial.COLEND, kBestWidth, endColTip);
    scanGrid->Add(Box(m_staticTextEndCol, m_choiceEndCol, kCentre), 0, kCentreNoBorder, kBorder);

    Spacer(scanGrid, 0, 1, kFill);

    const wxString pwriTip = "power mode of sine generator";
    m_staticTextPwri = Label(page, "PWRI", pwriTip);
    m_choicePwri = Digits(page, ID_SCAN_CONFIG, kPwriChoice, kInitial.PWRI, kBestWidth, pwriTip);
    scanGrid->Add(Box(m_staticTextPwri, m_choicePwri, kCentre), 1, kCentreNoBorder, kBorder);
    pageSizer->Add(scanGrid, 1, kFill, kBorder);

    // The analogue settings: label, slider and value field per row.
    auto* analogueGrid = Grid(3);
    const auto addRow = [&](wxStaticText*& label, wxSlider*& slider, wxTextCtrl*& field,
                            const wxString& text, wxWindowID id, int value,
                            const ControlRange& range, const wxString& tip) {
        label = Label(page, text, tip);
        analogueGrid->Add(label, 0, kCentreV, kBorder);
        slider = Slider(page, id, value, range, 400, tip);
        analogueGrid->Add(slider, 0, kCentreV, kBorder);
        field = Field(page, id, Number(value), kBestWidth, wxTE_PROCESS_ENTER, tip);
        analogueGrid->Add(field, 0, kCentreV, kBorder);
    };
    addRow(m_staticTextSinf, m_sliderSinf, m_textSinf, "SINF", ID_SINF, kInitial.SINF, kSinfSlider,
           "frequency of sine generator");
    addRow(m_staticTextSina, m_sliderSina, m_textSina, "SINA", ID_SINA, kInitial.SINA, kSinaSlider,
           "amplitude of sine generator");

    const wxString pcoTip = "phase shifter value";
    m_staticTextPco = Label(page, "PCO ", pcoTip);
    analogueGrid->Add(m_staticTextPco, 0, kCentre, kBorder);
    m_sliderPco = Slider(page, ID_PCO, kInitial.PCO, kPcoSlider, 400, pcoTip);
    analogueGrid->Add(m_sliderPco, 0, kCentre, kBorder);
    auto* pcoCell = Grid(2);
    m_textPco = Field(page, ID_PCO, Number(kInitial.PCO), kBestWidth, wxTE_PROCESS_ENTER, pcoTip);
    pcoCell->Add(m_textPco, 0, kCentre, kBorder);
    analogueGrid->Add(pcoCell, 1, kExpand, kBorder);

    addRow(m_staticTextDacref, m_sliderDacref, m_textDacref, "DACREF", ID_DACREF, kInitial.DACREF, kDacrefSlider,
           "DAC reference value");
    addRow(m_staticTextGco, m_sliderGco, m_textGco, "GCO", ID_GCO, kInitial.GCO, kGcoSlider,
           "gain value of IU converter");
    pageSizer->Add(analogueGrid, 0, kFill, kBorder);

    page->SetSizer(pageSizer, true);
    page->Layout();
    pageSizer->Fit(page);
}

void frame_calib::BindEvents(bool bind) {
    Wire(bind, this, wxEVT_CLOSE_WINDOW, &frame_calib::OnClose, this);
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnConnect, this, m_menuItemConnect->GetId());
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnLoadPreset, this, m_menuItemLoadPreset->GetId());
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnSavePreset, this, m_menuItemSavePreset->GetId());
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnExportImage, this, m_menuItemExportImage->GetId());
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnNoiseMap, this, m_menuItemNoiseMap->GetId());
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnNoiseMap, this, ID_TOOL_NOISE_MAP);
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnExit, this, m_menuItemExit->GetId());
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnConnectTool, this, ID_TOOL_CONNECT);
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnLoadPreset, this, ID_TOOL_LOAD_PRESET);
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnSavePreset, this, ID_TOOL_SAVE_PRESET);
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnRecord, this, ID_TOOL_RECORD);
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnRecord, this, m_menuItemRecord->GetId());
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnOpenRecording, this, m_menuItemOpenRecording->GetId());
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnAbout, this, ID_TOOL_ABOUT);
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnAbout, this, m_menuItemAbout->GetId());
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnHistory, this, m_menuItemHistory->GetId());
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnAutoTune, this, m_menuItemAutoTune->GetId());
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnAutoTune, this, ID_TOOL_AUTOTUNE);
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnExit, this, ID_TOOL_EXIT);
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnStripChart, this, m_menuItemStripChart->GetId());
    Wire(bind, this, wxEVT_MENU, &frame_calib::OnStripChart, this, ID_TOOL_STRIP_CHART);
    Wire(bind, m_notebook, wxEVT_COMMAND_FLATNOTEBOOK_PAGE_CHANGED,
         &frame_calib::OnNotebookPageChanged, this);

    // A slider reports every kind of movement to OnScroll.
    const auto scroll = [&](wxSlider* slider) {
        for (const auto& type :
             {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
              wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
              wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
            Wire(bind, slider, type, &frame_calib::OnScroll, this);
        }
    };
    const auto text = [&](wxTextCtrl* field) {
        Wire(bind, field, wxEVT_TEXT, &frame_calib::OnValueChanged, this);
    };
    const auto button = [&](wxButton* source, void (frame_calib::*handler)(wxCommandEvent&)) {
        Wire(bind, source, wxEVT_BUTTON, handler, this);
    };
    const auto choice = [&](wxChoice* source) {
        Wire(bind, source, wxEVT_CHOICE, &frame_calib::OnChoice, this);
    };

    scroll(m_sliderUpdateRate);
    text(m_textUpdateRate);
    button(m_buttonContinuous, &frame_calib::OnContinuous);
    button(m_buttonStop, &frame_calib::OnStop);
    button(m_buttonSingle, &frame_calib::OnSingle);
    button(m_buttonValueTable, &frame_calib::OnValueTable);
    button(m_buttonValueGrid, &frame_calib::OnValueGrid);
    button(m_buttonTouchPanel, &frame_calib::OnTouchPanel);
    button(m_buttonBarGraph, &frame_calib::OnBarGraph);
    button(m_buttonCalibration, &frame_calib::OnCalibration);
    button(m_buttonClearCalibration, &frame_calib::OnClearCalibration);
    text(m_textThreshold);
    text(m_textStretch);
    text(m_textFilter);
    choice(m_choiceStartRow);
    choice(m_choiceStartCol);
    text(m_textWaitRow);
    text(m_textWaitCol);
    choice(m_choiceEndRow);
    choice(m_choiceEndCol);
    choice(m_choicePwri);
    scroll(m_sliderSinf);
    text(m_textSinf);
    scroll(m_sliderSina);
    text(m_textSina);
    scroll(m_sliderPco);
    text(m_textPco);
    scroll(m_sliderDacref);
    text(m_textDacref);
    scroll(m_sliderGco);
    text(m_textGco);
}
