// Fitting a light camera to a viewer: frustum corners, the cropped light
// projection against an independent double-precision computation.

#include "render3d/camera/LookAtCamera.h"
#include "render3d/camera/ShadowCameraFit.h"
#include "tests/render3d/CameraTestUtil.h"

#include <algorithm>

using namespace Ostrel;
using namespace camtest;

namespace {

// At 90 degrees and aspect 1 the half extent equals the depth, so the corners are +-1 at depth 1
// and +-2 at depth 2. The last argument enlarges the frustum about its centroid; 1 leaves it as it
// is.
TEST(ShadowFitCorners, UnitFrustumAndItsEnlargement) {
    D3DXVECTOR3 corners[8];
    computeFrustumCorners(corners, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0), 1.0f,
                          2.0f, 90.0f, 1.0f, 1.0f);
    // Coordinates are rounded to 1e-5 and the corners sorted, so the exact comparison below
    // depends neither on float noise nor on the order in which the corners are written. The
    // expected list must stay in sorted order.
    std::vector<std::array<float, 3>> got;
    for (const D3DXVECTOR3& c : corners)
        got.push_back(
            {std::round(c.x * 1e5f) / 1e5f, std::round(c.y * 1e5f) / 1e5f, std::round(c.z * 1e5f) / 1e5f});
    std::sort(got.begin(), got.end());
    const std::vector<std::array<float, 3>> expected = {{-2, -2, 2}, {-2, 2, 2}, {-1, -1, 1}, {-1, 1, 1},
                                                        {1, -1, 1},  {1, 1, 1},  {2, -2, 2},  {2, 2, 2}};
    EXPECT_EQ(got, expected);

    D3DXVECTOR3 grown[8];
    computeFrustumCorners(grown, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0), 1.0f, 2.0f,
                          90.0f, 1.0f, 1.1f);
    // Four corners at z = 1 and four at z = 2 average to 1.5.
    const D3DXVECTOR3 centroid(0, 0, 1.5f);
    for (int i = 0; i < 8; ++i) {
        // The corner (2, 2, 2) moves to (2.2, 2.2, 2.05) and (1, 1, 1) to (1.1, 1.1, 0.95), so the
        // near face moves towards the eye as well. Comparing by index requires both calls to write
        // the corners in the same order.
        const D3DXVECTOR3 expectedCorner = centroid + (corners[i] - centroid) * 1.1f;
        EXPECT_NEAR(grown[i].x, expectedCorner.x, 1e-5f);
        EXPECT_NEAR(grown[i].y, expectedCorner.y, 1e-5f);
        EXPECT_NEAR(grown[i].z, expectedCorner.z, 1e-5f);
    }
}

// The fit as its definition reads, in double precision.
void fitInDouble(Mat& view, Mat& projection, double& fittedFar, const Vec& eye, const Vec& target,
                 double fovDeg, double zNear, double zFar, const D3DXVECTOR3 corners[8]) {
    // Rounded to float on purpose, so that this computation starts from the angle that float code
    // would use and differs just in the arithmetic that follows.
    const double radians = static_cast<float>(fovDeg * static_cast<double>(0.017453292f));
    view = lookAtLH(eye, target, {0, 1, 0});
    const Mat m = view * perspectiveFovLH(radians, 1.0, zNear, zFar);
    // The x and y extents start far out on the wrong side, so the first corner replaces them. maxZ
    // starts at 0 instead, so corners behind the light cannot pull the fitted far plane below
    // zNear + 1.5.
    double maxX = -3.4028235e38, maxY = -3.4028235e38, minX = 3.4028235e38, minY = 3.4028235e38, maxZ = 0.0;
    for (int i = 0; i < 8; ++i) {
        double q[4];
        for (int j = 0; j < 4; ++j)
            q[j] = corners[i].x * m.m[0][j] + corners[i].y * m.m[1][j] + corners[i].z * m.m[2][j] + m.m[3][j];
        // The extent is taken after the divide by w, so a corner passed to this helper must not
        // lie in the light's eye plane, where w is 0.
        maxX = std::max(maxX, q[0] / q[3]);
        minX = std::min(minX, q[0] / q[3]);
        maxY = std::max(maxY, q[1] / q[3]);
        minY = std::min(minY, q[1] / q[3]);
        // Depth is taken before the divide by w. A corner 12 deep with near 1 and far 100 gives 11
        // x 100 / 99, about 11.11, and so a fitted far plane of about 13.61.
        maxZ = std::max(maxZ, q[2]);
    }
    // Limiting the extent to [-1, 1] keeps its width at 2 or less, so the crop scale 2 / width is
    // at least 1 and can enlarge the picture but not shrink it.
    maxX = std::clamp(maxX, -1.0, 1.0), minX = std::clamp(minX, -1.0, 1.0);
    maxY = std::clamp(maxY, -1.0, 1.0), minY = std::clamp(minY, -1.0, 1.0);
    fittedFar = maxZ + zNear + 1.5;
    Mat crop = Mat::identity();
    crop.m[0][0] = 2.0 / (maxX - minX);
    crop.m[1][1] = 2.0 / (maxY - minY);
    // The offset moves the middle of the extent to 0. For x from -0.25 to 0.75 the scale is 2 and
    // the offset -0.5, which sends -0.25 to -1 and 0.75 to 1. It sits in the row multiplied by w,
    // so it survives the divide as a plain shift.
    crop.m[3][0] = -0.5 * (maxX + minX) * crop.m[0][0];
    crop.m[3][1] = -0.5 * (maxY + minY) * crop.m[1][1];
    projection = perspectiveFovLH(radians, 1.0, zNear, fittedFar) * crop;
    // Dividing the depth column by the far plane turns clip z into (depth - near) / (far - near):
    // before the divide by w it runs linearly from 0 at the near plane to 1 at the far plane.
    projection.m[2][2] /= fittedFar;
    projection.m[3][2] /= fittedFar;
}

