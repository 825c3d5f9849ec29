/*
 * Hands the mini-games their draws from the shared crt generator; the one-time seeding marks
 * itself done only when a tick source is given.
 */
#include "minigames/MinispielRandom.h"

#include "platform/crt/Random.h"

namespace Solitaire {

int minispielRandom() {
    return crt::rand();
}

double minispielRandomUnit() {
    return double(crt::rand()) / double(crt::kRandMax);
}

void seedMinispielRandomOnce(TickSource ticks) {
    static bool seeded = false;
    if (seeded || !ticks)
        return;
    seeded = true;
    crt::srand(ticks());
}

void seedMinispielRandom(uint32_t seed) {
    crt::srand(seed);
}

} // namespace Solitaire
