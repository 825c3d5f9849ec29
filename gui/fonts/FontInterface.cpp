/*
 * Keeps the fonts, styles, atlases and font files by name and draws or measures text with them.
 * D3DXFontInterface is the single entry point: drawText asks its renderers from the last to the
 * first, so the bitmap renderer comes before the D3DX one, and the first that knows the font does
 * the work. A style becomes a list of coloured, shifted copies of the text, back to front. Both
 * renderers draw a text as one ready picture where they can and glyph by glyph otherwise. Loading
 * runs styles, font files, then fonts; the bitmap side also stores layouts, which have to be
 * forgotten whenever its fonts or atlases change.
 */
#include "gui/fonts/FontInterface.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/SpriteSet.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3dx9/D3DXFont.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Ostrel {

// The batch that text is drawn into; not owned. The font system points it at the device sprite
// when it starts and clears it when it ends, and other code may point it elsewhere in between.
BaseSprite* textSpriteRenderer = nullptr;

namespace {

D3DXSprite* deviceD3DXSprite() {
    SpriteSet* sprites = D3DInterface::getInstance()->getSprites();
    return sprites ? &sprites->getD3DXSprite() : nullptr;
}

// The offsets of the outline: samples directions times rings, each offset
// truncated. Samples or rings between 0 and 1 count as one.
template <typename Fn>
void forEachOutlineOffset(const FontStyle& style, Fn&& fn) {
    // Written as negated comparisons so that a NaN is turned away along with zero and negative
    // values.
    if (!(style.m_samples > 0.f) || !(style.m_rings > 0.f))
        return;
    // The divisors are whole and at least 1: samples of 0.5 would truncate to 0 and divide by
    // zero, but give one direction at angle 0 instead.
    const float samples = std::max(std::trunc(style.m_samples), 1.f);
    const float rings = std::max(std::trunc(style.m_rings), 1.f);
    constexpr float kPi = 3.14159265358979f;
    for (int k = 0; float(k) < style.m_samples; ++k) {
        const float angle = float(k) / samples * 360.f * kPi / 180.f;
        for (int r = 1;; ++r) {
            // The ring's share of the radius comes first, then the shadow offset moves the whole
            // outline. With 2 rings, radius 3 and no shadow, angle 0 gives 1.5 and 3, truncated to
            // 1 and 3.
            const float dx = std::trunc(float(r) * std::cos(angle) / rings * style.m_radius + style.m_shadowX);
            const float dy = std::trunc(float(r) * std::sin(angle) / rings * style.m_radius + style.m_shadowY);
            fn(dx, dy);
            // Tested after the call, so that a ring count below 1 still draws one ring.
            if (!(float(r) < style.m_rings))
                break;
        }
    }
}

// The copies of a text in the order they are drawn: the shadow, the rings of
// the outline, the letters; gives the number before the letters.
size_t textLayers(const FontStyle& style, std::vector<D3DXTextLayer>& layers) {
    // With the background on, samples 0 gives one shadow and the letters, returning 1; samples 4
    // with 2 rings gives eight outline copies and the letters, returning 8. With it off only the
    // letters remain and the result is 0.
    layers.clear();
    if (style.m_drawHG) {
        const D3DCOLOR back = FontStyle::toArgb(style.m_colorHG);
        if (style.m_samples < 1.f)
            layers.push_back({LONG(std::trunc(style.m_shadowX)), LONG(std::trunc(style.m_shadowY)), back});
        forEachOutlineOffset(style, [&](float dx, float dy) { layers.push_back({LONG(dx), LONG(dy), back}); });
    }
    layers.push_back({0, 0, FontStyle::toArgb(style.m_colorVG)});
    return layers.size() - 1;
}

} // namespace

// ---------------------------------------------------------------------------
// The renderer base

FontDrawInterface::FontDrawInterface() {
    D3DInterface* d3d = D3DInterface::getInstance();
    d3d->sigBeforeReset.connect(this, &FontDrawInterface::onBeforeReset);
    d3d->sigAfterReset.connect(this, &FontDrawInterface::onAfterReset);
}

FontDrawInterface::~FontDrawInterface() {
    // Named with its class because a destructor does not reach overrides of derived classes; those
    // clear their own stores in their own destructors.
    FontDrawInterface::clearFonts();
}

