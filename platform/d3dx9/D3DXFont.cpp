/*
 * Turns text into positioned glyph rectangles on cached texture pages, then draws them or composes
 * them into a picture. layoutLines splits the text into lines of glyph pointers, and glyph()
 * rasterises and packs each character on its first use. LayoutTextW aligns and cuts those lines
 * into quads, which DrawTextW sends to a sprite and composeImage hands to the picture composer.
 * The calls share m_lines and m_quads as scratch, so a result left there lasts only until the next
 * layout or drawing call on the same font.
 */
#include "platform/d3dx9/D3DXFont.h"

#include "platform/d3d9/Texture.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <functional>

namespace {

// Starting side of a square page in texels; glyph() doubles it for a glyph that is larger.
constexpr int kPageSize = 256;
// Keeps filtered sampling at the edge of one glyph from picking up texels of its neighbour.
constexpr int kGap = 1; // free texels between cached glyphs

// Line breaks need no test here, because layoutLines has already cut the text at them. A tab gets
// the advance of one space, with no tab stops.
bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

} // namespace

// Takes a device reference that the destructor gives back.
ID3DXFont::ID3DXFont(IDirect3DDevice9* device, std::shared_ptr<gdi::SizedFont> font, const D3DXFONT_DESCW& desc)
    : m_device(device), m_font(std::move(font)), m_desc(desc) {
    m_device->AddRef();
}

// The device reference goes last, after everything made from the device. The picture store is
// emptied by hand because, as a member, it would otherwise be destroyed after this body, when that
// reference is already gone.
ID3DXFont::~ID3DXFont() {
    m_images.clear();
    for (IDirect3DTexture9* page : m_pages)
        page->Release();
    if (m_sprite)
        m_sprite->Release();
    m_device->Release();
}

HRESULT ID3DXFont::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    m_device->AddRef();
    *device = m_device;
    return D3D_OK;
}

HRESULT ID3DXFont::GetDescW(D3DXFONT_DESCW* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = m_desc;
    return D3D_OK;
}

int ID3DXFont::lineHeight() const {
    return m_font->height();
}

int ID3DXFont::ascent() const {
    return m_font->ascent();
}

const std::wstring& ID3DXFont::familyName() const {
    return m_font->familyName();
}

// Adds a page and makes it the one being packed. The cursor describes just the last page, so space
// left on earlier pages is not filled any more.
bool ID3DXFont::addPage(int width, int height) {
    IDirect3DTexture9* page = nullptr;
    if (FAILED(m_device->CreateTexture(UINT(width), UINT(height), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &page,
                                       nullptr)))
        return false;
    // White everywhere, transparent until a glyph is written.
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(page->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < height; ++y) {
            // Pitch counts bytes and may exceed width x 4, so the row address is worked out in
            // bytes before the cast to texels.
            auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch);
            std::fill(row, row + width, D3DCOLOR(0x00FFFFFF));
        }
        page->UnlockRect(0);
    }
    m_pages.push_back(page);
    m_pageWidths.push_back(width);
    m_pageHeights.push_back(height);
    m_cursorX = 0;
    m_cursorY = 0;
    m_shelfHeight = 0;
    return true;
}

