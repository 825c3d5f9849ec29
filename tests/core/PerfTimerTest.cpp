/*
 * Drives PerfTimer, its countdowns, MeasureTime and Measures with a crt::TestClock that moves only
 * when told to, so exact durations can be expected. The test clock is created before the objects
 * that read it, because they take their starting point on construction. Each PerfTimer update
 * turns the time since the last one into a real and a game delta and emits the tick signals, which
 * ClockListener records. Console commands reach the timer through the global command bus, without
 * a reference to it.
 */
#include "core/time/PerfTimer.h"
#include "core/ConsoleCommand.h"
#include "core/time/CountDown.h"
#include "core/time/MeasureTime.h"
#include "core/time/Measures.h"
#include "platform/crt/TickCount.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Ostrel;

namespace {

struct ClockListener : public sigslot::has_slots {
    // Holds the names of the clock signals in order of arrival, which the separate value lists
    // below cannot show.
    std::vector<std::string> order;
    std::vector<double> gameTicks, realTicks;
    std::vector<bool> pauseChanges;
    std::vector<std::pair<int, bool>> slotChanges;
    // These pointers are only compared, not dereferenced, so they may outlive the countdowns they
    // name.
    std::vector<CountDown*> finished;

    // Connects the four clock signals only; the countdown handlers are connected by the test that
    // needs them.
    explicit ClockListener(PerfTimer& t) {
        t.sigGameTick.connect(this, &ClockListener::onGame);
        t.sigRealTick.connect(this, &ClockListener::onReal);
        t.sigPauseChanged.connect(this, &ClockListener::onPause);
        t.sigPauseSlotChanged.connect(this, &ClockListener::onSlot);
    }
    void onGame(const double& d) {
        order.push_back("game");
        gameTicks.push_back(d);
    }
    void onReal(const double& d) {
        order.push_back("real");
        realTicks.push_back(d);
    }
    void onPause(const bool& paused) {
        order.push_back("pause");
        pauseChanges.push_back(paused);
    }
    void onSlot(const unsigned char& slot, const bool& noneLeft) {
        order.push_back("slot");
        slotChanges.emplace_back(slot, noneLeft);
    }
    void onFinished(CountDown& c) { finished.push_back(&c); }
    void onOther(CountDown& c) { others.push_back(&c); }
    std::vector<CountDown*> others;
};

// Sends a typed line over the bus and returns the reply that the handler left in it. The tests
// expect an empty reply from a command that was carried out and the help text when an argument is
// missing.
std::wstring run(const std::wstring& text) {
    TypedConsoleCommand line(text);
    ConsoleCommandBus::getInstance().execute(line);
    return line.m_reply;
}

} // namespace

TEST(PerfTimer, TicksMeasureRealAndGameTime) {
    // The start value is in microseconds. As it is not zero, a first delta of 0.016 shows that
    // time counts from the timer's construction.
    crt::TestClock clock(5'000'000);
    PerfTimer timer;
    ClockListener l(timer);
    // Held as references and read again after later updates, so the getters must refer to the
    // timer's own values and not to copies.
    const double& gameDelta = timer.getGameDelta();
    const double& realTime = timer.getRealTime();

    clock.advanceMs(16);
    timer.update();
    EXPECT_DOUBLE_EQ(timer.getRealDelta(), 0.016);
    EXPECT_DOUBLE_EQ(gameDelta, 0.016);
    EXPECT_EQ(l.order, (std::vector<std::string>{"game", "real"}));

    // Two updates in the same millisecond: zero deltas, signals still emitted.
    timer.update();
    EXPECT_EQ(timer.getRealDelta(), 0.0);
    EXPECT_EQ(gameDelta, 0.0);
    EXPECT_EQ(l.gameTicks.size(), 2u);
    EXPECT_EQ(l.realTicks.size(), 2u);

    // Sub-millisecond time is not seen until a whole tick has passed.
    clock.advanceUs(600);
    // The clock stands at 16.6 ms after the start, still tick 16; the next 600 us bring it to 17.2
    // ms, tick 17, which gives a delta of one whole millisecond.
    timer.update();
    EXPECT_EQ(timer.getRealDelta(), 0.0);
    clock.advanceUs(600);
    timer.update();
    EXPECT_DOUBLE_EQ(timer.getRealDelta(), 0.001);
    EXPECT_DOUBLE_EQ(realTime, 0.017);
    EXPECT_DOUBLE_EQ(timer.getGameTime(), 0.017);
}

