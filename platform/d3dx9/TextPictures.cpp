/*
 * Blends the glyph layers of a text into one picture on the CPU and packs such pictures onto a few
 * textures shared by all texts of a device. composeTextPicture measures the glyphs over all
 * layers, lays them in float and hands the finished texels to TextPicturePages::place, which finds
 * shelf space, adds a page or remakes the least used one. The place it returns holds a page, an
 * entry and a generation, which use() later checks and stamps. One clock, counted in uses, tells
 * which pages are busy and when a replaced texture can be released.
 */
#include "platform/d3dx9/TextPictures.h"

#include "platform/d3d9/Texture.h"

#include <cmath>
#include <limits>

namespace d3dx {

std::shared_ptr<TextPicturePages> TextPicturePages::of(IDirect3DDevice9* device) {
    // Held by the stores; the entry of a device whose pages are gone is reused.
    static std::vector<std::pair<IDirect3DDevice9*, std::weak_ptr<TextPicturePages>>> all;
    // The device pointer alone proves nothing: the entry may belong to pages already destroyed, so
    // it counts only if its weak pointer still locks.
    for (auto& entry : all)
        if (entry.first == device)
            if (auto pages = entry.second.lock())
                return pages;
    auto pages = std::make_shared<TextPicturePages>(device);
    auto free = std::find_if(all.begin(), all.end(), [&](const auto& entry) { return entry.second.expired(); });
    if (free == all.end())
        all.emplace_back(device, pages);
    else
        *free = {device, pages};
    return pages;
}

TextPicturePages::~TextPicturePages() {
    // Each texture, retired or current, carries the one reference from CreateTexture. Age no
    // longer matters here, since no later call could release them.
    for (const Retired& r : m_retired)
        r.texture->Release();
    for (Page& page : m_pages)
        if (page.texture)
            page.texture->Release();
}

bool TextPicturePages::use(const D3DXTextPlace& place) {
    // Generation 0 marks a place that was never filled in; renew hands out numbers from 1.
    if (place.generation == 0 || place.page >= m_pages.size())
        return false;
    Page& page = m_pages[place.page];
    // After a renewal the same entry index may name another picture, so the generation has to
    // match before the index means anything.
    if (page.generation != place.generation || place.entry >= page.entries.size())
        return false;
    page.entries[place.entry].lastUse = ++m_clock;
    return true;
}

size_t TextPicturePages::texelsInUse(const Page& page) const {
    size_t texels = 0;
    // An entry last used at 500 counts as in use up to clock 1523 and no longer at 1524.
    for (const Entry& e : page.entries)
        if (e.lastUse + kMinAge > m_clock)
            texels += e.texels;
    return texels;
}

void TextPicturePages::releaseRetired() {
    const auto old = std::partition(m_retired.begin(), m_retired.end(),
                                    [&](const Retired& r) { return r.since + kMinAge > m_clock; });
    for (auto r = old; r != m_retired.end(); ++r)
        r->texture->Release();
    m_retired.erase(old, m_retired.end());
}

bool TextPicturePages::renew(Page& page) {
    static uint64_t nextGeneration = 1; // unique over all pages of all devices
    IDirect3DTexture9* texture = nullptr;
    // The new texture is made before the page is touched, so a failure leaves the old page and its
    // pictures usable.
    if (!m_device ||
        FAILED(m_device->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return false;
    // White where nothing shows, as in the pictures and on the glyph pages:
    // a filtered edge then fades to the text's own colour.
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (UINT y = 0; y < kHeight; ++y) {
            // Pitch is in bytes and may be wider than the row, hence the byte arithmetic before
            // the cast.
            auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * size_t(locked.Pitch));
            std::fill(row, row + kWidth, D3DCOLOR(0x00FFFFFF));
        }
        texture->UnlockRect(0);
    }
    // Sprites waiting in a batch may still refer to the old texture, so it is parked with the
    // current clock instead of released.
    if (page.texture)
        m_retired.push_back({page.texture, m_clock});
    page.texture = texture;
    // The new number makes every place handed out for the old contents fail in use().
    page.generation = nextGeneration++;
    page.shelves.clear();
    page.bottom = 0;
    page.entries.clear();
    return true;
}

bool TextPicturePages::fit(Page& page, LONG w, LONG h, RECT& placed) {
    // Shelves are of heights in steps of eight texels; a picture goes on the
    // first shelf of its step with room, else on a new one below the others.
    const LONG needW = w + kGutter, needH = h + kGutter;
    // A picture 20 high needs 22 rows with its gutter and goes on a shelf of 24.
    const LONG step = (needH + 7) / 8 * 8;
    if (needW > LONG(kWidth) || step > LONG(kHeight))
        return false;
    for (Shelf& shelf : page.shelves)
        if (shelf.height == step && shelf.used + needW <= LONG(kWidth)) {
            // The rectangle leaves the gutter out while `used` includes it, so the gap lies to the
            // right of and below the picture.
            placed = RECT{shelf.used, shelf.top, shelf.used + w, shelf.top + h};
            shelf.used += needW;
            return true;
        }
    if (page.bottom + step > LONG(kHeight))
        return false;
    page.shelves.push_back({page.bottom, step, needW});
    placed = RECT{0, page.bottom, w, page.bottom + h};
    page.bottom += step;
    return true;
}

bool TextPicturePages::place(UINT w, UINT h, const D3DCOLOR* texels, D3DXTextImage& image) {
    // With the gutter, the largest picture that passes is 1022 x 254, which still fits an empty
    // page.
    if (!texels || w == 0 || h == 0 || w + kGutter > kWidth || h + kGutter > kHeight)
        return false;
    releaseRetired();
    RECT placed{};
    // An index equal to the page count means that no page has been found yet.
    size_t at = m_pages.size();
    for (size_t i = 0; i < m_pages.size() && at == m_pages.size(); ++i)
        if (fit(m_pages[i], LONG(w), LONG(h), placed))
            at = i;
    if (at == m_pages.size() && m_pages.size() < kMaxPages) {
        m_pages.emplace_back();
        // The page is added before it has a texture, so a failure must take it off again.
        if (!renew(m_pages.back()) || !fit(m_pages.back(), LONG(w), LONG(h), placed)) {
            if (m_pages.back().texture)
                m_pages.back().texture->Release();
            m_pages.pop_back();
            return false;
        }
    } else if (at == m_pages.size()) {
        // The page least in use, if making it anew frees a quarter of a page:
        // its pictures in use go on a page again as they are asked for.
        size_t least = 0, leastTexels = std::numeric_limits<size_t>::max();
        for (size_t i = 0; i < m_pages.size(); ++i)
            if (const size_t inUse = texelsInUse(m_pages[i]); inUse < leastTexels) {
                least = i;
                leastTexels = inUse;
            }
        // Three quarters of a page are 196608 texels. The order of the tests matters: renew wipes
        // the page, so it runs only once the limit is met.
        if (leastTexels > size_t(kWidth) * kHeight * 3 / 4 || !renew(m_pages[least]) ||
            !fit(m_pages[least], LONG(w), LONG(h), placed)) {
            // TextPictureStore::find compares this count around a compose call to tell a lack of
            // room, worth a retry, from a picture that can't be made.
            ++m_refusals;
            return false;
        }
        at = least;
    }
    Page& page = m_pages[at];
    auto* texture = static_cast<d3d9::TextureBase*>(page.texture);
    if (!texture->writeRect(0, placed, texels, size_t(w) * sizeof(D3DCOLOR)))
        return false;
    page.entries.push_back({++m_clock, size_t(w) * h});
    image.texture = page.texture;
    image.source = placed;
    // Entries are only appended or cleared together, so the index stays right for the whole
    // generation.
    image.place = D3DXTextPlace{uint32_t(at), uint32_t(page.entries.size() - 1), page.generation};
    return true;
}

bool composeTextPicture(TextPicturePages& pages, const std::vector<PictureGlyph>& glyphs,
                        const D3DXTextLayer* layers, size_t layerCount, size_t maxTexels, D3DXTextImage& image,
                        size_t glyphMajorFirst, size_t glyphMajorEnd) {
    if (glyphs.empty() || !layers || layerCount == 0)
        return false;
    LONG left = std::numeric_limits<LONG>::max(), top = left;
    LONG right = std::numeric_limits<LONG>::min(), bottom = right;
    for (size_t l = 0; l < layerCount; ++l)
        for (const PictureGlyph& g : glyphs) {
            // The box spans every glyph in every layer: a glyph at x 10, 8 wide, with offsets 0
            // and 2 gives 10 to 20.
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
        // Not negative, because left and top are the minima over these same sums.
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
                // White at alpha 0.5 on an empty texel gives colour and alpha 0.5; laid again,
                // both become 0.75, and dividing them at the end gives white back.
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
            // The loop's own increment then moves on to the first layer after the run. With four
            // layers and the run [1, 3), layer 0 is laid, then 1 and 2 glyph by glyph, then 3.
            l = glyphMajorEnd - 1;
            continue;
        }
        for (const PictureGlyph& g : glyphs)
            lay(g, layers[l]);
    }

    std::vector<D3DCOLOR> texels(w * h);
    auto level = [](float v) { return D3DCOLOR(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    for (size_t i = 0; i < w * h; ++i) {
        const float* in = &picture[i * 4];
        // The test is on the rounded alpha, so the division below is never by zero.
        const D3DCOLOR a = level(in[3]);
        // Straight colour for the blend; white where nothing shows, as on
        // the glyph pages.
        texels[i] = a == 0 ? D3DCOLOR(0x00FFFFFF)
                           : (a << 24) | (level(in[0] / in[3]) << 16) | (level(in[1] / in[3]) << 8) |
                                 level(in[2] / in[3]);
    }
    if (!pages.place(UINT(w), UINT(h), texels.data(), image))
        return false;
    // place() fills in only the texture, source and place; the position is known here alone.
    image.x = left;
    image.y = top;
    return true;
}

} // namespace d3dx
