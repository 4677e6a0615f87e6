/*
 * Keeps a short, time-ordered sample history per charted cell and derives from it what a plot, a
 * cursor readout and a CSV export need. WantedAfter tells the caller where to resume reading
 * frames, and Take files those frames into the traces and drops what has aged out. Columns,
 * SampleAt and Csv then only read the stored samples. They rely on samples being in order of both
 * read time and sequence: time is searched by bisection, while consecutive sequence numbers decide
 * whether two samples are neighbours.
 */
#include "views/strip_traces.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/cell_range.h"
#include "core/value_matrix.h"

namespace {

// Counted back from the newest frame's read time, not from the current clock, so the rate holds
// its last value while no frames arrive.
constexpr auto kRateWindow = std::chrono::seconds(2);

// The end row and end column are exclusive: a range with firstRow 2 and endRow 5 holds rows 2, 3
// and 4.
bool RangeHolds(const RegisterSet& r, int row, int col) {
    const CellRange range = ScanCells(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART);
    return row >= range.firstRow && row < range.endRow && col >= range.firstCol && col < range.endCol;
}

// The first sample read at or after the moment.
std::deque<TraceSample>::const_iterator FirstFrom(const std::deque<TraceSample>& samples,
                                                  EngineClock::time_point moment) {
    // Bisection, so the samples must be sorted by readAt; yields end() when all of them are
    // earlier than the moment.
    return std::lower_bound(samples.begin(), samples.end(), moment,
                            [](const TraceSample& sample, EngineClock::time_point t) { return sample.readAt < t; });
}

}  // namespace

const char* QuantityName(TraceQuantity quantity) {
    switch (quantity) {
        case TraceQuantity::Raw: return "raw";
        case TraceQuantity::Display: return "display";
        case TraceQuantity::Baseline: return "baseline";
    }
    return "raw";
}

int TraceSample::Value(TraceQuantity quantity) const {
    switch (quantity) {
        case TraceQuantity::Raw: return raw;
        case TraceQuantity::Display: return display;
        case TraceQuantity::Baseline: return baseline;
    }
    return raw;
}

// The duplicate check precedes the capacity check, so a cell already charted is reported as such
// even when the chart is full.
StripTraces::Added StripTraces::Add(int row, int col) {
    if (row < 0 || row >= kMatrixSize || col < 0 || col >= kMatrixSize) return Added::OutsideMatrix;
    for (const Trace& trace : m_traces) {
        if (trace.row == row && trace.col == col) return Added::AlreadyCharted;
    }
    if (static_cast<int>(m_traces.size()) >= kMaxTraces) return Added::Full;
    Trace trace;
    trace.row = row;
    trace.col = col;
    // The search for a free slot ends below kMaxTraces because fewer traces than that exist here.
    // With slots 0, 1 and 2 in use and 1 removed, the next trace gets slot 1.
    const auto taken = [this](int slot) {
        return std::any_of(m_traces.begin(), m_traces.end(), [slot](const Trace& other) { return other.slot == slot; });
    };
    while (taken(trace.slot)) ++trace.slot;
    m_traces.push_back(std::move(trace));
    return Added::Yes;
}

// Later traces move down one index but keep their slot, so an index held across this call may name
// another trace.
void StripTraces::Remove(int index) {
    if (index < 0 || index >= static_cast<int>(m_traces.size())) return;
    m_traces.erase(m_traces.begin() + index);
}

std::uint64_t StripTraces::WantedAfter() const {
    std::uint64_t after = m_newestSequence;
    // A new trace still has examinedUpTo 0, which pulls the result to 0 and makes the caller
    // reread old frames; without traces the newest sequence stands.
    for (const Trace& trace : m_traces) after = std::min(after, trace.examinedUpTo);
    return after;
}

