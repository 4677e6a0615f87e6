/*
 * Runs a register sweep or an automatic search from a window and shows its steps in a sortable
 * table and an SNR chart. OnRun() checks the inputs and starts m_runner, whose callbacks queue
 * OnProgress(), OnPhase() and OnFinished() for the event loop. Steps gather in m_live until
 * OnFinished() stores m_outcome; ShownSteps() picks between the two for table and chart alike.
 * FillTable() records in m_rowOrder which step each row shows, and ChosenStep() reads it back for
 * applying, saving and exporting. MakeColumns() must follow a change of m_ranges and precede
 * FillTable().
 */
#include "dialogs/dialog_autotune.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/whole_file.h"
#include "dialogs/touch_prompt.h"
#include "presets/preset_file.h"
#include "sweep/firmware_header.h"
#include "ui/application_identity.h"
#include "ui/theme_colours.h"

namespace {

constexpr const char* kDefaultRanges = "SINF=0:7,GCO=0:7";
// Kept as text because it goes into a text field; OnRun() parses it like anything typed there.
constexpr const char* kDefaultMinRate = "50";
// Beside the columns: the table's scroll bar and the window's margins.
constexpr int kTableMargins = 40;
// The table's and the chart's height beyond their least, shared 3 : 2, where the screen has room.
constexpr int kExtraResultsHeight = 140;
// Room beside a column's text for the table's own margins.
constexpr int kColumnPadding = 16;

// Formats for display with the locale's decimal separator, whereas OnRun() reads the least rate
// with a point in every locale.
wxString Number(double value, int decimals) { return wxString::FromDouble(value, decimals); }

}  // namespace

dialog_autotune::dialog_autotune(wxWindow* parent, EvalController& controller, CurrentSettings current,
                                 ApplySettings apply, ChoosePresetPath choosePath, TouchFactory touch,
                                 ChooseHeaderPath chooseHeaderPath)
    : dialog_autotune_base(parent),
      m_controller(controller),
      m_current(std::move(current)),
      m_apply(std::move(apply)),
      m_choosePath(std::move(choosePath)),
      m_chooseHeaderPath(std::move(chooseHeaderPath)),
      m_touchFactory(std::move(touch)),
      m_runner(controller) {
    // ChangeValue() sets the text without sending a change event, so no handler runs while the
    // window is still being built.
    m_textRanges->ChangeValue(kDefaultRanges);
    m_radioRanges->SetValue(true);
    m_textMinRate->ChangeValue(kDefaultMinRate);
    // The command line's limits: one frame has no peak-to-peak noise to rank by.
    m_spinFrames->SetRange(static_cast<int>(SweepConfig::kMinFramesPerStep), static_cast<int>(SweepConfig::kMaxFramesPerStep));
    m_spinFrames->SetValue(static_cast<int>(SweepConfig{}.framesPerStep));
    m_textDefinitions->ChangeValue(wxString("Automatic search: ") + kAutoTuneSearch + ".\nSignal: " + kSweepSignalDefinition + ".\nSNR: " + kSweepSnrDefinition +
                                ".\nSNR +/-: " + kSweepUncertaintyDefinition + ".\nRate: " + kSweepRateDefinition +
                                ".\nSaturated: " + kSweepSaturationDefinition + ".\nOrder: " + kSweepRankDefinition +
                                ".\nMeasured: " + kSweepOrderDefinition + ".\nDrift: " + kSweepDriftDefinition + ".");
    // wxAutoBufferedPaintDC in OnChartPaint() needs this style: the handler paints the whole
    // background itself.
    m_chart->SetBackgroundStyle(wxBG_STYLE_PAINT);
    ShowRunning(false);
    MakeColumns();
    // The least size is the layout's; the size it opens at shows every column and taller
    // results where the screen has room (the main window's placement shrinks it where not).
    GetSizer()->SetSizeHints(this);
    // The widths are those MakeColumns() has just fitted to the headings, as the table has no rows
    // yet.
    int columns = 0;
    for (int column = 0; column < m_listResults->GetColumnCount(); ++column) columns += m_listResults->GetColumnWidth(column);
    const wxSize least = GetMinSize();
    SetSize(wxSize(std::max(least.x, columns + kTableMargins), least.y + kExtraResultsHeight));
}