void FontDrawInterface::clearFonts() {
    for (auto& entry : m_fonts)
        if (entry.second)
            entry.second->release();
    // m_fontsCreated stays as it is, so fonts added after a clear are still created at once if
    // createFonts has run before.
    m_fonts.clear();
}

void FontDrawInterface::createFonts() {
    for (auto& entry : m_fonts)
        if (entry.second)
            entry.second->createResources();
    // From here on addFont creates the resources of each new font itself.
    m_fontsCreated = true;
}

// The text's own rectangle is passed by reference, so a format with DT_CALCRECT leaves the
// measured size in the text.
void FontDrawInterface::drawFontText(FontText& text) {
    renderText(text.m_font, text.m_text, text.m_rect, text.m_format, &text.m_style);
}

void FontDrawInterface::preloadText(const std::wstring& fontName, const std::wstring& text) {
    if (Font* font = getFont(fontName))
        font->preloadText(text);
}

bool FontDrawInterface::hasFont(const std::wstring& fontName) {
    return getFont(fontName) != nullptr;
}

Font* FontDrawInterface::getFont(const std::wstring& name) const {
    auto found = m_fonts.find(name);
    return found == m_fonts.end() ? nullptr : found->second;
}

// The first font of a name stays; a second one is refused and the caller keeps sole charge of it.
// The map takes its own reference, so the caller still has to release the one it holds.
bool FontDrawInterface::addFont(Font* font) {
    if (!font || m_fonts.count(font->getName()))
        return false;
    m_fonts[font->getName()] = font;
    font->addRef();
    if (m_fontsCreated)
        font->createResources();
    return true;
}

bool FontDrawInterface::removeFont(Font* font) {
    if (!font)
        return false;
    auto found = m_fonts.find(font->getName());
    if (found == m_fonts.end())
        return false;
    // The lookup goes by name, so the reference given back is that of the font held in the map.
    // The entry goes first, so the map does not point at a font that the release may destroy.
    Font* held = found->second;
    m_fonts.erase(found);
    if (held)
        held->release();
    return true;
}