// Returns the cached glyph, rendering and packing it on first use. The reference stays valid while
// more glyphs are added, since an unordered_map does not move its elements when it grows; the
// layout's glyph pointers rely on this, so entries must not be erased while lines still point to
// them.
const ID3DXFont::Glyph& ID3DXFont::glyph(char32_t code) {
    auto found = m_glyphs.find(code);
    if (found != m_glyphs.end())
        return found->second;
    // The entry is stored before rendering, so a character that cannot be rendered is remembered
    // as well: it keeps page -1 and advance 0 and is not tried again.
    Glyph& g = m_glyphs[code];
    gdi::SizedFont::Bitmap bitmap;
    if (!m_font->render(code, bitmap))
        return g;
    g.advance = bitmap.advance;
    g.left = bitmap.left;
    // Converts a height above the baseline into a distance below the line's top: with an ascent of
    // 20 and a bitmap top of 15, the first row lies 5 pixels down.
    g.top = m_font->ascent() - bitmap.top;
    if (bitmap.width == 0 || bitmap.rows == 0)
        return g;

    // Shelf packing: a new row when the glyph does not fit the current one,
    // a new page when the row does not fit the page.
    const int w = bitmap.width, h = bitmap.rows;
    // With the cursor at 250 on a 256-texel page, a glyph 10 wide would end at 260, so it starts a
    // new shelf. That shelf lies one gap below the tallest glyph of the previous one.
    if (!m_pages.empty() && m_cursorX + w > m_pageWidths.back()) {
        m_cursorX = 0;
        m_cursorY += m_shelfHeight + kGap;
        m_shelfHeight = 0;
    }
    if (m_pages.empty() || m_cursorY + h > m_pageHeights.back() || w > m_pageWidths.back()) {
        // A glyph 300 texels wide gets a 512 x 512 page. If the page cannot be made, the glyph
        // keeps its advance and page -1, so it takes up room in the line but draws nothing.
        int size = kPageSize;
        while (size < w || size < h)
            size *= 2;
        if (!addPage(size, size))
            return g;
    }
    const int page = int(m_pages.size()) - 1;
    g.page = page;
    g.source = RECT{m_cursorX, m_cursorY, m_cursorX + w, m_cursorY + h};
    m_cursorX += w + kGap;
    m_shelfHeight = std::max(m_shelfHeight, h);
    // Quads hand out pointers into this array, so it must not change once the glyph has been
    // returned.
    g.coverage.assign(bitmap.coverage.begin(), bitmap.coverage.begin() + std::ptrdiff_t(size_t(w) * size_t(h)));

    // Written in place: a page already drawn from is neither read back nor
    // uploaded whole for one more glyph.
    std::vector<D3DCOLOR> texels(size_t(w) * size_t(h));
    // Coverage becomes alpha over white: 128 gives 0x80FFFFFF, which the sprite's colour then
    // tints.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = (D3DCOLOR(bitmap.coverage[i]) << 24) | 0x00FFFFFF;
    m_pages[size_t(page)]->writeRect(0, g.source, texels.data(), size_t(w) * sizeof(D3DCOLOR));
    return g;
}

// The numbers are compared first, so texts and layer lists are compared just for keys that already
// agree in size and flags.
bool ID3DXFont::ImageKey::operator==(const ImageKey& o) const {
    return width == o.width && height == o.height && format == o.format && text == o.text && layers == o.layers;
}

// Covers the same fields as operator==, so equal keys hash alike. Each step mixes in the hash so
// far, which makes the order of the layers count.
size_t ID3DXFont::ImageKeyHash::operator()(const ImageKey& k) const {
    size_t h = std::hash<std::wstring>()(k.text);
    auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(size_t(uint32_t(k.width)) | (size_t(uint32_t(k.height)) << 32));
    mix(k.format);
    for (const D3DXTextLayer& l : k.layers)
        mix(size_t(uint32_t(l.dx)) ^ (size_t(uint32_t(l.dy)) << 16) ^ (size_t(l.colour) << 32));
    return h;
}

// Lays the text out in a box at the origin, so the picture does not depend on where the text is
// drawn. The composer reads the glyphs' CPU coverage, with the cut size and the uncut row pitch
// kept apart.
bool ID3DXFont::composeImage(const ImageKey& key, D3DXTextImage& image) {
    RECT box{0, 0, key.width, key.height};
    m_quads.clear();
    LayoutTextW(key.text.c_str(), INT(key.text.size()), &box, key.format, m_quads);
    m_pictureGlyphs.clear();
    for (const D3DXGlyphQuad& q : m_quads) {
        d3dx::PictureGlyph g;
        g.coverage = q.coverage;
        g.pitch = q.coveragePitch;
        g.width = q.source.right - q.source.left;
        g.height = q.source.bottom - q.source.top;
        g.x = q.x;
        g.y = q.y;
        m_pictureGlyphs.push_back(g);
    }
    return d3dx::composeTextPicture(m_images.pages(m_device), m_pictureGlyphs, key.layers.data(),
                                    key.layers.size(), m_images.maxPictureTexels(), image);
}