void dialog_autotune::ShowProgress(const wxString& text) {
    m_progress = text;
    WrapProgress();
}

// Wrap() puts line breaks into the label itself, so each wrapping starts again from the unbroken
// text in m_progress. Otherwise the breaks for an earlier, narrower width would stay after the
// window grows. A width of 0, before the layout has run, leaves the text on one line.
void dialog_autotune::WrapProgress() {
    m_textProgress->SetLabel(m_progress);
    const int width = m_textProgress->GetClientSize().x;
    if (width > 0) m_textProgress->Wrap(width);
}

void dialog_autotune::OnProgressResized(wxSizeEvent& event) {
    event.Skip();
    WrapProgress();
}

// The sweep must end before the members go, since its callbacks hold this window and it uses
// m_touch and m_prompt.
dialog_autotune::~dialog_autotune() { EndSweep(); }

void dialog_autotune::EndSweep() {
    // The results are no longer shown; the engine goes back to the controller.
    m_runner.EndNow();
}

// Sets every button and field from three facts: whether a sweep runs, whether an outcome with at
// least one step exists, and whether settings wait for Undo Apply. Call it after changing any of
// them. The ranges field also needs the ranges mode to be chosen.
void dialog_autotune::ShowRunning(bool running) {
    m_buttonRun->Enable(!running);
    m_buttonCancel->Enable(running);
    m_radioRanges->Enable(!running);
    m_radioAutomatic->Enable(!running);
    m_textRanges->Enable(!running && m_radioRanges->GetValue());
    m_textMinRate->Enable(!running);
    m_spinFrames->Enable(!running);
    const bool results = !running && m_outcome && !m_outcome->sweep.steps.empty();
    m_buttonApply->Enable(results);
    m_buttonUndoApply->Enable(!running && m_beforeApply.has_value());
    m_buttonSavePreset->Enable(results);
    m_buttonExportFirmware->Enable(results);
}

// The mode decides whether the ranges field is enabled, which ShowRunning() works out again.
void dialog_autotune::OnModeChanged(wxCommandEvent&) { ShowRunning(m_runner.Running()); }

