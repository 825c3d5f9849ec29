#include "engine/display/SplashPicture.h"

#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/D3DXSprite.h"
#include "graphics2d/SpriteSet.h"

#include <algorithm>
#include <cmath>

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

FRECT splashDestination(float screenWidth, float screenHeight, float imageWidth, float imageHeight) {
    if (!(imageWidth > 0.0f) || !(imageHeight > 0.0f))
        return FRECT(0.0f, 0.0f, screenWidth, screenHeight);
    const float scale = std::min(screenWidth / imageWidth, screenHeight / imageHeight);
    // Whole pixels, so the picture's edges stay sharp against the bars.
    const float width = std::round(imageWidth * scale);
    const float height = std::round(imageHeight * scale);
    const float left = std::floor((screenWidth - width) * 0.5f);
    const float top = std::floor((screenHeight - height) * 0.5f);
    return FRECT(left, top, left + width, top + height);
}

void SplashPicture::draw(uint32_t colour) {
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d->getDevice();
    if (!device)
        return;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kSplashBackground, 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
        SpriteSet* sprites = d3d->getSprites();
        if (m_loaded && sprites) {
            // The picture as large as the screen allows at its own aspect,
            // on the background colour, modulated by the fade.
            RECT screen;
            d3d->getScreenRect(&screen);
            RECT source;
            m_texture.getRect(source);
            const FRECT destination =
                splashDestination(float(screen.right - screen.left), float(screen.bottom - screen.top),
                                  float(source.right - source.left), float(source.bottom - source.top));
            const FRECT placed(destination.left + float(screen.left), destination.top + float(screen.top),
                               destination.right + float(screen.left), destination.bottom + float(screen.top));
            D3DXSprite& sprite = sprites->getD3DXSprite();
            if (sprite.Begin(0, nullptr)) {
                sprite.DrawTiledInRect(&m_texture, &source, &placed, SDP_SCALE, SDP_SCALE, colour);
                sprite.End();
            }
        }
        device->EndScene();
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

} // namespace Ostrel
