/*
 * Checks the D3DX maths functions against hand-worked results and against each other, such as a
 * quaternion against the matrix for the same axis and angle. Results go through the helpers in the
 * unnamed namespace, which compare with a tolerance, or through exact equality where the
 * arithmetic allows it. Points are row vectors, so a matrix product applies its left factor first,
 * and the expected values of the matrix and quaternion tests depend on that. The tests share no
 * mutable state and need no particular order.
 */
#include "platform/math/D3DXMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kEps = 1e-5f;

// EXPECT_NEAR does not stop the test, so one bad matrix reports all its wrong elements. The label
// counts from 1 like the _12 members: m[0][1] is printed as "element 12".
void expectNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = kEps) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << "element " << i + 1 << j + 1;
}

void expectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Quaternions q and -q are the same rotation.
void expectSameRotation(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float eps = kEps) {
    // A negative dot product means the two lie in opposite hemispheres, so b is flipped before
    // comparing. For a = (0, 0, 0, 1) and b = (0, 0, 0, -1) the dot is -1, the sign becomes -1 and
    // the two match.
    const float sign = D3DXQuaternionDot(&a, &b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, eps);
    EXPECT_NEAR(a.y, sign * b.y, eps);
    EXPECT_NEAR(a.z, sign * b.z, eps);
    EXPECT_NEAR(a.w, sign * b.w, eps);
}

// The result is divided by the transformed w, so the same helper serves affine matrices, where w
// stays 1, and projections. Returning by value lets the call sit inside expectNear.
D3DXVECTOR3 transformCoord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &v, &m);
    return r;
}

D3DXMATRIX identity() {
    D3DXMATRIX m;
    // The function returns its output pointer; dereferencing it copies the matrix out before the
    // local goes away.
    return *D3DXMatrixIdentity(&m);
}

} // namespace

TEST(D3DXColor, FromPackedArgb) {
    struct Case {
        DWORD argb;
        float r, g, b, a;
    };
    // The packed bytes run alpha, red, green, blue from the top, while the expected columns run r,
    // g, b, a. 0x80FF4000 has alpha 0x80 = 128, red 0xFF = 255, green 0x40 = 64 and blue 0, each
    // divided by 255.
    const Case cases[] = {
        {0x00000000u, 0, 0, 0, 0},
        {0xFF000000u, 0, 0, 0, 1},
        {0xFFFFFFFFu, 1, 1, 1, 1},
        {0x80FF4000u, 1, 64 / 255.0f, 0, 128 / 255.0f},
        {0x01020304u, 2 / 255.0f, 3 / 255.0f, 4 / 255.0f, 1 / 255.0f},
    };
    for (const Case& c : cases) {
        const D3DXCOLOR col(c.argb);
        EXPECT_FLOAT_EQ(col.r, c.r) << std::hex << c.argb;
        EXPECT_FLOAT_EQ(col.g, c.g) << std::hex << c.argb;
        EXPECT_FLOAT_EQ(col.b, c.b) << std::hex << c.argb;
        EXPECT_FLOAT_EQ(col.a, c.a) << std::hex << c.argb;
    }
}

TEST(D3DXColor, ToPackedArgbClampsAndRounds) {
    struct Case {
        D3DXCOLOR c;
        DWORD argb;
    };
    // In the last row 0.1 and 0.9 fall right on a rounding step: 25.5 + 0.5 = 26 is 0x1A and 229.5
    // + 0.5 = 230 is 0xE6. Plain truncation would give 0x19 and 0xE5.
    const Case cases[] = {
        {{1.5f, -0.2f, 0.5f, 1.0f}, 0xFFFF0080u},    // clamp high and low; 0.5 * 255 + 0.5 = 128
        {{0.998f, 0.002f, 0.0f, 0.0f}, 0x00FE0100u}, // 254.99 truncates to 254; 1.01 to 1
        {{1.0f, 1.0f, 1.0f, 1.0f}, 0xFFFFFFFFu},     {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000u},
        {{0.25f, 0.75f, 0.1f, 0.9f}, 0xE640BF1Au},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DWORD(c.c), c.argb) << c.c.r << " " << c.c.g << " " << c.c.b << " " << c.c.a;
}

TEST(D3DXColor, EveryByteSurvivesTheRoundTrip) {
    for (DWORD v = 0; v < 256; ++v) {
        // Over the loop each channel takes all 256 values, and red and blue follow different
        // patterns from alpha and green, so mixing them up shows. v = 1 gives 0x01FE015B.
        const DWORD argb = (v << 24) | ((255 - v) << 16) | (v << 8) | (v ^ 0x5A);
        EXPECT_EQ(DWORD(D3DXCOLOR(argb)), argb);
    }
}

