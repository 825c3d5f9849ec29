// The font system: the font file (styles, resources, fonts and atlases, first
// name wins), dispatch between the two renderers, creation at registration,
// damaged and missing font files, and fonts that follow the display mode.

#include "FontTestUtil.h"

#include "platform/d3dx9/D3DXFont.h"

using namespace Ostrel;

namespace {

// Each test feeds small font files, written as text, to the shared D3DXFontInterface, then looks
// up styles, resources and fonts by name and checks what they hold. SetUp starts the device first,
// since fonts, atlases and drawing depend on it. Measuring calls show which renderer answered and
// at what size, and change signals count how often a font was rebuilt. As the first entry of a
// name stays, the names registered here differ from test to test, so that one test cannot pick up
// another's entry.
class FontSystem : public ::testing::Test {
protected:
    void SetUp() override {
        fonttest::startDevice();
        m_fonts = D3DXFontInterface::getInstance();
    }
    // Borrowed from getInstance() before each test; the fixture does not own it and must not
    // delete it.
    D3DXFontInterface* m_fonts = nullptr;
};

// Counts sigChanged emissions of the fonts it is connected to. Deriving from has_slots matters:
// its destructor disconnects, so a counter local to a test leaves no dangling slot in a font that
// lives on.
struct ChangeCounter : sigslot::has_slots {
    int changes = 0;
    void onChanged(Font&) { ++changes; }
};

} // namespace

// SysA is declared three times, twice in one file and once in a second, so the rule is checked
// both within a file and across loads.
TEST_F(FontSystem, StylesReadEveryKeyAndTheFirstOfANameWins) {
    fonttest::loadFontText(
        L"<F><FONTSTYLE NAME=\"SysA\" COLOR_VG=\"FFFFFFFF\" COLOR_HG=\"80FF0000\" DRAW_HG=\"1\" RADIUS=\"2.5\""
        L" RINGS=\"2\" SAMPLES=\"8\" SHADOW=\"3\"/>"
        L"<FONTSTYLE NAME=\"SysA\" COLOR_VG=\"FF000000\"/>"
        L"<FONTSTYLE NAME=\"SysB\" SHADOW=\"3 -2\"><SHADOW Y=\"5\"/></FONTSTYLE>"
        L"<FONTSTYLE NAME=\"SysC\"/></F>");
    fonttest::loadFontText(L"<F><FONTSTYLE NAME=\"SysA\" COLOR_VG=\"FF00FF00\"/></F>");
    const FontStyle* a = m_fonts->findFontStyle(L"SysA");
    ASSERT_NE(a, nullptr);
    // Red tells the entries apart: both later SysA colours, FF000000 and FF00FF00, have a red of
    // 0, so 1 can only come from the first.
    EXPECT_FLOAT_EQ(a->m_colorVG.r, 1.f) << "FFFFFFFF is opaque white, read unsigned";
    EXPECT_FLOAT_EQ(a->m_colorVG.a, 1.f);
    EXPECT_FLOAT_EQ(a->m_colorHG.r, 1.f);
    EXPECT_NEAR(a->m_colorHG.a, 128.f / 255.f, 1e-6);
    EXPECT_TRUE(a->m_drawHG);
    EXPECT_FLOAT_EQ(a->m_radius, 2.5f);
    EXPECT_FLOAT_EQ(a->m_rings, 2.f);
    EXPECT_FLOAT_EQ(a->m_samples, 8.f);
    EXPECT_FLOAT_EQ(a->m_shadowX, 3.f);
    // A SHADOW attribute with a single number sets both axes: "3" gives 3 and 3.
    EXPECT_FLOAT_EQ(a->m_shadowY, 3.f);
    const FontStyle* b = m_fonts->findFontStyle(L"SysB");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->m_shadowX, 3.f) << "the child keeps x from the attribute";
    // The attribute gives 3 and -2; the child element names only Y, so 5 replaces the -2.
    EXPECT_FLOAT_EQ(b->m_shadowY, 5.f);
    // Without colours: opaque white text, transparent black background.
    const FontStyle* c = m_fonts->findFontStyle(L"SysC");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(FontStyle::toArgb(c->m_colorVG), 0xFFFFFFFFu);
    EXPECT_EQ(FontStyle::toArgb(c->m_colorHG), 0x00000000u);
    EXPECT_EQ(m_fonts->findFontStyle(L"Nope"), nullptr);

    // Halfway from SysC, whose radius is 0, to SysA with 2.5 gives 1.25. The name comes from the
    // first style.
    const FontStyle mid = FontStyle::blend(*c, *a, 0.5f);
    EXPECT_EQ(mid.getName(), L"SysC");
    EXPECT_TRUE(mid.m_drawHG);
    EXPECT_FLOAT_EQ(mid.m_radius, 1.25f);
    EXPECT_FLOAT_EQ(mid.m_colorHG.a, a->m_colorHG.a * 0.5f);
    const FontStyle start = FontStyle::blend(*c, *a, 0.f);
    EXPECT_FLOAT_EQ(start.m_shadowX, 0.f);
    EXPECT_TRUE(start.m_drawHG) << "set when either style has it";
    // Rings run from 0 to 2, so a factor of 2 extrapolates to 0 + 2 * (2 - 0) = 4.
    EXPECT_FLOAT_EQ(FontStyle::blend(*c, *a, 2.f).m_rings, 4.f) << "the factor is not clamped";

    // The colour conversion rounds and clamps.
    EXPECT_EQ(FontStyle::toArgb(D3DXCOLOR(0.5f, 1.5f, -1.f, 1.f)), 0xFF80FF00u);
}

