#pragma once
// What a thing drawn on the card table offers the table renderer and the
// particles beyond the rule model's RenderObjekt: a place on the table, a
// picture, and the two draw steps (join the render list, draw). Particles
// implement it, and particle emitters emit over the opaque pixels of any
// table object whose placement they can find: a TableDrawable tells its
// own; the cards and piles of the rule model are found through the lookup
// the table side installs.

#include "cards/rules/TableObjects.h"
#include "graphics2d/SpriteTransform.h"

namespace Ostrel {
class Texture2D;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

struct RenderContext;
class RenderList;

class TableDrawable : public RenderObjekt {
public:
    TableDrawable() = default;
    explicit TableDrawable(Ostrel::XMLNode& node) : RenderObjekt(node) {}
    TableDrawable(const TableDrawable& other) = default;
    TableDrawable& operator=(const TableDrawable&) = delete;
    ~TableDrawable() override = default;

    // Adds the object to the list with its sort key.
    virtual void addToRenderList(RenderContext& context, RenderList& list) = 0;
    virtual void render(RenderContext& context) = 0;
    // The object's placement on the table (rectangle, rotation, centre).
    virtual Ostrel::SpriteTransform getTransform() = 0;
    // The picture the object draws; null when it offers none.
    virtual Ostrel::Texture2D* getTexture() = 0;
};

// Placement and picture of a table object that is not a TableDrawable; false
// when the lookup does not know the object.
using TablePlacementLookup = bool (*)(RenderObjekt& object, Ostrel::SpriteTransform& transform,
                                      Ostrel::Texture2D*& texture);
// Installed by the table side; null removes it.
void setTablePlacementLookup(TablePlacementLookup lookup);
// A TableDrawable answers itself, any other object through the lookup.
bool findTablePlacement(RenderObjekt& object, Ostrel::SpriteTransform& transform,
                        Ostrel::Texture2D*& texture);

} // namespace Solitaire
