/*
 * Hands out random numbers through a pair of function pointers that ruleRandom picks at each call:
 * the thread's own generator while a ThreadRuleRandom lives there, otherwise the installed source.
 * Both built-in generators share the same arithmetic and differ in the state they advance. The
 * installed source is a plain global without a lock, so it should be set before other threads
 * draw.
 */
#include "cards/rules/RuleRandom.h"

namespace Solitaire {

namespace {

uint32_t g_standInState = 0x9E3779B9u;
// The state of a thread's own generator while a ThreadRuleRandom lives on it.
thread_local uint32_t t_ownState = 0;
thread_local int t_ownDepth = 0;

// xorshift32: enough for layout jitter; the table side installs the real one.
uint32_t xorshift(uint32_t& state) {
    // A state of 0 would stay 0 for good, so seeds must not be zero.
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

uint32_t standInNext() {
    return xorshift(g_standInState);
}

float floatFrom(uint32_t bits, float lo, float hi) {
    // Dividing by the largest uint32_t lets u reach both 0 and 1.
    const double u = double(bits) / 4294967295.0;
    return float(double(lo) + (double(hi) - double(lo)) * u);
}

float standInFloat(const float& lo, const float& hi) {
    return floatFrom(standInNext(), lo, hi);
}

uint32_t standInUInt(const uint32_t& lo, const uint32_t& hi) {
    if (hi <= lo)
        return lo;
    return lo + standInNext() % (hi - lo);
}

float ownFloat(const float& lo, const float& hi) {
    return floatFrom(xorshift(t_ownState), lo, hi);
}

uint32_t ownUInt(const uint32_t& lo, const uint32_t& hi) {
    if (hi <= lo)
        return lo;
    return lo + xorshift(t_ownState) % (hi - lo);
}

RuleRandom g_source{&standInFloat, &standInUInt};
const RuleRandom g_ownSource{&ownFloat, &ownUInt};

} // namespace

const RuleRandom& ruleRandom() {
    return t_ownDepth > 0 ? g_ownSource : g_source;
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

ThreadRuleRandom::ThreadRuleRandom() {
    // Only the outermost object seeds; a nested one continues the sequence.
    if (t_ownDepth++ == 0)
        t_ownState = 0x2545F491u;
}

ThreadRuleRandom::~ThreadRuleRandom() {
    --t_ownDepth;
}

} // namespace Solitaire
