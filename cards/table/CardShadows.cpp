#include "cards/table/CardShadows.h"

#include "graphics2d/Texture.h"
#include "platform/d3d9/Texture.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

namespace {

bool g_pictures = true;

// Pictures a set makes; past that (the table resized again and again) its
// shadows are drawn layer by layer until the pictures are let go (a picture
// may still be queued for drawing, so none goes while a frame is drawn).
constexpr size_t kMaxPictures = 8;

uint64_t mix(uint64_t hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

template <class T> uint64_t mixValue(uint64_t hash, const T& value) {
    return mix(hash, &value, sizeof value);
}

// The directions of a shadow's samples, (sin t, cos t) for t = 2 pi j / m,
// worked out once per sample count rather than for every card on every frame.
const std::vector<D3DXVECTOR2>& shadowDirections(int32_t samples) {
    static thread_local int32_t cachedSamples = -1;
    static thread_local std::vector<D3DXVECTOR2> directions;
    if (samples != cachedSamples) {
        cachedSamples = samples;
        directions.clear();
        for (int32_t j = 0; j < samples; ++j) {
            const float t = 2.0f * D3DX_PI * float(j) / float(samples);
            directions.emplace_back(std::sin(t), std::cos(t));
        }
    }
    return directions;
}

} // namespace

bool pictureAlpha(const Kartenset::Slot& slot, std::vector<uint8_t>& alpha, int32_t& tw, int32_t& th) {
    if (!slot.texture)
        return false;
    RECT area;
    slot.texture->getRect(area);
    IDirect3DTexture9* texture = slot.texture->getD3DTextureRef();
    D3DSURFACE_DESC desc{};
    tw = int32_t(area.right - area.left);
    th = int32_t(area.bottom - area.top);
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_A8R8G8B8 || tw < 2 || th < 2)
        return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, &area, D3DLOCK_READONLY)) || !locked.pBits)
        return false;
    alpha.resize(size_t(tw) * size_t(th));
    for (int32_t y = 0; y < th; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        for (int32_t x = 0; x < tw; ++x)
            alpha[size_t(y) * size_t(tw) + size_t(x)] = row[size_t(x) * 4 + 3];
    }
    texture->UnlockRect(0);
    texture->letCopiesGo();
    return true;
}

int32_t opaqueInset(const std::vector<uint8_t>& alpha, int32_t tw, int32_t th) {
    const auto opaque = [&](int32_t x, int32_t y) { return alpha[size_t(y) * size_t(tw) + size_t(x)] == 0xFF; };
    for (int32_t c = 0; c < std::min(tw, th) / 4; ++c) {
        bool ring = true;
        for (int32_t x = c; x < tw - c && ring; ++x)
            ring = opaque(x, c) && opaque(x, th - 1 - c);
        for (int32_t y = c; y < th - c && ring; ++y)
            ring = opaque(c, y) && opaque(tw - 1 - c, y);
        if (!ring)
            continue;
        for (int32_t y = c; y < th - c; ++y)
            for (int32_t x = c; x < tw - c; ++x)
                if (!opaque(x, y))
                    return -1;
        return c;
    }
    return -1;
}

void setShadowPicturesUsed(bool used) {
    g_pictures = used;
}

bool shadowPicturesUsed() {
    return g_pictures;
}

void shadowShifts(const ShadowLayers& layers, std::vector<D3DXVECTOR2>& shifts) {
    shifts.clear();
    for (const D3DXVECTOR2& direction : shadowDirections(layers.samples)) {
        for (int32_t i = 1; i <= layers.rings; ++i) {
            const float d = float(i) / float(layers.rings) * layers.blur;
            shifts.emplace_back(layers.offset.x + d * direction.x, layers.offset.y + d * direction.y);
        }
    }
}

ShadowReach shadowReach(const ShadowLayers& layers) {
    std::vector<D3DXVECTOR2> shifts;
    shadowShifts(layers, shifts);
    ShadowReach reach;
    // A layer shifted by s covers the card's pixels shifted by s; a pixel
    // more is left for a picture turned with its card.
    for (const D3DXVECTOR2& s : shifts) {
        reach.left = std::max(reach.left, int32_t(std::ceil(-s.x)) + 1);
        reach.top = std::max(reach.top, int32_t(std::ceil(-s.y)) + 1);
        reach.right = std::max(reach.right, int32_t(std::ceil(s.x)) + 1);
        reach.bottom = std::max(reach.bottom, int32_t(std::ceil(s.y)) + 1);
    }
    return reach;
}

