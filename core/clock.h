#pragma once

#include <chrono>
#include <memory>

// A time base that can be replaced: the steady clock in the programs, a clock that moves only
// when asked in tests, so that the simulated board and the engine agree on what time it is.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;
    virtual ~Clock() = default;
    virtual TimePoint Now() = 0;
    virtual void SleepUntil(TimePoint when) = 0;
};

// The steady clock, shared: it holds no state.
std::shared_ptr<Clock> SteadyClock();