::testing::AssertionResult closeMatrix(const D3DXMATRIX& actual, const Mat& expected, double relative) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Relative for large entries, absolute for small ones: at 1e-4 an expected 50 may be
            // off by 0.005 and an expected 0 by 0.0001.
            const double tolerance = relative * std::max(1.0, std::fabs(expected.m[i][j]));
            if (std::fabs(actual.m[i][j] - expected.m[i][j]) > tolerance)
                return ::testing::AssertionFailure()
                       << "_" << i + 1 << j + 1 << ": " << actual.m[i][j] << " vs " << expected.m[i][j];
        }
    return ::testing::AssertionSuccess();
}

TEST(ShadowFitProjection, CropsTheLightToTheCorners) {
    struct {
        const char* what;
        Vec lightEye, lightTarget;
        double fov, zNear, zFar;
        Vec viewerEye, viewerAt;
        bool seenWhole; // the light's plain view holds every corner
    } const cases[] = {
        {"light above, viewer in the middle",
         {0, 50, -20},
         {0, 0, 0},
         60,
         1,
         200,
         {0, 2, -10},
         {0, 0, 0},
         true},
        {"light from the side", {-40, 30, 10}, {0, 0, 5}, 45, 2, 150, {5, 3, -5}, {0, 1, 10}, false},
        {"narrow light far away", {100, 80, 100}, {0, 0, 0}, 20, 10, 400, {-3, 1, -3}, {2, 0, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXVECTOR3 corners[8];
        const D3DXVECTOR3 ve(float(c.viewerEye.x), float(c.viewerEye.y), float(c.viewerEye.z));
        const D3DXVECTOR3 va(float(c.viewerAt.x), float(c.viewerAt.y), float(c.viewerAt.z));
        // The same float corners go to the code under test and to fitInDouble, so an error in the
        // corners cannot show up as a difference between the two fits.
        computeFrustumCorners(corners, ve, va, D3DXVECTOR3(0, 1, 0), 0.5f, 30.0f, 60.0f, 4.0f / 3.0f, 1.1f);
        D3DXMATRIX view, projection;
        float fittedFar = 0;
        const D3DXVECTOR3 le(float(c.lightEye.x), float(c.lightEye.y), float(c.lightEye.z));
        const D3DXVECTOR3 lt(float(c.lightTarget.x), float(c.lightTarget.y), float(c.lightTarget.z));
        fitLightProjection(view, projection, fittedFar, le, lt, float(c.fov), float(c.zNear), float(c.zFar),
                           corners);
        Mat expectedView, expectedProjection;
        double expectedFar = 0;
        // The light's position and target are converted back from the floats passed above, so both
        // sides work from identical inputs.
        fitInDouble(expectedView, expectedProjection, expectedFar, toVec(le), toVec(lt), c.fov,
                    float(c.zNear), float(c.zFar), corners);
        EXPECT_TRUE(matrixNear(view, expectedView, 64));
        EXPECT_NEAR(fittedFar, expectedFar, 1e-4 * expectedFar);
        EXPECT_TRUE(closeMatrix(projection, expectedProjection, 1e-4));

        // Just a light that sees every corner can be checked this way: where the extent was
        // clamped, corners may still fall outside the cropped map.
        if (c.seenWhole) {
            // Every corner lands inside the cropped map, and the extent touches its edges.
            const Mat m = toMat(view) * toMat(projection);
            double lo = 1e9, hi = -1e9;
            for (const D3DXVECTOR3& p : corners) {
                double q[4];
                for (int j = 0; j < 4; ++j)
                    q[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
                lo = std::min(lo, q[0] / q[3]);
                hi = std::max(hi, q[0] / q[3]);
                // In y the corners need only stay inside; the exact touch of both edges is checked
                // for x below.
                EXPECT_LE(std::fabs(q[1] / q[3]), 1.0 + 1e-4);
            }
            EXPECT_NEAR(lo, -1.0, 1e-4);
            EXPECT_NEAR(hi, 1.0, 1e-4);
        }
        // Corners outside the light's view are clamped: the crop never widens the plain projection.
        D3DXMATRIX plain;
        // Near and far do not enter _11 and _22, so these two entries differ from the fitted ones
        // by the crop scale alone. The factor 1 - 1e-6 leaves room for float rounding when that
        // scale is 1.
        D3DXMatrixPerspectiveFovLH(&plain, float(c.fov) * 0.017453292f, 1.0f, float(c.zNear), fittedFar);
        EXPECT_GE(projection._11, plain._11 * (1.0f - 1e-6f));
        EXPECT_GE(projection._22, plain._22 * (1.0f - 1e-6f));
    }
}

TEST(ShadowFitProjection, CornersBehindTheLightAndDegenerateExtents) {
    // Everything behind the light: the deepest corner stays at 0, so the far plane is near + 1.5.
    D3DXVECTOR3 behind[8];
    for (int i = 0; i < 8; ++i)
        behind[i] = D3DXVECTOR3(float(i % 2), float(i / 2 % 2), -10.0f - float(i / 4));
    D3DXMATRIX view, projection;
    float fittedFar = 0;
    fitLightProjection(view, projection, fittedFar, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), 60.0f, 1.0f,
                       100.0f, behind);
    // 0 + 1 + 1.5 is exact in float, so no tolerance is needed.
    EXPECT_EQ(fittedFar, 2.5f);

    // All corners on the light's axis: no width to stretch, and no infinity or NaN comes out.
    D3DXVECTOR3 line[8];
    // Depths run from 5 to 12 with x and y at 0, so maximum and minimum coincide and a plain 2 /
    // (max - min) would divide by zero.
    for (int i = 0; i < 8; ++i)
        line[i] = D3DXVECTOR3(0, 0, 5.0f + float(i));
    fitLightProjection(view, projection, fittedFar, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), 60.0f, 1.0f,
                       100.0f, line);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(static_cast<const float*>(projection)[i])) << i;
    // The deepest corner's depth before the divide: (12 - near) x far / (far - near).
    EXPECT_NEAR(fittedFar, 11.0 * 100.0 / 99.0 + 1.0 + 1.5, 1e-4);

    // A corner in the light's eye plane (w = 0) is left out of the extent.
    D3DXVECTOR3 withEye[8];
    for (int i = 0; i < 8; ++i)
        withEye[i] = D3DXVECTOR3(float(i % 2) - 0.5f, float(i / 2 % 2) - 0.5f, 10.0f);
    // Depth 0 from the light makes w = 0, and dividing x = 3 by it would blow up the extent. The
    // corner replaced here equals corner 4, so the remaining seven still span the whole square.
    withEye[0] = D3DXVECTOR3(3, 0, 0);
    fitLightProjection(view, projection, fittedFar, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), 60.0f, 1.0f,
                       100.0f, withEye);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(static_cast<const float*>(projection)[i])) << i;
}

