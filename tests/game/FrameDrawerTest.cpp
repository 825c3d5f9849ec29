// The settings object's nine-cell frames: where each cell of the frame sheet
// goes for a rectangle, border, row and column blocks, and the frames drawn
// headlessly with the shipped sheet and read back.

#include "engine/EngineParams.h"
#include "game/MyGlobals.h"
#include "graphics2d/Texture.h"
#include "tests/gui/GUITestUtil.h"
#include "tests/support/Image.h"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;
using Solitaire::MyGlobals;

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string text(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

TEST(FrameDrawer, CellsOfAFrame) {
    struct Case {
        const char* what;
        RECT target;
        int32_t border;
        int32_t row, k1, k2, k3;
        // Expected: the top-left and centre destinations, the bottom-right one.
        RECT topLeft, centre, bottomRight;
        // Expected source offsets of the three layers (c1, c3, c2).
        LONG sourceLeft[3];
        LONG sourceTop;
    };
    const Case cases[] = {
        {"a border of 40 around 50 x 30 is cut to 15", {10, 20, 60, 50}, 40, 0, 0, 0, 0,
         {10, 20, 25, 35}, {25, 35, 45, 35}, {45, 35, 60, 50}, {0, 300, 600}, 0},
        {"a plain border", {100, 100, 300, 200}, 40, 0, 0, 0, 0,
         {100, 100, 140, 140}, {140, 140, 260, 160}, {260, 160, 300, 200}, {0, 300, 600}, 0},
        {"edges given the wrong way round are normalised", {300, 200, 100, 100}, 40, 0, 0, 0, 0,
         {100, 100, 140, 140}, {140, 140, 260, 160}, {260, 160, 300, 200}, {0, 300, 600}, 0},
        {"border 0: the centre fills the rectangle", {0, 0, 1024, 768}, 0, 0, 0, 0, 0,
         {0, 0, 0, 0}, {0, 0, 1024, 768}, {1024, 768, 1024, 768}, {0, 300, 600}, 0},
        {"a negative border counts as 0", {5, 5, 25, 25}, -7, 0, 0, 0, 0,
         {5, 5, 5, 5}, {5, 5, 25, 25}, {25, 25, 25, 25}, {0, 300, 600}, 0},
        {"integer halves of an odd size", {0, 0, 51, 41}, 25, 0, 0, 0, 0,
         {0, 0, 20, 20}, {20, 20, 31, 21}, {31, 21, 51, 41}, {0, 300, 600}, 0},
        {"a border of exactly half is cut to the smaller half", {0, 0, 80, 40}, 20, 0, 0, 0, 0,
         {0, 0, 20, 20}, {20, 20, 60, 20}, {60, 20, 80, 40}, {0, 300, 600}, 0},
        {"row and column blocks move the sources", {0, 0, 100, 100}, 10, 1, 1, 0, 2,
         {0, 0, 10, 10}, {10, 10, 90, 90}, {90, 90, 100, 100}, {100, 500, 600}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto layers =
            MyGlobals::layoutFrame(c.target, c.border, 0xFF000001, 0xFF000002, 0xFF000003, c.row, c.k1, c.k2, c.k3);
        EXPECT_EQ(layers[0].colour, 0xFF000001u);
        EXPECT_EQ(layers[1].colour, 0xFF000003u) << "the third colour is drawn second";
        EXPECT_EQ(layers[2].colour, 0xFF000002u);
        EXPECT_TRUE(sameRect(layers[0].cells[0].destination, c.topLeft)) << text(layers[0].cells[0].destination);
        EXPECT_TRUE(sameRect(layers[0].cells[4].destination, c.centre)) << text(layers[0].cells[4].destination);
        EXPECT_TRUE(sameRect(layers[0].cells[8].destination, c.bottomRight)) << text(layers[0].cells[8].destination);
        for (size_t layer = 0; layer < 3; ++layer) {
            for (size_t i = 0; i < 9; ++i) {
                // Every layer covers the same destinations; its sources are the
                // 30 x 30 cells of its block, in reading order.
                EXPECT_TRUE(sameRect(layers[layer].cells[i].destination, layers[0].cells[i].destination));
                const LONG left = c.sourceLeft[layer] + LONG(i % 3) * 30, top = c.sourceTop + LONG(i / 3) * 30;
                EXPECT_TRUE(sameRect(layers[layer].cells[i].source, RECT{left, top, left + 30, top + 30}))
                    << "layer " << layer << " cell " << i << " " << text(layers[layer].cells[i].source);
            }
        }
        // The nine destinations tile the normalised rectangle without gaps.
        const RECT& tl = layers[0].cells[0].destination;
        const RECT& br = layers[0].cells[8].destination;
        EXPECT_EQ(tl.left, std::min(c.target.left, c.target.right));
        EXPECT_EQ(br.bottom, std::max(c.target.top, c.target.bottom));
        EXPECT_EQ(layers[0].cells[1].destination.left, tl.right);
        EXPECT_EQ(layers[0].cells[2].destination.left, layers[0].cells[1].destination.right);
        EXPECT_EQ(layers[0].cells[3].destination.top, tl.bottom);
        EXPECT_EQ(layers[0].cells[6].destination.top, layers[0].cells[3].destination.bottom);
    }
}

class FrameDrawerDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::startDevice();
        guitest::openArchive();
        guitest::useShippedSpriteEffect();
        EngineParams params(nullptr);
        m_globals.loadFrameRects(params);
        ASSERT_NE(m_globals.getFrameTexture(), nullptr) << "the shipped sheet \"RECTS\"";
    }
    // Draws the frame over a cleared back buffer and reads it back.
    testsupport::Image draw(D3DCOLOR background, const RECT& target, int32_t border, D3DCOLOR c1, D3DCOLOR c2,
                            D3DCOLOR c3) {
        IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
        device->BeginScene();
        BaseSprite* sprite = guiSpriteRenderer();
        sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        m_globals.drawFrame(target, border, c1, c2, c3, 0, 0, 0, 0);
        sprite->End();
        device->EndScene();
        return testsupport::readBackBuffer(device);
    }
    MyGlobals m_globals;
};

