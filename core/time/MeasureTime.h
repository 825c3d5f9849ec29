#pragma once
// A stopwatch on the millisecond tick count (or, with the high-resolution
// flag, on the performance counter; nothing in the game sets it).

#include "core/NamedObject.h"

#include <cstdint>

namespace Ostrel {

class MeasureTime : public NamedObject {
public:
    MeasureTime();

    // Seconds since the previous call (or construction); restarts from now.
    double elapsed();

    bool isHighResolution() const { return m_highResolution; }
    // Switches the source and restarts the stopwatch.
    void setHighResolution(bool on);

private:
    uint64_t readTick() const;

    bool m_highResolution = false;
    double m_secondsPerTick = 0.001;
    uint64_t m_lastTick = 0;
    uint64_t m_currentTick = 0;
    double m_elapsed = 0.0;
};

} // namespace Ostrel
