// The shipped window games' pictures as the program loads them from the
// archive: the small pictures a frame draws together (baskets and produce,
// tools and outlines, signs and tick boxes, stones, forms, details) are
// cells of one sheet per game, so the sprite batch draws them at once; every
// cell is framed by texels that repeat its edge or are clear, so a picture
// drawn larger filters in nothing of its neighbours; and a window that tests
// its texture under the pointer reads its own cell, not the sheet's corner.

#include "MinigameHarness.h"

#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "SheetCells.h"
#include "tests/support/ShippedArchive.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

class ShippedWindowGames : public minitest::MinigameTest {
protected:
    bool loadShipped() {
        Ostrel::XMLNode root;
        if (!root.load(L"data\\Games\\minigames.min"))
            return false;
        manager().load(root);
        return true;
    }
    testsupport::ShippedArchive m_shipped;
};

std::string narrowName(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The textures the templates whose names start with one of the prefixes
// draw as their normal and pressed looks, with the names they were found under.
void templateLooks(const std::vector<std::wstring>& prefixes,
                   std::vector<std::pair<std::wstring, Ostrel::Texture2D*>>& out) {
    for (Ostrel::GUIWindow* w : Ostrel::GUISystem::getInstance()->getTemplates())
        for (const std::wstring& prefix : prefixes)
            if (w->getName().rfind(prefix, 0) == 0) {
                Ostrel::DrawOptions& d = w->getDrawOptions();
                for (Ostrel::Texture2D* t : {d.getTexNormal(), d.getTexPress()})
                    if (t)
                        out.emplace_back(w->getName(), t);
            }
}

} // namespace

TEST_F(ShippedWindowGames, PicturesDrawnTogetherAreGutteredCellsOfOneSheet) {
    ASSERT_TRUE(m_shipped.ok());
    ASSERT_TRUE(loadShipped());

    // Windows are found by the prefixes of their template names, animations
    // by their names.
    struct Case {
        const wchar_t* kind;
        std::vector<std::wstring> windows;
        std::vector<std::wstring> animations;
        size_t pictures; // as many as the game shows
    };
    const Case cases[] = {
        {L"assignment", {L"ERNTE_KORB_", L"ERNTE_TEIL_"}, {}, 9},
        {L"target drop", {L"WERKSTATT_UMRISS_", L"WERKSTATT_WERKZEUG_"}, {}, 8},
        {L"right symbol", {L"WAPPEN_SYMBOL_", L"WAPPEN_HAKEN"}, {}, 8},
        {L"right path", {L"BURGWEG_HAKEN"}, {}, 2},
        {L"sequence", {L"STEINE_SEQUENZ_WINDOW_"}, {}, 8},
        {L"click the objects",
         {},
         {L"MG_ANI_FORM_SCHLUESSEL", L"MG_ANI_FORM_KRONE", L"MG_ANI_FORM_SCHWERT", L"MG_ANI_FORM_KELCH",
          L"MG_ANI_FORM_HUFEISEN", L"MG_ANI_FORM_GLOCKE"},
         6},
        {L"differences",
         {},
         {L"MG_ANI_UNTERSCHIED_SONNE", L"MG_ANI_UNTERSCHIED_SONNE_GEFUNDEN", L"MG_ANI_UNTERSCHIED_VOGEL",
          L"MG_ANI_UNTERSCHIED_VOGEL_GEFUNDEN", L"MG_ANI_UNTERSCHIED_BLUME",
          L"MG_ANI_UNTERSCHIED_BLUME_GEFUNDEN", L"MG_ANI_UNTERSCHIED_FENSTER",
          L"MG_ANI_UNTERSCHIED_FENSTER_GEFUNDEN", L"MG_ANI_UNTERSCHIED_APFEL",
          L"MG_ANI_UNTERSCHIED_APFEL_GEFUNDEN"},
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrowName(c.kind));
        struct Picture {
            std::wstring name;
            IDirect3DTexture9* texture;
            RECT cell;
        };
        std::vector<Picture> pictures;
        std::vector<std::pair<std::wstring, Ostrel::Texture2D*>> found;
        templateLooks(c.windows, found);
        for (const auto& [name, texture] : found) {
            RECT cell;
            texture->getRect(cell);
            pictures.push_back({name, texture->getD3DTextureRef(), cell});
        }
        for (const std::wstring& name : c.animations) {
            Ostrel::Texture2DAnimation* animation = Ostrel::AnimationLibrary::instance().findAnimation(name);
            ASSERT_NE(animation, nullptr) << narrowName(name);
            Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
            ASSERT_NE(frame.getTexture(), nullptr) << narrowName(name);
            pictures.push_back({name, frame.getTexture()->getD3DTextureRef(), frame.getRect()});
        }
        ASSERT_GE(pictures.size(), c.pictures);
        sheetcells::Sheet sheet;
        ASSERT_TRUE(sheetcells::readSheet(pictures.front().texture, sheet));
        for (const Picture& p : pictures) {
            SCOPED_TRACE(testing::Message() << narrowName(p.name) << ", cell " << p.cell.left << ","
                                            << p.cell.top << " - " << p.cell.right << "," << p.cell.bottom);
            EXPECT_EQ(p.texture, pictures.front().texture)
                << "drawn beside the others, but from another texture";
            if (p.texture != pictures.front().texture)
                continue;
            ASSERT_TRUE(p.cell.left >= 0 && p.cell.top >= 0 && p.cell.right <= sheet.width &&
                        p.cell.bottom <= sheet.height && p.cell.left < p.cell.right &&
                        p.cell.top < p.cell.bottom);
            int x = 0, y = 0;
            EXPECT_FALSE(sheetcells::texelBleedingIn(sheet, p.cell, x, y))
                << "the texel at " << x << "," << y << " is " << std::hex << sheet.at(x, y) << std::dec
                << ", not the cell's edge";
        }
    }
}

