#include "core/time/MeasureTime.h"

#include "platform/crt/TickCount.h"

namespace Ostrel {

MeasureTime::MeasureTime() : m_lastTick(readTick()), m_currentTick(m_lastTick) {}

uint64_t MeasureTime::readTick() const {
    return m_highResolution ? crt::getPerformanceCounter() : crt::getTickCount();
}

void MeasureTime::setHighResolution(bool on) {
    m_highResolution = on;
    m_secondsPerTick = on ? 1.0 / double(crt::getPerformanceFrequency()) : 0.001;
    m_lastTick = readTick();
    m_currentTick = m_lastTick;
}

double MeasureTime::elapsed() {
    m_currentTick = readTick();
    // The tick count is 32 bits wide: its difference is taken unsigned in 32
    // bits, right across its wrap. The counter is 64 bits wide.
    const uint64_t ticks = m_highResolution ? m_currentTick - m_lastTick
                                            : uint64_t(uint32_t(uint32_t(m_currentTick) - uint32_t(m_lastTick)));
    m_lastTick = m_currentTick;
    m_elapsed = double(ticks) * m_secondsPerTick;
    return m_elapsed;
}

} // namespace Ostrel
