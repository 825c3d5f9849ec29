/*
 * Draws sprites by turning each call into one transform matrix and one queued draw on a D3DX
 * sprite object. Create must succeed first: until then Begin, End and the draws return false. It
 * also ties the object to the device's reset signals, so the sprite gives up its device resources
 * before a reset and takes them back after it. One depth counter, shared by Begin, End, Pause and
 * Resume, decides when the D3DX batch really opens and closes.
 */
#include "graphics2d/D3DXSprite.h"

#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"

namespace Ostrel {

namespace {
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
}

D3DXSprite::D3DXSprite(D3DInterface* d3d) : m_d3d(d3d) {}

D3DXSprite::~D3DXSprite() {
    if (m_sprite) {
        m_sprite->Release();
        m_sprite = nullptr;
    }
}

bool D3DXSprite::Create() {
    if (m_sprite) {
        m_sprite->Release();
        m_sprite = nullptr;
    }
    // One connection each, however often the renderer is created.
    m_d3d->sigBeforeReset.disconnect(this);
    m_d3d->sigAfterReset.disconnect(this);
    m_d3d->sigBeforeReset.connect(this, &D3DXSprite::OnLostDevice);
    m_d3d->sigAfterReset.connect(this, &D3DXSprite::OnResetDevice);
    m_depth = 0;
    IDirect3DDevice9* device = m_d3d->getDevice();
    if (!device || FAILED(D3DXCreateSprite(device, &m_sprite))) {
        m_sprite = nullptr;
        return false;
    }
    return true;
}

bool D3DXSprite::Begin(unsigned flags, Effect* /*effect*/) {
    if (!m_sprite)
        return false;
    // An inner Begin joins the open batch; its flags are dropped in favour of the outermost ones.
    if (m_depth > 0) {
        ++m_depth;
        return true;
    }
    // Callers keep their textures alive until the batch is drawn.
    const HRESULT r = m_sprite->Begin(flags | D3DXSPRITE_DO_NOT_ADDREF_TEXTURE);
    m_flags = flags;
    if (FAILED(r)) {
        m_depth = 0;
        return false;
    }
    m_depth = 1;
    return true;
}

bool D3DXSprite::End() {
    if (!m_sprite)
        return false;
    if (m_depth > 0)
        --m_depth;
    // Only an End that leaves the count at zero reaches D3DX; an inner one returns false because
    // it draws nothing yet.
    if (m_depth == 0)
        return SUCCEEDED(m_sprite->End());
    return false;
}

// Forces a real End whatever the nesting: at depth 3 it saves 3, sets 1, and End takes that to 0
// and draws. Resume begins again with the stored flags and puts the 3 back, so the callers' own
// End calls still balance.
void D3DXSprite::Pause() {
    m_savedDepth = m_depth;
    if (m_depth > 0) {
        m_depth = 1;
        End();
    }
}

void D3DXSprite::Resume() {
    if (m_savedDepth > 0) {
        Begin(m_flags, nullptr);
        m_depth = m_savedDepth;
    }
}

void D3DXSprite::OnLostDevice() {
    if (m_sprite)
        m_sprite->OnLostDevice();
}

void D3DXSprite::OnResetDevice() {
    if (m_sprite)
        m_sprite->OnResetDevice();
}

bool D3DXSprite::Draw(Texture2D* texture, const RECT* source, const D3DXVECTOR2* scale,
                      const D3DXVECTOR2* centre, const float* rotation, const D3DXVECTOR2* translation,
                      const D3DCOLOR* colour) {
    if (!texture || !m_sprite)
        return false;
    const RECT src = sourceOrFull(*texture, source);
    const D3DXMATRIX m = spriteMatrix2D(scale, centre, rotation, translation);
    // The matrix already holds centre and position, so D3DX gets null for both.
    m_sprite->SetTransform(&m);
    return SUCCEEDED(
        m_sprite->Draw(texture->getD3DTexture2D(), &src, nullptr, nullptr, colour ? *colour : kWhite));
}

bool D3DXSprite::DrawSprite2D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR2* scale,
                              const D3DXVECTOR2* centre, const float* rotation,
                              const D3DXVECTOR2* translation, const D3DCOLOR* colour) {
    if (!m_sprite)
        return false;
    const D3DXMATRIX m = spriteMatrix2D(scale, centre, rotation, translation);
    m_sprite->SetTransform(&m);
    return SUCCEEDED(m_sprite->Draw(texture, source, nullptr, nullptr, colour ? *colour : kWhite));
}

bool D3DXSprite::DrawSprite3D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR3* scale,
                              const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation,
                              const D3DXVECTOR3* centre, const D3DCOLOR* colour) {
    if (!m_sprite)
        return false;
    D3DXMATRIX m;
    // The centre is left out of the matrix and handed to the sprite's Draw, so scale and rotation
    // work about that image point.
    D3DXMatrixTransformation(&m, nullptr, nullptr, scale, nullptr, rotation, translation);
    m_sprite->SetTransform(&m);
    return SUCCEEDED(m_sprite->Draw(texture, source, centre, nullptr, colour ? *colour : kWhite));
}

} // namespace Ostrel
