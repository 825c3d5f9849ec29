#include "core/ConsoleCommand.h"
#include "engine/OstrelEngine.h"
#include "engine/display/MainWindow.h"
#include "engine/OstrelEngineLoop.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/Window.h"
#include "tests/engine/EngineTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;

TEST(LoopRules, AccumulatorKeepsAtMostHalf) {
    const double step = 1.0 / 60.0;
    EXPECT_DOUBLE_EQ(drainAccumulator(step, step), 0.0);
    EXPECT_DOUBLE_EQ(drainAccumulator(1.5 * step, step), 0.5 * step);
    // After a stall of 100 ms only half is kept, not 100 ms minus one step.
    EXPECT_DOUBLE_EQ(drainAccumulator(0.1, step), 0.05);
    EXPECT_DOUBLE_EQ(drainAccumulator(0.0, step), 0.0);
    EXPECT_EQ(millisecondsUntilDue(1.0 / 600.0, 0.0), 1);
    EXPECT_EQ(millisecondsUntilDue(0.025, 0.0), 25);
    EXPECT_EQ(millisecondsUntilDue(0.025, 0.0305), -5);
    EXPECT_EQ(millisecondsUntilDue(1e12, 0.0), 2147483647);
}

// Counts the phases of the running loop; a test decides when it ends.
struct Phases : sigslot::has_slots {
    std::vector<char> order;
    int frames = 0, updates = 0, renders = 0, exits = 0;
    uint32_t exitCode = 12345;
    bool runningInside = false;
    std::function<void()> onFrameHook, onUpdateHook;

    void connect(OstrelEngine* e) {
        e->sigFrameTick.connect(this, &Phases::frame);
        e->sigBeforeUpdate.connect(this, &Phases::beforeUpdate);
        e->sigUpdatePhase.connect(this, &Phases::update);
        e->sigAfterUpdate.connect(this, &Phases::afterUpdate);
        e->sigBeforeRender.connect(this, &Phases::beforeRender);
        e->sigRenderPhase.connect(this, &Phases::render);
        e->sigAfterRender.connect(this, &Phases::afterRender);
        e->sigExit.connect(this, &Phases::exit);
    }
    void frame() {
        ++frames;
        order.push_back('F');
        runningInside = OstrelEngine::getInstance()->isRunning();
        if (onFrameHook)
            onFrameHook();
    }
    void beforeUpdate() { order.push_back('u'); }
    void update() {
        ++updates;
        order.push_back('U');
        if (onUpdateHook)
            onUpdateHook();
    }
    void afterUpdate() { order.push_back('v'); }
    void beforeRender() { order.push_back('r'); }
    void render() {
        ++renders;
        order.push_back('R');
    }
    void afterRender() { order.push_back('s'); }
    void exit(const uint32_t& code) {
        ++exits;
        exitCode = code;
    }
};

// The engine is one per process: each test starts from the rates and run
// state it had when first started and leaves them so, so the suite's tests
// run in one process in any order.
class MainLoopTest : public ::testing::Test {
protected:
    struct Started {
        double updateStep = 0.0, renderStep = 0.0;
    };
    static const Started& started(OstrelEngine* e) {
        static const Started s{e->getUpdateStep(), e->getRenderStep()};
        return s;
    }

    void SetUp() override {
        engine = enginetest::startEngine();
        ASSERT_NE(engine, nullptr);
        started(engine);
        win32::resetMessageQueue();
        phases.connect(engine);
    }
    void TearDown() override {
        if (!engine)
            return;
        const Started& s = started(engine);
        engine->setUpdateRate(1.0 / s.updateStep);
        engine->setRenderRate(1.0 / s.renderStep);
        engine->setRunState(0);
        win32::resetMessageQueue();
    }
    crt::TestClock clock{5000000};
    OstrelEngine* engine = nullptr;
    Phases phases;
};

