#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_types.h"

// Which of a cell's values a strip chart shows.
enum class TraceQuantity { Raw, Display, Baseline };

// The name a quantity goes by in the chart's file: "raw", "display", "baseline".
const char* QuantityName(TraceQuantity quantity);

// One measured frame's values of a trace's cell.
struct TraceSample {
    std::uint64_t sequence = 0;  // the frame's place in the engine's history
    EngineClock::time_point readAt{};
    int raw = 0;
    int display = 0;
    int baseline = 0;

    int Value(TraceQuantity quantity) const;
};

// A cell followed over time: a sample of every frame whose scan range held the cell, oldest
// first.
struct Trace {
    int row = 0;  // 0-based
    int col = 0;
    // 0 ... kMaxTraces - 1, the lowest no other trace had when this one was added: its colour,
    // which stays while other traces come and go.
    int slot = 0;
    std::deque<TraceSample> samples;
    // The newest frame looked at for this trace, taken or not; 0 before the first.
    std::uint64_t examinedUpTo = 0;
};

// What one trace's samples within one pixel column of the plot span: the first and last value in
// time and the lowest and highest between, so that a spike of a single frame still shows.
struct ColumnExtent {
    int column = 0;  // from 0 at the left edge of the plot
    int first = 0;
    int low = 0;
    int high = 0;
    int last = 0;
    // The first sample directly follows the last one drawn before it: the two frames came one
    // after the other and the line joins them. Frames between that were missed or measured
    // without the cell break the line.
    bool joined = false;
};

// The traces of a strip chart and what they hold: up to eight cells, each with its samples of
// the last minute of measured frames. Frames come from the engine's history, oldest first; a trace
// added later takes the frames the history still holds.
class StripTraces {
public:
    static constexpr int kMaxTraces = 8;
    // How far back the samples are kept: the chart's longest span.
    static constexpr std::chrono::seconds kKept{60};

    enum class Added { Yes, AlreadyCharted, Full, OutsideMatrix };
    // Adds a trace for the cell (0-based); it has no samples until frames are taken.
    Added Add(int row, int col);
    // Removes a trace; an index of no trace changes nothing.
    void Remove(int index);
    const std::vector<Trace>& Traces() const { return m_traces; }

    // The sequence number after which frames are wanted: the oldest any trace has yet to look at
    // (0, all the history holds, for a new trace).
    std::uint64_t WantedAfter() const;
    // Takes the frames (oldest first) up to the sequence number upTo: every trace gets a sample of
    // each frame it has not looked at whose scan range holds its cell. Samples older than kKept
    // before the newest frame are dropped.
    void Take(const std::vector<MeasuredFrame>& frames, std::uint64_t upTo);
    // The newest frame taken, with or without a sample of any trace; 0 before the first.
    std::uint64_t NewestSequence() const { return m_newestSequence; }
    std::optional<EngineClock::time_point> NewestReadAt() const;
    // Frames per second over the last two seconds of frames taken; 0 while too few came.
    double FrameRate() const;

    // The extent of a trace's samples in each pixel column of a plot that shows the time from
    // right - span to right on columns columns, left to right; columns without a sample are left
    // out. One column gives the trace's lowest and highest value within the span. A trace of no
    // index gives none.
    void Columns(int trace, TraceQuantity quantity, EngineClock::time_point right, EngineClock::duration span,
                 int columns, std::vector<ColumnExtent>& out) const;
    // The trace's value at the moment, as the plot draws it: the nearer of the two samples around
    // it where they come from one frame after the other (the line joins them), otherwise the
    // nearest sample within the tolerance. Only samples within the time count; null when none does.
    const TraceSample* SampleAt(int trace, EngineClock::time_point moment, EngineClock::time_point left,
                                EngineClock::time_point right, EngineClock::duration tolerance) const;

    // The samples within the time as comma-separated text: a header "time_s,R3C5 raw,...", then
    // one line a frame, oldest first: its time in seconds since the first line's frame, then each
    // trace's value, empty where the frame's scan range did not hold the trace's cell.
    std::string Csv(TraceQuantity quantity, EngineClock::time_point left, EngineClock::time_point right) const;

private:
    std::vector<Trace> m_traces;
    std::uint64_t m_newestSequence = 0;
    std::optional<EngineClock::time_point> m_newestReadAt;
    // When the frames of the last two seconds were read, for the frame rate.
    std::deque<EngineClock::time_point> m_recentFrames;
};
