#pragma once
// The sprite renderer over the D3DX sprite object: nested Begin/End pairs only
// count, the outermost End draws, and Pause/Resume close and reopen a batch
// around work that needs the device free of it.

#include "graphics2d/BaseSprite.h"

namespace Ostrel {

class D3DInterface;

class D3DXSprite : public BaseSprite {
public:
    explicit D3DXSprite(D3DInterface* d3d);
    ~D3DXSprite() override;
    D3DXSprite(const D3DXSprite&) = delete;
    D3DXSprite& operator=(const D3DXSprite&) = delete;

    using BaseSprite::DrawSprite3D;

    bool Create() override;
    bool Begin(unsigned flags, Effect* effect) override;
    bool End() override;
    void Resume() override;
    void Pause() override;
    bool IsBegun() override { return m_depth > 0; }
    void OnLostDevice() override;
    void OnResetDevice() override;

    bool Draw(Texture2D* texture, const RECT* source, const D3DXVECTOR2* scale, const D3DXVECTOR2* centre,
              const float* rotation, const D3DXVECTOR2* translation, const D3DCOLOR* colour) override;
    bool DrawSprite2D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR2* scale,
                      const D3DXVECTOR2* centre, const float* rotation, const D3DXVECTOR2* translation,
                      const D3DCOLOR* colour) override;
    // The centre is a point of the source image, in pixels, put at the origin.
    bool DrawSprite3D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR3* scale,
                      const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation,
                      const D3DXVECTOR3* centre, const D3DCOLOR* colour) override;

    ID3DXSprite*& getID3DXSpriteRef() { return m_sprite; }
    unsigned getDepth() const { return m_depth; }

private:
    D3DInterface* m_d3d;
    ID3DXSprite* m_sprite = nullptr;
    unsigned m_flags = 0;
    unsigned m_depth = 0;
    unsigned m_savedDepth = 0;
};

} // namespace Ostrel