TEST(D3DXColor, OperatorsAndHelpers) {
    const D3DXCOLOR a(0.2f, 0.4f, 0.6f, 0.8f), b(1.0f, 0.5f, 0.0f, 1.0f);
    // The expected values repeat the same float operations in the same order, which is why exact
    // equality works here. Alpha 0.8 + 1.0 stays 1.8: the operators do not clamp.
    EXPECT_EQ(a + b, D3DXCOLOR(0.2f + 1.0f, 0.4f + 0.5f, 0.6f + 0.0f, 0.8f + 1.0f));
    EXPECT_EQ((b - a) * 0.5f + a, D3DXCOLOR((1.0f - 0.2f) * 0.5f + 0.2f, (0.5f - 0.4f) * 0.5f + 0.4f,
                                            (0.0f - 0.6f) * 0.5f + 0.6f, (1.0f - 0.8f) * 0.5f + 0.8f));
    D3DXCOLOR r;
    D3DXColorModulate(&r, &a, &b);
    EXPECT_EQ(r, D3DXCOLOR(0.2f * 1.0f, 0.4f * 0.5f, 0.6f * 0.0f, 0.8f * 1.0f));
    // Red is 0.2 + 0.25 * (1.0 - 0.2) = 0.4 and alpha, which is blended too, is 0.8 + 0.25 * 0.2 =
    // 0.85.
    D3DXColorLerp(&r, &a, &b, 0.25f);
    EXPECT_NEAR(r.r, 0.4f, kEps);
    EXPECT_NEAR(r.a, 0.85f, kEps);
    // Negation is 1 - c for the colour channels, so green 0.4 becomes 0.6, but alpha is carried
    // over unchanged.
    D3DXColorNegative(&r, &a);
    EXPECT_NEAR(r.g, 0.6f, kEps);
    EXPECT_EQ(r.a, 0.8f);
    D3DXColorAdjustSaturation(&r, &b, 0.0f); // fully grey keeps alpha
    EXPECT_NEAR(r.r, r.g, kEps);
    EXPECT_NEAR(r.g, r.b, kEps);
    EXPECT_EQ(r.a, 1.0f);
}

TEST(D3DXVector, LengthNormalizeDotCross) {
    D3DXVECTOR3 v(3, 4, 12), n;
    EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 13.0f);
    D3DXVec3Normalize(&n, &v);
    EXPECT_NEAR(D3DXVec3Length(&n), 1.0f, kEps);
    const D3DXVECTOR3 zero;
    // A zero vector has no direction; normalising it must give zero back instead of dividing by
    // its length.
    D3DXVec3Normalize(&n, &zero);
    EXPECT_EQ(n, D3DXVECTOR3(0, 0, 0));
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    D3DXVECTOR3 c;
    EXPECT_EQ(*D3DXVec3Cross(&c, &x, &y), D3DXVECTOR3(0, 0, 1));
    // The output may alias an input.
    D3DXVECTOR3 a(1, 2, 3);
    // (1, 2, 3) x (1, 0, 0) = (0, 3, -2). Code that stored y = 3 into the output before computing
    // z from the old y = 2 would end with z = -3, so the inputs must be read before the output is
    // written.
    D3DXVec3Cross(&a, &a, &x);
    EXPECT_EQ(a, D3DXVECTOR3(0, 3, -2));
    const D3DXVECTOR2 p(1, 0), q(0, 1);
    EXPECT_FLOAT_EQ(D3DXVec2CCW(&p, &q), 1.0f);
    D3DXVECTOR2 n2;
    const D3DXVECTOR2 v2(0, -5);
    EXPECT_EQ(*D3DXVec2Normalize(&n2, &v2), D3DXVECTOR2(0, -1));
}

