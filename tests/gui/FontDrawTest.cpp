// Text drawn and read back: bitmap glyphs with shadows and outlines, the
// passes a style asks of the sprite renderer, run-time glyph atlases that
// hold every character of the language file, and German and English texts
// drawn completely by both kinds of font.

#include "FontTestUtil.h"

#include "graphics2d/BaseSprite.h"
#include "platform/d3dx9/D3DXFont.h"

#include <set>

using namespace Ostrel;

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;

// Records the glyph draws a text asks of its sprite renderer.
class RecordingSprite : public BaseSprite {
public:
    struct Call {
        FRECT destination;
        D3DCOLOR colour;
    };
    std::vector<Call> calls;
    bool begun = false;

    bool Create() override { return true; }
    bool Begin(unsigned, Effect*) override { return begun = true; }
    bool End() override {
        begun = false;
        return true;
    }
    void Resume() override {}
    void Pause() override {}
    bool IsBegun() override { return begun; }
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    bool DrawTiledInRect(Texture2D*, const RECT*, const FRECT* destination, const SpriteDrawMode&,
                         const SpriteDrawMode&, const D3DCOLOR& colour) override {
        calls.push_back({*destination, colour});
        return true;
    }
    bool Draw(Texture2D*, const RECT*, const D3DXVECTOR2*, const D3DXVECTOR2*, const float*, const D3DXVECTOR2*,
              const D3DCOLOR*) override {
        return true;
    }
    bool DrawSprite2D(IDirect3DTexture9* const&, const RECT* source, const D3DXVECTOR2*, const D3DXVECTOR2*,
                      const float*, const D3DXVECTOR2* at, const D3DCOLOR* colour) override {
        glyphColours.push_back(colour ? *colour : 0u);
        if (source && at)
            pictures.push_back({FRECT(at->x, at->y, at->x + float(source->right - source->left),
                                      at->y + float(source->bottom - source->top)),
                                colour ? *colour : 0u});
        return true;
    }
    // D3DX glyphs and composed text pictures, drawn from device textures.
    std::vector<D3DCOLOR> glyphColours;
    std::vector<Call> pictures;
    bool DrawSprite3D(IDirect3DTexture9* const&, const RECT*, const D3DXVECTOR3*, const D3DXQUATERNION*,
                      const D3DXVECTOR3*, const D3DXVECTOR3*, const D3DCOLOR*) override {
        return true;
    }
};

class FontDraw : public ::testing::Test {
protected:
    void SetUp() override {
        fonttest::startDevice();
        fonttest::loadFixedAtlas();
        m_fonts = D3DXFontInterface::getInstance();
        m_fixed = m_fonts->findFont(L"Fixed");
        ASSERT_NE(m_fixed, nullptr);
        textSpriteRenderer = &D3DInterface::getInstance()->getSprites()->getD3DXSprite();
    }
    void TearDown() override { textSpriteRenderer = &D3DInterface::getInstance()->getSprites()->getD3DXSprite(); }

    static FontStyle style(bool drawHG, float samples, float rings, float radius, float sx, float sy) {
        FontStyle s;
        s.m_colorVG = D3DXCOLOR(kGreen);
        s.m_colorHG = D3DXCOLOR(kRed);
        s.m_drawHG = drawHG;
        s.m_samples = samples;
        s.m_rings = rings;
        s.m_radius = radius;
        s.m_shadowX = sx;
        s.m_shadowY = sy;
        return s;
    }

    D3DXFontInterface* m_fonts = nullptr;
    Font* m_fixed = nullptr;
};

std::set<wchar_t> usedCharacters() {
    std::set<wchar_t> out;
    for (wchar_t c : OstrelEngine::getInstance()->getLanguageManager()->getUsedCharacters())
        if (c >= 32)
            out.insert(c);
    return out;
}

} // namespace