TEST(PerfTimer, PauseFreezesGameTimeOnly) {
    crt::TestClock clock;
    PerfTimer timer;
    clock.advanceMs(10);
    timer.update();
    timer.setPause(1, true);
    clock.advanceMs(40);
    timer.update();
    EXPECT_EQ(timer.getGameDelta(), 0.0);
    EXPECT_DOUBLE_EQ(timer.getGameTime(), 0.010);
    EXPECT_DOUBLE_EQ(timer.getRealDelta(), 0.040);
    EXPECT_DOUBLE_EQ(timer.getRealTime(), 0.050);
    // The 40 ms spent in pause are not made up afterwards: game time goes on from 10 ms to 15 ms.
    timer.setPause(1, false);
    clock.advanceMs(5);
    timer.update();
    EXPECT_DOUBLE_EQ(timer.getGameTime(), 0.015);
}

TEST(PerfTimer, UserTimeFactor) {
    crt::TestClock clock;
    PerfTimer timer;
    ClockListener l(timer);
    EXPECT_EQ(run(L"TIME_UserTimeFaktor 2"), L"");
    EXPECT_EQ(timer.getUserTimeFactor(), 2.0);
    clock.advanceMs(20);
    timer.update();
    // 20 ms of real time times the factor 2 gives 40 ms of game time; the real delta is not
    // scaled.
    EXPECT_DOUBLE_EQ(timer.getGameDelta(), 0.040);
    EXPECT_DOUBLE_EQ(timer.getRealDelta(), 0.020);
    // Zero freezes game time without any pause signal.
    run(L"time_usertimefaktor 0");
    clock.advanceMs(20);
    timer.update();
    EXPECT_EQ(timer.getGameDelta(), 0.0);
    EXPECT_DOUBLE_EQ(timer.getGameTime(), 0.040);
    EXPECT_TRUE(l.pauseChanges.empty());
    EXPECT_TRUE(l.slotChanges.empty());
    // Unreadable text reads 0; a missing argument answers with the help text.
    run(L"TIME_UserTimeFaktor 1.5");
    EXPECT_EQ(timer.getUserTimeFactor(), 1.5);
    EXPECT_EQ(run(L"TIME_UserTimeFaktor"), L"TIME_UserTimeFaktor faktor; multipliziert die echtzeit mit dem "
                                           L"faktor um die spielzeit zu berechnen");
    EXPECT_EQ(timer.getUserTimeFactor(), 1.5);
}

