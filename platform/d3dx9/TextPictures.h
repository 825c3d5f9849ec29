#pragma once
// Text pictures: a text that is drawn again and again in the same colours
// (a label in every frame) is composed once into a picture of its own, so
// that it costs one sprite instead of one per glyph, per shadow and per ring
// of its outline. The layers are blended on the CPU as the device blends the
// tinted glyphs one after the other (source alpha, one minus source alpha);
// drawn once with that blend, the picture gives the same pixels to within a
// level of each channel.
//
// The store keeps the pictures of one font. A text is composed the second
// time it is asked for with the same key; the first call only notes it, so a
// text that changes all the time stays with its glyphs. Pictures not asked
// for in a while make room for new ones; a dropped picture is let go only
// when it would itself be old enough to drop, as a batch may still hold it.

#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

// One coloured copy of a text's glyphs, moved by whole pixels: a shadow, a
// ring of an outline, the text itself.
struct D3DXTextLayer {
    LONG dx = 0;
    LONG dy = 0;
    D3DCOLOR colour = 0;
    bool operator==(const D3DXTextLayer& o) const { return dx == o.dx && dy == o.dy && colour == o.colour; }
};

// A text's layers composed into one picture: the part of `texture` to draw
// (untinted, alpha-blended) with its top-left texel at (x, y).
struct D3DXTextImage {
    IDirect3DTexture9* texture = nullptr; // no reference held; lives until its store makes new pictures
    RECT source{};
    LONG x = 0;
    LONG y = 0;
};

namespace d3dx {

// The texels of one glyph as drawn: either coverage (white texels whose
// alpha is the byte) or A8R8G8B8 texels, rows `pitch` texels apart, with the
// top-left texel at (x, y).
struct PictureGlyph {
    const uint8_t* coverage = nullptr;
    const D3DCOLOR* texels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    LONG x = 0;
    LONG y = 0;
};

// The glyphs drawn once per layer, in order, into a new managed texture
// that just holds them; `image` gets the texture and its place in the
// glyphs' coordinates. Each layer covers every glyph before the next layer
// begins, except the run [glyphMajorFirst, glyphMajorEnd): there each glyph
// goes in all of the run's layers before the next glyph (the rings of an
// outline drawn glyph by glyph). False for nothing to draw, a picture of
// more than `maxTexels` texels or a texture the device refuses.
bool composeTextPicture(IDirect3DDevice9* device, const std::vector<PictureGlyph>& glyphs,
                        const D3DXTextLayer* layers, size_t layerCount, size_t maxTexels, D3DXTextImage& image,
                        size_t glyphMajorFirst = 0, size_t glyphMajorEnd = 0);

template <class Key, class Hash>
class TextPictureStore {
public:
    static constexpr size_t kMaxPictures = 192;
    static constexpr size_t kMaxTexels = size_t(1) << 18;
    // A picture asked for within this many calls is not dropped (it may be
    // waiting in the batch of the frame being drawn).
    static constexpr uint64_t kMinAge = 1024;

    TextPictureStore() = default;
    ~TextPictureStore() { clear(); }
    TextPictureStore(const TextPictureStore&) = delete;
    TextPictureStore& operator=(const TextPictureStore&) = delete;

    // The picture of the key, composed by `compose(key, image)` on the
    // second call; false while there is none.
    template <class Compose>
    bool find(const Key& key, Compose&& compose, D3DXTextImage& image) {
        ++m_clock;
        auto found = m_pictures.find(key);
        if (found == m_pictures.end()) {
            if (m_pictures.size() >= kMaxPictures)
                dropStale();
            if (m_pictures.size() < kMaxPictures)
                m_pictures.emplace(key, Picture{}).first->second.lastUse = m_clock;
            return false;
        }
        Picture& picture = found->second;
        picture.lastUse = m_clock;
        if (!picture.image.texture) {
            if (picture.failed)
                return false;
            if (m_texels > kMaxTexels * 3 / 4)
                dropStale();
            if (m_texels > kMaxTexels * 3 / 4)
                return false; // full of pictures in use: the glyphs for now
            if (!compose(found->first, picture.image)) {
                picture.failed = true;
                return false;
            }
            m_texels += texelsOf(picture.image);
        }
        image = picture.image;
        return true;
    }

    // Composed pictures and their texels.
    size_t count() const {
        return size_t(std::count_if(m_pictures.begin(), m_pictures.end(),
                                    [](const auto& entry) { return entry.second.image.texture != nullptr; }));
    }
    size_t texels() const { return m_texels; }
    // Composed pictures must not outgrow a quarter of the store.
    static size_t maxPictureTexels() { return kMaxTexels / 4; }

    // Forgets every picture; the textures are let go once they are as old
    // as a picture may be dropped (a batch may still hold them).
    void retireAll() {
        releaseRetired();
        for (auto& entry : m_pictures)
            if (entry.second.image.texture)
                m_retired.push_back({entry.second.image.texture, m_clock});
        m_pictures.clear();
        m_texels = 0;
        m_nextDrop = 0;
    }

    void clear() {
        for (const Retired& r : m_retired)
            r.texture->Release();
        m_retired.clear();
        for (auto& entry : m_pictures)
            if (entry.second.image.texture)
                entry.second.image.texture->Release();
        m_pictures.clear();
        m_texels = 0;
        m_nextDrop = 0;
    }

private:
    struct Picture {
        D3DXTextImage image; // no texture: noted once, or nothing to compose
        uint64_t lastUse = 0;
        bool failed = false;
    };

    static size_t texelsOf(const D3DXTextImage& image) {
        return size_t(image.source.right - image.source.left) * size_t(image.source.bottom - image.source.top);
    }

    // Lets go of the retired textures no batch can hold any more.
    void releaseRetired() {
        const auto old = std::partition(m_retired.begin(), m_retired.end(),
                                        [&](const Retired& r) { return r.since + kMinAge > m_clock; });
        for (auto r = old; r != m_retired.end(); ++r)
            r->texture->Release();
        m_retired.erase(old, m_retired.end());
    }

    // The longest unused first, down to three quarters of either limit.
    void dropStale() {
        if (m_clock < m_nextDrop)
            return;
        releaseRetired();
        std::vector<std::pair<uint64_t, const Key*>> byAge;
        byAge.reserve(m_pictures.size());
        for (const auto& entry : m_pictures)
            if (entry.second.lastUse + kMinAge <= m_clock)
                byAge.emplace_back(entry.second.lastUse, &entry.first);
        std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& aged : byAge) {
            if (m_pictures.size() <= kMaxPictures * 3 / 4 && m_texels <= kMaxTexels * 3 / 4)
                break;
            auto found = m_pictures.find(*aged.second);
            if (found->second.image.texture) {
                m_texels -= texelsOf(found->second.image);
                m_retired.push_back({found->second.image.texture, m_clock});
            }
            m_pictures.erase(found);
        }
        uint64_t oldest = m_clock;
        for (const auto& entry : m_pictures)
            oldest = std::min(oldest, entry.second.lastUse);
        m_nextDrop = oldest + kMinAge;
    }

    std::unordered_map<Key, Picture, Hash> m_pictures;
    struct Retired {
        IDirect3DTexture9* texture;
        uint64_t since; // the call that retired it
    };
    std::vector<Retired> m_retired;
    size_t m_texels = 0;
    uint64_t m_clock = 0;
    uint64_t m_nextDrop = 0; // before this, nothing in the store is old enough to drop
};

} // namespace d3dx
