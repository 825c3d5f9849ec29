#include "platform/d3dx9/TextPictures.h"

#include <cmath>
#include <limits>

namespace d3dx {

bool composeTextPicture(IDirect3DDevice9* device, const std::vector<PictureGlyph>& glyphs,
                        const D3DXTextLayer* layers, size_t layerCount, size_t maxTexels, D3DXTextImage& image,
                        size_t glyphMajorFirst, size_t glyphMajorEnd) {
    if (!device || glyphs.empty() || !layers || layerCount == 0)
        return false;
    LONG left = std::numeric_limits<LONG>::max(), top = left;
    LONG right = std::numeric_limits<LONG>::min(), bottom = right;
    for (size_t l = 0; l < layerCount; ++l)
        for (const PictureGlyph& g : glyphs) {
            left = std::min(left, g.x + layers[l].dx);
            top = std::min(top, g.y + layers[l].dy);
            right = std::max(right, g.x + layers[l].dx + g.width);
            bottom = std::max(bottom, g.y + layers[l].dy + g.height);
        }
    if (right <= left || bottom <= top)
        return false;
    const size_t w = size_t(right - left), h = size_t(bottom - top);
    if (w * h > maxTexels)
        return false;

    // Kept with the colour weighted by its alpha while the layers are laid.
    std::vector<float> picture(w * h * 4, 0.f);
    auto lay = [&](const PictureGlyph& g, const D3DXTextLayer& layer) {
        if (!g.coverage && !g.texels)
            return;
        const D3DCOLOR colour = layer.colour;
        const float tint[4] = {float((colour >> 16) & 0xFF) / 255.f, float((colour >> 8) & 0xFF) / 255.f,
                               float(colour & 0xFF) / 255.f, float(colour >> 24) / 255.f};
        const size_t x0 = size_t(g.x + layer.dx - left), y0 = size_t(g.y + layer.dy - top);
        for (int y = 0; y < g.height; ++y) {
            float* out = &picture[((y0 + size_t(y)) * w + x0) * 4];
            for (int x = 0; x < g.width; ++x, out += 4) {
                float texel[4] = {1.f, 1.f, 1.f, 0.f};
                if (g.coverage) {
                    texel[3] = float(g.coverage[size_t(y) * size_t(g.pitch) + size_t(x)]) / 255.f;
                } else {
                    const D3DCOLOR t = g.texels[size_t(y) * size_t(g.pitch) + size_t(x)];
                    texel[0] = float((t >> 16) & 0xFF) / 255.f;
                    texel[1] = float((t >> 8) & 0xFF) / 255.f;
                    texel[2] = float(t & 0xFF) / 255.f;
                    texel[3] = float(t >> 24) / 255.f;
                }
                const float a = texel[3] * tint[3];
                if (a <= 0.f)
                    continue;
                const float keep = 1.f - a;
                for (int c = 0; c < 3; ++c)
                    out[c] = texel[c] * tint[c] * a + out[c] * keep;
                out[3] = a + out[3] * keep;
            }
        }
    };
    glyphMajorEnd = std::min(glyphMajorEnd, layerCount);
    for (size_t l = 0; l < layerCount; ++l) {
        if (l == glyphMajorFirst && glyphMajorFirst < glyphMajorEnd) {
            for (const PictureGlyph& g : glyphs)
                for (size_t r = glyphMajorFirst; r < glyphMajorEnd; ++r)
                    lay(g, layers[r]);
            l = glyphMajorEnd - 1;
            continue;
        }
        for (const PictureGlyph& g : glyphs)
            lay(g, layers[l]);
    }

    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return false;
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        texture->Release();
        return false;
    }
    auto level = [](float v) { return D3DCOLOR(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    for (size_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * size_t(locked.Pitch));
        const float* in = &picture[y * w * 4];
        for (size_t x = 0; x < w; ++x, in += 4) {
            const D3DCOLOR a = level(in[3]);
            // Straight colour for the blend; white where nothing shows, as
            // on the glyph pages.
            row[x] = a == 0 ? D3DCOLOR(0x00FFFFFF)
                            : (a << 24) | (level(in[0] / in[3]) << 16) | (level(in[1] / in[3]) << 8) |
                                  level(in[2] / in[3]);
        }
    }
    texture->UnlockRect(0);
    image.texture = texture;
    image.source = RECT{0, 0, LONG(w), LONG(h)};
    image.x = left;
    image.y = top;
    return true;
}

} // namespace d3dx
