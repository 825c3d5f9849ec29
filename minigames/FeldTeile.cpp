/*
 * Shared helpers for games that place pieces on a grid inside a field window. Animations are
 * cloned from the library and must be handed back through releaseAnimation by whoever holds the
 * copy. gridPlacement turns a fraction of the field into a pixel placement, which then serves both
 * placementContains for clicks and drawPieceFrame for drawing, so both agree on where a piece
 * lies.
 */
#include "minigames/FeldTeile.h"

#include "core/data/XMLNode.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"
#include "minigames/MausMinispiel.h"

namespace Solitaire {

Ostrel::Texture2DAnimation* cloneLibraryAnimation(const std::wstring& name) {
    if (name.empty())
        return nullptr;
    Ostrel::Texture2DAnimation* found = Ostrel::AnimationLibrary::instance().findAnimation(name);
    return found ? found->clone() : nullptr;
}

Ostrel::Texture2DAnimation* cloneAnimationAttribute(const Ostrel::XMLNode& node, const wchar_t* key) {
    const Ostrel::XMLAttribute* a = node.findAttribute(key);
    return a ? cloneLibraryAnimation(a->getValue()) : nullptr;
}

void releaseAnimation(Ostrel::Texture2DAnimation*& animation) {
    if (animation)
        animation->release();
    animation = nullptr;
}

Ostrel::Texture2DAnimation* cloneAnimation(Ostrel::Texture2DAnimation* animation) {
    return animation ? animation->clone() : nullptr;
}

// Leaves both counts untouched when there is no SIZE, so callers set their defaults first. Values
// are passed on unchecked, and the range test is up to the caller.
void readGridSize(Ostrel::XMLNode& entry, int32_t& columns, int32_t& rows) {
    Ostrel::XMLAttribute* a = entry.findAttribute(L"SIZE");
    if (!a)
        return;
    Ostrel::XMLSplitList items = a->split();
    if (const Ostrel::XMLProperty* first = items.get(0)) {
        columns = first->asInt();
        rows = columns;
    }
    if (const Ostrel::XMLProperty* second = items.get(1))
        rows = second->asInt();
}

// Rounds up: 10 pieces in 4 columns give (10 + 3) / 4 = 3 rows, and no pieces give 0.
int32_t rowsForCount(size_t count, int32_t columns) {
    if (columns < 1)
        columns = 1;
    return int32_t((count + size_t(columns) - 1) / size_t(columns));
}

// In a field of 400 by 300 pixels at (100, 50) with 4 columns and 3 rows, the fraction (0.5, 0)
// gives the corner (300, 50) and a size of 100 by 100. A count of zero or less uses the whole side
// instead of dividing by it.
Ostrel::SpriteTransform gridPlacement(const FRECT& field, const D3DXVECTOR2& fraction, int32_t columns,
                                      int32_t rows, float angle) {
    const float w = field.right - field.left;
    const float h = field.bottom - field.top;
    const D3DXVECTOR2 size(columns > 0 ? w / float(columns) : w, rows > 0 ? h / float(rows) : h);
    return Ostrel::SpriteTransform(D3DXVECTOR2(field.left + fraction.x * w, field.top + fraction.y * h), size, angle,
                                   D3DXVECTOR2(0.5f, 0.5f), Ostrel::SPRITE_CENTRE_RELATIVE);
}

// Works on the placement's corners as a quad, so the angle is taken into account.
bool placementContains(const Ostrel::SpriteTransform& placement, const D3DXVECTOR2& pixel) {
    return placement.toQuad().contains(pixel);
}

D3DXVECTOR2 livePointer() {
    const Ostrel::MouseState& m = MausMinispiel::mouse();
    return D3DXVECTOR2(m.m_pixelX, m.m_pixelY);
}

// Draws nothing while there is no animation, sprite renderer or texture.
void drawPieceFrame(Ostrel::Texture2DAnimation* animation, const Ostrel::SpriteTransform& placement,
                    uint32_t colour, const RECT* source) {
    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    if (!animation || !sprite)
        return;
    Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
    if (!frame.getTexture())
        return;
    const RECT own = frame.getRect();
    sprite->DrawTiled(frame.getTexture(), source ? source : &own, &placement, Ostrel::SDP_SCALE, Ostrel::SDP_SCALE,
                      colour);
}

float frameAspect(Ostrel::Texture2DAnimation* animation) {
    if (!animation)
        return 1.0f;
    const RECT r = animation->getCurrentFrame().getRect();
    const float w = float(r.right - r.left);
    const float h = float(r.bottom - r.top);
    return w > 0.0f && h > 0.0f ? w / h : 1.0f;
}

// The negated comparisons also turn away NaN, and the field then keeps the proportions it had.
void setFieldAspect(Ostrel::GUIWindow& field, float width, float height) {
    if (!(width > 0.0f) || !(height > 0.0f))
        return;
    field.getGUIRect().getAspectParams().m_rel = D3DXVECTOR2(width / height, height / width);
}

} // namespace Solitaire
