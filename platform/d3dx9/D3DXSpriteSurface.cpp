// Render to surface (declared with the sprite object in D3DXSprite.h).

#include "platform/d3d9/Texture.h"
#include "platform/d3dx9/D3DXDeviceState.h"
#include "platform/d3dx9/D3DXSprite.h"
#include "platform/d3dx9/D3DXTexture.h"

ID3DXRenderToSurface::ID3DXRenderToSurface(IDirect3DDevice9* device, const D3DXRTS_DESC& desc)
    : m_device(device), m_desc(desc) {
    // The depth-stencil buffer is not made here but by the first BeginScene that needs it.
    m_device->AddRef();
}

ID3DXRenderToSurface::~ID3DXRenderToSurface() {
    // Ending the scene gives the device its own targets back and drops the reference on the
    // surface; no mip levels are rebuilt.
    if (m_inScene) {
        EndScene(D3DX_FILTER_NONE);
    }
    OnLostDevice();
    m_device->Release();
}

HRESULT D3DXCreateRenderToSurface(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format,
                                  BOOL depthStencil, D3DFORMAT depthStencilFormat,
                                  ID3DXRenderToSurface** out) {
    if (!device || !out || width == 0 || height == 0) {
        return D3DERR_INVALIDCALL;
    }
    D3DXRTS_DESC desc;
    desc.Width = width;
    desc.Height = height;
    desc.Format = format;
    desc.DepthStencil = depthStencil ? TRUE : FALSE;
    desc.DepthStencilFormat = depthStencil ? depthStencilFormat : D3DFMT_UNKNOWN;
    *out = new ID3DXRenderToSurface(device, desc);
    return D3D_OK;
}

HRESULT ID3DXRenderToSurface::GetDevice(IDirect3DDevice9** device) {
    return d3dxstate::getDevice(m_device, device);
}

HRESULT ID3DXRenderToSurface::GetDesc(D3DXRTS_DESC* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_desc;
    return D3D_OK;
}

HRESULT ID3DXRenderToSurface::BeginScene(IDirect3DSurface9* surface, const D3DVIEWPORT9* viewport) {
    if (m_inScene || !surface) {
        return D3DERR_INVALIDCALL;
    }
    // Made once and kept for later scenes until OnLostDevice. This precedes the saving of device
    // state, so a failure here leaves nothing to put back.
    if (m_desc.DepthStencil && !m_depthSurface &&
        FAILED(m_device->CreateDepthStencilSurface(m_desc.Width, m_desc.Height, m_desc.DepthStencilFormat,
                                                   D3DMULTISAMPLE_NONE, 0, TRUE, &m_depthSurface, nullptr))) {
        m_depthSurface = nullptr;
        return D3DERR_INVALIDCALL;
    }
    // Both getters hand out references, which restore() releases. A null saved depth surface means
    // the device had none.
    if (FAILED(m_device->GetRenderTarget(0, &m_savedTarget))) {
        m_savedTarget = nullptr;
    }
    if (FAILED(m_device->GetDepthStencilSurface(&m_savedDepth))) {
        m_savedDepth = nullptr;
    }
    // Read before SetRenderTarget, because in Direct3D 9 setting target 0 resets the viewport and
    // the scissor rectangle to the full surface.
    m_device->GetViewport(&m_savedViewport);
    m_device->GetScissorRect(&m_savedScissor);
    if (FAILED(m_device->SetRenderTarget(0, surface))) {
        restore();
        return D3DERR_INVALIDCALL;
    }
    // Keeps the surface alive until EndScene even if the caller releases it in between.
    surface->AddRef();
    m_target = surface;
    // Without a buffer of its own the scene has none: the device's buffer
    // belongs to another target and may be smaller than this one.
    m_device->SetDepthStencilSurface(m_depthSurface);
    if (viewport) {
        m_device->SetViewport(viewport);
    }
    // Drawing into a target from inside the frame's own scene is allowed: the
    // device scene is only opened (and closed again) when none is open.
    m_beganDeviceScene = SUCCEEDED(m_device->BeginScene());
    m_inScene = true;
    return D3D_OK;
}

HRESULT ID3DXRenderToSurface::EndScene(DWORD mipFilter) {
    if (!m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    if (m_beganDeviceScene) {
        m_device->EndScene();
    }
    m_inScene = false;
    m_beganDeviceScene = false;
    // Taken out of the member but released last, since the mip rebuild still needs the surface
    // after restore() has unbound it.
    IDirect3DSurface9* target = m_target;
    m_target = nullptr;
    restore();
    if (target) {
        if (mipFilter != D3DX_FILTER_NONE) {
            // The container comes with a reference of its own, hence the Release below. A texture
            // with a single level has nothing to rebuild.
            if (IDirect3DBaseTexture9* texture = target->container()) {
                if (texture->GetLevelCount() > 1) {
                    texture->GenerateMipSubLevels();
                }
                texture->Release();
            }
        }
        target->Release();
    }
    return D3D_OK;
}

// Serves EndScene and the failure path of BeginScene, and clears the saved pointers so that no
// reference is released twice.
void ID3DXRenderToSurface::restore() {
    if (m_savedTarget) {
        m_device->SetRenderTarget(0, m_savedTarget);
        m_savedTarget->Release();
        m_savedTarget = nullptr;
    }
    // Called for null too, which unbinds the depth buffer used by the scene.
    m_device->SetDepthStencilSurface(m_savedDepth);
    if (m_savedDepth) {
        m_savedDepth->Release();
        m_savedDepth = nullptr;
    }
    // Has to follow SetRenderTarget, which would overwrite both rectangles.
    m_device->SetViewport(&m_savedViewport);
    m_device->SetScissorRect(&m_savedScissor);
}

HRESULT ID3DXRenderToSurface::OnLostDevice() {
    // The next BeginScene makes the buffer again.
    if (m_depthSurface) {
        m_depthSurface->Release();
        m_depthSurface = nullptr;
    }
    return D3D_OK;
}

HRESULT ID3DXRenderToSurface::OnResetDevice() {
    return D3D_OK;
}
