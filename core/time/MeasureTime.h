#pragma once
// A stopwatch on the millisecond tick count.

#include "core/NamedObject.h"

#include <cstdint>

namespace Ostrel {

class MeasureTime : public NamedObject {
public:
    MeasureTime();

    // Seconds since the previous call (or construction); restarts from now.
    double elapsed();

private:
    double m_secondsPerTick = 0.001;
    uint64_t m_lastTick = 0;
    uint64_t m_currentTick = 0;
    double m_elapsed = 0.0;
};

} // namespace Ostrel