void StripTraces::Take(const std::vector<MeasuredFrame>& frames, std::uint64_t upTo) {
    for (const MeasuredFrame& frame : frames) {
        // Frames past the limit leave examinedUpTo untouched, so a later call can still take them.
        // Stopping here depends on ascending order.
        if (frame.sequence > upTo) break;
        // Frames reread for a newly added trace are not newer, so they neither move the newest
        // time back nor count twice in the frame rate.
        if (frame.sequence > m_newestSequence) {
            m_newestSequence = frame.sequence;
            m_newestReadAt = frame.readAt;
            m_recentFrames.push_back(frame.readAt);
        }
        for (Trace& trace : m_traces) {
            if (frame.sequence <= trace.examinedUpTo) continue;
            // Advanced before the range check, so a frame without this cell is not asked for
            // again.
            trace.examinedUpTo = frame.sequence;
            if (!RangeHolds(frame.registers, trace.row, trace.col)) continue;
            trace.samples.push_back({frame.sequence, frame.readAt, frame.raw[trace.row][trace.col],
                                     frame.display[trace.row][trace.col], frame.baseline[trace.row][trace.col]});
        }
    }
    if (!m_newestReadAt) return;
    // Age is measured from the newest frame, and a sample exactly kKept old stays.
    const EngineClock::time_point keptFrom = *m_newestReadAt - kKept;
    for (Trace& trace : m_traces) {
        while (!trace.samples.empty() && trace.samples.front().readAt < keptFrom) trace.samples.pop_front();
    }
    const EngineClock::time_point rateFrom = *m_newestReadAt - kRateWindow;
    while (!m_recentFrames.empty() && m_recentFrames.front() < rateFrom) m_recentFrames.pop_front();
}

std::optional<EngineClock::time_point> StripTraces::NewestReadAt() const { return m_newestReadAt; }

double StripTraces::FrameRate() const {
    if (m_recentFrames.size() < 2) return 0;
    const double seconds = std::chrono::duration<double>(m_recentFrames.back() - m_recentFrames.front()).count();
    // N frames enclose N - 1 intervals: 201 frames over 2 s give 100. Equal read times would
    // divide by zero, hence the check.
    return seconds > 0 ? static_cast<double>(m_recentFrames.size() - 1) / seconds : 0;
}

void StripTraces::Columns(int trace, TraceQuantity quantity, EngineClock::time_point right, EngineClock::duration span,
                          int columns, std::vector<ColumnExtent>& out) const {
    // Cleared before the arguments are checked, so a bad index leaves no columns of an earlier
    // trace behind.
    out.clear();
    if (trace < 0 || trace >= static_cast<int>(m_traces.size()) || columns <= 0 || span.count() <= 0) return;
    const std::deque<TraceSample>& samples = m_traces[trace].samples;
    const EngineClock::time_point left = right - span;
    const long long spanTicks = span.count();
    // A sample at offset t from the left edge lies in column floor(t * columns / span), the last
    // column also holding what lies beyond. The column is worked out once a column; the samples
    // in between are only compared with its end. In 64-bit ticks: a minute of nanoseconds times
    // some thousand columns stays far inside.
    EngineClock::time_point columnEnd = left;
    const TraceSample* previous = nullptr;
    for (auto it = FirstFrom(samples, left); it != samples.end() && it->readAt <= right; ++it) {
        const int value = it->Value(quantity);
        if (out.empty() || it->readAt >= columnEnd) {
            const long long offset = (it->readAt - left).count();
            const int column = static_cast<int>(std::min<long long>(offset * columns / spanTicks, columns - 1));
            // The end is rounded up to match the floor in the column formula. With 10 ticks on 4
            // columns, column 0 ends at (10 + 3) / 4 = 3: offset 2 gives 8 / 10 = 0, offset 3
            // gives 12 / 10 = 1. The last column has no end, so a sample exactly at the right edge
            // falls into it.
            columnEnd = column + 1 == columns
                            ? EngineClock::time_point::max()
                            : left + EngineClock::duration(((column + 1) * spanTicks + columns - 1) / columns);
            // The first sample in the window is not joined, even if its predecessor lies just left
            // of the edge.
            const bool joined = previous != nullptr && it->sequence == previous->sequence + 1;
            out.push_back({column, value, value, value, value, joined});
        } else {
            ColumnExtent& extent = out.back();
            extent.low = std::min(extent.low, value);
            extent.high = std::max(extent.high, value);
            extent.last = value;
        }
        previous = &*it;
    }
}

