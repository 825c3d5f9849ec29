#pragma once
// What the D3DX drawing objects share around their batches: saving the
// caller's device state in a state block and putting it back, and the plain
// screen-space state both lines and sprites draw in.

#include "platform/d3d9/d3d9.h"

namespace d3dxstate {

// Captures the device state into `block`, made on first use; false when the
// device cannot make one.
inline bool save(IDirect3DDevice9* device, IDirect3DStateBlock9*& block) {
    if (block) {
        block->Capture();
        return true;
    }
    if (FAILED(device->CreateStateBlock(D3DSBT_ALL, &block))) {
        block = nullptr;
        return false;
    }
    return true;
}

inline void restore(IDirect3DStateBlock9* block) {
    if (block) {
        block->Apply();
    }
}

// The block lives in the default pool: dropped before a reset or at the end.
inline void release(IDirect3DStateBlock9*& block) {
    if (block) {
        block->Release();
        block = nullptr;
    }
}

// Fixed function, source-over blending (when `blend`), no culling, lighting,
// fog, clip planes or vertex blending; all four channels written.
inline void setFlatStates(IDirect3DDevice9* d, BOOL blend) {
    d->setShaderProgram(nullptr);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    d->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_CLIPPING, TRUE);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
}

// Hands out the device with a reference for the caller.
inline HRESULT getDevice(IDirect3DDevice9* device, IDirect3DDevice9** out) {
    if (!out) {
        return D3DERR_INVALIDCALL;
    }
    device->AddRef();
    *out = device;
    return D3D_OK;
}

} // namespace d3dxstate
