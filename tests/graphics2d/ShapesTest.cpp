/*
 * Checks the geometry of triangles and quads: which points lie inside, and the area, perimeter and
 * bounds. Edges and corners count as inside, while shapes collapsed to coinciding corners contain
 * nothing. Values exact in floating point are compared exactly, and those that pass through a sine
 * or a root get a tolerance.
 */
#include "graphics2d/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrel;

TEST(PlanoTriangle, EdgesAndCornersAreInside) {
    // The long side is the line x + y = 10, so (5, 5) lies on it and (5.01, 5) just outside.
    const PlanoTriangle t(D3DXVECTOR2(0, 0), D3DXVECTOR2(10, 0), D3DXVECTOR2(0, 10));
    EXPECT_FALSE(t.isDegenerate());
    for (const D3DXVECTOR2& p : {D3DXVECTOR2(0, 0), D3DXVECTOR2(10, 0), D3DXVECTOR2(0, 10), D3DXVECTOR2(5, 0),
                                 D3DXVECTOR2(0, 5), D3DXVECTOR2(5, 5), D3DXVECTOR2(2, 2)})
        EXPECT_TRUE(t.contains(p)) << p.x << "," << p.y;
    for (const D3DXVECTOR2& p :
         {D3DXVECTOR2(5.01f, 5), D3DXVECTOR2(-0.01f, 1), D3DXVECTOR2(1, -0.01f), D3DXVECTOR2(11, 0)})
        EXPECT_FALSE(t.contains(p)) << p.x << "," << p.y;
    EXPECT_EQ(t.getArea(), 50.0f);
    EXPECT_FLOAT_EQ(t.getPerimeter(), 20.0f + std::sqrt(200.0f));
}

TEST(PlanoTriangle, DegenerateContainsNothing) {
    const PlanoTriangle twoEqual(D3DXVECTOR2(1, 1), D3DXVECTOR2(1, 1), D3DXVECTOR2(5, 0));
    EXPECT_TRUE(twoEqual.isDegenerate());
    EXPECT_FALSE(twoEqual.contains(D3DXVECTOR2(1, 1)));
    const PlanoTriangle empty;
    EXPECT_TRUE(empty.isDegenerate());
    EXPECT_FALSE(empty.contains(D3DXVECTOR2(0, 0)));
    // Collinear but distinct corners are not degenerate; the whole line is "inside".
    const PlanoTriangle line(D3DXVECTOR2(0, 0), D3DXVECTOR2(1, 1), D3DXVECTOR2(2, 2));
    EXPECT_FALSE(line.isDegenerate());
    // The degenerate test looks for coinciding corners, not for a zero area, so code that must
    // rule out flat triangles has to check the area too.
    EXPECT_EQ(line.getArea(), 0.0f);
}

TEST(PlanoQuad, RotatedRectangle) {
    // A 20 x 10 rectangle around (100, 50), turned by 30 degrees.
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    // Corners go round the outline in order, which makes 0 and 2 opposite each other.
    const D3DXVECTOR2 half[4] = {{-10, -5}, {10, -5}, {10, 5}, {-10, 5}};
    D3DXVECTOR2 q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = D3DXVECTOR2(100 + half[i].x * c - half[i].y * s, 50 + half[i].x * s + half[i].y * c);
    const PlanoQuad quad(q);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(quad.getCorner(i), q[i]);
    const D3DXVECTOR2 centre = quad.getCorner(4);
    // Indices past the four corners give the centre.
    EXPECT_EQ(quad.getCorner(7), centre);
    EXPECT_NEAR(centre.x, 100.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 50.0f, 1e-4f);
    EXPECT_TRUE(quad.contains(centre));
    EXPECT_TRUE(quad.contains((q[0] + q[2]) * 0.5f)); // on the diagonal
    EXPECT_TRUE(quad.contains(q[3]));
    // The point is 12 units along the long axis, 2 past the end, yet still inside the upright
    // bounds, so a test against the bounds alone would wrongly accept it.
    EXPECT_FALSE(quad.contains(D3DXVECTOR2(100 + 12 * c, 50 + 12 * s))); // beyond the long side's end
    EXPECT_NEAR(quad.getArea(), 200.0f, 1e-3f);
    EXPECT_NEAR(quad.getPerimeter(), 60.0f, 1e-4f);
    const FRECT b = quad.getBoundingRect();
    // The turned bounds are about 22.3 wide (20 * cos + 10 * sin) and 18.7 high.
    EXPECT_GT(b.right - b.left, 20.0f);
    EXPECT_GT(b.bottom - b.top, 10.0f);
}

TEST(PlanoQuad, BoundsOfAPointQuadAreAPoint) {
    const D3DXVECTOR2 q[4] = {{3, 4}, {3, 4}, {3, 4}, {3, 4}};
    const PlanoQuad quad(q);
    // All four corners coincide, so the bounds have no size but keep the position.
    EXPECT_EQ(quad.getBoundingRect(), FRECT(3, 4, 3, 4));
    EXPECT_FALSE(quad.contains(D3DXVECTOR2(3, 4)));
    EXPECT_EQ(quad.getArea(), 0.0f);
}