TEST_F(MainLoopTest, RunsTheRatesOnTheClock) {
    engine->setUpdateRate(60.0);
    engine->setRenderRate(60.0);
    const uint64_t start = clock.micros();
    phases.onFrameHook = [&] {
        if (clock.micros() - start >= 1000000)
            engine->quit(7);
    };
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(engine->run(), 7);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_TRUE(phases.runningInside);
    EXPECT_EQ(phases.exits, 1);
    EXPECT_EQ(phases.exitCode, 7u);
    // One second: 60 steps each (the millisecond clock loses a little), and
    // frame ticks at up to 600 per second.
    EXPECT_GE(phases.updates, 55);
    EXPECT_LE(phases.updates, 61);
    EXPECT_GE(phases.renders, 55);
    EXPECT_LE(phases.renders, 61);
    EXPECT_GE(phases.frames, 400);
    EXPECT_LE(phases.frames, 601);
    // Each step is wrapped by its before and after signals, within a frame tick.
    const std::string order(phases.order.begin(), phases.order.end());
    EXPECT_EQ(order.find("uU"), order.find('u'));
    EXPECT_NE(order.find("FuUvrRs"), std::string::npos);
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == 'u' || order[i] == 'r') {
            EXPECT_TRUE(order[i - 1] == 'F' || order[i - 1] == 'v') << i;
        }
    }
}

// A render handler that finds nothing to draw.
struct Resting : sigslot::has_slots {
    OstrelEngine* engine = nullptr;
    void render() { engine->setResting(true); }
};

