/*
 * Collects textured quads between Begin and End and draws them in as few draw calls as it can. The
 * draw methods compute corners and texture coordinates on the CPU and append entries to a 2D or a
 * 3D queue; flush sorts or regroups the queues, drops what cannot be seen and passes them to
 * drawQueue. That splits a queue into runs that share up to eight textures, and drawRun copies
 * each run into a ring vertex buffer read through a fixed index buffer. Buffers and state block
 * are given up before a device reset and made again after it.
 */
#include "graphics2d/Sprite.h"

#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/Texture.h"
#include "platform/d3dx9/Effect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Ostrel {

namespace {

constexpr D3DCOLOR kSpriteWhite = 0xFFFFFFFF;
// The two sizes give 2048 quads of 192 bytes, four vertices of 48 bytes each. The highest vertex
// number is 2047 * 4 + 3 = 8191, which fits the 16-bit indices.
constexpr UINT kVertexBufferBytes = SPRITE_RING_QUADS * SPRITE_QUAD_BYTES;   // 393216
constexpr UINT kIndexBufferBytes = SPRITE_RING_QUADS * 6 * sizeof(uint16_t); // 24576
// Sizes both the parameter name table and the slot array in drawQueue, so a texture count must be
// clamped to it before it is used as a bound.
constexpr int kMaxTexCount = 8;
constexpr const char* kTextureParameters[kMaxTexCount] = {"g_Textur0", "g_Textur1", "g_Textur2", "g_Textur3",
                                                          "g_Textur4", "g_Textur5", "g_Textur6", "g_Textur7"};

template <class T> void releaseSpriteCom(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Closes a performance event on every way out of a scope.
struct PerfEvent {
    PerfEvent(D3DCOLOR colour, const wchar_t* name) { D3DPERF_BeginEvent(colour, name); }
    ~PerfEvent() { D3DPERF_EndEvent(); }
    PerfEvent(const PerfEvent&) = delete;
    PerfEvent& operator=(const PerfEvent&) = delete;
};

} // namespace

// The corners run top left, top right, bottom left, bottom right. The index pattern and the
// texture coordinates of the draw methods count on this order.
Sprite::Sprite(D3DInterface* d3d) : m_d3d(d3d) {
    m_unitQuad[0] = D3DXVECTOR3(0.f, 0.f, 0.f);
    m_unitQuad[1] = D3DXVECTOR3(1.f, 0.f, 0.f);
    m_unitQuad[2] = D3DXVECTOR3(0.f, 1.f, 0.f);
    m_unitQuad[3] = D3DXVECTOR3(1.f, 1.f, 0.f);
}

Sprite::~Sprite() {
    releaseBuffers();
    if (m_defaultEffect) {
        m_defaultEffect->release();
        m_defaultEffect = nullptr;
    }
    releaseSpriteCom(m_stateBlock);
}

void Sprite::releaseBuffers() {
    releaseSpriteCom(m_vertexBuffer);
    releaseSpriteCom(m_indexBuffer);
}

// May be called again: the old connections are dropped first, so that no handler runs twice for
// one signal. Without an initialised device the buffers wait for sigDeviceCreated. The result is
// true even when no buffer could be made; Begin then refuses for want of a vertex buffer.
bool Sprite::Create() {
    IDirect3DDevice9* device = m_d3d->getDevice();
    releaseSpriteCom(m_stateBlock);
    if (device && FAILED(device->CreateStateBlock(D3DSBT_ALL, &m_stateBlock)))
        m_stateBlock = nullptr;
    releaseSpriteCom(m_vertexBuffer);
    m_d3d->sigBeforeReset.disconnect(this);
    m_d3d->sigAfterReset.disconnect(this);
    m_d3d->sigDeviceCreated.disconnect(this);
    m_d3d->sigBeforeReset.connect(this, &Sprite::OnLostDevice);
    m_d3d->sigAfterReset.connect(this, &Sprite::OnResetDevice);
    m_beginCount = 0;
    if (m_d3d->isInitialised())
        OnResetDevice();
    else
        m_d3d->sigDeviceCreated.connect(this, &Sprite::OnResetDevice);
    return true;
}

// Serves as first creation and as rebuild after a reset. A failure part way leaves the pointers
// null that Begin and flush test, so a half-built sprite does not draw.
void Sprite::OnResetDevice() {
    IDirect3DDevice9* device = m_d3d->getDevice();
    releaseSpriteCom(m_stateBlock);
    // Buffers still held (a second creation) are replaced, not leaked.
    releaseBuffers();
    if (!device)
        return;
    if (FAILED(device->CreateStateBlock(D3DSBT_ALL, &m_stateBlock)))
        m_stateBlock = nullptr;
    m_writeQuad = 0;
    // The dynamic usage is what permits the discard and no-overwrite locks that drawRun relies on.
    if (FAILED(device->CreateVertexBuffer(kVertexBufferBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                          D3DPOOL_DEFAULT, &m_vertexBuffer, nullptr))) {
        m_vertexBuffer = nullptr;
        return;
    }
    if (FAILED(device->CreateIndexBuffer(kIndexBufferBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_DEFAULT, &m_indexBuffer, nullptr))) {
        m_indexBuffer = nullptr;
        return;
    }
    void* data = nullptr;
    if (FAILED(m_indexBuffer->Lock(0, kIndexBufferBytes, &data, 0)) || !data) {
        // Drawing with an index buffer of unknown content would draw garbage.
        releaseSpriteCom(m_indexBuffer);
        return;
    }
    uint16_t* index = static_cast<uint16_t*>(data);
    // Quad q owns vertices 4q to 4q + 3 and is cut into two triangles of the same winding. For q =
    // 2 the indices are 8, 9, 10 and 9, 11, 10. They never change afterwards, so a run only has to
    // choose its first index.
    for (unsigned q = 0; q < SPRITE_RING_QUADS; ++q) {
        const uint16_t base = uint16_t(q * 4);
        *index++ = base;
        *index++ = uint16_t(base + 1);
        *index++ = uint16_t(base + 2);
        *index++ = uint16_t(base + 1);
        *index++ = uint16_t(base + 3);
        *index++ = uint16_t(base + 2);
    }
    m_indexBuffer->Unlock();
}

// The buffers live in the default pool, and a state block also counts as a resource that must be
// released before the device can be reset.
void Sprite::OnLostDevice() {
    releaseBuffers();
    releaseSpriteCom(m_stateBlock);
}

void Sprite::setDefaultEffect(Effect* effect) {
    if (m_defaultEffect)
        m_defaultEffect->release();
    m_defaultEffect = effect;
    if (m_defaultEffect)
        m_defaultEffect->addRef();
}

// Opens a batch; batches do not nest, so a second call before End returns false. The refusals come
// before any device state is touched. A null effect selects the default one. No addRef is made
// here on the effect passed in, so the caller keeps it alive until End has drawn.
bool Sprite::Begin(unsigned flags, Effect* effect) {
    PerfEvent event(0xFFFF0000, L"Sprite::Begin()");
    if (m_beginCount > 0)
        return false;
    if (!m_vertexBuffer)
        return false;
    m_effect = effect ? effect : m_defaultEffect;
    if (!m_effect)
        return false;
    m_flags = flags;
    m_beginCount = 1;
    // This count holds until flush finds a TEX_COUNT annotation in the effect.
    m_texCount = 4;
    // A flush leaves its entries in the queues, so without this the sprites of the previous batch
    // would be drawn again.
    m_queue2D.clear();
    m_queue3D.clear();
    m_sizedTexture = nullptr;
    // Capture stores the device's present state in the block for End to put back. It is skipped
    // when Restart has just applied that same block.
    if (!(flags & D3DXSPRITE_DONOTSAVESTATE) && m_stateBlock && !m_stateBlockCurrent)
        m_stateBlock->Capture();
    if (!(flags & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) {
        IDirect3DDevice9* d = m_d3d->getDevice();
        // Ordinary alpha blending: a source of 200 with alpha 0.25 over 100 gives 50 + 75 = 125.
        // Culling is off below because a negative scale mirrors a quad and turns its winding
        // round.
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        d->SetRenderState(D3DRS_ALPHAREF, 0);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        d->SetRenderState(D3DRS_CLIPPING, TRUE);
        d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
        d->SetRenderState(D3DRS_ENABLEADAPTIVETESSELLATION, FALSE);
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        d->SetRenderState(D3DRS_FOGENABLE, FALSE);
        d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
        d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
        d->SetRenderState(D3DRS_WRAP0, 0);
    }
    return true;
}

// Sprites queued since Begin are drawn here, before the saved state returns; the other way round
// they would be drawn with the caller's render states.
bool Sprite::End() {
    PerfEvent event(0xFF00FF00, L"Sprite::End()");
    if (m_beginCount == 0)
        return false;
    m_beginCount = 0;
    flush();
    m_sizedTexture = nullptr;
    if (!(m_flags & D3DXSPRITE_DONOTSAVESTATE) && m_stateBlock)
        m_stateBlock->Apply();
    return true;
}

// Ends the batch and opens another without a needless capture. Whether End will restore the state
// must be worked out first, since End clears the open mark it depends on. The flag is dropped
// right after Begin, so that a later plain Begin captures again.
bool Sprite::Restart(unsigned flags, Effect* effect) {
    const bool restored = m_beginCount > 0 && !(m_flags & D3DXSPRITE_DONOTSAVESTATE) && m_stateBlock;
    End();
    m_stateBlockCurrent = restored;
    const bool begun = Begin(flags, effect);
    m_stateBlockCurrent = false;
    return begun;
}

// Passes on an explicit rectangle in every case, so DrawSprite2D does not have to ask the texture
// for its size to find the quad's extent.
bool Sprite::Draw(Texture2D* texture, const RECT* source, const D3DXVECTOR2* scale, const D3DXVECTOR2* centre,
                  const float* rotation, const D3DXVECTOR2* translation, const D3DCOLOR* colour) {
    if (!texture)
        return false;
    const RECT src = sourceOrFull(*texture, source);
    IDirect3DTexture9*& d3d = texture->getD3DTextureRef();
    return DrawSprite2D(d3d, &src, scale, centre, rotation, translation, colour);
}

// Fills uv in the order left, right, top, bottom, which is not the order of a RECT. A source from
// 64 to 128 in a texture 256 wide gives 0.25 and 0.5. A size that cannot be read, or is zero,
// counts as 1, which keeps the divisions defined.
void Sprite::textureCoordinates(IDirect3DTexture9* texture, const RECT* source, float uv[4]) {
    // Sprites of one texture tend to follow each other; its size is asked once
    // for the run. Begin forgets it, so a texture made anew between batches is
    // asked again.
    if (texture != m_sizedTexture) {
        D3DSURFACE_DESC desc;
        if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) {
            desc.Width = 1;
            desc.Height = 1;
        }
        m_sizedTexture = texture;
        m_sizedWidth = float(desc.Width);
        m_sizedHeight = float(desc.Height);
    }
    const float tw = m_sizedWidth, th = m_sizedHeight;
    if (source) {
        uv[0] = float(source->left) / tw;
        uv[1] = float(source->right) / tw;
        uv[2] = float(source->top) / th;
        uv[3] = float(source->bottom) / th;
    } else {
        uv[0] = 0.f;
        uv[1] = 1.f;
        uv[2] = 0.f;
        uv[3] = 1.f;
    }
}

// Queues one flat quad, in pixels of the render target if the default effect draws it. The size is
// that of the source rectangle before scaling. False means that nothing was queued: no texture, no
// open batch, or a sprite culled as outside the target.
bool Sprite::DrawSprite2D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR2* scale,
                          const D3DXVECTOR2* centre, const float* rotation, const D3DXVECTOR2* translation,
                          const D3DCOLOR* colour) {
    PerfEvent event(0xFFFFFF00, L"Sprite::DrawSprite2D()");
    if (!texture || m_beginCount == 0)
        return false;
    const D3DXMATRIX m = spriteMatrix2D(scale, centre, rotation, translation);
    float w, h;
    if (source) {
        w = float(source->right - source->left);
        h = float(source->bottom - source->top);
    } else {
        // No source: the whole texture.
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        w = float(desc.Width);
        h = float(desc.Height);
    }
    // D3DXVec2TransformCoord's terms for z = 0 and w = 1: the matrix is affine,
    // so the divisor is exactly one and is left out.
    const float px[4] = {0.f, w, 0.f, w};
    const float py[4] = {0.f, 0.f, h, h};
    D3DXVECTOR2 corners[4];
    // Row vector times matrix, with the translation in the fourth row. With scale 2, translation
    // (10, 20) and a width of 32, the second corner lands at x = 32 * 2 + 10 = 74 and y = 20.
    for (int i = 0; i < 4; ++i) {
        corners[i].x = px[i] * m._11 + py[i] * m._21 + 0.f * m._31 + m._41;
        corners[i].y = px[i] * m._12 + py[i] * m._22 + 0.f * m._32 + m._42;
    }

    // The test uses the box around the four turned corners, so a rotated sprite may be kept
    // although only its box reaches the target. If the target cannot be read, the sprite is queued
    // untested. GetRenderTarget adds a reference, hence the release.
    if (m_flags & SPRITE_CULL) {
        PerfEvent culling(0xFF808000, L"CULLING");
        IDirect3DSurface9* target = nullptr;
        if (SUCCEEDED(m_d3d->getDevice()->GetRenderTarget(0, &target)) && target) {
            D3DSURFACE_DESC desc;
            target->GetDesc(&desc);
            target->Release();
            FRECT bounds(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
            for (int i = 1; i < 4; ++i) {
                bounds.left = std::min(bounds.left, corners[i].x);
                bounds.right = std::max(bounds.right, corners[i].x);
                bounds.top = std::min(bounds.top, corners[i].y);
                bounds.bottom = std::max(bounds.bottom, corners[i].y);
            }
            const FRECT screen(0.f, 0.f, float(desc.Width), float(desc.Height));
            if (!screen.intersects(bounds)) {
                D3DPERF_SetMarker(0xFF0000FF, L"OUTSIDE_RENDERTARGET");
                return false;
            }
        }
    }

    float uv[4];
    textureCoordinates(texture, source, uv);
    const float us[4] = {uv[0], uv[1], uv[0], uv[1]};
    const float vs[4] = {uv[2], uv[2], uv[3], uv[3]};
    const D3DCOLOR c = colour ? *colour : kSpriteWhite;
    SpriteBatchEntry& e = m_queue2D.emplace_back();
    for (int i = 0; i < 4; ++i) {
        SpriteVertex& v = e.vertices[i];
        v.x = corners[i].x;
        v.y = corners[i].y;
        v.z = 0.f;
        v.w = 1.f;
        v.colour = c;
        v.u = us[i];
        v.v = vs[i];
        // Only a placeholder: the real slot is known once drawQueue has formed the runs, and
        // drawRun writes it into the copied vertices.
        v.slot = 0.f;
        v.cx = v.cy = v.cz = v.cw = 0.f;
    }
    e.texture = texture;
    e.slot = 0;
    e.key = 0.f;

    // Draws at once, together with any 3D sprites still waiting. The queues must be emptied here,
    // or End would draw the same sprites a second time.
    if (m_flags & SPRITE_FLUSH_EACH) {
        flush();
        m_queue2D.clear();
        m_queue3D.clear();
    }
    return true;
}

// Draws a sprite without a rectangular hole given in pixels of the source area, as up to four
// quads around it. All pieces use the matrix of the whole sprite, so they turn and scale as one.
// An empty hole, or a flag that treats sprites one by one, leads to the plain whole sprite.
bool Sprite::DrawOutside(Texture2D* texture, const RECT* source, const FRECT& hole, const D3DXVECTOR2* scale,
                         const D3DXVECTOR2* centre, const float* rotation, const D3DXVECTOR2* translation,
                         const D3DCOLOR* colour) {
    if (!texture)
        return false;
    const RECT src = sourceOrFull(*texture, source);
    IDirect3DTexture9*& d3d = texture->getD3DTextureRef();
    const float w = float(src.right - src.left), h = float(src.bottom - src.top);
    // Cuts the hole to the sprite. For a 100 by 50 sprite and a hole from (20, 10) to (60, 80),
    // the bottom becomes 50: the piece below is empty and skipped, and those above, left and right
    // remain.
    const float left = std::max(hole.left, 0.f), right = std::min(hole.right, w);
    const float top = std::max(hole.top, 0.f), bottom = std::min(hole.bottom, h);
    // The comparisons are written as negations so that a hole with a coordinate that is not a
    // number also falls back to the whole sprite.
    if (!d3d || m_beginCount == 0 || !(right > left) || !(bottom > top) || (m_flags & (SPRITE_CULL | SPRITE_FLUSH_EACH)))
        return DrawSprite2D(d3d, &src, scale, centre, rotation, translation, colour);
    const D3DXMATRIX m = spriteMatrix2D(scale, centre, rotation, translation);
    float uv[4];
    textureCoordinates(d3d, &src, uv);
    const D3DCOLOR c = colour ? *colour : kSpriteWhite;
    // Above, below, and left and right of the hole between them.
    const float pieces[4][4] = {{0.f, 0.f, w, top}, {0.f, bottom, w, h}, {0.f, top, left, bottom}, {right, top, w, bottom}};
    for (const auto& piece : pieces) {
        if (!(piece[2] > piece[0]) || !(piece[3] > piece[1]))
            continue;
        const float px[4] = {piece[0], piece[2], piece[0], piece[2]};
        const float py[4] = {piece[1], piece[1], piece[3], piece[3]};
        SpriteBatchEntry& e = m_queue2D.emplace_back();
        for (int i = 0; i < 4; ++i) {
            SpriteVertex& v = e.vertices[i];
            // The corners as DrawSprite2D works them out for the whole quad.
            v.x = px[i] * m._11 + py[i] * m._21 + 0.f * m._31 + m._41;
            v.y = px[i] * m._12 + py[i] * m._22 + 0.f * m._32 + m._42;
            v.z = 0.f;
            v.w = 1.f;
            v.colour = c;
            // Outer edges take the exact end values, so they match the undivided sprite without
            // rounding; inner edges are interpolated. With u from 0.25 to 0.5, an edge at 20 of
            // 100 gets 0.25 + 0.25 * 0.2 = 0.3.
            v.u = px[i] == 0.f ? uv[0] : px[i] == w ? uv[1] : uv[0] + (uv[1] - uv[0]) * (px[i] / w);
            v.v = py[i] == 0.f ? uv[2] : py[i] == h ? uv[3] : uv[2] + (uv[3] - uv[2]) * (py[i] / h);
            v.slot = 0.f;
            v.cx = v.cy = v.cz = v.cw = 0.f;
        }
        e.texture = d3d;
        e.slot = 0;
        e.key = 0.f;
    }
    return true;
}

// Queues a unit square placed in space by the transformation. Its size therefore comes from the
// scale alone; the source rectangle only selects the part of the texture shown on it.
bool Sprite::DrawSprite3D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR3* scale,
                          const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation,
                          const D3DXVECTOR3* centre, const D3DCOLOR* colour) {
    if (!texture)
        return false;
    D3DXMATRIX m;
    // The same centre serves scaling and rotation, and the null pointer means that scaling follows
    // the unrotated axes.
    D3DXMatrixTransformation(&m, centre, nullptr, scale, centre, rotation, translation);
    D3DXVECTOR3 corners[4];
    D3DXVec3TransformCoordArray(corners, sizeof(D3DXVECTOR3), m_unitQuad, sizeof(D3DXVECTOR3), &m, 4);
    float uv[4];
    textureCoordinates(texture, source, uv);
    const float us[4] = {uv[0], uv[1], uv[0], uv[1]};
    const float vs[4] = {uv[2], uv[2], uv[3], uv[3]};
    // The mean of the corners goes into every vertex, where flush reads it from the first one to
    // measure the distance to the camera.
    D3DXVECTOR3 mid = corners[0];
    mid += corners[1];
    mid += corners[2];
    mid += corners[3];
    mid *= 0.25f;
    const D3DCOLOR c = colour ? *colour : kSpriteWhite;
    SpriteBatchEntry& e = m_queue3D.emplace_back();
    for (int i = 0; i < 4; ++i) {
        SpriteVertex& v = e.vertices[i];
        v.x = corners[i].x;
        v.y = corners[i].y;
        v.z = corners[i].z;
        v.w = 1.f;
        v.colour = c;
        v.u = us[i];
        v.v = vs[i];
        v.slot = 0.f;
        v.cx = mid.x;
        v.cy = mid.y;
        v.cz = mid.z;
        v.cw = 0.f;
    }
    e.texture = texture;
    e.slot = 0;
    e.key = 0.f;
    return true;
}

