/*
 * Checks how a source rectangle is laid out over a destination as a list of sprite items, for the
 * scale, repeat, stretch and clamp modes of each axis. Most tests lay out into a plain rectangle,
 * the others from a transform that may be rotated, and compare the items with positions, scales
 * and source ends worked out by hand. Item order is part of the expectation: whole tiles come
 * column by column, then the cut right column, the bottom row and the corner. The last test holds
 * the one-piece shortcut against the general layout, using the latter as reference.
 */
#include "graphics2d/TileLayout.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace {
// One wanted item. Only the right and bottom source ends are listed, because a tile is cut at
// those sides and keeps the source's left and top.
struct Expected {
    float x, y;         // position
    float kx, ky;       // scale
    LONG right, bottom; // source end (left and top stay)
};

// Compares item by item in order. A wrong count stops the comparison here, before the index could
// run past the end. Rotation is not compared, so tests that need it check it themselves.
void expectItems(const std::vector<SpriteDrawItem>& items, const std::vector<Expected>& want, const RECT& s) {
    ASSERT_EQ(items.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        // Loose enough for the rounded positions in the tables, such as 33.333 for 100 / 3.
        EXPECT_NEAR(items[i].position.x, want[i].x, 1e-2f);
        EXPECT_NEAR(items[i].position.y, want[i].y, 1e-2f);
        EXPECT_NEAR(items[i].scale.x, want[i].kx, 1e-4f);
        EXPECT_NEAR(items[i].scale.y, want[i].ky, 1e-4f);
        EXPECT_EQ(items[i].source.left, s.left);
        EXPECT_EQ(items[i].source.top, s.top);
        EXPECT_EQ(items[i].source.right, want[i].right);
        EXPECT_EQ(items[i].source.bottom, want[i].bottom);
        EXPECT_EQ(items[i].centre.x, 0.0f);
        EXPECT_EQ(items[i].centre.y, 0.0f);
    }
}
} // namespace

TEST(TileLayout, RepeatGridWithCutEdges) {
    const RECT s{0, 0, 32, 32};
    std::vector<SpriteDrawItem> items;
    // The destination is 100 x 64. Across, 100 / 32 leaves three whole tiles and 100 - 96 = 4
    // pixels. Down, two tiles fit exactly, yet the bottom row is still laid out.
    layoutSpriteTilesInRect(items, s, FRECT(10, 20, 110, 84), SDP_REPEAT, SDP_REPEAT);
    // 3 x 2 whole tiles, a right column 4 px wide, a bottom row one source
    // pixel high just below the destination, and the corner.
    expectItems(items,
                {{10, 20, 1, 1, 32, 32},
                 {10, 52, 1, 1, 32, 32},
                 {42, 20, 1, 1, 32, 32},
                 {42, 52, 1, 1, 32, 32},
                 {74, 20, 1, 1, 32, 32},
                 {74, 52, 1, 1, 32, 32},
                 {106, 20, 1, 1, 4, 32},
                 {106, 52, 1, 1, 4, 32},
                 {10, 84, 1, 1, 32, 1},
                 {42, 84, 1, 1, 32, 1},
                 {74, 84, 1, 1, 32, 1},
                 {106, 84, 1, 1, 4, 1}},
                s);
}

TEST(TileLayout, WholeTileCountsAndScales) {
    const RECT s{0, 0, 32, 32};
    std::vector<SpriteDrawItem> items;
    // The tile count is rounded to a whole number and the tiles are scaled to fill: 100 / 32 =
    // 3.125 gives 3 tiles, each 100 / 3 wide.
    layoutSpriteTilesInRect(items, s, FRECT(0, 0, 100, 64), SDP_REPEAT_INT, SDP_REPEAT_INT);
    // Three tiles of 32 cover 96 pixels and must fill 100.
    const float k = 100.0f / 96.0f;
    expectItems(items,
                {{0, 0, k, 1, 32, 32},
                 {0, 32, k, 1, 32, 32},
                 {33.333f, 0, k, 1, 32, 32},
                 {33.333f, 32, k, 1, 32, 32},
                 {66.667f, 0, k, 1, 32, 32},
                 {66.667f, 32, k, 1, 32, 32}},
                s);

    // Emptied before each layout so that the comparison sees only the items of that call.
    items.clear();
    layoutSpriteTilesInRect(items, s, FRECT(0, 0, 100, 50), SDP_SCALE, SDP_REPEAT_INT);
    // 50 / 32 rounds to 2 rows, each 25 high.
    expectItems(items, {{0, 0, 3.125f, 25.0f / 32, 32, 32}, {0, 25, 3.125f, 25.0f / 32, 32, 32}}, s);

    items.clear();
    // 10 / 32 = 0.31 rounds to no tile at all, so nothing is laid out.
    layoutSpriteTilesInRect(items, s, FRECT(0, 0, 10, 10), SDP_REPEAT_INT, SDP_REPEAT_INT);
    EXPECT_TRUE(items.empty());
}

