#pragma once
// The engine's batched sprite renderer: between Begin and End sprites are only
// queued; End draws the queues through an effect. Quads go into one dynamic
// vertex buffer used as a ring and are drawn with a fixed index buffer; each
// vertex carries the number of the effect texture that holds its sprite's
// texture, so consecutive sprites share a draw call as long as they need no
// more than TEX_COUNT different textures.

#include "graphics2d/BaseSprite.h"

#include <cstdint>
#include <vector>

class ID3DXEffect;

namespace Ostrel {

class D3DInterface;

// The vertex handed to the device (stream 0, stride 48).
struct SpriteVertex {
    float x, y, z, w; // 2D: render-target pixels, z 0, rhw 1; 3D: world units, w 1
    D3DCOLOR colour;
    float u, v;
    float slot;           // the effect texture that holds the sprite's texture
    float cx, cy, cz, cw; // 3D: the centre of the sprite's quad, 0
};
static_assert(sizeof(SpriteVertex) == 48);

// Four vertices in the corner order top-left, top-right, bottom-left,
// bottom-right, copied into the vertex buffer as they are.
struct SpriteBatchEntry {
    SpriteVertex vertices[4];
    IDirect3DTexture9* texture = nullptr; // no reference held
    uint8_t slot = 0;
    float key = 0.0f;
};

constexpr DWORD SPRITE_FVF_2D = 0x2c0344;
constexpr DWORD SPRITE_FVF_3D = 0x2c4342;
// The vertex ring holds a few frames of sprites (a busy screen has 300 to
// 600); a longer batch wraps, drawing what it has so far. The buffer is held
// twice (the device's copy and the driver's), so its size is memory kept.
constexpr unsigned SPRITE_RING_QUADS = 2048;
constexpr UINT SPRITE_QUAD_BYTES = 4 * sizeof(SpriteVertex);

class Sprite : public BaseSprite {
public:
    explicit Sprite(D3DInterface* d3d);
    ~Sprite() override;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    using BaseSprite::DrawSprite3D;

    bool Create() override;
    // Batches do not nest. Without an effect the default effect draws.
    bool Begin(unsigned flags, Effect* effect) override;
    // Draws everything queued and restores the device state of Begin; true when a batch was open.
    bool End() override;
    // End restores the saved states, so the new batch keeps them instead of
    // capturing the same states again.
    bool Restart(unsigned flags, Effect* effect) override;
    void Resume() override {}
    void Pause() override {}
    bool IsBegun() override { return m_beginCount > 0; }
    void OnLostDevice() override;
    void OnResetDevice() override;

    bool Draw(Texture2D* texture, const RECT* source, const D3DXVECTOR2* scale, const D3DXVECTOR2* centre,
              const float* rotation, const D3DXVECTOR2* translation, const D3DCOLOR* colour) override;
    bool DrawSprite2D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR2* scale,
                      const D3DXVECTOR2* centre, const float* rotation, const D3DXVECTOR2* translation,
                      const D3DCOLOR* colour) override;
    // Up to four quads around the hole, placed by the whole picture's
    // transform: where two of them meet, their corners are the same numbers,
    // so no pixel is drawn twice or left out.
    bool DrawOutside(Texture2D* texture, const RECT* source, const FRECT& hole, const D3DXVECTOR2* scale,
                     const D3DXVECTOR2* centre, const float* rotation, const D3DXVECTOR2* translation,
                     const D3DCOLOR* colour) override;
    // A quad of the scale's size in world units, turned and moved about the centre.
    bool DrawSprite3D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR3* scale,
                      const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation,
                      const D3DXVECTOR3* centre, const D3DCOLOR* colour) override;

    // Holds one reference to the effect.
    void setDefaultEffect(Effect* effect);
    Effect* getDefaultEffect() const { return m_defaultEffect; }

    // Draws both queues (3D first); false without buffers or with nothing queued.
    bool flush();

    unsigned getWriteQuad() const { return m_writeQuad; }
    int getTexCount() const { return m_texCount; }
    unsigned getFlags() const { return m_flags; }
    size_t getQueued2D() const { return m_queue2D.size(); }
    size_t getQueued3D() const { return m_queue3D.size(); }
    IDirect3DVertexBuffer9* getVertexBuffer() const { return m_vertexBuffer; }
    IDirect3DIndexBuffer9* getIndexBuffer() const { return m_indexBuffer; }

private:
    // Reorders the queue so sprites of one texture follow each other where
    // no sprite between them overlaps: every pixel is drawn as in the order
    // given, in fewer draws.
    void groupByTexture(std::vector<SpriteBatchEntry>& queue);
    // A sprite that paints the whole target in one opaque colour hides what
    // was queued before it: the target is cleared to that colour and they
    // are taken out of the queue.
    void clearBelowOpaqueBackdrop(std::vector<SpriteBatchEntry>& queue);
    // A frame that redraws one place of the back buffer (the device's clip)
    // sends none of the sprites that lie wholly outside it: they would paint
    // no pixel there.
    void dropOutsideClip(std::vector<SpriteBatchEntry>& queue);
    void drawQueue(std::vector<SpriteBatchEntry>& queue, ID3DXEffect* fx);
    void drawRun(ID3DXEffect* fx, SpriteBatchEntry* const* run, unsigned count,
                 IDirect3DTexture9* const* slots, int usedSlots, UINT passes);
    void releaseBuffers();
    void textureCoordinates(IDirect3DTexture9* texture, const RECT* source, float uv[4]);

    unsigned m_beginCount = 0;
    Effect* m_effect = nullptr;
    Effect* m_defaultEffect = nullptr;
    IDirect3DVertexBuffer9* m_vertexBuffer = nullptr;
    IDirect3DIndexBuffer9* m_indexBuffer = nullptr;
    unsigned m_flags = 0;
    std::vector<SpriteBatchEntry> m_queue2D;
    std::vector<SpriteBatchEntry> m_queue3D;
    unsigned m_writeQuad = 0;
    D3DXVECTOR3 m_unitQuad[4];
    int m_texCount = 4;
    IDirect3DStateBlock9* m_stateBlock = nullptr;
    bool m_stateBlockCurrent = false; // the device holds the saved states: Begin need not capture
    D3DInterface* m_d3d;
    DWORD m_lockFlag = 0;
    std::vector<SpriteBatchEntry*> m_run;
    // groupByTexture's working space, kept from one flush to the next.
    struct Box {
        float left, top, right, bottom; // the first and last pixels a sprite may touch
    };
    struct Layer {
        Box box; // around the layer's sprites
        uint32_t firstRun, lastRun;
        uint32_t lastSprite; // the layer's sprites, last first, linked through m_nextInLayer
        uint32_t sprites;
    };
    struct TextureRun {
        IDirect3DTexture9* texture;
        uint32_t first, last; // sprites, linked through m_nextInRun
        uint32_t nextRun;     // the layer's next run
    };
    std::vector<Layer> m_layers;
    std::vector<TextureRun> m_textureRuns;
    std::vector<uint32_t> m_nextInRun;
    std::vector<uint32_t> m_nextInLayer;
    std::vector<Box> m_boxes;
    std::vector<SpriteBatchEntry> m_grouped;
    int m_filledSlots = 0; // slots of the effect the last run set
    // The size of the texture drawn last, kept from Begin to End.
    IDirect3DTexture9* m_sizedTexture = nullptr;
    float m_sizedWidth = 1.0f, m_sizedHeight = 1.0f;
};

} // namespace Ostrel
