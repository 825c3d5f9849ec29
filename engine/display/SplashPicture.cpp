/*
 * Shows a splash image centred at its own aspect ratio, with a brightness curve for fading in,
 * holding and fading out. The image reaches the screen in two ways: SplashPicture draws a loaded
 * texture through the device, while composeSplashPicture builds the same layout in memory on the
 * processor. Both take their placement from splashDestination and their bars from
 * kSplashBackground, so a change to either affects both. The curve's key order is shared between
 * buildSplashCurve and skipSplashToFadeOut, which jumps to a key by its index.
 */
#include "engine/display/SplashPicture.h"

#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/D3DXSprite.h"
#include "graphics2d/SpriteSet.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace Ostrel {

namespace {

// Clamps before converting, so values outside 0 to 1 cannot spill into a neighbouring channel.
// Adding a half rounds to nearest: 0.5 gives 128.
uint32_t channel(float c) {
    if (c >= 1.0f)
        return 255;
    if (c <= 0.0f)
        return 0;
    return uint32_t(c * 255.0f + 0.5f);
}

} // namespace

// Alpha takes the top byte and blue the lowest, the D3DCOLOR layout. Red 1, green 0.5, blue 0 and
// alpha 1 give 0xFFFF8000.
uint32_t packSplashColour(float r, float g, float b, float a) {
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

void buildSplashCurve(MultiInterpolation<D3DXCOLOR>& curve, unsigned int displayMs, unsigned int fadeInMs,
                      unsigned int fadeOutMs) {
    // A display time shorter than the fades would give the hold a negative
    // length: the fades are shortened to share the display time instead.
    const uint64_t fades = uint64_t(fadeInMs) + fadeOutMs;
    // For 1000 ms with fades of 1500 and 500, the fade-in becomes 750, the fade-out 250 and the
    // hold 0. Taking the fade-out as the remainder makes the two add up exactly, and the 64-bit
    // product cannot overflow.
    if (fades > displayMs) {
        fadeInMs = unsigned(uint64_t(fadeInMs) * displayMs / fades);
        fadeOutMs = displayMs - fadeInMs;
    }
    const unsigned int hold = displayMs - fadeInMs - fadeOutMs;
    const D3DXCOLOR black(0.0f, 0.0f, 0.0f, 1.0f);
    const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
    curve.m_keys.clear();
    // Each key is given the length of the segment leading to it, not a time from the start: 3000
    // ms with two fades of 500 gives 0, 500, 2000, 500. Key 2 must stay the start of the fade-out,
    // as skipSplashToFadeOut relies on it.
    curve.addKey(black, 0.0f, true);
    curve.addKey(white, float(fadeInMs), true);
    curve.addKey(white, float(hold), true);
    curve.addKey(black, float(fadeOutMs), true);
}

void skipSplashToFadeOut(MultiInterpolation<D3DXCOLOR>& curve) {
    float fraction = 0.0f;
    const int segment = curve.findSegment(fraction, curve.m_time);
    // Segment 0 is the fade-in, so the fraction is mirrored to carry on at the brightness reached:
    // a quarter into the fade-in continues at three quarters of the fade-out. From the hold, the
    // fade-out starts at its beginning.
    if (segment == 0)
        curve.setTimeAtKey(2, 1.0f - fraction);
    else
        curve.setTimeAtKey(2, 0.0f);
}

bool SplashPicture::load(const std::wstring& name) {
    // Without a device nothing is tried, and m_loaded keeps its earlier value.
    if (!D3DInterface::getInstance()->getDevice())
        return false;
    const TextureSizeLimits noLimit(0, 0xFFFFFFFFu, true, true);
    // Both the file and its Direct3D texture are needed. After a failure draw still clears and
    // presents, but without the picture.
    m_loaded = m_texture.loadFromFile(name, noLimit, Texture2DParams()) && m_texture.getD3DTexture2D();
    if (!m_loaded)
        logWarning(L"The splash image \"" + name + L"\" cannot be loaded.");
    return m_loaded;
}

FRECT splashDestination(float screenWidth, float screenHeight, float imageWidth, float imageHeight) {
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
    if (!(imageWidth > 0.0f) || !(imageHeight > 0.0f))
        return FRECT(0.0f, 0.0f, screenWidth, screenHeight);
    // The smaller ratio lets both sides fit. An image of 640 x 480 on 1920 x 1080 takes 2.25, not
    // 3, giving 1440 x 1080 at left 240, top 0.
    const float scale = std::min(screenWidth / imageWidth, screenHeight / imageHeight);
    // Whole pixels, so the picture's edges stay sharp against the bars.
    const float width = std::round(imageWidth * scale);
    const float height = std::round(imageHeight * scale);
    const float left = std::floor((screenWidth - width) * 0.5f);
    const float top = std::floor((screenHeight - height) * 0.5f);
    return FRECT(left, top, left + width, top + height);
}

bool composeSplashPicture(const uint8_t* image, int imageWidth, int imageHeight, int width, int height,
                          std::vector<uint8_t>& out) {
    out.clear();
    // Only images no larger than the output are accepted, so the scale is at least 1 and the
    // divisions below never meet a zero width or height. On refusal out is left empty.
    if (!image || imageWidth <= 0 || imageHeight <= 0 || width <= 0 || height <= 0 || imageWidth > width ||
        imageHeight > height)
        return false;
    out.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4u, 0);
    for (size_t i = 0; i < out.size(); i += 4) {
        // Lowest byte first, which puts blue, green, red and alpha in memory in that order. The
        // input image must use the same order, in rows without padding.
        out[i] = uint8_t(kSplashBackground);
        out[i + 1] = uint8_t(kSplashBackground >> 8);
        out[i + 2] = uint8_t(kSplashBackground >> 16);
        out[i + 3] = uint8_t(kSplashBackground >> 24);
    }
    const FRECT place = splashDestination(float(width), float(height), float(imageWidth), float(imageHeight));
    const int left = std::max(0, int(place.left)), top = std::max(0, int(place.top));
    const int right = std::min(width, int(place.right)), bottom = std::min(height, int(place.bottom));
    // Based on the rounded placement, not the exact scale, so the mapping spans the image from
    // edge to edge.
    const float scaleX = float(imageWidth) / (place.right - place.left);
    const float scaleY = float(imageHeight) / (place.bottom - place.top);
    // Each screen pixel's centre mapped into the image, between texel centres,
    // the edges clamped: a bilinear sampler's answer, with weights in 256ths
    // as a rasteriser's filter takes them.
    std::vector<int> x0(size_t(right - left)), x1(x0.size());
    std::vector<uint32_t> wx(x0.size());
    for (int x = left; x < right; ++x) {
        // Two texels stretched over four pixels give u = 0, 0.25, 0.75 and 1 after clamping, hence
        // weights of 0, 64, 192 and 0. Columns are worked out once because they are the same for
        // each row.
        const float u = std::clamp((float(x) + 0.5f - place.left) * scaleX - 0.5f, 0.0f, float(imageWidth - 1));
        const size_t i = size_t(x - left);
        x0[i] = int(u);
        // At the last column both texels are the same one, so nothing is read past the row's end.
        x1[i] = std::min(x0[i] + 1, imageWidth - 1);
        wx[i] = uint32_t((u - float(x0[i])) * 256.0f + 0.5f);
    }
    const uint32_t background[3] = {kSplashBackground & 0xFFu, (kSplashBackground >> 8) & 0xFFu,
                                    (kSplashBackground >> 16) & 0xFFu};
    // Each call writes only its own rows of out and just reads everything else, which lets bands
    // run at once without a lock.
    auto rows = [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            const float v =
                std::clamp((float(y) + 0.5f - place.top) * scaleY - 0.5f, 0.0f, float(imageHeight - 1));
            const int y0 = int(v), y1 = std::min(y0 + 1, imageHeight - 1);
            const uint32_t wy = uint32_t((v - float(y0)) * 256.0f + 0.5f);
            const uint8_t* row0 = image + size_t(y0) * size_t(imageWidth) * 4u;
            const uint8_t* row1 = image + size_t(y1) * size_t(imageWidth) * 4u;
            uint8_t* target = out.data() + (size_t(y) * size_t(width) + size_t(left)) * 4u;
            for (size_t i = 0; i < x0.size(); ++i, target += 4) {
                const uint8_t* a = row0 + size_t(x0[i]) * 4u;
                const uint8_t* b = row0 + size_t(x1[i]) * 4u;
                const uint8_t* c = row1 + size_t(x0[i]) * 4u;
                const uint8_t* d = row1 + size_t(x1[i]) * 4u;
                const uint32_t h = wx[i];
                auto filtered = [&](int k) {
                    // Each pair of weights adds up to 256, so the sum is scaled by 65536; adding
                    // 32768 before the shift rounds it. The largest value, 255 * 65536 + 32768,
                    // fits in 32 bits.
                    const uint32_t upper = uint32_t(a[k]) * (256u - h) + uint32_t(b[k]) * h;
                    const uint32_t lower = uint32_t(c[k]) * (256u - h) + uint32_t(d[k]) * h;
                    return (upper * (256u - wy) + lower * wy + 32768u) >> 16;
                };
                // Blended over the splash colour by the picture's alpha; four
                // opaque texels need no blend.
                const uint32_t alpha = (a[3] & b[3] & c[3] & d[3]) == 0xFF ? 255u : filtered(3);
                for (int k = 0; k < 3; ++k) {
                    // Colours are taken as not premultiplied by alpha. A texel of 200 at alpha 51
                    // over a background of 100 gives (10200 + 20400 + 127) / 255 = 120.
                    const uint32_t texel = filtered(k);
                    target[k] = uint8_t(alpha == 255u
                                            ? texel
                                            : (texel * alpha + background[k] * (255u - alpha) + 127u) / 255u);
                }
                target[3] = 0xFF;
            }
        }
    };
    // Bands of rows side by side: the first picture waits for this.
    const int bands = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    // Rounded up so no row is left over: ten rows in four bands give 3, 3, 3 and 1. With very few
    // rows the loop stops before a band would start past the bottom.
    const int band = (bottom - top + bands - 1) / bands;
    std::vector<std::thread> helpers;
    for (int k = 1; k < bands && top + k * band < bottom; ++k) {
        try {
            helpers.emplace_back(rows, top + k * band, std::min(bottom, top + (k + 1) * band));
        } catch (const std::system_error&) {
            // If no thread can be started, the band is computed here, so the picture is still
            // complete.
            rows(top + k * band, std::min(bottom, top + (k + 1) * band));
        }
    }
    rows(top, std::min(bottom, top + band));
    // The helpers use this function's locals and out by reference, so they must finish before it
    // returns.
    for (std::thread& t : helpers)
        t.join();
    return true;
}

void SplashPicture::draw(uint32_t colour) {
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d->getDevice();
    if (!device)
        return;
    // Done before the picture is considered, so the bars, or the whole screen when no image is
    // loaded, show the background colour.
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
            // The placement was computed for a screen starting at zero, so the rectangle's real
            // origin is added here.
            const FRECT placed(destination.left + float(screen.left), destination.top + float(screen.top),
                               destination.right + float(screen.left), destination.bottom + float(screen.top));
            D3DXSprite& sprite = sprites->getD3DXSprite();
            // End is called only after a Begin that succeeded.
            if (sprite.Begin(0, nullptr)) {
                sprite.DrawTiledInRect(&m_texture, &source, &placed, SDP_SCALE, SDP_SCALE, colour);
                sprite.End();
            }
        }
        device->EndScene();
    }
    // Runs even when BeginScene failed, so the cleared background is still presented.
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

} // namespace Ostrel
