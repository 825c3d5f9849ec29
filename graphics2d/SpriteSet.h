#pragma once
// The device interface's two sprite renderers: the D3DX renderer first, then
// the batched one.

#include "graphics2d/D3DXSprite.h"
#include "graphics2d/Sprite.h"

namespace Ostrel {

class D3DInterface;

class SpriteSet {
public:
    explicit SpriteSet(D3DInterface* d3d) : m_d3dxSprite(d3d), m_sprite(d3d) {}
    SpriteSet(const SpriteSet&) = delete;
    SpriteSet& operator=(const SpriteSet&) = delete;

    // Creates both renderers' device objects; the batched renderer's result.
    bool create();

    D3DXSprite& getD3DXSprite() { return m_d3dxSprite; }
    Sprite& getSprite() { return m_sprite; }
    // What the Direct3D fonts hand to their text draws.
    ID3DXSprite*& getID3DXSpriteRef() { return m_d3dxSprite.getID3DXSpriteRef(); }

private:
    // Destroyed in reverse: the batched renderer first.
    D3DXSprite m_d3dxSprite;
    Sprite m_sprite;
};

} // namespace Ostrel