TEST(D3DXVector, CurvesHitTheirEnds) {
    const D3DXVECTOR3 v0(0, 0, 0), v1(1, 2, 3), v2(4, 0, -1), v3(5, 5, 5);
    D3DXVECTOR3 r;
    // Catmull-Rom runs between the two middle points: parameter 0 gives v1 and 1 gives v2, while
    // v0 and v3 just shape the tangents.
    EXPECT_EQ(*D3DXVec3CatmullRom(&r, &v0, &v1, &v2, &v3, 0.0f), v1);
    expectNear(*D3DXVec3CatmullRom(&r, &v0, &v1, &v2, &v3, 1.0f), v2);
    // Evenly spaced collinear points give a straight line.
    const D3DXVECTOR3 a(0, 0, 0), b(1, 0, 0), c(2, 0, 0), d(3, 0, 0);
    expectNear(*D3DXVec3CatmullRom(&r, &a, &b, &c, &d, 0.25f), D3DXVECTOR3(1.25f, 0, 0));
    const D3DXVECTOR3 t1(1, 0, 0), t2(1, 0, 0);
    expectNear(*D3DXVec3Hermite(&r, &v1, &t1, &v2, &t2, 0.0f), v1);
    expectNear(*D3DXVec3Hermite(&r, &v1, &t1, &v2, &t2, 1.0f), v2);
    // The point is v0 + f * (v1 - v0) + g * (v2 - v0). With v0 at the origin and both weights 0.5,
    // that is the midpoint of v1 and v2.
    D3DXVec3BaryCentric(&r, &v0, &v1, &v2, 0.5f, 0.5f);
    expectNear(r, (v1 + v2) * 0.5f);
    const D3DXVECTOR4 w0(0, 0, 0, 0), w1(1, 1, 1, 1), w2(2, 2, 2, 2), w3(3, 3, 3, 3);
    D3DXVECTOR4 rw;
    D3DXVec4CatmullRom(&rw, &w0, &w1, &w2, &w3, 0.5f);
    // Halfway between w1 = 1 and w2 = 2. Looking at w confirms that the fourth component is
    // interpolated as well.
    EXPECT_NEAR(rw.w, 1.5f, kEps);
}

TEST(D3DXMatrix, BasicTransformsOfAPoint) {
    struct Case {
        const char* name;
        D3DXMATRIX m;
        D3DXVECTOR3 in, out;
    };
    D3DXMATRIX t, s, rx, ry, rz, ax, ypr;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixRotationX(&rx, D3DX_PI / 2);
    D3DXMatrixRotationY(&ry, D3DX_PI / 2);
    D3DXMatrixRotationZ(&rz, D3DX_PI / 2);
    // The axis has length 2 on purpose: the rotation matches the unit-axis one only if the
    // function normalises its axis.
    const D3DXVECTOR3 axis(0, 0, 2);
    D3DXMatrixRotationAxis(&ax, &axis, D3DX_PI / 2);
    D3DXMatrixRotationYawPitchRoll(&ypr, D3DX_PI / 2, 0, 0);
    // The last two rows fix the multiplication order. For (1, 1, 1), s * t scales to (2, 3, 4) and
    // then moves to (3, 5, 7), while t * s moves to (2, 3, 4) and then scales to (4, 9, 16).
    const Case cases[] = {
        {"translation", t, {1, 1, 1}, {2, 3, 4}},
        {"scaling", s, {1, 1, 1}, {2, 3, 4}},
        {"rotation x: y goes to z", rx, {0, 1, 0}, {0, 0, 1}},
        {"rotation y: z goes to x", ry, {0, 0, 1}, {1, 0, 0}},
        {"rotation z: x goes to y", rz, {1, 0, 0}, {0, 1, 0}},
        {"axis rotation about z", ax, {1, 0, 0}, {0, 1, 0}},
        {"yaw is rotation about y", ypr, {0, 0, 1}, {1, 0, 0}},
        {"scale then translate", s * t, {1, 1, 1}, {3, 5, 7}},
        {"translate then scale", t * s, {1, 1, 1}, {4, 9, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(transformCoord(c.in, c.m), c.out);
    }
    // Normals ignore the translation.
    D3DXVECTOR3 n;
    const D3DXVECTOR3 one(1, 1, 1);
    expectNear(*D3DXVec3TransformNormal(&n, &one, &t), one);
}

TEST(D3DXMatrix, YawPitchRollAppliesRollThenPitchThenYaw) {
    // Three different non-zero angles make the order visible, since rotations about different axes
    // do not commute.
    const float yaw = 0.3f, pitch = -0.7f, roll = 1.1f;
    D3DXMATRIX m, rz, rx, ry;
    D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll);
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    expectNear(m, rz * rx * ry);
}

TEST(D3DXMatrix, InverseOfATableOfMatrices) {
    D3DXMATRIX t, s, r, p, v, o, l;
    D3DXMatrixTranslation(&t, -4, 7.5f, 2);
    D3DXMatrixScaling(&s, 0.5f, 3, -2);
    D3DXMatrixRotationYawPitchRoll(&r, 0.4f, 1.2f, -0.3f);
    D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 3, 4.0f / 3.0f, 0.5f, 200.0f);
    const D3DXVECTOR3 eye(3, 4, -10), at(0, 1, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&v, &eye, &at, &up);
    D3DXMatrixOrthoOffCenterLH(&o, 0, 1024, 768, 0, 0, 1);
    const D3DXMATRIX general(2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -6, 7, 1);
    // p and v * p have a last column other than (0, 0, 0, 1), so an inverse that assumes an affine
    // matrix fails on them. The matrix general has no symmetry to hide swapped indices; its
    // determinant is 25.
    const D3DXMATRIX cases[] = {identity(), t, s, r, s * r * t, p, v * p, o, general};
    for (const D3DXMATRIX& m : cases) {
        D3DXMATRIX inv;
        float det = 0;
        ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
        // The tolerance scales with the determinant. For o it is about -5e-6, which a fixed 1e-5
        // could not tell from zero; for general it is 25 and the allowance grows to 2.5e-4.
        EXPECT_NEAR(det, D3DXMatrixDeterminant(&m), std::fabs(det) * 1e-5f);
        expectNear(m * inv, identity(), 1e-4f);
        expectNear(inv * m, identity(), 1e-4f);
    }
    float det = 0;
    EXPECT_NEAR(D3DXMatrixDeterminant(&s), 0.5f * 3 * -2, kEps);
    // In place.
    D3DXMATRIX m = s * t;
    // The determinant pointer is optional. Output and input are the same matrix, so elements must
    // not be overwritten while they are still needed.
    D3DXMatrixInverse(&m, nullptr, &m);
    expectNear(s * t * m, identity());
    // A singular matrix leaves the output alone and answers null.
    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1, 0, 1);
    // Filled with a known matrix first, so that a partial write by the failing call would show in
    // the comparison with t.
    D3DXMATRIX out = t;
    EXPECT_EQ(D3DXMatrixInverse(&out, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(out, t);
}

TEST(D3DXMatrix, TransposeAndMultiplyTranspose) {
    const D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &a);
    // The entries 1 to 16 are all different, so each one identifies its source. _12 of the
    // transpose is row 2, column 1 of a, which is 5; _41 is row 1, column 4, which is 4.
    EXPECT_EQ(t._12, 5.0f);
    EXPECT_EQ(t._41, 4.0f);
    D3DXMATRIX mt, expected;
    D3DXMatrixMultiplyTranspose(&mt, &a, &t);
    const D3DXMATRIX prod = a * t;
    D3DXMatrixTranspose(&expected, &prod);
    EXPECT_EQ(mt, expected);
    // The call operator counts from 0, unlike the _12 names: (1, 2) is row 2, column 3.
    EXPECT_EQ(a(1, 2), 7.0f);
}

