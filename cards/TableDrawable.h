#pragma once
// What every thing drawn on the card table offers the table renderer and the
// particles: a place on the table, a picture, a sort key, and the two draw
// steps (join the render list, draw). Cards, piles, the background and
// particles implement it; particle emitters emit over its opaque pixels.

#include "core/NamedObject.h"
#include "graphics2d/SpriteTransform.h"

namespace Ostrel {
class Texture2D;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

struct RenderContext;
class RenderList;

// The largest float below 2^126: objects that keep it are drawn after all others.
constexpr float kDefaultSortKey = 8.5070587e37f;

class TableDrawable : public Ostrel::NamedObject {
public:
    TableDrawable() = default;
    explicit TableDrawable(Ostrel::XMLNode& node) : Ostrel::NamedObject(node) {}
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
    // Lower keys are drawn first.
    virtual float getSortKey() { return kDefaultSortKey; }
};

} // namespace Solitaire
