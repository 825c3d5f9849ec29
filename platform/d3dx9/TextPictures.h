#pragma once
// Text pictures: a text that is drawn again and again in the same colours
// (a label in every frame) is composed once into a picture, so that it costs
// one sprite instead of one per glyph, per shadow and per ring of its
// outline. The layers are blended on the CPU as the device blends the tinted
// glyphs one after the other (source alpha, one minus source alpha); drawn
// once with that blend, the picture gives the same pixels to within a level
// of each channel.
//
// The pictures of every font of a device lie side by side on a few shared
// pages, so the texts of a screen come from one texture and the sprite batch
// draws them together. A page that is full is made anew (its pictures composed
// again when next asked for); its old texture is let go only when no batch
// can hold it any more.
//
// A store keeps the pictures of one font. A text is composed the second time
// it is asked for with the same key; the first call only notes it, so a text
// that changes all the time stays with its glyphs. Pictures not asked for in
// a while make room for new ones.

#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"

#include <algorithm>
#include <cstdint>
#include <memory>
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

// Where a picture lies on the pages of text pictures: a placement on one of
// them, as long as that page has not been made anew since.
struct D3DXTextPlace {
    uint32_t page = 0;
    uint32_t entry = 0;
    uint64_t generation = 0; // 0: on no page
};

// A text's layers composed into one picture: the part of `texture` to draw
// (untinted, alpha-blended) with its top-left texel at (x, y).
struct D3DXTextImage {
    IDirect3DTexture9* texture = nullptr; // a page; no reference held, lives while it may be drawn
    RECT source{};
    LONG x = 0;
    LONG y = 0;
    D3DXTextPlace place;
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

// The pages of text pictures of one device, shared by the stores of all its
// fonts. Pictures go on shelves of like heights with a clear gutter between
// them. With no room left, a new page is made, up to kMaxPages; then the page
// whose pictures were least in use lately is made anew, as long as that frees
// at least a quarter of a page (else the picture is not placed: its text is
// drawn glyph by glyph).
class TextPicturePages {
public:
    static constexpr UINT kWidth = 1024;
    static constexpr UINT kHeight = 256;
    static constexpr size_t kMaxPages = 3;
    static constexpr LONG kGutter = 2;
    // A picture used within this many uses of any picture counts as in use
    // (it may be waiting in the batch of the frame being drawn), and a page's
    // old texture lives on for as many.
    static constexpr uint64_t kMinAge = 1024;

    // The pages of the device, made when no store holds them.
    static std::shared_ptr<TextPicturePages> of(IDirect3DDevice9* device);

    explicit TextPicturePages(IDirect3DDevice9* device) : m_device(device) {}
    ~TextPicturePages();
    TextPicturePages(const TextPicturePages&) = delete;
    TextPicturePages& operator=(const TextPicturePages&) = delete;

    IDirect3DDevice9* device() const { return m_device; }
    // Puts w x h texels (rows w apart) on a page: `image` gets the page's
    // texture, the rectangle and the place. False when there is no room.
    bool place(UINT w, UINT h, const D3DCOLOR* texels, D3DXTextImage& image);
    // True while the picture is still where it was placed; notes its use.
    bool use(const D3DXTextPlace& place);
    size_t pageCount() const { return m_pages.size(); }
    // Pictures not placed for want of room, so far.
    uint64_t refusals() const { return m_refusals; }

private:
    struct Shelf {
        LONG top, height, used;
    };
    struct Entry {
        uint64_t lastUse;
        size_t texels;
    };
    struct Page {
        IDirect3DTexture9* texture = nullptr;
        uint64_t generation = 0;
        std::vector<Shelf> shelves;
        LONG bottom = 0; // the first row below the shelves
        std::vector<Entry> entries;
    };
    bool fit(Page& page, LONG w, LONG h, RECT& placed);
    // A fresh texture for the page, its pictures forgotten; false when the
    // device gives none.
    bool renew(Page& page);
    size_t texelsInUse(const Page& page) const;
    void releaseRetired();

