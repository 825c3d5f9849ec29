#pragma once
// The main loop run on the test clock for a game-level test: actions at
// given times (milliseconds since the start), and the loop ended at its end.

#include "engine/OstrelEngine.h"
#include "tests/support/Clock.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace gametest {

struct TimedActions {
    testsupport::TestClock* clock = nullptr;
    Ostrel::OstrelEngine* engine = nullptr;
    uint64_t start = 0;
    uint64_t endMs = 0;
    struct Action {
        uint64_t atMs;
        std::function<void()> run;
        bool done = false;
    };
    std::vector<Action> actions;

    uint64_t nowMs() const { return (clock->micros() - start) / 1000u; }
    // On each update: the actions that are due, and the end.
    void runDue() {
        for (Action& a : actions)
            if (!a.done && nowMs() >= a.atMs) {
                a.done = true;
                a.run();
            }
        if (nowMs() >= endMs)
            engine->quit(0);
    }
};

} // namespace gametest
