#pragma once
// Placement of a sprite by position, size, rotation and rotation centre, the
// pieces a tile layout produces, and the per-axis draw modes of a layout.

#include <string>

#include "core/FRect.h"
#include "graphics2d/Shapes.h"
#include "platform/math/D3DXMath.h"
#include "platform/win32/Win32Types.h"

namespace Ostrel {

constexpr unsigned SPRITE_CENTRE_RELATIVE = 1;
constexpr unsigned SPRITE_CENTRE_ABSOLUTE = 2;
constexpr unsigned SPRITE_POSITION_IS_CENTRE = 4;

// One call of a sprite draw. Default is all zero, scale included.
struct SpriteDrawItem {
    RECT source{};
    float rotation = 0.0f; // radians
    D3DXVECTOR2 centre{0.0f, 0.0f};
    D3DXVECTOR2 scale{0.0f, 0.0f};
    D3DXVECTOR2 position{0.0f, 0.0f};
};

struct SpriteTransform {
    D3DXVECTOR2 position{0.0f, 0.0f};
    D3DXVECTOR2 size{0.0f, 0.0f};
    D3DXVECTOR2 centre{0.0f, 0.0f};
    float rotation = 0.0f; // degrees
    unsigned flags = 0;

    SpriteTransform() = default;
    SpriteTransform(const D3DXVECTOR2& pos, const D3DXVECTOR2& sz, float rot = 0.0f,
                    const D3DXVECTOR2& ctr = D3DXVECTOR2(0.0f, 0.0f), unsigned fl = 0);
    SpriteTransform(const FRECT& rect, float rot = 0.0f, const D3DXVECTOR2& ctr = D3DXVECTOR2(0.0f, 0.0f),
                    unsigned fl = 0);
    explicit SpriteTransform(const SpriteDrawItem& item);
    SpriteTransform(const SpriteTransform&) = default;
    SpriteTransform& operator=(const SpriteTransform&) = default;

    void clear();

    // The centre as a point of the sprite's own frame and the place of that
    // frame's origin before rotation, as the flags ask.
    void resolve(D3DXVECTOR2& centreOut, D3DXVECTOR2& positionOut) const;

    D3DXMATRIX toMatrix() const;
    PlanoQuad toQuad() const;
    FRECT getBoundingRect() const;
};

using SpriteDrawMode = unsigned;
constexpr SpriteDrawMode SDP_SCALE = 1;
constexpr SpriteDrawMode SDP_REPEAT = 2;
constexpr SpriteDrawMode SDP_STRETCH = 4;
constexpr SpriteDrawMode SDP_ALIGN_FRONT = 8;
constexpr SpriteDrawMode SDP_ALIGN_BACK = 16;
constexpr SpriteDrawMode SDP_CLAMP = 32;
constexpr SpriteDrawMode SDP_STRETCH_NUMBER = 64;
constexpr SpriteDrawMode SDP_REPEAT_INT = 128;

// One keyword gives one flag; unknown names give 0.
SpriteDrawMode parseSpriteDrawMode(const std::wstring& name);

} // namespace Ostrel
