#include "core/time/MeasureTime.h"

#include "platform/crt/TickCount.h"

namespace Ostrel {

MeasureTime::MeasureTime() : m_lastTick(crt::getTickCount()), m_currentTick(m_lastTick) {}

double MeasureTime::elapsed() {
    m_currentTick = crt::getTickCount();
    // Unsigned 32-bit difference: right across the wrap of the tick count.
    const uint32_t ticks = uint32_t(m_currentTick) - uint32_t(m_lastTick);
    m_lastTick = m_currentTick;
    m_elapsed = double(ticks) * m_secondsPerTick;
    return m_elapsed;
}

} // namespace Ostrel
