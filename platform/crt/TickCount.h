#pragma once
#include <cstdint>

// Time sources: the 32-bit millisecond tick count (wraps after ~49.7 days)
// and the high-resolution counter. Tests replace both by a manual clock.
namespace crt {

uint32_t getTickCount();
uint64_t getPerformanceCounter();
uint64_t getPerformanceFrequency();
void sleepMilliseconds(uint32_t ms);
// True while a test clock stands in for the time sources.
bool hasTestClock();

// A manual clock for tests. While one is installed, every time source reads
// it and sleeping advances it instead of blocking.
class TestClock {
public:
    explicit TestClock(uint64_t startMicroseconds = 0);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void advanceMs(uint32_t ms) { m_micros += uint64_t(ms) * 1000u; }
    void advanceUs(uint64_t us) { m_micros += us; }
    void setMs(uint64_t ms) { m_micros = ms * 1000u; }
    uint64_t micros() const { return m_micros; }

private:
    uint64_t m_micros;
    TestClock* m_previous;
};

} // namespace crt