// Draws the 3D queue first, so 2D sprites come later and lie over it. The entries stay in the
// queues, possibly reordered or thinned out, and it is for the callers to clear them. False means
// that nothing could be drawn or nothing was queued.
bool Sprite::flush() {
    IDirect3DDevice9* device = m_d3d->getDevice();
    // Without the index buffer a draw would read indices that were never written.
    if (!device || !m_vertexBuffer || !m_indexBuffer || (m_queue2D.empty() && m_queue3D.empty()))
        return false;
    ID3DXEffect* fx = m_effect ? m_effect->getD3DXEffect() : nullptr;
    if (!fx)
        return false;
    device->SetStreamSource(0, m_vertexBuffer, 0, sizeof(SpriteVertex));
    device->SetIndices(m_indexBuffer);
    // Textures one draw may use, read from "Render2D" whichever technique
    // draws: the effect's pixel shader may sample no more.
    if (D3DXHANDLE annotation = fx->GetAnnotationByName("Render2D", "TEX_COUNT")) {
        INT count = 0;
        if (SUCCEEDED(fx->GetInt(annotation, &count)))
            m_texCount = std::clamp(int(count), 1, kMaxTexCount);
    }

    if (!m_queue3D.empty()) {
        device->SetFVF(SPRITE_FVF_3D);
        // The alpha test technique is chosen only together with blending; SPRITE_ALPHATEST alone
        // still gives the plain one.
        const bool blend = (m_flags & D3DXSPRITE_ALPHABLEND) != 0;
        const char* technique = blend && (m_flags & SPRITE_ALPHATEST) ? "Render3DAlphaTest"
                                : blend                               ? "Render3DAlpha"
                                                                      : "Render3D";
        fx->SetTechnique(technique);
        D3DXMATRIX view, projection, inverse, viewInv;
        device->GetTransform(D3DTS_VIEW, &view);
        device->GetTransform(D3DTS_PROJECTION, &projection);
        // The fourth row of the inverse view matrix is the camera's position in the world, which
        // the depth sort needs.
        D3DXMatrixInverse(&inverse, nullptr, &view);
        D3DXMatrixIdentity(&viewInv);
        if (m_flags & D3DXSPRITE_BILLBOARD) {
            viewInv = inverse;
            // Without its translation the inverse view only turns, so a billboard faces the camera
            // but is not moved to it. Other sprites get the identity.
            viewInv._41 = viewInv._42 = viewInv._43 = 0.f;
        }
        const bool backToFront = (m_flags & D3DXSPRITE_SORT_DEPTH_BACKTOFRONT) != 0;
        // SPRITE_ALPHATEST turns off the back-to-front sort but not the front-to-back one. When
        // both directions are requested, back to front decides.
        const bool sort =
            backToFront ? !(m_flags & SPRITE_ALPHATEST) : (m_flags & D3DXSPRITE_SORT_DEPTH_FRONTTOBACK) != 0;
        if (sort) {
            // Squared distances order the same way as distances and save the root. With the camera
            // at the origin, middles at depths 3 and 5 give keys 9 and 25, and back to front draws
            // the 25 first.
            const D3DXVECTOR3 camera(inverse._41, inverse._42, inverse._43);
            for (SpriteBatchEntry& e : m_queue3D) {
                const SpriteVertex& v = e.vertices[0];
                const D3DXVECTOR3 d(v.cx - camera.x, v.cy - camera.y, v.cz - camera.z);
                e.key = D3DXVec3LengthSq(&d);
            }
            if (backToFront)
                std::sort(m_queue3D.begin(), m_queue3D.end(),
                          [](const SpriteBatchEntry& a, const SpriteBatchEntry& b) { return a.key > b.key; });
            else
                std::sort(m_queue3D.begin(), m_queue3D.end(),
                          [](const SpriteBatchEntry& a, const SpriteBatchEntry& b) { return a.key < b.key; });
        }
        fx->SetMatrix("g_ViewInv", &viewInv);
        fx->SetMatrix("g_View", &view);
        fx->SetMatrix("g_Projection", &projection);
        drawQueue(m_queue3D, fx);
    }

    if (!m_queue2D.empty()) {
        device->SetFVF(SPRITE_FVF_2D);
        // Dropping comes before sorting, so neither the sort nor the grouping spends time on
        // sprites that will not show.
        dropOutsideClip(m_queue2D);
        // This sort looks at the texture alone, so overlapping sprites may change places; the flag
        // suits batches where that does not matter. The other branch keeps the order of sprites
        // that overlap.
        if (m_flags & D3DXSPRITE_SORT_TEXTURE)
            std::sort(
                m_queue2D.begin(), m_queue2D.end(),
                [](const SpriteBatchEntry& a, const SpriteBatchEntry& b) { return a.texture > b.texture; });
        else
            groupByTexture(m_queue2D);
        if (m_queue3D.empty())
            clearBelowOpaqueBackdrop(m_queue2D);
        // The steps above may have emptied the queue, which counts as success.
        if (m_queue2D.empty())
            return true;
        fx->SetTechnique((m_flags & D3DXSPRITE_ALPHABLEND) ? "Render2DAlpha" : "Render2D");
        drawQueue(m_queue2D, fx);
    }
    return true;
}