// All checks come before the old results are cleared, so a refused input leaves the table and
// chart as they were and just shows the reason.
void dialog_autotune::OnRun(wxCommandEvent&) {
    if (m_runner.Running()) return;
    TuneRequest request;
    request.base = m_current();
    request.automatic = m_radioAutomatic->GetValue();
    if (!request.automatic) {
        std::string error;
        if (!ParseSweepRanges(m_textRanges->GetValue().utf8_string(), request.ranges, error)) {
            // The parser names the command line's option; here the field is meant.
            if (error.starts_with("--sweep")) error = "The ranges" + error.substr(7);
            ShowProgress(wxString::FromUTF8(error));
            m_textProgress->SetToolTip(wxString::FromUTF8(error));
            return;
        }
    }
    double minRate = 0.0;
    // The finite check is needed for NaN, which would pass both comparisons, as each of them is
    // false for it.
    if (!m_textMinRate->GetValue().ToCDouble(&minRate) || !std::isfinite(minRate) || minRate < 0.0 ||
        minRate > SweepConfig::kMaxMinRate) {
        ShowProgress(wxString::Format("The least frame rate is not 0..%.0f frames/s", SweepConfig::kMaxMinRate));
        return;
    }
    const int frames = m_spinFrames->GetValue();
    // Checked before the cast to an unsigned type below, where a negative count would turn into a
    // huge one.
    if (frames < static_cast<int>(SweepConfig::kMinFramesPerStep) || frames > static_cast<int>(SweepConfig::kMaxFramesPerStep)) {
        ShowProgress(wxString::Format("Frames per step: %llu..%llu",
                                                  static_cast<unsigned long long>(SweepConfig::kMinFramesPerStep),
                                                  static_cast<unsigned long long>(SweepConfig::kMaxFramesPerStep)));
        return;
    }
    // An empty text means that the sweep may start.
    if (const std::string refusal = m_controller.SweepRefusal(); !refusal.empty()) {
        ShowProgress(wxString::FromUTF8(refusal));
        m_textProgress->SetToolTip(wxString::FromUTF8(refusal));
        return;
    }
    request.config.minRate = minRate;
    request.config.framesPerStep = static_cast<std::uint64_t>(frames);

    m_ranges = request.ranges;
    // An automatic search has no typed ranges, yet the table still needs a column for each
    // register it may set. MakeColumns() and the chart read just the register of these entries, so
    // the three numbers serve as fillers.
    if (request.automatic) {
        m_ranges.clear();
        for (const SweepRegister reg : kSweepRegisters) m_ranges.push_back({reg, 0, 0, 1});
    }
    m_outcome.reset();
    m_live.clear();
    // Column numbers depend on the registers swept, so a sort column kept from the last sweep
    // could now mean another register. With -1 the rows come in the order measured, and in the
    // ranking's order once there is an outcome.
    m_sortColumn = -1;
    MakeColumns();
    FillTable();
    // Released before the prompt is replaced, because the factory was given a pointer to the old
    // prompt.
    m_touch.reset();
    // The prompt watches the sweep's cancel flag: Cancel, and every command of the main window's,
    // end a pending prompt with the sweep.
    m_prompt = std::make_unique<TouchPrompt>(this, m_runner.CancelFlag());
    // The prompt itself is the touch source unless the factory exists and returns another one.
    TouchSource* touch = m_prompt.get();
    if (m_touchFactory) {
        m_touch = m_touchFactory(m_prompt.get());
        if (m_touch) touch = m_touch.get();
    }
    // Each callback passes its work on through CallAfter() and captures its arguments by value, as
    // the references may be gone by the time the event loop runs the handler.
    const bool started = m_runner.Start(
        request, touch,
        [this](std::size_t done, std::size_t total, const SweepStep& step) {
            CallAfter([this, done, total, step] { OnProgress(done, total, step); });
        },
        [this] { CallAfter(&dialog_autotune::OnFinished); },
        [this](const SweepPhase& phase) { CallAfter([this, phase] { OnPhase(phase); }); });
    if (!started) return;
    m_sweepShown = true;
    m_gauge->SetValue(0);
    ShowProgress("Measuring the first setting...");
    ShowRunning(true);
    m_chart->Refresh();
}

void dialog_autotune::OnProgress(std::size_t done, std::size_t total, const SweepStep& step) {
    // Drops a step that is still queued after OnFinished() has cleared the flag; it would
    // otherwise be added to m_live with the outcome already in place.
    if (!m_sweepShown) return;
    m_live.push_back(step);
    // The range is at least 1 even for a total of 0, and the value is held to the total so that it
    // cannot pass the gauge's end.
    m_gauge->SetRange(static_cast<int>(std::max<std::size_t>(total, 1)));
    m_gauge->SetValue(static_cast<int>(std::min(done, total)));
    // Each setting's row comes as it is measured; the ranking follows at the end.
    FillTable();
    m_chart->Refresh();
}

void dialog_autotune::OnPhase(const SweepPhase& phase) {
    if (!m_sweepShown) return;
    wxString text;
    switch (phase.pass) {
    case SweepPhase::Pass::Untouched:
        // The setting in work is one past those done: with 0 done of 5 the text reads "1 of 5".
        text = wxString::Format("Untouched: %zu of %zu", phase.done + 1, phase.total);
        break;
    case SweepPhase::Pass::Touched:
        // Rounding up shows 2.1 seconds as 3, so that 0 appears only when no time is left.
        text = wxString::Format("Hold cell %d,%d: %.0f s left (%zu of %zu)", phase.holdRow, phase.holdCol,
                                std::ceil(phase.secondsLeft), phase.done + 1, phase.total);
        break;
    case SweepPhase::Pass::DriftCheck:
        text = "Untouched again for the drift";
        break;
    }
    ShowProgress(text);
}