bool ID3DXFont::TextImageW(const wchar_t* text, INT count, const RECT& rect, DWORD format,
                           const D3DXTextLayer* layers, size_t layerCount, D3DXTextImage& image) {
    if (!text || !layers || layerCount == 0 || (format & DT_CALCRECT))
        return false;
    const size_t length = count < 0 ? std::wcslen(text) : size_t(count);
    if (length == 0)
        return false;
    // The probe is a member so that its string and layer list keep their storage between calls.
    // Only the rectangle's size enters the key, so the same label drawn at another place finds the
    // same picture.
    ImageKey& probe = m_imageProbe;
    probe.text.assign(text, length);
    probe.width = rect.right - rect.left;
    probe.height = rect.bottom - rect.top;
    probe.format = format;
    probe.layers.assign(layers, layers + layerCount);
    auto compose = [this](const ImageKey& key, D3DXTextImage& out) { return composeImage(key, out); };
    if (!m_images.find(probe, compose, image))
        return false;
    // Composed in the rectangle's own coordinates.
    image.x += rect.left;
    image.y += rect.top;
    return true;
}

HRESULT ID3DXFont::PreloadCharacters(UINT first, UINT last) {
    // The bound at the end of the Unicode range also ends the loop when `last` is the largest
    // UINT, where c <= last alone would hold for every value.
    for (UINT c = first; c <= last && c < 0x110000; ++c)
        glyph(char32_t(c));
    return D3D_OK;
}

HRESULT ID3DXFont::PreloadTextW(const wchar_t* text, INT count) {
    if (!text)
        return D3DERR_INVALIDCALL;
    const size_t length = count < 0 ? std::wcslen(text) : size_t(count);
    for (size_t i = 0; i < length; ++i)
        glyph(char32_t(text[i]));
    return D3D_OK;
}

// Concerns the font's own sprite alone; a sprite that a caller passes to DrawTextW has to be
// notified by its owner.
HRESULT ID3DXFont::OnLostDevice() {
    if (m_sprite)
        m_sprite->OnLostDevice();
    return D3D_OK;
}

HRESULT ID3DXFont::OnResetDevice() {
    if (m_sprite)
        m_sprite->OnResetDevice();
    return D3D_OK;
}

std::vector<ID3DXFont::Line> ID3DXFont::layout(const wchar_t* text, size_t length, int maxWidth, DWORD format) {
    std::vector<Line> lines;
    layoutLines(text, length, maxWidth, format, lines);
    return lines;
}

// Fills `lines` with at least one line, even for an empty text. A break at the very end adds an
// empty last line: "A\n" gives two lines. maxWidth matters only with DT_WORDBREAK.
void ID3DXFont::layoutLines(const wchar_t* text, size_t length, int maxWidth, DWORD format,
                            std::vector<Line>& lines) {
    // The lines of an earlier call keep their glyph lists' storage.
    size_t used = 0;
    // Growing the vector can move its lines, so a reference from here is good only until the next
    // call; the loop below replaces its pointer each time.
    auto newLine = [&]() -> Line& {
        if (used == lines.size())
            lines.emplace_back();
        Line& line = lines[used++];
        line.glyphs.clear();
        line.width = 0;
        return line;
    };
    const bool wordBreak = (format & DT_WORDBREAK) != 0;
    const Glyph& blank = glyph(U' ');
    size_t i = 0;
    while (i <= length) {
        // One paragraph: up to the next line break or the end.
        size_t end = i;
        while (end < length && text[end] != L'\n' && text[end] != L'\r')
            ++end;
        Line* line = &newLine();
        size_t pos = i;
        while (pos < end) {
            // A run of blanks, then a word.
            size_t blanks = pos;
            while (blanks < end && isBlank(text[blanks]))
                ++blanks;
            size_t wordEnd = blanks;
            while (wordEnd < end && !isBlank(text[wordEnd]))
                ++wordEnd;
            int gap = int(blanks - pos) * blank.advance;
            int wordWidth = 0;
            for (size_t k = blanks; k < wordEnd; ++k)
                wordWidth += glyph(char32_t(text[k])).advance;
            // A line of 60 with a gap of 5 and a word of 40 makes 105, which wraps at a width of
            // 100; exactly 100 still fits. The first word on an empty line stays whatever its
            // width, and blanks with no word after them do not cause a wrap.
            if (wordBreak && !line->glyphs.empty() && wordEnd > blanks &&
                line->width + gap + wordWidth > maxWidth) {
                // The blanks at the break are dropped.
                line = &newLine();
                gap = 0;
            }
            // A gap of 0 after a wrap skips the dropped blanks. Blanks that open a paragraph are
            // kept and counted.
            for (size_t k = pos; k < blanks && gap > 0; ++k)
                line->glyphs.push_back(&blank);
            line->width += gap;
            for (size_t k = blanks; k < wordEnd; ++k)
                line->glyphs.push_back(&glyph(char32_t(text[k])));
            line->width += wordWidth;
            pos = wordEnd;
        }
        if (end >= length)
            break;
        // Steps over "\r\n" as a single break, so that it does not produce an extra empty line.
        i = end + ((text[end] == L'\r' && end + 1 < length && text[end + 1] == L'\n') ? 2 : 1);
        if (i > length)
            break;
    }
    // Removes lines left from a longer text laid out earlier.
    lines.resize(used);
}

