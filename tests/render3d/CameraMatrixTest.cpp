// Camera matrices and frustum tests against values computed in double
// precision from the published D3DX definitions.

#include "render3d/camera/DirectionalCamera.h"
#include "render3d/camera/LookAtCamera.h"
#include "tests/render3d/CameraTestUtil.h"

#include <random>

using namespace Ostrel;
using namespace camtest;

namespace {

// Adds nothing of its own: it lets each test below start from CameraDeviceTest::SetUp and build
// its own cameras, so no settings carry over between tests.
class CameraMatrices : public CameraDeviceTest {};

struct ProjectionCase {
    const char* what;
    double fov;       // degrees
    double reference; // reference aspect of setFov; 0 = absolute; < 0: leave the default
    float aspect;     // 0: from the 640 x 480 display
    double zNear, zFar;
    // A reference aspect scales the angle itself, not its tangent: 45 degrees at reference 1 seen
    // at aspect 2 gives 45 x 2 / 1 = 90, where scaling the tangent would give about 79.3. With
    // reference 0 the angle is taken as given.
    double expectedFov; // the effective field of view
    double expectedAspect;
};

TEST_F(CameraMatrices, PerspectiveProjectionTable) {
    const ProjectionCase cases[] = {
        {"fresh camera: 90 degrees at the display aspect", 90.0, -1.0, 0.0f, 0.1, 100.0, 90.0, 640.0 / 480.0},
        {"absolute 60 degrees, aspect set by hand", 60.0, 0.0, 1.6f, 1.0, 1000.0, 60.0, 1.6f},
        {"45 degrees at reference 1.0 seen at aspect 2", 45.0, 1.0, 2.0f, 0.5, 50.0, 90.0, 2.0},
        {"75 degrees at reference 4:3 on the 4:3 display", 75.0, 4.0 / 3.0, 0.0f, 0.25, 4000.0, 75.0,
         640.0 / 480.0},
        {"narrow 10 degrees, near and far close", 10.0, 0.0, 1.0f, 9.0, 11.0, 10.0, 1.0},
    };
    for (const ProjectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        LookAtCamera camera(L"P");
        if (c.aspect > 0.0f)
            camera.setAspectRatio(c.aspect);
        // The comparison includes 0 because 0 must reach setFov as the absolute mode; just the
        // negative marker skips the call and keeps the camera's own field of view.
        if (c.reference >= 0.0)
            camera.setFov(c.fov, c.reference);
        // Called for every row, so even the fresh camera, which skips both setters above, gets its
        // projection rebuilt with the row's planes.
        camera.setNearFar(c.zNear, c.zFar);
        EXPECT_TRUE(nearUlps(camera.getAspect(), c.expectedAspect, 1));
        EXPECT_NEAR(camera.getEffectiveFov(), c.expectedFov, 1e-5);
        // Built from the camera's own aspect, already checked above, and from near and far rounded
        // to float. A value such as 0.1 has no exact float, and that input rounding would
        // otherwise use up part of the 4 ulps meant for the matrix arithmetic.
        const Mat expected = perspectiveFovLH(cameraRadians(c.expectedFov), camera.getAspect(),
                                              static_cast<float>(c.zNear), static_cast<float>(c.zFar));
        EXPECT_TRUE(matrixNear(camera.getProjectionMatrix(), expected, 4));
        // The inverse undoes it and the view-projection is the product.
        const Mat identity = toMat(camera.getProjectionMatrix()) * toMat(camera.getInverseProjectionMatrix());
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(identity.m[i][j], i == j ? 1.0 : 0.0, 1e-4) << i << j;
        // Vectors are rows here, so the view stands left of the projection. Multiplying the
        // camera's own two matrices in double leaves just the rounding of its float product to be
        // judged.
        const Mat vp = toMat(camera.getViewMatrix()) * toMat(camera.getProjectionMatrix());
        EXPECT_TRUE(matrixNear(camera.getViewProjectionMatrix(), vp, 4));
    }
}

struct LookAtCase {
    // The up vector need be neither unit length nor square to the view, as the fifth row shows,
    // but it must not be parallel to target - eye: the expected matrix normalizes their cross
    // product, which would then be zero.
    D3DXVECTOR3 eye, target, up;
};

TEST_F(CameraMatrices, LookAtViewTable) {
    const LookAtCase cases[] = {
        {{0, 0, -1}, {0, 0, 0}, {0, 1, 0}},
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}},
        {{3, 4, 5}, {-1, 0.5f, 2}, {0, 1, 0}},
        {{10, 2, -7}, {0, 0, 0}, {0, 0, 1}},
        {{-2.5f, 8, 1}, {4, -3, 6}, {0.3f, 1, -0.2f}},
        {{100, 50, 100}, {0, 0, 0}, {0, 1, 0}},
    };
    for (const LookAtCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "eye " << c.eye.x << " " << c.eye.y << " " << c.eye.z);
        LookAtCamera camera(L"V");
        camera.setUp(c.up);
        camera.setLookAt(c.target);
        // The expected view uses c.target as given, so the target set before must survive this
        // move of the eye.
        camera.setEyePosition(c.eye);
        const Mat expected = lookAtLH(toVec(c.eye), toVec(c.target), toVec(c.up));
        EXPECT_TRUE(matrixNear(camera.getViewMatrix(), expected, 8));
        // The camera hangs on no attach point, so its local view and its world view must be the
        // same matrix.
        EXPECT_TRUE(matrixNear(camera.getLocalViewMatrix(), expected, 8));
        // The camera-to-world matrix carries the eye in its last row.
        D3DXVECTOR3 position;
        camera.getPosition(position);
        // The length of the eye vector sets the size of the allowed error, since a component that
        // is 0 can still carry rounding from the others. For the eye (3, 4, 5) the length is about
        // 7.07, one ulp is 2^-21, and 64 of them allow about 3e-5.
        const double size = std::sqrt(toVec(c.eye).dot(toVec(c.eye)));
        EXPECT_TRUE(nearUlps(position.x, c.eye.x, 64, size));
        EXPECT_TRUE(nearUlps(position.y, c.eye.y, 64, size));
        EXPECT_TRUE(nearUlps(position.z, c.eye.z, 64, size));
        // The view rotation is the view without its translation.
        D3DXMATRIX rotation;
        camera.getViewRotation(rotation);
        Mat rotationOnly = expected;
        // With row vectors the translation sits in the fourth row. Clearing it also brings the
        // largest expected entry down to about 1, so matrixNear judges the vanishing entries on
        // the scale of a rotation instead of the eye's distance.
        rotationOnly.m[3][0] = rotationOnly.m[3][1] = rotationOnly.m[3][2] = 0.0;
        EXPECT_TRUE(matrixNear(rotation, rotationOnly, 64));
    }
}

