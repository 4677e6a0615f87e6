#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "core/value_matrix.h"

// The last input of a drawing window: a scan range (1-based, inclusive) and its values.
struct RecordedValues {
    int lastCol = 0;
    int lastRow = 0;
    int firstCol = 0;
    int firstRow = 0;
    ValueMatrix values{};
};

// A display window that records each input at once, cheaply, and shows it later: at the
// display's pace while the window is shown, and at once when it is shown again. Measurement
// ticks can come every millisecond, far faster than a screen refreshes, and a hidden window
// has nothing to show.
class PacedDisplay {
public:
    PacedDisplay(const PacedDisplay&) = delete;
    PacedDisplay& operator=(const PacedDisplay&) = delete;

    // Shows the latest recorded input, if the window does not show it yet.
    void BringUpToDate();
    // How often the window has brought itself up to date: its repaints, for benchmarks.
    std::uint64_t UpdatesShown() const { return m_updatesShown; }

protected:
    explicit PacedDisplay(wxWindow& window);
    ~PacedDisplay();

    // The window's Show calls this before it shows or hides the frame: a window that is being
    // shown is brought up to date first, so that it shows the latest input from the start.
    void ShowRequested(bool show);
    // New input was recorded: a shown window shows it with the next display frame.
    void InputRecorded();
    // Forgets recorded input that is not shown yet.
    void DiscardPendingInput() { m_outOfDate = false; }

private:
    friend class DisplayPacer;

    // Brings the window's controls or picture in line with the recorded input.
    virtual void ShowRecordedInput() = 0;
    void OnShow(wxShowEvent& event);

    wxWindow& m_displayWindow;
    bool m_outOfDate = false;
    bool m_showRequested = false;
    std::uint64_t m_updatesShown = 0;
};

// Brings the shown display windows up to date, at most once per display frame: as soon as new
// input comes when the last frame is a frame period ago, otherwise a frame period after it, so
// that input arriving about once a frame is shown with every frame. A frame that is due waits
// behind the events already queued for the GUI thread; when it waits long, the thread is behind
// (too much to paint, or too little processor time) and the frames come further apart, up to a
// slowest period, until frames are handled promptly again. One timer serves all windows and runs
// only while a shown window is out of date. The pacer exists while any display window exists.
class DisplayPacer {
public:
    // The shortest period of a display frame, and the longest it grows to while the GUI thread
    // is behind.
    static constexpr int kFrameMilliseconds = 16;
    static constexpr int kSlowestFrameMilliseconds = 33;

    // Brings every shown window that is out of date up to date now, without waiting for the
    // next display frame.
    static void FlushNow();

private:
    friend class PacedDisplay;

    DisplayPacer();
    ~DisplayPacer();

    static void Add(PacedDisplay* display);
    static void Remove(PacedDisplay* display);
    static void RequestFrame();

    void OnFrameDue(wxTimerEvent& event);
    void OnFrame();
    void BringShownUpToDate();

    wxTimer m_timer;
    // Queues due frames behind the events already posted; its queue goes with it.
    wxEvtHandler m_frameQueue;
    bool m_frameQueued = false;
    std::chrono::steady_clock::time_point m_frameQueuedAt;
    std::chrono::steady_clock::time_point m_lastFrame;
    int m_periodMilliseconds = kFrameMilliseconds;
    std::vector<PacedDisplay*> m_displays;
};
