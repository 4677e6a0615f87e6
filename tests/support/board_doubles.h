#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>

#include "core/register_set.h"
#include "core/value_matrix.h"
#include "sim/interface_board.h"

// A clock that moves only when the board sleeps or the test moves it. One thread only.
class ManualClock : public Clock {
public:
    TimePoint Now() override { return now; }
    void SleepUntil(TimePoint when) override { now = std::max(now, when); }
    TimePoint now{std::chrono::hours(1)};
};

// Each frame measured holds its own number in every cell (modulo 1024): a frame put together from
// two board frames shows two numbers.
class NumberedFrames : public ValueSource {
public:
    void Measure(const BoardSettings&, double, ValueMatrix& cells) override {
        const int number = ++measured;
        for (auto& row : cells) row.fill(number % 1024);
    }
    std::atomic<int> measured{0};
};

// Every cell of the scan range holds the same value; returns it, or -1 when they differ.
inline int UniformValue(const ValueMatrix& values, const RegisterSet& r) {
    const int first = values[r.ROWSTART - 1][r.COLSTART - 1];
    for (int row = r.ROWSTART - 1; row < r.ROWEND; ++row)
        for (int column = r.COLSTART - 1; column < r.COLEND; ++column)
            if (values[row][column] != first) return -1;
    return first;
}
