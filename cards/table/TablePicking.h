#pragma once
// Which card or pile lies under the pointer, and onto which one dragged
// cards would drop. Picking walks the same draw order as the renderer, so
// the card drawn on top is the one picked; with the card set's texture check
// a click on a card's transparent corner reaches what lies below.

#include "cards/rules/Karte.h"
#include "core/FRect.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>

namespace Solitaire {

class Kartenmanager;
class Kartenstapel;
class SolitaireCamera;

enum PickFlags : uint32_t { PICK_NOTHING = 0, PICK_CARD = 1, PICK_PILE = 2 };

// A point probe is the 1 x 1 rectangle whose top-left corner is the pointer
// (view coordinates); a rectangle probe a card's rectangle on the table.
struct PickProbe {
    const SolitaireCamera* camera = nullptr;
    FRECT rect;
    bool point = true;

    D3DXVECTOR2 centre() const { return D3DXVECTOR2((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2); }
};

PickProbe makePickPoint(const SolitaireCamera* camera, const D3DXVECTOR2& point);
PickProbe makePickRect(const SolitaireCamera* camera, const FRECT& rect);

// Scores: 0 a miss; a point probe scores 1, a rectangle probe the square of
// the overlap's width.
float hitTestCard(const Karte& card, const PickProbe& probe);
float hitTestPile(const Kartenstapel& pile, const PickProbe& probe);

// The card on top under the probe (flags 1, plus 2 with its pile), else the
// pile under it (flags 2), else 0. Cards in `excluded` are passed over.
uint32_t hitTestCards(Kartenmanager& engine, const PickProbe& probe, const CardList& excluded, Karte*& card,
                      Kartenstapel*& pile);
// Where dragged cards drop: what lies under the pointer, or else the card or
// pile that a dragged card's rectangle overlaps widest (the top one on a tie).
uint32_t hitTestDropTarget(Kartenmanager& engine, const PickProbe& probe, const CardList& dragged, Karte*& card,
                           Kartenstapel*& pile);

} // namespace Solitaire
