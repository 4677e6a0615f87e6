#include "ui/dialog_autotune_base.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>

#include "ui/accessible_names.h"

namespace {
// Lines of definitions shown at once; the rest scroll.
constexpr int kDefinitionLines = 3;
// Lines the progress has room for: the reason a sweep ended wraps on a narrow window.
constexpr int kProgressLines = 2;
// The least size of the table, of the chart and of the window's width: rows enough to compare,
// with the window beside the main window on a 1366 x 768 screen. The columns scroll sideways.
constexpr int kResultsLeastHeight = 100;
constexpr int kLeastWidth = 440;
}  // namespace

dialog_autotune_base::dialog_autotune_base(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                           const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* what = new wxStaticBoxSizer(wxVERTICAL, this, "Settings to measure");
    m_radioRanges = new wxRadioButton(what->GetStaticBox(), wxID_ANY, "&Given ranges (NAME=FROM:TO[:STEP],...):",
                                      wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    what->Add(m_radioRanges, 0, wxALL, 4);
    m_textRanges = new wxTextCtrl(what->GetStaticBox(), wxID_ANY, wxEmptyString);
    m_textRanges->SetToolTip("separated by commas; registers: SINF, SINA, PCO, DACREF, GCO, PWRI, WAITROW, WAITCOL; the others stay as the main window has them");
    what->Add(m_textRanges, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    m_radioAutomatic = new wxRadioButton(what->GetStaticBox(), wxID_ANY, "A&utomatic search (its stages are told below)");
    what->Add(m_radioAutomatic, 0, wxALL, 4);
    auto* how = new wxFlexGridSizer(2, 4, 4);
    how->Add(new wxStaticText(what->GetStaticBox(), wxID_ANY, "&Least frame rate (frames/s):"), 0, wxALIGN_CENTER_VERTICAL);
    m_textMinRate = new wxTextCtrl(what->GetStaticBox(), wxID_ANY, wxEmptyString);
    how->Add(m_textMinRate, 0);
    how->Add(new wxStaticText(what->GetStaticBox(), wxID_ANY, "&Frames per step:"), 0, wxALIGN_CENTER_VERTICAL);
    m_spinFrames = new wxSpinCtrl(what->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS, 2, 100000, 64);
    how->Add(m_spinFrames, 0);
    what->Add(how, 0, wxALL, 4);
    top->Add(what, 0, wxEXPAND | wxALL, 6);

    auto* run = new wxBoxSizer(wxHORIZONTAL);
    m_buttonRun = new wxButton(this, wxID_ANY, "&Run");
    run->Add(m_buttonRun, 0, wxRIGHT, 4);
    m_buttonCancel = new wxButton(this, wxID_ANY, "&Cancel");
    run->Add(m_buttonCancel, 0, wxRIGHT, 8);
    m_gauge = new wxGauge(this, wxID_ANY, 100);
    run->Add(m_gauge, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    top->Add(run, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    // Lines of their own across the window: the reason a sweep ended must not be cut.
    m_textProgress = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    m_textProgress->SetMinSize(wxSize(-1, kProgressLines * m_textProgress->GetCharHeight() + 4));
    top->Add(m_textProgress, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);

    // The table above the chart, each as wide as the window: the window fits beside the main
    // window on a small screen, and the table scrolls sideways when narrower than its columns.
    m_listResults = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL | wxHSCROLL);
    m_listResults->SetMinSize(wxSize(kLeastWidth - 12, kResultsLeastHeight));
    m_listResults->SetToolTip("the settings measured, one a row; click a heading to sort by it");
    top->Add(m_listResults, 3, wxEXPAND | wxALL, 6);
    m_chart = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE);
    m_chart->SetMinSize(wxSize(-1, kResultsLeastHeight));
    m_chart->SetToolTip("SNR against the setting: worst cell and median of the cells; hollow marks: saturated or too slow");
    top->Add(m_chart, 2, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    // Two rows, so that every button shows on a narrow window.
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonApply = new wxButton(this, wxID_ANY, "&Apply");
    m_buttonApply->SetToolTip("set the chosen row's settings in the main window and on the board");
    buttons->Add(m_buttonApply, 0, wxRIGHT, 4);
    m_buttonUndoApply = new wxButton(this, wxID_ANY, "&Undo Apply");
    m_buttonUndoApply->SetToolTip("set the settings from before Apply again");
    buttons->Add(m_buttonUndoApply, 0, wxRIGHT, 4);
    buttons->AddStretchSpacer();
    m_buttonClose = new wxButton(this, wxID_CLOSE, "Cl&ose");
    buttons->Add(m_buttonClose, 0);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    auto* files = new wxBoxSizer(wxHORIZONTAL);
    m_buttonSavePreset = new wxButton(this, wxID_ANY, "&Save as Preset...");
    files->Add(m_buttonSavePreset, 0, wxRIGHT, 4);
    m_buttonExportFirmware = new wxButton(this, wxID_ANY, "&Export for Firmware...");
    m_buttonExportFirmware->SetToolTip("write the chosen row's settings as a C header for the product's firmware");
    files->Add(m_buttonExportFirmware, 0);
    top->Add(files, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    // The automatic search's stages and the definitions scroll in a few lines of their own, so
    // that the window fits a small screen.
    m_textDefinitions = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    m_textDefinitions->SetMinSize(wxSize(-1, kDefinitionLines * m_textDefinitions->GetCharHeight() + 12));
    m_textDefinitions->SetToolTip("the automatic search, and what the columns are");
    top->Add(m_textDefinitions, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    SetSizerAndFit(top);
    // Escape closes the window as its Close button does.
    SetEscapeId(wxID_CLOSE);

    // Names for tests and accessibility tools.
    const std::pair<wxWindow*, const char*> names[] = {
        {m_radioRanges, "ranges_choice"}, {m_textRanges, "ranges"},       {m_radioAutomatic, "automatic_choice"},
        {m_textMinRate, "least_rate"},    {m_spinFrames, "frames_per_step"},
        {m_buttonRun, "run"},             {m_buttonCancel, "cancel"},     {m_gauge, "progress"},
        {m_textProgress, "progress_text"}, {m_listResults, "results"},    {m_chart, "chart"},
        {m_buttonApply, "apply"},         {m_buttonSavePreset, "save_preset"}, {m_textDefinitions, "definitions"},
        {m_buttonUndoApply, "undo_apply"}, {m_buttonExportFirmware, "export_firmware"}};
    for (const auto& [window, name] : names) window->SetName(name);
    NameControlsForAccessibility(*this);

    Bind(wxEVT_CLOSE_WINDOW, &dialog_autotune_base::OnClose, this);
    m_buttonRun->Bind(wxEVT_BUTTON, &dialog_autotune_base::OnRun, this);
    m_buttonCancel->Bind(wxEVT_BUTTON, &dialog_autotune_base::OnCancel, this);
    m_buttonApply->Bind(wxEVT_BUTTON, &dialog_autotune_base::OnApply, this);
    m_buttonSavePreset->Bind(wxEVT_BUTTON, &dialog_autotune_base::OnSavePreset, this);
    m_buttonUndoApply->Bind(wxEVT_BUTTON, &dialog_autotune_base::OnUndoApply, this);
    m_buttonExportFirmware->Bind(wxEVT_BUTTON, &dialog_autotune_base::OnExportFirmware, this);
    m_buttonClose->Bind(wxEVT_BUTTON, &dialog_autotune_base::OnCloseButton, this);
    m_radioRanges->Bind(wxEVT_RADIOBUTTON, &dialog_autotune_base::OnModeChanged, this);
    m_radioAutomatic->Bind(wxEVT_RADIOBUTTON, &dialog_autotune_base::OnModeChanged, this);
    m_listResults->Bind(wxEVT_LIST_COL_CLICK, &dialog_autotune_base::OnColumnClick, this);
    m_listResults->Bind(wxEVT_LIST_ITEM_SELECTED, &dialog_autotune_base::OnResultSelected, this);
    m_chart->Bind(wxEVT_PAINT, &dialog_autotune_base::OnChartPaint, this);
    m_textProgress->Bind(wxEVT_SIZE, &dialog_autotune_base::OnProgressResized, this);
}

dialog_autotune_base::~dialog_autotune_base() = default;
