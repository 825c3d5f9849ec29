// GDI fonts over FreeType: faces installed from memory, face look-up with the
// stand-ins for Windows faces, cell heights, ABC widths and Unicode ranges.

#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, which sansBytes() takes as the sign to try
// the next place.
std::vector<uint8_t> readFontBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The face the build copies into the archive.
std::vector<uint8_t> sansBytes() {
    auto bytes = readFontBytes(std::string(OSTREL_RUN_DIR) + "/../gendata/fonts/LiberationSans-Regular.ttf");
    if (bytes.empty()) {
        bytes = readFontBytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    }
    return bytes;
}

// Only faces installed from memory take part.
class GdiFonts : public ::testing::Test {
protected:
    void SetUp() override {
        // Otherwise a font installed on the machine could answer for Arial, and the look-ups that
        // expect nullptr would depend on the host.
        gdi::setSystemFontFolders({});
        m_bytes = sansBytes();
        // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
        // the handle first.
        ASSERT_FALSE(m_bytes.empty()) << "Liberation Sans is missing (fonts-liberation2)";
        DWORD count = 0;
        m_handle = AddFontMemResourceEx(m_bytes.data(), DWORD(m_bytes.size()), nullptr, &count);
        ASSERT_NE(m_handle, nullptr);
        EXPECT_EQ(count, 1u);
    }
    void TearDown() override {
        if (m_handle) {
            EXPECT_TRUE(RemoveFontMemResourceEx(m_handle));
        }
        // The folder list is not part of the fixture, so it is filled again for whatever runs next
        // in this process.
        gdi::setSystemFontFolders({"/usr/share/fonts", "/usr/local/share/fonts"});
    }
    // Outlives the installed face: TearDown removes the handle before the fixture's members are
    // destroyed.
    std::vector<uint8_t> m_bytes;
    // Null means there is nothing to remove. A test that removes the face itself must reset this,
    // or TearDown reports a failure.
    HANDLE m_handle = nullptr;
};

// A positive height asks for a cell height, a negative one for a character height. The result is
// null when no face answers to the name.
HFONT makeFont(const wchar_t* face, int height, int weight = FW_NORMAL) {
    return CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, face);
}

} // namespace

TEST_F(GdiFonts, FacesAreFoundByFamilyAndArialStandsForTheFreeFace) {
    for (const wchar_t* name : {L"Liberation Sans", L"liberation sans", L"Arial", L"ARIAL"}) {
        HFONT font = makeFont(name, 15);
        ASSERT_NE(font, nullptr) << "face " << std::string(name, name + std::wcslen(name));
        // The font reports the face that was really opened, not the name it was asked for by.
        EXPECT_EQ(gdi::fontOf(font)->familyName(), L"Liberation Sans");
        EXPECT_TRUE(DeleteObject(font));
    }
    EXPECT_EQ(makeFont(L"No Such Face", 15), nullptr);
    EXPECT_NE(gdi::lastError().find(L"No Such Face"), std::wstring::npos);
    EXPECT_FALSE(DeleteObject(nullptr));

    // Once the memory face is gone, nothing stands for Arial any more.
    ASSERT_TRUE(RemoveFontMemResourceEx(m_handle));
    EXPECT_FALSE(RemoveFontMemResourceEx(m_handle)) << "a handle is removed once";
    m_handle = nullptr;
    EXPECT_EQ(makeFont(L"Arial", 15), nullptr);
}

TEST_F(GdiFonts, DamagedFontDataIsRefusedWithAReason) {
    // The first 300 bytes are those of a real font, so this one begins properly and then breaks
    // off, while the noise is wrong from its first byte.
    std::vector<uint8_t> cut(m_bytes.begin(), m_bytes.begin() + 300);
    std::vector<uint8_t> noise(4096, 0x5A);
    for (auto* bytes : {&cut, &noise}) {
        // Starts at a value no call would give, so the zero below proves that a refusal writes the
        // count too.
        DWORD count = 77;
        EXPECT_EQ(AddFontMemResourceEx(bytes->data(), DWORD(bytes->size()), nullptr, &count), nullptr);
        EXPECT_EQ(count, 0u);
        EXPECT_FALSE(gdi::lastError().empty());
    }
    EXPECT_EQ(AddFontMemResourceEx(nullptr, 0, nullptr, nullptr), nullptr);
}