// Searches from the end of the queue, since the latest full cover hides the most. The device is
// questioned only once, when the first candidate turns up; a width of zero marks that this has not
// happened yet. If the device's state rules the shortcut out, the queue stays as it is.
void Sprite::clearBelowOpaqueBackdrop(std::vector<SpriteBatchEntry>& queue) {
    // The last sprite that would paint every pixel of the target in one
    // colour: an opaque picture of one colour, untinted, square to the
    // target and over all of it, drawn by the default effect with nothing
    // that keeps pixels out (stencil, scissor, a part of the target as the
    // viewport, colour channels masked, a second target).
    if (queue.empty() || m_effect != m_defaultEffect)
        return;
    IDirect3DDevice9* device = m_d3d->getDevice();
    // The queue's size stands for no backdrop found, as no index can equal it.
    size_t last = queue.size();
    D3DCOLOR colour = 0;
    float width = 0.f, height = 0.f;
    for (size_t i = queue.size(); i-- > 0;) {
        const SpriteBatchEntry& e = queue[i];
        const SpriteVertex* v = e.vertices;
        D3DCOLOR c = 0;
        // The four position tests demand that the corners pair up in x and in y, which only an
        // unturned rectangle does. The texture must be one fully opaque colour and all four
        // corners plain white, so that the cleared colour equals what drawing would give.
        if (!e.texture || !e.texture->uniformColour(c) || (c >> 24) != 0xFF || v[0].colour != kSpriteWhite ||
            v[1].colour != kSpriteWhite || v[2].colour != kSpriteWhite || v[3].colour != kSpriteWhite ||
            v[0].x != v[2].x || v[1].x != v[3].x || v[0].y != v[1].y || v[2].y != v[3].y)
            continue;
        if (width == 0.f) {
            IDirect3DSurface9* target = nullptr;
            IDirect3DSurface9* second = nullptr;
            D3DSURFACE_DESC desc{};
            D3DVIEWPORT9 viewport{};
            DWORD stencil = TRUE, scissor = TRUE, separateAlpha = TRUE, writes = 0;
            // GetRenderTarget fails for index 1 when no second target is set, so here a failure is
            // the wanted answer. The evaluation stops at the first unmet condition, so both
            // pointers start as null and are released only if filled.
            const bool plain = SUCCEEDED(device->GetRenderTarget(0, &target)) && target &&
                               SUCCEEDED(target->GetDesc(&desc)) && FAILED(device->GetRenderTarget(1, &second)) &&
                               SUCCEEDED(device->GetViewport(&viewport)) && viewport.X == 0 && viewport.Y == 0 &&
                               viewport.Width == desc.Width && viewport.Height == desc.Height &&
                               SUCCEEDED(device->GetRenderState(D3DRS_STENCILENABLE, &stencil)) && !stencil &&
                               SUCCEEDED(device->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissor)) && !scissor &&
                               SUCCEEDED(device->GetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, &separateAlpha)) &&
                               !separateAlpha &&
                               SUCCEEDED(device->GetRenderState(D3DRS_COLORWRITEENABLE, &writes)) &&
                               (writes & 0xF) == 0xF;
            if (target)
                target->Release();
            if (second)
                second->Release();
            if (!plain)
                return;
            width = float(desc.Width);
            height = float(desc.Height);
        }
        // A mirrored sprite has its left and right or its top and bottom corners swapped, hence
        // the minimum and maximum.
        const float left = std::min(v[0].x, v[1].x), right = std::max(v[0].x, v[1].x);
        const float top = std::min(v[0].y, v[2].y), bottom = std::max(v[0].y, v[2].y);
        if (left <= 0.f && top <= 0.f && right >= width && bottom >= height) {
            last = i;
            colour = c;
            break;
        }
    }
    if (last == queue.size())
        return;
    // What lies below it would be painted over: the target is cleared to its
    // colour instead, which on a software renderer costs next to nothing.
    if (FAILED(device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.f, 0)))
        return;
    // Reached only after a successful clear; otherwise the sprites are still there to be drawn.
    // The backdrop goes too: with ten sprites and the backdrop at index 6, entries 0 to 6 are
    // removed and three remain.
    queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(last) + 1);
}

