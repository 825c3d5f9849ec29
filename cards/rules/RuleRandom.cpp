#include "cards/rules/RuleRandom.h"

namespace Solitaire {

namespace {

uint32_t g_standInState = 0x9E3779B9u;

// xorshift32: enough for layout jitter; the table side installs the real one.
uint32_t standInNext() {
    uint32_t x = g_standInState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    g_standInState = x;
    return x;
}

float standInFloat(const float& lo, const float& hi) {
    const double u = double(standInNext()) / 4294967295.0;
    return float(double(lo) + (double(hi) - double(lo)) * u);
}

uint32_t standInUInt(const uint32_t& lo, const uint32_t& hi) {
    if (hi <= lo)
        return lo;
    return lo + standInNext() % (hi - lo);
}

RuleRandom g_source{&standInFloat, &standInUInt};

} // namespace

const RuleRandom& ruleRandom() {
    return g_source;
}

RuleRandom setRuleRandom(const RuleRandom& source) {
    const RuleRandom previous = g_source;
    g_source.randomFloat = source.randomFloat ? source.randomFloat : &standInFloat;
    g_source.randomUInt = source.randomUInt ? source.randomUInt : &standInUInt;
    return previous;
}

void resetRuleRandomStandIn() {
    g_standInState = 0x9E3779B9u;
}

} // namespace Solitaire
