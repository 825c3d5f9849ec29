#pragma once
// A countdown on game time, run by the game clock (PerfTimer), which owns it
// and deletes it once it has run out.

#include "core/Sigslot.h"

namespace Ostrel {

class CountDown {
public:
    CountDown() = default;
    CountDown(const double& seconds, const double& speed = 1.0) : m_speed(speed), m_remaining(seconds) {}
    CountDown(const CountDown&) = delete;
    CountDown& operator=(const CountDown&) = delete;
    virtual ~CountDown() = default;

    // Emitted with the countdown when it runs out, just before it is deleted.
    sigslot::signal1<CountDown&> sigFinished;
    // For an owner that pauses and resumes the countdown through m_paused and
    // tells its listeners; the clock never emits these two.
    sigslot::signal1<CountDown&> sigPaused;
    sigslot::signal1<CountDown&> sigResumed;

    bool m_paused = false; // a paused countdown does not run
    double m_speed = 1.0;  // factor on game time
    double m_remaining = 0.0;
};

} // namespace Ostrel
