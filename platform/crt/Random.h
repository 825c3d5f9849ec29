#pragma once
#include <cstddef>
#include <cstdint>

// The deal generator: the classic linear congruential generator of the
// Microsoft C runtime (x := x * 214013 + 2531011 mod 2^32, result bits 16..30).
// One process-wide state, as srand/rand had; never the C library's rand.
namespace crt {

constexpr int kRandMax = 0x7fff;

void srand(uint32_t seed);
int rand();

// A number in 0..n-1 (0 for n of 0 or 1) for the deck shuffle: as many
// 15-bit draws as the range needs are joined, and a value in the biased tail
// (the part of the joined range that n does not fill evenly) is drawn again.
uint32_t randBelow(uint32_t n);

// The deck shuffle: element i, for i = 1 .. n-1, swapped with the element
// randBelow(i + 1) names. One seed always gives one order.
template <class Container> void shuffleDeal(Container& items) {
    for (size_t i = 1; i < items.size(); ++i) {
        const size_t j = randBelow(uint32_t(i + 1));
        if (j != i) {
            auto tmp = items[i];
            items[i] = items[j];
            items[j] = tmp;
        }
    }
}

// The raw state, so a saved game can resume the exact sequence.
uint32_t randState();
void setRandState(uint32_t state);

} // namespace crt
