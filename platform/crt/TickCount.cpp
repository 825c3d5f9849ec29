/*
 * Serves time in microseconds from the monotonic clock or, while one exists, from the newest
 * TestClock. Test clocks chain through m_previous, so they must be destroyed in reverse order of
 * construction; g_testClock has no locking.
 */
#include "platform/crt/TickCount.h"

#include <ctime>
#include <thread>

namespace crt {
namespace {
TestClock* g_testClock = nullptr;

uint64_t monotonicMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}
} // namespace

TestClock::TestClock(uint64_t startMicroseconds) : m_micros(startMicroseconds), m_previous(g_testClock) {
    g_testClock = this;
}

TestClock::~TestClock() { g_testClock = m_previous; }

uint32_t getTickCount() {
    const uint64_t us = g_testClock ? g_testClock->micros() : monotonicMicros();
    // The cast keeps the low 32 bits, so 4294967295 is followed by 0; unsigned subtraction still
    // gives the right elapsed time across that step.
    return static_cast<uint32_t>(us / 1000u);
}

uint64_t getPerformanceCounter() { return g_testClock ? g_testClock->micros() : monotonicMicros(); }

bool hasTestClock() { return g_testClock != nullptr; }

uint64_t getPerformanceFrequency() { return 1000000u; }

void sleepMilliseconds(uint32_t ms) {
    if (g_testClock) {
        g_testClock->advanceMs(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace crt
