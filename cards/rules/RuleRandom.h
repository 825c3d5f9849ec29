#pragma once
// The visual random numbers the rule model draws (slot offsets and tilts,
// highlight signs, wildcard and joker marks). The table side installs the
// engine's visual generator; until then, and in device-free tests, a small
// generator of its own with a fixed seed stands in. The deal never uses
// these: it draws from the deal generator (crt::rand).

#include <cstdint>

namespace Solitaire {

struct RuleRandom {
    // lo to hi, both ends included.
    float (*randomFloat)(const float& lo, const float& hi);
    // lo to hi - 1; lo == hi gives lo.
    uint32_t (*randomUInt)(const uint32_t& lo, const uint32_t& hi);
};

// The installed source; never null members.
const RuleRandom& ruleRandom();
// Installs a source (null members keep the stand-in); returns the previous one.
RuleRandom setRuleRandom(const RuleRandom& source);
// Restarts the stand-in generator from its fixed seed (tests).
void resetRuleRandomStandIn();

// While one lives, the calling thread draws from a small generator of its
// own: a thread that works on a copy of the table (the search for a win)
// never touches the installed source or the stand-in's state.
class ThreadRuleRandom {
public:
    ThreadRuleRandom();
    ~ThreadRuleRandom();
    ThreadRuleRandom(const ThreadRuleRandom&) = delete;
    ThreadRuleRandom& operator=(const ThreadRuleRandom&) = delete;
};

inline float ruleRandomFloat(float lo, float hi) {
    return ruleRandom().randomFloat(lo, hi);
}
inline uint32_t ruleRandomUInt(uint32_t lo, uint32_t hi) {
    return ruleRandom().randomUInt(lo, hi);
}

} // namespace Solitaire