const TraceSample* StripTraces::SampleAt(int trace, EngineClock::time_point moment, EngineClock::time_point left,
                                         EngineClock::time_point right, EngineClock::duration tolerance) const {
    if (trace < 0 || trace >= static_cast<int>(m_traces.size())) return nullptr;
    const std::deque<TraceSample>& samples = m_traces[trace].samples;
    const auto first = FirstFrom(samples, left);
    // One tick past the right edge, so that a sample read exactly at it still counts.
    const auto end = FirstFrom(samples, right + EngineClock::duration(1));
    const auto after = FirstFrom(samples, moment);
    const TraceSample* later = after >= first && after < end ? &*after : nullptr;
    const TraceSample* earlier = after > first && after <= end ? &*(after - 1) : nullptr;
    // Between joined samples the tolerance does not apply: with neighbours at 0 and 100 ms, a
    // moment at 30 ms gives the earlier one however small the tolerance. A tie also goes to the
    // earlier.
    if (earlier != nullptr && later != nullptr && later->sequence == earlier->sequence + 1) {
        return moment - earlier->readAt <= later->readAt - moment ? earlier : later;
    }
    const TraceSample* nearest = nullptr;
    if (earlier != nullptr && moment - earlier->readAt <= tolerance) nearest = earlier;
    if (later != nullptr && later->readAt - moment <= tolerance &&
        (nearest == nullptr || later->readAt - moment < moment - nearest->readAt)) {
        nearest = later;
    }
    return nearest;
}

// Merges the traces by sequence number, with one read position per trace. Without traces only the
// header line results.
std::string StripTraces::Csv(TraceQuantity quantity, EngineClock::time_point left,
                             EngineClock::time_point right) const {
    std::string text = "time_s";
    for (const Trace& trace : m_traces) {
        text += ",R" + std::to_string(trace.row) + "C" + std::to_string(trace.col) + " " + QuantityName(quantity);
    }
    text += "\n";
    // Each trace's samples are in frame order; a line is the oldest frame any trace has left.
    std::vector<std::deque<TraceSample>::const_iterator> next;
    for (const Trace& trace : m_traces) next.push_back(FirstFrom(trace.samples, left));
    const auto pending = [&](std::size_t index) {
        return next[index] != m_traces[index].samples.end() && next[index]->readAt <= right;
    };
    std::optional<EngineClock::time_point> start;
    for (;;) {
        std::uint64_t sequence = std::numeric_limits<std::uint64_t>::max();
        const TraceSample* frame = nullptr;
        for (std::size_t index = 0; index < next.size(); ++index) {
            if (pending(index) && next[index]->sequence < sequence) {
                sequence = next[index]->sequence;
                frame = &*next[index];
            }
        }
        if (frame == nullptr) break;
        // Time zero is the first line written, not the left edge, so the file starts at 0.000000.
        if (!start) start = frame->readAt;
        char time[32];
        std::snprintf(time, sizeof time, "%.6f", std::chrono::duration<double>(frame->readAt - *start).count());
        text += time;
        for (std::size_t index = 0; index < next.size(); ++index) {
            text += ",";
            // Only traces holding this frame advance; the others leave the field empty and wait.
            // With frames 7 and 9 in one trace and 8 and 9 in another, the lines are 7, 8 and 9,
            // and only the last has both values.
            if (pending(index) && next[index]->sequence == sequence) {
                text += std::to_string(next[index]->Value(quantity));
                ++next[index];
            }
        }
        text += "\n";
    }
    return text;
}