TEST_F(ShippedWindowGames, ATextureTestUnderThePointerReadsTheWindowsOwnCell) {
    ASSERT_TRUE(m_shipped.ok());
    ASSERT_TRUE(loadShipped());
    // Cells whose clear and opaque texels lie elsewhere than the sheet's
    // corner's: a test that read the corner would answer otherwise somewhere.
    const wchar_t* names[] = {L"MG_ZUORDNEN_APFEL",  L"MG_ZUORDNEN_STEINPILZ", L"MG_ZUORDNEN_KORB_PILZE",
                              L"MG_ZUORDNEN2_SAEGE", L"MG_SYMBOL_HAKEN_AN",    L"MG_SEQUENZ_STEIN_GELB_AN"};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(narrowName(name));
        Ostrel::Texture2D* texture =
            Ostrel::D3DInterface::getInstance()->getTextureManager()->getTexture2D(name);
        ASSERT_NE(texture, nullptr);
        RECT cell;
        texture->getRect(cell);
        sheetcells::Sheet sheet;
        ASSERT_TRUE(sheetcells::readSheet(texture->getD3DTextureRef(), sheet));
        const int w = int(cell.right - cell.left), h = int(cell.bottom - cell.top);
        // The window shows the cell texel for pixel.
        Ostrel::XMLNode node = testsupport::parse(
            std::wstring(L"<WINDOW NAME=\"PROBE\"><WINDOW_PARAMS><GUIRECT><POS_TL/><SIZE X_OFF=\"") +
            std::to_wstring(w) + L"\" Y_OFF=\"" + std::to_wstring(h) +
            L"\"/></GUIRECT><OPTIONS USE_TEXTURE_CHECK=\"1\"/><DRAWOPTIONS TEX_NORMAL=\"" + name +
            L"\"/></WINDOW_PARAMS></WINDOW>");
        Ostrel::GUIWindow* probe = gui().createWindow(node);
        ASSERT_NE(probe, nullptr);
        gui().addRoot(probe);
        probe->updateLayout();
        const FRECT screen(0.0f, 0.0f, 1024.0f, 768.0f);
        int hits = 0, misses = 0, wrong = 0;
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w; x += 3) {
                const uint32_t alpha = sheet.at(int(cell.left) + x, int(cell.top) + y) >> 24;
                const bool hit =
                    probe->hitTest(D3DXVECTOR2(float(x) + 0.5f, float(y) + 0.5f), screen, 2) == probe;
                hits += hit;
                misses += !hit;
                wrong += hit != (alpha >= 16);
            }
        EXPECT_GT(hits, 0);
        EXPECT_GT(misses, 0);
        EXPECT_EQ(wrong, 0);
        gui().clear();
    }
}

// The differences' "found" pictures: the red ring round each detail lies
// wholly inside its cell (round in a square cell, an oval in a wide or tall
// one), so no side of it is cut off where the cell ends.
TEST_F(ShippedWindowGames, FoundRingsLieWithinTheirCells) {
    ASSERT_TRUE(m_shipped.ok());
    ASSERT_TRUE(loadShipped());
    for (const wchar_t* name : {L"MG_ANI_UNTERSCHIED_SONNE_GEFUNDEN", L"MG_ANI_UNTERSCHIED_VOGEL_GEFUNDEN",
                                L"MG_ANI_UNTERSCHIED_BLUME_GEFUNDEN", L"MG_ANI_UNTERSCHIED_FENSTER_GEFUNDEN",
                                L"MG_ANI_UNTERSCHIED_APFEL_GEFUNDEN"}) {
        SCOPED_TRACE(narrowName(name));
        Ostrel::Texture2DAnimation* animation = Ostrel::AnimationLibrary::instance().findAnimation(name);
        ASSERT_NE(animation, nullptr);
        Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
        ASSERT_NE(frame.getTexture(), nullptr);
        const RECT cell = frame.getRect();
        sheetcells::Sheet sheet;
        ASSERT_TRUE(sheetcells::readSheet(frame.getTexture()->getD3DTextureRef(), sheet));
        int edge = 0, red = 0;
        for (int y = int(cell.top); y < int(cell.bottom); ++y)
            for (int x = int(cell.left); x < int(cell.right); ++x) {
                const uint32_t texel = sheet.at(x, y);
                const bool opaque = (texel >> 24) >= 16;
                const bool onEdge = x == int(cell.left) || y == int(cell.top) || x == int(cell.right) - 1 ||
                                    y == int(cell.bottom) - 1;
                edge += opaque && onEdge;
                red += opaque && ((texel >> 16) & 0xFF) > 0xC0 && ((texel >> 8) & 0xFF) < 0x40;
            }
        EXPECT_EQ(edge, 0) << "the ring reaches the cell's edge";
        EXPECT_GT(red, 100) << "a red ring";
    }
}