TEST(TileLayout, ScaleAndRepeatCombinations) {
    // A 32 x 32 source that does not start at zero, so that a cut end has to be counted from its
    // left or top.
    const RECT s{4, 8, 36, 40};
    std::vector<SpriteDrawItem> items;
    // 64 / 32 = 2 across and 48 / 32 = 1.5 down; the axes scale independently.
    layoutSpriteTilesInRect(items, s, FRECT(0, 0, 64, 48), SDP_SCALE, SDP_SCALE);
    expectItems(items, {{0, 0, 2, 1.5f, 36, 40}}, s);

    items.clear();
    // 48 / 32 = 1.5 tiles down: the second keeps 16 source rows and ends at 8 + 16 = 24.
    layoutSpriteTilesInRect(items, s, FRECT(0, 0, 64, 48), SDP_SCALE, SDP_REPEAT);
    expectItems(items, {{0, 0, 2, 1, 36, 40}, {0, 32, 2, 1, 36, 24}}, s);

    items.clear();
    // 80 / 32 = 2.5 tiles across: the third keeps 16 columns and ends at 4 + 16 = 20.
    layoutSpriteTilesInRect(items, s, FRECT(0, 0, 80, 16), SDP_REPEAT, SDP_SCALE);
    expectItems(items, {{0, 0, 1, 0.5f, 36, 40}, {32, 0, 1, 0.5f, 36, 40}, {64, 0, 1, 0.5f, 20, 40}}, s);

    // A mode for one axis only, or alignment alone, lays out nothing.
    const SpriteDrawMode nothing[][2] = {{SDP_SCALE, 0},
                                         {0, SDP_REPEAT},
                                         {SDP_ALIGN_BACK, SDP_ALIGN_FRONT},
                                         {SDP_REPEAT, SDP_REPEAT_INT},
                                         {SDP_STRETCH_NUMBER, SDP_REPEAT}};
    // Both repeat modes must agree on the two axes. SDP_STRETCH_NUMBER with SDP_REPEAT yields
    // nothing through this rectangle call, though layoutSpriteTiles does lay it out.
    for (const auto& m : nothing) {
        items.clear();
        layoutSpriteTilesInRect(items, s, FRECT(0, 0, 64, 48), m[0], m[1]);
        EXPECT_TRUE(items.empty()) << m[0] << "," << m[1];
    }
}

TEST(TileLayout, StretchKeepsAspectAndAligns) {
    const RECT s{0, 0, 50, 50};
    // The destination allows 200 / 50 = 4 across and 100 / 50 = 2 down, and the smaller scale is
    // used on both axes. The image is then 100 wide with 100 to spare: centred it starts at 50, at
    // the front at 0, at the back at 100.
    const struct {
        SpriteDrawMode mx;
        float a;
    } cases[] = {{SDP_STRETCH, 50}, {SDP_STRETCH | SDP_ALIGN_FRONT, 0}, {SDP_STRETCH | SDP_ALIGN_BACK, 100}};
    for (const auto& c : cases) {
        std::vector<SpriteDrawItem> items;
        layoutSpriteTilesInRect(items, s, FRECT(0, 0, 200, 100), c.mx, SDP_STRETCH);
        expectItems(items, {{c.a, 0, 2, 2, 50, 50}}, s);
    }
    // A mirrored destination mirrors the image and keeps it inside.
    std::vector<SpriteDrawItem> items;
    // Left is 200 and right is 0, so the x scale is negative. The centred image covers 50 to 150
    // and is drawn leftwards from 150.
    layoutSpriteTilesInRect(items, s, FRECT(200, 0, 0, 100), SDP_STRETCH, SDP_STRETCH);
    expectItems(items, {{150, 0, -2, 2, 50, 50}}, s);

    // Stretch and repeat together: the stretched item, then the grid.
    items.clear();
    layoutSpriteTilesInRect(items, s, FRECT(0, 0, 100, 100), SDP_STRETCH | SDP_REPEAT,
                            SDP_STRETCH | SDP_REPEAT);
    // One stretched item, 2 x 2 whole tiles, two pieces in the right column, two in the bottom row
    // and the corner. The edge pieces are there although the tiles fit exactly.
    ASSERT_EQ(items.size(), 1u + 4u + 2u + 2u + 1u);
    EXPECT_EQ(items[0].scale.x, 2.0f);
}

