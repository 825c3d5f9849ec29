/*
 * Finds the placement and picture of a table object, asking a TableDrawable directly and passing
 * any other object to one lookup function shared by the whole program.
 */
#include "cards/TableDrawable.h"

namespace Solitaire {

namespace {
TablePlacementLookup g_lookup = nullptr;
}

void setTablePlacementLookup(TablePlacementLookup lookup) {
    g_lookup = lookup;
}

bool findTablePlacement(RenderObjekt& object, Ostrel::SpriteTransform& transform,
                        Ostrel::Texture2D*& texture) {
    if (auto* drawable = dynamic_cast<TableDrawable*>(&object)) {
        transform = drawable->getTransform();
        texture = drawable->getTexture();
        return true;
    }
    // Cleared first, so without a lookup the caller gets null, not its old pointer; the transform
    // stays untouched.
    texture = nullptr;
    return g_lookup && g_lookup(object, transform, texture);
}

} // namespace Solitaire
