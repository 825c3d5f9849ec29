/*
 * Turns strips of 2D points into pre-transformed triangles, two for each segment, and sends them
 * to the device in one user-pointer draw. The calls form a bracket: Begin saves the device state
 * and sets the line state, Draw appends vertices to m_queued, and End draws the queue and then
 * restores. Draw opens and closes that bracket itself when none is open, with m_begun telling the
 * two cases apart. OnLostDevice abandons an open bracket without drawing.
 */
#include "platform/d3dx9/D3DXLine.h"

#include "platform/d3dx9/D3DXDeviceState.h"

#include <cmath>

ID3DXLine::ID3DXLine(IDirect3DDevice9* device) : m_device(device) {
    m_device->AddRef();
}

ID3DXLine::~ID3DXLine() {
    // The state block goes first, while the device reference is still held.
    d3dxstate::release(m_stateBlock);
    m_device->Release();
}

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line) {
    if (!device || !line) {
        return D3DERR_INVALIDCALL;
    }
    *line = new ID3DXLine(device);
    return D3D_OK;
}

HRESULT ID3DXLine::GetDevice(IDirect3DDevice9** device) {
    return d3dxstate::getDevice(m_device, device);
}

HRESULT ID3DXLine::SetWidth(float width) {
    // Written as a negated comparison so that NaN fails too; infinity is caught by the second
    // test.
    if (!(width > 0.f) || !std::isfinite(width)) {
        return D3DERR_INVALIDCALL;
    }
    m_width = width;
    return D3D_OK;
}

HRESULT ID3DXLine::SetAntialias(BOOL antialias) {
    m_antialias = antialias;
    return D3D_OK;
}

HRESULT ID3DXLine::Begin() {
    if (m_begun) {
        return D3DERR_INVALIDCALL;
    }
    // Saved before m_begun is set, so a failed save leaves the object closed and Begin can be
    // tried again.
    if (!d3dxstate::save(m_device, m_stateBlock)) {
        return D3DERR_INVALIDCALL;
    }
    m_begun = true;
    setRenderStates();
    return D3D_OK;
}

void ID3DXLine::setRenderStates() {
    IDirect3DDevice9* d = m_device;
    d3dxstate::setFlatStates(d, TRUE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
}

HRESULT ID3DXLine::Draw(const D3DXVECTOR2* points, DWORD count, D3DCOLOR colour) {
    if (!points || count < 2) {
        return D3DERR_INVALIDCALL;
    }
    const bool own = !m_begun;
    if (own && FAILED(Begin())) {
        return D3DERR_INVALIDCALL;
    }
    m_queued.reserve(m_queued.size() + size_t(count - 1) * 6);
    const float half = m_width * 0.5f;
    for (DWORD i = 0; i + 1 < count; ++i) {
        const D3DXVECTOR2 a = points[i], b = points[i + 1];
        float dx = b.x - a.x, dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A zero-length segment has no direction to divide by, so it is skipped and the rest of
        // the strip goes on.
        if (!(length > 0.f) || !std::isfinite(length)) {
            continue;
        }
        dx /= length;
        dy /= length;
        // The normal scaled to half the width: (10,20) to (30,20) at width 4 gives (0,2), so the
        // quad spans y 18 to 22, or 17.5 to 21.5 after the shift.
        const float nx = -dy * half, ny = dx * half;
        // Same half-pixel shift as the sprites, so both share one pixel grid.
        const float corners[4][2] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny},
                                     {a.x - nx, a.y - ny}, {b.x - nx, b.y - ny}};
        for (int k : {0, 1, 2, 1, 3, 2}) {
            m_queued.push_back({corners[k][0] - 0.5f, corners[k][1] - 0.5f, 0.f, 1.f, colour});
        }
    }
    if (own) {
        End();
    }
    return D3D_OK;
}

// One draw for every strip since Begin: a draw call each costs far more
// than the few triangles of a line.
void ID3DXLine::drawQueued() {
    if (!m_queued.empty()) {
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(m_queued.size() / 3), m_queued.data(), sizeof(Vertex));
    }
    m_queued.clear();
}

HRESULT ID3DXLine::End() {
    if (!m_begun) {
        return D3DERR_INVALIDCALL;
    }
    // Must come before the restore, because the queued triangles need the line state.
    drawQueued();
    m_begun = false;
    d3dxstate::restore(m_stateBlock);
    return D3D_OK;
}

HRESULT ID3DXLine::OnLostDevice() {
    m_begun = false;
    m_queued.clear();
    d3dxstate::release(m_stateBlock);
    return D3D_OK;
}

HRESULT ID3DXLine::OnResetDevice() {
    return D3D_OK;
}