TEST_F(FontSystem, BitmapFontsAreAskedFirstAndFontsOfTheWrongKindAreRefused) {
    fonttest::loadFixedAtlas();
    fonttest::loadFontText(L"<F><D3DXFONT NAME=\"Twin\" HEIGHT=\"12\"/>"
                           L"<BITMAPFONT NAME=\"Twin\" BITMAPFONT_DATA=\"Cells\" HEIGHT=\"10\" SCALE_WITH_SCREEN=\"0\"/>"
                           L"<D3DXFONT NAME=\"Twin\" HEIGHT=\"40\"/></F>");
    // The D3DX font stands first in the file, yet the lookup returns the bitmap font: between the
    // two kinds the renderer decides, not the order of registration.
    Font* found = m_fonts->findFont(L"Twin");
    ASSERT_NE(dynamic_cast<BitmapFont*>(found), nullptr) << "the bitmap renderer hides a D3DX font of the name";
    // getFont searches the D3DX fonts alone, so it reaches the Twin that findFont hides.
    auto* d3dx = dynamic_cast<D3DXFont*>(m_fonts->getFont(L"Twin"));
    ASSERT_NE(d3dx, nullptr);
    EXPECT_EQ(d3dx->getUnscaledHeight(), 12u) << "the first font of a name stays";
    EXPECT_FALSE(m_fonts->addFont(found)) << "a bitmap font is no D3DX font";
    EXPECT_FALSE(m_fonts->getBitmapInterface().addFont(d3dx));
    EXPECT_FALSE(m_fonts->addFont(nullptr));
    // The atlas is already registered under its name, so adding the same object again is refused.
    EXPECT_FALSE(m_fonts->getBitmapInterface().addBitmapFontData(
        m_fonts->getBitmapInterface().findBitmapFontData(L"Cells")));

    fonttest::loadFontText(L"<F><FONTSTYLE NAME=\"TwinStyle\"/></F>");
    // DT_CALCRECT writes the measured size back into the rectangle. The two Twins differ in
    // height, 10 against 12, so the bottom edge reveals which one measured. The rectangle must be
    // set anew before the second call.
    RECT r{0, 0, 200, 100};
    m_fonts->drawText(L"Twin", L"ab", r, DT_CALCRECT, L"TwinStyle");
    EXPECT_EQ(r.bottom, 10) << "measured by the bitmap font";
    // By font object the kind decides, registered or not.
    r = RECT{0, 0, 200, 100};
    m_fonts->drawText(d3dx, L"ab", r, DT_CALCRECT, m_fonts->findFontStyle(L"TwinStyle"));
    EXPECT_EQ(r.bottom, 12) << "measured by the D3DX font";

    // Each interface removes only fonts of its own kind, so the bitmap font is refused here. This
    // stays last because the checks above still use the D3DX font.
    EXPECT_TRUE(m_fonts->removeFont(d3dx));
    EXPECT_FALSE(m_fonts->removeFont(found));
}

TEST_F(FontSystem, FontsAreCreatedWhenRegisteredAfterTheStart) {
    // Guards the premise: the initial creation is over, so the font loaded next has to be created
    // by its registration.
    ASSERT_TRUE(m_fonts->areFontsCreated());
    fonttest::loadFontText(L"<F><D3DXFONT NAME=\"Late\" FONT_NAME=\"Arial\" HEIGHT=\"15\"/></F>");
    auto* late = dynamic_cast<D3DXFont*>(m_fonts->findFont(L"Late"));
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->isCreated());
    ASSERT_NE(late->getD3DXFont(), nullptr);
    EXPECT_EQ(late->getD3DXFont()->lineHeight(), 15);
    // A setter recreates the device font at once.
    ChangeCounter counter;
    // Connected after the font was created, so the count covers the setter alone.
    late->sigChanged.connect(&counter, &ChangeCounter::onChanged);
    late->setHeight(30);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(late->getD3DXFont()->lineHeight(), 30);
}

