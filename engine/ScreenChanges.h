#pragma once
// Counts changes to what the screen shows that time or code made: a blend or
// animation step, a moved window or card, a new text, a window shown or
// hidden. A frame drawer compares it with the count it last drew to know
// whether the screen changed at all; code that changes a picture some other
// way notes it here.

#include "platform/win32/Win32Types.h"

#include <algorithm>
#include <cstdint>

namespace Ostrel {

inline uint64_t& screenChangeCounter() {
    static uint64_t count = 0;
    return count;
}

// Grows `to` to hold `r`; an empty rectangle adds nothing and an empty `to`
// becomes `r`.
inline void addToScreenArea(RECT& to, const RECT& r) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    if (to.right <= to.left || to.bottom <= to.top) {
        to = r;
        return;
    }
    to.left = std::min(to.left, r.left);
    to.top = std::min(to.top, r.top);
    to.right = std::max(to.right, r.right);
    to.bottom = std::max(to.bottom, r.bottom);
}

// Changes known to stay inside a rectangle of the screen (in back-buffer
// pixels): a drawer that finds only these since its last frame may redraw
// just their union. Each is counted among all changes as well.
struct ScreenArea {
    uint64_t notes = 0;
    RECT area{0, 0, 0, 0};
    bool empty() const { return area.right <= area.left || area.bottom <= area.top; }
};

inline ScreenArea& screenChangeArea() {
    static ScreenArea changed;
    return changed;
}

inline void noteScreenChangeIn(const RECT& r) {
    ++screenChangeCounter();
    ScreenArea& a = screenChangeArea();
    ++a.notes;
    addToScreenArea(a.area, r);
}

// The rectangle that holds every change while a ScreenChangesWithin lives.
inline const RECT*& screenChangeBounds() {
    static const RECT* bounds = nullptr;
    return bounds;
}

inline void noteScreenChange() {
    if (const RECT* bounds = screenChangeBounds())
        noteScreenChangeIn(*bounds);
    else
        ++screenChangeCounter();
}

// Code that knows what it changes stays inside a rectangle (a bar's fill
// laid out anew inside the bar) keeps one of these while it works: changes
// noted meanwhile count as changes inside that rectangle. An empty rectangle
// says none of them shows. The outermost one holds.
class ScreenChangesWithin {
public:
    explicit ScreenChangesWithin(const RECT& bounds) : m_bounds(bounds), m_outer(screenChangeBounds()) {
        if (!m_outer)
            screenChangeBounds() = &m_bounds;
    }
    ~ScreenChangesWithin() {
        if (!m_outer)
            screenChangeBounds() = nullptr;
    }
    ScreenChangesWithin(const ScreenChangesWithin&) = delete;
    ScreenChangesWithin& operator=(const ScreenChangesWithin&) = delete;

private:
    RECT m_bounds;
    const RECT* m_outer;
};

// A drawer forgets the area it drew.
inline void clearScreenChangeArea() { screenChangeArea().area = RECT{0, 0, 0, 0}; }

} // namespace Ostrel