// Each inner split blends a logarithmic and a uniform distance by lambda. For n = 3 from 1 to 1000
// the first pair is 10 and 334, which at lambda 0.5 gives 172; the second is 100 and 667, which
// gives 383.5.
TEST(ShadowFitSplits, PracticalSplitSchemeTable) {
    struct {
        int n;
        float lambda, zNear, zFar;
        // Holds n + 1 distances, from the near to the far plane. With a count of 0 or less there
        // is a single value, the far plane.
        std::vector<double> expected;
    } const cases[] = {
        {3, 0.5f, 1, 1000, {1, 172, 383.5, 1000}},
        {3, 0.0f, 1, 1000, {1, 334, 667, 1000}},
        {3, 1.0f, 1, 1000, {1, 10, 100, 1000}},
        {3, 7.0f, 1, 1000, {1, 10, 100, 1000}},   // lambda clamped to 1
        {3, -2.0f, 1, 1000, {1, 334, 667, 1000}}, // and to 0
        {4,
         0.75f,
         0.5f,
         200,
         {0.5, 0.75 * 0.5 * std::pow(400.0, 0.25) + 0.25 * (0.5 + 199.5 * 0.25),
          0.75 * 0.5 * std::pow(400.0, 0.5) + 0.25 * (0.5 + 199.5 * 0.5),
          0.75 * 0.5 * std::pow(400.0, 0.75) + 0.25 * (0.5 + 199.5 * 0.75), 200}},
        {1, 0.5f, 2, 50, {2, 50}},
        {0, 0.5f, 2, 50, {50}},
        {-3, 0.5f, 2, 50, {50}}, // a negative count writes no more than a count of 0
    };
    for (const auto& c : cases) {
        // One slot more than expected, filled with -1, a value no split can have, so a write past
        // the end shows in the last check.
        std::vector<float> out(c.expected.size() + 1, -1.0f);
        computeSplitDistances(out.data(), c.n, c.lambda, c.zNear, c.zFar);
        const double lambda = std::clamp(c.lambda, 0.0f, 1.0f);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // The ideal value, and the definition with its float fraction i / n to a few ulps.
            EXPECT_NEAR(out[i], c.expected[i], 2e-6 * c.expected[i])
                << "n " << c.n << " lambda " << c.lambda << " d[" << i << "]";
            // The end points must be the planes themselves and are covered by the check above.
            // Leaving them out also keeps the division by c.n below away from the rows whose count
            // is 0 or negative.
            if (i == 0 || i + 1 == c.expected.size())
                continue;
            // The fraction is rounded to float before the power, which magnifies its error: 2 / 3
            // has no exact float, and the tight 4 ulp check has to start from the same rounded
            // value.
            const double part = static_cast<float>(i) / static_cast<float>(c.n);
            const double defined = lambda * c.zNear * std::pow(double(c.zFar) / c.zNear, part) +
                                   (1.0 - lambda) * (c.zNear + (double(c.zFar) - c.zNear) * part);
            EXPECT_TRUE(nearUlps(out[i], defined, 4))
                << "n " << c.n << " lambda " << c.lambda << " d[" << i << "]";
        }
        EXPECT_EQ(out.back(), -1.0f) << "nothing written past n + 1 values";
    }
}