// Measures without word breaking, and up to the first line break if the text has one. Overwrites
// m_lines.
int ID3DXFont::measureLine(const std::wstring& text) {
    layoutLines(text.c_str(), text.size(), 1 << 30, 0, m_lines);
    return m_lines.empty() ? 0 : m_lines.front().width;
}

INT ID3DXFont::LayoutTextW(const wchar_t* text, INT count, RECT* rect, DWORD format,
                           std::vector<D3DXGlyphQuad>& quads) {
    if (!text || !rect)
        return 0;
    const size_t length = count < 0 ? std::wcslen(text) : size_t(count);
    const RECT box = *rect;
    if (length == 0) {
        if (format & DT_CALCRECT)
            *rect = RECT{box.left, box.top, box.left, box.top};
        return 0;
    }
    // When measuring, the incoming rectangle still matters: its width sets the wrapping and its
    // edges the alignment.
    layoutLines(text, length, box.right - box.left, format, m_lines);
    const std::vector<Line>& lines = m_lines;
    const int lineH = lineHeight();
    const int blockH = int(lines.size()) * lineH;
    int y = box.top;
    // Bottom wins over centre when both flags are set, as right does in lineX. A block of 40
    // centred in a height of 100 starts 30 below the top; one taller than the rectangle starts
    // above it.
    if (format & DT_BOTTOM)
        y = box.bottom - blockH;
    else if (format & DT_VCENTER)
        y = box.top + (box.bottom - box.top - blockH) / 2;
    auto lineX = [&](const Line& line) {
        if (format & DT_RIGHT)
            return box.right - line.width;
        if (format & DT_CENTER)
            return box.left + (box.right - box.left - line.width) / 2;
        return int(box.left);
    };

    if (format & DT_CALCRECT) {
        RECT extent{box.right, box.bottom, box.left, box.top};
        for (size_t n = 0; n < lines.size(); ++n) {
            const int x = lineX(lines[n]);
            extent.left = std::min<LONG>(extent.left, x);
            extent.right = std::max<LONG>(extent.right, x + lines[n].width);
            extent.top = std::min<LONG>(extent.top, y + int(n) * lineH);
            extent.bottom = std::max<LONG>(extent.bottom, y + int(n + 1) * lineH);
        }
        *rect = extent;
        return blockH;
    }

    const bool clip = !(format & DT_NOCLIP);
    for (size_t n = 0; n < lines.size(); ++n) {
        int pen = lineX(lines[n]);
        const int top = y + int(n) * lineH;
        for (const Glyph* g : lines[n].glyphs) {
            if (g->page >= 0) {
                RECT src = g->source;
                LONG left = pen + g->left, gTop = top + g->top;
                // Right and bottom come from the uncut size, before the left and top cuts change
                // src.
                LONG right = left + (src.right - src.left), bottom = gTop + (src.bottom - src.top);
                bool visible = true;
                if (clip) {
                    // Source and position move together, so the remaining texels stay where they
                    // were: a glyph 10 wide at -3 with the box at 0 loses 3 columns and draws 7
                    // from 0. A glyph wholly outside ends with a source of zero or negative size
                    // and is skipped.
                    if (left < box.left) {
                        src.left += box.left - left;
                        left = box.left;
                    }
                    if (gTop < box.top) {
                        src.top += box.top - gTop;
                        gTop = box.top;
                    }
                    if (right > box.right) {
                        src.right -= right - box.right;
                        right = box.right;
                    }
                    if (bottom > box.bottom) {
                        src.bottom -= bottom - box.bottom;
                        bottom = box.bottom;
                    }
                    visible = src.right > src.left && src.bottom > src.top;
                }
                if (visible) {
                    // The pitch is the uncut glyph's width, because the coverage is stored whole.
                    // With 2 rows and 3 columns cut from a glyph 10 wide, the pointer starts at 2
                    // x 10 + 3 = 23.
                    const int pitch = g->source.right - g->source.left;
                    const uint8_t* coverage = g->coverage.empty()
                                                  ? nullptr
                                                  : g->coverage.data() + size_t(src.top - g->source.top) * size_t(pitch) +
                                                        size_t(src.left - g->source.left);
                    quads.push_back(D3DXGlyphQuad{m_pages[size_t(g->page)], src, left, gTop, coverage, pitch});
                }
            }
            // Blanks and glyphs without a page move the pen too.
            pen += g->advance;
        }
    }
    return blockH;
}

