/*
 * Collects textured quads in a queue and draws them later, in as few calls as the order of the
 * queue permits. Draw transforms four corners on the CPU and appends them to m_queue; Flush sorts
 * the queue as the flags ask, sends runs of equal textures to the device and empties it. Both work
 * only between Begin and End, which can also save and restore the device state around the batch.
 * m_flags, set by Begin, steers these steps and must keep its value while entries are queued,
 * because it tells whether they hold texture references.
 */
#include "platform/d3dx9/D3DXSprite.h"

#include "platform/d3dx9/D3DXDeviceState.h"
#include "platform/d3d9/Texture.h"

#include <algorithm>

ID3DXSprite::ID3DXSprite(IDirect3DDevice9* device) : m_device(device) {
    m_device->AddRef();
    D3DXMatrixIdentity(&m_transform);
}

ID3DXSprite::~ID3DXSprite() {
    // Entries still queued are dropped, not drawn.
    releaseQueue();
    d3dxstate::release(m_stateBlock);
    m_device->Release();
}

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    if (!device || !sprite) {
        return D3DERR_INVALIDCALL;
    }
    *sprite = new ID3DXSprite(device);
    return D3D_OK;
}

HRESULT ID3DXSprite::GetDevice(IDirect3DDevice9** device) {
    return d3dxstate::getDevice(m_device, device);
}

HRESULT ID3DXSprite::GetTransform(D3DXMATRIX* transform) {
    if (!transform) {
        return D3DERR_INVALIDCALL;
    }
    *transform = m_transform;
    return D3D_OK;
}

HRESULT ID3DXSprite::SetTransform(const D3DXMATRIX* transform) {
    if (!transform) {
        return D3DERR_INVALIDCALL;
    }
    // Draw applies the matrix while queueing, so sprites already in the queue stay where they are
    // and no flush is needed.
    m_transform = *transform;
    return D3D_OK;
}

HRESULT ID3DXSprite::Begin(DWORD flags) {
    // A second Begin could change the flags under queued entries, and releaseQueue would then
    // release references never taken or keep ones that were.
    if (m_begun) {
        return D3DERR_INVALIDCALL;
    }
    // Saved before setRenderStates runs, so the block holds the caller's states. On failure the
    // batch stays closed.
    if (!(flags & D3DXSPRITE_DONOTSAVESTATE) && !d3dxstate::save(m_device, m_stateBlock)) {
        return D3DERR_INVALIDCALL;
    }
    m_flags = flags;
    m_begun = true;
    if (!(flags & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) {
        setRenderStates();
    }
    return D3D_OK;
}

void ID3DXSprite::setRenderStates() {
    IDirect3DDevice9* d = m_device;
    const bool blend = (m_flags & D3DXSPRITE_ALPHABLEND) != 0;
    d3dxstate::setFlatStates(d, blend);
    // Fully transparent texels leave the depth and stencil buffers alone too.
    d->SetRenderState(D3DRS_ALPHATESTENABLE, blend);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_ALPHAREF, 0);
    if (!(m_flags & D3DXSPRITE_OBJECTSPACE)) {
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    }
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Without clamping, linear filtering at a quad's border could blend in texels from the
    // opposite edge of the texture.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
}

// Example with a 256x128 texture, source (64,32)-(128,64), centre (32,16), position (100,100) and
// the identity transform: u and v both run from 0.25 to 0.5, x from 68 to 132 and y from 84 to
// 116, less 0.5 each in screen mode.
HRESULT ID3DXSprite::Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* centre,
                          const D3DXVECTOR3* position, D3DCOLOR colour) {
    if (!m_begun || !texture) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc;
    if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) {
        return D3DERR_INVALIDCALL;
    }
    const RECT src = source ? *source : RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
    const float w = float(src.right - src.left);
    const float h = float(src.bottom - src.top);
    const D3DXVECTOR3 c = centre ? *centre : D3DXVECTOR3(0.f, 0.f, 0.f);
    const D3DXVECTOR3 p = position ? *position : D3DXVECTOR3(0.f, 0.f, 0.f);
    const float u0 = float(src.left) / float(desc.Width), u1 = float(src.right) / float(desc.Width);
    const float v0 = float(src.top) / float(desc.Height), v1 = float(src.bottom) / float(desc.Height);
    const float cornerX[4] = {0.f, w, 0.f, w};
    const float cornerY[4] = {0.f, 0.f, h, h};
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {v0, v0, v1, v1};
    const bool screen = !(m_flags & D3DXSPRITE_OBJECTSPACE);

    Entry e;
    e.texture = texture;
    e.order = uint32_t(m_queue.size());
    for (int i = 0; i < 4; ++i) {
        // The centre is taken off before the matrix is applied, so a rotation in the matrix turns
        // about the origin, not about the sprite's centre.
        D3DXVECTOR3 v(cornerX[i] - c.x + p.x, cornerY[i] - c.y + p.y, p.z - c.z);
        D3DXVec3TransformCoord(&v, &v, &m_transform);
        Vertex& out = e.corners[i];
        // Screen pixels: shifting by half a pixel puts texel centres on pixel
        // centres, so a sprite drawn at its own size keeps every texel.
        out.x = screen ? v.x - 0.5f : v.x;
        out.y = screen ? v.y - 0.5f : v.y;
        out.z = v.z;
        // D3DXVec3TransformCoord has already divided by w.
        out.w = 1.f;
        out.colour = colour;
        out.u = us[i];
        out.v = vs[i];
    }
    // Depth sorting goes by the top-left corner alone, even for a tilted quad.
    e.depth = e.corners[0].z;
    // The reference keeps the texture alive until the queue is emptied; with the flag set, the
    // caller must do that.
    if (!(m_flags & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE)) {
        texture->AddRef();
    }
    m_queue.push_back(e);
    return D3D_OK;
}