TEST(D3DXMatrix, LookAtLH) {
    struct Case {
        D3DXVECTOR3 eye, at, up, world, view;
    };
    // The first three columns place the camera; world is a point and view is where it should land.
    // In the third case the forward axis is -x and up x forward = +z is the right axis, so (0, 0,
    // 1) lands 1 to the right and 10 ahead. In the last case up cannot be +y, because it would be
    // parallel to the view direction and leave no right axis.
    const Case cases[] = {
        // Looking down +z from -5: the view is a plain translation.
        {{0, 0, -5}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 5}},
        {{0, 0, -5}, {0, 0, 0}, {0, 1, 0}, {1, 2, 0}, {1, 2, 5}},
        // Looking down -x: world +z is to the right.
        {{10, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 10}},
        // Looking straight down with z as up: world +x right, +z up on screen.
        {{0, 10, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 10}},
    };
    for (const Case& c : cases) {
        D3DXMATRIX v;
        D3DXMatrixLookAtLH(&v, &c.eye, &c.at, &c.up);
        expectNear(transformCoord(c.world, v), c.view);
        // Orthonormal rotation part.
        EXPECT_NEAR(D3DXMatrixDeterminant(&v), 1.0f, 1e-5f);
    }
    D3DXMATRIX rh;
    const D3DXVECTOR3 eye(0, 0, 5), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtRH(&rh, &eye, &at, &up);
    // A right-handed view looks down -z, so the target 5 units ahead gets depth -5 rather than 5.
    expectNear(transformCoord({0, 0, 0}, rh), {0, 0, -5});
}