// This just asks for the end. The buttons stay in their running state until OnFinished() arrives.
void dialog_autotune::OnCancel(wxCommandEvent&) {
    m_runner.Cancel();
    ShowProgress("Cancelling...");
}

void dialog_autotune::OnFinished() {
    // The sweep may have been ended already by a command of the main window's: its outcome waits.
    std::optional<TuneOutcome> outcome = m_runner.Finish();
    // With no sweep shown and no outcome to fetch there is nothing new, so the results on show
    // stay.
    if (!m_sweepShown && !outcome) return;
    m_sweepShown = false;
    // Set before FillTable(), ShowRunning() and the chart's repaint below, which all read it. From
    // here ShownSteps() returns the outcome's steps, so the live ones can go.
    m_outcome = std::move(outcome);
    m_live.clear();
    m_touch.reset();
    if (m_outcome) {
        const SweepResult& sweep = m_outcome->sweep;
        wxString text = wxString::Format("%zu of %zu settings measured", sweep.steps.size(), sweep.plannedSteps);
        if (sweep.EndedEarly()) text += wxString(", ended early: ") + SweepEndName(sweep.end);
        if (!sweep.Best()) text += ", none meets the rate unsaturated";
        const auto drifted = std::count_if(sweep.steps.begin(), sweep.steps.end(), [](const SweepStep& step) { return step.drifted; });
        if (drifted > 0) text += wxString::Format(", %ld drifted", static_cast<long>(drifted));
        ShowProgress(text);
        // When steps drifted, the tool tip explains what drift means; otherwise it repeats the
        // summary, which may be wrapped in the window.
        m_textProgress->SetToolTip(drifted > 0 ? wxString("Drift: ") + kSweepDriftDefinition : wxString(text));
        // A sweep that ended early leaves the gauge where it stopped; a full one fills it.
        m_gauge->SetValue(sweep.EndedEarly() ? m_gauge->GetValue() : m_gauge->GetRange());
    }
    FillTable();
    ShowRunning(false);
    m_chart->Refresh();
}

void dialog_autotune::MakeColumns() {
    // The table of columns, in the order shown: the step, the registers swept, then what ranks a
    // setting (its worst SNR, whether it saturates, its rate) before the rest, so that a rank
    // is explained by the columns next to it. A column is one line here.
    m_columns.clear();
    // Each entry holds a heading, a key to sort by and a text to show. The step number has neither
    // function, because it depends on the step's position and not on its contents; FillTable()
    // handles column 0 apart and must not call them.
    m_columns.push_back({"#", nullptr, nullptr});
    for (const SweepRange& range : m_ranges) {
        const SweepRegister reg = range.reg;
        // The register is captured by value, since these functions are kept in m_columns long
        // after the loop variable is gone.
        m_columns.push_back({SweepRegisterName(reg), [reg](const SweepStep& s) { return SweepField(s.registers, reg); },
                             [reg](const SweepStep& s) { return wxString::Format("%i", SweepField(s.registers, reg)); }});
    }
    m_columns.push_back({"Worst SNR", [](const SweepStep& s) { return s.worstSnr; },
                         [](const SweepStep& s) { return Number(s.worstSnr, 2); }});
    m_columns.push_back({"Saturated", [](const SweepStep& s) { return s.saturatedCells; },
                         [](const SweepStep& s) { return wxString::Format("%i", s.saturatedCells); }});
    m_columns.push_back({"Rate (frames/s)", [](const SweepStep& s) { return s.boardRate; },
                         [](const SweepStep& s) { return Number(s.boardRate, 1) + (s.meetsRate ? "" : " (too slow)"); }});
    m_columns.push_back({"Signal", [](const SweepStep& s) { return s.signal; },
                         [](const SweepStep& s) { return Number(s.signal, 1) + (s.touchLost ? " (touch lost)" : ""); }});
    m_columns.push_back({"Median SNR", [](const SweepStep& s) { return s.medianSnr; },
                         [](const SweepStep& s) { return Number(s.medianSnr, 2); }});
    m_columns.push_back({"SNR +/-", [](const SweepStep& s) { return s.snrUncertainty; },
                         [](const SweepStep& s) { return Number(s.snrUncertainty, 2); }});
    m_columns.push_back({"Drift", [](const SweepStep& s) { return s.drift; },
                         [](const SweepStep& s) { return Number(s.drift, 1) + (s.drifted ? " (drifted)" : ""); }});
    // Removes the columns as well as the rows, so the caller has to run FillTable() to bring the
    // steps back.
    m_listResults->ClearAll();
    for (std::size_t column = 0; column < m_columns.size(); ++column) {
        m_listResults->AppendColumn(m_columns[column].heading, column == 0 ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT);
    }
    FitColumns();
}

