/*
 * Turns texture sizes into the offsets, weights and quad coordinates of the sampling passes.
 * Offsets are in texture coordinates, where one texel is 1 / size, so sizes must not be zero. The
 * functions keep no state and fill arrays that the caller owns, which need the full length
 * declared. AdaptationClock is the exception: it carries time from one call to the next.
 */
#include "render3d/hdr/HDRSampling.h"

#include <cmath>

namespace Ostrel {

namespace {
constexpr float kTwoPi = 6.2831855f;
} // namespace

HRESULT getTextureRect(IDirect3DTexture9* texture, RECT* rect) {
    if (!texture || !rect) {
        return E_INVALIDARG;
    }
    D3DSURFACE_DESC desc{};
    const HRESULT hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr)) {
        return hr;
    }
    rect->left = 0;
    rect->top = 0;
    rect->right = LONG(desc.Width);
    rect->bottom = LONG(desc.Height);
    return S_OK;
}

// Right and bottom are exclusive, so a 342 x 272 texture gives (1, 1, 341, 271), an interior of
// 340 x 270.
RECT deflatedTextureRect(IDirect3DTexture9* texture) {
    RECT r;
    if (SUCCEEDED(getTextureRect(texture, &r))) {
        r.left += 1;
        r.top += 1;
        r.right -= 1;
        r.bottom -= 1;
    }
    return r;
}

// Starts from the whole texture and moves each edge by its margin. A source rectangle pulls the
// edges in: 10 to 90 of 100 texels gives u from 0.1 to 0.9. A destination rectangle pushes them
// out: 1 to 341 of 342 gives about -0.003 to 1.003, so the border pixels sample outside the image.
HRESULT getTextureCoords(IDirect3DTexture9* src, const RECT* srcRect, IDirect3DTexture9* dst, const RECT* dstRect,
                         TexCoordRect* coords) {
    if (!src || !dst || !coords) {
        return E_INVALIDARG;
    }
    *coords = TexCoordRect{};
    D3DSURFACE_DESC desc{};
    if (srcRect) {
        const HRESULT hr = src->GetLevelDesc(0, &desc);
        if (FAILED(hr)) {
            return hr;
        }
        const float tU = 1.f / float(desc.Width), tV = 1.f / float(desc.Height);
        coords->leftU += float(srcRect->left) * tU;
        coords->topV += float(srcRect->top) * tV;
        // The subtraction is unsigned, so right and bottom must not exceed the level's size;
        // otherwise the margin wraps to a huge number.
        coords->rightU -= float(uint32_t(desc.Width - uint32_t(srcRect->right))) * tU;
        coords->bottomV -= float(uint32_t(desc.Height - uint32_t(srcRect->bottom))) * tV;
    }
    if (dstRect) {
        const HRESULT hr = dst->GetLevelDesc(0, &desc);
        if (FAILED(hr)) {
            return hr;
        }
        const float tU = 1.f / float(desc.Width), tV = 1.f / float(desc.Height);
        coords->leftU -= float(dstRect->left) * tU;
        coords->topV -= float(dstRect->top) * tV;
        coords->rightU += float(uint32_t(desc.Width - uint32_t(dstRect->right))) * tU;
        coords->bottomV += float(uint32_t(desc.Height - uint32_t(dstRect->bottom))) * tV;
    }
    return S_OK;
}

HRESULT getDownScale4x4Offsets(uint32_t width, uint32_t height, D3DXVECTOR2 offsets[16]) {
    if (!offsets) {
        return E_INVALIDARG;
    }
    const float tU = 1.f / float(width), tV = 1.f / float(height);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The steps are -1.5, -0.5, 0.5 and 1.5 texels, which centres the box on the sampled
            // point. Rows are stored one after another.
            offsets[4 * y + x] = D3DXVECTOR2((float(x) - 1.5f) * tU, (float(y) - 1.5f) * tV);
        }
    }
    return S_OK;
}

HRESULT getDownScale2x2Offsets(uint32_t width, uint32_t height, D3DXVECTOR2 offsets[4]) {
    if (!offsets) {
        return E_INVALIDARG;
    }
    const float tU = 1.f / float(width), tV = 1.f / float(height);
    offsets[0] = D3DXVECTOR2(-0.5f * tU, -0.5f * tV);
    offsets[1] = D3DXVECTOR2(0.5f * tU, -0.5f * tV);
    offsets[2] = D3DXVECTOR2(-0.5f * tU, 0.5f * tV);
    offsets[3] = D3DXVECTOR2(0.5f * tU, 0.5f * tV);
    return S_OK;
}

