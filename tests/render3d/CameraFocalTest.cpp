// Focal data: the calculation types, the sampling rings of the depth probe,
// smoothing and the focal length.

#include "render3d/camera/DirectionalCamera.h"
#include "render3d/camera/LookAtCamera.h"
#include "tests/render3d/CameraTestUtil.h"

using namespace Ostrel;
using namespace camtest;

namespace {

// One sample as the camera asked for it: uv is the screen position with (0.5, 0.5) as the centre,
// and request tells whether the depth has to be rendered first (0) or the last rendering is reused
// (-1).
struct ProbeCall {
    D3DXVECTOR2 uv;
    int request;
};

// A depth probe that records every sample and answers with a hit at a fixed
// world point, or with none.
class FocalProbeDouble {
public:
    // Installs a lambda in the global probe hook. It captures this, so the double must outlive
    // every measurement made through it. The hit point is written even when hits is false, so the
    // return value alone decides whether a sample counts.
    explicit FocalProbeDouble(bool hits, D3DXVECTOR3 hitPoint = D3DXVECTOR3(0, 0, 0)) {
        focalDepthProbe() = [this, hits, hitPoint](D3DXVECTOR3& out, Camera&, const D3DXVECTOR2& uv,
                                                   const int& request) {
            calls.push_back({uv, request});
            out = hitPoint;
            return hits;
        };
    }
    // Empties the hook instead of putting back an earlier probe, so two doubles must not overlap
    // in time. Without this the hook would keep a pointer to a dead object.
    ~FocalProbeDouble() { focalDepthProbe() = nullptr; }
    // The hook points at this one object. Samples would still land in the original after a copy,
    // and destroying the copy would empty the hook under it.
    FocalProbeDouble(const FocalProbeDouble&) = delete;
    FocalProbeDouble& operator=(const FocalProbeDouble&) = delete;
    std::vector<ProbeCall> calls;
};

class CameraFocal : public CameraDeviceTest {
protected:
    void SetUp() override {
        CameraDeviceTest::SetUp();
        // With the eye at the origin, the distance to a probe's hit point is simply the length of
        // that vector, so the expected targets can be read off the hit points.
        m_camera.setEyePosition(D3DXVECTOR3(0, 0, 0));
        m_camera.setLookAt(D3DXVECTOR3(0, 0, 1));
    }
    void useType(uint32_t type, uint32_t rings = 1) {
        // Starts from fresh settings on each call, so whatever is not set here falls back to its
        // default, including the focal angle of 10 degrees, 4 samples per ring and a change speed
        // of 4.
        Camera::FocalSettings s;
        s.calcType = type;
        s.rings = rings;
        s.calcDistance = true;
        s.calcLength = true;
        m_camera.setFocalSettings(s);
    }
    LookAtCamera m_camera{L"Focal"};
};

TEST_F(CameraFocal, DefaultsMeasureNothing) {
    EXPECT_FALSE(m_camera.calculatesFocalDistance());
    EXPECT_FALSE(m_camera.calculatesFocalLength());
    EXPECT_EQ(m_camera.getFocalDistance(), 0.0f);
    EXPECT_EQ(m_camera.getFocalTarget(), 0.0f);
    // A full second would be enough to reach a target, so the 0 below shows that there is none to
    // approach.
    m_camera.update(1.0);
    EXPECT_EQ(m_camera.getSmoothedFocalDistance(), 0.0f);
    // Switched on but of type 0: still nothing.
    Camera::FocalSettings s;
    s.calcDistance = s.calcLength = true;
    m_camera.setFocalSettings(s);
    EXPECT_FALSE(m_camera.calculatesFocalDistance());
    EXPECT_FALSE(m_camera.calculatesFocalLength());
}

TEST_F(CameraFocal, OneRingOfFourSamplesAroundTheCentre) {
    FocalProbeDouble probe(true, D3DXVECTOR3(0, 0, 8));
    useType(FDCT_ZBUFFER);
    // The second argument 0 makes the angle absolute, so the ring radius does not depend on the
    // aspect of the test display.
    m_camera.setFov(90.0, 0.0);
    EXPECT_TRUE(m_camera.calculatesFocalDistance());
    EXPECT_EQ(m_camera.calcFocalDistance(), 0.0f) << "the smoothed value from before the measurement";
    ASSERT_EQ(probe.calls.size(), 4u);
    // The focal angle of 10 degrees takes 10 / 90 of the field of view, and half of that share
    // lies on either side of the centre: r = 0.0556. The samples run +x, +y, -x, -y, starting at u
    // = 0.5556.
    const double r = 10.0 / 90.0 * 0.5;
    const double expected[4][2] = {{0.5 + r, 0.5}, {0.5, 0.5 + r}, {0.5 - r, 0.5}, {0.5, 0.5 - r}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(probe.calls[i].uv.x, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(probe.calls[i].uv.y, expected[i][1], 1e-6) << i;
        EXPECT_EQ(probe.calls[i].request, 0) << "the first ring renders before every sample";
    }
    EXPECT_EQ(m_camera.getFocalHits(), 4u);
    EXPECT_EQ(m_camera.getFocalTarget(), 8.0f);
}

TEST_F(CameraFocal, FurtherRingsRenderOnlyBeforeTheirFirstSample) {
    FocalProbeDouble probe(true, D3DXVECTOR3(3, 4, 0));
    useType(FDCT_ZBUFFER, 2);
    m_camera.setFov(90.0, 0.0);
    m_camera.calcFocalDistance();
    ASSERT_EQ(probe.calls.size(), 8u);
    // Calls 0 to 3 are the inner ring and 4 to 7 the outer one. Call 4 renders afresh, and the
    // three after it reuse that rendering.
    const int requests[8] = {0, 0, 0, 0, 0, -1, -1, -1};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(probe.calls[i].request, requests[i]) << i;
    // Calls 0 and 4 are the first samples of their rings, and both lie on +x, so their u offsets
    // are the radii: 0.0278 and 0.0556. More rings divide the same angle more finely and do not
    // widen it.
    const float ring1 = probe.calls[0].uv.x - 0.5f, ring2 = probe.calls[4].uv.x - 0.5f;
    EXPECT_NEAR(ring2, 2.0f * ring1, 1e-6f);
    EXPECT_NEAR(ring2, 10.0 / 90.0 * 0.5, 1e-6) << "the outer ring spans the focal angle";
    // Every sample hits (3, 4, 0), and the square root of 9 + 16 is 5.
    EXPECT_EQ(m_camera.getFocalTarget(), 5.0f);
}

TEST_F(CameraFocal, NoRingsOrNoFieldOfViewSampleTheCentre) {
    // Variant 0 asks for no rings at 90 degrees, variant 1 for one ring at a field of view of 0,
    // where the ratio 10 / 0 has no usable value. The double is created inside the loop, so each
    // pass counts its own calls.
    for (int variant = 0; variant < 2; ++variant) {
        FocalProbeDouble probe(true, D3DXVECTOR3(0, 0, 1));
        useType(FDCT_ZBUFFER, variant == 0 ? 0u : 1u);
        m_camera.setFov(variant == 0 ? 90.0 : 0.0, 0.0);
        m_camera.calcFocalDistance();
        ASSERT_EQ(probe.calls.size(), 4u) << "at least one ring";
        for (const ProbeCall& c : probe.calls) {
            EXPECT_EQ(c.uv.x, 0.5f);
            EXPECT_EQ(c.uv.y, 0.5f);
        }
    }
}

TEST_F(CameraFocal, TargetsOfTheOtherTypes) {
    {
        FocalProbeDouble probe(false);
        useType(FDCT_ZBUFFER);
        m_camera.setNearFar(0.1, 250.0);
        m_camera.calcFocalDistance();
        EXPECT_EQ(m_camera.getFocalHits(), 0u);
        EXPECT_EQ(m_camera.getFocalTarget(), 250.0f) << "no hit: the far plane";
    }
    {
        // The double of the block above is gone by now and has left the hook empty.
        useType(FDCT_ZBUFFER); // no probe installed: no sample counts
        m_camera.calcFocalDistance();
        EXPECT_EQ(m_camera.getFocalTarget(), 250.0f);
    }
    useType(FDCT_FAR);
    m_camera.setNearFar(0.1, 75.0);
    m_camera.calcFocalDistance();
    EXPECT_EQ(m_camera.getFocalTarget(), 75.0f);

    useType(FDCT_OTHER);
    // Type OTHER takes the distance from eye to look-at point: 3 down and 4 forward give 5.
    m_camera.setEyePosition(D3DXVECTOR3(0, 3, -4));
    m_camera.setLookAt(D3DXVECTOR3(0, 0, 0));
    m_camera.calcFocalDistance();
    EXPECT_EQ(m_camera.getFocalTarget(), 5.0f);

    // A directional camera has no target: type OTHER measures nothing there.
    DirectionalCamera directional(L"D");
    Camera::FocalSettings s;
    s.calcType = FDCT_OTHER;
    directional.setFocalSettings(s);
    EXPECT_EQ(directional.calcFocalDistance(), 0.0f);
    EXPECT_EQ(directional.getFocalTarget(), 0.0f);
}

// Each update moves the smoothed value by the remaining gap times speed 4 times the seconds. From
// 0 toward 10, a step of 0.1 s covers 0.4 of the gap: 0 + 10 x 0.4 = 4, then 4 + 6 x 0.4 = 6.4.
TEST_F(CameraFocal, SmoothingApproachesTheTarget) {
    useType(FDCT_FAR);
    m_camera.setNearFar(0.1, 10.0);
    m_camera.calcFocalDistance();
    m_camera.update(0.1);
    EXPECT_NEAR(m_camera.getSmoothedFocalDistance(), 4.0f, 1e-6f);
    m_camera.update(0.1);
    EXPECT_NEAR(m_camera.getSmoothedFocalDistance(), 6.4f, 1e-6f);
    EXPECT_NEAR(m_camera.getFocalDistance(), 6.4f, 1e-6f) << "answers the value before its own measurement";
    m_camera.update(0.25);
    EXPECT_EQ(m_camera.getSmoothedFocalDistance(), 10.0f) << "a step of 1 or more reaches the target at once";
    m_camera.setNearFar(0.1, 20.0);
    m_camera.calcFocalDistance();
    // 3 s x 4 is a factor of 12, which is cut to 1. Uncut, the value would shoot from 10 to 130.
    m_camera.update(3.0);
    EXPECT_EQ(m_camera.getSmoothedFocalDistance(), 20.0f);
}

TEST_F(CameraFocal, FocalLength) {
    // Smoothed distance 9.99 between near 0.1 and far 100, range 0..1: (9.99 / 99.9) x 100 = 10.
    useType(FDCT_FAR);
    // The far plane plays two parts here. It is first the target that brings the smoothed distance
    // to 9.99, then it moves to 100 as the end of the depth range. No update follows the move, so
    // the distance stays at 9.99.
    m_camera.setNearFar(0.1, 9.99);
    m_camera.calcFocalDistance();
    m_camera.update(1.0);
    m_camera.setNearFar(0.1, 100.0);
    EXPECT_NEAR(m_camera.getFocalLength(), 10.0f, 1e-5f);

    // Changes a copy of the current settings, because useType() would start over and lose the
    // range.
    Camera::FocalSettings s = m_camera.getFocalSettings();
    s.lengthMin = 0.2f;
    s.lengthMax = 0.6f;
    m_camera.setFocalSettings(s);
    // The depth share 0.1 is mapped into 0.2..0.6, giving 0.24, and then scaled by the far plane:
    // 24.
    EXPECT_NEAR(m_camera.getFocalLength(), (9.99 / 99.9 * 0.4 + 0.2) * 100.0, 1e-4);

    // From the distance: a new measurement, the smoothed value times the upper end.
    m_camera.setFocalLengthFromDistance(true);
    // 9.99 x 0.6 = 5.994. Asking for the length also measures, so the target below jumps to the
    // present far plane of 100, while the smoothed value waits for the next update.
    EXPECT_NEAR(m_camera.getFocalLength(), 9.99f * 0.6f, 1e-5f);
    EXPECT_EQ(m_camera.getFocalTarget(), 100.0f);

    // Near and far together leave no depth range: the lower end, no division by zero.
    m_camera.setFocalLengthFromDistance(false);
    m_camera.setNearFar(5.0, 5.0);
    EXPECT_NEAR(m_camera.getFocalLength(), 0.2f * 5.0f, 1e-6f);
}

} // namespace