// Removes sprites that lie wholly beyond the device's clip rectangle. It does nothing when the
// device reports no such rectangle.
void Sprite::dropOutsideClip(std::vector<SpriteBatchEntry>& queue) {
    // The default effect puts the corners where they are given, in pixels;
    // another may move them.
    IDirect3DDevice9* device = m_d3d->getDevice();
    RECT clip;
    if (queue.empty() || m_effect != m_defaultEffect || !device || !device->drawsClipped(&clip))
        return;
    // A pixel of margin: the rasteriser's centres and the filter's reach.
    const float left = float(clip.left) - 1.0f, top = float(clip.top) - 1.0f;
    const float right = float(clip.right) + 1.0f, bottom = float(clip.bottom) + 1.0f;
    const auto outside = [&](const SpriteBatchEntry& e) {
        const SpriteVertex* v = e.vertices;
        const float l = std::min({v[0].x, v[1].x, v[2].x, v[3].x});
        const float r = std::max({v[0].x, v[1].x, v[2].x, v[3].x});
        const float t = std::min({v[0].y, v[1].y, v[2].y, v[3].y});
        const float b = std::max({v[0].y, v[1].y, v[2].y, v[3].y});
        // Strict comparisons keep a sprite that just touches the margin: with a clip starting at
        // 0, a right edge at -1 stays and one at -1.5 goes.
        return r < left || l > right || b < top || t > bottom;
    };
    // The remaining sprites keep their order, which decides who covers whom.
    queue.erase(std::remove_if(queue.begin(), queue.end(), outside), queue.end());
}

