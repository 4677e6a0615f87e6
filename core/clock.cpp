/*
 * Backs the time base with the standard steady clock, through one instance built on the first call
 * and shared afterwards.
 */
#include "core/clock.h"

#include <thread>

namespace {

class Steady : public Clock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void SleepUntil(TimePoint when) override { std::this_thread::sleep_until(when); }
};

}  // namespace

std::shared_ptr<Clock> SteadyClock() {
    static const std::shared_ptr<Clock> clock = std::make_shared<Steady>();
    return clock;
}
