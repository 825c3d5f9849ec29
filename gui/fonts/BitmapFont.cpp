/*
 * Provides fonts drawn from glyph atlases, which are either described letter by letter in the font
 * file or rendered at run time from a system font. For the second kind, createResources leads to
 * createBitmapFontData, which chooses the characters, measures them, packs their cells into pages
 * and hands the records to the BitmapFontData constructor that draws the pages. The records are
 * indexed by character code, and both steps rely on that. A font that creates its own atlas drops
 * it with its resources and may rebuild it after a device reset; otherwise it uses one found by
 * name.
 */
#include "gui/fonts/BitmapFont.h"

#include "core/Logger.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/TastaturLayout.h"
#include "graphics2d/RenderToTexture.h"
#include "graphics2d/SpriteSet.h"
#include "graphics2d/Texture.h"
#include "gui/fonts/FontInterface.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3dx9/D3DXFont.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

namespace {

// The character of a LETTER: the first UTF-16 unit of its TYPE.
bool letterCharacter(XMLNode& letter, uint32_t& code) {
    std::wstring value;
    // The attribute goes before a child node of the same name; with neither, the letter is
    // skipped.
    if (XMLAttribute* a = letter.findAttribute(L"TYPE"))
        value = a->getValue();
    if (value.empty())
        if (XMLNode* child = letter.findChild(L"TYPE"))
            if (XMLProperty* item = child->getProperty(0))
                value = item->getValue();
    if (value.empty())
        return false;
    const uint32_t c = uint32_t(value[0]);
    // Where wchar_t is wider than 16 bits, a larger value becomes its high surrogate: 0x1F600
    // gives 0xD800 + (0xF600 >> 10) = 0xD83D.
    code = c > 0xFFFF ? 0xD800 + ((c - 0x10000) >> 10) : c;
    return true;
}

int32_t intOf(XMLNode& node, const wchar_t* key, int32_t fallback) {
    XMLAttribute* a = node.findAttribute(key);
    return a ? a->asInt() : fallback;
}

// Left, top, right and bottom reach of a style's shadow and outline.
void cellReach(const FontStyle& style, float reach[4]) {
    if (!style.m_drawHG) {
        std::fill(reach, reach + 4, 0.f);
        return;
    }
    // Left and top are zero or negative, right and bottom zero or positive. With a radius of 2, a
    // shadowX of 1 reaches from -1 to 3, and a shadowX of -3 from -5 to 0.
    reach[0] = std::min(style.m_shadowX - style.m_radius, 0.f);
    reach[1] = std::min(style.m_shadowY - style.m_radius, 0.f);
    reach[2] = std::max(style.m_radius + style.m_shadowX, 0.f);
    reach[3] = std::max(style.m_radius + style.m_shadowY, 0.f);
}

} // namespace

// ---------------------------------------------------------------------------
// Atlases from the font file

BitmapFontData::BitmapFontData(XMLNode& node) : NamedObject(node), m_charMap(kCharMapSize, 0) {
    if (XMLNode* textures = node.findChild(L"TEXTUREN"))
        m_textures.load(*textures, TextureSizeLimits());
    Texture2D* defaultTexture = nullptr;
    if (XMLAttribute* a = node.findAttribute(L"TEXTUR"))
        defaultTexture = m_textures.getTexture2D(a->getValue());
    if (XMLAttribute* a = node.findAttribute(L"ZERO_SIZE")) {
        const float zero = a->asFloat();
        // Stored as a reciprocal, so a ZERO_SIZE of 32 gives 0.03125; zero falls back to 1 instead
        // of dividing.
        m_zeroSizeFactor = zero != 0.f ? 1.f / zero : 1.f;
    }
    if (XMLAttribute* a = node.findAttribute(L"OFFSETS")) {
        XMLSplitList list = a->split();
        for (uint32_t i = 0; i < 4 && i < list.getCount(); ++i)
            m_offsets[i] = list.get(i)->asFloat();
    }
    for (XMLNode* letter : node.getChildren()) {
        if (letter->getName() != L"LETTER")
            continue;
        uint32_t code = 0;
        if (!letterCharacter(*letter, code))
            continue;
        BitmapGlyph g;
        g.texture = defaultTexture;
        if (XMLAttribute* a = letter->findAttribute(L"TEXTUR"))
            g.texture = m_textures.getTexture2D(a->getValue());
        g.left = intOf(*letter, L"L", 0);
        // R is an absolute edge and goes before W, which counts from the left: L 10 with W 12 ends
        // at 22. B and H work the same way below.
        g.right = letter->findAttribute(L"R") ? intOf(*letter, L"R", 0)
                  : letter->findAttribute(L"W") ? g.left + intOf(*letter, L"W", 0)
                                                : 0;
        g.top = intOf(*letter, L"T", 0);
        g.bottom = letter->findAttribute(L"B") ? intOf(*letter, L"B", 0)
                   : letter->findAttribute(L"H") ? g.top + intOf(*letter, L"H", 0)
                                                 : 0;
        g.width = float(g.right - g.left);
        g.height = float(g.bottom - g.top);
        // Without ABC the letter's B is the full width of its rectangle; a shorter list replaces
        // only the leading values.
        g.B = g.width;
        if (XMLAttribute* a = letter->findAttribute(L"ABC")) {
            XMLSplitList list = a->split();
            float* abc[3] = {&g.A, &g.B, &g.C};
            for (uint32_t i = 0; i < 3 && i < list.getCount(); ++i)
                *abc[i] = list.get(i)->asFloat();
        }
        m_glyphs.push_back(g);
        // A letter beyond the map stays in the list but cannot be looked up; of two letters with
        // the same character, the later one wins.
        if (code < kCharMapSize)
            m_charMap[code] = int16_t(m_glyphs.size() - 1);
    }
    m_loaded = true;
}

