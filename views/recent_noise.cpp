/*
 * Keeps raw frames in a sliding window, with per-cell sums and extremes updated as frames enter
 * and leave it. Add routes each frame: straight into the window, into a queue until the margin
 * around touches has passed, or out. Count and DropOldest mirror each other and must see the same
 * scan range, so the registers change only once everything counted is cleared. Cells turns the
 * running values into statistics, and a signal measurement compares their means with those of
 * touched frames.
 */
#include "views/recent_noise.h"

#include <algorithm>
#include <cmath>

#include "core/touch.h"

namespace {

CellRange ScanRangeOf(const RegisterSet& r) { return ScanCells(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART); }

bool HasTouch(const MeasuredFrame& frame) {
    const RegisterSet& r = frame.registers;
    return LocateTouches(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, frame.display).count > 0;
}

}  // namespace

void RecentNoise::Add(const MeasuredFrame& frame) {
    if (!m_registers || frame.generation != m_generation || ScanRangeOf(frame.registers) != Range()) {
        StartAgain(frame);
    }
    m_calibrated = frame.calibrated;
    // Without a baseline the display values are raw values: at a low gain every cell would look
    // touched. No touch is looked for then, and every frame counts.
    const bool touched = frame.calibrated && HasTouch(frame);
    // Comes before the leave-out decision, so a signal can be measured whether or not touched
    // frames count.
    if (touched && MeasuringSignal()) TakeSignalFrame(frame.raw);
    if (!m_leaveOutTouched || !frame.calibrated) {
        // The largest time lets every waiting frame in ahead of this newer one, which keeps the
        // window in measured order.
        CountFramesBefore(EngineClock::time_point::max());
        CountNewest(frame.raw);
        return;
    }
    if (touched) {
        // The frames waiting within the margin before the touch go with it.
        CountFramesBefore(frame.readAt - kTouchMargin);
        // The one added is the touched frame itself.
        m_touchedLeftOut += m_waiting.size() + 1;
        m_waiting.clear();
        m_lastTouchAt = frame.readAt;
        return;
    }
    // Both edges of the margin are left out: with a touch at 1000 ms, frames from 700 to 1300 ms
    // go, while one at 699 ms counts.
    if (m_lastTouchAt && frame.readAt - *m_lastTouchAt <= kTouchMargin) {
        ++m_touchedLeftOut;
        return;
    }
    m_waiting.emplace_back(frame.readAt, frame.raw);
    CountFramesBefore(frame.readAt - kTouchMargin);
    // Frames whose times do not move on wait no longer than the frames that may count.
    while (m_waiting.size() > static_cast<std::size_t>(kMostFrames)) {
        CountNewest(m_waiting.front().second);
        m_waiting.pop_front();
    }
}

// Stops at the first frame that is not older, so it relies on the queue being in time order.
void RecentNoise::CountFramesBefore(EngineClock::time_point time) {
    while (!m_waiting.empty() && m_waiting.front().first < time) {
        CountNewest(m_waiting.front().second);
        m_waiting.pop_front();
    }
}

void RecentNoise::CountNewest(const ValueMatrix& raw) {
    Count(raw);
    while (m_raw.size() > static_cast<std::size_t>(m_frameCount)) DropOldest();
}