void dialog_autotune::FitColumns() {
    // Each column as wide as its heading or its widest text, whichever is wider; measured, since
    // the toolkit's own fitting of the last column fills the table's width instead.
    for (std::size_t column = 0; column < m_columns.size(); ++column) {
        int width = m_listResults->GetTextExtent(m_columns[column].heading).x;
        // Reads the texts back from the table, so it has to run after the rows are in. With no
        // rows the heading alone sets the width.
        for (long row = 0; row < m_listResults->GetItemCount(); ++row) {
            width = std::max(width, m_listResults->GetTextExtent(m_listResults->GetItemText(row, static_cast<int>(column))).x);
        }
        m_listResults->SetColumnWidth(static_cast<int>(column), width + kColumnPadding);
    }
}

// The reference points into m_outcome or m_live and must not be kept across a change of either.
const std::vector<SweepStep>& dialog_autotune::ShownSteps() const { return m_outcome ? m_outcome->sweep.steps : m_live; }

// Rebuilds all rows from ShownSteps(). It first settles the order in m_rowOrder as indexes into
// the steps, then inserts one row for each index. Deleting the rows also drops the selection, so
// after a sort ChosenStep() falls back to the best step until a row is selected again.
void dialog_autotune::FillTable() {
    m_listResults->DeleteAllItems();
    m_rowOrder.clear();
    const std::vector<SweepStep>& steps = ShownSteps();
    if (steps.empty()) {
        FitColumns();
        return;
    }
    if (!m_outcome && m_sortColumn < 0) {
        // While measuring: in the order measured, the newest last.
        for (std::size_t index = 0; index < steps.size(); ++index) m_rowOrder.push_back(index);
    } else if (m_sortColumn <= 0 || m_sortColumn >= static_cast<int>(m_columns.size())) {
        // A negative sort column gets here only with an outcome, since the branch above takes the
        // case without one. Column 0 sorts by step number, which is the order measured: three
        // steps come as indexes 0, 1, 2, or as 2, 1, 0 when descending.
        m_rowOrder = m_sortColumn == 0 ? std::vector<std::size_t>{} : m_outcome->sweep.Ranking();
        if (m_sortColumn == 0) {
            for (std::size_t index = 0; index < steps.size(); ++index) m_rowOrder.push_back(index);
            if (!m_sortAscending) std::reverse(m_rowOrder.begin(), m_rowOrder.end());
        }
    } else {
        for (std::size_t index = 0; index < steps.size(); ++index) m_rowOrder.push_back(index);
        const auto& key = m_columns[static_cast<std::size_t>(m_sortColumn)].key;
        // Steps with equal keys stay in the order measured, in both directions, because descending
        // compares with > instead of reversing the sorted list.
        std::stable_sort(m_rowOrder.begin(), m_rowOrder.end(), [&](std::size_t a, std::size_t b) {
            return m_sortAscending ? key(steps[a]) < key(steps[b]) : key(steps[a]) > key(steps[b]);
        });
    }
    const std::optional<std::size_t> best = m_outcome ? m_outcome->sweep.Best() : std::nullopt;
    for (std::size_t row = 0; row < m_rowOrder.size(); ++row) {
        const std::size_t index = m_rowOrder[row];
        const SweepStep& step = steps[index];
        // The number is the step's place in the order measured and stays with it however the rows
        // are sorted: index 4 is "5" in any row.
        wxString number = wxString::Format("%zu", index + 1);
        if (best && *best == index) number += " (best)";
        const long item = m_listResults->InsertItem(static_cast<long>(row), number);
        // Starts at 1, as InsertItem() has already filled column 0.
        for (std::size_t column = 1; column < m_columns.size(); ++column) {
            m_listResults->SetItem(item, static_cast<int>(column), m_columns[column].text(step));
        }
    }
    FitColumns();
    // Follows the newest row while measuring, but not once the user has chosen a sort column,
    // where the last row need not be the newest.
    if (!m_outcome && !m_rowOrder.empty() && m_sortColumn < 0) m_listResults->EnsureVisible(static_cast<long>(m_rowOrder.size()) - 1);
}