TEST(D3DXMatrix, Projections) {
    struct Case {
        const char* name;
        D3DXMATRIX m;
        D3DXVECTOR3 in, out;
    };
    D3DXMATRIX fov, fovRh, persp, ortho, orthoOff, orthoRh, offCenter;
    // With 90 degrees the half height at depth 1 is tan(45) = 1, and aspect 2 makes the half width
    // 2, so (2, 1, 1) is a corner. Depth is (1.01 * z - 1.01) / z, which gives 0 at z = 1 and 1 at
    // z = 101.
    D3DXMatrixPerspectiveFovLH(&fov, D3DX_PI / 2, 2.0f, 1.0f, 101.0f);
    D3DXMatrixPerspectiveFovRH(&fovRh, D3DX_PI / 2, 1.0f, 1.0f, 101.0f);
    // Width and height are measured on the near plane, so its corner is at half of each: (2, 1) at
    // depth 1.
    D3DXMatrixPerspectiveLH(&persp, 4.0f, 2.0f, 1.0f, 10.0f);
    D3DXMatrixOrthoLH(&ortho, 800, 600, 0, 10);
    // The bottom is 600 and the top 0, so y grows downwards as in pixel coordinates and (0, 0)
    // lands at the top left, (-1, 1).
    D3DXMatrixOrthoOffCenterLH(&orthoOff, 0, 800, 600, 0, 0, 1);
    D3DXMatrixOrthoRH(&orthoRh, 2, 2, 0, 10);
    // The window on the near plane runs from (0, 0) to (2, 2) and widens with depth, so at z = 10
    // its upper corner is (20, 20).
    D3DXMatrixPerspectiveOffCenterLH(&offCenter, 0, 2, 0, 2, 1, 10);
    const Case cases[] = {
        {"fov near plane", fov, {0, 0, 1}, {0, 0, 0}},
        {"fov far plane", fov, {0, 0, 101}, {0, 0, 1}},
        {"fov 90 degrees, aspect 2: corner of the near plane", fov, {2, 1, 1}, {1, 1, 0}},
        {"fov rh looks down -z", fovRh, {1, 1, -1}, {1, 1, 0}},
        {"fov rh far plane", fovRh, {0, 0, -101}, {0, 0, 1}},
        {"perspective by size", persp, {2, 1, 1}, {1, 1, 0}},
        {"perspective by size far", persp, {0, 0, 10}, {0, 0, 1}},
        {"ortho centre", ortho, {400, 300, 10}, {1, 1, 1}},
        {"ortho off-centre top left", orthoOff, {0, 0, 0}, {-1, 1, 0}},
        {"ortho off-centre bottom right", orthoOff, {800, 600, 1}, {1, -1, 1}},
        {"ortho rh", orthoRh, {0, 0, -10}, {0, 0, 1}},
        {"perspective off-centre", offCenter, {0, 0, 1}, {-1, -1, 0}},
        {"perspective off-centre far corner", offCenter, {20, 20, 10}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(transformCoord(c.in, c.m), c.out, 1e-4f);
    }
    // The w of a perspective transform is the view depth.
    D3DXVECTOR4 w;
    const D3DXVECTOR3 p(0, 0, 7);
    // D3DXVec3Transform keeps all four components and does not divide by w, unlike the
    // TransformCoord call in the helper.
    D3DXVec3Transform(&w, &p, &fov);
    EXPECT_FLOAT_EQ(w.w, 7.0f);
}

TEST(D3DXMatrix, Transformation2DMovesPointsAsDescribed) {
    // v goes to ((v * scale) - centre) rotated by the angle, plus centre, plus translation.
    const D3DXVECTOR2 scale(2, 3), centre(10, 20), trans(100, 50);
    const float angle = 0.6f;
    D3DXMATRIX m;
    D3DXMatrixTransformation2D(&m, nullptr, 0.0f, &scale, &centre, angle, &trans);
    const D3DXVECTOR2 points[] = {{0, 0}, {1, 1}, {-4, 7}, {64, 32}};
    for (const D3DXVECTOR2& v : points) {
        // For v = (1, 1) this gives (2 - 10, 3 - 20) = (-8, -17). Turning by 0.6 and adding centre
        // and translation leads to about (112.996, 51.452). The centre is subtracted after
        // scaling, so it is not itself scaled.
        const float sx = v.x * scale.x - centre.x, sy = v.y * scale.y - centre.y;
        const float c = std::cos(angle), s = std::sin(angle);
        const D3DXVECTOR2 expected(sx * c - sy * s + centre.x + trans.x,
                                   sx * s + sy * c + centre.y + trans.y);
        D3DXVECTOR2 r;
        D3DXVec2TransformCoord(&r, &v, &m);
        // Coordinates reach the hundreds, where float rounding is coarser, hence the wider
        // tolerance.
        EXPECT_NEAR(r.x, expected.x, 1e-3f);
        EXPECT_NEAR(r.y, expected.y, 1e-3f);
        // And back through the inverse.
        D3DXMATRIX inv;
        ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
        D3DXVECTOR2 back;
        D3DXVec2TransformCoord(&back, &r, &inv);
        EXPECT_NEAR(back.x, v.x, 1e-3f);
        EXPECT_NEAR(back.y, v.y, 1e-3f);
    }
    // Nothing given: identity.
    D3DXMatrixTransformation2D(&m, nullptr, 0.0f, nullptr, nullptr, 0.0f, nullptr);
    expectNear(m, identity());

    // Arrays with a stride step over the other fields of a vertex.
    struct Vertex {
        D3DXVECTOR2 pos;
        float pad;
    };
    // pad holds 9 so that a wrong step is noticed: advancing by the size of a D3DXVECTOR2 would
    // read (9, 3) as the second point. With the full stride it is (3, 4), moved to (13, 24).
    std::vector<Vertex> in = {{{1, 2}, 9}, {{3, 4}, 9}};
    std::vector<Vertex> out(2);
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 10, 20, 0);
    D3DXVec2TransformCoordArray(&out[0].pos, sizeof(Vertex), &in[0].pos, sizeof(Vertex), &t, 2);
    EXPECT_EQ(out[1].pos, D3DXVECTOR2(13, 24));
}

