/*
 * Checks the geometry of SpriteTransform with numbers worked out by hand. Points are sent through
 * toMatrix and compared with where they should land, while the bounding rectangle, the quad and
 * the conversion from a draw item are read directly. The last test covers the names of the draw
 * modes.
 */
#include "graphics2d/SpriteTransform.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace {
// The tolerance absorbs the rounding of sine and cosine; a mismatch is reported without ending the
// test.
void expectNear(const D3DXVECTOR2& v, float x, float y) {
    EXPECT_NEAR(v.x, x, 1e-3f);
    EXPECT_NEAR(v.y, y, 1e-3f);
}

// Takes a point in the sprite's own pixels, measured from its top-left corner, to the screen.
D3DXVECTOR2 apply(const D3DXMATRIX& m, const D3DXVECTOR2& q) {
    D3DXVECTOR2 out;
    D3DXVec2TransformCoord(&out, &q, &m);
    return out;
}
} // namespace

// Half of 50 x 20 is (25, 10), so the fixed point is (125, 110). The quarter turn makes the box 20
// x 50 around it: 115 to 135 across and 85 to 135 down.
TEST(SpriteTransform, RelativeCentreTurnsAboutTheMiddle) {
    const SpriteTransform t(D3DXVECTOR2(100, 100), D3DXVECTOR2(50, 20), 90.0f, D3DXVECTOR2(0.5f, 0.5f),
                            SPRITE_CENTRE_RELATIVE);
    const D3DXMATRIX m = t.toMatrix();
    expectNear(apply(m, D3DXVECTOR2(25, 10)), 125, 110);
    // Top-left corner: (0,0) - (25,10) turned by 90 degrees is (10,-25).
    expectNear(apply(m, D3DXVECTOR2(0, 0)), 135, 85);
    const FRECT r = t.getBoundingRect();
    EXPECT_NEAR(r.left, 115, 1e-3f);
    EXPECT_NEAR(r.right, 135, 1e-3f);
    EXPECT_NEAR(r.top, 85, 1e-3f);
    EXPECT_NEAR(r.bottom, 135, 1e-3f);

    SpriteTransform c = t;
    // With this flag the position names the turning centre instead of the top-left corner, so the
    // middle lands on (100, 100) itself.
    c.flags |= SPRITE_POSITION_IS_CENTRE;
    expectNear(apply(c.toMatrix(), D3DXVECTOR2(25, 10)), 100, 100);
}

// The absolute centre (110, 105) less the position (100, 100) is (10, 5), which is what flags of 0
// take as an offset in pixels.
TEST(SpriteTransform, AbsoluteCentreEqualsRelativeOffset) {
    const SpriteTransform a(D3DXVECTOR2(100, 100), D3DXVECTOR2(40, 30), 33.0f, D3DXVECTOR2(110, 105),
                            SPRITE_CENTRE_ABSOLUTE);
    const SpriteTransform b(D3DXVECTOR2(100, 100), D3DXVECTOR2(40, 30), 33.0f, D3DXVECTOR2(10, 5), 0);
    const D3DXMATRIX ma = a.toMatrix(), mb = b.toMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ma.m[i / 4][i % 4], mb.m[i / 4][i % 4], 1e-4f);
}

TEST(SpriteTransform, UnrotatedBoundsAndQuadCornerOrder) {
    const SpriteTransform t(FRECT(10, 20, 60, 45));
    EXPECT_EQ(t.position.x, 10);
    EXPECT_EQ(t.size.y, 25);
    const FRECT r = t.getBoundingRect();
    EXPECT_EQ(r, FRECT(10, 20, 60, 45));
    const PlanoQuad q = t.toQuad();
    // Corners run from the top left to the top right, the bottom right and the bottom left.
    expectNear(q.getCorner(0), 10, 20);
    expectNear(q.getCorner(1), 60, 20);
    expectNear(q.getCorner(2), 60, 45);
    expectNear(q.getCorner(3), 10, 45);
}

TEST(SpriteTransform, FromDrawItemAndClear) {
    SpriteDrawItem item;
    EXPECT_EQ(item.scale.x, 0.0f);
    item.source = RECT{0, 0, 16, 8};
    item.scale = D3DXVECTOR2(2, 1);
    item.rotation = 3.14159265f / 2.0f;
    item.position = D3DXVECTOR2(7, 9);
    SpriteTransform t(item);
    // Size is the source's extent times the scale: 16 * 2 by 8 * 1. The item's rotation is in
    // radians and becomes degrees here.
    expectNear(t.size, 32, 8);
    expectNear(t.position, 7, 9);
    EXPECT_NEAR(t.rotation, 90.0f, 1e-3f);
    EXPECT_EQ(t.flags, 0u);
    t.clear();
    expectNear(t.size, 0, 0);
    EXPECT_EQ(t.rotation, 0.0f);
}

// Case does not matter and the sdp_ prefix may be left out, but spaces are not trimmed. An unknown
// or empty name gives 0 rather than an error.
TEST(SpriteTransform, ParseDrawModeNames) {
    const struct {
        const wchar_t* name;
        SpriteDrawMode mode;
    } cases[] = {
        {L"repeat_int", SDP_REPEAT_INT},
        {L"Sdp_Clamp", SDP_CLAMP},
        {L"SCALE", SDP_SCALE},
        {L"sdp_repeat", SDP_REPEAT},
        {L"stretch", SDP_STRETCH},
        {L"ALIGN_FRONT", SDP_ALIGN_FRONT},
        {L"align_back", SDP_ALIGN_BACK},
        {L"stretch_number", SDP_STRETCH_NUMBER},
        {L"", 0},
        {L"tile", 0},
        {L" SCALE", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseSpriteDrawMode(c.name), c.mode) << std::string(c.name, c.name + wcslen(c.name));
}