TEST_F(CameraMatrices, BaseDirectionsOfAnUnattachedView) {
    // A directional camera answers with the base rules: one unit ahead, the world up of its view.
    DirectionalCamera camera(L"D");
    camera.setEyePosition(D3DXVECTOR3(1, 2, 3));
    camera.setLookAt(D3DXVECTOR3(-1, 0, 0)); // looks along +x
    D3DXVECTOR3 v;
    // The answer is a point derived from the view, not the vector passed to setLookAt: the eye (1,
    // 2, 3) plus one unit along +x gives (2, 2, 3).
    camera.getLookAt(v);
    EXPECT_TRUE(nearUlps(v.x, 2.0, 4) && nearUlps(v.y, 2.0, 4, 2.0) && nearUlps(v.z, 3.0, 4, 3.0))
        << v.x << " " << v.y << " " << v.z;
    camera.getUp(v);
    EXPECT_TRUE(nearUlps(v.x, 0.0, 4) && nearUlps(v.y, 1.0, 4) && nearUlps(v.z, 0.0, 4));
    camera.getEyePosition(v);
    // Scale 3, the largest component, gives all three coordinates the same step of 2^-22, so the
    // smaller ones are not held to a finer grid.
    EXPECT_TRUE(nearUlps(v.x, 1.0, 8, 3.0) && nearUlps(v.y, 2.0, 8, 3.0) && nearUlps(v.z, 3.0, 8, 3.0));
}

// Follows which setters rebuild the projection and which only store a value for later. The checks
// depend on the order of the calls, because each one looks at the matrix left by the calls before
// it.
TEST_F(CameraMatrices, DirectionalCameraOrthographicBox) {
    DirectionalCamera camera(L"D");
    // Until its first projection rebuild the camera carries the base perspective.
    EXPECT_EQ(camera.getProjectionMatrix()._34, 1.0f);
    EXPECT_TRUE(matrixNear(camera.getViewMatrix(), lookAtLH({0, 0, 0}, {0, 0, -50}, {0, 1, 0})));
    camera.setNearFar(0.1, 100.0);
    EXPECT_TRUE(matrixNear(camera.getProjectionMatrix(), orthoLH(20.0f, 20.0f, 0.1f, 100.0f)));

    camera.setDistance(30.0);
    // lookAtLH normalizes the direction, so targets at 50 and at 30 along -z give the same matrix.
    // With the eye at the origin, this checks that setDistance leaves the view as it was.
    EXPECT_TRUE(matrixNear(camera.getViewMatrix(), lookAtLH({0, 0, 0}, {0, 0, -30}, {0, 1, 0})));
    EXPECT_TRUE(matrixNear(camera.getProjectionMatrix(), orthoLH(20.0f, 20.0f, 0.1f, 100.0f)))
        << "the far plane waits for the next projection rebuild";
    camera.setZoom(0.25);
    EXPECT_TRUE(matrixNear(camera.getProjectionMatrix(), orthoLH(20.0f, 20.0f, 0.1f, 100.0f)))
        << "a zoom alone rebuilds nothing";
    // This call triggers the rebuild that picks up both stored values at once: the box goes from
    // 20 to 50 and the far plane from 100 to 30. The width and height stay equal although the
    // aspect is now 3.
    camera.setAspectRatio(3.0f);
    EXPECT_TRUE(matrixNear(camera.getProjectionMatrix(), orthoLH(50.0f, 50.0f, 0.1f, 30.0f)))
        << "the far plane is the distance now, not twice it; the aspect plays no part";
}