TEST(TileLayout, ClampAtOwnSize) {
    const RECT s{0, 0, 64, 64};
    std::vector<SpriteDrawItem> items;
    // Clamp keeps scale 1 and does not cut an image that is too large: centred, it starts at (40 -
    // 64) / 2 = -12.
    layoutSpriteTilesInRect(items, s, FRECT(0, 0, 40, 40), SDP_CLAMP, SDP_CLAMP);
    expectItems(items, {{-12, -12, 1, 1, 64, 64}}, s);
    items.clear();
    // SDP_CLAMP on one axis is enough for the item. Aligned to the back, it starts at 40 - 64 =
    // -24.
    layoutSpriteTilesInRect(items, s, FRECT(0, 0, 40, 40), SDP_CLAMP | SDP_ALIGN_BACK, SDP_ALIGN_BACK);
    expectItems(items, {{-24, -24, 1, 1, 64, 64}}, s);
}

TEST(TileLayout, RotatedTransformRunsDownTheTurnedAxis) {
    const RECT s{0, 0, 10, 10};
    // Position, size and rotation. The angle goes in as degrees and comes out in the items as
    // radians.
    const SpriteTransform t(D3DXVECTOR2(100, 50), D3DXVECTOR2(30, 10), 90.0f);
    std::vector<SpriteDrawItem> items;
    layoutSpriteTiles(items, t, s, SDP_REPEAT, SDP_REPEAT);
    // Three whole tiles along x, which now points down the screen.
    ASSERT_GE(items.size(), 3u);
    // Only the whole tiles are compared; each step of 10 along the turned axis adds 10 to y and
    // leaves x alone.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(items[i].position.x, 100, 1e-3f);
        EXPECT_NEAR(items[i].position.y, 50 + 10 * i, 1e-3f);
        EXPECT_NEAR(items[i].rotation, 1.5707963f, 1e-5f);
    }
}

TEST(TileLayout, StretchNumberRepeatsAlongTheOtherAxis) {
    const RECT s{0, 0, 10, 20};
    // The stretched axis sets the scale for both: 20 / 10 = 2. A tile is then 20 x 2 = 40 high,
    // and 100 / 40 = 2.5 tiles follow.
    const SpriteTransform t(D3DXVECTOR2(0, 0), D3DXVECTOR2(20, 100));
    std::vector<SpriteDrawItem> items;
    layoutSpriteTiles(items, t, s, SDP_STRETCH_NUMBER, SDP_REPEAT);
    // Scale 2: tiles 40 high, two whole ones and a half one (source cut to 10).
    expectItems(items, {{0, 0, 2, 2, 10, 20}, {0, 40, 2, 2, 10, 20}, {0, 80, 2, 2, 10, 10}}, s);

    items.clear();
    // The height sets the scale here, 20 / 20 = 1, and 25 / 10 = 2.5 tiles run across, the last
    // with 5 source columns.
    layoutSpriteTiles(items, SpriteTransform(D3DXVECTOR2(0, 0), D3DXVECTOR2(25, 20)), s, SDP_REPEAT,
                      SDP_STRETCH_NUMBER);
    // Across: scale 1, two whole tiles, a half one; no stretch item follows.
    expectItems(items, {{0, 0, 1, 1, 10, 20}, {10, 0, 1, 1, 10, 20}, {20, 0, 1, 1, 5, 20}}, s);
}

