/*
 * Finds what lies under a probe by collecting the table's objects into a render list and walking
 * it from its end, taking the first hit. hitTestCards tries the cards, and the piles only when no
 * card is hit. hitTestDropTarget asks it first and, when that finds nothing, compares how widely
 * the dragged cards' rectangles overlap each remaining card and pile. Both rest on hitTestCard and
 * hitTestPile, for which a score of 0 is a miss.
 */
#include "cards/table/TablePicking.h"

#include "cards/RenderList.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/CardDrawing.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TileLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Solitaire {

namespace {

// Alpha above 32/255 counts as part of the card.
constexpr float kOpaque = 0.1254902f;

bool inList(const CardList& list, const Karte* card) {
    return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.first == card; });
}

// Only the width counts once the rectangles overlap at all: an overlap 30 wide and 5 high scores
// 900 and beats one 20 wide and 100 high, which scores 400. Rectangles that merely touch score 0,
// and the negated tests turn a NaN into a miss too.
float overlapScore(const FRECT& a, const FRECT& b) {
    const float w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const float h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    if (!(w > 0.0f) || !(h > 0.0f))
        return 0.0f;
    return w * w;
}

// The texel under the point, through the inverse of each tile's placement.
bool opaqueAt(Ostrel::Texture2D& texture, const Ostrel::SpriteTransform& placement, const D3DXVECTOR2& point) {
    RECT source;
    texture.getRect(source);
    std::vector<Ostrel::SpriteDrawItem> items;
    Ostrel::layoutSpriteTiles(items, placement, source, Ostrel::SDP_SCALE, Ostrel::SDP_SCALE);
    for (const Ostrel::SpriteDrawItem& item : items) {
        const D3DXMATRIX m = Ostrel::spriteMatrix2D(&item.scale, &item.centre, &item.rotation, &item.position);
        D3DXMATRIX inverse;
        // A placement without an inverse, such as one scaled to nothing, covers no area to hit.
        if (!D3DXMatrixInverse(&inverse, nullptr, &m))
            continue;
        D3DXVECTOR2 v;
        D3DXVec2TransformCoord(&v, &point, &inverse);
        const float w = float(item.source.right - item.source.left);
        const float h = float(item.source.bottom - item.source.top);
        // The point is now in the tile's own texels. The right and bottom edges are left out so
        // that the texel read stays inside the tile, and nothing negative or NaN reaches the
        // unsigned conversion below. With a source left of 256, x = 10.7 reads column 266.
        if (!(v.x >= 0.0f && v.y >= 0.0f && v.x < w && v.y < h))
            continue;
        D3DXCOLOR colour;
        // A failed read counts as transparent, and the next tile is still tried.
        if (texture.getPixel(colour, uint32_t(float(item.source.left) + v.x), uint32_t(float(item.source.top) + v.y)) &&
            colour.a > kOpaque)
            return true;
    }
    return false;
}

} // namespace

PickProbe makePickPoint(const SolitaireCamera* camera, const D3DXVECTOR2& point) {
    PickProbe p;
    p.camera = camera;
    // The hit tests use the centre of this rectangle, so a pointer at (100, 50) is tested at
    // (100.5, 50.5).
    p.rect = FRECT(point.x, point.y, point.x + 1.0f, point.y + 1.0f);
    p.point = true;
    return p;
}

PickProbe makePickRect(const SolitaireCamera* camera, const FRECT& rect) {
    PickProbe p;
    p.camera = camera;
    p.rect = rect;
    p.point = false;
    return p;
}

float hitTestCard(const Karte& card, const PickProbe& probe) {
    if (!card.isActive())
        return 0.0f;
    // hitTestDropTarget builds its probes with the same two calls, so both sides of an overlap are
    // measured alike.
    const FRECT rect = truncateRect(cardScreenRect(card, probe.camera, true));
    const Ostrel::SpriteTransform placement(rect, card.getDrawnRotation(), D3DXVECTOR2(0.5f, 0.5f),
                                            Ostrel::SPRITE_CENTRE_RELATIVE);
    // A rectangle probe is compared with the upright box around the turned card, and the texture
    // check plays no part in it.
    if (!probe.point)
        return overlapScore(placement.getBoundingRect(), probe.rect);
    const D3DXVECTOR2 p = probe.centre();
    const Kartenset* set = tableStyles().getKartenset();
    if (set && set->m_useTextureCheck) {
        Ostrel::Texture2D* face = cardFaceTexture(card);
        if (!face || !placement.toQuad().contains(p))
            return 0.0f;
        // The face of a card lying face down is not drawn, so its picture stays
        // suspended (as loaded, or gone idle); a suspended picture has no pixels
        // to read, and the card could not be clicked. The pick brings back the
        // picture of a card under the pointer.
        face->getD3DTextureRef();
        return opaqueAt(*face, placement, p) ? 1.0f : 0.0f;
    }
    return placement.toQuad().contains(p) ? 1.0f : 0.0f;
}

