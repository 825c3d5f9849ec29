/*
 * Turns the rule engine's cards and piles into sprite draws. collectTableObjects lists the chosen
 * kinds of object with a sort key and a draw callback; the callback works out a screen rectangle
 * from the object's state, the pan and the zoom, and draws the picture layers into it through the
 * context's sprite. Pictures and colours come from the manager that tableStyles returns, so
 * setTableStyles changes what all of this code sees. The same rectangle functions, without pan and
 * zoom, supply the transforms for the placement lookup.
 */
#include "cards/table/CardDrawing.h"

#include "cards/RenderList.h"
#include "cards/TableDrawable.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/styles/Background.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/Style.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/CardShadows.h"
#include "cards/table/SolitaireCamera.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TileLayout.h"
#include "platform/crt/TickCount.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Solitaire {

namespace {

// Not owned. A manager set here has to stay alive until setTableStyles replaces it or sets null.
StyleManager* g_styles = nullptr;
// Leaves out shadow pixels that an opaque face will cover. Both shadow paths in renderCard obey
// it.
bool g_skipHiddenShadow = true;

// Turned further (radians), a card's shadow is drawn layer by layer: its
// picture turned whole would turn the blur's circle of samples with it.
constexpr float kShadowPictureTurn = 0.1f;

// Folds "no slot" and "slot without a texture" into null, so a caller that has tested the pointer
// can use slot->texture directly, as renderCard does with the face.
const Kartenset::Slot* present(const Kartenset::Slot* slot) {
    return slot && slot->texture ? slot : nullptr;
}

// The picture a card shows face up.
const Kartenset::Slot* faceSlotOf(const Kartenset& set, const Karte& card) {
    if (card.isJoker())
        return present(&set.m_joker);
    if (card.isStar())
        return present(set.starSlot(uint32_t(std::max(card.getValue(), 0))));
    // Has to stand before the casts below, which would turn a negative colour or value into a huge
    // index. Stars clamp a negative value to 0 instead.
    if (card.getColour() < 0 || card.getValue() < 0)
        return nullptr;
    return present(set.faceSlot(uint32_t(card.getColour()), uint32_t(card.getValue())));
}

// Fits the picture's aspect ratio inside the size without distortion.
D3DXVECTOR2 fitAspect(D3DXVECTOR2 size, const Kartenset::Slot* slot) {
    // The negated comparisons also catch NaN, and a zero height never reaches the division below.
    if (!slot || !(slot->aspect > 0.0f) || !(size.y > 0.0f))
        return size;
    const float r = slot->aspect;
    const float own = size.x / size.y;
    // One side shrinks and neither grows. A size of 100 by 100 becomes 70 by 100 for an aspect of
    // 0.7, and 100 by 80 for 1.25.
    if (own > r)
        size.x = size.y * r;
    else if (r > own)
        size.y = size.x / r;
    return size;
}

FRECT aroundCentre(const D3DXVECTOR2& centre, float halfWidth, float halfHeight) {
    return FRECT(centre.x - halfWidth, centre.y - halfHeight, centre.x + halfWidth, centre.y + halfHeight);
}

// The cast is unchecked, so this callback may only be listed together with a Karte, as
// addCardToRenderList does. The same pairing rule holds for the pile and background callbacks
// below.
void drawCardListed(RenderObjekt& object, RenderContext& context) {
    renderCard(static_cast<Karte&>(object), context);
}

void drawPileListed(RenderObjekt& object, RenderContext& context) {
    renderPile(static_cast<Kartenstapel&>(object), context);
}

void drawBackgroundListed(RenderObjekt& object, RenderContext& context) {
    // The sprite is dereferenced here, so it is tested here; renderCard and renderPile make that
    // test themselves.
    if (context.sprite)
        static_cast<Background&>(object).render(*context.sprite, context.rect);
}

// Both marks are negative, which leaves 0 and above for real insets in texels: -1 means not
// measured yet, -2 measured without a usable result.
constexpr int32_t kInsetUnknown = -1;
constexpr int32_t kNoInset = -2;

// How far in from every edge all texels of the slot's picture are opaque:
// the first inset whose ring of texels is opaque all round, when everything
// inside that ring is opaque too. Read once from the picture's texels.
int32_t opaqueInsetOf(const Kartenset::Slot& slot) {
    if (slot.opaqueInset != kInsetUnknown)
        return slot.opaqueInset;
    // Stored before the work starts, so that each early return below leaves the slot marked as
    // measured and a picture that gave no result is not read again at every draw.
    slot.opaqueInset = kNoInset;
    if (!slot.texture)
        return kNoInset;
    std::vector<uint8_t> alpha;
    int32_t w = 0, h = 0;
    if (!pictureAlpha(slot, alpha, w, h) || w < 8 || h < 8)
        return kNoInset;
    if (const int32_t inset = opaqueInset(alpha, w, h); inset >= 0)
        slot.opaqueInset = inset;
    return slot.opaqueInset;
}

// The card's layers share the one draw item computed for its face picture
// (face pictures are scaled, never tiled); a layer picture of another size is
// scaled to the same place.
struct LayerPainter {
    Ostrel::BaseSprite& sprite;
    // Refers to a local of renderCard, so a painter must not outlive the call that built it.
    const Ostrel::SpriteDrawItem& item;
    // In texels. The item's scale is relative to this size, and draw() uses it to convert that
    // scale for layers of another size.
    float faceWidth, faceHeight;