void dialog_autotune::OnColumnClick(wxListEvent& event) {
    const int column = event.GetColumn();
    // A click beside the columns reports -1, which FillTable() would take for "no sort column".
    if (column < 0) return;
    // A second click on the same column turns the order round; a new column starts with the
    // largest (the best SNR) first.
    m_sortAscending = column == m_sortColumn ? !m_sortAscending : false;
    m_sortColumn = column;
    FillTable();
}

void dialog_autotune::OnResultSelected(wxListEvent&) { m_chart->Refresh(); }

// Gives the index of the first selected row's step, or the best step when no row is selected. It
// is empty while no outcome exists, and also when nothing is selected and no step qualifies as
// best; the callers then ask for a row.
std::optional<std::size_t> dialog_autotune::ChosenStep() const {
    if (!m_outcome) return std::nullopt;
    const long row = m_listResults->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row >= 0 && static_cast<std::size_t>(row) < m_rowOrder.size()) return m_rowOrder[static_cast<std::size_t>(row)];
    return m_outcome->sweep.Best();
}

void dialog_autotune::OnApply(wxCommandEvent&) {
    const std::optional<std::size_t> step = ChosenStep();
    if (!step) {
        ShowProgress("Choose a row to apply");
        return;
    }
    // The settings from before the first Apply stay for Undo Apply.
    if (!m_beforeApply) m_beforeApply = m_current();
    // ChosenStep() returns a step only when m_outcome is set, so it may be dereferenced here and
    // in the save and export handlers.
    m_apply(m_outcome->sweep.steps[*step].registers);
    // Enables Undo Apply now that m_beforeApply holds the earlier settings.
    ShowRunning(m_runner.Running());
}

void dialog_autotune::OnUndoApply(wxCommandEvent&) {
    if (!m_beforeApply) return;
    m_apply(*m_beforeApply);
    // Reset after its last use above. The next Apply then stores the settings current at that
    // time.
    m_beforeApply.reset();
    ShowProgress("The settings from before Apply are set again");
    ShowRunning(m_runner.Running());
}

void dialog_autotune::OnExportFirmware(wxCommandEvent&) {
    const std::optional<std::size_t> step = ChosenStep();
    if (!step) {
        ShowProgress("Choose a row to export");
        return;
    }
    const wxString path = m_chooseHeaderPath ? m_chooseHeaderPath(this) : wxString();
    // An empty path means that no file was chosen, or that there is no chooser; the handler ends
    // without a message.
    if (path.empty()) return;
    // Records in the header where its values come from. An outcome without stages is named a
    // register sweep, any other the auto-tune. The row is the step's number in the "#" column, not
    // its position in the sorted table.
    const std::string source = std::string(m_outcome->stageOf.empty() ? "a register sweep" : "the auto-tune") +
                               " in the Auto-tune window, row " + std::to_string(*step + 1) + " of " +
                               std::to_string(m_outcome->sweep.steps.size());
    const std::string header = FirmwareHeader(m_outcome->sweep.steps[*step], std::string(kApplicationName) + " " + kApplicationVersion, source);
    std::string reason;
    if (ReplaceFileContents(path.utf8_string(), header, &reason)) {
        ShowProgress("Exported " + path);
    } else {
        wxMessageBox("Could not write the header:\n" + path + "\n" + wxString::FromUTF8(reason) + ".", "Export for Firmware",
                     wxOK | wxICON_ERROR, this);
    }
}