// Reorders the queue to save texture changes while overlapping sprites keep their order. Layers
// and texture runs are lists threaded through index arrays, ended by kNone, so no list needs
// memory of its own. Four sprites apart from each other with textures A, B, A, B form one layer
// with two runs and come out as A, A, B, B.
void Sprite::groupByTexture(std::vector<SpriteBatchEntry>& queue) {
    // Every sprite goes one layer above the highest layer it overlaps, so no
    // two sprites of a layer overlap and a layer's sprites may be drawn in any
    // order: by texture.
    // Sprites look down at most this many layers: the work stays linear, and
    // one that finds none goes into the lowest layer it looked at.
    constexpr size_t kLookDown = 48;
    // Giving up the search early costs only an extra run for a texture the layer already has; the
    // picture stays the same.
    constexpr int kRunsLooked = 24;
    // Above this number an overlap with the layer's box counts as a hit. The sprite may then land
    // higher than it has to, which is still a correct order.
    constexpr uint32_t kSpritesLooked = 64;
    constexpr uint32_t kNone = ~uint32_t(0);
    const size_t n = queue.size();
    // The shortest sequence that grouping can improve is A, B, A.
    if (n < 3)
        return;
    m_layers.clear();
    m_textureRuns.clear();
    m_nextInRun.assign(n, kNone);
    m_nextInLayer.assign(n, kNone);
    m_boxes.resize(n);
    size_t changes = 0;
    const IDirect3DTexture9* previous = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const SpriteBatchEntry& e = queue[i];
        changes += e.texture != previous;
        previous = e.texture;
        float left = e.vertices[0].x, right = left, top = e.vertices[0].y, bottom = top;
        for (int k = 1; k < 4; ++k) {
            left = std::min(left, e.vertices[k].x);
            right = std::max(right, e.vertices[k].x);
            top = std::min(top, e.vertices[k].y);
            bottom = std::max(bottom, e.vertices[k].y);
        }
        // The pixels the sprite may touch, first and last: sprites that only
        // touch share none, as the rasterizer's fill rule gives an edge's
        // pixels to one side only. Edges are snapped to the rasterizer's
        // 1/256 of a pixel (a turned tile's corner lands a hair off the grid),
        // and pixel centres are taken both where Direct3D and where GL put
        // them. A box that is not a number covers everything.
        const auto first = [](float v) { return std::ceil(std::round(v * 256.0f) / 256.0f - 0.5f); };
        const auto last = [](float v) { return std::ceil(std::round(v * 256.0f) / 256.0f) - 1.0f; };
        // A sprite from 10 to 20 touches pixels 10 to 19, and its neighbour starting at 20 begins
        // with pixel 20, so the two do not overlap. An edge at 19.999 is first snapped to 20 and
        // gives the same result.
        left = first(left);
        top = first(top);
        right = last(right);
        bottom = last(bottom);
        // For ordinary numbers the first pixel is at most one past the last, as with a sliver that
        // touches no pixel centre. So the test fails only for values that are not numbers, and its
        // negated form catches them.
        if (!(left <= right + 1.0f && top <= bottom + 1.0f)) {
            left = top = -std::numeric_limits<float>::infinity();
            right = bottom = std::numeric_limits<float>::infinity();
        }
        m_boxes[i] = {left, top, right, bottom};
        // Equality counts as overlap because the boxes hold the first and last pixel, both
        // inclusive.
        const auto overlaps = [&](const Box& b) {
            return b.left <= right && left <= b.right && b.top <= bottom && top <= b.bottom;
        };
        // With 60 layers the lowest one looked at is 12, which makes 48 layers in all.
        const size_t lowest = m_layers.size() > kLookDown ? m_layers.size() - kLookDown : 0;
        size_t layer = lowest;
        // Going down from the top, the first hit is the highest layer the sprite overlaps, so the
        // search can stop there.
        for (size_t k = m_layers.size(); k-- > lowest;) {
            const Layer& l = m_layers[k];
            if (!overlaps(l.box))
                continue;
            // The box around the layer misses what lies between its sprites
            // (a row of tiles beside the next row): look at each, up to a
            // few dozen.
            bool hit = l.sprites > kSpritesLooked;
            for (uint32_t j = l.lastSprite; !hit && j != kNone; j = m_nextInLayer[j])
                hit = overlaps(m_boxes[j]);
            if (hit) {
                layer = k + 1;
                break;
            }
        }
        // The layer is at most one past the end, either for the first sprite or after a hit in the
        // top layer, so adding a single layer is enough.
        if (layer == m_layers.size())
            m_layers.push_back({{left, top, right, bottom}, kNone, kNone, kNone, 0});
        Layer& l = m_layers[layer];
        l.box.left = std::min(l.box.left, left);
        l.box.top = std::min(l.box.top, top);
        l.box.right = std::max(l.box.right, right);
        l.box.bottom = std::max(l.box.bottom, bottom);
        // Links the sprite in front of the layer's earlier ones. The list runs backwards, which is
        // harmless as it serves only the overlap search.
        m_nextInLayer[i] = l.lastSprite;
        l.lastSprite = uint32_t(i);
        ++l.sprites;
        // The layer's run of this texture, or a new one at the layer's end
        // (among a layer's first runs only: a layer of many textures, such
        // as a screen of texts, would make the search quadratic).
        uint32_t run = kNone;
        int looked = 0;
        for (uint32_t r = l.firstRun; r != kNone && looked < kRunsLooked; r = m_textureRuns[r].nextRun, ++looked)
            if (m_textureRuns[r].texture == e.texture) {
                run = r;
                break;
            }
        if (run == kNone) {
            run = uint32_t(m_textureRuns.size());
            m_textureRuns.push_back({e.texture, uint32_t(i), uint32_t(i), kNone});
            (l.lastRun == kNone ? l.firstRun : m_textureRuns[l.lastRun].nextRun) = run;
            l.lastRun = run;
        } else {
            // Appending at the tail keeps the sprites of a run in their queue order.
            m_nextInRun[m_textureRuns[run].last] = uint32_t(i);
            m_textureRuns[run].last = uint32_t(i);
        }
    }
    // Drawn as given, the queue changes texture `changes` times; grouped,
    // once per run (less where a layer ends with the next one's texture).
    if (m_textureRuns.size() >= changes)
        return;
    // Layers are written from the bottom up, since a higher one holds sprites that must cover
    // those below. The swap leaves the old storage in m_grouped for reuse by a later call.
    m_grouped.clear();
    m_grouped.reserve(n);
    for (const Layer& l : m_layers)
        for (uint32_t r = l.firstRun; r != kNone; r = m_textureRuns[r].nextRun)
            for (uint32_t i = m_textureRuns[r].first; i != kNone; i = m_nextInRun[i])
                m_grouped.push_back(queue[i]);
    queue.swap(m_grouped);
}

