#pragma once
// Counts changes to what the screen shows that time or code made: a blend or
// animation step, a moved window or card, a new text, a window shown or
// hidden. A frame drawer compares it with the count it last drew to know
// whether the screen changed at all; code that changes a picture some other
// way notes it here.

#include <cstdint>

namespace Ostrel {

inline uint64_t& screenChangeCounter() {
    static uint64_t count = 0;
    return count;
}

inline void noteScreenChange() { ++screenChangeCounter(); }

} // namespace Ostrel