namespace {

// One rule for the atlas and resource lists: no null, no second entry of the
// same object or name.
template <typename T>
bool appendUnique(std::vector<T*>& list, T* item) {
    if (!item)
        return false;
    for (T* entry : list)
        if (entry == item || entry->getName() == item->getName())
            return false;
    // The list holds its own reference; a refused item gets none, and the caller's release then
    // decides whether it lives on.
    item->addRef();
    list.push_back(item);
    return true;
}

template <typename T>
T* findByName(const std::vector<T*>& list, const std::wstring& name) {
    for (T* entry : list)
        if (entry->getName() == name)
            return entry;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// The bitmap renderer

BitmapFontInterface::~BitmapFontInterface() {
    // The base destructor can no longer reach this class's override, so the layouts and atlases
    // are let go here.
    BitmapFontInterface::clearFonts();
}

// Layouts and pictures go first because they point at glyphs and textures of the atlases, which
// are released last, after the fonts.
void BitmapFontInterface::clearFonts() {
    m_layouts.clear();
    m_pictures.clear();
    FontDrawInterface::clearFonts();
    for (BitmapFontData* data : m_data)
        data->release();
    m_data.clear();
}

void BitmapFontInterface::createFonts() {
    // Creating the fonts may change what they draw with, so nothing laid out before is kept.
    forgetLayouts();
    FontDrawInterface::createFonts();
}

bool BitmapFontInterface::removeFont(Font* font) {
    // Layouts are found by the font's address; one left behind could be taken for that of a new
    // font placed at the same address.
    forgetLayouts();
    return FontDrawInterface::removeFont(font);
}

// Two passes, so that every atlas in the node is registered before the first bitmap font is built,
// in whatever order the elements stand.
void BitmapFontInterface::loadFonts(XMLNode& root) {
    for (XMLNode* child : root.getChildren())
        if (child->getName() == L"BITMAPFONT_DATA") {
            auto* data = new BitmapFontData(*child);
            addBitmapFontData(data);
            // Drops the loader's own reference: an atlas that was taken lives on through the list,
            // a refused duplicate goes here.
            data->release();
        }
    for (XMLNode* child : root.getChildren())
        if (child->getName() == L"BITMAPFONT") {
            auto* font = new BitmapFont(*child);
            addFont(font);
            font->release();
        }
}

bool BitmapFontInterface::addBitmapFontData(BitmapFontData* data) {
    forgetLayouts();
    return appendUnique(m_data, data);
}

BitmapFontData* BitmapFontInterface::findBitmapFontData(const std::wstring& name) const {
    return findByName(m_data, name);
}

// The cast of a null pointer gives null, so this also serves the callers as their null check.
bool BitmapFontInterface::isOwnFont(Font* font) {
    return dynamic_cast<BitmapFont*>(font) != nullptr;
}

bool BitmapFontInterface::isOwnText(FontText* text) {
    return dynamic_cast<BitmapFontText*>(text) != nullptr;
}

bool BitmapFontInterface::addFont(Font* font) {
    if (!isOwnFont(font))
        return false;
    return FontDrawInterface::addFont(font);
}

void BitmapFontInterface::renderText(const std::wstring& fontName, const std::wstring& text, RECT& rect,
                                     const uint32_t& format, const std::wstring& styleName) {
    Font* font = getFont(fontName);
    if (!isOwnFont(font))
        return;
    // Styles are kept by the D3DX side for both renderers. An unknown name draws nothing and
    // leaves the rectangle untouched, even when only measuring.
    FontStyle* style = D3DXFontInterface::getInstance()->findFontStyle(styleName);
    if (!style)
        return;
    renderText(font, text, rect, format, style);
}

void BitmapFontInterface::renderText(const std::wstring& fontName, const std::wstring& text, RECT& rect,
                                     const uint32_t& format, FontStyle* style) {
    Font* font = getFont(fontName);
    if (!isOwnFont(font))
        return;
    renderText(font, text, rect, format, style);
}

// Both named forms end here. The layout is fetched or made first; measuring then only copies its
// rectangle out. Drawing takes the caller's style rather than the one inside the layout, since the
// key of a kept layout does not include the style.
void BitmapFontInterface::renderText(Font* font, const std::wstring& text, RECT& rect, const uint32_t& format,
                                     FontStyle* style) {
    if (!isOwnFont(font) || !style)
        return;
    const BitmapFontText& laid = laidOut(font, text, rect, format, *style);
    if (format & DT_CALCRECT)
        rect = laid.m_measured;
    else
        drawLines(laid.m_lines, *style, &laid);
}

void BitmapFontInterface::forgetLayouts() {
    // The two stores go together: a picture's key holds the address of its layout, which would
    // dangle or be reused once the layouts are gone.
    m_layouts.clear();
    m_pictures.forgetAll();
}

// The hash runs on from layer to layer, so the same copies in another order give another value, as
// they should: the order decides what covers what.
size_t BitmapFontInterface::PictureKeyHash::operator()(const PictureKey& k) const {
    size_t h = std::hash<const void*>()(k.laid) ^ k.shadows;
    for (const D3DXTextLayer& l : k.layers)
        h ^= (size_t(uint32_t(l.dx)) ^ (size_t(uint32_t(l.dy)) << 16) ^ (size_t(l.colour) << 32)) +
             0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

// Collects a pointer to the texels of each glyph, with the atlas pages locked for reading, and has
// them composed into one picture. One glyph that fails the tests makes the result false.
bool BitmapFontInterface::composePicture(const BitmapFontText& laid, const std::vector<D3DXTextLayer>& layers,
                                         size_t shadows, D3DXTextImage& image) {
    // Only glyphs drawn texel for texel on whole pixels: a scaled or moved
    // glyph is filtered by the device, which the picture would not match.
    struct Page {
        IDirect3DTexture9* texture;
        D3DLOCKED_RECT locked;
    };
    std::vector<Page> pages;
    std::vector<d3dx::PictureGlyph> glyphs;
    bool drawable = true;
    for (const BitmapTextLine& line : laid.m_lines)
        for (const BitmapGlyphPlacement& p : line.glyphs) {
            if (!p.glyph || !p.glyph->texture)
                continue;
            const FRECT& s = p.source;
            const FRECT& d = p.destination;
            auto whole = [](float v) { return v == std::trunc(v); };
            // A glyph 12 wide drawn 12 wide at x 40 passes; drawn 15 wide, or at x 40.5, it does
            // not.
            if (!whole(s.left) || !whole(s.top) || !whole(s.right) || !whole(s.bottom) || !whole(d.left) ||
                !whole(d.top) || d.right - d.left != s.right - s.left || d.bottom - d.top != s.bottom - s.top) {
                drawable = false;
                break;
            }
            // An empty glyph adds no texels, so it is passed over instead of ruling out the
            // picture.
            if (s.right <= s.left || s.bottom <= s.top)
                continue;
            IDirect3DTexture9* texture = p.glyph->texture->getD3DTextureRef();
            D3DSURFACE_DESC desc;
            // The texels are read straight from memory as 32-bit colours, so the format has to
            // match and the source has to lie inside the page.
            if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_A8R8G8B8 ||
                s.left < 0.f || s.top < 0.f || s.right > float(desc.Width) || s.bottom > float(desc.Height)) {
                drawable = false;
                break;
            }
            // Glyphs of a text mostly share pages, and a texture level that is locked cannot be
            // locked again, so each page is opened once and looked up afterwards.
            auto page = std::find_if(pages.begin(), pages.end(), [&](const Page& q) { return q.texture == texture; });
            if (page == pages.end()) {
                Page opened{texture, {}};
                if (FAILED(texture->LockRect(0, &opened.locked, nullptr, D3DLOCK_READONLY))) {
                    drawable = false;
                    break;
                }
                page = pages.insert(pages.end(), opened);
            }
            d3dx::PictureGlyph g;
            // The pitch is in bytes and a texel takes 4: a pitch of 1024 is 256 texels, so a glyph
            // at left 10, top 3 starts at texel 3 x 256 + 10 = 778.
            g.pitch = page->locked.Pitch / 4;
            g.texels = static_cast<const D3DCOLOR*>(page->locked.pBits) + size_t(s.top) * size_t(g.pitch) +
                       size_t(s.left);
            g.width = int(s.right - s.left);
            g.height = int(s.bottom - s.top);
            g.x = LONG(d.left);
            g.y = LONG(d.top);
            glyphs.push_back(g);
        }
    // The rings of the outline go glyph by glyph, as drawLines draws them.
    const bool composed =
        drawable && d3dx::composeTextPicture(m_pictures.pages(D3DInterface::getInstance()->getDevice()), glyphs,
                                             layers.data(), layers.size(), m_pictures.maxPictureTexels(), image,
                                             shadows, layers.size() - 1);
    // Done on success and failure alike, and only after composing, because the glyphs point into
    // the locked memory. A page whose lock failed was not added, so it is not unlocked either.
    for (Page& page : pages) {
        page.texture->UnlockRect(0);
        page.texture->letCopiesGo();
    }
    return composed;
}

// The text is compared last, after the cheap fields have ruled out most other keys.
bool BitmapFontInterface::LayoutKey::operator==(const LayoutKey& o) const {
    return font == o.font && data == o.data && height == o.height && format == o.format &&
           rect.left == o.rect.left && rect.top == o.rect.top && rect.right == o.rect.right &&
           rect.bottom == o.rect.bottom && text == o.text;
}

size_t BitmapFontInterface::LayoutKeyHash::operator()(const LayoutKey& k) const {
    size_t h = std::hash<std::wstring>()(k.text);
    // Each value is mixed into the running hash, so equal values in different fields do not simply
    // cancel out.
    auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(std::hash<const void*>()(k.font));
    mix(std::hash<const void*>()(k.data));
    mix(std::hash<float>()(k.height));
    mix(k.format);
    // Two coordinates share one 64-bit value, left in the low half and top in the high one. The
    // step through uint32_t keeps a negative left from filling the high half with sign bits.
    mix(size_t(uint32_t(k.rect.left)) | (size_t(uint32_t(k.rect.top)) << 32));
    mix(size_t(uint32_t(k.rect.right)) | (size_t(uint32_t(k.rect.bottom)) << 32));
    return h;
}

// Gives the stored layout of a text or makes and stores it. The reference points into the store
// and holds until the layouts are next forgotten, so use it before another text is laid out.
const BitmapFontText& BitmapFontInterface::laidOut(Font* font, const std::wstring& text, const RECT& rect,
                                                   const uint32_t& format, const FontStyle& style) {
    // Texts that change all the time (a clock) would fill the store: it
    // starts afresh past this many.
    constexpr size_t kMaxKeptLayouts = 512;
    // The caller has already checked with isOwnFont that this is a bitmap font, which the
    // unchecked cast relies on.
    auto* bitmap = static_cast<BitmapFont*>(font);
    LayoutKey key;
    key.font = font;
    // Atlas and scaled height belong to the key because both can change under the same font, for
    // example with the display mode; old layouts then no longer match.
    key.data = bitmap->getData();
    key.height = bitmap->getHeight(true);
    key.format = format;
    key.rect = rect;
    key.text = text;
    auto found = m_layouts.find(key);
    if (found != m_layouts.end())
        return found->second;
    // Emptied before the new layout is made: the 513th different text clears the 512 kept ones and
    // becomes the first of the new store.
    if (m_layouts.size() >= kMaxKeptLayouts)
        forgetLayouts();
    BitmapFontText laid(font, style);
    laid.m_text = text;
    laid.m_format = format;
    laid.m_rect = rect;
    // Works from the text, format and rectangle, so these have to be set before.
    laid.layout();
    return m_layouts.emplace(std::move(key), std::move(laid)).first->second;
}

// Takes the lines as they were laid out, without laying them out again. The text belongs to the
// caller and not to the store, so no kept layout is passed and it is drawn glyph by glyph.
void BitmapFontInterface::drawFontText(FontText& text) {
    if (auto* laid = dynamic_cast<BitmapFontText*>(&text))
        drawLines(laid->m_lines, laid->m_style);
}

void BitmapFontInterface::drawLines(const std::vector<BitmapTextLine>& lines, const FontStyle& style,
                                    const BitmapFontText* kept) {
    BaseSprite* sprite = textSpriteRenderer ? textSpriteRenderer : deviceD3DXSprite();
    if (!sprite)
        return;
    // A batch that is already open is joined and left open; only one begun here is ended here.
    const bool opened = !sprite->IsBegun();
    if (opened && !sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr))
        return;
    // The copies in the order they are drawn: the shadow, the rings of the
    // outline (each at the truncated place moved by whole pixels), the text.
    std::vector<D3DXTextLayer>& layers = m_pictureProbe.layers;
    // The list is part of the lookup key for the picture, so this call fills the key in place as
    // well as the layers drawn below.
    const size_t backCount = textLayers(style, layers);
    // The same test as in textLayers, telling whether the first layer is a shadow. With samples 0
    // both counts are 1 and the ring loop is empty; with 4 samples and 2 rings they are 0 and 8.
    const size_t shadows = style.m_drawHG && style.m_samples < 1.f ? 1 : 0;
    m_pictureProbe.shadows = shadows;

    D3DXTextImage image;
    m_pictureProbe.laid = kept;
    auto compose = [this](const PictureKey& key, D3DXTextImage& out) {
        return composePicture(*key.laid, key.layers, key.shadows, out);
    };
    // Pictures are only looked up for layouts from the store, since the key is the layout's
    // address. If none is to be had, the glyphs are drawn one by one.
    if (kept && m_pictures.find(m_pictureProbe, compose, image)) {
        const D3DXVECTOR2 at(float(image.x), float(image.y));
        // White leaves the colours as they are; the layers' colours are already in the picture.
        const D3DCOLOR white = 0xFFFFFFFF;
        sprite->DrawSprite2D(image.texture, &image.source, nullptr, nullptr, nullptr, &at, &white);
    } else {
        auto draw = [&](const BitmapGlyphPlacement& p, const FRECT& destination, D3DCOLOR colour) {
            if (!p.glyph || !p.glyph->texture)
                return;
            const RECT source{LONG(p.source.left), LONG(p.source.top), LONG(p.source.right), LONG(p.source.bottom)};
            sprite->DrawTiledInRect(p.glyph->texture, &source, &destination, SDP_SCALE, SDP_SCALE, colour);
        };
        // The place is truncated before the offset is added: left 10.7 moved by 2 gives 12. The
        // letters themselves go to the untruncated place.
        auto shifted = [](const FRECT& d, float dx, float dy) {
            return FRECT(std::trunc(d.left) + dx, std::trunc(d.top) + dy, std::trunc(d.right) + dx,
                         std::trunc(d.bottom) + dy);
        };
        // The shadow under every glyph, then each glyph's rings.
        for (size_t l = 0; l < shadows; ++l)
            for (const BitmapTextLine& line : lines)
                for (const BitmapGlyphPlacement& p : line.glyphs)
                    draw(p, shifted(p.destination, float(layers[l].dx), float(layers[l].dy)), layers[l].colour);
        // Each glyph gets all its rings before the next one, so the outline of a later glyph lies
        // over that of its neighbour.
        for (const BitmapTextLine& line : lines)
            for (const BitmapGlyphPlacement& p : line.glyphs)
                for (size_t l = shadows; l < backCount; ++l)
                    draw(p, shifted(p.destination, float(layers[l].dx), float(layers[l].dy)), layers[l].colour);
        // The letters come after every outline, so no glyph's outline covers a neighbouring
        // letter.
        for (const BitmapTextLine& line : lines)
            for (const BitmapGlyphPlacement& p : line.glyphs)
                draw(p, p.destination, layers.back().colour);
    }
    if (opened)
        sprite->End();
}

// ---------------------------------------------------------------------------
// The font system and its D3DX renderer

D3DXFontInterface* D3DXFontInterface::getInstance() {
    // Built on the first call, which reads the device sprite through the display interface.
    static D3DXFontInterface instance;
    return &instance;
}

D3DXFontInterface::D3DXFontInterface() {
    // The order decides priority: the searches run from the back, so the bitmap renderer is asked
    // first.
    m_renderers.push_back(this);
    m_renderers.push_back(&m_bitmap);
    textSpriteRenderer = deviceD3DXSprite();
}

D3DXFontInterface::~D3DXFontInterface() {
    // Fonts go before the font files and styles. The entries are this object and one of its
    // members, so they are cleared but not deleted.
    for (auto it = m_renderers.rbegin(); it != m_renderers.rend(); ++it)
        (*it)->clearFonts();
    for (FontResourceHandle* resource : m_resources)
        resource->release();
    m_resources.clear();
    for (auto& entry : m_styles)
        entry.second->release();
    m_styles.clear();
    textSpriteRenderer = nullptr;
}

// Once this has run, both renderers create the resources of later fonts as they are added.
void D3DXFontInterface::createAllFonts() {
    createFonts();
    m_bitmap.createFonts();
}

void D3DXFontInterface::loadFontFile(XMLNode& root) {
    loadFontStyles(root);
    loadFontResourcesAndFonts(root);
}

void D3DXFontInterface::loadFontStyles(XMLNode& root) {
    for (XMLNode* child : root.getChildren()) {
        if (child->getName() != L"FONTSTYLE")
            continue;
        auto* style = new FontStyle(*child);
        // The first style of a name stays. The map takes its own reference, so the release below
        // frees only a duplicate.
        if (!m_styles.count(style->getName())) {
            m_styles[style->getName()] = style;
            style->addRef();
        }
        style->release();
    }
}

// Font files come before the fonts: the constructor of Font looks its resource up by name and does
// not look again later.
void D3DXFontInterface::loadFontResourcesAndFonts(XMLNode& root) {
    // Faces are usable the moment they are installed: no pause is needed.
    for (XMLNode* child : root.getChildren()) {
        if (child->getName() != L"FONT_RESOURCE")
            continue;
        auto* resource = new FontResourceHandle(*child);
        addFontResource(resource);
        resource->release();
    }
    loadFonts(root);
    m_bitmap.loadFonts(root);
}

// Takes only the D3DXFONT elements; the bitmap renderer reads its own from the same node.
void D3DXFontInterface::loadFonts(XMLNode& root) {
    for (XMLNode* child : root.getChildren())
        if (child->getName() == L"D3DXFONT") {
            auto* font = new D3DXFont(*child);
            addFont(font);
            font->release();
        }
}

bool D3DXFontInterface::addFontResource(FontResourceHandle* resource) {
    return appendUnique(m_resources, resource);
}

FontResourceHandle* D3DXFontInterface::findFontResource(const std::wstring& name) const {
    return findByName(m_resources, name);
}

FontStyle* D3DXFontInterface::findFontStyle(const std::wstring& name) const {
    auto found = m_styles.find(name);
    return found == m_styles.end() ? nullptr : found->second;
}

// When both renderers hold a font of the same name, the bitmap font is found.
Font* D3DXFontInterface::findFont(const std::wstring& name) const {
    for (auto it = m_renderers.rbegin(); it != m_renderers.rend(); ++it)
        if (Font* font = (*it)->getFont(name))
            return font;
    return nullptr;
}

void D3DXFontInterface::drawText(const std::wstring& fontName, const std::wstring& text, RECT& rect,
                                 const uint32_t& format, const std::wstring& styleName) {
    // The search ends at the first renderer that has the font, even if it then draws nothing for
    // want of the style. A name no renderer knows draws nothing.
    for (auto it = m_renderers.rbegin(); it != m_renderers.rend(); ++it)
        if ((*it)->hasFont(fontName)) {
            (*it)->renderText(fontName, text, rect, format, styleName);
            return;
        }
}

void D3DXFontInterface::drawText(const std::wstring& fontName, const std::wstring& text, RECT& rect,
                                 const uint32_t& format, FontStyle* style) {
    for (auto it = m_renderers.rbegin(); it != m_renderers.rend(); ++it)
        if ((*it)->hasFont(fontName)) {
            (*it)->renderText(fontName, text, rect, format, style);
            return;
        }
}

void D3DXFontInterface::drawText(Font* font, const std::wstring& text, RECT& rect, const uint32_t& format,
                                 FontStyle* style) {
    // Chosen by the type of the font and not by name, so a font that was never added to a renderer
    // can be drawn too.
    for (auto it = m_renderers.rbegin(); it != m_renderers.rend(); ++it)
        if ((*it)->isOwnFont(font)) {
            (*it)->renderText(font, text, rect, format, style);
            return;
        }
}

bool D3DXFontInterface::isOwnFont(Font* font) {
    return dynamic_cast<D3DXFont*>(font) != nullptr;
}

// Judged by the font the text uses, whereas the bitmap renderer judges by the class of the text
// itself.
bool D3DXFontInterface::isOwnText(FontText* text) {
    return text && dynamic_cast<D3DXFont*>(text->m_font) != nullptr;
}

bool D3DXFontInterface::addFont(Font* font) {
    if (!isOwnFont(font))
        return false;
    return FontDrawInterface::addFont(font);
}

void D3DXFontInterface::renderText(const std::wstring& fontName, const std::wstring& text, RECT& rect,
                                   const uint32_t& format, const std::wstring& styleName) {
    // Looked up before the font; with an unknown style nothing is drawn or measured.
    FontStyle* style = findFontStyle(styleName);
    if (!style)
        return;
    renderText(fontName, text, rect, format, style);
}

void D3DXFontInterface::renderText(const std::wstring& fontName, const std::wstring& text, RECT& rect,
                                   const uint32_t& format, FontStyle* style) {
    // By name as by font: text drawn inside an open batch joins it, so it
    // lands on what the batch has queued before it (the story's texts).
    renderText(getFont(fontName), text, rect, format, style);
}

void D3DXFontInterface::renderText(Font* font, const std::wstring& text, RECT& rect, const uint32_t& format,
                                   FontStyle* style) {
    auto* d3dxFont = dynamic_cast<D3DXFont*>(font);
    if (!d3dxFont || !style)
        return;
    // Into a batch open elsewhere the glyphs go as sprites of their cache
    // pages, in order with what is queued there; the batch stays open.
    BaseSprite* other = textSpriteRenderer;
    // Measuring queues nothing, so it takes the other path even while a foreign batch is open. So
    // does the device's own sprite, which drawD3DX can join by itself.
    if (other && other != deviceD3DXSprite() && other->IsBegun() && !(format & DT_CALCRECT)) {
        drawIntoBatch(*d3dxFont, text, rect, format, *style, *other);
        return;
    }
    drawD3DX(*d3dxFont, text, rect, format, *style);
}

namespace {

// The glyphs of one text, laid out once for the shadow, every ring of the
// outline and the text itself.
std::vector<D3DXGlyphQuad>& glyphScratch() {
    // Kept between calls so that its memory is used again. The contents belong to the text being
    // drawn and are overwritten by the next one.
    static std::vector<D3DXGlyphQuad> quads;
    return quads;
}

std::vector<D3DXTextLayer>& layerScratch() {
    static std::vector<D3DXTextLayer> layers;
    return layers;
}

} // namespace

// Draws into a batch that somebody else opened and will end, so it neither begins nor ends one.
void D3DXFontInterface::drawIntoBatch(D3DXFont& font, const std::wstring& text, RECT& rect,
                                      const uint32_t& format, const FontStyle& style, BaseSprite& sprite) {
    ID3DXFont* device = font.getD3DXFont();
    if (!device)
        return;
    // The copies in the order they are drawn: the shadow, the rings of the
    // outline, the text.
    std::vector<D3DXTextLayer>& layers = layerScratch();
    textLayers(style, layers);

    // A text drawn again (a label in every frame) goes as one picture of its
    // layers; a new or changing one glyph by glyph.
    D3DXTextImage image;
    // The length -1 means up to the terminating zero, so a zero character inside the string would
    // cut the text short.
    if (device->TextImageW(text.c_str(), -1, rect, format, layers.data(), layers.size(), image)) {
        const D3DXVECTOR2 at(float(image.x), float(image.y));
        const D3DCOLOR white = 0xFFFFFFFF;
        sprite.DrawSprite2D(image.texture, &image.source, nullptr, nullptr, nullptr, &at, &white);
        return;
    }
    std::vector<D3DXGlyphQuad>& quads = glyphScratch();
    // The buffer is shared and still holds the glyphs of the text before.
    quads.clear();
    device->LayoutTextW(text.c_str(), -1, &rect, format, quads);
    // Layer by layer: the whole text goes down once for each copy, the letters last. A glyph at x
    // 100 lands at 102 in a layer with dx 2.
    for (const D3DXTextLayer& layer : layers)
        for (const D3DXGlyphQuad& q : quads) {
            const D3DXVECTOR2 at(float(q.x + layer.dx), float(q.y + layer.dy));
            sprite.DrawSprite2D(q.page, &q.source, nullptr, nullptr, nullptr, &at, &layer.colour);
        }
}

// Draws through the D3DX font and the device's sprite, or only measures. The background copies go
// first, so that the letters lie on top.
void D3DXFontInterface::drawD3DX(D3DXFont& font, const std::wstring& text, RECT& rect, const uint32_t& format,
                                 const FontStyle& style) {
    ID3DXFont* device = font.getD3DXFont();
    D3DXSprite* sprite = deviceD3DXSprite();
    if (!device || !sprite)
        return;
    const bool measuring = (format & DT_CALCRECT) != 0;
    // Measuring needs no batch, so none is begun for it.
    const bool opened = !measuring && !sprite->IsBegun();
    if (opened && !sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr))
        return;
    ID3DXSprite* raw = sprite->getID3DXSpriteRef();
    D3DXMATRIX saved;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    if (raw) {
        // The rectangle is in screen pixels, so a transform left on the sprite would move or scale
        // the text. It is set aside here and put back for whoever shares the batch.
        raw->GetTransform(&saved);
        raw->SetTransform(&identity);
    }
    if (style.m_drawHG && !measuring) {
        const D3DCOLOR back = FontStyle::toArgb(style.m_colorHG);
        auto drawAt = [&](float dx, float dy) {
            // The whole rectangle moves, so alignment and line breaks match those of the letters.
            // It is a copy: the caller's rectangle stays as it is for the final call.
            RECT moved{rect.left + LONG(dx), rect.top + LONG(dy), rect.right + LONG(dx), rect.bottom + LONG(dy)};
            device->DrawTextW(raw, text.c_str(), -1, &moved, format, back);
        };
        if (style.m_samples < 1.f)
            drawAt(std::trunc(style.m_shadowX), std::trunc(style.m_shadowY));
        forEachOutlineOffset(style, drawAt);
    }
    // With DT_CALCRECT this is the only call to the font, and it writes the measured size into the
    // caller's rectangle.
    device->DrawTextW(raw, text.c_str(), -1, &rect, format, FontStyle::toArgb(style.m_colorVG));
    if (raw)
        raw->SetTransform(&saved);
    if (opened)
        sprite->End();
}

} // namespace Ostrel
