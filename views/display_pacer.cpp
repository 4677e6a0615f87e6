#include "views/display_pacer.h"

#include <algorithm>

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

// The one pacer, created with the first display window and deleted with the last.
DisplayPacer* g_pacer = nullptr;

}  // namespace

PacedDisplay::PacedDisplay(wxWindow& window) : m_displayWindow(window) {
    DisplayPacer::Add(this);
    m_displayWindow.Bind(wxEVT_SHOW, &PacedDisplay::OnShow, this);
}

PacedDisplay::~PacedDisplay() {
    m_displayWindow.Unbind(wxEVT_SHOW, &PacedDisplay::OnShow, this);
    DisplayPacer::Remove(this);
}

void PacedDisplay::ShowRequested(bool show) {
    m_showRequested = show;
    if (show) BringUpToDate();
}

void PacedDisplay::BringUpToDate() {
    if (!m_outOfDate) return;
    m_outOfDate = false;
    ++m_updatesShown;
    ShowRecordedInput();
}

void PacedDisplay::InputRecorded() {
    m_outOfDate = true;
    if (m_displayWindow.IsShown()) DisplayPacer::RequestFrame();
}

void PacedDisplay::OnShow(wxShowEvent& event) {
    event.Skip();
    // A window hidden again before the window system had mapped it is marked shown by the
    // toolkit when the late map notification arrives, while it stays invisible; hiding it once
    // more keeps it hidden for real and lets the next Show(true) show it.
    if (event.IsShown() && !m_showRequested) m_displayWindow.Show(false);
}

DisplayPacer::DisplayPacer() { m_timer.Bind(wxEVT_TIMER, &DisplayPacer::OnFrameDue, this); }

DisplayPacer::~DisplayPacer() {
    m_timer.Stop();
    m_timer.Unbind(wxEVT_TIMER, &DisplayPacer::OnFrameDue, this);
}

void DisplayPacer::Add(PacedDisplay* display) {
    if (g_pacer == nullptr) g_pacer = new DisplayPacer;
    g_pacer->m_displays.push_back(display);
}

void DisplayPacer::Remove(PacedDisplay* display) {
    if (g_pacer == nullptr) return;
    std::erase(g_pacer->m_displays, display);
    if (g_pacer->m_displays.empty()) {
        delete g_pacer;
        g_pacer = nullptr;
    }
}

void DisplayPacer::RequestFrame() {
    // Input that arrives while a frame is pending is shown with that frame.
    if (g_pacer == nullptr || g_pacer->m_timer.IsRunning() || g_pacer->m_frameQueued) return;
    const auto sinceLast = duration_cast<milliseconds>(steady_clock::now() - g_pacer->m_lastFrame).count();
    const int period = g_pacer->m_periodMilliseconds;
    // The frame is never shown from within the caller: recording stays cheap.
    g_pacer->m_timer.StartOnce(static_cast<int>(std::clamp<long long>(period - sinceLast, 1, period)));
}

void DisplayPacer::FlushNow() {
    if (g_pacer == nullptr) return;
    g_pacer->m_timer.Stop();
    g_pacer->BringShownUpToDate();
}

void DisplayPacer::OnFrameDue(wxTimerEvent&) {
    m_frameQueued = true;
    m_frameQueuedAt = steady_clock::now();
    m_frameQueue.CallAfter([this] { OnFrame(); });
}

void DisplayPacer::OnFrame() {
    m_frameQueued = false;
    // A queue that takes a good part of a frame to reach the frame holds more work than the
    // thread gets done in time.
    const auto wait = duration_cast<milliseconds>(steady_clock::now() - m_frameQueuedAt).count();
    if (wait > kFrameMilliseconds / 4) {
        m_periodMilliseconds = std::min(m_periodMilliseconds + kFrameMilliseconds / 4, kSlowestFrameMilliseconds);
    } else if (wait < 1) {
        m_periodMilliseconds = std::max(m_periodMilliseconds - 1, kFrameMilliseconds);
    }
    BringShownUpToDate();
}

void DisplayPacer::BringShownUpToDate() {
    m_lastFrame = steady_clock::now();
    // A hidden window stays out of date until it is shown again.
    for (PacedDisplay* display : m_displays) {
        if (display->m_displayWindow.IsShown()) display->BringUpToDate();
    }
}
