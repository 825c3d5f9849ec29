#pragma once
// The interface every 2D drawing goes through: a D3DX-sprite renderer and the
// engine's own batched renderer implement it. The tiled draws and the
// Texture2D form of the 3D draw are shared by both.

#include "core/FRect.h"
#include "core/Sigslot.h"
#include "graphics2d/SpriteTransform.h"
#include "platform/d3d9/d3d9.h"
#include "platform/math/D3DXMath.h"
#include "platform/d3dx9/D3DXSprite.h"

namespace Ostrel {

class Texture2D;
class Effect;

// Begin flags beyond the D3DXSPRITE ones.
constexpr unsigned SPRITE_ALPHATEST = 0x200;
constexpr unsigned SPRITE_CULL = 0x400;
constexpr unsigned SPRITE_FLUSH_EACH = 0x800;

// The 2D placement both renderers share: a point v of the source (its
// top-left pixel at the origin) goes to ((v x scale) - centre) rotated, plus
// centre, plus translation. Null pointers mean no scale, the origin, no
// rotation and no translation.
D3DXMATRIX spriteMatrix2D(const D3DXVECTOR2* scale, const D3DXVECTOR2* centre, const float* rotation,
                          const D3DXVECTOR2* translation);

class BaseSprite : public sigslot::has_slots {
public:
    ~BaseSprite() override = default;

    virtual bool Create() = 0;
    virtual bool Begin(unsigned flags, Effect* effect) = 0;
    virtual bool End() = 0;
    // End and Begin again: what is queued is drawn with the states set since
    // Begin, and the new batch starts from the states from before it.
    virtual bool Restart(unsigned flags, Effect* effect) {
        End();
        return Begin(flags, effect);
    }
    virtual void Resume() = 0;
    virtual void Pause() = 0;
    virtual bool IsBegun() = 0;
    virtual void OnLostDevice() = 0;
    virtual void OnResetDevice() = 0;

    // A source rectangle filling a (possibly turned) frame, laid out per axis
    // by the draw modes; true when at least one piece was drawn.
    virtual bool DrawTiled(Texture2D* texture, const RECT* source, const SpriteTransform* transform,
                           const SpriteDrawMode& x, const SpriteDrawMode& y, const D3DCOLOR& colour);
    virtual bool DrawTiled(IDirect3DTexture9* const& texture, const RECT* source,
                           const SpriteTransform* transform, const SpriteDrawMode& x, const SpriteDrawMode& y,
                           const D3DCOLOR& colour);
    // The same into an axis-aligned rectangle; a clamped or stretched source
    // is drawn as that one sprite only.
    virtual bool DrawTiledInRect(Texture2D* texture, const RECT* source, const FRECT* destination,
                                 const SpriteDrawMode& x, const SpriteDrawMode& y, const D3DCOLOR& colour);
    virtual bool DrawTiledInRect(IDirect3DTexture9* const& texture, const RECT* source,
                                 const FRECT* destination, const SpriteDrawMode& x, const SpriteDrawMode& y,
                                 const D3DCOLOR& colour);

    virtual bool Draw(Texture2D* texture, const RECT* source, const D3DXVECTOR2* scale,
                      const D3DXVECTOR2* centre, const float* rotation, const D3DXVECTOR2* translation,
                      const D3DCOLOR* colour) = 0;
    // As Draw, but the part of the picture inside `hole` (in texels from the
    // source's top-left corner) may be left out: for a layer that something
    // opaque drawn next covers there. This one draws it all.
    virtual bool DrawOutside(Texture2D* texture, const RECT* source, const FRECT& hole, const D3DXVECTOR2* scale,
                             const D3DXVECTOR2* centre, const float* rotation, const D3DXVECTOR2* translation,
                             const D3DCOLOR* colour) {
        (void)hole;
        return Draw(texture, source, scale, centre, rotation, translation, colour);
    }
    virtual bool DrawSprite2D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR2* scale,
                              const D3DXVECTOR2* centre, const float* rotation,
                              const D3DXVECTOR2* translation, const D3DCOLOR* colour) = 0;
    virtual bool DrawSprite3D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR3* scale,
                              const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation,
                              const D3DXVECTOR3* centre, const D3DCOLOR* colour) = 0;
    // Resumes the texture, then the form above.
    virtual bool DrawSprite3D(Texture2D* texture, const RECT* source, const D3DXVECTOR3* scale,
                              const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation,
                              const D3DXVECTOR3* centre, const D3DCOLOR* colour);

protected:
    // The given source, or the texture's full rectangle for none.
    static RECT sourceOrFull(Texture2D& texture, const RECT* source);
};

} // namespace Ostrel
