#pragma once
// The deal generator as the mini-games use it (draws of 0 .. 32767). It is
// seeded once when the program starts, so every run picks other alternatives
// and other layouts; tests give the seed themselves.

#include <cstdint>

namespace Solitaire {

using TickSource = uint32_t (*)();

// One draw, 0 .. 32767.
int minispielRandom();
// A draw as a fraction 0 .. 1 (r / 32767).
double minispielRandomUnit();
// Seeds the generator from the tick source; only the first call of a run seeds.
void seedMinispielRandomOnce(TickSource ticks);
// Seeds the generator with a fixed seed (tests).
void seedMinispielRandom(uint32_t seed);

} // namespace Solitaire