HRESULT getGaussBlur5x5Offsets(uint32_t width, uint32_t height, D3DXVECTOR2 offsets[13], D3DXVECTOR4 weights[13],
                               float multiplier) {
    if (!offsets || !weights) {
        return E_INVALIDARG;
    }
    const float tU = 1.f / float(width), tV = 1.f / float(height);
    float total = 0.f;
    int count = 0;
    for (int x = -2; x <= 2; ++x) {
        for (int y = -2; y <= 2; ++y) {
            // Leaves 1 + 3 + 5 + 3 + 1 = 13 taps, exactly the length of both arrays.
            if (std::abs(x) + std::abs(y) > 2) {
                continue;
            }
            offsets[count] = D3DXVECTOR2(float(x) * tU, float(y) * tV);
            const float g = std::exp(-0.5f * float(x * x + y * y)) / std::sqrt(kTwoPi);
            weights[count] = D3DXVECTOR4(g, g, g, g);
            total += g;
            ++count;
        }
    }
    for (int i = 0; i < count; ++i) {
        // Dividing by the total cancels the constant factor of the Gaussian. With a multiplier of
        // 1 the centre tap ends at about 0.184.
        weights[i].x = weights[i].x * (1.f / total) * multiplier;
        weights[i].y = weights[i].y * (1.f / total) * multiplier;
        weights[i].z = weights[i].z * (1.f / total) * multiplier;
        weights[i].w = weights[i].w * (1.f / total) * multiplier;
    }
    return S_OK;
}

HRESULT getBloomOffsets(uint32_t size, float offsets[15], D3DXVECTOR4 weights[15], float deviation, float multiplier) {
    if (!offsets || !weights) {
        return E_INVALIDARG;
    }
    const float t = 1.f / float(size);
    // The continuous Gaussian's own factor is used and the taps are not normalised afterwards, so
    // their sum is not exactly the multiplier. The deviation must not be zero. With deviation 3
    // and multiplier 2 the centre weighs about 0.266 and the third tap about 0.161.
    const float a = 1.f / std::sqrt(deviation * kTwoPi * deviation);
    const float d = 2.f * deviation * deviation;
    const float w0 = std::exp(0.f) * a * multiplier;
    offsets[0] = 0.f;
    weights[0] = D3DXVECTOR4(w0, w0, w0, 1.f);
    for (int i = 1; i < 8; ++i) {
        offsets[i] = float(i) * t;
        const float w = std::exp(-float(i * i) / d) * a * multiplier;
        weights[i] = D3DXVECTOR4(w, w, w, 1.f);
    }
    for (int i = 1; i < 8; ++i) {
        offsets[i + 7] = -offsets[i];
        weights[i + 7] = weights[i];
    }
    return S_OK;
}

void getLuminanceOffsets(uint32_t width, uint32_t height, D3DXVECTOR2 offsets[16]) {
    // Steps are a third of a texel, so all nine samples stay within one texel around the centre,
    // which lands at index 4.
    const float tU = 1.f / (3.f * float(width)), tV = 1.f / (3.f * float(height));
    for (int x = -1; x <= 1; ++x) {
        for (int y = -1; y <= 1; ++y) {
            offsets[3 * (x + 1) + (y + 1)] = D3DXVECTOR2(float(x) * tU, float(y) * tV);
        }
    }
    // Fills the rest of the array, so that no entry is left unset.
    for (int i = 9; i < 16; ++i) {
        offsets[i] = D3DXVECTOR2(0.f, 0.f);
    }
}

// The whole sum is handed out, so no time is lost between updates. With steps of 0.01 s the first
// three calls answer false and leave elapsed untouched; the fourth gives about 0.04 and starts
// again from zero.
bool AdaptationClock::advance(float delta, float& elapsed) {
    m_time += delta;
    if (m_time > 1.f / 30.f) {
        elapsed = m_time;
        m_time = 0.f;
        return true;
    }
    return false;
}

} // namespace Ostrel
