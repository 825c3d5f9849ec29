#include "AnimationTestUtil.h"
#include "SpriteEffectFixture.h"
#include "SpriteTestUtil.h"

#include "graphics2d/D3DXSprite.h"
#include "graphics2d/Effect.h"
#include "graphics2d/Sprite.h"
#include "graphics2d/SpriteSet.h"

using namespace Ostrel;
using namespace animtest;

namespace {

// A frame of 20 x 10 made of two parts: the left half from texture A, the
// right half from texture B.
AnimationFrame twoHalves(Texture2D* a, Texture2D* b) {
    AnimationFrame frame;
    frame.m_width = 20.0f;
    frame.m_height = 10.0f;
    AnimationFramePart left(a, RECT{0, 0, 10, 10});
    left.m_rb = D3DXVECTOR2(-10.0f, 0.0f);
    AnimationFramePart right(b, RECT{100, 0, 110, 10});
    right.m_tl = D3DXVECTOR2(10.0f, 0.0f);
    frame.m_parts = {left, right};
    return frame;
}

SpriteDrawItem tile(RECT source, float scale, D3DXVECTOR2 position) {
    SpriteDrawItem item;
    item.source = source;
    item.scale = D3DXVECTOR2(scale, scale);
    item.position = position;
    item.centre = D3DXVECTOR2(3.0f, 4.0f);
    return item;
}

} // namespace

TEST(AnimationDraw, TilesAreMappedOntoTheFramesParts) {
    Texture2D* a = libraryTexture(L"partA", 16, 16);
    Texture2D* b = libraryTexture(L"partB", 128, 16);
    const AnimationFrame frame = twoHalves(a, b);
    const struct {
        RECT source;
        float scale;
        std::vector<Texture2D*> textures;
        std::vector<RECT> sources;
        std::vector<float> shiftX; // how far each piece moved right
    } cases[] = {
        // The whole frame: each part in its own place.
        {{0, 0, 20, 10}, 1.0f, {a, b}, {{0, 0, 10, 10}, {100, 0, 110, 10}}, {0.0f, 10.0f}},
        {{0, 0, 20, 10}, 2.0f, {a, b}, {{0, 0, 10, 10}, {100, 0, 110, 10}}, {0.0f, 20.0f}},
        // The middle of the frame: the inner halves of both parts.
        {{5, 0, 15, 10}, 1.0f, {a, b}, {{5, 0, 10, 10}, {100, 0, 105, 10}}, {0.0f, 5.0f}},
        // Only the left part; a tile that only touches the right one leaves it out.
        {{0, 0, 10, 10}, 1.0f, {a}, {{0, 0, 10, 10}}, {0.0f}},
        {{12, 2, 20, 8}, 1.0f, {b}, {{102, 2, 110, 8}}, {0.0f}},
    };
    for (const auto& c : cases) {
        std::vector<AnimationPartItem> out;
        const D3DXVECTOR2 at(50.0f, 60.0f);
        mapFramePartsToItems(frame, {tile(c.source, c.scale, at)}, out);
        ASSERT_EQ(out.size(), c.textures.size()) << c.source;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].texture, c.textures[i]) << c.source << " piece " << i;
            EXPECT_EQ(out[i].item.source, c.sources[i]) << c.source << " piece " << i;
            EXPECT_FLOAT_EQ(out[i].item.position.x, at.x + c.shiftX[i]) << c.source << " piece " << i;
            // The turning centre moves the other way, so the whole turns about one point.
            EXPECT_FLOAT_EQ(out[i].item.centre.x, 3.0f - c.shiftX[i]) << c.source << " piece " << i;
            EXPECT_FLOAT_EQ(out[i].item.position.y, at.y);
        }
    }
}

TEST(AnimationDraw, FramesWithoutSizeMapNothing) {
    AnimationFrame frame = twoHalves(libraryTexture(L"partA", 16, 16), libraryTexture(L"partB", 128, 16));
    frame.m_width = 0.0f;
    std::vector<AnimationPartItem> out;
    mapFramePartsToItems(frame, {tile(RECT{0, 0, 20, 10}, 1.0f, D3DXVECTOR2(0.0f, 0.0f))}, out);
    EXPECT_TRUE(out.empty());
}