    // A layer of the face's own picture, shifted, under the face drawn
    // opaque over it: the part the face hides, `hidden` (texels of the face
    // picture), is left out.
    void drawUnder(Ostrel::Texture2D* texture, uint32_t colour, D3DXVECTOR2 shift, const FRECT& hidden) const {
        // The shift seen from the picture: turned back and unscaled.
        const float c = std::cos(item.rotation), s = std::sin(item.rotation);
        // Needs a scale other than zero, which renderCard checks before it passes a hidden area.
        // Unturned, at scale 0.5, a shift of (4, 6) pixels is (8, 12) texels; the hole moves back
        // by that much in the picture and so stays in place under the face on the screen.
        const float dx = (c * shift.x + s * shift.y) / item.scale.x;
        const float dy = (-s * shift.x + c * shift.y) / item.scale.y;
        const FRECT hole(hidden.left - dx, hidden.top - dy, hidden.right - dx, hidden.bottom - dy);
        const D3DXVECTOR2 position = item.position + shift;
        sprite.DrawOutside(texture, &item.source, hole, &item.scale, &item.centre, &item.rotation, &position,
                           &colour);
    }

    void draw(Ostrel::Texture2D* texture, uint32_t colour, D3DXVECTOR2 shift = D3DXVECTOR2(0.0f, 0.0f)) const {
        if (!texture)
            return;
        RECT source;
        texture->getRect(source);
        const float w = float(source.right - source.left), h = float(source.bottom - source.top);
        if (!(w > 0.0f) || !(h > 0.0f))
            return;
        // Example: the face is 100 texels wide at scale 0.8, the layer 200 wide. The layer gets
        // 0.8 * 100 / 200 = 0.4, and both cover 80 pixels.
        const D3DXVECTOR2 scale(item.scale.x * (faceWidth / w), item.scale.y * (faceHeight / h));
        const D3DXVECTOR2 position = item.position + shift;
        sprite.Draw(texture, &source, &scale, &item.centre, &item.rotation, &position, &colour);
    }
};

// The outputs are written only when this returns true. Even then the texture can be null, as
// cardTexture and pileTexture return null without a card set.
bool placementOf(RenderObjekt& object, Ostrel::SpriteTransform& transform, Ostrel::Texture2D*& texture) {
    if (auto* card = dynamic_cast<Karte*>(&object)) {
        transform = cardTransform(*card);
        texture = cardTexture(*card);
        return true;
    }
    if (auto* pile = dynamic_cast<Kartenstapel*>(&object)) {
        transform = pileTransform(*pile);
        texture = pileTexture(*pile);
        return true;
    }
    return false;
}

} // namespace