// ---------------------------------------------------------------------------
// Atlases rendered at run time

BitmapFontData::BitmapFontData(std::vector<AtlasCharRecord>& records, D3DXFont& font, int32_t& width,
                               int32_t& height, int32_t& lastPage, FontStyle& style)
    : m_charMap(kCharMapSize, 0) {
    cellReach(style, m_offsets);
    const float fontHeight = font.getHeight(true);
    m_zeroSizeFactor = fontHeight != 0.f ? 1.f / fontHeight : 1.f;

    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d->getDevice();
    SpriteSet* sprites = d3d->getSprites();
    // Returning here leaves the glyph list empty, so findGlyph gives null for every code.
    if (!device || !sprites || width <= 0 || height <= 0)
        return;
    RenderToTexture target(RECT{0, 0, width, height}, D3DFMT_A8R8G8B8, D3DFMT_D24X8, true);
    target.recreate();
    // The staging copy of each page: a plain system-memory surface, which
    // the device reads render targets back into.
    IDirect3DSurface9* stagingSurface = nullptr;
    if (FAILED(device->CreateOffscreenPlainSurface(UINT(width), UINT(height), D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                   &stagingSurface, nullptr)))
        return;

    D3DXFontInterface* fonts = D3DXFontInterface::getInstance();
    D3DXSprite& drawer = sprites->getD3DXSprite();
    m_loaded = true;
    for (int32_t page = 0; page <= lastPage; ++page) {
        // The characters of a page that cannot be started get no glyphs, but the remaining pages
        // are still tried.
        if (!target.begin()) {
            m_loaded = false;
            continue;
        }
        auto* texture = new Texture2D();
        texture->setAutoSuspend(false, 0);
        // The lasting page is a managed texture, which Direct3D restores after a device reset; the
        // render target's contents would be lost.
        texture->create(uint32_t(width), uint32_t(height), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
        // Empty texels are white with zero alpha, so filtering across a glyph's edge does not mix
        // in black.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 1.f, 0);
        const bool batch = drawer.Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        for (uint32_t code = 0; code < records.size(); ++code) {
            // The position in the table is the character code, and the page was assigned while
            // packing, so each pass draws just its own share.
            const AtlasCharRecord& r = records[code];
            if (!r.supported || !r.wanted || r.page != page)
                continue;
            // A negative A reaches left of the drawing position, so the text moves right by its
            // whole part to stay in the cell: left 10, A -2.4 and a left reach of -1 give 10 + 2 +
            // 1 = 13.
            const float shift = std::trunc(std::min(r.A, 0.f));
            RECT rect{int32_t(float(r.left) - shift - m_offsets[0]), int32_t(float(r.top) - m_offsets[1]),
                      int32_t(float(r.left) - shift + r.B + r.C - m_offsets[2]),
                      int32_t(float(r.bottom) - m_offsets[3])};
            fonts->renderText(&font, std::wstring(1, wchar_t(code)), rect, DT_NOCLIP | DT_BOTTOM, &style);
            BitmapGlyph g;
            g.texture = texture;
            g.left = r.left;
            g.top = r.top;
            g.right = r.right;
            g.bottom = r.bottom;
            g.width = float(r.right - r.left);
            g.height = float(r.bottom - r.top);
            g.A = r.A;
            g.B = r.B;
            g.C = r.C;
            m_glyphs.push_back(g);
            m_charMap[code] = int16_t(m_glyphs.size() - 1);
        }
        // End is called only for a batch that began, while the target is ended in either case
        // before the result is judged.
        const bool drawn = batch && drawer.End();
        const bool ended = target.end();
        if (drawn && ended) {
            IDirect3DSurface9* level = nullptr;
            // Two steps, because GetRenderTargetData can write only into system memory: target to
            // staging surface, then staging surface to the texture's top level. D3DX_FILTER_NONE
            // copies the texels unscaled.
            if (FAILED(device->GetRenderTargetData(target.getSurfaceRef(), stagingSurface)) ||
                !texture->getD3DTextureRef() || FAILED(texture->getD3DTextureRef()->GetSurfaceLevel(0, &level)) ||
                FAILED(D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, stagingSurface, nullptr, nullptr,
                                                  D3DX_FILTER_NONE, 0)))
                m_loaded = false;
            // GetSurfaceLevel added a reference, which has to be given back even if the copy
            // failed.
            if (level)
                level->Release();
        } else {
            m_loaded = false;
        }
        // Added even after a failed copy, because the glyphs above already point at this texture.
        m_textures.addTexture(texture, true);
        ++m_pageCount;
    }
    stagingSurface->Release();
    if (!m_loaded)
        logWarning(L"A glyph atlas of the font \"" + font.getFontName() + L"\" could not be rendered completely.");
}

