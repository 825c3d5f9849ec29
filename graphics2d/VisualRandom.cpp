/*
 * Steps one process-wide generator and maps its 32-bit output onto a float, double or unsigned
 * range; integer powers and decimal rounding stand beside it and leave that state alone. Each
 * ranged draw takes one step, except an unsigned draw with equal bounds, so adding or dropping a
 * call shifts the values later callers get.
 */
#include "graphics2d/VisualRandom.h"

#include <cmath>

namespace Ostrel {

VisualRandomState& visualRandomState() {
    static VisualRandomState state;
    return state;
}

uint32_t visualRandomNext() {
    VisualRandomState& s = visualRandomState();
    s.x = 69069u * s.x + 12345u;
    s.y ^= s.y << 13;
    s.y ^= s.y >> 17;
    s.y ^= s.y << 5;
    // The sum needs 64 bits: its high half is the carry for the next step and would be lost in
    // 32-bit arithmetic.
    const uint64_t t = 698769069ull * s.z + s.c;
    s.c = static_cast<uint32_t>(t >> 32);
    s.z = static_cast<uint32_t>(t);
    return s.x + s.y + s.z;
}

namespace {
constexpr uint32_t kRandomDivisor = 4294967295u;

double unitDouble(uint32_t k) {
    return static_cast<double>(k) / static_cast<double>(kRandomDivisor);
}

uint32_t randomUIntImpl(uint32_t lo, uint32_t hi, double bias) {
    if (lo == hi)
        return lo;
    const uint32_t k = visualRandomNext();
    // For lo 2 and hi 5 the span is 2, so v runs from 2 to 4. With bias 0 the result 4 comes only
    // at the very top; with bias 0.5 the results 2, 3 and 4 come in shares of about 1:2:1.
    const float span = static_cast<float>(hi) - 1.0f - static_cast<float>(lo);
    const double v = static_cast<double>(span) * unitDouble(k) + static_cast<double>(lo) + bias;
    // A span of float-rounded bounds can leave the unsigned range; keep the cast defined.
    if (!(v > 0.0))
        return 0;
    if (v >= 4294967296.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}
} // namespace

float randomFloat(const float& lo, const float& hi) {
    const uint32_t k = visualRandomNext();
    // Both in single precision: the divisor becomes 2^32 and the top outputs reach exactly 1.
    const float u = static_cast<float>(k) / static_cast<float>(kRandomDivisor);
    return lo + (hi - lo) * u;
}

double randomDouble(const double& lo, const double& hi) {
    const uint32_t k = visualRandomNext();
    return lo + (hi - lo) * unitDouble(k);
}

uint32_t randomUInt(const uint32_t& lo, const uint32_t& hi) {
    return randomUIntImpl(lo, hi, 0.0);
}

uint32_t randomRoundedUInt(const uint32_t& lo, const uint32_t& hi) {
    return randomUIntImpl(lo, hi, 0.5);
}

double powInt(const double& x, const int& n) {
    // Negating as unsigned also covers the smallest int, whose magnitude does not fit in an int.
    uint32_t e = static_cast<uint32_t>(n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n));
    double result = 1.0;
    double base = x;
    // Squares the base once per bit: n = 10 is binary 1010, so the result is x^2 times x^8.
    while (e != 0) {
        if (e & 1u)
            result *= base;
        e >>= 1;
        base *= base;
    }
    return n < 0 ? 1.0 / result : result;
}

double roundToDecimals(const double& value, const int& digits) {
    const int d = digits < 0 ? 0 : digits;
    const double p = powInt(10.0, d);
    // The factor is kept as a 32-bit integer; beyond 10^9 it no longer fits, so stop there.
    const double f = p > 2147483647.0 ? 1000000000.0 : static_cast<double>(static_cast<int32_t>(p));
    // Each sign needs its own direction: -2.5 with 0 digits gives ceil(-3.0) = -3, as 2.5 gives 3.
    if (value >= 0.0)
        return std::floor(value * f + 0.5) / f;
    return std::ceil(value * f - 0.5) / f;
}

} // namespace Ostrel
