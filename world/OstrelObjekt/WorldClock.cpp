/*
 * Gives the game's frame time from a substitute clock if one is set, else from the engine's timer,
 * or 0 without an engine.
 */
#include "world/OstrelObjekt/WorldClock.h"

#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"

namespace Ostrel {

namespace {
// Not owned: it must be reset to null before the clock it points to is destroyed.
const PerfTimer* s_clock = nullptr;
} // namespace

double worldGameDelta() {
    if (s_clock)
        return s_clock->getGameDelta();
    OstrelEngine* engine = OstrelEngine::existingInstance();
    return engine ? engine->getTimer()->getGameDelta() : 0.0;
}

void setWorldClock(const PerfTimer* clock) { s_clock = clock; }

} // namespace Ostrel