TEST_F(FontDraw, StylesAskForShadowAndOutlinePassesBeforeTheText) {
    RecordingSprite sprite;
    textSpriteRenderer = &sprite;
    const struct {
        FontStyle style;
        size_t backCopies;
    } cases[] = {
        {style(false, 8, 2, 2, 3, 3), 0},  // DRAW_HG clear: the text only
        {style(true, 0, 0, 0, 3, -2), 1},  // a drop shadow
        {style(true, 8, 2, 2, 0, 0), 16},  // 8 directions x 2 rings
        {style(true, 4, 1, 3, 0, 0), 4},   // 4 directions x 1 ring
        {style(true, 0.5f, 0.5f, 2, 1, 1), 2}, // between 0 and 1: shadow and one outline copy
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backCopies);
        sprite.calls.clear();
        RECT r{10, 10, 200, 100};
        FontStyle s = c.style;
        m_fonts->drawText(m_fixed, L"a", r, 0, &s);
        ASSERT_EQ(sprite.calls.size(), c.backCopies + 1);
        for (size_t i = 0; i < c.backCopies; ++i)
            EXPECT_EQ(sprite.calls[i].colour, kRed);
        EXPECT_EQ(sprite.calls.back().colour, kGreen) << "the text comes last";
        EXPECT_FALSE(sprite.begun) << "a batch opened for the text is closed again";
    }
    // The shadow copy sits at the truncated offset. (Each text here is new:
    // one drawn again in the same colours goes as one picture.)
    sprite.calls.clear();
    RECT r{10, 10, 200, 100};
    FontStyle shadow = style(true, 0, 0, 0, 3.7f, -2.2f);
    m_fonts->drawText(m_fixed, L"c", r, 0, &shadow);
    ASSERT_EQ(sprite.calls.size(), 2u);
    EXPECT_EQ(sprite.calls[0].destination, FRECT(13.f, 8.f, 19.f, 18.f));
    EXPECT_EQ(sprite.calls[1].destination, FRECT(10.f, 10.f, 16.f, 20.f));
    // Outline offsets: rings of radius 1 and 2 in 8 directions, truncated.
    sprite.calls.clear();
    FontStyle outline = style(true, 8, 2, 2, 0, 0);
    m_fonts->drawText(m_fixed, L"d", r, 0, &outline);
    std::set<std::pair<int, int>> offsets;
    for (size_t i = 0; i < 16; ++i)
        offsets.insert({int(sprite.calls[i].destination.left) - 10, int(sprite.calls[i].destination.top) - 10});
    EXPECT_TRUE(offsets.count({1, 0}) && offsets.count({2, 0}) && offsets.count({0, 2}) && offsets.count({-2, 0}) &&
                offsets.count({0, -2}) && offsets.count({1, 1}));
    // An open batch of the caller is used and left open.
    sprite.calls.clear();
    sprite.begun = true;
    m_fonts->drawText(m_fixed, L"ab", r, 0, &shadow);
    EXPECT_TRUE(sprite.begun);
    EXPECT_EQ(sprite.calls.size(), 4u);
}

// A D3DX text drawn by the font's name inside an open batch (a story scene's
// text over its pictures) joins the batch as glyph quads, shadow first, so it
// lands on top of what was queued before it; the batch stays open.
TEST_F(FontDraw, D3DXTextByNameJoinsAnOpenBatch) {
    fonttest::loadShippedFonts();
    RecordingSprite sprite;
    textSpriteRenderer = &sprite;
    sprite.begun = true;
    FontStyle shadow = style(true, 0, 0, 0, 2, 2);
    RECT r{10, 10, 400, 100};
    m_fonts->drawText(L"default", L"ab", r, 0, &shadow);
    EXPECT_TRUE(sprite.begun);
    ASSERT_EQ(sprite.glyphColours.size(), 4u) << "two glyphs, each with its shadow";
    EXPECT_EQ(sprite.glyphColours.front(), kRed);
    EXPECT_EQ(sprite.glyphColours.back(), kGreen);
}

