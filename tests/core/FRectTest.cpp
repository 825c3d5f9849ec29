/*
 * Pins down the memory layout of FRECT, its conversions and its range arithmetic. The constructor
 * takes left, top, right, bottom, but memory holds left, right, top, bottom, so raw floats in the
 * usual order must go through fromLTRB.
 */
#include "core/FRect.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(FRect, StoresTheXRangeFirst) {
    const FRECT r(1, 2, 3, 4); // left, top, right, bottom
    float raw[4];
    std::memcpy(raw, &r, sizeof raw);
    EXPECT_EQ(raw[0], 1.0f);
    EXPECT_EQ(raw[1], 3.0f);
    EXPECT_EQ(raw[2], 2.0f);
    EXPECT_EQ(raw[3], 4.0f);

    const float ltrb[4] = {1, 2, 3, 4};
    EXPECT_EQ(FRECT::fromLTRB(ltrb), r);
    // The conversion swaps the two middle values, so doing it twice gives the start again.
    EXPECT_EQ(FRECT::fromLTRB(FRECT::fromLTRB(r)), r);

    RECT ir;
    ir.left = -5;
    ir.top = 6;
    ir.right = 7;
    ir.bottom = 80;
    EXPECT_EQ(FRECT(ir), FRECT(-5, 6, 7, 80));
    // The second vector is a size, not a corner: 10 + 3 and 20 + 4 give the far edges.
    EXPECT_EQ(FRECT(D3DXVECTOR2(10, 20), D3DXVECTOR2(3, 4)), FRECT(10, 20, 13, 24));
}

TEST(FRect, UniteAndInflate) {
    FRECT a(0, 0, 10, 10);
    a.unite(FRECT(-5, 5, 3, 20));
    EXPECT_EQ(a, FRECT(-5, 0, 10, 20));
    a.inflate(D3DXVECTOR2(1, 2));
    EXPECT_EQ(a, FRECT(-6, -2, 11, 22));
}

TEST(FRect, MoveInside) {
    FRECT r(-10, 5, 20, 15);
    r.moveInside(FRECT(0, 0, 100, 100));
    // The rectangle is shifted, not clipped: -10 to 20 moves by 10 and stays 30 wide.
    EXPECT_EQ(r, FRECT(0, 5, 30, 15));
    r = FRECT(90, 95, 120, 130);
    r.moveInside(FRECT(0, 0, 100, 100));
    EXPECT_EQ(r, FRECT(70, 65, 100, 100));
    // Longer than the bounds: it ends on the bounds' end edge.
    r = FRECT(0, 0, 300, 10);
    r.moveInside(FRECT(50, 0, 250, 10));
    EXPECT_EQ(r, FRECT(-50, 0, 250, 10));
    EXPECT_EQ(r.right - r.left, 300.0f);
}

TEST(FRect, IntersectsCountsTouchingAndFlippedRanges) {
    const FRECT a(0, 0, 10, 10);
    EXPECT_TRUE(a.intersects(FRECT(10, 0, 20, 10)));  // shared edge
    EXPECT_TRUE(a.intersects(FRECT(10, 10, 20, 20))); // shared corner
    EXPECT_FALSE(a.intersects(FRECT(10.5f, 0, 20, 10)));
    EXPECT_FALSE(a.intersects(FRECT(0, 10.5f, 10, 20)));
    EXPECT_TRUE(a.intersects(FRECT(15, 5, 5, 6))); // left > right
    EXPECT_TRUE(FRECT(10, 10, 0, 0).intersects(FRECT(5, 5, 6, 6)));
    // Turned ranges can still miss: 30 to 20 lies wholly beyond 10.
    EXPECT_FALSE(FRECT(30, 0, 20, 10).intersects(a));
}