// A frustum with analytic planes: eye at the origin looking along +z, 90
// degrees, aspect 1, near 1, far 10.
class CameraFrustum : public CameraDeviceTest {
protected:
    void SetUp() override {
        CameraDeviceTest::SetUp();
        // m_camera is a member and so is constructed before SetUp runs. Setting the aspect by hand
        // keeps the planes apart from the display's 4:3 shape, and with 90 degrees it makes the
        // side planes simply x = -z, x = z, y = z and y = -z.
        m_camera.setAspectRatio(1.0f);
        m_camera.setFov(90.0, 0.0);
        m_camera.setNearFar(1.0, 10.0);
        m_camera.setEyePosition(D3DXVECTOR3(0, 0, 0));
        m_camera.setLookAt(D3DXVECTOR3(0, 0, 1));
    }
    LookAtCamera m_camera{L"F"};
};

TEST_F(CameraFrustum, PlanesInTheirOrderWithInwardNormals) {
    const double h = std::sqrt(0.5);
    // Rows are left, right, top, bottom, near, far, each as a, b, c, d with a x + b y + c z + d >=
    // 0 inside. The point (0, 0, 5) gives 5h, about 3.54, for each side plane, 5 - 1 = 4 for near
    // and 10 - 5 = 5 for far.
    const double expected[6][4] = {
        {h, 0, h, 0}, {-h, 0, h, 0}, {0, -h, h, 0}, {0, h, h, 0}, {0, 0, 1, -1}, {0, 0, -1, 10},
    };
    for (int i = 0; i < 6; ++i) {
        float p[4];
        m_camera.getFrustumPlane(p, i);
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(nearUlps(p[k], expected[i][k], 8, 1.0)) << "plane " << i << " coefficient " << k;
    }
}

struct BoxCase {
    const char* what;
    D3DXVECTOR3 min, max;
    // 0 is outside, 1 crosses at least one plane, 2 is wholly inside. A face lying exactly on a
    // plane still counts as inside, and a box that surrounds the frustum gives 1 although none of
    // its corners is inside.
    uint32_t expected;
};

TEST_F(CameraFrustum, BoxTable) {
    const BoxCase cases[] = {
        {"well inside", {-0.1f, -0.1f, 2}, {0.1f, 0.1f, 3}, 2},
        {"one face exactly on the near plane", {-0.1f, -0.1f, 1}, {0.1f, 0.1f, 2}, 2},
        {"across the near plane", {-0.1f, -0.1f, 0.5f}, {0.1f, 0.1f, 2}, 1},
        {"across the left plane", {-5, -0.1f, 2}, {0, 0.1f, 3}, 1},
        {"around the whole frustum", {-100, -100, -100}, {100, 100, 100}, 1},
        {"behind the eye", {-1, -1, -5}, {1, 1, -2}, 0},
        {"beyond the far plane", {-1, -1, 11}, {1, 1, 12}, 0},
        {"left of the frustum", {-9, -1, 2}, {-5, 1, 3}, 0},
        {"above the frustum", {-1, 5, 2}, {1, 9, 3}, 0},
        // The left plane reports a crossing first; the far plane still rules it out.
        {"crossing left, beyond far", {-20, -0.1f, 11}, {0, 0.1f, 12}, 0},
    };
    for (const BoxCase& c : cases) {
        EXPECT_EQ(m_camera.testBox(c.min, c.max), c.expected) << c.what;
        EXPECT_EQ(m_camera.isBoxVisible(BoundingBox(c.min, c.max)), c.expected) << c.what;
    }
}

