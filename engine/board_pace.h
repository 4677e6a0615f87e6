#pragma once

#include <array>
#include <chrono>
#include <cstddef>

#include "core/clock.h"
#include "core/register_set.h"

// The board's real pace, learnt from when its frames arrive: a board whose converter is slower
// than the frame-time formula takes extra time per cell, whatever the settings. Its frame time is
// the formula's plus that, never less.
class BoardPace {
public:
    // Frame periods the extra time is learnt from (their median).
    static constexpr std::size_t kSamples = 8;
    // A board slower than this per cell is taken as no slower: a frame takes at most a second more.
    static constexpr long long kMaxExtraPerCellUs = 10000;

    std::chrono::microseconds FrameTime(const RegisterSet& registers) const;
    // What FrameTime adds to the formula for these settings.
    std::chrono::microseconds ExtraTime(const RegisterSet& registers) const;

    // A quiet board was started at this time: its first frame ends a frame period later.
    void Started(Clock::TimePoint at);
    // A frame of these settings ended at this time; the time since the last one in step (or the
    // start) is a frame period.
    void FrameEnded(const RegisterSet& registers, Clock::TimePoint at);
    // Frames were lost, dropped or begun otherwise: the next one ends no frame period.
    void LoseStep() { m_inStep = false; }

private:
    Clock::TimePoint m_lastFrameAt{};
    bool m_inStep = false;
    std::array<long long, kSamples> m_samples{};
    std::size_t m_nextSample = 0;
    std::size_t m_sampleCount = 0;
    long long m_extraPerCellUs = 0;  // the median of the samples
};
