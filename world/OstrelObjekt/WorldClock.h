#pragma once
// The game clock the world's objects advance by: the engine's, or one the
// developers' viewer or a test sets in its place.

namespace Ostrel {

class PerfTimer;

// The clock's frame time of its last update in seconds (0 while the game is
// paused, and without any clock).
double worldGameDelta();
// A clock used in place of the engine's; null returns to the engine's.
void setWorldClock(const PerfTimer* clock);

} // namespace Ostrel