    IDirect3DDevice9* m_device;
    std::vector<Page> m_pages;
    struct Retired {
        IDirect3DTexture9* texture;
        uint64_t since;
    };
    std::vector<Retired> m_retired;
    uint64_t m_clock = 0;
    uint64_t m_refusals = 0;
};

// The glyphs drawn once per layer, in order, into a picture placed on
// `pages`; `image` gets the page, the rectangle and the picture's place in
// the glyphs' coordinates. Each layer covers every glyph before the next
// layer begins, except the run [glyphMajorFirst, glyphMajorEnd): there each
// glyph goes in all of the run's layers before the next glyph (the rings of
// an outline drawn glyph by glyph). False for nothing to draw, a picture of
// more than `maxTexels` texels or one the pages have no room for.
bool composeTextPicture(TextPicturePages& pages, const std::vector<PictureGlyph>& glyphs,
                        const D3DXTextLayer* layers, size_t layerCount, size_t maxTexels, D3DXTextImage& image,
                        size_t glyphMajorFirst = 0, size_t glyphMajorEnd = 0);

template <class Key, class Hash>
class TextPictureStore {
public:
    static constexpr size_t kMaxPictures = 192;
    static constexpr size_t kMaxTexels = size_t(1) << 18;
    // A picture asked for within this many calls is not dropped.
    static constexpr uint64_t kMinAge = 1024;

    TextPictureStore() = default;
    ~TextPictureStore() { clear(); }
    TextPictureStore(const TextPictureStore&) = delete;
    TextPictureStore& operator=(const TextPictureStore&) = delete;

    // The pages the store's pictures go on: those of the device. Pictures on
    // another device's pages are let go (composed again when asked for).
    TextPicturePages& pages(IDirect3DDevice9* device) {
        if (!m_pages || m_pages->device() != device) {
            for (auto& entry : m_pictures)
                entry.second.image = D3DXTextImage{};
            m_texels = 0;
            m_pages = TextPicturePages::of(device);
        }
        return *m_pages;
    }

    // The picture of the key, composed by `compose(key, image)` on the
    // second call (compose places it on `pages()`); false while there is none.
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
        if (picture.image.texture && !(m_pages && m_pages->use(picture.image.place))) {
            // Its page was made anew: composed again below.
            m_texels -= texelsOf(picture.image);
            picture.image = D3DXTextImage{};
        }
        if (!picture.image.texture) {
            if (picture.failed || m_clock < picture.retryAt)
                return false;
            if (m_texels > kMaxTexels * 3 / 4)
                dropStale();
            if (m_texels > kMaxTexels * 3 / 4)
                return false; // full of pictures in use: the glyphs for now
            const uint64_t refusals = m_pages ? m_pages->refusals() : 0;
            if (!compose(found->first, picture.image)) {
                // Nothing to draw or too large for good; no room on the
                // pages only for now.
                picture.failed = !m_pages || m_pages->refusals() == refusals;
                picture.retryAt = m_clock + kMinAge;
                picture.image = D3DXTextImage{};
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

    // Forgets every picture (their pages keep them until made anew).
    void forgetAll() {
        m_pictures.clear();
        m_texels = 0;
        m_nextDrop = 0;
    }

    void clear() {
        forgetAll();
        m_pages.reset();
    }

private:
    struct Picture {
        D3DXTextImage image; // no texture: noted once, or nothing to compose
        uint64_t lastUse = 0;
        uint64_t retryAt = 0; // refused for want of room: not composed again before this call
        bool failed = false;
    };

    static size_t texelsOf(const D3DXTextImage& image) {
        return size_t(image.source.right - image.source.left) * size_t(image.source.bottom - image.source.top);
    }

    // The longest unused first, down to three quarters of either limit.
    void dropStale() {
        if (m_clock < m_nextDrop)
            return;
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
            if (found->second.image.texture)
                m_texels -= texelsOf(found->second.image);
            m_pictures.erase(found);
        }
        uint64_t oldest = m_clock;
        for (const auto& entry : m_pictures)
            oldest = std::min(oldest, entry.second.lastUse);
        m_nextDrop = oldest + kMinAge;
    }

    std::unordered_map<Key, Picture, Hash> m_pictures;
    std::shared_ptr<TextPicturePages> m_pages;
    size_t m_texels = 0;
    uint64_t m_clock = 0;
    uint64_t m_nextDrop = 0; // before this, nothing in the store is old enough to drop
};

} // namespace d3dx
