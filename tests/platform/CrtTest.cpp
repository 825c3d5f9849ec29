/*
 * Checks the random numbers against a fixed sequence and the clock functions against a settable
 * test clock, so that both run the same every time.
 */
#include "platform/crt/Random.h"
#include "platform/crt/TickCount.h"

#include <gtest/gtest.h>

TEST(CrtRandom, MatchesTheMicrosoftSequence) {
    crt::srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int v : expected)
        EXPECT_EQ(crt::rand(), v);
}

TEST(CrtRandom, StateCanBeSavedAndRestored) {
    crt::srand(12345);
    crt::rand();
    // Saved after one draw, so the restored state lies inside the sequence and not at its seed.
    const uint32_t saved = crt::randState();
    const int a = crt::rand(), b = crt::rand();
    crt::setRandState(saved);
    EXPECT_EQ(crt::rand(), a);
    EXPECT_EQ(crt::rand(), b);
}

TEST(CrtTickCount, TestClockDrivesEveryTimeSourceAndWraps) {
    crt::TestClock clock(0);
    // The clock starts at 0xFFFFFFFA; ten milliseconds later the 32-bit count reads 4, and
    // unsigned subtraction still gives 10.
    clock.setMs(0xFFFFFFFFull - 5);
    const uint32_t before = crt::getTickCount();
    crt::sleepMilliseconds(10);
    const uint32_t after = crt::getTickCount();
    EXPECT_EQ(uint32_t(after - before), 10u);
    EXPECT_LT(after, before); // wrapped
    EXPECT_EQ(crt::getPerformanceCounter(), clock.micros());
}
