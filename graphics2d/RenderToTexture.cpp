/*
 * Keeps a texture, its top surface and the object that opens a scene on it as one unit, with a
 * single ready flag for all three. The constructor only stores settings and connects signals. The
 * create method, reached through recreate or after a device reset, builds the chain in order and
 * leaves the flag false at the first step that fails. Drawing then goes through render, which
 * hands the open scene to the slots of sigRender, or through a begin and end pair; both refuse
 * while the flag is false.
 */
#include "graphics2d/RenderToTexture.h"

#include "engine/display/D3DInterface.h"
#include "platform/d3dx9/D3DXTexture.h"

namespace Ostrel {

namespace {

constexpr D3DCOLOR kEventColour = 0xFFFFFFFF;

template <class T> void releaseCom(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace

// The size comes from the rectangle: left 10 and right 266 give a width of 256. With sigAfterReset
// connected straight to create, a device reset builds the target even if recreate was never
// called.
RenderToTexture::RenderToTexture(const RECT& rect, const D3DFORMAT& format, const D3DFORMAT& depthFormat,
                                 const bool& depth)
    : m_width(uint32_t(rect.right - rect.left)), m_height(uint32_t(rect.bottom - rect.top)), m_rect(rect),
      m_format(format), m_depthFormat(depthFormat), m_depth(depth) {
    m_texture.setName(L"RT_RENDER");
    m_ready = false;
    m_texture.sigDeviceLost.connect(this, &RenderToTexture::onTextureLost);
    m_texture.sigDeviceReset.connect(this, &RenderToTexture::onTextureReset);
    D3DInterface* d3d = D3DInterface::getInstance();
    d3d->sigBeforeReset.connect(this, &RenderToTexture::onBeforeReset);
    d3d->sigAfterReset.connect(this, &RenderToTexture::create);
}

RenderToTexture::~RenderToTexture() {
    onBeforeReset();
}

void RenderToTexture::recreate() {
    onBeforeReset();
    create();
}

void RenderToTexture::releaseObjects() {
    releaseCom(m_surface);
    releaseCom(m_renderToSurface);
}

// Direct3D 9 cannot reset a device while D3DPOOL_DEFAULT resources are alive, so the texture goes
// together with the surface and the render-to-surface object.
void RenderToTexture::onBeforeReset() {
    m_ready = false;
    m_texture.reset(true);
    releaseObjects();
}

void RenderToTexture::create() {
    m_ready = false;
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d->getDevice();
    if (!device)
        return;
    // A rebuild after a reset starts from nothing, like a recreate.
    releaseObjects();
    D3DFORMAT format = m_format;
    if (format == D3DFMT_UNKNOWN) {
        const D3DInitParams* params = d3d->getInitParams();
        if (!params)
            return;
        format = params->m_displayMode.Format;
    }
    if (!m_texture.create(m_width, m_height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT))
        return;
    // Reading the device's viewport first fills in the depth range, which the lines below leave
    // alone.
    device->GetViewport(&m_viewport);
    m_viewport.X = DWORD(m_rect.left);
    m_viewport.Y = DWORD(m_rect.top);
    m_viewport.Width = m_width;
    m_viewport.Height = m_height;
    IDirect3DTexture9* texture = m_texture.getD3DTextureRef();
    if (!texture || FAILED(texture->GetSurfaceLevel(0, &m_surface))) {
        m_surface = nullptr;
        return;
    }
    D3DFORMAT depthFormat = m_depthFormat == D3DFMT_UNKNOWN ? D3DFMT_D24S8 : m_depthFormat;
    if (!m_depth)
        depthFormat = D3DFMT_UNKNOWN;
    if (FAILED(D3DXCreateRenderToSurface(device, m_width, m_height, format, m_depth, depthFormat,
                                         &m_renderToSurface))) {
        m_renderToSurface = nullptr;
        return;
    }
    m_ready = true;
    // The flag is set before the signal is sent, so a slot of sigCreated can already call render
    // or begin.
    sigCreated(this);
}

void RenderToTexture::render() {
    if (!m_ready)
        return;
    D3DPERF_BeginEvent(kEventColour, L"RenderToTexture");
    if (SUCCEEDED(m_renderToSurface->BeginScene(m_surface, &m_viewport))) {
        sigRender(this);
        m_renderToSurface->EndScene(D3DX_FILTER_NONE);
    }
    D3DPERF_EndEvent();
}

bool RenderToTexture::begin() {
    if (!m_ready)
        return false;
    D3DPERF_BeginEvent(kEventColour, L"RenderToTexture");
    if (FAILED(m_renderToSurface->BeginScene(m_surface, &m_viewport))) {
        // The caller will not call end: close the event here.
        D3DPERF_EndEvent();
        return false;
    }
    return true;
}

bool RenderToTexture::end() {
    if (!m_ready)
        return false;
    const HRESULT r = m_renderToSurface->EndScene(D3DX_FILTER_NONE);
    D3DPERF_EndEvent();
    return SUCCEEDED(r);
}

void RenderToTexture::onTextureLost(BaseTexture* texture) {
    if (texture != &m_texture)
        return;
    // GetSurfaceLevel gave this surface a reference of its own; while it is held, the texture's
    // level stays alive and would block a reset.
    releaseCom(m_surface);
    m_ready = false;
}

void RenderToTexture::onTextureReset(BaseTexture* texture) {
    if (texture != &m_texture)
        return;
    releaseCom(m_surface);
    IDirect3DTexture9* d3dTexture = m_texture.getD3DTextureRef();
    if (!d3dTexture || FAILED(d3dTexture->GetSurfaceLevel(0, &m_surface))) {
        m_surface = nullptr;
        m_ready = false;
    }
}

} // namespace Ostrel