TEST(PerfTimer, PauseSlotSignals) {
    crt::TestClock clock;
    PerfTimer timer;
    ClockListener l(timer);
    using Slot = std::pair<int, bool>;

    timer.setPause(3, true);
    EXPECT_EQ(l.slotChanges, (std::vector<Slot>{{3, false}}));
    EXPECT_EQ(l.pauseChanges, (std::vector<bool>{true}));
    // The slot signal comes before the pause signal. Its flag tells whether no slot is left set,
    // so it is false here.
    EXPECT_EQ(l.order, (std::vector<std::string>{"slot", "pause"}));
    timer.setPause(5, true);
    timer.setPause(5, false);
    // Clearing slot 5 reports false because slot 3 is still set, and the overall pause state does
    // not change.
    EXPECT_EQ(l.slotChanges, (std::vector<Slot>{{3, false}, {5, false}, {5, false}}));
    EXPECT_EQ(l.pauseChanges.size(), 1u);
    // Setting a set slot or clearing a clear one emits nothing.
    timer.setPause(3, true);
    timer.setPause(9, false);
    EXPECT_EQ(l.slotChanges.size(), 3u);
    timer.setPause(3, false);
    // Slot 3 was the last one set, so the flag is true and the pause signal reports the end of the
    // pause.
    EXPECT_EQ(l.slotChanges.back(), (Slot{3, true}));
    EXPECT_EQ(l.pauseChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(timer.getPauseMask(), 0u);

    // Slot 33 is bit 1, reported as 33.
    timer.setPause(33, true);
    EXPECT_EQ(timer.getPauseMask(), 2u);
    EXPECT_EQ(l.slotChanges.back(), (Slot{33, false}));
    // Slots 1 and 33 share bit 1, so clearing slot 1 ends the pause set through 33; the signal
    // carries the number given in this call.
    timer.setPause(1, false);
    EXPECT_EQ(timer.getPauseMask(), 0u);
    EXPECT_EQ(l.slotChanges.back(), (Slot{1, true}));
}

TEST(PerfTimer, PauseCommand) {
    crt::TestClock clock;
    PerfTimer timer;
    const std::wstring help = L"TIME_Pause 0/1 Pauseslot; pausiert oder aktiviert den Pauseslot";
    EXPECT_EQ(run(L"TIME_Pause 1"), help);
    EXPECT_EQ(timer.getPauseMask(), 0u);
    EXPECT_EQ(run(L"TIME_Pause 1 7"), L"");
    EXPECT_EQ(timer.getPauseMask(), 1u << 7);
    EXPECT_EQ(run(L"time_pause 0 7"), L"");
    EXPECT_EQ(timer.getPauseMask(), 0u);
    // The slot is cut to 8 bits, then taken modulo 32: 263 -> 7.
    run(L"TIME_PAUSE 5 263");
    // 263 is 256 + 7, and a first argument of 5 switches the slot on just as 1 does.
    EXPECT_EQ(timer.getPauseMask(), 1u << 7);
}

TEST(PerfTimer, CountDownsRunOnGameTime) {
    crt::TestClock clock;
    PerfTimer timer;
    ClockListener l(timer);
    // Game deltas are whole ticks times 0.001; twice one delta is exact in binary.
    const double step = 15 * 0.001;
    auto* exact = new CountDown(2 * step);
    // At speed 2 the first 15 ms take off the full 30 ms, so this one ends an update earlier than
    // exact.
    auto* fast = new CountDown(2 * step, 2.0);
    auto* paused = new CountDown(0.001);
    // With only 1 ms to run it would end in the first update, but its own pause flag holds it
    // back.
    paused->m_paused = true;
    auto* later = new CountDown(1.0);
    // The timer owns the countdowns once they are added, so the test does not delete them.
    for (CountDown* c : {exact, fast, paused, later}) {
        c->sigFinished.connect(&l, &ClockListener::onFinished);
        c->sigPaused.connect(&l, &ClockListener::onOther);
        c->sigResumed.connect(&l, &ClockListener::onOther);
        timer.addCountDown(c);
    }
    clock.advanceMs(15);
    timer.update();
    EXPECT_EQ(l.finished, (std::vector<CountDown*>{fast}));
    // A finished countdown leaves the timer, so three of the four remain.
    EXPECT_EQ(timer.getCountDownCount(), 3u);
    // Game time stands still while paused, so do the countdowns.
    timer.setPause(0, true);
    clock.advanceMs(100);
    timer.update();
    EXPECT_EQ(timer.getCountDownCount(), 3u);
    timer.setPause(0, false);
    // Reaching exactly 0 finishes in that update.
    clock.advanceMs(15);
    timer.update();
    EXPECT_EQ(l.finished, (std::vector<CountDown*>{fast, exact}));
    EXPECT_EQ(timer.getCountDownCount(), 2u);
    EXPECT_TRUE(l.others.empty()) << "the clock emits only the finished signal";
    // The rest are deleted with the clock (checked by the leak sanitizer).
}

TEST(PerfTimer, TickCountWrapGivesTheTrueDelta) {
    // The clock starts at tick 0xFFFFFFFA. After 16 ms the 32-bit count has wrapped round to 10,
    // and the unsigned difference 10 - 0xFFFFFFFA is 16 again.
    crt::TestClock clock((uint64_t(0xFFFFFFFFu) - 5u) * 1000u);
    PerfTimer timer;
    clock.advanceMs(16);
    timer.update();
    EXPECT_DOUBLE_EQ(timer.getRealDelta(), 0.016);
    EXPECT_DOUBLE_EQ(timer.getGameTime(), 0.016);
}

TEST(MeasureTime, ElapsedRestartsEachCall) {
    crt::TestClock clock(1000);
    MeasureTime watch;
    clock.advanceMs(250);
    EXPECT_DOUBLE_EQ(watch.elapsed(), 0.25);
    // The call before has moved the starting point to now, so nothing has elapsed.
    EXPECT_EQ(watch.elapsed(), 0.0);
    clock.advanceMs(3);
    EXPECT_DOUBLE_EQ(watch.elapsed(), 0.003);
}

TEST(PerfTimer, HighResolutionFlagPicksTheCounter) {
    crt::TestClock clock(1'000'000);
    PerfTimer timer;
    MeasureTime watch;
    EXPECT_FALSE(timer.isHighResolution()) << "the game never sets it";
    EXPECT_FALSE(watch.isHighResolution());
    // On the tick count a quarter millisecond is no time at all...
    clock.advanceUs(250);
    timer.update();
    EXPECT_EQ(timer.getRealDelta(), 0.0);
    EXPECT_EQ(watch.elapsed(), 0.0);
    // ...on the counter it is measured to the microsecond.
    timer.setHighResolution(true);
    watch.setHighResolution(true);
    clock.advanceUs(250);
    timer.update();
    EXPECT_DOUBLE_EQ(timer.getRealDelta(), 0.00025);
    EXPECT_DOUBLE_EQ(watch.elapsed(), 0.00025);
    // Far beyond the 32-bit range of microseconds.
    clock.advanceUs(uint64_t(5000) * 1000 * 1000);
    // 5000 s are 5,000,000,000 us; a difference cut to 32 bits would come out as about 705 s.
    timer.update();
    EXPECT_DOUBLE_EQ(timer.getRealDelta(), 5000.0);
    timer.setHighResolution(false);
    clock.advanceMs(7);
    timer.update();
    EXPECT_DOUBLE_EQ(timer.getRealDelta(), 0.007);
}

TEST(Measures, ManagerAnswersItselfWhileSwitchedOff) {
    MeasureManager& manager = MeasureManager::getInstance();
    EXPECT_EQ(&manager, &MeasureManager::getInstance());
    EXPECT_EQ(manager.getName(), L"MeasureManager");
    EXPECT_FALSE(MeasureManager::isMeasuring());
    for (const wchar_t* path : {L"UpdateLoop", L"RenderLoop", L"", L"a.b.c"}) {
        // Every path, even an empty one, yields the manager itself, so callers get a usable object
        // and not null while measuring is off.
        EXPECT_EQ(manager.find(path, true), &manager);
        EXPECT_EQ(manager.find(path, false), &manager);
        EXPECT_EQ(manager.reset(path), &manager);
    }
    std::vector<Measures*> list;
    manager.collect(list, 5, true);
    EXPECT_TRUE(list.empty());
    manager.update(2);
}

TEST(Measures, NestedSectionsCountOnce) {
    crt::TestClock clock;
    Measures m(L"section");
    m.start();
    clock.advanceMs(10);
    // The inner start only deepens the nesting. Time runs from the outermost start to the
    // outermost stop: 10 + 20 + 5 = 35 ms.
    m.start();
    clock.advanceMs(20);
    m.stop();
    // One start is still open, so no section has been counted yet.
    EXPECT_EQ(m.getCount(), 0u);
    clock.advanceMs(5);
    m.stop();
    EXPECT_EQ(m.getCount(), 1u);
    EXPECT_DOUBLE_EQ(m.getTotal(), 0.035);
    m.start();
    clock.advanceMs(1);
    m.stop();
    EXPECT_EQ(m.getCount(), 2u);
    EXPECT_DOUBLE_EQ(m.getTotal(), 0.036);
    // An unpaired stop does not wrap the depth: the next pair still counts.
    m.stop();
    m.start();
    m.stop();
    // Had the extra stop pushed the depth below zero, the next start would not have been an
    // outermost one and the count would have stayed at 2. A section of no duration counts too.
    EXPECT_EQ(m.getCount(), 3u);
}