TEST_F(FontSystem, ResourcesKeepTheirFacesAliveAndBrokenFilesFallBackToArial) {
    fonttest::loadShippedFonts();
    FontResourceHandle* arial = m_fonts->findFontResource(L"Arial");
    ASSERT_NE(arial, nullptr);
    EXPECT_NE(arial->getHandle(), nullptr) << "the shipped face installs";
    EXPECT_EQ(arial->getFontCount(), 1u);

    // The capture must exist before the load, because the messages are logged while the file is
    // read.
    LogCapture log;
    fonttest::loadFontText(
        L"<F><FONT_RESOURCE NAME=\"Broken\" FILENAME=\"fontfix\\broken.ttf\"/>"
        L"<FONT_RESOURCE NAME=\"Gone\" FILENAME=\"fontfix\\missing.ttf\"/>"
        L"<FONT_RESOURCE NAME=\"Broken\" FILENAME=\"data\\fonts\\LiberationSans-Regular.ttf\"/>"
        L"<D3DXFONT NAME=\"FromBroken\" FONT_NAME=\"Broken\" HEIGHT=\"20\"/>"
        L"<D3DXFONT NAME=\"KeepsArial\" FONT_NAME=\"Arial\" HEIGHT=\"20\"/></F>");
    EXPECT_TRUE(log.contains(L"damaged")) << std::string(log.text().begin(), log.text().end());
    EXPECT_TRUE(log.contains(L"missing.ttf"));
    FontResourceHandle* broken = m_fonts->findFontResource(L"Broken");
    ASSERT_NE(broken, nullptr);
    // The third entry gives Broken a usable file. A handle that is still null shows it did not
    // replace the first.
    EXPECT_EQ(broken->getHandle(), nullptr) << "the first of a name stays, though nothing installed";
    ASSERT_NE(m_fonts->findFontResource(L"Gone"), nullptr);

    auto* fallback = dynamic_cast<D3DXFont*>(m_fonts->findFont(L"FromBroken"));
    ASSERT_NE(fallback, nullptr);
    // The font stays linked to the failed resource although another face draws for it.
    // getFontName() reports the name asked for, familyName() the face really opened.
    EXPECT_EQ(fallback->getFontResource(), broken);
    EXPECT_FALSE(fallback->hasCreateFailed());
    ASSERT_NE(fallback->getD3DXFont(), nullptr) << "the fallback face draws";
    EXPECT_EQ(fallback->getFontName(), L"Broken") << "the refused name is kept";
    EXPECT_EQ(fallback->getD3DXFont()->familyName(), L"Liberation Sans");

    auto* keeps = dynamic_cast<D3DXFont*>(m_fonts->findFont(L"KeepsArial"));
    ASSERT_NE(keeps, nullptr);
    EXPECT_EQ(keeps->getFontResource(), arial) << "FONT_NAME names the resource without USE_FONT_RESOURCE";

    // And it draws: some ink where the text goes.
    fonttest::clear();
    RECT r{10, 10, 300, 60};
    m_fonts->drawText(fallback, L"Hallo", r, 0, m_fonts->findFontStyle(L"default"));
    const RECT ink = fonttest::readBackBuffer().ink();
    // The box starts at x = 10: no ink may lie left of it, and ink beyond 40 means the word spans
    // more than a letter or two.
    EXPECT_GE(ink.left, 10);
    EXPECT_GT(ink.right, 40);
}