std::vector<uint8_t> blendShadow(const std::vector<uint8_t>& alpha, int32_t texelsWide, int32_t texelsHigh,
                                 int32_t width, int32_t height, const ShadowLayers& layers, const ShadowReach& reach) {
    const int32_t w = reach.left + width + reach.right, h = reach.top + height + reach.bottom;
    std::vector<uint8_t> out(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), 0);
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0 || texelsWide <= 0 || texelsHigh <= 0 ||
        alpha.size() != size_t(texelsWide) * size_t(texelsHigh))
        return out;
    std::vector<D3DXVECTOR2> shifts;
    shadowShifts(layers, shifts);
    // What stays of the light below: 1 - a for each layer, multiplied up.
    std::vector<float> through(size_t(w) * size_t(h), 1.0f);
    const float a = float(layers.alpha) / 255.0f / 255.0f;
    const float sx = float(texelsWide) / float(width), sy = float(texelsHigh) / float(height);
    const auto texel = [&](int32_t x, int32_t y) {
        x = std::clamp(x, 0, texelsWide - 1);
        y = std::clamp(y, 0, texelsHigh - 1);
        return float(alpha[size_t(y) * size_t(texelsWide) + size_t(x)]);
    };
    // Each layer is the face's picture stretched over the card's pixels and
    // shifted: a pixel whose centre lies on it samples the picture there,
    // bilinearly between texel centres, the edge texels repeated beyond.
    std::vector<float> rowU(static_cast<size_t>(w));
    std::vector<int32_t> rowX(static_cast<size_t>(w));
    for (const D3DXVECTOR2& s : shifts) {
        for (int32_t x = 0; x < w; ++x) {
            const float cx = float(x - reach.left) + 0.5f - s.x;
            rowX[size_t(x)] = cx >= 0.0f && cx < float(width) ? 1 : 0;
            rowU[size_t(x)] = cx * sx - 0.5f;
        }
        for (int32_t y = 0; y < h; ++y) {
            const float cy = float(y - reach.top) + 0.5f - s.y;
            if (!(cy >= 0.0f && cy < float(height)))
                continue;
            const float v = cy * sy - 0.5f;
            const float y0 = std::floor(v), ty = v - y0;
            const int32_t iy = int32_t(y0);
            float* row = &through[size_t(y) * size_t(w)];
            for (int32_t x = 0; x < w; ++x) {
                if (!rowX[size_t(x)])
                    continue;
                const float u = rowU[size_t(x)];
                const float x0 = std::floor(u), tx = u - x0;
                const int32_t ix = int32_t(x0);
                const float top = texel(ix, iy) * (1.0f - tx) + texel(ix + 1, iy) * tx;
                const float bottom = texel(ix, iy + 1) * (1.0f - tx) + texel(ix + 1, iy + 1) * tx;
                row[x] *= 1.0f - a * (top * (1.0f - ty) + bottom * ty);
            }
        }
    }
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint8_t(std::clamp((1.0f - through[i]) * 255.0f + 0.5f, 0.0f, 255.0f));
    return out;
}

const Kartenset::ShadowPicture* shadowPictureOf(const Kartenset& set, const Kartenset::Slot& face, int32_t width,
                                                int32_t height, const ShadowLayers& layers) {
    if (!face.texture || width < 1 || height < 1 || layers.alpha == 0 || layers.samples <= 0 || layers.rings <= 0)
        return nullptr;
    // The outline's key, worked out once for each face.
    std::vector<uint8_t> alpha;
    int32_t tw = 0, th = 0;
    if (face.outlineKey == 0) {
        if (!pictureAlpha(face, alpha, tw, th))
            return nullptr;
        uint64_t outline = mix(14695981039346656037ull, alpha.data(), alpha.size());
        outline = mixValue(outline, tw);
        face.outlineKey = mixValue(outline, th) | 1u;
    }
    uint64_t key = face.outlineKey;
    key = mixValue(key, width);
    key = mixValue(key, height);
    key = mixValue(key, layers.offset.x);
    key = mixValue(key, layers.offset.y);
    key = mixValue(key, layers.blur);
    key = mixValue(key, layers.samples);
    key = mixValue(key, layers.rings);
    key = mixValue(key, layers.alpha);
    for (const Kartenset::ShadowPicture& p : set.m_shadowPictures)
        if (p.key == key)
            return p.texture ? &p : nullptr;
    if (set.m_shadowPictures.size() >= kMaxPictures)
        return nullptr;

    if (alpha.empty() && !pictureAlpha(face, alpha, tw, th))
        return nullptr;
    const ShadowReach reach = shadowReach(layers);
    const std::vector<uint8_t> blended = blendShadow(alpha, tw, th, width, height, layers, reach);
    const int32_t w = reach.left + width + reach.right, h = reach.top + height + reach.bottom;

    Kartenset::ShadowPicture picture;
    picture.key = key;
    picture.left = reach.left;
    picture.top = reach.top;
    // The face covers the pixels whose every sample falls on its opaque
    // texels: in by the opaque inset, the filter's reach and a pixel.
    if (const int32_t inset = opaqueInset(alpha, tw, th); inset >= 0) {
        const float texelsPerPixel = std::max(float(tw) / float(width), float(th) / float(height));
        const float in = std::ceil((float(inset) + 1.0f) / texelsPerPixel) + 1.0f;
        if (2.0f * in < float(std::min(width, height)))
            picture.hole = {float(reach.left) + in, float(reach.top) + in, float(reach.left + width) - in,
                            float(reach.top + height) - in};
    }
    auto* texture = new Ostrel::Texture2D();
    D3DLOCKED_RECT locked{};
    IDirect3DTexture9* d3d = nullptr;
    bool made = texture->create(uint32_t(w), uint32_t(h), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    if (made) {
        texture->setCanSuspend(false);
        d3d = texture->getD3DTextureRef();
        made = d3d && SUCCEEDED(d3d->LockRect(0, &locked, nullptr, 0)) && locked.pBits;
    }
    if (made) {
        for (int32_t y = 0; y < h; ++y) {
            auto* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
            for (int32_t x = 0; x < w; ++x) {
                // White: the colour comes with the draw.
                row[size_t(x) * 4 + 0] = 0xFF;
                row[size_t(x) * 4 + 1] = 0xFF;
                row[size_t(x) * 4 + 2] = 0xFF;
                row[size_t(x) * 4 + 3] = blended[size_t(y) * size_t(w) + size_t(x)];
            }
        }
        d3d->UnlockRect(0);
        picture.texture = texture;
    } else {
        // Not made once, not tried again for this key: layers are drawn.
        texture->release();
    }
    set.m_shadowPictures.push_back(picture);
    const Kartenset::ShadowPicture& kept = set.m_shadowPictures.back();
    return kept.texture ? &kept : nullptr;
}

} // namespace Solitaire
