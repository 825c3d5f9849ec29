#include "graphics2d/BaseSprite.h"

#include "graphics2d/Texture.h"
#include "graphics2d/TileLayout.h"

#include <cmath>
#include <vector>

namespace Ostrel {

// D3DXMatrixTransformation2D multiplies four general matrices per sprite.
// Without a scaling centre or scaling rotation most of their terms are exact
// zeros and ones, so the same single-precision operations, in the same order,
// give the same matrix for a fraction of the cost.
D3DXMATRIX spriteMatrix2D(const D3DXVECTOR2* scale, const D3DXVECTOR2* centre, const float* rotation,
                          const D3DXVECTOR2* translation) {
    const float sx = scale ? scale->x : 1.0f, sy = scale ? scale->y : 1.0f;
    const float cx = centre ? centre->x : 0.0f, cy = centre ? centre->y : 0.0f;
    const float tx = translation ? translation->x : 0.0f, ty = translation ? translation->y : 0.0f;
    const float angle = rotation ? *rotation : 0.0f;
    D3DXMATRIX m; // zero; the identity's other ones follow
    m._33 = 1.0f;
    m._44 = 1.0f;
    if (angle != 0.0f) {
        // The rotation of the quaternion (0, 0, sin(a/2), cos(a/2)). Layers of
        // one object are drawn one after another at the same angle: the last
        // angle's terms are kept.
        static thread_local float lastAngle = 0.0f, lastZ = 0.0f, lastW = 1.0f;
        if (angle != lastAngle) {
            lastZ = std::sin(angle * 0.5f);
            lastW = std::cos(angle * 0.5f);
            lastAngle = angle;
        }
        const float z = lastZ, w = lastW;
        const float c = 1.0f - 2.0f * (z * z);
        const float s = 2.0f * (z * w);
        m._11 = sx * c;
        m._12 = sx * s;
        m._21 = sy * -s;
        m._22 = sy * c;
        m._41 = (-cx * c + -cy * -s) + (cx + tx);
        m._42 = (-cx * s + -cy * c) + (cy + ty);
    } else {
        m._11 = sx;
        m._22 = sy;
        m._41 = -cx + (cx + tx);
        m._42 = -cy + (cy + ty);
    }
    return m;
}

namespace {

template <class DrawFn> bool drawItems(const std::vector<SpriteDrawItem>& items, DrawFn draw) {
    bool any = false;
    for (const SpriteDrawItem& item : items) {
        if (draw(item, &item.scale))
            any = true;
    }
    return any;
}

// The rectangle form drawn piece by piece: a clamped or stretched source is the
// layout's first item and is drawn alone (clamped at its own size).
template <class DrawFn>
bool drawRectLayout(const RECT& source, const FRECT& destination, SpriteDrawMode x, SpriteDrawMode y,
                    DrawFn draw) {
    // The pieces are laid out into room kept from draw to draw; drawing a
    // piece only queues it, so nothing lays out again while they are read.
    static thread_local std::vector<SpriteDrawItem> items;
    items.clear();
    layoutSpriteTilesInRect(items, source, destination, x, y);
    if ((x | y) & SDP_CLAMP) {
        return !items.empty() && draw(items.front(), nullptr);
    }
    if ((x | y) & SDP_STRETCH) {
        return !items.empty() && draw(items.front(), &items.front().scale);
    }
    for (const SpriteDrawItem& item : items)
        draw(item, &item.scale);
    return true;
}

} // namespace

RECT BaseSprite::sourceOrFull(Texture2D& texture, const RECT* source) {
    if (source)
        return *source;
    RECT full;
    texture.getRect(full);
    return full;
}

bool BaseSprite::DrawTiled(Texture2D* texture, const RECT* source, const SpriteTransform* transform,
                           const SpriteDrawMode& x, const SpriteDrawMode& y, const D3DCOLOR& colour) {
    if (!texture || !transform)
        return false;
    const RECT src = sourceOrFull(*texture, source);
    SpriteDrawItem one;
    if (layoutScaledSprite(one, *transform, src, x, y))
        return Draw(texture, &one.source, &one.scale, &one.centre, &one.rotation, &one.position, &colour);
    std::vector<SpriteDrawItem> items;
    layoutSpriteTiles(items, *transform, src, x, y);
    return drawItems(items, [&](const SpriteDrawItem& item, const D3DXVECTOR2* scale) {
        return Draw(texture, &item.source, scale, &item.centre, &item.rotation, &item.position, &colour);
    });
}

bool BaseSprite::DrawTiled(IDirect3DTexture9* const& texture, const RECT* source,
                           const SpriteTransform* transform, const SpriteDrawMode& x, const SpriteDrawMode& y,
                           const D3DCOLOR& colour) {
    if (!texture || !source || !transform)
        return false;
    SpriteDrawItem one;
    if (layoutScaledSprite(one, *transform, *source, x, y))
        return DrawSprite2D(texture, &one.source, &one.scale, &one.centre, &one.rotation, &one.position, &colour);
    std::vector<SpriteDrawItem> items;
    layoutSpriteTiles(items, *transform, *source, x, y);
    return drawItems(items, [&](const SpriteDrawItem& item, const D3DXVECTOR2* scale) {
        return DrawSprite2D(texture, &item.source, scale, &item.centre, &item.rotation, &item.position,
                            &colour);
    });
}

bool BaseSprite::DrawTiledInRect(Texture2D* texture, const RECT* source, const FRECT* destination,
                                 const SpriteDrawMode& x, const SpriteDrawMode& y, const D3DCOLOR& colour) {
    if (!texture || !destination)
        return false;
    // Fetched in any case: it resumes the texture and marks it used.
    RECT full;
    texture->getRect(full);
    const RECT src = source ? *source : full;
    return drawRectLayout(src, *destination, x, y, [&](const SpriteDrawItem& item, const D3DXVECTOR2* scale) {
        return Draw(texture, &item.source, scale, nullptr, &item.rotation, &item.position, &colour);
    });
}

bool BaseSprite::DrawTiledInRect(IDirect3DTexture9* const& texture, const RECT* source,
                                 const FRECT* destination, const SpriteDrawMode& x, const SpriteDrawMode& y,
                                 const D3DCOLOR& colour) {
    if (!texture || !source || !destination)
        return false;
    return drawRectLayout(*source, *destination, x, y,
                          [&](const SpriteDrawItem& item, const D3DXVECTOR2* scale) {
                              return DrawSprite2D(texture, &item.source, scale, nullptr, &item.rotation,
                                                  &item.position, &colour);
                          });
}

bool BaseSprite::DrawSprite3D(Texture2D* texture, const RECT* source, const D3DXVECTOR3* scale,
                              const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation,
                              const D3DXVECTOR3* centre, const D3DCOLOR* colour) {
    if (!texture)
        return false;
    const RECT src = sourceOrFull(*texture, source);
    IDirect3DTexture9*& d3d = texture->getD3DTextureRef();
    return DrawSprite3D(d3d, &src, scale, rotation, translation, centre, colour);
}

} // namespace Ostrel