// Unlike the tests above, which pass everything to free functions as arguments, this one builds
// real cameras and so needs the device interface.
class ShadowFitCamera : public CameraDeviceTest {};

TEST_F(ShadowFitCamera, LightCameraFitsTheViewerAndKeepsItsSettings) {
    LookAtCamera viewer(L"Viewer");
    viewer.setAspectRatio(4.0f / 3.0f);
    viewer.setFov(60.0, 0.0);
    viewer.setNearFar(0.5, 30.0);
    // No target or up vector is set: the corners computed below assume that a new LookAtCamera
    // looks at the origin with +y up.
    viewer.setEyePosition(D3DXVECTOR3(0, 2, -10));
    LookAtCamera light(L"Light");
    light.setAspectRatio(1.0f);
    light.setFov(60.0, 0.0);
    light.setNearFar(1.0, 200.0);
    light.setLookAt(D3DXVECTOR3(0, 0, 0));
    light.setEyePosition(D3DXVECTOR3(0, 50, -20));

    // Replaces the light's view, projection and view-projection matrices, while its own near and
    // far settings and its eye stay as they were set.
    light.fitToCamera(viewer);

    D3DXVECTOR3 corners[8];
    // These arguments must mirror the viewer's settings above, and 1.1 must match the enlargement
    // used inside fitToCamera, or the exact comparisons below fail.
    computeFrustumCorners(corners, D3DXVECTOR3(0, 2, -10), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), 0.5f,
                          30.0f, 60.0f, 4.0f / 3.0f, 1.1f);
    D3DXMATRIX view, projection;
    float fittedFar;
    fitLightProjection(view, projection, fittedFar, D3DXVECTOR3(0, 50, -20), D3DXVECTOR3(0, 0, 0), 60.0f,
                       1.0f, 200.0f, corners);
    // Compared bit for bit: the camera has to reach the free functions with the very same floats,
    // so even a different rounding of one input would show.
    EXPECT_EQ(light.getViewMatrix(), view);
    EXPECT_EQ(light.getProjectionMatrix(), projection);
    EXPECT_TRUE(matrixNear(light.getViewProjectionMatrix(), toMat(view) * toMat(projection), 4));
    double zNear, zFar;
    light.getNearFar(zNear, zFar);
    EXPECT_EQ(zFar, 200.0) << "the fitted far plane is not kept";
    D3DXVECTOR3 eye;
    EXPECT_EQ(light.getEyePosition(eye), D3DXVECTOR3(0, 50, -20));

    // The next projection rebuild puts the plain perspective back.
    light.setNearFar(1.0, 200.0);
    EXPECT_TRUE(
        matrixNear(light.getProjectionMatrix(), perspectiveFovLH(cameraRadians(60.0), 1.0, 1.0, 200.0), 4));
}

} // namespace
