#pragma once
// The game clock. Each update measures the real frame time on the millisecond
// tick count (or, with the high-resolution flag, which nothing in the game
// sets, on the performance counter); the game frame time is that times the user time factor, and 0
// while any of the 32 pause slots is set.

#include "core/ConsoleCommand.h"
#include "core/Sigslot.h"

#include <cstdint>
#include <vector>

namespace Ostrel {

class CountDown;

class PerfTimer : public ConsoleCommandReceiver {
public:
    PerfTimer();
    ~PerfTimer() override;
    PerfTimer(const PerfTimer&) = delete;
    PerfTimer& operator=(const PerfTimer&) = delete;

    // One tick: measure, emit sigGameTick then sigRealTick, run the countdowns.
    void update();
    // Sets or clears the slot (slot modulo 32).
    void setPause(const unsigned char& slot, const bool& on);

    // References to the live values; callers may keep them.
    const double& getGameDelta() const { return m_gameDelta; }
    const double& getRealDelta() const { return m_realDelta; }
    const double& getGameTime() const { return m_gameTime; }
    const double& getRealTime() const { return m_realTime; }
    const double& getUserTimeFactor() const { return m_userTimeFactor; }
    const uint32_t& getPauseMask() const { return m_pauseMask; }

    // Takes ownership; the countdown runs on game time from the next update.
    void addCountDown(CountDown* countDown);
    size_t getCountDownCount() const { return m_countDowns.size(); }

    bool isHighResolution() const { return m_highResolution; }
    // Switches the source; the next update measures from now.
    void setHighResolution(bool on);

    void handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;

    sigslot::signal1<const double&> sigRealTick;
    sigslot::signal1<const double&> sigGameTick;
    // True when the clock has just become paused, false when it has just resumed.
    sigslot::signal1<const bool&> sigPauseChanged;
    // The slot as passed, and whether no pause slot remains set.
    sigslot::signal2<const unsigned char&, const bool&> sigPauseSlotChanged;

private:
    uint64_t readTick() const;

    bool m_highResolution = false;
    double m_gameTime = 0.0;
    double m_realTime = 0.0;
    double m_gameDelta = 0.0;
    double m_realDelta = 0.0;
    double m_secondsPerTick = 0.001;
    double m_userTimeFactor = 1.0;
    uint32_t m_pauseMask = 0;
    uint64_t m_lastTick = 0;
    uint64_t m_currentTick = 0;
    std::vector<CountDown*> m_countDowns;
};

} // namespace Ostrel
