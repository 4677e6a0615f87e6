#pragma once

#include <cstddef>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "core/cell_range.h"
#include "core/cell_statistics.h"
#include "core/register_set.h"
#include "engine/engine_types.h"

// The signal the noise map's SNR is worked out with: given by the user, or measured while a cell
// was touched and held.
struct NoiseSignal {
    double counts = 0.0;
    bool measured = false;
    // Measured only: the cell whose mean changed most (0-based) and the touched frames taken.
    int row = 0;
    int col = 0;
    int frames = 0;
};

// Per-cell noise of the raw values over the last frames measured with one set of settings: the
// noise map's numbers. Frames come in the order they were measured. A frame of another settings
// generation or scan range than the frames counted starts the statistics again, so that frames
// of different settings never count together. A frame counts as touched when it was processed
// with a baseline and touch location finds a touch in its display values, which were processed
// with its own threshold; without a baseline no touch is looked for and every frame counts.
// Left out with the touched frames are those measured within kTouchMargin before or after one: a
// finger comes and goes over a moment, too weak to be found as a touch at first and last. A frame
// therefore counts only once kTouchMargin has passed after it without a touch.
class RecentNoise {
public:
    static constexpr int kFewestFrames = 2;
    static constexpr int kMostFrames = 10000;
    static constexpr int kDefaultFrames = 100;
    // Frames with a touch a signal measurement takes.
    static constexpr int kSignalFrames = 20;
    static constexpr std::chrono::milliseconds kTouchMargin{300};

    // Takes the next measured frame.
    void Add(const MeasuredFrame& frame);
    // Counts the frames that wait for their margin and were measured before this time: no touch
    // can come near them any more (the window passes the time now less kTouchMargin).
    void CountFramesBefore(EngineClock::time_point time);

    // How many of the newest frames count, limited to kFewestFrames ... kMostFrames; fewer drop
    // the oldest frames counted.
    void SetFrameCount(int frames);
    int FrameCount() const { return m_frameCount; }
    // Whether frames with a touch are left out. A change starts the statistics again: the frames
    // counted so far were chosen by the other rule.
    void SetLeaveOutTouched(bool leaveOut);
    bool LeavesOutTouched() const { return m_leaveOutTouched; }

    // The settings of the frames counted; none before the first frame.
    const std::optional<RegisterSet>& Registers() const { return m_registers; }
    std::uint64_t Generation() const { return m_generation; }
    CellRange Range() const;
    std::size_t FramesCounted() const { return m_raw.size(); }
    // Frames that wait for their margin before they count.
    std::size_t FramesWaiting() const { return m_waiting.size(); }
    // Frames with a touch, or near one, left out since the statistics started.
    std::uint64_t TouchedLeftOut() const { return m_touchedLeftOut; }
    // Whether the newest frame was processed with a baseline: without one no touch is found.
    bool Calibrated() const { return m_calibrated; }
    // The statistics of the frames counted, cell by cell of the scan range; empty without frames.
    std::vector<CellStatistics::Cell> Cells() const;

    // A signal delta in counts given by the user, or none; it replaces a measured signal.
    void SetGivenSignal(std::optional<double> counts);
    // The signal in use: given, or measured with the settings of the frames counted now.
    const std::optional<NoiseSignal>& Signal() const { return m_signal; }

    // Starts measuring the signal: the means of the frames counted now are the untouched means,
    // and the next kSignalFrames frames with a touch give the touched means. The signal is the
    // largest change of a cell's mean. False when no frame is counted yet.
    bool StartSignalMeasurement();
    void CancelSignalMeasurement();
    bool MeasuringSignal() const { return m_untouchedMeans.has_value(); }
    int SignalFramesTaken() const { return static_cast<int>(m_touchedRaw.size()); }

private:
    // The statistics of one cell over the frames counted, kept up to date frame by frame, so
    // that the numbers cost the same at any frame count: integer sums, exact at any count, and
    // the values that may yet be the largest or the smallest, with the frame that brought them.
    struct RunningCell {
        std::int64_t sum = 0;
        std::int64_t squares = 0;
        std::deque<std::pair<std::uint64_t, int>> highest;  // values falling, oldest first
        std::deque<std::pair<std::uint64_t, int>> lowest;   // values rising, oldest first
    };

    void StartAgain(const MeasuredFrame& frame);
    // Counts the frame, dropping the oldest beyond the frame count.
    void CountNewest(const ValueMatrix& raw);
    void TakeSignalFrame(const ValueMatrix& raw);
    void Count(const ValueMatrix& raw);
    void DropOldest();
    void ClearCounted();

    int m_frameCount = kDefaultFrames;
    bool m_leaveOutTouched = true;
    std::optional<RegisterSet> m_registers;
    std::uint64_t m_generation = 0;
    std::deque<ValueMatrix> m_raw;  // the frames counted, oldest first
    std::uint64_t m_framesTaken = 0;  // counted since the statistics started: the number of the next
    std::array<std::array<RunningCell, kMatrixSize>, kMatrixSize> m_running{};
    std::uint64_t m_touchedLeftOut = 0;
    // Frames not counted yet, measured within kTouchMargin of the newest (a touch may yet come),
    // oldest first; and when the last frame with a touch was measured.
    std::deque<std::pair<EngineClock::time_point, ValueMatrix>> m_waiting;
    std::optional<EngineClock::time_point> m_lastTouchAt;
    bool m_calibrated = false;
    std::optional<NoiseSignal> m_signal;
    // While a signal is measured: the untouched means of the scan range's cells, in the order of
    // Cells(), and the touched frames taken so far.
    std::optional<std::vector<double>> m_untouchedMeans;
    std::vector<ValueMatrix> m_touchedRaw;
};