// A sphere is rejected once its centre lies a full radius or more outside some plane. The centre
// at z = 12 is 10 - 12 = -2 from the far plane, so radius 2.5 is visible while 2.0, which merely
// touches, is not.
TEST_F(CameraFrustum, SphereTable) {
    struct {
        D3DXVECTOR3 centre;
        double radius;
        bool visible;
    } const cases[] = {
        {{0, 0, 5}, 1.0, true},     {{0, 0, 12}, 2.5, true},   // reaches back in over the far plane
        {{0, 0, 12}, 2.0, false},                              // touches the far plane from outside
        {{0, 0, 12}, 1.0, false},   {{0, 0, -0.5}, 2.0, true}, // reaches over the near plane
        {{0, 0, -0.5}, 1.0, false}, {{-10, 0, 5}, 1.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_camera.isSphereVisible(c.centre, c.radius), c.visible)
            << c.centre.x << " " << c.centre.y << " " << c.centre.z << " r " << c.radius;
}

// For any camera, a point is inside all six planes exactly when its clip
// coordinates lie in -w <= x, y <= w and 0 <= z <= w.
TEST_F(CameraMatrices, PlanesAgreeWithClipSpace) {
    // The fixed seed repeats the same points on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> coord(-30.0f, 30.0f);
    LookAtCamera camera(L"C");
    camera.setAspectRatio(1.5f);
    camera.setFov(70.0, 0.0);
    camera.setNearFar(0.5, 40.0);
    camera.setUp(D3DXVECTOR3(0.2f, 1, 0.1f));
    camera.setLookAt(D3DXVECTOR3(2, -1, 5));
    camera.setEyePosition(D3DXVECTOR3(-3, 4, -6));
    const Mat vp = toMat(camera.getViewMatrix()) * toMat(camera.getProjectionMatrix());
    int checked = 0;
    for (int n = 0; n < 4000; ++n) {
        const D3DXVECTOR3 p(coord(rng), coord(rng), coord(rng));
        double clip[4] = {};
        for (int j = 0; j < 4; ++j)
            clip[j] = p.x * vp.m[0][j] + p.y * vp.m[1][j] + p.z * vp.m[2][j] + vp.m[3][j];
        const double w = clip[3];
        // Same order as the frustum planes: left, right, top, bottom, near, far, each >= 0 inside.
        // Clip (3, -1, 2, 4) gives 7, 1, 5, 3, 2, 2 and is inside; with x = 5 the second margin
        // becomes -1 and the point is out.
        const double margins[6] = {w + clip[0], w - clip[0], w - clip[1], w + clip[1], clip[2], w - clip[2]};
        bool inside = true, borderline = false;
        for (double m : margins) {
            inside = inside && m >= 0.0;
            // Close to a plane, float rounding in the camera may decide either way, so such points
            // are skipped. The band widens with w: at w = 9 it is 0.01.
            borderline = borderline || std::fabs(m) < 1e-3 * (1.0 + std::fabs(w));
        }
        if (borderline)
            continue;
        ++checked;
        // With min equal to max the box has no extent and cannot straddle a plane, so 1 is never a
        // right answer here.
        EXPECT_EQ(camera.testBox(p, p), inside ? 2u : 0u) << p.x << " " << p.y << " " << p.z;
    }
    // Guards the skip above: at most 499 of the 4000 points may fall in the borderline band,
    // otherwise the loop could pass while testing little.
    EXPECT_GT(checked, 3500);
}

TEST_F(CameraMatrices, ReflectionMirrorsTheView) {
    LookAtCamera camera(L"R");
    camera.setLookAt(D3DXVECTOR3(0, 0, 0));
    camera.setEyePosition(D3DXVECTOR3(0, 5, -5));
    const Mat before = toMat(camera.getViewMatrix());
    camera.reflect(D3DXPLANE(0, 1, 0, 0)); // the plane y = 0
    Mat mirror = Mat::identity();
    mirror.m[1][1] = -1.0;
    // The mirror stands on the left, so a world point is reflected first and then seen by the old
    // view. The point (0, -5, -5) goes to (0, 5, -5), the old eye, and from there to the view's
    // origin, which makes it the new eye.
    EXPECT_TRUE(matrixNear(camera.getViewMatrix(), mirror * before, 4));
    D3DXVECTOR3 eye;
    camera.getPosition(eye);
    EXPECT_TRUE(nearUlps(eye.y, -5.0, 8, 5.0)) << "the mirrored eye sits below the plane";
}

TEST_F(CameraMatrices, TransformsReachTheDevice) {
    LookAtCamera camera(L"T");
    camera.setEyePosition(D3DXVECTOR3(1, 2, -3));
    camera.applyTransforms();
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    // An ASSERT rather than an EXPECT, because the calls below dereference the device.
    ASSERT_NE(device, nullptr);
    D3DXMATRIX m;
    device->GetTransform(D3DTS_PROJECTION, &m);
    // Exact equality is right here: the matrix is handed over and read back with no arithmetic
    // between.
    EXPECT_EQ(m, camera.getProjectionMatrix());
    device->GetTransform(D3DTS_VIEW, &m);
    EXPECT_EQ(m, camera.getViewMatrix());
    device->GetTransform(D3DTS_WORLD, &m);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
}

} // namespace