TEST_F(GdiFonts, PositiveHeightsAreCellsNegativeHeightsAreCharacters) {
    for (int h : {9, 15, 21, 40}) {
        auto font = gdi::openFont(L"Arial", h, 0, FW_NORMAL, false);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->height(), h);
        EXPECT_GT(font->ascent(), font->descent());
    }
    // Liberation Sans: the em is 2048 of 2288 cell units.
    auto em = gdi::openFont(L"Arial", -20, 0, FW_NORMAL, false);
    ASSERT_TRUE(em);
    // 20 * 2288 / 2048 is 22 in whole numbers, and the tolerance of one pixel leaves room for
    // rounding ascent and descent.
    EXPECT_NEAR(em->height(), 20 * 2288 / 2048, 1);
}

TEST_F(GdiFonts, AbcWidthsAddUpToTheAdvance) {
    HFONT font = makeFont(L"Arial", 20);
    ASSERT_NE(font, nullptr);
    HDC dc = GetDC(nullptr);
    // SelectObject hands back the font selected before: none in a fresh context, and the regular
    // font when the bold one replaces it below.
    EXPECT_EQ(SelectObject(dc, font), nullptr);
    std::vector<ABCFLOAT> abc(128);
    // Both ends of the range count, so 0 to 127 fills 128 entries and a character code is its own
    // index.
    ASSERT_TRUE(GetCharABCWidthsFloatW(dc, 0, 127, abc.data()));
    // A and C are the space before and after the black box and may be negative, so only the sum of
    // all three is the advance.
    auto advance = [&](char c) { return abc[size_t(c)].abcfA + abc[size_t(c)].abcfB + abc[size_t(c)].abcfC; };
    for (char c : std::string("AWil .,0")) {
        const float a = advance(c);
        EXPECT_FLOAT_EQ(a, std::round(a)) << c << ": advances are whole pixels";
        EXPECT_GT(a, 0.f) << c;
    }
    EXPECT_FLOAT_EQ(abc[' '].abcfB, 0.f) << "a blank has no black box";
    EXPECT_GT(abc['W'].abcfB, abc['i'].abcfB * 2);
    // Liberation Sans keeps Arial's widths: digits are all alike.
    for (char c = '1'; c <= '9'; ++c)
        EXPECT_FLOAT_EQ(advance(c), advance('0'));
    // A range whose end lies before its start is refused.
    EXPECT_FALSE(GetCharABCWidthsFloatW(dc, 5, 4, abc.data()));

    // The same font emboldened: never narrower.
    HFONT bold = makeFont(L"Arial", 20, FW_BOLD);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(SelectObject(dc, bold), font);
    std::vector<ABCFLOAT> boldAbc(128);
    ASSERT_TRUE(GetCharABCWidthsFloatW(dc, 0, 127, boldAbc.data()));
    EXPECT_GE(boldAbc['W'].abcfB, abc['W'].abcfB);

    // The bold font is still selected here. Deleting it must also take it out of the context,
    // which the next call shows by failing.
    EXPECT_TRUE(DeleteObject(bold));
    EXPECT_FALSE(GetCharABCWidthsFloatW(dc, 0, 1, abc.data())) << "the deleted font left the context";
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    // A context can be released once; the second call reports 0.
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    EXPECT_TRUE(DeleteObject(font));
}