BitmapFontData::~BitmapFontData() = default;

// A code without an entry keeps the map's initial 0 and so gets the first glyph. Null comes back
// for a code beyond the map or an index outside the list. The result points into m_glyphs and must
// not outlive this object.
const BitmapGlyph* BitmapFontData::findGlyph(uint32_t code) const {
    if (code >= kCharMapSize)
        return nullptr;
    const int16_t index = m_charMap[code];
    if (index < 0 || size_t(index) >= m_glyphs.size())
        return nullptr;
    return &m_glyphs[size_t(index)];
}

// ---------------------------------------------------------------------------
// Bitmap fonts

BitmapFont::BitmapFont(XMLNode& node) : Font(node) {
    BitmapFontInterface& bitmaps = D3DXFontInterface::getInstance()->getBitmapInterface();
    // BITMAPFONT_DATA names the atlas; if it is absent or finds nothing, the font's own face name
    // is tried.
    if (XMLAttribute* a = node.findAttribute(L"BITMAPFONT_DATA"))
        m_data = bitmaps.findBitmapFontData(a->getValue());
    if (!m_data)
        m_data = bitmaps.findBitmapFontData(m_fontName);
    if (m_data)
        m_data->addRef();
    // Kept in the font, because createBitmapFontData reads the parameters again at every rebuild.
    if (XMLNode* params = node.findChild(L"CREATE_PARAMS"))
        m_createParams = *params;
    if (XMLAttribute* a = node.findAttribute(L"CREATE_BITMAP_FONT_DATA"))
        m_createData = a->asBool();
}

BitmapFont::~BitmapFont() {
    if (m_data)
        m_data->release();
}

float BitmapFont::displayScale() const {
    // Heights are meant for a screen 768 high: at 1080 the scale is 1.40625, and a height of 16
    // becomes 22.5.
    return float(D3DInterface::getInstance()->getHeight()) / 768.f;
}

void BitmapFont::createResources() {
    if (m_created)
        return;
    m_created = true;
    // The height must be settled before the atlas is built from it below.
    m_scaledHeight = float(m_height);
    if (m_scaleWithScreen)
        m_scaledHeight = float(m_height) * displayScale();
    if (m_createData) {
        // Also gives back an atlas the constructor found by name, as a font that creates its own
        // uses that one instead.
        dropData();
        createBitmapFontData();
    }
}

void BitmapFont::releaseResources() {
    // An atlas found by name is kept until the destructor, since createResources would not look it
    // up again.
    if (m_createData)
        dropData();
    m_created = false;
}

void BitmapFont::dropData() {
    if (!m_data)
        return;
    // Texts laid out with this atlas point at its glyphs, and a new atlas can
    // be made at the old one's address, where a kept layout would be taken
    // for one of the new atlas: they go with it.
    D3DXFontInterface::getInstance()->getBitmapInterface().forgetLayouts();
    m_data->release();
    m_data = nullptr;
}

float BitmapFont::getHeight(const bool& scaled) {
    // The fraction is cut off, so a scaled height of 22.5 is reported as 22.
    if (m_createData)
        return std::trunc(m_scaledHeight);
    return Font::getHeight(scaled);
}