TEST(AnimationDraw, RepeatedTilesEachCoverBothParts) {
    const AnimationFrame frame =
        twoHalves(libraryTexture(L"partA", 16, 16), libraryTexture(L"partB", 128, 16));
    // Two whole frames side by side: items outer, parts inner.
    std::vector<AnimationPartItem> out;
    mapFramePartsToItems(frame,
                         {tile(RECT{0, 0, 20, 10}, 1.0f, D3DXVECTOR2(0.0f, 0.0f)),
                          tile(RECT{0, 0, 20, 10}, 1.0f, D3DXVECTOR2(20.0f, 0.0f))},
                         out);
    ASSERT_EQ(out.size(), 4u);
    const float xs[] = {0.0f, 10.0f, 20.0f, 30.0f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out[i].item.position.x, xs[i]) << i;
        EXPECT_EQ(out[i].texture->getName(), i % 2 ? L"partB" : L"partA");
    }
}

namespace {

constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kYellow = 0xFFFFFF00, kBlack = 0xFF000000;

// A filled texture in the animation library under the name.
void libraryImage(const std::wstring& name, UINT w, UINT h, const spritetest::PixelFn& f) {
    if (AnimationLibrary::instance().getTextures().getTexture2D(name))
        return;
    auto* t = new Texture2D();
    spritetest::fill(*t, w, h, f);
    t->setName(name);
    AnimationLibrary::instance().getTextures().addTexture(t, true);
}

} // namespace

// A frame of 16 x 8 whose left half shows the quadrants of one texture and
// whose right half is yellow from another (parts show their pixels 1:1 in
// the frame), drawn repeated, cut and scaled.
TEST(AnimationDrawPixels, MultiPartFramesDrawTiled) {
    textest::startDevice();
    libraryImage(L"drawQuadrants", 8, 8, spritetest::quadrants(8, 8));
    libraryImage(L"drawYellow", 8, 8, spritetest::solid(kYellow));
    AnimationPtr a =
        animation(L"<ANIMATION_2D NAME=\"halves\"><FRAME FRAME_SIZE=\"16 8\" TEXTUR=\"drawQuadrants\">"
                  L"<FRAME_PART TEX_RECT=\"0 0 8 8\" RB=\"-8 0\"/>"
                  L"<FRAME_PART TEXTUR=\"drawYellow\" TEX_RECT=\"0 0 8 8\" TL=\"8 0\"/>"
                  L"</FRAME></ANIMATION_2D>");
    D3DXSprite sprite(D3DInterface::getInstance());
    ASSERT_TRUE(sprite.Create());
    spritetest::clear(kBlack);
    ASSERT_TRUE(sprite.Begin(0, nullptr));
    // Twice along x, then a cut tile that covers only the left part.
    EXPECT_TRUE(a->drawTiled(sprite, SpriteTransform(D3DXVECTOR2(10, 10), D3DXVECTOR2(40, 8)), SDP_REPEAT,
                             SDP_SCALE, kWhite));
    // The whole frame scaled to 32 x 16.
    EXPECT_TRUE(a->drawTiled(sprite, SpriteTransform(D3DXVECTOR2(100, 100), D3DXVECTOR2(32, 16)), SDP_SCALE,
                             SDP_SCALE, kWhite));
    EXPECT_TRUE(sprite.End());

    const spritetest::Image img = spritetest::readBackBuffer();
    for (int tile : {0, 16, 32}) {
        EXPECT_PIXEL(img, 10 + tile, 10, kRed);
        EXPECT_PIXEL(img, 13 + tile, 13, kRed);
        EXPECT_PIXEL(img, 14 + tile, 10, kGreen);
        EXPECT_PIXEL(img, 10 + tile, 17, kBlue);
        EXPECT_PIXEL(img, 17 + tile, 17, kWhite);
    }
    for (int x : {18, 21, 25, 34, 41})
        EXPECT_PIXEL(img, x, 14, kYellow);
    EXPECT_PIXEL(img, 10, 18, kBlack);
    EXPECT_PIXEL(img, 52, 12, kBlack);

    // Scaled pieces are filtered: look inside each quadrant.
    EXPECT_PIXEL(img, 102, 102, kRed);
    EXPECT_PIXEL(img, 112, 102, kGreen);
    EXPECT_PIXEL(img, 102, 112, kBlue);
    EXPECT_PIXEL(img, 112, 112, kWhite);
    EXPECT_PIXEL(img, 120, 102, kYellow);
    EXPECT_PIXEL(img, 128, 112, kYellow);
    EXPECT_PIXEL(img, 133, 108, kBlack);
}