// Joins neighbouring sprites into one run as long as their textures fit the slots. With four
// slots, the textures A, B, A, C, D, E put the first five sprites into one run with slots 0, 1, 0,
// 2, 3, and E opens the next. The run holds pointers into the queue, so the queue must not grow or
// shrink meanwhile.
void Sprite::drawQueue(std::vector<SpriteBatchEntry>& queue, ID3DXEffect* fx) {
    if (queue.empty())
        return;
    const int texCount = std::clamp(m_texCount, 1, kMaxTexCount);
    IDirect3DTexture9* slots[kMaxTexCount] = {};
    int used = 1;
    slots[0] = queue[0].texture;
    queue[0].slot = 0;
    m_run.clear();
    m_run.push_back(&queue[0]);

    UINT passes = 0;
    fx->Begin(&passes, 0);
    // What the effect's slots hold from before this queue is unknown.
    m_filledSlots = kMaxTexCount;
    // The first lock of a queue asks for fresh storage, so it need not wait for draws that still
    // read the old contents.
    m_lockFlag = D3DLOCK_DISCARD;
    const size_t n = queue.size();
    for (size_t i = 0; i < n; ++i) {
        SpriteBatchEntry* next = i + 1 < n ? &queue[i + 1] : nullptr;
        // The run already contains sprite i. At write position 2000 it must end with 48 quads, or
        // the next one would lie beyond the ring's 2048.
        bool endRun = next == nullptr || m_writeQuad + m_run.size() >= SPRITE_RING_QUADS;
        int slot = -1;
        if (!endRun) {
            for (int s = 0; s < used; ++s) {
                if (slots[s] == next->texture) {
                    slot = s;
                    break;
                }
            }
            if (slot < 0) {
                if (used < texCount) {
                    slot = used++;
                    slots[slot] = next->texture;
                } else {
                    endRun = true;
                }
            }
        }
        if (!endRun) {
            next->slot = uint8_t(slot);
            m_run.push_back(next);
            continue;
        }
        drawRun(fx, m_run.data(), unsigned(m_run.size()), slots, used, passes);
        // The next sprite did not join the run just drawn, so it opens the new one in slot 0.
        if (next) {
            std::fill(std::begin(slots), std::end(slots), nullptr);
            slots[0] = next->texture;
            used = 1;
            next->slot = 0;
            m_run.clear();
            m_run.push_back(next);
        }
    }
    fx->End();
}

