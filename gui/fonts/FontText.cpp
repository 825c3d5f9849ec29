/*
 * Turns a text into lines of placed glyphs of a bitmap font. layout() first splits the text into
 * paragraphs and words and fills the lines with glyphs that have sizes but no position. Alignment
 * needs the number of lines and their widths, so a second pass gives each glyph its place, cuts it
 * at the rectangle and, with DT_CALCRECT, measures the result. The placements point at glyphs in
 * the font's data, so the lines must not be used after that data is gone.
 */
#include "gui/fonts/FontText.h"

#include "gui/fonts/BitmapFont.h"
#include "platform/d3dx9/D3DXFont.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

FontText::FontText(Font* font, const FontStyle& style) : m_font(font), m_style(style) {}

FontText::FontText(const FontText& other)
    : m_text(other.m_text), m_font(other.m_font), m_style(other.m_style), m_format(other.m_format),
      m_rect(other.m_rect), m_measured(other.m_measured) {}

namespace {

struct Word {
    std::wstring text;
    // Whether blanks or tabs stood before it: only those words get a blank
    // advance, so "Karten-Stapel" and paths keep their halves together.
    bool afterBlank = false;
};
using Paragraph = std::vector<Word>;

// A joiner stays at the end of its word, which allows a line break after it: "a-b c" gives "a-",
// "b" and "c", and only "c" has afterBlank set. Empty paragraphs at both ends are dropped, those
// in between stay as blank lines.
std::vector<Paragraph> splitParagraphs(const std::wstring& text) {
    std::vector<Paragraph> paragraphs(1);
    size_t start = 0;
    bool blank = false;
    const size_t n = text.size();
    auto push = [&](std::wstring word) {
        // Returns before blank is cleared, so a run of several blanks still marks the next word.
        if (word.empty())
            return;
        paragraphs.back().push_back({std::move(word), blank});
        blank = false;
    };
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = text[i];
        const bool breakChar = c == L'\n' || c == L'\r';
        const bool space = c == L' ' || c == L'\t';
        const bool joiner = c == L'-' || c == L'\\' || c == L'/';
        if (breakChar || space || joiner) {
            std::wstring word = text.substr(start, i - start);
            if (joiner)
                word.push_back(c);
            push(std::move(word));
            if (space)
                blank = true;
            start = i + 1;
            if (breakChar) {
                paragraphs.emplace_back();
                blank = false;
                // A CR LF pair is one break; without the skip it would add an empty paragraph.
                if (c == L'\r' && i + 1 < n && text[i + 1] == L'\n') {
                    ++i;
                    start = i + 1;
                }
            }
        }
        if (i + 1 == n && start < n)
            push(text.substr(start));
    }
    while (!paragraphs.empty() && paragraphs.front().empty())
        paragraphs.erase(paragraphs.begin());
    while (!paragraphs.empty() && paragraphs.back().empty())
        paragraphs.pop_back();
    return paragraphs;
}

// A, B and C are the space before, the ink and the space after. A negative A becomes overhang and
// a negative C is left out of the box, but both shorten the advance: A = -2, B = 10, C = 1 at
// scale 1 give overhang -2, box width 11 and advance 9.
BitmapGlyphPlacement place(const BitmapGlyph& g, float s) {
    BitmapGlyphPlacement p;
    p.glyph = &g;
    p.source = FRECT(float(g.left), float(g.top), float(g.right), float(g.bottom));
    p.overhang = std::min(g.A * s, 0.f);
    p.boxWidth = std::max(g.A * s, 0.f) + g.B * s + std::max(g.C * s, 0.f);
    p.advance = (g.A + g.B + g.C) * s;
    return p;
}

} // namespace