void RecentNoise::Count(const ValueMatrix& raw) {
    // Numbers run without gaps, which lets DropOldest work out the number of the oldest frame
    // instead of storing it.
    const std::uint64_t number = m_framesTaken++;
    const CellRange range = Range();
    for (int row = range.firstRow; row < range.endRow; ++row) {
        for (int col = range.firstCol; col < range.endCol; ++col) {
            RunningCell& cell = m_running[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            const int value = raw[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            cell.sum += value;
            cell.squares += static_cast<std::int64_t>(value) * value;
            // A value no newer one can outlast is never the largest (or smallest) again.
            while (!cell.highest.empty() && cell.highest.back().second <= value) cell.highest.pop_back();
            // After the values 5, 3, 4 this queue holds 5 and 4, and the other 3 and 4. The front
            // is the extreme of the window; an equal value replaces the older one because it stays
            // longer.
            cell.highest.emplace_back(number, value);
            while (!cell.lowest.empty() && cell.lowest.back().second >= value) cell.lowest.pop_back();
            cell.lowest.emplace_back(number, value);
        }
    }
    m_raw.push_back(raw);
}

void RecentNoise::DropOldest() {
    if (m_raw.empty()) return;
    const ValueMatrix& raw = m_raw.front();
    // With 101 frames taken and 101 held, the oldest is number 0.
    const std::uint64_t oldest = m_framesTaken - m_raw.size();
    const CellRange range = Range();
    for (int row = range.firstRow; row < range.endRow; ++row) {
        for (int col = range.firstCol; col < range.endCol; ++col) {
            RunningCell& cell = m_running[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            const int value = raw[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            cell.sum -= value;
            cell.squares -= static_cast<std::int64_t>(value) * value;
            // Another number at the front means this frame's value was already pushed out by a
            // later one.
            if (!cell.highest.empty() && cell.highest.front().first == oldest) cell.highest.pop_front();
            if (!cell.lowest.empty() && cell.lowest.front().first == oldest) cell.lowest.pop_front();
        }
    }
    // Last, because raw refers to this element.
    m_raw.pop_front();
}

void RecentNoise::ClearCounted() {
    m_raw.clear();
    m_waiting.clear();
    m_lastTouchAt.reset();
    // Numbering can restart because the queues holding old numbers are emptied below.
    m_framesTaken = 0;
    for (auto& row : m_running) {
        for (RunningCell& cell : row) cell = RunningCell{};
    }
}

void RecentNoise::StartAgain(const MeasuredFrame& frame) {
    ClearCounted();
    m_registers = frame.registers;
    m_generation = frame.generation;
    m_touchedLeftOut = 0;
    // A measured signal belongs to the settings it was measured with; a given one stays.
    if (m_signal && m_signal->measured) m_signal.reset();
    CancelSignalMeasurement();
}

// A smaller count takes effect at once; a larger one fills up with later frames, as dropped ones
// do not return.
void RecentNoise::SetFrameCount(int frames) {
    m_frameCount = std::clamp(frames, kFewestFrames, kMostFrames);
    while (m_raw.size() > static_cast<std::size_t>(m_frameCount)) DropOldest();
}

void RecentNoise::SetLeaveOutTouched(bool leaveOut) {
    if (leaveOut == m_leaveOutTouched) return;
    m_leaveOutTouched = leaveOut;
    ClearCounted();
    m_touchedLeftOut = 0;
}

CellRange RecentNoise::Range() const { return m_registers ? ScanRangeOf(*m_registers) : CellRange{}; }

std::vector<CellStatistics::Cell> RecentNoise::Cells() const {
    std::vector<CellStatistics::Cell> cells;
    // Without a counted frame the division below would be by zero and the queues would have no
    // front.
    if (!m_registers || m_raw.empty()) return cells;
    const auto frames = static_cast<std::int64_t>(m_raw.size());
    const CellRange range = Range();
    for (int row = range.firstRow; row < range.endRow; ++row) {
        for (int col = range.firstCol; col < range.endCol; ++col) {
            const RunningCell& cell = m_running[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            // N * sum of squares - sum^2 is N^2 times the variance, exact in integers (at most
            // 10000 frames of 10-bit values: below 2^47).
            const std::int64_t spread = std::max<std::int64_t>(frames * cell.squares - cell.sum * cell.sum, 0);
            // For the values 1 and 3, the sum is 4 and the squares 10: spread is 2 * 10 - 16 = 4,
            // so the deviation is 2 / 2 = 1 and the range 2.
            const double count = static_cast<double>(frames);
            cells.push_back({row, col, static_cast<double>(cell.sum) / count,
                             std::sqrt(static_cast<double>(spread)) / count,
                             cell.highest.front().second - cell.lowest.front().second});
        }
    }
    return cells;
}

// A measurement under way goes on, and its result replaces the value given here.
void RecentNoise::SetGivenSignal(std::optional<double> counts) {
    if (counts) {
        m_signal = NoiseSignal{*counts, false};
    } else {
        m_signal.reset();
    }
}

bool RecentNoise::StartSignalMeasurement() {
    if (m_raw.empty()) return false;
    std::vector<double> means;
    for (const CellStatistics::Cell& cell : Cells()) means.push_back(cell.mean);
    // Holding these means is what marks a measurement as running; starting again replaces them and
    // discards the touched frames taken.
    m_untouchedMeans = std::move(means);
    m_touchedRaw.clear();
    return true;
}

void RecentNoise::CancelSignalMeasurement() {
    m_untouchedMeans.reset();
    m_touchedRaw.clear();
}

// Needs the untouched means, so Add calls it only while a measurement runs.
void RecentNoise::TakeSignalFrame(const ValueMatrix& raw) {
    m_touchedRaw.push_back(raw);
    if (m_touchedRaw.size() < static_cast<std::size_t>(kSignalFrames)) return;
    CellStatistics touched(*m_registers);
    for (const ValueMatrix& frame : m_touchedRaw) touched.Add(frame);
    const std::vector<CellStatistics::Cell> cells = touched.Cells();
    NoiseSignal signal{0.0, true};
    signal.frames = kSignalFrames;
    // Cells are paired by index, which holds because both lists come from the same registers: a
    // change of settings cancels the measurement.
    for (std::size_t i = 0; i < cells.size() && i < m_untouchedMeans->size(); ++i) {
        const double change = std::abs(cells[i].mean - (*m_untouchedMeans)[i]);
        // The first cell is taken even without a change, so row and col name a scanned cell; on a
        // tie the earlier cell stays.
        if (i == 0 || change > signal.counts) {
            signal.counts = change;
            signal.row = cells[i].row;
            signal.col = cells[i].col;
        }
    }
    m_signal = signal;
    // Only after the loop, since it discards the untouched means compared there.
    CancelSignalMeasurement();
}