// Edges are included on all four sides for a point, while a rectangle probe must overlap by more
// than nothing.
float hitTestPile(const Kartenstapel& pile, const PickProbe& probe) {
    const FRECT rect = pileScreenRect(pile, probe.camera);
    if (!probe.point)
        return overlapScore(rect, probe.rect);
    const D3DXVECTOR2 p = probe.centre();
    return p.x >= rect.left && p.x <= rect.right && p.y >= rect.top && p.y <= rect.bottom ? 1.0f : 0.0f;
}

uint32_t hitTestCards(Kartenmanager& engine, const PickProbe& probe, const CardList& excluded, Karte*& card,
                      Kartenstapel*& pile) {
    // Cleared first, so that a miss leaves both null.
    card = nullptr;
    pile = nullptr;
    RenderContext context(nullptr, const_cast<SolitaireCamera*>(probe.camera), FRECT(0, 0, 1024, 768));
    context.kinds = RENDER_KIND_CARDS;
    {
        RenderList list;
        collectTableObjects(engine, context, list);
        list.sort();
        const auto& entries = list.getEntries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            // Objects of another type give null here and are passed over, as are inactive cards,
            // which score 0.
            auto* c = dynamic_cast<Karte*>(it->object);
            if (!c || inList(excluded, c) || hitTestCard(*c, probe) == 0.0f)
                continue;
            card = c;
            pile = c->getOwnerPile();
            // A card without an owner pile is still a hit: the result is then 1 and `pile` is
            // null, otherwise 3.
            return PICK_CARD | (pile ? uint32_t(PICK_PILE) : 0u);
        }
    }
    context.kinds = RENDER_KIND_PILES;
    RenderList piles;
    collectTableObjects(engine, context, piles);
    const auto& entries = piles.getEntries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        auto* p = dynamic_cast<Kartenstapel*>(it->object);
        if (p && hitTestPile(*p, probe) != 0.0f) {
            pile = p;
            return PICK_PILE;
        }
    }
    return PICK_NOTHING;
}

uint32_t hitTestDropTarget(Kartenmanager& engine, const PickProbe& probe, const CardList& dragged, Karte*& card,
                           Kartenstapel*& pile) {
    const uint32_t flags = hitTestCards(engine, probe, dragged, card, pile);
    // The dragged cards were excluded above, as they may lie under the pointer themselves. With
    // nothing dragged there are no rectangles to compare either.
    if (flags != PICK_NOTHING || dragged.empty())
        return flags;
    RenderContext context(nullptr, const_cast<SolitaireCamera*>(probe.camera), FRECT(0, 0, 1024, 768));
    context.kinds = RENDER_KIND_CARDS | RENDER_KIND_PILES;
    RenderList list;
    collectTableObjects(engine, context, list);
    list.sort();
    std::vector<PickProbe> probes;
    for (const auto& [c, distance] : dragged) {
        (void)distance;
        // One probe for each dragged card. The best single overlap decides; the scores of several
        // probes are not added up.
        probes.push_back(makePickRect(probe.camera, truncateRect(cardScreenRect(*c, probe.camera, true))));
    }
    // Starting at 0 with a strict comparison keeps misses out and, on equal scores, keeps the
    // object met first in the walk from the end.
    float best = 0.0f;
    Karte* bestCard = nullptr;
    Kartenstapel* bestPile = nullptr;
    const auto& entries = list.getEntries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (auto* c = dynamic_cast<Karte*>(it->object)) {
            // A dragged card would overlap its own probe in full and win over real targets.
            if (inList(dragged, c))
                continue;
            for (const PickProbe& p : probes) {
                const float score = hitTestCard(*c, p);
                if (score > best) {
                    best = score;
                    bestCard = c;
                    bestPile = c->getOwnerPile();
                }
            }
        } else if (auto* s = dynamic_cast<Kartenstapel*>(it->object)) {
            for (const PickProbe& p : probes) {
                const float score = hitTestPile(*s, p);
                if (score > best) {
                    best = score;
                    // The pile itself beat the card found so far; a card left here would make the
                    // result name that card instead.
                    bestCard = nullptr;
                    bestPile = s;
                }
            }
        }
    }
    card = bestCard;
    pile = bestPile;
    if (bestCard)
        return PICK_CARD | (bestPile ? uint32_t(PICK_PILE) : 0u);
    return bestPile ? PICK_PILE : PICK_NOTHING;
}

} // namespace Solitaire