void BitmapFontText::layout() {
    m_lines.clear();
    const RECT& r = m_rect;
    if (m_format & DT_CALCRECT) {
        if (m_text.empty()) {
            const LONG cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
            m_measured = RECT{cx, cy, cx, cy};
        } else {
            // Starts with the edges swapped, so that the min and max over the glyphs below can
            // pull them into place.
            m_measured = RECT{r.right, r.bottom, r.left, r.top};
        }
    }
    auto* font = dynamic_cast<BitmapFont*>(m_font);
    if (!font || !font->getData())
        return;
    const BitmapFontData& data = *font->getData();

    const std::vector<Paragraph> paragraphs = splitParagraphs(m_text);
    const float maxWidth = float(r.right) - float(r.left) - 0.5f;
    const float zero = data.getZeroSizeFactor();
    // The line height is the font's height in pixels; dividing the scale by
    // the factor again could land a hair below a whole pixel.
    const float lineHeight = font->getHeight(true);
    const float s = lineHeight * zero;
    const BitmapGlyph* blankGlyph = data.findGlyph(L' ');
    const BitmapGlyphPlacement blank = blankGlyph ? place(*blankGlyph, s) : BitmapGlyphPlacement();

    for (const Paragraph& paragraph : paragraphs) {
        // Done for an empty paragraph too, so a blank line takes up its height.
        m_lines.emplace_back();
        for (const Word& word : paragraph) {
            std::vector<BitmapGlyphPlacement> placed;
            float wordWidth = 0.f;
            for (wchar_t c : word.text)
                if (const BitmapGlyph* g = data.findGlyph(uint32_t(c))) {
                    placed.push_back(place(*g, s));
                    wordWidth += placed.back().advance;
                }
            const float gap = word.afterBlank && blankGlyph ? blank.advance : 0.f;
            // A word breaks only when the line already has glyphs, so one wider than the rectangle
            // stays alone on its line instead of leaving an empty one. In a rectangle 100 wide the
            // limit is 99.5.
            if ((m_format & DT_WORDBREAK) && !m_lines.back().glyphs.empty() &&
                m_lines.back().width + wordWidth + gap > maxWidth)
                m_lines.emplace_back();
            BitmapTextLine& line = m_lines.back();
            // Tested after the break, so a wrapped line doesn't begin with a blank.
            if (!line.glyphs.empty() && gap > 0.f) {
                line.glyphs.push_back(blank);
                line.width += blank.advance;
            }
            line.glyphs.insert(line.glyphs.end(), placed.begin(), placed.end());
            line.width += wordWidth;
        }
    }

    const float* offsets = data.getOffsets();
    const float n = float(m_lines.size());
    const FRECT box(r);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        BitmapTextLine& line = m_lines[i];
        float y = float(r.top) + float(i) * lineHeight;
        // Bottom wins over centre. Two lines of 20 in a rectangle from 0 to 100 start at 60 and 80
        // with DT_BOTTOM, at 30 and 50 with DT_VCENTER.
        if (m_format & DT_BOTTOM)
            y = std::trunc(float(r.bottom) - n * lineHeight + float(i) * lineHeight);
        else if (m_format & DT_VCENTER)
            y = std::trunc((float(r.top + r.bottom) - n * lineHeight) * 0.5f + float(i) * lineHeight);
        float x = float(r.left);
        if (m_format & DT_RIGHT)
            x = std::trunc(float(r.right) - line.width);
        else if (m_format & DT_CENTER)
            x = std::trunc((float(r.right + r.left) - line.width) * 0.5f);

        std::vector<BitmapGlyphPlacement> kept;
        for (BitmapGlyphPlacement& p : line.glyphs) {
            p.destination = FRECT(x + p.overhang + offsets[0], y + offsets[1], x + p.boxWidth + offsets[2],
                                  y + lineHeight + offsets[3]);
            // Moves on before the clipping test, as a glyph that is skipped still takes up its
            // width.
            x += p.advance;
            if (!(m_format & DT_NOCLIP)) {
                FRECT& d = p.destination;
                if (box.left >= d.right || d.left >= box.right || box.top >= d.bottom || d.top >= box.bottom)
                    continue;
                // The uncut box is kept because d changes below, and each cut has to be a share of
                // the full size. A glyph 10 wide in the atlas, drawn from 10 to 30 and cut at 15,
                // loses 5/20 x 10 = 2.5 on the left of its source.
                const FRECT u = d;
                const float gw = p.glyph->width, gh = p.glyph->height;
                const float uw = u.right - u.left, uh = u.bottom - u.top;
                if (uw > 0.f) {
                    if (u.left < box.left && box.left < u.right) {
                        p.source.left = float(p.glyph->left) + (box.left - u.left) / uw * gw;
                        d.left = box.left;
                    }
                    if (u.left < box.right && box.right < u.right) {
                        p.source.right = float(p.glyph->left) + (box.right - u.left) / uw * gw;
                        d.right = box.right;
                    }
                }
                if (uh > 0.f) {
                    if (u.top < box.top && box.top < u.bottom) {
                        p.source.top = float(p.glyph->top) + (box.top - u.top) / uh * gh;
                        d.top = box.top;
                    }
                    if (u.top < box.bottom && box.bottom < u.bottom) {
                        p.source.bottom = float(p.glyph->top) + (box.bottom - u.top) / uh * gh;
                        d.bottom = box.bottom;
                    }
                }
            }
            // Comes after clipping: glyphs wholly outside don't count, and cut ones count with
            // what is left of them. With DT_NOCLIP the full boxes count.
            if (m_format & DT_CALCRECT) {
                m_measured.left = std::min(m_measured.left, LONG(std::trunc(p.destination.left)));
                m_measured.top = std::min(m_measured.top, LONG(std::trunc(p.destination.top)));
                m_measured.right = std::max(m_measured.right, LONG(std::trunc(p.destination.right)));
                m_measured.bottom = std::max(m_measured.bottom, LONG(std::trunc(p.destination.bottom)));
            }
            kept.push_back(p);
        }
        // Only the glyphs change; width keeps the length of the whole line, including what was
        // clipped.
        line.glyphs = std::move(kept);
    }
}

} // namespace Ostrel
