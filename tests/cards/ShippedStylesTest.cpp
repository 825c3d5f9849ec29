// The shipped styles file read through the archive, the way the game reads it.

#include "StylesTestUtil.h"

#include "cards/styles/Background.h"
#include "cards/styles/GameStyle.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/Style.h"
#include "cards/styles/StyleFactors.h"
#include "cards/styles/StyleManager.h"
#include "core/FRect.h"
#include "core/Logger.h"
#include "core/files/File.h"
#include "graphics2d/D3DXSprite.h"
#include "graphics2d/TextureManager.h"
#include "platform/win32/FileSystem.h"

#include <cmath>

using namespace Solitaire;

namespace {

class ShippedStyles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        styletest::startDevice();
        static bool archive = false;
        if (archive)
            return;
        archive = true;
        auto* gob = new Ostrel::GOBFile(L"BASEGOB", win32::hostToWide(OSTREL_RUN_DIR "/vexar.gob"), 0);
        ASSERT_NE(gob->getHandle(), nullptr) << "build the vexar_gob target first";
        Ostrel::GOBManager::instance()->addArchive(gob);
        Ostrel::GOBManager::instance()->buildDefaultOrder(0);
    }
    void SetUp() override {
        g_cardScale = 0.5f;
        g_randomFactor = 0.0f;
        g_screenFactor = 1.0f;
        g_gameScaleFactor = 1.0f;
    }
};

std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

} // namespace

TEST_F(ShippedStyles, TheStylesFileLoadsCompletely) {
    Ostrel::XMLNode root;
    ASSERT_TRUE(root.load(L"data\\Styles.sty"));
    StyleManager m;
    Ostrel::LogCapture log;
    m.load(root);
    EXPECT_TRUE(log.text().empty()) << narrow(log.text());

    // Three card sets, each in a group of its own under the same label, with every picture;
    // the large print also in every group under its own name, for a game that asks for it.
    ASSERT_EQ(m.getCardsetSets().size(), 3u);
    const std::vector<std::wstring> names = Kartenset::allTextureNames();
    for (CardsetSet* group : m.getCardsetSets()) {
        ASSERT_EQ(group->getEntries().size(), 2u) << narrow(group->getName());
        EXPECT_EQ(group->getEntries()[0].label, L"STANDARD");
        EXPECT_EQ(group->getEntries()[1].label, L"GROSSDRUCK");
        EXPECT_EQ(group->getEntries()[1].kartenset->getName(), L"GROSSDRUCK");
        Kartenset* k = group->getEntries()[0].kartenset;
        for (uint32_t c = 0; c < 4; ++c)
            for (uint32_t v = 0; v < 13; ++v)
                EXPECT_NE(k->faceSlot(c, v)->texture, nullptr) << narrow(Kartenset::faceName(c, v));
        for (uint32_t i = 0; i < Kartenset::kStarSlots; ++i)
            EXPECT_NE(k->starSlot(i)->texture, nullptr) << i;
        for (uint32_t i : {0u, 1u, 2u, 3u, 9u})
            EXPECT_NE(k->m_colourMarks[i].texture, nullptr) << i;
        for (uint32_t i = 0; i < 13; ++i)
            EXPECT_NE(k->m_valueMarks[i].texture, nullptr) << i;
        EXPECT_NE(k->m_valueMarks[17].texture, nullptr);
        for (uint32_t i = 0; i < 2; ++i) {
            EXPECT_NE(k->backSlot(i, false).texture, nullptr);
            EXPECT_NE(k->backSlot(i, true).texture, k->backSlot(i, false).texture); // own flat backs
        }
        for (uint32_t i = 0; i < Kartenset::kPileSlots; ++i)
            EXPECT_NE(k->pileSlot(i)->texture, nullptr) << i;
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_NE(k->m_locks[i].texture, nullptr) << i;
            EXPECT_NE(k->m_keys[i].texture, nullptr) << i;
        }
        EXPECT_NE(k->m_mark.texture, nullptr);
        EXPECT_NE(k->m_shape.texture, nullptr);
        EXPECT_NE(k->m_wildcard.texture, nullptr);
        EXPECT_NE(k->m_joker.texture, nullptr);
        EXPECT_EQ(k->m_minSize, D3DXVECTOR2(88, 128));
        EXPECT_EQ(k->m_maxSize, D3DXVECTOR2(132, 192));
    }
    // The current set: its pictures keep the shape of a card.
    ASSERT_NE(m.getKartenset(), nullptr);
    EXPECT_EQ(m.getKartenset()->getName(), L"KLASSISCH");
    EXPECT_EQ(m.getCardsetSet()->getName(), L"KLASSISCH");
    EXPECT_NEAR(m.getKartenset()->faceSlot(0, 0)->aspect, 176.0f / 256.0f, 1e-4f);
    EXPECT_EQ(m.getKartenset()->m_cardSize, D3DXVECTOR2(110, 160));
    // Switching groups by the options screen's indices keeps the label.
    for (int i : {1, 2, 0}) {
        m.setCardsetSetByIndex(i);
        EXPECT_EQ(m.indexOfCardsetSet(m.getCardsetSet()), i);
        EXPECT_EQ(m.getKartenset(), m.getCardsetSet()->getEntries()[0].kartenset);
    }

    ASSERT_NE(m.getBackground(), nullptr);
    EXPECT_EQ(m.getBackground()->getName(), L"FILZ");
    ASSERT_NE(m.getBackground()->getTexture(), nullptr);

    ASSERT_NE(m.getStyle(), nullptr);
    EXPECT_EQ(m.getStyle()->getName(), L"STANDARD");
    EXPECT_NEAR(m.getStyle()->m_offset.y, 1.0f + 0.1f * 0.3f, 1e-5f); // STYLE_PARAM 0.3
    EXPECT_EQ(m.getStyle()->m_aufdeckenWaittimer2, 0.15f);
    ASSERT_NE(m.getGameStyle(), nullptr);
    EXPECT_EQ(m.getGameStyle()->getName(), L"STANDARD");
    for (uint32_t i = 0; i < GameStyle::CUE_COUNT; ++i)
        EXPECT_EQ(m.getGameStyle()->getCue(i), GameStyle::defaultCue(i)) << i;

    // The shipped style gives every highlight block itself.
    Ostrel::XMLNode* style = root.findChild(L"STYLE");
    ASSERT_NE(style, nullptr);
    for (uint32_t i = 0; i < Style::HIGHLIGHT_COUNT; ++i)
        EXPECT_NE(style->findChild(Style::highlightBlockName(i)), nullptr) << i;
    ASSERT_NE(style->findChild(L"SPEEDS"), nullptr);
    EXPECT_NE(style->findChild(L"SPEEDS")->findAttribute(L"AUFDECKEN_WAITTIMER2"), nullptr);
}

