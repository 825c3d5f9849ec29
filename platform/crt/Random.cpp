#include "platform/crt/Random.h"

namespace crt {
namespace {
uint32_t g_state = 1;
}

void srand(uint32_t seed) { g_state = seed; }

int rand() {
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7fffu);
}

uint32_t randBelow(uint32_t n) {
    if (n <= 1)
        return 0;
    for (;;) {
        uint64_t value = 0; // joined draws
        uint64_t top = 0;   // largest value the joined draws can give
        while (top < uint64_t(n - 1)) {
            value = (value << 15) | uint64_t(rand());
            top = (top << 15) | uint64_t(kRandMax);
        }
        // Accept unless value lies in the tail above the last whole multiple of n.
        if (value / n < top / n || top % n == uint64_t(n - 1))
            return uint32_t(value % n);
    }
}

uint32_t randState() { return g_state; }
void setRandState(uint32_t state) { g_state = state; }

} // namespace crt