TEST_F(FontDraw, BitmapGlyphsShadowsAndOutlinesReadBack) {
    RECT r{10, 10, 200, 100};
    FontStyle shadow = style(true, 0, 0, 0, 3, 3);
    fonttest::clear();
    m_fonts->drawText(m_fixed, L"a", r, 0, &shadow);
    fonttest::Image img = fonttest::readBackBuffer();
    // The glyph is the cell [10,16) x [10,20); its shadow [13,19) x [13,23).
    EXPECT_PIXEL(img, 10, 10, kGreen);
    EXPECT_PIXEL(img, 15, 19, kGreen);
    EXPECT_PIXEL(img, 18, 22, kRed);
    EXPECT_PIXEL(img, 17, 12, kBlack);
    EXPECT_PIXEL(img, 16, 13, kRed);
    EXPECT_PIXEL(img, 9, 10, kBlack);
    EXPECT_PIXEL(img, 19, 22, kBlack);

    FontStyle outline = style(true, 8, 2, 2, 0, 0);
    fonttest::clear();
    m_fonts->drawText(m_fixed, L"a", r, 0, &outline);
    img = fonttest::readBackBuffer();
    EXPECT_PIXEL(img, 12, 15, kGreen);
    for (auto [x, y] : {std::pair{8, 15}, {9, 15}, {16, 15}, {17, 15}, {12, 8}, {12, 21}})
        EXPECT_PIXEL(img, x, y, kRed);
    for (auto [x, y] : {std::pair{7, 15}, {18, 15}, {12, 7}, {12, 22}})
        EXPECT_PIXEL(img, x, y, kBlack);

    // A line break and right alignment, drawn: two rows of cells at the right edge.
    FontStyle plain = style(false, 0, 0, 0, 0, 0);
    fonttest::clear();
    RECT box{10, 10, 110, 60};
    m_fonts->drawText(m_fixed, L"ab\ncd e", box, DT_RIGHT | DT_BOTTOM, &plain);
    img = fonttest::readBackBuffer();
    const RECT ink = img.ink();
    EXPECT_EQ(ink.right, 110);
    EXPECT_EQ(ink.bottom, 60);
    EXPECT_EQ(ink.top, 40);
    EXPECT_EQ(ink.left, 110 - 22);
    EXPECT_PIXEL(img, 109 - 12, 45, kBlack) << "the first line is only 12 wide";
}

TEST_F(FontDraw, D3DXTextWithShadowLandsInItsMeasuredRectangle) {
    fonttest::loadShippedFonts();
    FontStyle shadow = style(true, 0, 0, 0, 2, 2);
    Font* font = m_fonts->findFont(L"default");
    ASSERT_NE(dynamic_cast<D3DXFont*>(font), nullptr);
    for (uint32_t format : {0u, DT_CENTER | DT_VCENTER, DT_RIGHT | DT_BOTTOM}) {
        SCOPED_TRACE(format);
        RECT measured{20, 20, 420, 220};
        m_fonts->drawText(font, L"Grüße aus Köln", measured, format | DT_CALCRECT, &shadow);
        EXPECT_EQ(measured.bottom - measured.top, 18) << "one line of the 18-pixel font";
        fonttest::clear();
        RECT box{20, 20, 420, 220};
        m_fonts->drawText(font, L"Grüße aus Köln", box, format, &shadow);
        const fonttest::Image img = fonttest::readBackBuffer();
        const RECT text = img.ink(8);
        const RECT back = img.ink(16);
        EXPECT_GE(text.left, measured.left);
        EXPECT_LE(text.right, measured.right);
        EXPECT_GE(text.top, measured.top);
        EXPECT_LE(text.bottom, measured.bottom);
        EXPECT_GT(text.right - text.left, (measured.right - measured.left) * 8 / 10);
        EXPECT_EQ(back.left - text.left, 2) << "the shadow is offset by two pixels";
        EXPECT_EQ(back.top - text.top, 2);
    }
}

TEST_F(FontDraw, RunTimeAtlasHoldsEveryCharacterOfTheTexts) {
    fonttest::loadShippedFonts();
    const std::set<wchar_t> used = usedCharacters();
    ASSERT_TRUE(used.count(L'ü') && used.count(L'ß') && used.count(L'ä')) << "the German texts use umlauts";
    auto* title = dynamic_cast<BitmapFont*>(m_fonts->findFont(L"title"));
    ASSERT_NE(title, nullptr);
    const BitmapFontData* data = title->getData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->isLoaded());
    EXPECT_EQ(data->getPageCount(), 1u) << "one page of at most 1024 x 1024 holds them";
    auto gdiFont = gdi::openFont(L"Arial", 34, 0, 700, false);
    ASSERT_TRUE(gdiFont);
    for (wchar_t c : used) {
        if (c == L' ' || !gdiFont->hasGlyph(char32_t(c)))
            continue;
        EXPECT_GT(data->getMapEntry(uint32_t(c)), 0) << "character " << int(c) << " has a glyph of its own";
    }
    // The outline is baked in: every cell reaches two pixels further.
    EXPECT_FLOAT_EQ(data->getOffsets()[0], -2.f);
    EXPECT_FLOAT_EQ(data->getOffsets()[3], 2.f);
    const BitmapGlyph* w = data->findGlyph(L'W');
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->texture, nullptr);
    EXPECT_GT(w->B, 20.f);
}