TEST_F(FrameDrawerDrawing, TheSheetHasItsBlocks) {
    Texture2D* sheet = m_globals.getFrameTexture();
    EXPECT_EQ(sheet->getWidth(), 700u);
    EXPECT_EQ(sheet->getHeight(), 300u) << "row 0 for framed labels, row 2 for grid cells";
}

TEST_F(FrameDrawerDrawing, PauseShadeOverTheWholeScreen) {
    // Border 0 and black at alpha 160: the solid centre cell darkens the rectangle evenly.
    const testsupport::Image img = draw(0xFFFFFFFF, RECT{0, 0, 512, 384}, 0, 0xA0000000, 0, 0);
    for (const auto& p : {std::pair{1, 1}, {256, 192}, {510, 382}})
        EXPECT_PIXEL_NEAR(img, p.first, p.second, 0xFF5F5F5F, 3);
    EXPECT_PIXEL_NEAR(img, 600, 500, 0xFFFFFFFF, 0);
}

TEST_F(FrameDrawerDrawing, FramedLabelWithOutline) {
    // A blue plate with a red outline, as behind the in-game help text.
    const testsupport::Image img = draw(0xFF000000, RECT{100, 100, 400, 260}, 40, 0xFF3080C0, 0xFFFF0000, 0);
    img.savePng("frame-drawer.png");
    EXPECT_PIXEL_NEAR(img, 250, 180, 0xFF3080C0, 3) << "the plate's middle";
    EXPECT_PIXEL_NEAR(img, 101, 101, 0xFF000000, 8) << "the rounded corner leaves the background";
    EXPECT_PIXEL_NEAR(img, 50, 50, 0xFF000000, 0) << "nothing outside";
    // The outline runs a few pixels inside the edge, across the middle of the top side.
    int reddest = 0;
    for (int y = 100; y < 112; ++y)
        reddest = std::max(reddest, int((img.at(250, y) >> 16) & 0xFF) - int(img.at(250, y) & 0xFF));
    EXPECT_GT(reddest, 150) << "a red line near the top edge";
}

} // namespace
