#include "engine/display/SplashPicture.h"

#include "core/Logger.h"
#include "engine/display/D3DInterface.h"

namespace Ostrel {

namespace {

uint32_t channel(float c) {
    if (c >= 1.0f)
        return 255;
    if (c <= 0.0f)
        return 0;
    return uint32_t(c * 255.0f + 0.5f);
}

} // namespace

uint32_t packSplashColour(float r, float g, float b, float a) {
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

void buildSplashCurve(MultiInterpolation<D3DXCOLOR>& curve, unsigned int displayMs, unsigned int fadeInMs,
                      unsigned int fadeOutMs) {
    // A display time shorter than the fades would give the hold a negative
    // length: the fades are shortened to share the display time instead.
    const uint64_t fades = uint64_t(fadeInMs) + fadeOutMs;
    if (fades > displayMs) {
        fadeInMs = unsigned(uint64_t(fadeInMs) * displayMs / fades);
        fadeOutMs = displayMs - fadeInMs;
    }
    const unsigned int hold = displayMs - fadeInMs - fadeOutMs;
    const D3DXCOLOR black(0.0f, 0.0f, 0.0f, 1.0f);
    const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
    curve.m_keys.clear();
    curve.addKey(black, 0.0f, true);
    curve.addKey(white, float(fadeInMs), true);
    curve.addKey(white, float(hold), true);
    curve.addKey(black, float(fadeOutMs), true);
}

void skipSplashToFadeOut(MultiInterpolation<D3DXCOLOR>& curve) {
    float fraction = 0.0f;
    const int segment = curve.findSegment(fraction, curve.m_time);
    if (segment == 0)
        curve.setTimeAtKey(2, 1.0f - fraction);
    else
        curve.setTimeAtKey(2, 0.0f);
}

bool SplashPicture::load(const std::wstring& name) {
    if (!D3DInterface::getInstance()->getDevice())
        return false;
    const TextureSizeLimits noLimit(0, 0xFFFFFFFFu, true, true);
    m_loaded = m_texture.loadFromFile(name, noLimit, Texture2DParams()) && m_texture.getD3DTexture2D();
    if (!m_loaded)
        logWarning(L"The splash image \"" + name + L"\" cannot be loaded.");
    return m_loaded;
}

namespace {

struct SplashVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kSplashFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

} // namespace

void SplashPicture::draw(uint32_t colour) {
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d->getDevice();
    if (!device)
        return;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
        if (m_loaded) {
            // The picture scaled over the screen, its colour modulated by the
            // fade, drawn as the sprite batch would; the device's states are
            // given back afterwards.
            IDirect3DStateBlock9* saved = nullptr;
            device->CreateStateBlock(D3DSBT_ALL, &saved);
            RECT screen;
            d3d->getScreenRect(&screen);
            const float l = float(screen.left) - 0.5f, t = float(screen.top) - 0.5f;
            const float r = float(screen.right) - 0.5f, b = float(screen.bottom) - 0.5f;
            const SplashVertex quad[4] = {{l, t, 0.0f, 1.0f, colour, 0.0f, 0.0f},
                                          {r, t, 0.0f, 1.0f, colour, 1.0f, 0.0f},
                                          {l, b, 0.0f, 1.0f, colour, 0.0f, 1.0f},
                                          {r, b, 0.0f, 1.0f, colour, 1.0f, 1.0f}};
            device->SetRenderState(D3DRS_ZENABLE, FALSE);
            device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            device->SetRenderState(D3DRS_LIGHTING, FALSE);
            device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
            device->SetTexture(0, m_texture.getD3DTexture2D());
            device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
            device->SetFVF(kSplashFvf);
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SplashVertex));
            device->SetTexture(0, nullptr);
            if (saved) {
                saved->Apply();
                saved->Release();
            }
        }
        device->EndScene();
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

} // namespace Ostrel
