// Bitmap text layout on a fixed atlas: exact line breaks, widths, positions,
// clipping and measured rectangles.

#include "FontTestUtil.h"

#include "platform/d3dx9/D3DXFont.h"

#include <map>

using namespace Ostrel;

namespace {

struct Laid {
    std::vector<std::wstring> lines;
    std::vector<float> widths;
    RECT measured{};
    BitmapFontText text{nullptr, FontStyle()};
};

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override {
        fonttest::startDevice();
        fonttest::loadFixedAtlas();
        m_font = dynamic_cast<BitmapFont*>(D3DXFontInterface::getInstance()->findFont(L"Fixed"));
        ASSERT_NE(m_font, nullptr);
        ASSERT_NE(m_font->getData(), nullptr);
        const BitmapFontData& data = *m_font->getData();
        for (wchar_t c : std::wstring(L" abcdefghijklmnopqrstuvwxyzW-/\\"))
            m_chars[data.findGlyph(uint32_t(c))] = c;
    }

    Laid lay(const std::wstring& text, RECT rect, uint32_t format) {
        Laid out;
        out.text.m_font = m_font;
        out.text.m_text = text;
        out.text.m_rect = rect;
        out.text.m_format = format | DT_CALCRECT;
        out.text.layout();
        out.measured = out.text.m_measured;
        for (const BitmapTextLine& line : out.text.m_lines) {
            std::wstring s;
            for (const BitmapGlyphPlacement& p : line.glyphs)
                s.push_back(m_chars.count(p.glyph) ? m_chars[p.glyph] : L'?');
            out.lines.push_back(s);
            out.widths.push_back(line.width);
        }
        return out;
    }

    BitmapFont* m_font = nullptr;
    std::map<const BitmapGlyph*, wchar_t> m_chars;
};

std::string printable(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w)
        s.push_back(c < 128 && c >= 32 ? char(c) : '.');
    return s;
}

} // namespace

