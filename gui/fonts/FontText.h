#pragma once
// Texts prepared for a renderer: the string, the font, a copy of the style,
// the DrawText flags and the rectangle. A bitmap text lays itself out into
// lines of placed glyphs (breaks at blanks, tabs, line feeds and after
// hyphens and slashes; alignment; clipping with the source cut in
// proportion; the measured rectangle for DT_CALCRECT).

#include "core/FRect.h"
#include "gui/fonts/FontStyle.h"

#include <string>
#include <vector>

namespace Ostrel {

class Font;
struct BitmapGlyph;

class FontText {
public:
    FontText(Font* font, const FontStyle& style);
    FontText(const FontText& other);
    virtual ~FontText() = default;
    FontText& operator=(const FontText&) = delete;

    virtual FontText* clone() const { return new FontText(*this); }
    virtual void layout() {}

    std::wstring m_text;
    Font* m_font = nullptr;
    FontStyle m_style;
    uint32_t m_format = 0;
    RECT m_rect{};
    RECT m_measured{};
};

struct BitmapGlyphPlacement {
    const BitmapGlyph* glyph = nullptr;
    FRECT source;
    FRECT destination;
    float overhang = 0.f;
    float boxWidth = 0.f;
    float advance = 0.f;
};

struct BitmapTextLine {
    float width = 0.f;
    std::vector<BitmapGlyphPlacement> glyphs;
};

class BitmapFontText : public FontText {
public:
    using FontText::FontText;
    BitmapFontText(const BitmapFontText& other) = default;
    ~BitmapFontText() override = default;

    FontText* clone() const override { return new BitmapFontText(*this); }
    void layout() override;

    std::vector<BitmapTextLine> m_lines;
};

} // namespace Ostrel