TEST_F(FontDraw, RunTimeAtlasGlyphsCarryTheirWidthsAtEveryEndOfTheWantedRanges) {
    fonttest::loadShippedFonts();
    auto* title = dynamic_cast<BitmapFont*>(m_fonts->findFont(L"title"));
    ASSERT_NE(title, nullptr);
    const BitmapFontData* data = title->getData();
    ASSERT_NE(data, nullptr);
    auto gdiFont = gdi::openFont(L"Arial", 34, 0, 700, false);
    ASSERT_TRUE(gdiFont);
    // The widths are measured per run of wanted characters: the first and
    // last of the default run, lone characters and those of the texts.
    std::set<wchar_t> characters = usedCharacters();
    characters.insert({L'!', L'~', L'\x7f', L'\x80', L'§', L'²', L'€', L'∞'});
    int checked = 0;
    for (wchar_t c : characters) {
        if (c == L' ' || !gdiFont->hasGlyph(char32_t(c)))
            continue;
        const BitmapGlyph* g = data->findGlyph(uint32_t(c));
        ASSERT_NE(g, nullptr) << "character " << int(c);
        const float advance = g->A + g->B + g->C;
        EXPECT_GT(advance, 0.f) << "character " << int(c);
        // The cell holds the ink at least.
        EXPECT_GE(float(g->right - g->left) + 0.5f, g->B) << "character " << int(c);
        ++checked;
    }
    EXPECT_GE(checked, 85);
}

TEST_F(FontDraw, GermanAndEnglishTextsDrawCompletely) {
    fonttest::loadShippedFonts();
    LanguageManager* texts = OstrelEngine::getInstance()->getLanguageManager();
    FontStyle plain = style(false, 0, 0, 0, 0, 0);
    // Every character of the texts draws ink on its own, in both kinds of font.
    auto gdiFont = gdi::openFont(L"Arial", 18, 0, 400, false);
    for (wchar_t c : usedCharacters()) {
        EXPECT_TRUE(gdiFont->hasGlyph(char32_t(c))) << "the shipped face lacks character " << int(c);
    }
    for (const wchar_t* fontName : {L"default", L"title"}) {
        Font* font = m_fonts->findFont(fontName);
        ASSERT_NE(font, nullptr);
        for (const wchar_t* text : {L"Zurück zum Hauptmenü: Größe, Maße, Äpfel, Öl, Übung", L"Back to the main menu"}) {
            SCOPED_TRACE(std::string(fontName, fontName + std::wcslen(fontName)));
            RECT measured{10, 10, 1000, 200};
            m_fonts->drawText(font, text, measured, DT_CALCRECT, &plain);
            fonttest::clear();
            RECT box{10, 10, 1000, 200};
            m_fonts->drawText(font, text, box, 0, &plain);
            const RECT ink = fonttest::readBackBuffer().ink();
            EXPECT_LE(ink.left, measured.left + 4);
            EXPECT_GE(ink.right, measured.right - 6) << "the last letters are drawn";
            // Each word on its own leaves ink: no character fell out.
            std::wstring s(text);
            size_t start = 0;
            while (start < s.size()) {
                size_t end = s.find(L' ', start);
                if (end == std::wstring::npos)
                    end = s.size();
                const std::wstring word = s.substr(start, end - start);
                fonttest::clear();
                RECT one{10, 10, 1000, 200};
                m_fonts->drawText(font, word, one, 0, &plain);
                const RECT wordInk = fonttest::readBackBuffer().ink();
                EXPECT_GT(wordInk.right - wordInk.left, int(word.size()) * 4)
                    << std::string(word.begin(), word.end());
                start = end + 1;
            }
        }
    }
    // The language file's own texts, in the current language and the other.
    const std::wstring back = texts->getString(L"ZURUECK");
    EXPECT_FALSE(back.empty());
}