void setShadowsUnderFacesSkipped(bool skipped) {
    g_skipHiddenShadow = skipped;
}

void setTableStyles(StyleManager* styles) {
    g_styles = styles;
}

// Asked afresh at each use rather than cached, so a change through setTableStyles takes effect at
// once.
StyleManager& tableStyles() {
    return g_styles ? *g_styles : StyleManager::instance();
}

// Clamps to 0..1 and rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. NaN fails both
// comparisons' positive sense and ends as 0 before it can reach the cast, where it would be
// undefined.
uint8_t colourByte(float value) {
    if (value >= 1.0f)
        return 255;
    if (!(value > 0.0f))
        return 0;
    return uint8_t(value * 255.0f + 0.5f);
}

// Alpha lands in the top byte and blue in the lowest: (1, 0.5, 0, 0) gives 0xFF800000.
uint32_t packArgb(float a, float r, float g, float b) {
    return (uint32_t(colourByte(a)) << 24) | (uint32_t(colourByte(r)) << 16) | (uint32_t(colourByte(g)) << 8) |
           uint32_t(colourByte(b));
}

void collectTableObjects(Kartenmanager& engine, RenderContext& context, RenderList& list) {
    // Taken once, before any card is added: addCardToRenderList passes it to getSortDepth, so all
    // cards of one pass are sorted for the same moment.
    list.m_tickCount = crt::getTickCount();
    if (context.kinds & RENDER_KIND_PILES)
        for (Kartenstapel* pile : engine.getPiles())
            addPileToRenderList(*pile, list);
    if (context.kinds & RENDER_KIND_CARDS)
        for (Karte* card : engine.getCards())
            addCardToRenderList(*card, list);
    if (context.kinds & RENDER_KIND_BACKGROUND)
        if (Background* background = tableStyles().getBackground())
            list.add(background, background->getSortKey(), &drawBackgroundListed);
}

void addCardToRenderList(Karte& card, RenderList& list) {
    // renderCard multiplies this alpha into every layer it draws, so at exactly zero the card
    // would add nothing visible.
    if (card.getAlpha(true) == 0.0f)
        return;
    list.add(&card, card.getSortDepth(list.m_tickCount), &drawCardListed);
}

void addPileToRenderList(Kartenstapel& pile, RenderList& list) {
    if (pile.m_drawPile)
        list.add(&pile, pile.getRenderIndex(), &drawPileListed);
}

// Cuts toward zero, not down: 3.7 becomes 3 and -3.7 becomes -3. Whole edges also let renderCard
// cast the width and height to integers without loss.
FRECT truncateRect(const FRECT& r) {
    return FRECT(std::trunc(r.left), std::trunc(r.top), std::trunc(r.right), std::trunc(r.bottom));
}

FRECT cardScreenRect(const Karte& card, const SolitaireCamera* camera, bool current) {
    if (camera)
        return cardScreenRect(card, camera->getPan(), camera->getZoom(), current);
    return cardScreenRect(card, D3DXVECTOR2(0.0f, 0.0f), 1.0f, current);
}

FRECT cardScreenRect(const Karte& card, const D3DXVECTOR2& pan, float zoom, bool current) {
    const float flip = card.getFlip(current);
    // A turning card is shown by narrowing it: full width at flip 0 and 1, half at 0.25 and 0.75,
    // none at 0.5. renderCard changes from back to face just past 0.5, where the swap cannot be
    // seen.
    const float widthFactor = std::fabs(flip - 0.5f) * 2.0f;
    // With current false, the pending position counts only while its bit is set and the delay
    // timer is still above zero; otherwise the plain position is used.
    D3DXVECTOR2 centre;
    if (current)
        centre = card.getPosition(true) + card.getHighlightOffset(true);
    else if ((card.getPendingMask() & Karte::PENDING_POSITION) && card.getDelayTimer() > 0.0f)
        centre = card.getPendingPosition() + card.getHighlightOffset(false);
    else
        centre = card.getPosition(false) + card.getHighlightOffset(false);
    // The centre moves with the pan only: cards lie in view units around the table origin.
    const float s = card.getScale(true) * zoom;
    centre += pan;
    D3DXVECTOR2 size = card.getCardSize();
    // Fitted before the flip factor is applied; a narrowed width would make the fit shrink the
    // height as well. The face's ratio is used for a card showing its back too, so the size does
    // not jump in mid-turn.
    if (const Kartenset* set = tableStyles().getKartenset())
        size = fitAspect(size, faceSlotOf(*set, card));
    return aroundCentre(centre, size.x * s * widthFactor * 0.5f, size.y * s * 0.5f);
}

