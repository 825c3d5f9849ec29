#pragma once
// What each object of the card table (the background, piles, cards and the
// table's particles) showed in the last frame, so that the next frame can
// redraw only where the table's picture changed. An object that draws
// otherwise now (moved, turned, lit, faded, another picture) changes the
// place it covered and the place it covers; one that came or went, its
// place; objects drawn in another order than before, their places.

#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <vector>

namespace Ostrel {
struct ScreenParts;
}

namespace Solitaire {

class RenderObjekt;

class TableLooks {
public:
    // One object's drawing: the object (only compared, never used), the
    // fingerprint of its quads and the pixels they can touch.
    struct Look {
        const RenderObjekt* object = nullptr;
        uint64_t fingerprint = 0;
        RECT box{0, 0, 0, 0};
    };

    // The looks of the table now, in drawing order; filled by the caller.
    std::vector<Look>& now() { return m_now; }
    // Adds to `parts` each place where the looks now differ from those shown;
    // false when what the screen shows of the table is not known.
    bool addChangedPlaces(Ostrel::ScreenParts& parts);
    // The objects now (their places in `now`, ascending) that came, draw
    // otherwise or moved in the order, as the last call found them.
    const std::vector<uint32_t>& changedNow() const { return m_changedNow; }
    // The screen's pixels (back-buffer pixels): places are cut to them, so
    // that a card off the screen's edge adds nothing to the places drawn.
    // An empty rectangle cuts nothing.
    void setScreen(const RECT& screen) { m_screen = screen; }
    // The looks now are what the screen shows.
    void shown();
    // What the screen shows of the table is no longer known.
    void forget() { m_known = false; }

private:
    std::vector<Look> m_now, m_shown;
    bool m_known = false;
    RECT m_screen{0, 0, 0, 0};
    void addPlace(Ostrel::ScreenParts& parts, const RECT& box) const;
    // Room kept from frame to frame.
    std::vector<std::pair<const RenderObjekt*, uint32_t>> m_shownIndex;
    std::vector<uint8_t> m_matched;
    std::vector<std::pair<uint32_t, uint32_t>> m_common; // (shown index, index now), in the order now
    std::vector<uint32_t> m_tails, m_previous;
    std::vector<uint8_t> m_kept;
    std::vector<uint32_t> m_changedNow;
};

} // namespace Solitaire
