#pragma once
#include <cstdint>

// The deal generator: the classic linear congruential generator of the
// Microsoft C runtime (x := x * 214013 + 2531011 mod 2^32, result bits 16..30).
// One process-wide state, as srand/rand had; never the C library's rand.
namespace crt {

constexpr int kRandMax = 0x7fff;

void srand(uint32_t seed);
int rand();

// The raw state, so a saved game can resume the exact sequence.
uint32_t randState();
void setRandState(uint32_t state);

} // namespace crt