// The shipped fonts follow the screen: the same text at 1920 x 1080 stands
// taller than at 1024 x 768 by the ratio of the lines (1080 / 768), for a
// font drawn through the D3DX font and for the title's run-time atlas.
TEST_F(FontDraw, ShippedFontsGrowWithTheScreensLines) {
    fonttest::loadShippedFonts();
    D3DInterface* d3d = D3DInterface::getInstance();
    FontStyle plain = style(false, 0, 0, 0, 0, 0);
    struct Sample {
        const wchar_t* font;
        float height768, height1080; // the font's pixel height at each size
    };
    const Sample samples[] = {{L"default", 18, 25}, {L"big", 24, 33}, {L"title", 34, 47}};
    // The ink of "HIH" (capitals only: no descenders) in the font at the present size.
    auto inkHeight = [&](const wchar_t* name) {
        Font* font = m_fonts->findFont(name);
        EXPECT_NE(font, nullptr);
        if (!font)
            return 0L;
        fonttest::clear();
        RECT box{40, 40, 900, 300};
        textSpriteRenderer = &d3d->getSprites()->getD3DXSprite();
        m_fonts->drawText(font, L"HIH", box, 0, &plain);
        const RECT ink = fonttest::readBackBuffer().ink(8);
        return long(ink.bottom - ink.top);
    };
    long at768[3], at1080[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_fonts->findFont(samples[i].font)->getHeight(true), samples[i].height768);
        at768[i] = inkHeight(samples[i].font);
        EXPECT_GT(at768[i], long(samples[i].height768 * 0.6f)) << "capitals fill most of the line";
    }
    ASSERT_TRUE(d3d->changeDisplayMode(fonttest::mode(1920, 1080), -1, false));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_fonts->findFont(samples[i].font)->getHeight(true), samples[i].height1080);
        at1080[i] = inkHeight(samples[i].font);
        // The capitals' height in proportion to the font's: the 768-line
        // height times the ratio of the two pixel heights, within the two
        // pixels the rasteriser's rounding of each size may take.
        const float expected = float(at768[i]) * samples[i].height1080 / samples[i].height768;
        EXPECT_NEAR(float(at1080[i]), expected, 2.01f) << at768[i] << " pixels at 768 lines";
        EXPECT_GE(at1080[i], at768[i] + 3) << "visibly taller";
        // The measured line: the font's pixel height (the atlas's cells reach
        // beyond it by their baked outline).
        RECT line{40, 40, 900, 300};
        m_fonts->drawText(m_fonts->findFont(samples[i].font), L"HIH", line, DT_CALCRECT, &plain);
        if (i < 2)
            EXPECT_EQ(line.bottom - line.top, LONG(samples[i].height1080));
        else
            EXPECT_GE(line.bottom - line.top, LONG(samples[i].height1080));
    }
    ASSERT_TRUE(d3d->changeDisplayMode(fonttest::mode(1024, 768), -1, false));
    EXPECT_EQ(inkHeight(L"default"), at768[0]) << "back at 768 lines, back at the old size";
}