FRECT pileScreenRect(const Kartenstapel& pile, const SolitaireCamera* camera) {
    if (camera)
        return pileScreenRect(pile, camera->getPan(), camera->getZoom());
    return pileScreenRect(pile, D3DXVECTOR2(0.0f, 0.0f), 1.0f);
}

FRECT pileScreenRect(const Kartenstapel& pile, const D3DXVECTOR2& pan, float zoom) {
    const float s = pile.m_scale * zoom;
    const D3DXVECTOR2 centre = pile.m_position + pan;
    D3DXVECTOR2 size = pile.m_cardSize;
    if (const Kartenset* set = tableStyles().getKartenset())
        size = fitAspect(size, present(set->pileSlot(uint32_t(std::max(pile.m_pileType, 0)))));
    return aroundCentre(centre, size.x * s * 0.5f, size.y * s * 0.5f);
}

// Truncated in the same way as in renderCard, so that with no pan and a zoom of 1 both give the
// same rectangle.
Ostrel::SpriteTransform cardTransform(const Karte& card) {
    return Ostrel::SpriteTransform(truncateRect(cardScreenRect(card, nullptr, true)), card.getDrawnRotation(),
                                   D3DXVECTOR2(0.5f, 0.5f), Ostrel::SPRITE_CENTRE_RELATIVE);
}

// Not truncated, because renderPile draws into the untruncated rectangle as well.
Ostrel::SpriteTransform pileTransform(const Kartenstapel& pile) {
    return Ostrel::SpriteTransform(pileScreenRect(pile, nullptr), 0.0f, D3DXVECTOR2(0.5f, 0.5f),
                                   Ostrel::SPRITE_CENTRE_RELATIVE);
}

// The texture that goes with cardTransform, not the picture on show: all cards except stars share
// the set's m_shape. cardFaceTexture returns the face picture.
Ostrel::Texture2D* cardTexture(const Karte& card) {
    const Kartenset* set = tableStyles().getKartenset();
    if (!set)
        return nullptr;
    if (card.isStar()) {
        const Kartenset::Slot* star = set->starSlot(uint32_t(std::max(card.getValue(), 0)));
        return star ? star->texture : nullptr;
    }
    return set->m_shape.texture;
}

Ostrel::Texture2D* pileTexture(const Kartenstapel&) {
    const Kartenset* set = tableStyles().getKartenset();
    return set ? set->m_shape.texture : nullptr;
}

// Does not look at the flip, so a card lying face down still gives its face picture.
Ostrel::Texture2D* cardFaceTexture(const Karte& card) {
    const Kartenset* set = tableStyles().getKartenset();
    if (!set)
        return nullptr;
    const Kartenset::Slot* slot = faceSlotOf(*set, card);
    return slot ? slot->texture : nullptr;
}

