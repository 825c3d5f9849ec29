#pragma once
// Bitmap fonts: glyph atlases (textures, one record per glyph and a map from
// character to glyph) read from BITMAPFONT_DATA elements or rendered at run
// time from a system font with a text style baked in, and the bitmap font
// that ties a font definition to its atlas.

#include "core/data/XMLNode.h"
#include "graphics2d/TextureManager.h"
#include "gui/fonts/Font.h"
#include "gui/fonts/FontStyle.h"

#include <cstdint>
#include <vector>

namespace Ostrel {

class D3DXFont;
class Texture2D;

struct BitmapGlyph {
    Texture2D* texture = nullptr; // owned by the atlas's texture manager
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    float width = 0.f;
    float height = 0.f;
    float A = 0.f;
    float B = 0.f;
    float C = 0.f;
};

// The run-time builder's record of one character code.
struct AtlasCharRecord {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    float A = 0.f;
    float B = 0.f;
    float C = 0.f;
    bool supported = false;
    bool wanted = false;
    int32_t page = 0;
};

constexpr uint32_t kAtlasCodeCount = 20479;
constexpr uint32_t kCharMapSize = 65535;

class BitmapFontData : public NamedObject {
public:
    explicit BitmapFontData(XMLNode& node);
    // Renders the supported and wanted records page by page with the font and
    // the style into managed textures.
    BitmapFontData(std::vector<AtlasCharRecord>& records, D3DXFont& font, int32_t& width, int32_t& height,
                   int32_t& lastPage, FontStyle& style);
    ~BitmapFontData() override;
    BitmapFontData(const BitmapFontData&) = delete;
    BitmapFontData& operator=(const BitmapFontData&) = delete;

    bool isLoaded() const { return m_loaded; }
    const std::vector<BitmapGlyph>& getGlyphs() const { return m_glyphs; }
    // The glyph of a character; null when the index is negative or not below
    // the glyph count (and for codes from 65535 on).
    const BitmapGlyph* findGlyph(uint32_t code) const;
    int16_t getMapEntry(uint32_t code) const { return code < kCharMapSize ? m_charMap[code] : int16_t(-1); }
    float getZeroSizeFactor() const { return m_zeroSizeFactor; }
    const float* getOffsets() const { return m_offsets; }
    TextureManager& getTextureManager() { return m_textures; }
    uint32_t getPageCount() const { return m_pageCount; }

private:
    bool m_loaded = false;
    std::vector<BitmapGlyph> m_glyphs;
    std::vector<int16_t> m_charMap;
    TextureManager m_textures;
    float m_zeroSizeFactor = 1.f;
    float m_offsets[4] = {0.f, 0.f, 0.f, 0.f}; // left, top, right, bottom
    uint32_t m_pageCount = 0;
};

class BitmapFont : public Font {
public:
    explicit BitmapFont(XMLNode& node);
    ~BitmapFont() override;

    void createResources() override;
    void releaseResources() override;
    void onAfterReset() override;
    float getHeight(const bool& scaled) override;
    void setHeight(const uint32_t& height) override;

    // Renders the atlas from the system font and makes it the font's atlas.
    void createBitmapFontData();

    BitmapFontData* getData() const { return m_data; }
    bool createsData() const { return m_createData; }
    float getScaledHeight() const { return m_scaledHeight; }

private:
    // Lets the atlas this font made go, and every text laid out with it.
    void dropData();
    float displayScale() const;

    BitmapFontData* m_data = nullptr;
    float m_scaledHeight = 0.f;
    bool m_createData = false;
    XMLNode m_createParams;
};

} // namespace Ostrel