TEST(D3DXMatrix, TransformationWithScalingRotationAndCentres) {
    const D3DXVECTOR3 sc(1, 2, 3), s(2, 1, 0.5f), rc(-1, 0, 4), t(5, 6, 7);
    D3DXQUATERNION sr, r;
    const D3DXVECTOR3 a1(1, 1, 0), a2(0, 1, 1);
    D3DXQuaternionRotationAxis(&sr, &a1, 0.7f);
    D3DXQuaternionRotationAxis(&r, &a2, -1.3f);
    D3DXMATRIX m;
    D3DXMatrixTransformation(&m, &sc, &sr, &s, &rc, &r, &t);
    D3DXMATRIX msc, msr, ms, mrc, mr, mt, msci, msri, mrci;
    D3DXMatrixTranslation(&msc, sc.x, sc.y, sc.z);
    D3DXMatrixRotationQuaternion(&msr, &sr);
    D3DXMatrixScaling(&ms, s.x, s.y, s.z);
    D3DXMatrixTranslation(&mrc, rc.x, rc.y, rc.z);
    D3DXMatrixRotationQuaternion(&mr, &r);
    D3DXMatrixTranslation(&mt, t.x, t.y, t.z);
    D3DXMatrixInverse(&msci, nullptr, &msc);
    D3DXMatrixInverse(&msri, nullptr, &msr);
    D3DXMatrixInverse(&mrci, nullptr, &mrc);
    // Read from the left: move the scaling centre to the origin, turn into the scaling axes,
    // scale, turn back and return; then move the rotation centre to the origin, rotate, return,
    // and translate last. Swapping factors changes the result, since the centres, axes and scales
    // all differ.
    expectNear(m, msci * msri * ms * msr * msc * mrci * mr * mrc * mt, 1e-4f);

    D3DXVECTOR3 outS, outT;
    D3DXQUATERNION outR;
    D3DXMATRIX srt;
    // The null pointer leaves out the rotation centre. Without one, the translation row is t
    // itself, so decomposing should give back the scale 2, r and t.
    D3DXMatrixAffineTransformation(&srt, 2.0f, nullptr, &r, &t);
    ASSERT_EQ(D3DXMatrixDecompose(&outS, &outR, &outT, &srt), S_OK);
    expectNear(outS, {2, 2, 2});
    expectNear(outT, t);
    expectSameRotation(outR, r);
    D3DXMATRIX flat;
    // A zero scale on y loses that axis, so no rotation can be recovered and the call must report
    // failure.
    D3DXMatrixScaling(&flat, 1, 0, 1);
    EXPECT_TRUE(FAILED(D3DXMatrixDecompose(&outS, &outR, &outT, &flat)));
}