void dialog_autotune::OnSavePreset(wxCommandEvent&) {
    const std::optional<std::size_t> step = ChosenStep();
    if (!step) {
        ShowProgress("Choose a row to save");
        return;
    }
    // The path is asked for once a step is known, so that nobody picks a file for nothing.
    const wxString path = m_choosePath(this);
    if (path.empty()) return;
    if (WritePresetFile(path.utf8_string(), WholePreset(m_outcome->sweep.steps[*step].registers))) {
        ShowProgress("Saved " + path);
    } else {
        wxMessageBox("Could not write the preset file:\n" + path, "Save as Preset", wxOK | wxICON_ERROR, this);
    }
}

// Close() sends a close event that can be vetoed, so the button ends in OnClose() and hides the
// window.
void dialog_autotune::OnCloseButton(wxCommandEvent&) { Close(); }

void dialog_autotune::OnClose(wxCloseEvent& event) {
    // A running sweep goes on in the background; its results are here when the window returns.
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    // A forced close cannot be vetoed; the event goes on to the default handling.
    event.Skip();
}

// Draws the worst and the median SNR of the shown steps. It fixes the two axes first, then maps
// each step through point(), so that lines and marks share one scale.
void dialog_autotune::OnChartPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(m_chart);
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.SetTextForeground(text);
    dc.SetFont(m_chart->GetFont());
    const std::vector<SweepStep>& steps = ShownSteps();
    const wxSize size = m_chart->GetClientSize();
    const int textHeight = dc.GetCharHeight();
    // One swept register: against its value; otherwise against the order measured.
    const bool byValue = m_ranges.size() == 1;
    const wxString xName = byValue ? wxString(SweepRegisterName(m_ranges.front().reg)) : wxString("setting (order measured)");
    if (steps.empty()) {
        // Two lines, so that the chart's narrowest width holds them.
        dc.DrawText("SNR against " + xName, 6, 6);
        dc.DrawText("no setting measured yet", 6, 6 + textHeight);
        return;
    }
    const auto xOf = [&](std::size_t index) {
        return byValue ? static_cast<double>(SweepField(steps[index].registers, m_ranges.front().reg)) : static_cast<double>(index + 1);
    };
    // xOf(0) needs at least one step, which the return above ensures.
    double xMin = xOf(0), xMax = xOf(0);
    for (std::size_t index = 0; index < steps.size(); ++index) {
        xMin = std::min(xMin, xOf(index));
        xMax = std::max(xMax, xOf(index));
    }
    const double yMax = ChartScaleTop(steps);
    // Keeps the division in point() away from zero. A single step at value 5 gets an axis from 5
    // to 6 and sits at its left end.
    if (xMax <= xMin) xMax = xMin + 1.0;
    const wxString yLabel = Number(yMax, 1);
    const int left = dc.GetTextExtent(yLabel).x + 10;
    // Leaves one text line above for the legend and two below for the end values and the title.
    // With a text height of 15 and a chart 200 high, the plot starts at 25 and is 135 high. The
    // floor of 10 keeps a tiny window from giving a negative size.
    const wxRect plot(left, textHeight + 10, std::max(size.x - left - 10, 10), std::max(size.y - 3 * textHeight - 20, 10));
    dc.SetPen(wxPen(text));
    dc.DrawLine(plot.GetLeft(), plot.GetTop(), plot.GetLeft(), plot.GetBottom());
    dc.DrawLine(plot.GetLeft(), plot.GetBottom(), plot.GetRight(), plot.GetBottom());
    dc.DrawText(yLabel, 4, plot.GetTop() - textHeight / 2);
    dc.DrawText("0", left - dc.GetTextExtent("0").x - 6, plot.GetBottom() - textHeight / 2);
    dc.DrawText(Number(xMin, 0), plot.GetLeft(), plot.GetBottom() + 4);
    const wxString xMaxText = Number(xMax, 0);
    dc.DrawText(xMaxText, plot.GetRight() - dc.GetTextExtent(xMaxText).x, plot.GetBottom() + 4);
    dc.DrawText("SNR against " + xName, plot.GetLeft() + 40, plot.GetBottom() + 4 + textHeight);

    // Turns a step and an SNR into pixels. On an axis from 0 to 7, value 7 gives fx = 1, the full
    // width; an SNR of 5 under a top of 10 gives fy = 0.5. The height is subtracted because pixel
    // rows count downward.
    const auto point = [&](std::size_t index, double snr) {
        const double fx = (xOf(index) - xMin) / (xMax - xMin);
        // A setting above the scale (only an ineligible one can be) sits on its top edge.
        const double fy = std::min(snr / yMax, 1.0);
        return wxPoint(plot.GetLeft() + static_cast<int>(std::lround(fx * plot.GetWidth())),
                       plot.GetBottom() - static_cast<int>(std::lround(fy * plot.GetHeight())));
    };
    // Lines between settings next to each other along the axis.
    std::vector<std::size_t> order(steps.size());
    for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
    // Sorts by position on the axis, as the steps may have been measured in another order; without
    // this the line would run back and forth.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return xOf(a) < xOf(b); });
    // The pointer to member lets one loop draw both curves, each from its own field of the step.
    const struct {
        wxColour colour;
        const char* name;
        double SweepStep::*value;
    } series[] = {{ReadableAccent(wxColour(200, 60, 40), background), "worst", &SweepStep::worstSnr},
                  {ReadableAccent(wxColour(30, 100, 200), background), "median", &SweepStep::medianSnr}};
    int legendX = plot.GetLeft() + 8;
    for (const auto& line : series) {
        // The line joins the eligible settings only; a saturated or too slow one is a hollow
        // mark apart from it, so that it neither sets the scale nor looks like a candidate.
        dc.SetPen(wxPen(line.colour, 2));
        std::optional<wxPoint> previous;
        for (const std::size_t index : order) {
            // A skipped step does not break the line, which runs straight from the eligible step
            // before it to the next one.
            if (!steps[index].Eligible()) continue;
            const wxPoint p = point(index, steps[index].*line.value);
            if (previous) dc.DrawLine(*previous, p);
            previous = p;
        }
        // A second pass, so that the marks lie on top of their line.
        for (const std::size_t index : order) {
            const bool eligible = steps[index].Eligible();
            dc.SetPen(wxPen(line.colour, eligible ? 2 : 1));
            dc.SetBrush(eligible ? wxBrush(line.colour) : *wxTRANSPARENT_BRUSH);
            dc.DrawCircle(point(index, steps[index].*line.value), eligible ? 2 : 4);
        }
        dc.SetTextForeground(line.colour);
        dc.DrawText(line.name, legendX, 4);
        // Moves on by the measured width of the name plus a gap, so the legend's entries do not
        // overlap in any font.
        legendX += dc.GetTextExtent(line.name).x + 16;
    }
    dc.SetTextForeground(text);
    dc.DrawText("o: saturated or too slow", legendX, 4);
}

// Finds the SNR at the top of the chart's axis. With an eligible step at worst 3 and median 8
// beside a saturated one at 40, the top is 8 and the 40 is drawn on the upper edge; were no step
// eligible, it would be 40.
double ChartScaleTop(const std::vector<SweepStep>& steps) {
    // The eligible settings set the scale; only when there is none do the others.
    double top = 0.0;
    bool anyEligible = false;
    for (const SweepStep& step : steps) {
        if (!step.Eligible()) continue;
        anyEligible = true;
        top = std::max({top, step.worstSnr, step.medianSnr});
    }
    if (!anyEligible) {
        for (const SweepStep& step : steps) top = std::max({top, step.worstSnr, step.medianSnr});
    }
    // At least 1, also for an empty list, so that OnChartPaint() can divide by it.
    return std::max(top, 1.0);
}