// One card of each set drawn on the felt, read back and written out to look
// at ("stylefix/shipped_cards.png" in the test folder).
TEST_F(ShippedStyles, OneCardOfEachSetDrawsOnTheFelt) {
    using namespace Ostrel;
    XMLNode root;
    ASSERT_TRUE(root.load(L"data\\Styles.sty"));
    StyleManager m;
    m.load(root);
    IDirect3DDevice9* dev = D3DInterface::getInstance()->getDevice();
    D3DXSprite sprite(D3DInterface::getInstance());
    ASSERT_TRUE(sprite.Create());
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_TRUE(sprite.Begin(0x10, nullptr));
    ASSERT_TRUE(m.getBackground()->render(sprite, FRECT(0.0f, 0.0f, 640.0f, 480.0f)));
    // Herz-Koenig of each set, then the back, at the largest card size.
    for (int i = 0; i < 3; ++i) {
        Kartenset* k = m.getCardsetSets()[size_t(i)]->getEntries()[0].kartenset;
        k->setActive(true);
        const float x = 20.0f + 205.0f * float(i);
        const FRECT face(x, 20.0f, x + 132.0f, 212.0f);
        const FRECT back(x + 30.0f, 250.0f, x + 162.0f, 442.0f);
        EXPECT_TRUE(sprite.DrawTiledInRect(k->faceSlot(3, 12)->texture, nullptr, &face, 1, 1, 0xFFFFFFFF));
        EXPECT_TRUE(sprite.DrawTiledInRect(k->backSlot(0, false).texture, nullptr, &back, 1, 1, 0xFFFFFFFF));
    }
    ASSERT_TRUE(sprite.End());

    IDirect3DSurface9* bb = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    std::vector<D3DCOLOR> px;
    UINT w = 0, h = 0;
    ASSERT_TRUE(dev->readPixels(bb, px, w, h));
    bb->Release();
    std::vector<uint8_t> bgra(px.size() * 4), png;
    for (size_t i = 0; i < px.size(); ++i) {
        bgra[i * 4 + 0] = uint8_t(px[i]);
        bgra[i * 4 + 1] = uint8_t(px[i] >> 8);
        bgra[i * 4 + 2] = uint8_t(px[i] >> 16);
        bgra[i * 4 + 3] = 0xFF;
    }
    std::string err;
    ASSERT_TRUE(d3dx::encodePng(bgra.data(), w, h, size_t(w) * 4, false, png, err)) << err;
    ::mkdir("stylefix", 0755);
    if (FILE* f = std::fopen("stylefix/shipped_cards.png", "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }

    auto at = [&](int x, int y) {
        const D3DCOLOR c = px[size_t(y) * w + size_t(x)];
        return std::array<int, 3>{int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
    };
    auto isFelt = [](std::array<int, 3> c) { return c[1] > c[0] + 20 && c[1] > c[2] + 10 && c[1] < 200; };
    // The table is green felt: between the cards, and in the cut corners of a card.
    EXPECT_TRUE(isFelt(at(5, 5)));
    EXPECT_TRUE(isFelt(at(215, 300)));
    EXPECT_TRUE(isFelt(at(21, 21))); // the rounded corner of the first card
    for (int i = 0; i < 3; ++i) {
        const int x = 20 + 205 * i;
        // The white face near its edge, inside the rounding.
        const auto paper = at(x + 66, 24);
        EXPECT_GT(paper[0], 225) << i;
        EXPECT_GT(paper[1], 225) << i;
        EXPECT_GT(paper[2], 220) << i;
        // A red index (the heart king) in the top-left corner: some clearly red pixel.
        bool red = false;
        for (int y = 28; y < 100 && !red; ++y)
            for (int xx = x + 4; xx < x + 40 && !red; ++xx) {
                const auto c = at(xx, y);
                red = c[0] > 150 && c[1] < 80 && c[2] < 90;
            }
        EXPECT_TRUE(red) << i;
        // The back is not felt and not white.
        const auto back = at(x + 30 + 20, 250 + 40);
        EXPECT_FALSE(isFelt(back)) << i;
        EXPECT_LT(std::min({back[0], back[1], back[2]}), 200) << i;
    }
}
