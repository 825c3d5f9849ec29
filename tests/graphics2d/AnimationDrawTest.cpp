#include "AnimationTestUtil.h"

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
