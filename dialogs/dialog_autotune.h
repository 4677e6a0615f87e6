#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "controller/tune_runner.h"
#include "ui/dialog_autotune_base.h"

class TouchPrompt;

// The Auto-tune window: runs a register sweep on the controller's engine (TuneRunner) while the
// main window and the display windows go on, then shows the settings measured, sortable by any
// column, and a chart of their SNR. While the finger is held the progress names the cell and the
// time left. Apply hands the chosen settings to the main window, which shows them in its controls
// and sends them, and Undo Apply the settings from before; Save as Preset writes them to a file,
// Export for Firmware as a C header.
class dialog_autotune : public dialog_autotune_base {
public:
    // Shows the settings in the main window's controls and sends them to the board.
    using ApplySettings = std::function<void(const RegisterSet&)>;
    // The settings the main window's controls hold: the base of a sweep.
    using CurrentSettings = std::function<RegisterSet()>;
    // A path to save a preset to; empty when the user cancelled.
    using ChoosePresetPath = std::function<wxString(wxWindow* parent)>;
    // A path to write the firmware's C header to; empty when the user cancelled.
    using ChooseHeaderPath = std::function<wxString(wxWindow* parent)>;
    // The touch for a sweep's signal, given the window's prompt that asks the user (a simulated
    // finger may follow the answers there); without one the prompt alone is the touch.
    using TouchFactory = std::function<std::unique_ptr<TouchSource>(TouchSource* prompt)>;

    dialog_autotune(wxWindow* parent, EvalController& controller, CurrentSettings current, ApplySettings apply,
                    ChoosePresetPath choosePath, TouchFactory touch = {}, ChooseHeaderPath chooseHeaderPath = {});
    ~dialog_autotune() override;

    // Ends a running sweep and hands the engine back; the main window calls it before its
    // controller goes.
    void EndSweep();
    bool Running() const { return m_runner.Running(); }
    const std::optional<TuneOutcome>& Outcome() const { return m_outcome; }
    // The step shown in each row of the table, top to bottom.
    const std::vector<std::size_t>& RowOrder() const { return m_rowOrder; }
    // The prompt that asks the user to touch and lift, for tests; null before the first sweep.
    TouchPrompt* Prompt() const { return m_prompt.get(); }

    void OnClose(wxCloseEvent& event) override;
    void OnRun(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;
    void OnApply(wxCommandEvent& event) override;
    void OnUndoApply(wxCommandEvent& event) override;
    void OnSavePreset(wxCommandEvent& event) override;
    void OnExportFirmware(wxCommandEvent& event) override;
    void OnCloseButton(wxCommandEvent& event) override;
    void OnModeChanged(wxCommandEvent& event) override;
    void OnColumnClick(wxListEvent& event) override;
    void OnResultSelected(wxListEvent& event) override;
    void OnChartPaint(wxPaintEvent& event) override;
    void OnProgressResized(wxSizeEvent& event) override;

private:
    // A column of the table: its heading, the number it sorts by and its text.
    struct Column {
        wxString heading;
        std::function<double(const SweepStep&)> key;
        std::function<wxString(const SweepStep&)> text;
    };

    void OnProgress(std::size_t done, std::size_t total, const SweepStep& step);
    void OnPhase(const SweepPhase& phase);
    void OnFinished();
    void ShowRunning(bool running);
    // The progress line, wrapped to the window's width.
    void ShowProgress(const wxString& text);
    void WrapProgress();
    void MakeColumns();
    // Each column as wide as its heading and texts.
    void FitColumns();
    void FillTable();
    // The steps of the sweep shown: the finished one's, or those measured so far.
    const std::vector<SweepStep>& ShownSteps() const;
    // The chosen row's step, or the best one when none is chosen.
    std::optional<std::size_t> ChosenStep() const;

    EvalController& m_controller;
    CurrentSettings m_current;
    ApplySettings m_apply;
    ChoosePresetPath m_choosePath;
    ChooseHeaderPath m_chooseHeaderPath;
    TouchFactory m_touchFactory;
    TuneRunner m_runner;
    std::unique_ptr<TouchSource> m_touch;
    std::unique_ptr<TouchPrompt> m_prompt;
    std::vector<SweepRange> m_ranges;  // of the sweep shown; all registers for the automatic search
    std::vector<SweepStep> m_live;     // measured so far while running
    std::optional<TuneOutcome> m_outcome;
    bool m_sweepShown = false;                 // the window shows a sweep running
    wxString m_progress;                       // the progress line as told, before wrapping
    std::optional<RegisterSet> m_beforeApply;  // for Undo Apply
    std::vector<Column> m_columns;
    std::vector<std::size_t> m_rowOrder;
    int m_sortColumn = -1;
    bool m_sortAscending = false;
};

// The top of the chart's SNR scale: the largest worst or median SNR of the eligible settings
// (those ranked first), or of all when none is eligible; at least 1.
double ChartScaleTop(const std::vector<SweepStep>& steps);
