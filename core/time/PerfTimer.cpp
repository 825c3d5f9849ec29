/*
 * Turns tick readings into real time and game time once per update, and runs the countdowns on
 * game time. Game time stands still while any bit of the pause mask is set and otherwise follows
 * real time multiplied by the user factor. Both clocks are brought up to date before the tick
 * signals go out, and the countdowns run after them.
 */
#include "core/time/PerfTimer.h"

#include "core/time/CountDown.h"
#include "platform/crt/TickCount.h"

namespace Ostrel {

namespace {
const wchar_t* const kPauseCommand = L"TIME_Pause";
const wchar_t* const kFactorCommand = L"TIME_UserTimeFaktor";

// Ticks between two readings of the 32-bit tick count, also across its wrap.
uint64_t ticksBetween(uint64_t earlier, uint64_t later) {
    // From 0xFFFFFFF0 to 0x10 the unsigned difference is 0x20, so 32 ticks.
    return uint32_t(uint32_t(later) - uint32_t(earlier));
}
} // namespace

PerfTimer::PerfTimer() : m_lastTick(readTick()), m_currentTick(m_lastTick) {
    registerCommand(new ConsoleCommand(kPauseCommand, 2,
                                       L"TIME_Pause 0/1 Pauseslot; pausiert oder aktiviert den Pauseslot"));
    registerCommand(new ConsoleCommand(kFactorCommand, 1,
                                       L"TIME_UserTimeFaktor faktor; multipliziert die echtzeit mit dem "
                                       L"faktor um die spielzeit zu berechnen"));
}

PerfTimer::~PerfTimer() {
    for (CountDown* countDown : m_countDowns)
        delete countDown;
    m_countDowns.clear();
}

uint64_t PerfTimer::readTick() const {
    return m_highResolution ? crt::getPerformanceCounter() : crt::getTickCount();
}

void PerfTimer::setHighResolution(bool on) {
    m_highResolution = on;
    m_secondsPerTick = on ? 1.0 / double(crt::getPerformanceFrequency()) : 0.001;
    // The two sources count from unrelated starts, so the old reading must go or the next update
    // would subtract one from the other.
    m_lastTick = readTick();
    m_currentTick = m_lastTick;
}

void PerfTimer::update() {
    m_currentTick = readTick();
    const double ticks =
        double(m_highResolution ? m_currentTick - m_lastTick : ticksBetween(m_lastTick, m_currentTick));
    m_realDelta = ticks * m_secondsPerTick;
    if (m_pauseMask != 0) {
        m_gameDelta = 0.0;
    } else {
        m_gameDelta = m_userTimeFactor * m_realDelta;
        m_gameTime += m_gameDelta;
    }
    m_realTime += m_realDelta;
    m_lastTick = m_currentTick;

    sigGameTick.emit(m_gameDelta);
    sigRealTick.emit(m_realDelta);

    // The size is read afresh on each round, so a countdown added by a listener is at the end of
    // the list and already runs in this pass.
    for (size_t i = 0; i < m_countDowns.size();) {
        CountDown* countDown = m_countDowns[i];
        if (countDown->m_paused) {
            ++i;
            continue;
        }
        countDown->m_remaining -= countDown->m_speed * m_gameDelta;
        // With 0.05 left, speed 2 and a step of 0.03 the rest is -0.01, and the countdown
        // finishes.
        if (0.0 >= countDown->m_remaining) {
            countDown->sigFinished.emit(*countDown);
            // A listener may have added countdowns; this one is still at i.
            m_countDowns.erase(m_countDowns.begin() + std::ptrdiff_t(i));
            delete countDown;
        } else {
            ++i;
        }
    }
}

void PerfTimer::setPause(const unsigned char& slot, const bool& on) {
    // Slots share 32 bits, so slot 33 is the same as slot 1.
    const uint32_t bit = 1u << (slot % 32u);
    const uint32_t old = m_pauseMask;
    m_pauseMask = on ? (old | bit) : (old & ~bit);
    // Taken when the clock as a whole stops or starts. Pausing slot 0 and then slot 3 emits
    // sigPauseChanged(true) for the first only; it emits false once both are cleared. Setting a
    // slot that is already set emits nothing.
    if ((old == 0) != (m_pauseMask == 0)) {
        sigPauseSlotChanged.emit(slot, m_pauseMask == 0);
        sigPauseChanged.emit(old == 0);
    } else if (old != m_pauseMask) {
        sigPauseSlotChanged.emit(slot, false);
    }
}

void PerfTimer::addCountDown(CountDown* countDown) {
    // The clock deletes each entry, so a countdown must come from new and be added only once.
    if (countDown != nullptr)
        m_countDowns.push_back(countDown);
}

void PerfTimer::handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) {
    if (command.isNamed(kPauseCommand)) {
        // The state comes before the slot: "TIME_Pause 1 3" pauses slot 3.
        const bool on = line.getArgInt(0) != 0;
        const unsigned char slot = static_cast<unsigned char>(line.getArgInt(1));
        setPause(slot, on);
        line.m_reply.clear();
    } else if (command.isNamed(kFactorCommand)) {
        m_userTimeFactor = line.getArgDouble(0);
        line.m_reply.clear();
    }
}

} // namespace Ostrel