INT ID3DXFont::DrawTextW(ID3DXSprite* sprite, const wchar_t* text, INT count, RECT* rect, DWORD format,
                         D3DCOLOR colour) {
    if (!text || !rect)
        return 0;
    m_quads.clear();
    // The layout caches every glyph of the text first, so the pages are written before the first
    // Draw below.
    const INT blockH = LayoutTextW(text, count, rect, format, m_quads);
    if ((format & DT_CALCRECT) || (count < 0 ? text[0] == 0 : count == 0))
        return blockH;

    ID3DXSprite* drawer = sprite;
    if (!drawer) {
        if (!m_sprite && FAILED(D3DXCreateSprite(m_device, &m_sprite)))
            return 0;
        drawer = m_sprite;
    }
    // Only a batch opened here is ended here; one the caller has open stays open for further
    // drawing.
    const bool opened = !drawer->isBegun();
    if (opened && FAILED(drawer->Begin(D3DXSPRITE_ALPHABLEND)))
        return 0;
    for (const D3DXGlyphQuad& q : m_quads) {
        const D3DXVECTOR3 at(float(q.x), float(q.y), 0.f);
        drawer->Draw(q.page, &q.source, nullptr, &at, colour);
    }
    if (opened)
        drawer->End();
    return blockH;
}

HRESULT D3DXCreateFontW(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                        DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                        const wchar_t* faceName, ID3DXFont** font) {
    if (!device || !font)
        return D3DERR_INVALIDCALL;
    *font = nullptr;
    // A weight of 0 opens the normal weight, while the description below keeps the 0 that was
    // passed. Character set, precision, quality and pitch are recorded there and play no part in
    // choosing the face.
    auto sized = gdi::openFont(faceName ? faceName : L"", height, int(width), weight == 0 ? FW_NORMAL : int(weight),
                               italic != FALSE);
    if (!sized)
        return E_FAIL;
    D3DXFONT_DESCW desc;
    desc.Height = height;
    desc.Width = width;
    desc.Weight = weight;
    desc.MipLevels = mipLevels;
    desc.Italic = italic;
    desc.CharSet = BYTE(charSet);
    desc.OutputPrecision = BYTE(outputPrecision);
    desc.Quality = BYTE(quality);
    desc.PitchAndFamily = BYTE(pitchAndFamily);
    // Copies at most 31 characters into the zeroed array of 32, so a longer name is cut and still
    // ends in a null.
    if (faceName)
        std::wcsncpy(desc.FaceName, faceName, 31);
    *font = new ID3DXFont(device, std::move(sized), desc);
    return D3D_OK;
}