TEST_F(TextLayout, TableOfBreaksSizesAndAlignments) {
    const RECT wide{0, 0, 100, 50};
    const struct {
        const wchar_t* text;
        RECT rect;
        uint32_t format;
        std::vector<std::wstring> lines;
        RECT measured;
    } cases[] = {
        {L"ab cd", wide, 0, {L"ab cd"}, {0, 0, 28, 10}},
        {L"ab  cd", wide, 0, {L"ab cd"}, {0, 0, 28, 10}},
        {L"ab\tcd", wide, 0, {L"ab cd"}, {0, 0, 28, 10}},
        {L"ab\ncd", wide, 0, {L"ab", L"cd"}, {0, 0, 12, 20}},
        {L"ab\r\ncd", wide, 0, {L"ab", L"cd"}, {0, 0, 12, 20}},
        {L"ab\r\n\r\ncd", wide, 0, {L"ab", L"", L"cd"}, {0, 0, 12, 30}},
        {L"\r\nab\n\n", wide, 0, {L"ab"}, {0, 0, 12, 10}},
        // Word breaks: the width is right - left - 0.5.
        {L"abc def", {0, 0, 30, 50}, DT_WORDBREAK, {L"abc", L"def"}, {0, 0, 18, 20}},
        {L"abc def", {0, 0, 41, 50}, DT_WORDBREAK, {L"abc def"}, {0, 0, 40, 10}},
        {L"abc def", {0, 0, 40, 50}, DT_WORDBREAK, {L"abc", L"def"}, {0, 0, 18, 20}},
        // Without DT_WORDBREAK the line runs on and is clipped at the right edge.
        {L"abc def", {0, 0, 30, 50}, 0, {L"abc de"}, {0, 0, 30, 10}},
        {L"abc def", {0, 0, 30, 50}, DT_NOCLIP, {L"abc def"}, {0, 0, 40, 10}},
        // A word wider than the rectangle stands alone and is cut.
        {L"abcdefgh ab", {0, 0, 20, 50}, DT_WORDBREAK, {L"abcd", L"ab"}, {0, 0, 20, 20}},
        // Hyphens and slashes end a word; no blank is put after them.
        {L"ab-cd", {0, 0, 20, 50}, DT_WORDBREAK, {L"ab-", L"cd"}, {0, 0, 16, 20}},
        {L"ab-cd", wide, 0, {L"ab-cd"}, {0, 0, 28, 10}},
        {L"ab - cd", wide, 0, {L"ab - cd"}, {0, 0, 36, 10}},
        {L"a/b\\c", wide, 0, {L"a/b\\c"}, {0, 0, 26, 10}},
        // Alignment: right wins over centre, bottom over vertical centre.
        {L"ab", wide, DT_RIGHT, {L"ab"}, {88, 0, 100, 10}},
        {L"ab", wide, DT_CENTER, {L"ab"}, {44, 0, 56, 10}},
        {L"ab", wide, DT_RIGHT | DT_CENTER, {L"ab"}, {88, 0, 100, 10}},
        {L"ab", wide, DT_VCENTER, {L"ab"}, {0, 20, 12, 30}},
        {L"ab", wide, DT_BOTTOM | DT_VCENTER, {L"ab"}, {0, 40, 12, 50}},
        {L"ab\ncdef", {10, 10, 41, 61}, DT_CENTER | DT_VCENTER, {L"ab", L"cdef"}, {13, 25, 37, 45}},
        // Overhangs: "i" starts a pixel left of the pen.
        {L"Wi", wide, 0, {L"Wi"}, {0, 0, 14, 10}},
        {L"ii", {5, 0, 100, 50}, 0, {L"ii"}, {5, 0, 12, 10}},
        // Nothing inside: the inverted rectangle; an empty text: the centre.
        {L"ab", {0, 0, 100, 0}, 0, {L""}, {100, 0, 0, 0}},
        {L"", {10, 20, 31, 41}, 0, {}, {20, 30, 20, 30}},
        // A character without a glyph of its own shows glyph 0 (the blank
        // here); from code 65535 on there is none at all.
        {L"a\u4E00b", wide, 0, {L"a b"}, {0, 0, 16, 10}},
        {L"a\uFFFFb", wide, 0, {L"ab"}, {0, 0, 12, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + printable(c.text) + "\" format " + std::to_string(c.format));
        const Laid got = lay(c.text, c.rect, c.format);
        EXPECT_EQ(got.lines, c.lines);
        EXPECT_EQ(got.measured.left, c.measured.left);
        EXPECT_EQ(got.measured.top, c.measured.top);
        EXPECT_EQ(got.measured.right, c.measured.right);
        EXPECT_EQ(got.measured.bottom, c.measured.bottom);
    }
    // Line widths count the blanks between words, not the dropped ones.
    EXPECT_EQ(lay(L"abc  def\nW", wide, 0).widths, (std::vector<float>{40.f, 10.f}));
}

TEST_F(TextLayout, CutGlyphsKeepTheirInsidePartOfTheSource) {
    // "ii": the first "i" reaches one pixel left of the rectangle; its source
    // loses one fifth of its five-pixel cell.
    const Laid laid = lay(L"ii", {0, 0, 100, 50}, 0);
    ASSERT_EQ(laid.text.m_lines.size(), 1u);
    const BitmapGlyphPlacement& first = laid.text.m_lines[0].glyphs[0];
    EXPECT_FLOAT_EQ(first.destination.left, 0.f);
    EXPECT_FLOAT_EQ(first.destination.right, 4.f);
    EXPECT_FLOAT_EQ(first.source.left - float(first.glyph->left), 1.f);
    EXPECT_FLOAT_EQ(first.source.right, float(first.glyph->right));

    // Half a line high: the bottom of each glyph goes, the source follows.
    const Laid half = lay(L"ab", {0, 0, 100, 5}, 0);
    ASSERT_EQ(half.text.m_lines[0].glyphs.size(), 2u);
    for (const BitmapGlyphPlacement& p : half.text.m_lines[0].glyphs) {
        EXPECT_FLOAT_EQ(p.destination.bottom, 5.f);
        EXPECT_FLOAT_EQ(p.source.bottom - p.source.top, 5.f);
    }
    // A glyph cut at the right edge.
    const Laid cut = lay(L"abc", {0, 0, 15, 50}, 0);
    ASSERT_EQ(cut.text.m_lines[0].glyphs.size(), 3u);
    const BitmapGlyphPlacement& c = cut.text.m_lines[0].glyphs[2];
    EXPECT_FLOAT_EQ(c.destination.right, 15.f);
    EXPECT_FLOAT_EQ(c.source.right - c.source.left, 3.f);
}

TEST_F(TextLayout, RequestsThroughTheFontSystemMeasureAndLeaveUnknownNamesAlone) {
    D3DXFontInterface* fonts = D3DXFontInterface::getInstance();
    fonttest::loadFontText(L"<F><FONTSTYLE NAME=\"LayoutPlain\" COLOR_VG=\"FFFFFFFF\"/></F>");
    RECT r{0, 0, 100, 50};
    fonts->drawText(L"Fixed", L"ab cd", r, DT_CALCRECT | DT_RIGHT, L"LayoutPlain");
    EXPECT_EQ(r.left, 72);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 10);
    RECT untouched{1, 2, 3, 4};
    fonts->drawText(L"NoSuchFont", L"ab", untouched, DT_CALCRECT, L"LayoutPlain");
    fonts->drawText(L"Fixed", L"ab", untouched, DT_CALCRECT, L"NoSuchStyle");
    fonts->drawText(nullptr, L"ab", untouched, DT_CALCRECT, fonts->findFontStyle(L"LayoutPlain"));
    EXPECT_EQ(untouched.left, 1);
    EXPECT_EQ(untouched.top, 2);
    EXPECT_EQ(untouched.right, 3);
    EXPECT_EQ(untouched.bottom, 4);
    // By style object and by font object the same.
    FontStyle plain;
    RECT byObject{0, 0, 100, 50};
    fonts->drawText(fonts->findFont(L"Fixed"), L"ab\ncd", byObject, DT_CALCRECT, &plain);
    EXPECT_EQ(byObject.bottom, 20);
}