// Draws from the bottom up: the back, or else shadow, face, wildcard and lift mark; then keys,
// locks and highlight over either side. A missing face picture stops everything, even for a card
// showing its back, because the layout of all layers is computed from the face's texture.
void renderCard(Karte& card, RenderContext& context) {
    StyleManager& styles = tableStyles();
    const Kartenset* set = styles.getKartenset();
    const Style* style = styles.getStyle();
    if (!set || !style || !context.sprite)
        return;
    const Kartenset::Slot* face = faceSlotOf(*set, card);
    if (!face)
        return;

    const FRECT rect = truncateRect(cardScreenRect(card, context.pan, context.zoom, true));
    const Ostrel::SpriteTransform placement(rect, card.getDrawnRotation(), D3DXVECTOR2(0.5f, 0.5f),
                                            Ostrel::SPRITE_CENTRE_RELATIVE);
    RECT source;
    face->texture->getRect(source);
    // A scaled picture is one piece; an empty picture lays out nothing.
    Ostrel::SpriteDrawItem item;
    if (!Ostrel::layoutScaledSprite(item, placement, source, Ostrel::SDP_SCALE, Ostrel::SDP_SCALE))
        return;
    const LayerPainter paint{*context.sprite, item, float(source.right - source.left),
                             float(source.bottom - source.top)};

    // Stays white when the back is showing, so keys, locks and highlight on a back are not shaded.
    float r = 1.0f, g = 1.0f, b = 1.0f;
    const float a = card.getAlpha(true);
    const bool faceUp = card.getFlip(true) > 0.5f;
    if (!faceUp) {
        // Two backs per kind: the deck number alternates them, CARDS_BG picks the flat kind.
        const Kartenset::Slot& back = set->backSlot(card.getPackNumber(), (styles.getCardsBg() & 1) != 0);
        paint.draw(back.texture, packArgb(a, 1.0f, 1.0f, 1.0f));
    } else {
        // The shade found here carries on into the shadow, the marks, the keys and the locks. A
        // card without a pile uses level 0.
        if (!card.isMovable() && !card.isStar() && !card.isLocked()) {
            const Kartenstapel* pile = card.getOwnerPile();
            const int level = pile ? std::clamp<int>(pile->m_shading, 0, 1) : 0;
            const D3DXCOLOR& shade = style->m_shading[size_t(level)];
            r = shade.r;
            g = shade.g;
            b = shade.b;
        }
        // Picks the shadow settings: entry 1 for any lift other than zero, entry 0 for a card at
        // rest.
        const size_t k = card.getLift() != 0 ? 1 : 0;
        const D3DXCOLOR& c = style->m_shadowColor[k];
        const uint32_t shadow = packArgb(c.a * a, c.r * r, c.g * g, c.b * b);
        const int32_t samples = style->m_shadowSamples[k];
        const int32_t rings = style->m_shadowRings[k];
        // The top byte doubles as the test for an opaque face below. It is 0xFF for any alpha that
        // rounds to 255, from about 0.998 up.
        const uint32_t tint = packArgb(a, r, g, b);
        // A card neither scaled, half flipped, faded nor turned far draws its
        // shadow as one picture.
        const Kartenset::ShadowPicture* picture = nullptr;
        if ((shadow >> 24) != 0 && samples > 0 && rings > 0 && shadowPicturesUsed() && (tint >> 24) == 0xFF &&
            std::fabs(item.rotation) <= kShadowPictureTurn && card.getScale(true) == 1.0f &&
            card.getFlip(true) == 1.0f) {
            const ShadowLayers layers{style->m_shadowDist[k], style->m_shadowBlur[k], samples, rings,
                                      uint8_t(shadow >> 24)};
            // May give null; the shadow is then drawn layer by layer in the branch further down.
            picture = shadowPictureOf(*set, *face, int32_t(rect.right - rect.left), int32_t(rect.bottom - rect.top),
                                      layers);
        }
        if (picture) {
            // The picture turns with the face about the card's top-left
            // corner, which lies (left, top) pixels into it; its layers' shift
            // stays as it is on the screen, unturned.
            RECT whole;
            picture->texture->getRect(whole);
            const D3DXVECTOR2 corner(float(picture->left), float(picture->top));
            const D3DXVECTOR2 offset = style->m_shadowDist[k];
            const float c = std::cos(item.rotation), s = std::sin(item.rotation);
            // Adds the offset and takes away the turned one, which cancels the turn of the offset
            // inside the picture. Without rotation both cancel out. With a rotation of 0.1 and an
            // offset of (0, 10), the turned offset is about (-1.0, 9.95), so the position moves by
            // (1.0, 0.05).
            const D3DXVECTOR2 at(item.position.x - corner.x + offset.x - (c * offset.x - s * offset.y),
                                 item.position.y - corner.y + offset.y - (s * offset.x + c * offset.y));
            // The shadow's alpha already went into the picture through the layers, so it is drawn
            // at full alpha; applying it again would thin the shadow twice.
            const uint32_t colour = (shadow & 0x00FFFFFFu) | 0xFF000000u;
            const FRECT hole(picture->hole[0], picture->hole[1], picture->hole[2], picture->hole[3]);
            // An empty hole means that nothing can be left out, and the whole picture is drawn.
            if (g_skipHiddenShadow && hole.right > hole.left && hole.bottom > hole.top)
                context.sprite->DrawOutside(picture->texture, &whole, hole, nullptr, &corner, &item.rotation, &at,
                                            &colour);
            else
                context.sprite->Draw(picture->texture, &whole, nullptr, &corner, &item.rotation, &at, &colour);
        } else if ((shadow >> 24) != 0 && samples > 0) {
            // The face, drawn opaque over its shadow, hides the shadow under
            // its inside: those pixels are not drawn. The inside ends short
            // of the picture's see-through edge by the filter's reach (more
            // where smaller pictures of the chain are sampled) and a pixel.
            FRECT hidden(0.0f, 0.0f, 0.0f, 0.0f);
            // A faded face lets its shadow show through, so a part may be left out only under a
            // fully opaque tint.
            const int32_t inset = g_skipHiddenShadow && (tint >> 24) == 0xFF ? opaqueInsetOf(*face) : kNoInset;
            if (inset >= 0 && item.scale.x > 0.0f && item.scale.y > 0.0f) {
                // The smaller scale gives the wider margin. At scale 1 the margin is 2 texels. At
                // 0.25 it is 1 + 4 + 2 * 4 = 13, so an inset of 3 puts the hidden area 16 texels
                // in from each edge.
                const float texelsPerPixel = 1.0f / std::min(item.scale.x, item.scale.y);
                float margin = 1.0f + texelsPerPixel;
                if (texelsPerPixel > 1.0f)
                    margin += 2.0f * std::exp2(std::ceil(std::log2(texelsPerPixel)));
                const float in = float(inset) + margin;
                // On a small picture the two sides can cross. The rectangle is then empty, and the
                // loop below draws whole layers.
                hidden = FRECT(in, in, float(source.right - source.left) - in, float(source.bottom - source.top) - in);
            }
            const ShadowLayers layers{style->m_shadowDist[k], style->m_shadowBlur[k], samples, rings,
                                      uint8_t(shadow >> 24)};
            // Kept per thread so that its storage is reused from card to card; shadowShifts has to
            // replace what the previous card left in it.
            static thread_local std::vector<D3DXVECTOR2> shifts;
            shadowShifts(layers, shifts);
            for (const D3DXVECTOR2& shift : shifts) {
                if (hidden.right > hidden.left && hidden.bottom > hidden.top)
                    paint.drawUnder(face->texture, shadow, shift, hidden);
                else
                    paint.draw(face->texture, shadow, shift);
            }
        }
        // Has to follow the shadow, and at the same placement: the areas left out above are
        // covered only by this draw.
        paint.draw(face->texture, tint);
        if (!card.isStar()) {
            if (card.isWildcard())
                paint.draw(set->m_wildcard.texture, tint);
            const int32_t lift = card.getLift();
            if (lift != 0 && set->m_mark.texture) {
                // How far the mark has faded. With a falloff of 4 and a minimum of 0.3, lift 1
                // gives 0 (full strength), lift 3 gives 0.5, and lift 5 gives 1 capped to 0.7,
                // which leaves 0.3. Without a falloff, every lift above 1 drops straight to the
                // minimum.
                float q;
                if (style->m_markFalloff > 0)
                    q = std::min(float(lift - 1) / float(style->m_markFalloff), 1.0f - style->m_markMin);
                else
                    q = lift > 1 ? 1.0f - style->m_markMin : 0.0f;
                // A negative lift would otherwise give a negative q and raise the mark above its
                // own alpha.
                q = std::max(q, 0.0f);
                const D3DXCOLOR& m = set->m_colorMark;
                paint.draw(set->m_mark.texture, packArgb(m.a * (1.0f - q) * a, m.r * r, m.g * g, m.b * b));
            }
        }
    }

    // Each component is the strength of one picture, so several keys or locks can show at once and
    // fade independently. The card's alpha is multiplied in below.
    const D3DXVECTOR4 keys = card.getShownKey();
    const D3DXVECTOR4 locks = card.getShownLock();
    const float keyValues[4] = {keys.x, keys.y, keys.z, keys.w};
    const float lockValues[4] = {locks.x, locks.y, locks.z, locks.w};
    for (size_t i = 0; i < 4; ++i) {
        const float v = keyValues[i] * a;
        if (set->m_keys[i].texture && v != 0.0f)
            paint.draw(set->m_keys[i].texture, packArgb(v, r, g, b));
    }
    for (size_t i = 0; i < 4; ++i) {
        const float v = lockValues[i] * a;
        if (set->m_locks[i].texture && v != 0.0f)
            paint.draw(set->m_locks[i].texture, packArgb(v, r, g, b));
    }

    // The highlight uses the same picture as the lift mark, so it is left out for a lifted card.
    // Unlike the lift mark, it also appears on a card's back.
    if (card.getLift() == 0 && !card.isStar() && card.getHighlightMode() != 0 && set->m_mark.texture) {
        const D3DXCOLOR& h = card.getHighlightColour();
        if (h.a * a != 0.0f)
            paint.draw(set->m_mark.texture, packArgb(h.a * a, h.r * r, h.g * g, h.b * b));
    }
}