TEST_F(FontDraw, ABitmapTextDrawnAgainKeepsItsLayoutAndTakesEachCallsColours) {
    RecordingSprite recorder;
    textSpriteRenderer = &recorder;
    BitmapFontInterface& bitmap = m_fonts->getBitmapInterface();
    const RECT box{10, 10, 110, 60};
    auto draw = [&](const std::wstring& text, RECT r, uint32_t format, FontStyle s) {
        recorder.calls.clear();
        m_fonts->drawText(m_fixed, text, r, format, &s);
        return recorder.calls;
    };
    auto sameDestinations = [](const std::vector<RecordingSprite::Call>& a,
                               const std::vector<RecordingSprite::Call>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].destination.left != b[i].destination.left || a[i].destination.top != b[i].destination.top ||
                a[i].destination.right != b[i].destination.right ||
                a[i].destination.bottom != b[i].destination.bottom)
                return false;
        return true;
    };
    // Drawn again in the same colours, a kept layout goes as one untinted
    // picture over the place of all its glyphs.
    auto bounds = [](const std::vector<RecordingSprite::Call>& calls) {
        FRECT b = calls.front().destination;
        for (const RecordingSprite::Call& c : calls)
            b = FRECT(std::min(b.left, c.destination.left), std::min(b.top, c.destination.top),
                      std::max(b.right, c.destination.right), std::max(b.bottom, c.destination.bottom));
        return b;
    };
    auto drawnAsPicture = [&](const std::vector<RecordingSprite::Call>& glyphs, const std::wstring& text, RECT r,
                              uint32_t format, FontStyle s) {
        recorder.pictures.clear();
        const auto calls = draw(text, r, format, s);
        return calls.empty() && recorder.pictures.size() == 1 &&
               recorder.pictures[0].destination == bounds(glyphs) && recorder.pictures[0].colour == 0xFFFFFFFF;
    };
    const FontStyle shadow = style(true, 0, 0, 0, 3, 3);
    const auto first = draw(L"ab\ncd e", box, DT_RIGHT | DT_BOTTOM, shadow);
    ASSERT_FALSE(first.empty());
    const size_t kept = bitmap.keptLayoutCount();
    const size_t pictures = bitmap.pictureCount();
    EXPECT_TRUE(drawnAsPicture(first, L"ab\ncd e", box, DT_RIGHT | DT_BOTTOM, shadow));
    EXPECT_EQ(bitmap.keptLayoutCount(), kept) << "laid out once";
    EXPECT_EQ(bitmap.pictureCount(), pictures + 1);

    // A fading label: the same layout, the colours of this call.
    FontStyle faded = shadow;
    faded.m_colorVG = D3DXCOLOR(0x8000FF00u);
    faded.m_colorHG = D3DXCOLOR(0x40FF0000u);
    const auto fading = draw(L"ab\ncd e", box, DT_RIGHT | DT_BOTTOM, faded);
    ASSERT_TRUE(sameDestinations(first, fading));
    EXPECT_EQ(fading.front().colour, 0x40FF0000u) << "the shadow";
    EXPECT_EQ(fading.back().colour, 0x8000FF00u) << "the text";
    EXPECT_EQ(bitmap.keptLayoutCount(), kept);

    // Another text, rectangle or alignment is laid out anew.
    struct Case {
        const wchar_t* text;
        RECT rect;
        uint32_t format;
    };
    for (const Case& c : {Case{L"ab\ncd ef", box, DT_RIGHT | DT_BOTTOM}, Case{L"ab\ncd e", RECT{10, 10, 100, 60},
                                                                            DT_RIGHT | DT_BOTTOM},
                          Case{L"ab\ncd e", box, DT_LEFT | DT_TOP}}) {
        const auto other = draw(c.text, c.rect, c.format, shadow);
        EXPECT_FALSE(sameDestinations(first, other));
        auto fresh = bitmap.keptLayoutCount();
        EXPECT_TRUE(drawnAsPicture(other, c.text, c.rect, c.format, shadow));
        EXPECT_EQ(bitmap.keptLayoutCount(), fresh);
    }

    // Measuring goes through the same layouts and gives the same rectangle.
    RECT measuredAgain = box;
    FontStyle plain = style(false, 0, 0, 0, 0, 0);
    m_fonts->drawText(m_fixed, L"ab\ncd e", measuredAgain, DT_RIGHT | DT_BOTTOM | DT_CALCRECT, &plain);
    RECT measuredThird = box;
    m_fonts->drawText(m_fixed, L"ab\ncd e", measuredThird, DT_RIGHT | DT_BOTTOM | DT_CALCRECT, &plain);
    EXPECT_EQ(measuredAgain.left, measuredThird.left);
    EXPECT_EQ(measuredAgain.top, measuredThird.top);
    EXPECT_EQ(measuredAgain.right, 110);
    EXPECT_EQ(measuredAgain.bottom, 60);
}

// A bitmap title (its atlas rendered at start with the outline in it) drawn
// in its outlined style over a coloured ground, then again as the picture
// composed of it: the same pixels within four levels (the device rounds
// after each of the seventeen copies of a glyph, the picture once).
TEST_F(FontDraw, ABitmapTextDrawnAgainAsOnePictureKeepsItsPixels) {
    fonttest::loadShippedFonts();
    Font* title = m_fonts->findFont(L"title");
    FontStyle* outlined = m_fonts->findFontStyle(L"title");
    ASSERT_NE(dynamic_cast<BitmapFont*>(title), nullptr);
    ASSERT_NE(outlined, nullptr);
    BitmapFontInterface& bitmap = m_fonts->getBitmapInterface();
    for (uint32_t format : {0u, DT_CENTER | DT_VCENTER}) {
        SCOPED_TRACE(format);
        auto drawn = [&] {
            fonttest::clear(0xFF3A6EA5);
            RECT r{40, 30, 600, 130};
            FontStyle s = *outlined;
            m_fonts->drawText(title, L"Zuordnen, Grüße!", r, format, &s);
            return fonttest::readBackBuffer();
        };
        const size_t before = bitmap.pictureCount();
        const fonttest::Image glyphs = drawn();
        ASSERT_EQ(bitmap.pictureCount(), before);
        const fonttest::Image picture = drawn();
        ASSERT_EQ(bitmap.pictureCount(), before + 1) << "drawn again: one picture";
        int changed = 0, worst = 0;
        for (size_t i = 0; i < glyphs.px.size(); ++i) {
            changed += (glyphs.px[i] & 0xFFFFFF) != 0x3A6EA5;
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int((glyphs.px[i] >> s) & 0xFF) - int((picture.px[i] >> s) & 0xFF)));
        }
        EXPECT_GT(changed, 500) << "the title shows";
        EXPECT_LE(worst, 4);
    }
}
