#pragma once
// The test clock: while one lives, every time source of the program reads it
// and sleeping advances it instead of blocking, so tests never wait.

#include "platform/crt/TickCount.h"

#include <cstdint>

namespace testsupport {

using TestClock = crt::TestClock;

// Calls step once per frame of frameMs for the given number of frames,
// advancing the clock before each call.
template <class Step>
void runFrames(TestClock& clock, int frames, uint32_t frameMs, Step&& step) {
    for (int i = 0; i < frames; ++i) {
        clock.advanceMs(frameMs);
        step();
    }
}

} // namespace testsupport