// Copies one run into the ring, binds its textures and draws it once per effect pass. The caller
// makes sure that the run fits between the write position and the end of the ring.
void Sprite::drawRun(ID3DXEffect* fx, SpriteBatchEntry* const* run, unsigned count,
                     IDirect3DTexture9* const* slots, int usedSlots, UINT passes) {
    IDirect3DDevice9* device = m_d3d->getDevice();
    void* data = nullptr;
    if (SUCCEEDED(m_vertexBuffer->Lock(m_writeQuad * SPRITE_QUAD_BYTES, count * SPRITE_QUAD_BYTES, &data,
                                       m_lockFlag)) &&
        data) {
        SpriteVertex* out = static_cast<SpriteVertex*>(data);
        for (unsigned i = 0; i < count; ++i) {
            const SpriteBatchEntry& e = *run[i];
            // The slot travels in each vertex, which is what lets sprites with different textures
            // share one draw call.
            const float slot = float(e.slot);
            for (int k = 0; k < 4; ++k) {
                *out = e.vertices[k];
                out->slot = slot;
                ++out;
            }
        }
        m_vertexBuffer->Unlock();
    }
    // Slots this run does not use are emptied: a texture left there from an
    // earlier run would still be sampled (a software rasteriser samples every
    // bound texture at every pixel, whatever the slot), and kept alive.
    for (int s = m_filledSlots - 1; s >= usedSlots; --s)
        fx->SetTexture(kTextureParameters[s], nullptr);
    // Together with the loop above this touches only slots that matter: after a run with four
    // textures, one with two empties slots 3 and 2 and then fills 1 and 0.
    for (int s = usedSlots - 1; s >= 0; --s)
        fx->SetTexture(kTextureParameters[s], slots[s]);
    m_filledSlots = usedSlots;
    fx->CommitChanges();
    for (UINT p = 0; p < passes; ++p) {
        fx->BeginPass(p);
        // The indices hold absolute vertex numbers, so the base vertex stays 0 and the start index
        // selects the quads. Three quads written at position 10 start at index 60 and make six
        // triangles.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 65536, m_writeQuad * 6, count * 2);
        fx->EndPass();
    }
    // Four quads stay unwritten after every run.
    m_writeQuad += count + 4;
    // Past the end the position wraps and the next lock discards, so quads still being read are
    // not overwritten: 2000 + 48 + 4 = 2052 continues at 4. Before the end the no-overwrite flag
    // promises to write only beyond what earlier runs used.
    if (m_writeQuad >= SPRITE_RING_QUADS) {
        m_writeQuad %= SPRITE_RING_QUADS;
        m_lockFlag = D3DLOCK_DISCARD;
    } else {
        m_lockFlag = D3DLOCK_NOOVERWRITE;
    }
}

} // namespace Ostrel