TEST(TileLayout, EmptySourceLaysOutNothingButTheClamp) {
    std::vector<SpriteDrawItem> items;
    layoutSpriteTilesInRect(items, RECT{0, 0, 0, 10}, FRECT(0, 0, 50, 50), SDP_REPEAT, SDP_REPEAT);
    EXPECT_TRUE(items.empty());
    // Clamp places its item even for a source of no size, while the stretch on the other axis adds
    // none.
    layoutSpriteTilesInRect(items, RECT{0, 0, 0, 0}, FRECT(0, 0, 50, 50), SDP_CLAMP, SDP_STRETCH);
    EXPECT_EQ(items.size(), 1u);
}

// The one-piece shortcut must give exactly the general layout's piece, and
// must decline every layout of more or other pieces.
TEST(TileLayout, ScaledShortcutMatchesTheGeneralLayout) {
    const SpriteDrawMode modes[] = {SDP_SCALE,          SDP_SCALE | SDP_REPEAT,     SDP_SCALE | SDP_ALIGN_BACK,
                                    SDP_REPEAT,         SDP_REPEAT_INT,             SDP_STRETCH,
                                    SDP_SCALE | SDP_CLAMP, SDP_SCALE | SDP_STRETCH, SDP_SCALE | SDP_STRETCH_NUMBER};
    // Mixes fractional positions, a negative width, several angles and the different centre flags,
    // so that the shortcut has to agree on each kind of pivot.
    const SpriteTransform transforms[] = {
        SpriteTransform(D3DXVECTOR2(40, 40), D3DXVECTOR2(190, 28)),
        SpriteTransform(D3DXVECTOR2(8.5f, 42.25f), D3DXVECTOR2(24, 24), -5.0f, D3DXVECTOR2(0.5f, 0.5f),
                        SPRITE_CENTRE_RELATIVE),
        SpriteTransform(D3DXVECTOR2(300, 200), D3DXVECTOR2(-64, 48), 123.4f, D3DXVECTOR2(310, 190),
                        SPRITE_CENTRE_ABSOLUTE),
        SpriteTransform(D3DXVECTOR2(12, 7), D3DXVECTOR2(33, 17), 90.0f, D3DXVECTOR2(3, 4),
                        SPRITE_POSITION_IS_CENTRE),
    };
    // Two filled sources, then one without width and one without any size.
    const RECT sources[] = {{0, 0, 128, 32}, {16, 8, 48, 40}, {0, 0, 0, 32}, {5, 5, 5, 5}};
    // Counts accepted layouts. A wrongly declined one is skipped in the loop, so only the total at
    // the end reveals it.
    int shortcuts = 0;
    for (SpriteDrawMode mx : modes)
        for (SpriteDrawMode my : modes)
            for (const SpriteTransform& t : transforms)
                for (const RECT& s : sources) {
                    SCOPED_TRACE(testing::Message() << "modes " << mx << "," << my << " rotation " << t.rotation
                                                    << " source right " << s.right);
                    std::vector<SpriteDrawItem> items;
                    layoutSpriteTiles(items, t, s, mx, my);
                    SpriteDrawItem one;
                    // A marker no layout here produces; it must survive when the shortcut
                    // declines, showing that the output was left alone.
                    one.rotation = -99.0f;
                    if (!layoutScaledSprite(one, t, s, mx, my)) {
                        EXPECT_EQ(one.rotation, -99.0f);
                        continue;
                    }
                    ++shortcuts;
                    // An accepted layout must be a single piece in the general layout too.
                    ASSERT_EQ(items.size(), 1u);
                    const SpriteDrawItem& want = items.front();
                    // Compared for exact equality, so the shortcut has to reach the same rounding
                    // as the general layout, not just a close value.
                    EXPECT_EQ(one.position.x, want.position.x);
                    EXPECT_EQ(one.position.y, want.position.y);
                    EXPECT_EQ(one.scale.x, want.scale.x);
                    EXPECT_EQ(one.scale.y, want.scale.y);
                    EXPECT_EQ(one.rotation, want.rotation);
                    EXPECT_EQ(one.centre.x, want.centre.x);
                    EXPECT_EQ(one.centre.y, want.centre.y);
                    EXPECT_EQ(one.source.left, want.source.left);
                    EXPECT_EQ(one.source.top, want.source.top);
                    EXPECT_EQ(one.source.right, want.source.right);
                    EXPECT_EQ(one.source.bottom, want.source.bottom);
                }
    // Three modes scale on both axes without other pieces, over every transform and both filled sources.
    EXPECT_EQ(shortcuts, 3 * 3 * 4 * 2);
}
