#pragma once
// A sprite renderer that draws nothing: it sums up what a drawing would put
// on the render target, as the box of back-buffer pixels its quads can touch
// and a fingerprint of the quads (picture, source, corners, colour). Code that
// keeps the screen's last frame and redraws only what changed draws a thing
// into one of these to learn whether, and where, its picture changed. Its
// quads are placed as the batched renderer places them in 2D; a 3D sprite
// has no place on the screen known here.

#include "graphics2d/BaseSprite.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

namespace Ostrel {

class SpriteRecorder final : public BaseSprite {
public:
    // What the draws since the last `restart` amount to.
    struct Sum {
        uint64_t fingerprint = 0;
        // The pixels the quads can touch, with a pixel of margin for the
        // filter's reach; empty when nothing was drawn.
        RECT box{0, 0, 0, 0};
        uint32_t quads = 0;
        // A draw whose place is not known (a 3D sprite).
        bool unplaced = false;
    };

    using BaseSprite::DrawSprite3D;

    void restart() { m_sum = Sum{}; }
    const Sum& sum() const { return m_sum; }

    bool Create() override { return true; }
    bool Begin(unsigned, Effect*) override { return true; }
    bool End() override { return true; }
    void Resume() override {}
    void Pause() override {}
    bool IsBegun() override { return true; }
    void OnLostDevice() override {}
    void OnResetDevice() override {}

    bool Draw(Texture2D* texture, const RECT* source, const D3DXVECTOR2* scale, const D3DXVECTOR2* centre,
              const float* rotation, const D3DXVECTOR2* translation, const D3DCOLOR* colour) override;
    bool DrawSprite2D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR2* scale,
                      const D3DXVECTOR2* centre, const float* rotation, const D3DXVECTOR2* translation,
                      const D3DCOLOR* colour) override;
    bool DrawSprite3D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR3* scale,
                      const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation, const D3DXVECTOR3* centre,
                      const D3DCOLOR* colour) override;

private:
    // `picture` names the texture (the Texture2D or the device texture).
    void add(const void* picture, const RECT& source, const D3DXVECTOR2* scale, const D3DXVECTOR2* centre,
             const float* rotation, const D3DXVECTOR2* translation, const D3DCOLOR* colour);

    Sum m_sum;
};

} // namespace Ostrel