TEST_F(FontSystem, FontsFollowTheDisplayModeAndRebuildAfterAReset) {
    fonttest::loadShippedFonts();
    // Three kinds of font: one that scales, one that opts out with SCALE_WITH_SCREEN, and one with
    // a run-time atlas. The atlas range 65 to 90 covers A to Z, enough for the "AB" measured
    // below.
    fonttest::loadFontText(L"<F><D3DXFONT NAME=\"Scaled\" HEIGHT=\"15\" WIDTH=\"0\"/>"
                           L"<D3DXFONT NAME=\"Fixed15\" HEIGHT=\"15\" SCALE_WITH_SCREEN=\"0\"/>"
                           L"<BITMAPFONT NAME=\"Atlas15\" HEIGHT=\"15\" CREATE_BITMAP_FONT_DATA=\"1\">"
                           L"<CREATE_PARAMS><RANGE START=\"65\" END=\"90\"/></CREATE_PARAMS></BITMAPFONT></F>");
    auto* scaled = dynamic_cast<D3DXFont*>(m_fonts->findFont(L"Scaled"));
    auto* fixed = dynamic_cast<D3DXFont*>(m_fonts->findFont(L"Fixed15"));
    auto* atlas = dynamic_cast<BitmapFont*>(m_fonts->findFont(L"Atlas15"));
    ASSERT_TRUE(scaled && fixed && atlas);
    ASSERT_NE(atlas->getData(), nullptr);
    EXPECT_TRUE(atlas->getData()->isLoaded());
    ChangeCounter scaledChanges, fixedChanges;
    scaled->sigChanged.connect(&scaledChanges, &ChangeCounter::onChanged);
    fixed->sigChanged.connect(&fixedChanges, &ChangeCounter::onChanged);
    D3DInterface* d3d = D3DInterface::getInstance();

    // A forced reset at the same size: new device fonts for scaled fonts only.
    d3d->resetDevice(*d3d->getPresentParams());
    EXPECT_EQ(scaledChanges.changes, 1);
    EXPECT_EQ(fixedChanges.changes, 0);
    ASSERT_NE(scaled->getD3DXFont(), nullptr);
    EXPECT_EQ(scaled->getD3DXFont()->lineHeight(), 15);
    ASSERT_NE(fixed->getD3DXFont(), nullptr);

    // Expected height is 15 * screen height / 768 with the fraction dropped: 1080 gives 21.09, so
    // 21, and 720 gives 14.06, so 14. The width plays no part. The 1024 x 768 entry comes last so
    // that the display ends at the size where 15 stays 15.
    const struct {
        UINT width, height;
        int pixels;
    } modes[] = {{1920, 1080, 21}, {1280, 720, 14}, {1024, 768, 15}};
    BitmapFontInterface& bitmaps = m_fonts->getBitmapInterface();
    RECT laid{0, 0, 400, 100};
    // Leaves one kept layout behind for the first pass to see dropped. Later passes rely on the
    // measurement at the end of the pass before.
    m_fonts->drawText(atlas, L"AB", laid, DT_CALCRECT, m_fonts->findFontStyle(L"default"));
    for (const auto& m : modes) {
        SCOPED_TRACE(std::to_string(m.width) + "x" + std::to_string(m.height));
        // Kept only to compare addresses. The mode change replaces the atlas, so this pointer must
        // not be followed afterwards.
        const BitmapFontData* before = atlas->getData();
        ASSERT_GT(bitmaps.keptLayoutCount(), 0u);
        ASSERT_TRUE(d3d->changeDisplayMode(fonttest::mode(m.width, m.height), -1, false));
        ASSERT_EQ(d3d->getHeight(), m.height);
        // Texts laid out with the old atlas point at its glyphs: they went
        // with it (a new atlas at the old one's address would find them).
        EXPECT_EQ(bitmaps.keptLayoutCount(), 0u);
        // getHeight(true) gives the height scaled to the screen, getHeight(false) the one from the
        // font file, which no mode change alters.
        EXPECT_EQ(scaled->getHeight(true), float(m.pixels));
        EXPECT_EQ(scaled->getHeight(false), 15.f);
        EXPECT_EQ(scaled->scaledWidth(), 0u) << "a width of 0 stays 0";
        ASSERT_NE(scaled->getD3DXFont(), nullptr);
        EXPECT_EQ(scaled->getD3DXFont()->lineHeight(), m.pixels);
        EXPECT_EQ(fixed->getD3DXFont()->lineHeight(), 15);
        // The run-time atlas is rendered again at the new size.
        ASSERT_NE(atlas->getData(), nullptr);
        EXPECT_NE(atlas->getData(), before);
        EXPECT_TRUE(atlas->getData()->isLoaded());
        EXPECT_EQ(atlas->getHeight(true), float(m.pixels));
        RECT r{0, 0, 400, 100};
        m_fonts->drawText(atlas, L"AB", r, DT_CALCRECT, m_fonts->findFontStyle(L"default"));
        // One line of text measures exactly the scaled font height, which shows that layout uses
        // the new atlas. It also keeps a layout again for the next pass.
        EXPECT_EQ(r.bottom - r.top, m.pixels);
    }
    // One change from the forced reset plus one for each of the three modes; the font that opted
    // out of scaling stays at none.
    EXPECT_EQ(scaledChanges.changes, 4);
    EXPECT_EQ(fixedChanges.changes, 0);
}