TEST(D3DXQuaternion, MatchesTheMatrices) {
    const D3DXVECTOR3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {-1, 0.5f, 0.25f}};
    // 0 must give the identity whatever the axis. At 3.0 the trace of the matrix is 1 + 2 *
    // cos(3), about -0.98, so the conversion back to a quaternion cannot rely on the square root
    // of 1 + trace being large.
    const float angles[] = {0.0f, 0.5f, -2.0f, 3.0f};
    for (const D3DXVECTOR3& axis : axes) {
        for (float angle : angles) {
            D3DXQUATERNION q;
            D3DXMATRIX fromQ, fromAxis;
            D3DXQuaternionRotationAxis(&q, &axis, angle);
            D3DXMatrixRotationQuaternion(&fromQ, &q);
            D3DXMatrixRotationAxis(&fromAxis, &axis, angle);
            expectNear(fromQ, fromAxis);
            D3DXQUATERNION back;
            // The matrix does not record which of q and -q it came from, so the comparison has to
            // ignore the sign.
            D3DXQuaternionRotationMatrix(&back, &fromAxis);
            expectSameRotation(back, q);
        }
    }
    // Multiply: rotation a, then b, like a * b for matrices.
    D3DXQUATERNION a, b, ab;
    D3DXQuaternionRotationAxis(&a, &axes[3], 0.8f);
    D3DXQuaternionRotationAxis(&b, &axes[4], -1.7f);
    D3DXQuaternionMultiply(&ab, &a, &b);
    D3DXMATRIX ma, mb, mab;
    D3DXMatrixRotationQuaternion(&ma, &a);
    D3DXMatrixRotationQuaternion(&mb, &b);
    D3DXMatrixRotationQuaternion(&mab, &ab);
    expectNear(mab, ma * mb);
    expectSameRotation(a * b, ab);

    D3DXQUATERNION ypr;
    D3DXMATRIX mypr, expected;
    D3DXQuaternionRotationYawPitchRoll(&ypr, 0.3f, -1.2f, 2.1f);
    D3DXMatrixRotationQuaternion(&mypr, &ypr);
    D3DXMatrixRotationYawPitchRoll(&expected, 0.3f, -1.2f, 2.1f);
    expectNear(mypr, expected);

    // Inverse undoes, conjugate of a unit quaternion is its inverse.
    D3DXQUATERNION inv, conj, id;
    D3DXQuaternionInverse(&inv, &a);
    D3DXQuaternionConjugate(&conj, &a);
    expectSameRotation(inv, conj);
    D3DXQuaternionMultiply(&id, &a, &inv);
    D3DXQUATERNION one;
    expectSameRotation(id, *D3DXQuaternionIdentity(&one));
}

TEST(D3DXQuaternion, SlerpTable) {
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQUATERNION id, q90, q180neg;
    D3DXQuaternionIdentity(&id);
    D3DXQuaternionRotationAxis(&q90, &z, D3DX_PI / 2);
    q180neg = -q90; // same rotation, other hemisphere
    struct Case {
        const char* name;
        D3DXQUATERNION a, b;
        float t;
        float expectedAngle; // about z
    };
    // The negated end has a dot product of about -0.71 with the start; unless one end is flipped,
    // the halfway point lies on the long arc. The last row has a dot of 1, where the sine of the
    // angle between the ends is 0 and the usual slerp weights would divide by it.
    const Case cases[] = {
        {"start", id, q90, 0.0f, 0.0f},
        {"end", id, q90, 1.0f, D3DX_PI / 2},
        {"half", id, q90, 0.5f, D3DX_PI / 4},
        {"quarter", id, q90, 0.25f, D3DX_PI / 8},
        {"negated end takes the short way", id, q180neg, 0.5f, D3DX_PI / 4},
        {"nearly equal ends", q90, q90, 0.3f, D3DX_PI / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXQUATERNION r, expected;
        D3DXQuaternionSlerp(&r, &c.a, &c.b, c.t);
        D3DXQuaternionRotationAxis(&expected, &z, c.expectedAngle);
        expectSameRotation(r, expected);
        EXPECT_NEAR(D3DXQuaternionLength(&r), 1.0f, kEps);
    }
    // Ln and Exp are inverse for unit quaternions.
    D3DXQUATERNION l, e;
    D3DXQuaternionLn(&l, &q90);
    // q90 is (0, 0, sin(45), cos(45)), and its logarithm is the axis times the half angle, so 90
    // degrees gives pi / 4 and not pi / 2.
    EXPECT_NEAR(l.z, D3DX_PI / 4, kEps);
    D3DXQuaternionExp(&e, &l);
    expectSameRotation(e, q90);
    float angle = 0;
    D3DXVECTOR3 axis;
    D3DXQuaternionToAxisAngle(&q90, &axis, &angle);
    EXPECT_NEAR(angle, D3DX_PI / 2, kEps);
}

TEST(D3DXPlane, FromPointsIntersectReflectTransform) {
    const D3DXVECTOR3 a(0, 2, 0), b(0, 2, 1), c(1, 2, 0);
    D3DXPLANE p;
    D3DXPlaneFromPoints(&p, &a, &b, &c);
    // cross((0,0,1), (1,0,0)) = (0,1,0): the plane y = 2 facing up.
    EXPECT_NEAR(p.b, 1.0f, kEps);
    // d is minus the dot product of the normal with a point on the plane: -(1 * 2) = -2. Height 7
    // then gives 7 - 2 = 5, a signed distance because the normal has unit length.
    EXPECT_NEAR(p.d, -2.0f, kEps);
    const D3DXVECTOR3 above(5, 7, 5);
    EXPECT_NEAR(D3DXPlaneDotCoord(&p, &above), 5.0f, kEps);
    D3DXVECTOR3 hit;
    const D3DXVECTOR3 l1(1, 0, 1), l2(1, 4, 1), l3(3, 0, 1);
    ASSERT_NE(D3DXPlaneIntersectLine(&hit, &p, &l1, &l2), nullptr);
    expectNear(hit, {1, 2, 1});
    // From l1 to l3 the line stays at y = 0, parallel to the plane, so there is no crossing and
    // the answer is null.
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &p, &l1, &l3), nullptr);

    D3DXMATRIX refl;
    // The same plane y = 2 with a normal of length 2. The reflection must normalise it first; then
    // height 7 mirrors to 2 * 2 - 7 = -3.
    const D3DXPLANE unnormalised(0, 2, 0, -4);
    D3DXMatrixReflect(&refl, &unnormalised);
    expectNear(transformCoord(above, refl), {5, -3, 5});

    // A plane moves with the inverse transpose of the point transform.
    D3DXMATRIX t, inv, invT;
    D3DXMatrixTranslation(&t, 0, 3, 0);
    D3DXMatrixInverse(&inv, nullptr, &t);
    D3DXMatrixTranspose(&invT, &inv);
    D3DXPLANE moved;
    // (0, 1, 0, -2) becomes (0, 1, 0, -5), the plane y = 5, which holds onMoved. Passing t
    // directly would give (0, -5, 0, -2) instead.
    D3DXPlaneTransform(&moved, &p, &invT);
    const D3DXVECTOR3 onMoved(9, 5, -9);
    EXPECT_NEAR(D3DXPlaneDotCoord(&moved, &onMoved), 0.0f, kEps);
    D3DXPLANE n;
    D3DXPlaneNormalize(&n, &unnormalised);
    EXPECT_EQ(n, D3DXPLANE(0, 1, 0, -2));
}

