#pragma once
// Counts changes to what the screen shows that time or code made: a blend or
// animation step, a moved window or card, a new text, a window shown or
// hidden. A frame drawer compares it with the count it last drew to know
// whether the screen changed at all; code that changes a picture some other
// way notes it here.

#include "platform/win32/Win32Types.h"

#include <algorithm>
#include <array>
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

// Every pixel of `inner` lies in `outer`.
inline bool screenAreaHolds(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Some pixel lies in both.
inline bool screenAreasMeet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline int64_t screenAreaSize(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top ? 0 : int64_t(r.right - r.left) * int64_t(r.bottom - r.top);
}

// A few rectangles that hold some places of the screen. Places near each
// other are one: where the rectangle around both holds at most as many pixels
// again as the places it was made of cover (or only a few more, as drawing a
// place at all costs about as much as those pixels). Places far apart, such
// as a clock at the top and a bar at the bottom, or sparks flying off in
// several directions, stay apart, so that redrawing them does not redraw the
// screen between them. Each rectangle remembers how many of its pixels its
// places cover, so that a row of small places does not grow, join by join,
// into a rectangle that is mostly empty. Beyond kMost places a new one joins
// the one it grows least.
struct ScreenParts {
    static constexpr size_t kMost = 16;
    // Pixels a join may add beyond those its places cover, however little
    // they cover: about what it costs to draw a place at all.
    static constexpr int64_t kJoinSlack = 64 * 64;
    std::array<RECT, kMost> rects{};
    // The pixels of each rectangle that its places cover (at most all of it).
    std::array<int64_t, kMost> covered{};
    size_t count = 0;

    void add(const RECT& r) { add(r, screenAreaSize(r)); }
    // A place of which only `cover` pixels are known to change.
    void add(RECT r, int64_t cover) {
        const int64_t size = screenAreaSize(r);
        if (size == 0)
            return;
        cover = std::clamp<int64_t>(cover, 0, size);
        // Joining one place may bring it near another: join until none is.
        for (bool joined = true; joined;) {
            joined = false;
            for (size_t i = 0; i < count; ++i) {
                RECT both = rects[i];
                addToScreenArea(both, r);
                const int64_t bothSize = screenAreaSize(both);
                const int64_t bothCover = covered[i] + cover;
                if (bothSize <= 2 * bothCover || bothSize - bothCover <= kJoinSlack) {
                    r = both;
                    cover = std::min(bothSize, bothCover);
                    remove(i);
                    joined = true;
                    break;
                }
            }
        }
        if (count < kMost) {
            rects[count] = r;
            covered[count++] = cover;
            return;
        }
        size_t best = 0;
        int64_t growth = -1;
        for (size_t i = 0; i < count; ++i) {
            RECT both = rects[i];
            addToScreenArea(both, r);
            const int64_t g = screenAreaSize(both) - screenAreaSize(rects[i]);
            if (growth < 0 || g < growth) {
                best = i;
                growth = g;
            }
        }
        addToScreenArea(r, rects[best]);
        cover += covered[best];
        remove(best);
        add(r, cover);
    }
    // Every place of `other`, with what it covers.
    void add(const ScreenParts& other) {
        for (size_t i = 0; i < other.count; ++i)
            add(other.rects[i], other.covered[i]);
    }
    void remove(size_t i) {
        rects[i] = rects[--count];
        covered[i] = covered[count];
    }
    void clear() { count = 0; }
    const RECT* begin() const { return rects.data(); }
    const RECT* end() const { return rects.data() + count; }
};

// Changes known to stay inside a rectangle of the screen (in back-buffer
// pixels): a drawer that finds only these since its last frame may redraw
// just those places (`parts`; `area` is the rectangle around them all).
// Each is counted among all changes as well.
struct ScreenArea {
    uint64_t notes = 0;
    // Changes whose drawer finds their place itself, by comparing what it
    // would draw now with what it drew last (the cards of the table).
    uint64_t drawerNotes = 0;
    RECT area{0, 0, 0, 0};
    ScreenParts parts;
    bool empty() const { return area.right <= area.left || area.bottom <= area.top; }
};

inline ScreenArea& screenChangeArea() {
    static ScreenArea changed;
    return changed;
}

// How many ScreenChangesHeld live: while any does, changes are not noted.
inline int& screenChangesHeld() {
    static int held = 0;
    return held;
}

inline void noteScreenChangeIn(const RECT& r) {
    if (screenChangesHeld() > 0)
        return;
    ++screenChangeCounter();
    ScreenArea& a = screenChangeArea();
    ++a.notes;
    addToScreenArea(a.area, r);
    a.parts.add(r);
}

// A change that the drawer of the changed thing places by itself: it
// compares what it would draw with what the last frame showed.
inline void noteScreenChangeFoundByDrawer() {
    if (screenChangesHeld() > 0)
        return;
    ++screenChangeCounter();
    ++screenChangeArea().drawerNotes;
}

// The rectangle that holds every change while a ScreenChangesWithin lives.
inline const RECT*& screenChangeBounds() {
    static const RECT* bounds = nullptr;
    return bounds;
}

inline void noteScreenChange() {
    if (screenChangesHeld() > 0)
        return;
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

// Code that lays something out anew that may well look the same (a bar's
// fill grown by less than a pixel) keeps one of these while it works:
// changes noted meanwhile are not counted, and the code notes afterwards
// what it finds changed on the screen.
class ScreenChangesHeld {
public:
    ScreenChangesHeld() { ++screenChangesHeld(); }
    ~ScreenChangesHeld() { --screenChangesHeld(); }
    ScreenChangesHeld(const ScreenChangesHeld&) = delete;
    ScreenChangesHeld& operator=(const ScreenChangesHeld&) = delete;
};

// A drawer forgets the area it drew.
inline void clearScreenChangeArea() {
    screenChangeArea().area = RECT{0, 0, 0, 0};
    screenChangeArea().parts.clear();
}

} // namespace Ostrel