void BitmapFont::setHeight(const uint32_t& height) {
    // Only the stored heights change here; an atlas already rendered keeps its glyphs until it is
    // next created.
    m_height = height;
    m_scaledHeight = float(m_height);
    if (m_scaleWithScreen)
        m_scaledHeight = float(m_height) * displayScale();
}

void BitmapFont::onAfterReset() {
    // An unscaled, complete atlas does not depend on the screen's height and stays valid. A scaled
    // one is rebuilt for the new height, and an incomplete one is tried again.
    if (!m_scaleWithScreen && m_data && m_data->isLoaded())
        return;
    if (!m_createData)
        return;
    dropData();
    if (m_created) {
        // Cleared first, because createResources returns at once while m_created is set.
        m_created = false;
        createResources();
    }
}

// Works in a fixed order: mark the wanted characters, measure them, settle the page size, place
// the cells, then draw. A character gets a cell only if it is both wanted and supported by the
// face.
void BitmapFont::createBitmapFontData() {
    // A system font with the same settings, needed only to draw the glyphs into the atlas.
    D3DXFont temporary(*this);
    temporary.createResources();

    std::vector<AtlasCharRecord> records(kAtlasCodeCount);
    FontStyle style;
    if (XMLNode* node = m_createParams.findChild(L"FONTSTYLE"))
        style = FontStyle(*node);

    int32_t width = 0, height = 0, space = 0;
    if (XMLAttribute* a = m_createParams.findAttribute(L"SIZE_TABLES")) {
        XMLSplitList list = a->split();
        if (list.getCount() > 0) {
            // One number makes a square page. A size that is zero, negative or absent is worked
            // out from the characters further down.
            width = height = list.get(0)->asInt();
            if (list.getCount() > 1)
                height = list.get(1)->asInt();
        }
    }
    if (XMLAttribute* a = m_createParams.findAttribute(L"SPACE"))
        space = a->asInt();

    // Characters wanted: the ranges in order, then the default set.
    const uint32_t rangeCount = m_createParams.countChildren(L"RANGE");
    for (XMLNode* range : m_createParams.getChildren()) {
        if (range->getName() != L"RANGE")
            continue;
        XMLAttribute* startKey = range->findAttribute(L"START");
        XMLAttribute* endKey = range->findAttribute(L"END");
        const uint32_t start = startKey ? uint32_t(startKey->asLong()) : 32;
        // START without END means a single character, so START 65 marks only 65; with neither, the
        // range is 32 to 256.
        const uint32_t end = endKey ? uint32_t(endKey->asLong()) : (startKey ? start : 256);
        const bool add = range->findAttribute(L"ADD") ? range->findAttribute(L"ADD")->asBool() : true;
        // Later ranges override earlier ones: 32 to 126 followed by 48 to 57 with ADD false leaves
        // the digits out.
        for (uint32_t c = start; c <= end && c < kAtlasCodeCount; ++c)
            records[c].wanted = add;
    }
    XMLAttribute* defaults = m_createParams.findAttribute(L"DEFAULT_RANGES");
    // The default set only adds, so with DEFAULT_RANGES it can bring back characters that a range
    // took out.
    if (rangeCount == 0 || (defaults && defaults->asBool())) {
        for (uint32_t c = 32; c <= 128; ++c)
            records[c].wanted = true;
        for (uint32_t c : {167u, 178u, 196u, 214u, 220u, 223u, 228u, 246u, 252u, 8364u, 8734u})
            records[c].wanted = true;
        if (TastaturLayout* layout = TastaturLayoutManager::getInstance()->getActiveLayout())
            for (wchar_t c : layout->getTypeableChars())
                if (c > 0 && uint32_t(c) < kAtlasCodeCount)
                    records[uint32_t(c)].wanted = true;
        for (wchar_t c : OstrelEngine::getInstance()->getLanguageManager()->getUsedCharacters())
            if (c > 0 && uint32_t(c) < kAtlasCodeCount)
                records[uint32_t(c)].wanted = true;
    }

    // Metrics and coverage of the system font.
    HDC dc = GetDC(nullptr);
    HFONT gdiFont = createGdiFont(true);
    if (!gdiFont)
        logWarning(L"The face \"" + m_fontName + L"\" of the bitmap font \"" + getName() +
                   L"\" is unknown: its atlas has no glyphs.");
    SelectObject(dc, gdiFont);
    // Widths of the wanted characters only, run by run: the atlas places no
    // other, and measuring the whole table loads thousands of glyphs.
    std::vector<ABCFLOAT> abc(kAtlasCodeCount);
    for (uint32_t first = 0; first < kAtlasCodeCount;) {
        if (!records[first].wanted) {
            ++first;
            continue;
        }
        uint32_t last = first;
        // Finds the end of an unbroken run: with 32 to 34 and 40 wanted, two calls measure 32 to
        // 34 and 40 alone.
        while (last + 1 < kAtlasCodeCount && records[last + 1].wanted)
            ++last;
        if (GetCharABCWidthsFloatW(dc, first, last, abc.data() + first))
            for (uint32_t c = first; c <= last; ++c) {
                records[c].A = abc[c].abcfA;
                records[c].B = abc[c].abcfB;
                records[c].C = abc[c].abcfC;
            }
        first = last + 1;
    }
    // The first call only returns the size in bytes, since a GLYPHSET ends in an array of varying
    // length; the second call fills it.
    const DWORD setSize = GetFontUnicodeRanges(dc, nullptr);
    if (setSize >= sizeof(GLYPHSET)) {
        std::vector<uint8_t> buffer(setSize);
        auto* set = reinterpret_cast<GLYPHSET*>(buffer.data());
        GetFontUnicodeRanges(dc, set);
        for (DWORD i = 0; i < set->cRanges; ++i) {
            const uint32_t first = uint32_t(set->ranges[i].wcLow);
            for (uint32_t c = first; c < first + set->ranges[i].cGlyphs && c < kAtlasCodeCount; ++c)
                records[c].supported = true;
        }
    }

    float reach[4];
    cellReach(style, reach);
    const float h = m_scaleWithScreen ? float(scaledHeight()) : float(m_height);
    // All rows share one height: a font of 20 with a reach of -1 above and 3 below gives 24.
    const int32_t lineHeight = int32_t(h + std::fabs(reach[1]) + std::fabs(reach[3]));
    auto cellWidth = [&](const AtlasCharRecord& r) {
        // A negative C does not narrow the cell: A -1, B 10, C -1 with reaches of -1 and 3 give 1
        // + 10 + 0 + 1 + 3 = 15.
        return std::fabs(r.A) + r.B + std::max(r.C, 0.f) + std::fabs(reach[0]) + std::fabs(reach[2]);
    };

    if (width <= 0 || height <= 0) {
        int32_t total = 0, sum = 0;
        for (const AtlasCharRecord& r : records)
            if (r.supported && r.wanted) {
                // The length of all cells laid in a single row, with space between them but none
                // after the last.
                total = int32_t(float(sum) + cellWidth(r));
                sum = total + space;
            }
        if (total <= 0 || lineHeight <= 0) {
            width = height = 1; // nothing to pack
        } else {
            // Estimates the side of a square with the row's area and adds a quarter step as
            // reserve. A total of 4000 at line height 16 gives a side of about 253, so x is about
            // 8.23, e is 8 and the page starts at 512 by 512.
            const double x = std::log2(std::sqrt(double(total) * double(lineHeight))) + 0.25;
            const int e = int(x);
            width = height = 1 << (e + 1);
            // In the lower half of a step, half the height is enough: 8.23 gives 512 by 256.
            if (x - e < 0.5)
                height /= 2;
            // Whatever does not fit into the limited size goes onto further pages.
            width = std::min(width, 1024);
            height = std::min(height, 1024);
        }
    }

    // Rows of cells, pages of rows.
    float x = 0.f;
    int32_t cellTop = 0, cellBottom = lineHeight, page = 0;
    for (AtlasCharRecord& r : records) {
        r.page = page;
        if (!r.supported || !r.wanted)
            continue;
        const float cw = cellWidth(r);
        int32_t right = int32_t(x + cw);
        // On a page 256 wide, a cell of 14 at x 250 would end at 264, so it starts the next row at
        // 0.
        if (right > width) {
            cellTop += lineHeight + space;
            cellBottom += lineHeight + space;
            x = 0.f;
            right = int32_t(cw);
        }
        // Checked after the row break, since a new row may be the one that no longer fits; the
        // character then opens the next page at its top left.
        if (cellBottom > height) {
            ++page;
            r.page = page;
            x = 0.f;
            cellTop = 0;
            cellBottom = lineHeight;
            right = int32_t(cw);
        }
        r.left = int32_t(x);
        r.top = cellTop;
        r.right = right;
        r.bottom = cellBottom;
        // Continues from the truncated edge, so cells begin at whole pixels: a cell of 20.5 at 100
        // ends at 120, and with a space of 2 the next begins at 122.
        x = float(right + space);
    }

    ReleaseDC(nullptr, dc);
    DeleteObject(gdiFont);

    // page is the last page's index, not a count, and the constructor's loop includes it.
    m_data = new BitmapFontData(records, temporary, width, height, page, style);
}

} // namespace Ostrel