TEST(D3DXGeometry, IntersectTriAndBounds) {
    const D3DXVECTOR3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
    const D3DXVECTOR3 pos(0.25f, 0.5f, -2), dir(0, 0, 2);
    float u = 0, v = 0, d = 0;
    ASSERT_TRUE(D3DXIntersectTri(&p0, &p1, &p2, &pos, &dir, &u, &v, &d));
    EXPECT_NEAR(u, 0.25f, kEps);
    EXPECT_NEAR(v, 0.5f, kEps);
    // Distance is counted in lengths of dir, which is not normalised: going from z = -2 to 0 takes
    // one step of (0, 0, 2). u and v are the weights of p1 and p2, so they equal the x and y of
    // the hit.
    EXPECT_NEAR(d, 1.0f, kEps);
    // For miss, u and v are both below 1 but add up to 1.6, which is outside the triangle. For
    // behind, the ray starts at z = 2 and moves away, so the plane is at distance -1.
    const D3DXVECTOR3 miss(0.8f, 0.8f, -2), behind(0.25f, 0.25f, 2);
    EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &p2, &miss, &dir, &u, &v, &d));
    EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &p2, &behind, &dir, &u, &v, &d));

    struct Vertex {
        D3DXVECTOR3 pos;
        DWORD colour;
    };
    const Vertex verts[] = {{{-1, 0, 2}, 0}, {{3, -2, 0}, 0}, {{1, 2, 1}, 0}};
    D3DXVECTOR3 lo, hi, centre;
    float radius = 0;
    // The stride is the whole Vertex, so the colour after each position is stepped over.
    ASSERT_EQ(D3DXComputeBoundingBox(&verts[0].pos, 3, sizeof(Vertex), &lo, &hi), S_OK);
    EXPECT_EQ(lo, D3DXVECTOR3(-1, -2, 0));
    EXPECT_EQ(hi, D3DXVECTOR3(3, 2, 2));
    ASSERT_EQ(D3DXComputeBoundingSphere(&verts[0].pos, 3, sizeof(Vertex), &centre, &radius), S_OK);
    expectNear(centre, {1, 0, 1});
    // The farthest vertex from (1, 0, 1) is (3, -2, 0): the square root of 4 + 4 + 1 is 3.
    EXPECT_NEAR(radius, 3.0f, kEps);
}
