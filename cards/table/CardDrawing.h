#pragma once
// Drawing the rule model's cards and piles: their place on the screen, the
// collection of cards, piles and the background into the render list, and
// the layered drawing of a card (shadow, face or back, marks, hint) and of a
// pile (picture, marks of what it accepts while empty, highlight). The
// cards and piles know nothing of this; the table side reaches them here.

#include "core/FRect.h"
#include "graphics2d/SpriteTransform.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>

namespace Ostrel {
class Texture2D;
}

namespace Solitaire {

class Karte;
class Kartenmanager;
class Kartenstapel;
class RenderList;
class SolitaireCamera;
class StyleManager;
struct RenderContext;

// The style manager whose card set, style, background and CARDS_BG the
// table is drawn with: the process-wide one unless another is set (null
// goes back to it).
void setTableStyles(StyleManager* styles);
StyleManager& tableStyles();

// A card's shadow leaves out the pixels its opaque face covers anyway (on
// unless set off; off, every layer is drawn whole, for a comparison).
void setShadowsUnderFacesSkipped(bool skipped);

// A colour channel as a byte: 1 or more 255, 0 or less 0, else trunc(v x 255 + 0.5).
uint8_t colourByte(float value);
uint32_t packArgb(float a, float r, float g, float b);

// Collects what the context's kinds ask for: piles (4) in pile order, cards
// (1) in card order, the current background (8). Stamps the tick count into the list.
void collectTableObjects(Kartenmanager& engine, RenderContext& context, RenderList& list);

// The card's rectangle: current (drawn) or target placement; with pan and
// zoom (the camera's, or a context's) the size is zoomed and the centre shifted.
FRECT cardScreenRect(const Karte& card, const SolitaireCamera* camera, bool current);
FRECT cardScreenRect(const Karte& card, const D3DXVECTOR2& pan, float zoom, bool current);
FRECT pileScreenRect(const Kartenstapel& pile, const SolitaireCamera* camera);
FRECT pileScreenRect(const Kartenstapel& pile, const D3DXVECTOR2& pan, float zoom);
// A rectangle with each edge truncated to a whole number.
FRECT truncateRect(const FRECT& rect);

// Placement (rectangle without camera, rotation about the centre) and the
// picture particles emit over.
Ostrel::SpriteTransform cardTransform(const Karte& card);
Ostrel::SpriteTransform pileTransform(const Kartenstapel& pile);
Ostrel::Texture2D* cardTexture(const Karte& card);
Ostrel::Texture2D* pileTexture(const Kartenstapel& pile);
// The picture a card shows face up (joker, star or face), or null.
Ostrel::Texture2D* cardFaceTexture(const Karte& card);

// Nothing for a card whose alpha is 0; otherwise its sort depth for the list's stamp.
void addCardToRenderList(Karte& card, RenderList& list);
// Only piles that are drawn; their render index is the key.
void addPileToRenderList(Kartenstapel& pile, RenderList& list);
void renderCard(Karte& card, RenderContext& context);
void renderPile(Kartenstapel& pile, RenderContext& context);

// Lets particles find the placement and picture of cards and piles.
void installTablePlacementLookup();

} // namespace Solitaire