HRESULT ID3DXSprite::Flush() {
    if (!m_begun) {
        return D3DERR_INVALIDCALL;
    }
    if (m_queue.empty()) {
        return D3D_OK;
    }
    if (m_flags & (D3DXSPRITE_SORT_DEPTH_BACKTOFRONT | D3DXSPRITE_SORT_DEPTH_FRONTTOBACK)) {
        const bool backToFront = (m_flags & D3DXSPRITE_SORT_DEPTH_BACKTOFRONT) != 0;
        // Back to front wins if both depth flags are set. The stable sort keeps call order among
        // equal depths.
        std::stable_sort(m_queue.begin(), m_queue.end(), [backToFront](const Entry& a, const Entry& b) {
            return backToFront ? a.depth > b.depth : a.depth < b.depth;
        });
    } else if (m_flags & D3DXSPRITE_SORT_TEXTURE) {
        // Comparing addresses only brings equal textures together; sprites of different textures
        // may swap their call order.
        std::stable_sort(m_queue.begin(), m_queue.end(),
                         [](const Entry& a, const Entry& b) { return a.texture < b.texture; });
    }

    const bool screen = !(m_flags & D3DXSPRITE_OBJECTSPACE);
    m_device->SetFVF((screen ? D3DFVF_XYZRHW : D3DFVF_XYZW) | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    std::vector<Vertex> vertices;
    size_t i = 0;
    // Draws one run of equal textures per round: A, A, B, A takes three calls. The inner loop
    // consumes at least one entry, so the outer one ends.
    while (i < m_queue.size()) {
        IDirect3DTexture9* texture = m_queue[i].texture;
        vertices.clear();
        for (; i < m_queue.size() && m_queue[i].texture == texture; ++i) {
            const Vertex* c = m_queue[i].corners;
            // Two triangles of the same winding that share the diagonal from top-right to
            // bottom-left.
            for (int k : {0, 1, 2, 1, 3, 2}) {
                vertices.push_back(c[k]);
            }
        }
        m_device->SetTexture(0, texture);
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 3), vertices.data(),
                                  sizeof(Vertex));
    }
    // Unbinds the last texture before its reference is dropped.
    m_device->SetTexture(0, nullptr);
    releaseQueue();
    return D3D_OK;
}

HRESULT ID3DXSprite::End() {
    if (!m_begun) {
        return D3DERR_INVALIDCALL;
    }
    // Must come before m_begun is cleared, as Flush refuses to run outside a batch.
    Flush();
    m_begun = false;
    if (!(m_flags & D3DXSPRITE_DONOTSAVESTATE)) {
        d3dxstate::restore(m_stateBlock);
    }
    return D3D_OK;
}

void ID3DXSprite::releaseQueue() {
    if (!(m_flags & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE)) {
        for (Entry& e : m_queue) {
            e.texture->Release();
        }
    }
    m_queue.clear();
}

HRESULT ID3DXSprite::OnLostDevice() {
    // A batch cannot survive the reset: what it queued is dropped.
    releaseQueue();
    m_begun = false;
    d3dxstate::release(m_stateBlock);
    return D3D_OK;
}

HRESULT ID3DXSprite::OnResetDevice() {
    return D3D_OK;
}
