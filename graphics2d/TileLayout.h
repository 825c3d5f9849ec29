#pragma once
// Turns a source rectangle, a destination and one draw mode per axis into the
// sprite pieces that fill the destination (scaled, repeated, fitted, clamped).

#include <vector>

#include "core/FRect.h"
#include "graphics2d/SpriteTransform.h"

namespace Ostrel {

// Items are appended; the caller owns the list. The whole layout turns with the
// transform's rotation, each item about its own top-left corner.
void layoutSpriteTiles(std::vector<SpriteDrawItem>& items, const SpriteTransform& transform,
                       const RECT& source, const SpriteDrawMode& x, const SpriteDrawMode& y);

// The layout's most common case without its general frame: a source scaled
// over the whole transform on both axes (SDP_SCALE; nothing stretched, clamped
// or counted) is one piece. Fills `item` with the piece layoutSpriteTiles would
// give and returns true; false, with `item` untouched, for any other layout.
bool layoutScaledSprite(SpriteDrawItem& item, const SpriteTransform& transform, const RECT& source,
                        SpriteDrawMode x, SpriteDrawMode y);

void layoutSpriteTilesInRect(std::vector<SpriteDrawItem>& items, const RECT& source, const FRECT& destination,
                             SpriteDrawMode x, SpriteDrawMode y);

} // namespace Ostrel
