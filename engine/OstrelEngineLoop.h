#pragma once
// The main loop's time rules, kept apart so they can be checked on their own.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Ostrel {

// What an accumulator keeps after its phase ran: the step is taken off, but
// never more than half of what had built up stays, so after a stall the
// loop runs a few catch-up steps instead of replaying the stalled time.
inline double drainAccumulator(double accumulator, double step) {
    return std::max(0.0, std::min(accumulator - step, accumulator * 0.5));
}

// Milliseconds until an accumulator reaches its step, truncated towards zero
// (negative when it is overdue), kept inside 32 bits.
inline int32_t millisecondsUntilDue(double step, double accumulator) {
    const double ms = (step - accumulator) * 1000.0;
    return static_cast<int32_t>(std::clamp(ms, -2147483648.0, 2147483647.0));
}

// Whole milliseconds until an accumulator reaches its step, rounded up so
// that a wait of that long finds the step due (negative when overdue).
inline int32_t millisecondsUntilStep(double step, double accumulator) {
    const double ms = std::ceil((step - accumulator) * 1000.0);
    return static_cast<int32_t>(std::clamp(ms, -2147483648.0, 2147483647.0));
}

// The loop never sleeps longer than this.
constexpr int32_t kMaxLoopSleepMs = 100;

} // namespace Ostrel