TEST_F(MainLoopTest, ARestingLoopWaitsForTheNextMessageAndStillSteps) {
    engine->setUpdateRate(60.0);
    engine->setRenderRate(60.0);
    Resting resting;
    resting.engine = engine;
    engine->sigRenderPhase.connect(&resting, &Resting::render);
    const uint64_t start = clock.micros();
    int framesBeforeMessage = 0;
    uint64_t postedAt = 0, nextFrameAt = 0;
    uint64_t messagesBefore = 0;
    phases.onFrameHook = [&] {
        const uint64_t t = clock.micros() - start;
        if (postedAt && !nextFrameAt)
            nextFrameAt = t;
        if (!postedAt && t >= 2'000'000) {
            messagesBefore = engine->getMessageCount();
            PostMessageW(engine->getMainWindow()->getHandle(), WM_USER + 7, 0, 0);
            postedAt = t;
        } else if (!postedAt && t >= 500'000) {
            ++framesBeforeMessage; // at rest since the first render step
        }
        if (nextFrameAt && t >= nextFrameAt + 50'000)
            engine->quit(0);
    };
    EXPECT_EQ(engine->run(), 0);
    engine->sigRenderPhase.disconnect(&resting);
    // A second and a half at rest: a step every 100 ms, not 600 frame ticks
    // a second, and each of them steps the logic.
    EXPECT_GE(framesBeforeMessage, 13);
    EXPECT_LE(framesBeforeMessage, 16);
    EXPECT_GE(phases.updates, framesBeforeMessage);
    // The message ends the rest at once: the next frame tick follows within
    // a few frame steps, not after the longest sleep.
    EXPECT_EQ(engine->getMessageCount(), messagesBefore + 1);
    ASSERT_GT(nextFrameAt, 0u);
    EXPECT_LE(nextFrameAt - postedAt, 5'000u);
}

// A loop that rests between steps (only the screen's own motion goes on)
// still runs every update and render step on time, ticks about once per
// step instead of at the frame step, and takes a message at once.
TEST_F(MainLoopTest, ALoopRestingBetweenStepsKeepsItsStepsAndWakesForMessages) {
    engine->setUpdateRate(60.0);
    engine->setRenderRate(60.0);
    struct BetweenSteps : sigslot::has_slots {
        OstrelEngine* engine = nullptr;
        void render() { engine->setRestingBetweenSteps(true); }
    } between;
    between.engine = engine;
    engine->sigRenderPhase.connect(&between, &BetweenSteps::render);
    const uint64_t start = clock.micros();
    int updatesInSecond = 0, rendersInSecond = 0, framesInSecond = 0;
    uint64_t postedAt = 0, takenAt = 0, messagesBefore = 0;
    phases.onFrameHook = [&] {
        const uint64_t t = clock.micros() - start;
        if (t >= 500'000 && t < 1'500'000)
            ++framesInSecond;
        if (postedAt && !takenAt && engine->getMessageCount() != messagesBefore)
            takenAt = t;
        if (!postedAt && t >= 1'500'000) {
            messagesBefore = engine->getMessageCount();
            PostMessageW(engine->getMainWindow()->getHandle(), WM_USER + 8, 0, 0);
            postedAt = t;
        }
        if (takenAt && t >= takenAt + 50'000)
            engine->quit(0);
    };
    phases.onUpdateHook = [&] {
        const uint64_t t = clock.micros() - start;
        if (t >= 500'000 && t < 1'500'000)
            ++updatesInSecond;
    };
    struct RenderCount : sigslot::has_slots {
        std::function<void()> hook;
        void render() { hook(); }
    } renderCount;
    renderCount.hook = [&] {
        const uint64_t t = clock.micros() - start;
        if (t >= 500'000 && t < 1'500'000)
            ++rendersInSecond;
    };
    engine->sigRenderPhase.connect(&renderCount, &RenderCount::render);
    EXPECT_EQ(engine->run(), 0);
    engine->sigRenderPhase.disconnect(&between);
    engine->sigRenderPhase.disconnect(&renderCount);
    EXPECT_GE(updatesInSecond, 55);
    EXPECT_LE(updatesInSecond, 61);
    EXPECT_GE(rendersInSecond, 55);
    EXPECT_LE(rendersInSecond, 61);
    // A tick for each step and a catch-up tick now and then, not 600.
    EXPECT_LE(framesInSecond, 130);
    ASSERT_GT(takenAt, 0u);
    EXPECT_LE(takenAt - postedAt, 5'000u) << "the message waited for the next step";
}

// With a stride of three the loop sleeps through two steps of every three:
// it wakes, updates and renders about twenty times a second instead of
// sixty, each update over the time of three steps, and a message brings
// every step back at once.
TEST_F(MainLoopTest, ALoopRestingWithAStrideRunsOneStepOfEachStrideInOnePass) {
    engine->setUpdateRate(60.0);
    engine->setRenderRate(60.0);
    struct Stride : sigslot::has_slots {
        OstrelEngine* engine = nullptr;
        bool slow = true;
        void render() {
            engine->setRestingBetweenSteps(true);
            engine->setRestingStride(slow ? 3 : 1);
        }
    } stride;
    stride.engine = engine;
    engine->sigRenderPhase.connect(&stride, &Stride::render);
    const uint64_t start = clock.micros();
    struct Count {
        int updates = 0, renders = 0, frames = 0;
    } slow, full;
    auto in = [&](uint64_t t) -> Count* {
        if (t >= 500'000 && t < 1'500'000)
            return &slow;
        if (t >= 2'000'000 && t < 3'000'000)
            return &full;
        return nullptr;
    };
    uint64_t postedAt = 0, takenAt = 0, messagesBefore = 0, lastUpdate = 0, longestUpdateGap = 0;
    phases.onFrameHook = [&] {
        const uint64_t t = clock.micros() - start;
        if (Count* c = in(t))
            ++c->frames;
        if (!postedAt && t >= 1'500'000) {
            // From here on the screen moves at the full rate again.
            stride.slow = false;
            messagesBefore = engine->getMessageCount();
            PostMessageW(engine->getMainWindow()->getHandle(), WM_USER + 8, 0, 0);
            postedAt = t;
        }
        if (postedAt && !takenAt && engine->getMessageCount() != messagesBefore)
            takenAt = t;
        if (t >= 3'000'000)
            engine->quit(0);
    };
    phases.onUpdateHook = [&] {
        const uint64_t t = clock.micros() - start;
        if (Count* c = in(t)) {
            ++c->updates;
            if (c == &slow && lastUpdate)
                longestUpdateGap = std::max(longestUpdateGap, t - lastUpdate);
        }
        lastUpdate = t;
    };
    struct RenderCount : sigslot::has_slots {
        std::function<void()> hook;
        void render() { hook(); }
    } renderCount;
    renderCount.hook = [&] {
        if (Count* c = in(clock.micros() - start))
            ++c->renders;
    };
    engine->sigRenderPhase.connect(&renderCount, &RenderCount::render);
    EXPECT_EQ(engine->run(), 0);
    engine->sigRenderPhase.disconnect(&stride);
    engine->sigRenderPhase.disconnect(&renderCount);
    EXPECT_GE(slow.updates, 18);
    EXPECT_LE(slow.updates, 21);
    EXPECT_GE(slow.renders, 18);
    EXPECT_LE(slow.renders, 21);
    // One pass a step: no catch-up pass after each sleep.
    EXPECT_LE(slow.frames, 23);
    EXPECT_LE(longestUpdateGap, 52'000u);
    ASSERT_GT(takenAt, 0u);
    EXPECT_LE(takenAt - postedAt, 5'000u) << "the message waited for the next step";
    EXPECT_GE(full.updates, 55);
    EXPECT_GE(full.renders, 55);
}

TEST_F(MainLoopTest, DefaultStepsAndRefusedRates) {
    EXPECT_DOUBLE_EQ(engine->getFrameStep(), 1.0 / 600.0);
    EXPECT_DOUBLE_EQ(engine->getUpdateStep(), 1.0 / 600.0);
    EXPECT_DOUBLE_EQ(engine->getRenderStep(), 1.0 / 40.0);
    engine->setUpdateRate(0.0);
    engine->setRenderRate(-5.0);
    EXPECT_DOUBLE_EQ(engine->getUpdateStep(), 1.0 / 600.0);
    EXPECT_DOUBLE_EQ(engine->getRenderStep(), 1.0 / 40.0);
    engine->setRenderRate(60.0);
    EXPECT_DOUBLE_EQ(engine->getRenderStep(), 1.0 / 60.0);
}

TEST_F(MainLoopTest, AStallIsNotReplayed) {
    engine->setUpdateRate(60.0);
    engine->setRenderRate(60.0);
    const uint64_t start = clock.micros();
    uint64_t stallAt = 0;
    int updatesAtStall = 0;
    int catchUp = -1;
    phases.onUpdateHook = [&] {
        if (!stallAt && clock.micros() - start >= 500000) {
            clock.advanceMs(100); // the handler takes 100 ms
            stallAt = clock.micros();
            updatesAtStall = phases.updates;
        }
    };
    phases.onFrameHook = [&] {
        // Updates that ran before the clock moved on again are the catch-up.
        if (stallAt && catchUp < 0 && clock.micros() > stallAt)
            catchUp = phases.updates - updatesAtStall;
        if (stallAt && clock.micros() - stallAt >= 200000)
            engine->quit(0);
    };
    EXPECT_EQ(engine->run(), 0);
    ASSERT_GT(stallAt, 0u);
    // Six steps of 100 ms are not replayed: a handful of catch-up steps.
    EXPECT_GE(catchUp, 1);
    EXPECT_LE(catchUp, 4);
}

TEST_F(MainLoopTest, QuitMessageEndsThePassWithItsCode) {
    phases.onFrameHook = [&] {
        if (phases.frames == 3)
            PostQuitMessage(5);
    };
    EXPECT_EQ(engine->run(), 5);
    EXPECT_EQ(phases.frames, 3);
    EXPECT_EQ(phases.exitCode, 5u);
}

TEST_F(MainLoopTest, QuitTwiceKeepsTheLastCode) {
    phases.onFrameHook = [&] {
        engine->quit(1);
        engine->quit(2);
    };
    EXPECT_EQ(engine->run(), 2);
    EXPECT_EQ(phases.frames, 1);
}

TEST_F(MainLoopTest, QuitBeforeTheLoopReturnsAtOnce) {
    engine->quit(3);
    engine->quit(4); // still asked for
    EXPECT_EQ(engine->run(), -1);
    EXPECT_EQ(phases.frames, 0);
    EXPECT_EQ(phases.exits, 0);
}

TEST_F(MainLoopTest, ExitCommand) {
    TypedConsoleCommand noArg(L"E_Exit");
    ConsoleCommandBus::getInstance().execute(noArg);
    EXPECT_EQ(noArg.m_reply, L"E_Exit 1; um Anwendung zu beenden");
    TypedConsoleCommand zero(L"e_exit 0");
    ConsoleCommandBus::getInstance().execute(zero);
    EXPECT_EQ(zero.m_reply, L" still running!");
    EXPECT_EQ(engine->getRunState(), 0);

    phases.onFrameHook = [&] {
        if (phases.frames == 10) {
            engine->quit(9);
            TypedConsoleCommand line(L"E_Exit 1");
            ConsoleCommandBus::getInstance().execute(line);
        }
    };
    EXPECT_EQ(engine->run(), 0);
    EXPECT_EQ(phases.frames, 10);

    // Typed before the loop runs, it makes the next run return at once.
    TypedConsoleCommand early(L"E_Exit 1");
    ConsoleCommandBus::getInstance().execute(early);
    EXPECT_EQ(engine->run(), -1);
}

TEST_F(MainLoopTest, StartedOnceAndCommandLineRefusedAfterwards) {
    EXPECT_TRUE(engine->isInitialised());
    EXPECT_TRUE(engine->init());
    EXPECT_FALSE(engine->parseCommandLine("-DEBUG 1"));
    EXPECT_FALSE(engine->isDebug());
}

} // namespace