// The frame drawn is the one the position names: a strip of red, green and blue cells.
TEST(AnimationDrawPixels, TheCurrentFrameIsDrawn) {
    textest::startDevice();
    libraryImage(L"drawStrip", 24, 8, [](UINT x, UINT) { return x < 8 ? kRed : x < 16 ? kGreen : kBlue; });
    AnimationPtr a = animation(
        L"<ANIMATION_2D NAME=\"rgb\" ANIMSPEED=\"10\" PLAY=\"1\"><FRAMES "
        L"TEXTUR=\"drawStrip\"><FRAME_PARAMS ANZ_FRAMES=\"3\" SPALTEN=\"3\"/></FRAMES></ANIMATION_2D>");
    D3DXSprite sprite(D3DInterface::getInstance());
    ASSERT_TRUE(sprite.Create());
    for (const D3DCOLOR want : {kRed, kGreen, kBlue, kRed}) {
        spritetest::clear(kBlack);
        ASSERT_TRUE(sprite.Begin(0, nullptr));
        EXPECT_TRUE(a->drawTiled(sprite, SpriteTransform(D3DXVECTOR2(20, 20), D3DXVECTOR2(16, 16)), SDP_SCALE,
                                 SDP_SCALE, kWhite));
        EXPECT_TRUE(sprite.End());
        const spritetest::Image img = spritetest::readBackBuffer();
        EXPECT_PIXEL(img, 23, 23, want);
        EXPECT_PIXEL(img, 32, 32, want);
        EXPECT_PIXEL(img, 37, 37, kBlack);
        a->update(0.1);
    }
    // Without frames nothing is drawn.
    AnimationPtr none = animation(L"<ANIMATION_2D NAME=\"empty\"/>");
    ASSERT_TRUE(sprite.Begin(0, nullptr));
    EXPECT_FALSE(none->drawTiled(sprite, SpriteTransform(D3DXVECTOR2(0, 0), D3DXVECTOR2(16, 16)), SDP_SCALE,
                                 SDP_SCALE, kWhite));
    EXPECT_TRUE(sprite.End());
}

// The GUI's path: the batched renderer, one batch, parts from two textures.
// The test effect samples points, so even the scaled pieces are exact.
TEST(AnimationDrawPixels, TheBatchedRendererDrawsMultiPartFrames) {
    textest::startDevice();
    libraryImage(L"drawQuadrants", 8, 8, spritetest::quadrants(8, 8));
    libraryImage(L"drawYellow", 8, 8, spritetest::solid(kYellow));
    AnimationPtr a =
        animation(L"<ANIMATION_2D NAME=\"halves\"><FRAME FRAME_SIZE=\"16 8\" TEXTUR=\"drawQuadrants\">"
                  L"<FRAME_PART TEX_RECT=\"0 0 8 8\" RB=\"-8 0\"/>"
                  L"<FRAME_PART TEXTUR=\"drawYellow\" TEX_RECT=\"0 0 8 8\" TL=\"8 0\"/>"
                  L"</FRAME></ANIMATION_2D>");
    Sprite& sprite = D3DInterface::getInstance()->getSprites()->getSprite();
    Effect* effect = spritetest::loadSpriteTestEffect(8, false);
    spritetest::clear(kBlack);
    ASSERT_TRUE(sprite.Begin(0, effect));
    EXPECT_TRUE(a->drawTiled(sprite, SpriteTransform(D3DXVECTOR2(40, 30), D3DXVECTOR2(64, 16)), SDP_SCALE,
                             SDP_SCALE, kWhite));
    EXPECT_TRUE(sprite.End());
    effect->release();

    // Scaled 4 x 2: quadrants of 16 x 8 on the left half, yellow on the right.
    const spritetest::Image img = spritetest::readBackBuffer();
    EXPECT_PIXEL(img, 40, 30, kRed);
    EXPECT_PIXEL(img, 55, 37, kRed);
    EXPECT_PIXEL(img, 56, 30, kGreen);
    EXPECT_PIXEL(img, 71, 37, kGreen);
    EXPECT_PIXEL(img, 40, 38, kBlue);
    EXPECT_PIXEL(img, 71, 45, kWhite);
    EXPECT_PIXEL(img, 72, 30, kYellow);
    EXPECT_PIXEL(img, 103, 45, kYellow);
    EXPECT_PIXEL(img, 104, 38, kBlack);
    EXPECT_PIXEL(img, 40, 46, kBlack);
}