void renderPile(Kartenstapel& pile, RenderContext& context) {
    const Kartenset* set = tableStyles().getKartenset();
    if (!pile.m_drawPile || !set || !tableStyles().getStyle() || !context.sprite)
        return;
    const FRECT rect = pileScreenRect(pile, context.pan, context.zoom);
    Ostrel::BaseSprite& sprite = *context.sprite;
    // Every layer of the pile fills the same rectangle whatever its own size, and a missing
    // texture is skipped here so that the calls below need no test.
    auto stretch = [&](Ostrel::Texture2D* texture, uint32_t colour) {
        if (texture)
            sprite.DrawTiledInRect(texture, nullptr, &rect, Ostrel::SDP_STRETCH, Ostrel::SDP_STRETCH, colour);
    };
    if (const Kartenset::Slot* picture = present(set->pileSlot(uint32_t(std::max(pile.m_pileType, 0)))))
        stretch(picture->texture, 0xFFFFFFFFu);
    const int32_t colourRule = pile.m_acceptColourEmpty;
    const int32_t valueRule = pile.m_acceptValueEmpty;
    // Either rule at its NICHTS value suppresses both marks. Past that, each index is checked on
    // its own, so a negative or too large one drops only its own mark. The alpha of 0x80 draws
    // them at about half strength.
    if (colourRule != COLOUR_NICHTS && valueRule != VALUE_NICHTS) {
        if (colourRule >= 0 && size_t(colourRule) < set->m_colourMarks.size())
            stretch(set->m_colourMarks[size_t(colourRule)].texture, 0x80FFFFFFu);
        if (valueRule >= 0 && size_t(valueRule) < set->m_valueMarks.size())
            stretch(set->m_valueMarks[size_t(valueRule)].texture, 0x80FFFFFFu);
    }
    if (pile.getHighlightMode() != 0) {
        const D3DXCOLOR& h = pile.getHighlightColour();
        stretch(set->m_mark.texture, packArgb(h.a, h.r, h.g, h.b));
    }
}

// placementOf looks up the styles at each call, so a later setTableStyles needs no new
// installation.
void installTablePlacementLookup() {
    setTablePlacementLookup(&placementOf);
}

} // namespace Solitaire