// Widths are read for thousands of codes when a glyph atlas is planned, most
// of which a face lacks: those all take the missing-glyph box, each size its
// own, and asking again gives the same figures.
TEST_F(GdiFonts, CodesAFaceLacksShareTheMissingGlyphWidthsOfTheirSize) {
    auto small = gdi::openFont(L"Arial", 16, 0, FW_NORMAL, false);
    // The second size shows that the shared widths are kept per size: one box for all sizes would
    // fail the comparisons below.
    auto large = gdi::openFont(L"Arial", 40, 0, FW_NORMAL, false);
    ASSERT_TRUE(small && large);
    const char32_t lacking[] = {0x4E00, 0x4E01, 0x3042}; // CJK and kana: not in Liberation Sans
    for (char32_t c : lacking)
        ASSERT_FALSE(small->hasGlyph(c));
    // Compares exactly on purpose, as a repeated request must give the same figures and not merely
    // close ones.
    auto same = [](const ABCFLOAT& a, const ABCFLOAT& b) {
        return a.abcfA == b.abcfA && a.abcfB == b.abcfB && a.abcfC == b.abcfC;
    };
    const ABCFLOAT smallBox = small->abcWidths(lacking[0]);
    const ABCFLOAT largeBox = large->abcWidths(lacking[0]);
    EXPECT_GT(smallBox.abcfA + smallBox.abcfB + smallBox.abcfC, 0.f);
    EXPECT_GT(largeBox.abcfB + largeBox.abcfC, smallBox.abcfB + smallBox.abcfC);
    for (char32_t c : lacking) {
        EXPECT_TRUE(same(small->abcWidths(c), smallBox)) << uint32_t(c);
        EXPECT_TRUE(same(large->abcWidths(c), largeBox)) << uint32_t(c);
    }
    const ABCFLOAT w = small->abcWidths(U'W');
    // Guards against the opposite mistake, a present glyph being given the missing-glyph box.
    EXPECT_FALSE(same(w, smallBox));
    EXPECT_TRUE(same(small->abcWidths(U'W'), w));
    // 40 to 16 is a ratio of 2.5, so a factor of 2 leaves room for rounding.
    EXPECT_GT(large->abcWidths(U'W').abcfB, w.abcfB * 2);
}

TEST_F(GdiFonts, UnicodeRangesCoverGermanAndTheEuroSign) {
    HFONT font = makeFont(L"Arial", 15);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetFontUnicodeRanges(dc, nullptr), 0u) << "no font selected";
    SelectObject(dc, font);
    // With a null set the call only tells the size in bytes. The buffer is sized by it because a
    // GLYPHSET ends in an array of cRanges entries.
    const DWORD size = GetFontUnicodeRanges(dc, nullptr);
    ASSERT_GE(size, sizeof(GLYPHSET));
    std::vector<uint8_t> buffer(size);
    auto* set = reinterpret_cast<GLYPHSET*>(buffer.data());
    EXPECT_EQ(GetFontUnicodeRanges(dc, set), size);
    auto covered = [&](wchar_t c) {
        // A range covers wcLow up to, but not including, wcLow + cGlyphs.
        for (DWORD i = 0; i < set->cRanges; ++i)
            if (c >= set->ranges[i].wcLow && c < set->ranges[i].wcLow + set->ranges[i].cGlyphs)
                return true;
        return false;
    };
    for (wchar_t c : std::wstring(L"AZaz09 äöüÄÖÜß€§²∞"))
        EXPECT_TRUE(covered(c)) << int(c);
    EXPECT_FALSE(covered(0x4E00)) << "no CJK in Liberation Sans";
    EXPECT_GT(set->cGlyphsSupported, 500u);
    // Ranges must ascend without overlap. One that starts at 0x20 with 95 glyphs ends at 0x7E, so
    // the next may start at 0x7F at the earliest.
    for (DWORD i = 1; i < set->cRanges; ++i)
        EXPECT_GT(set->ranges[i].wcLow, set->ranges[i - 1].wcLow + set->ranges[i - 1].cGlyphs - 1);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
}

TEST_F(GdiFonts, GlyphBitmapsHaveInk) {
    auto font = gdi::openFont(L"Arial", 24, 0, FW_NORMAL, false);
    ASSERT_TRUE(font);
    gdi::SizedFont::Bitmap h;
    ASSERT_TRUE(font->render(U'H', h));
    EXPECT_GT(h.width, 8);
    EXPECT_GT(h.rows, 12);
    // The bitmap must not rise above the ascent, or it would stick out of the cell.
    EXPECT_LE(h.top, font->ascent());
    int full = 0;
    // Coverage runs from 0 to 255. Only fully covered pixels are counted, as smoothed edges alone
    // would not prove solid stems.
    for (uint8_t c : h.coverage)
        full += c == 255;
    EXPECT_GT(full, 20) << "the stems of an H are solid";
    gdi::SizedFont::Bitmap blank;
    // A blank renders successfully with an empty bitmap, so callers must go by its size and still
    // move on by the advance.
    ASSERT_TRUE(font->render(U' ', blank));
    EXPECT_EQ(blank.width * blank.rows, 0);
    EXPECT_GT(blank.advance, 3);
}
