// Transform setters and their signals, rotations and their read-backs,
// camera-bound placement, the far-distance test and lazy bounds.

#include "render3d/camera/LookAtCamera.h"
#include "tests/world/WorldDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace Ostrel;
using worldtest::BoxObjekt;
using worldtest::Held;
using worldtest::makeBox;

namespace {

// Moves, scales and turns boxes and checks the returned flags, the signals and the resulting
// matrices. The recorder hooks into an object's four transform signals and notes them in one list,
// which the tests empty between steps to see what a single setter sent. Further tests cover the
// two angle conventions, bounds that wait until they are asked for, and placement by camera. In
// the camera tests state carries over from call to call, so the order of calcCameraParams, update
// and setPosition is part of what is checked.
struct SignalRecorder : public sigslot::has_slots {
    explicit SignalRecorder(WorldObjekt& o) : objekt(o) {
        // The four slots write to one list, so the order between different signals shows. The
        // has_slots base cuts the connections on destruction, so a recorder may go before its
        // object.
        o.sigPositionChanged.connect(this, &SignalRecorder::onPosition);
        o.sigScaleChanged.connect(this, &SignalRecorder::onScale);
        o.sigRotationChanged.connect(this, &SignalRecorder::onRotation);
        o.sigTransformChanged.connect(this, &SignalRecorder::onTransform);
    }
    void onPosition(WorldObjekt&, const D3DXVECTOR3&) { events.push_back("position"); }
    void onScale(WorldObjekt& o, const D3DXVECTOR3&) {
        events.push_back("scale");
        // Read inside the slot, not after the setter, to catch the matrix as it stands while the
        // signal runs. The field starts at 0, so a slot that had not run would show as well.
        worldScaleSeen = o.getWorldMatrix()._11;
    }
    void onRotation(WorldObjekt&, const D3DXQUATERNION&) { events.push_back("rotation"); }
    void onTransform(WorldObjekt&) { events.push_back("transform"); }

    WorldObjekt& objekt;
    std::vector<std::string> events;
    float worldScaleSeen = 0.0f;
};


class ObjektTransform : public worldtest::WorldTest {};

} // namespace

TEST_F(ObjektTransform, SettersSignalOnlyChangesInTheirOrder) {
    Held o(makeBox(L"o"));
    SignalRecorder rec(*o);
    const D3DXMATRIX before = o->getWorldMatrix();
    EXPECT_FALSE(o->setPosition(D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(std::memcmp(&before, &o->getWorldMatrix(), sizeof(before)), 0);

    EXPECT_TRUE(o->setPosition(D3DXVECTOR3(1, 2, 3)));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"position", "transform"}));
    EXPECT_EQ(o->getWorldMatrix()._43, 3.0f);

    rec.events.clear();
    EXPECT_TRUE(o->setScale(D3DXVECTOR3(2, 2, 2)));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"scale", "transform"}));
    EXPECT_EQ(rec.worldScaleSeen, 1.0f) << "a scale slot still sees the old world matrix";
    EXPECT_EQ(o->getWorldMatrix()._11, 2.0f);

    rec.events.clear();
    EXPECT_TRUE(o->setRotationYawPitchRoll(D3DXVECTOR3(90, 0, 0)));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"rotation", "transform"}));
    EXPECT_FALSE(o->setRotationYawPitchRoll(D3DXVECTOR3(90, 0, 0)));

    Held plain(makeBox(L"p", L"<BASE_DATA><POSITION X=\"1\" Y=\"2\" Z=\"3\"/></BASE_DATA>"));
    SignalRecorder plainRec(*plain);
    D3DXMATRIX scaleOnly, s, t;
    D3DXMatrixScaling(&s, 3, 3, 3);
    D3DXMatrixTranslation(&t, 1, 2, 3);
    // Row vectors are scaled first and then moved, so the translation stays 1, 2, 3 and matches
    // the object's position. The other order would give 3, 6, 9 and a position signal.
    D3DXMatrixMultiply(&scaleOnly, &s, &t);
    EXPECT_TRUE(plain->setTransform(scaleOnly));
    EXPECT_EQ(plainRec.events, (std::vector<std::string>{"scale", "transform"}));
    EXPECT_FALSE(plain->setTransform(scaleOnly));

    rec.events.clear();
    // NaN compares unequal even to itself, so the second call with the same values still reports a
    // change.
    const float nan = std::nanf("");
    EXPECT_TRUE(o->setPosition(D3DXVECTOR3(nan, 0, 0)));
    EXPECT_TRUE(o->setPosition(D3DXVECTOR3(nan, 0, 0))) << "a component that is no number always counts as changed";
}

TEST_F(ObjektTransform, RotationSettersAndReadBacks) {
    struct Case {
        const char* what;
        bool euler;
        D3DXVECTOR3 degrees;
        D3DXQUATERNION expected;
    };
    // Sine and cosine of 45 degrees: a quaternion holds half the angle, so a 90 degree turn puts
    // this value into w and one axis.
    const float h = 0.70710677f;
    // The same 90 in second place turns about x as pitch but about z as attitude; in third place
    // it turns about z as roll but about x as bank.
    const Case cases[] = {
        {"yaw 90", false, {90, 0, 0}, {0, h, 0, h}},
        {"pitch 90", false, {0, 90, 0}, {h, 0, 0, h}},
        {"roll 90", false, {0, 0, 90}, {0, 0, h, h}},
        {"heading 90", true, {90, 0, 0}, {0, h, 0, h}},
        {"attitude 90", true, {0, 90, 0}, {0, 0, h, h}},
        {"bank 90", true, {0, 0, 90}, {h, 0, 0, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Held o(makeBox(L"o"));
        if (c.euler)
            o->setRotationEuler(c.degrees);
        else
            o->setRotationYawPitchRoll(c.degrees);
        const D3DXQUATERNION& q = o->getRotation();
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
    }

    // Read-backs: yaw, pitch and roll come back in [0, 360).
    struct ReadBack {
        D3DXVECTOR3 yawPitchRoll;
        D3DXVECTOR3 expected;
    };
    const ReadBack readBacks[] = {{{30, 0, 0}, {30, 0, 0}},
                                  {{-30, 0, 0}, {330, 0, 0}},
                                  {{0, 20, 0}, {0, 20, 0}},
                                  {{0, 0, -45}, {0, 0, 315}}};
    for (const ReadBack& r : readBacks) {
        Held o(makeBox(L"o"));
        o->setRotationYawPitchRoll(r.yawPitchRoll);
        const D3DXVECTOR3 back = o->getRotationYawPitchRoll();
        // Angles near 0 or 360 may land on either side.
        auto angleNear = [](float a, float b) {
            // 359.9999 against 0 gives 359.9999 here and 0.0001 after the minimum, so both sides
            // of the wrap count as equal.
            const float d = std::fmod(std::fabs(a - b), 360.0f);
            return std::min(d, 360.0f - d) < 1e-3f;
        };
        EXPECT_TRUE(angleNear(back.x, r.expected.x)) << back.x;
        EXPECT_TRUE(angleNear(back.y, r.expected.y)) << back.y;
        EXPECT_TRUE(angleNear(back.z, r.expected.z)) << back.z;
    }
    Held e(makeBox(L"e"));
    e->setRotationEuler(D3DXVECTOR3(40, 25, -10));
    const D3DXVECTOR3 hab = e->getRotationEuler();
    EXPECT_NEAR(hab.x, 40.0f, 1e-3f);
    EXPECT_NEAR(hab.y, 25.0f, 1e-3f);
    // Heading, attitude and bank keep their sign: -10 does not come back as 350, unlike the yaw
    // form above.
    EXPECT_NEAR(hab.z, -10.0f, 1e-3f);
    // At attitude 90 heading and bank turn about the same axis and cannot be told apart, so bank
    // is put at exactly 0 and the heading is left unchecked.
    e->setRotationEuler(D3DXVECTOR3(10, 90, 0));
    EXPECT_NEAR(e->getRotationEuler().y, 90.0f, 1e-3f) << "the pole gives attitude 90 and bank 0";
    EXPECT_EQ(e->getRotationEuler().z, 0.0f);
}

TEST_F(ObjektTransform, BoundsAreRecomputedOnlyWhenAskedAfterAChange) {
    Held held(makeBox(L"o"));
    auto* o = static_cast<BoxObjekt*>(held.get());
    EXPECT_EQ(o->getBoundingBox().m_max, D3DXVECTOR3(1, 1, 1));
    o->getBoundingBox();
    EXPECT_EQ(o->m_boxComputations, 1);
    o->setPosition(D3DXVECTOR3(10, 0, 0));
    EXPECT_EQ(o->m_boxComputations, 1) << "lazy";
    EXPECT_EQ(o->getBoundingBox().m_min, D3DXVECTOR3(9, -1, -1));
    EXPECT_EQ(o->m_boxComputations, 2);
}

TEST_F(ObjektTransform, FarDistanceHidesObjectsBeyondTheFarEnd) {
    Held o(makeBox(L"o", L"<BASE_DATA FAR_DIST=\"1 50 100\"/>"));
    std::unique_ptr<LookAtCamera> far(worldtest::makeCamera(L"far", {151, 0, 0}, {0, 0, 0}));
    std::unique_ptr<LookAtCamera> inside(worldtest::makeCamera(L"in", {0.5f, 0, 0}, {0, 0, 1}));
    std::unique_ptr<LookAtCamera> near(worldtest::makeCamera(L"near", {100, 0, 0}, {0, 0, 0}));
    o->calcCameraParams(*far, nullptr);
    // The box reaches to x = 1, so the camera at 151 is 150 from it and past the far end of 100.
    // The camera distance read next is another measure: the square of the way to the centre, 151 x
    // 151.
    EXPECT_FALSE(o->isDrawable()) << "150 units beside the box";
    EXPECT_NEAR(o->getCameraDistance(), 151.0 * 151.0, 0.1);
    o->calcCameraParams(*inside, nullptr);
    EXPECT_TRUE(o->isDrawable());
    o->calcCameraParams(*far, nullptr);
    const D3DXVECTOR3 point(0, 0, 0);
    // The camera inside would make the box drawable again if the test ran, so a result still false
    // and a camera x still at 151 show that the earlier state was kept.
    o->calcCameraParams(*inside, &point);
    EXPECT_FALSE(o->isDrawable()) << "a call with a position leaves the test alone";
    EXPECT_NEAR(o->getCameraPosition().x, 151.0f, 1e-3f);
    o->calcCameraParams(*near, nullptr);
    EXPECT_TRUE(o->isDrawable()) << "99 units is within the far end";

    // A moved object is judged where it stands now.
    o->setPosition(D3DXVECTOR3(200, 0, 0));
    // The box now spans 199 to 201, 48 from the same camera that hid it before; stale bounds would
    // still hide it.
    o->calcCameraParams(*far, nullptr);
    EXPECT_TRUE(o->isDrawable());
}

TEST_F(ObjektTransform, CameraBoundObjectsFollowTheCamera) {
    std::unique_ptr<LookAtCamera> camera(worldtest::makeCamera(L"c", {5, 6, 7}, {0, 0, 0}));
    Held level1(makeBox(L"a", L"<BASE_DATA MOVE_WITH_CAMERA=\"1\"><POSITION Y=\"1\"/></BASE_DATA>"));
    SignalRecorder rec(*level1);
    level1->calcCameraParams(*camera, nullptr);
    EXPECT_EQ(level1->getWorldPosition(), D3DXVECTOR3(0, 1, 0)) << "level 1 acts only in update";
    level1->update(*camera, 0.0);
    // The second update shows that the camera offset does not add up: world y stays 1 + 6 = 7 and
    // the object's own position stays 0, 1, 0.
    level1->update(*camera, 0.0);
    EXPECT_NEAR(level1->getWorldPosition().x, 5.0f, 1e-5f);
    EXPECT_NEAR(level1->getWorldPosition().y, 7.0f, 1e-5f);
    EXPECT_NEAR(level1->getWorldPosition().z, 7.0f, 1e-5f);
    EXPECT_EQ(level1->getPosition(), D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(rec.events.size(), 4u) << "both signals on every update, also when the camera stood still";

    Held level2(makeBox(L"b", L"<BASE_DATA MOVE_WITH_CAMERA=\"2\"/>"));
    const D3DXVECTOR3 fixed(1, 1, 1);
    level2->calcCameraParams(*camera, &fixed);
    EXPECT_EQ(level2->getWorldPosition(), fixed) << "a given position stands for the eye";
    level2->calcCameraParams(*camera, nullptr);
    EXPECT_NEAR(level2->getWorldMatrix()._41, 5.0f, 1e-5f);

    Held board(makeBox(L"bb", L"<BASE_DATA BILLBOARD=\"2\"><POSITION X=\"3\"/></BASE_DATA>"));
    board->calcCameraParams(*camera, nullptr);
    // The loop compares the upper 3 x 3 part alone, since the inverse view matrix carries the
    // camera's place in its fourth row while the board keeps its own.
    const D3DXMATRIX& inv = camera->getInverseViewMatrix();
    const D3DXMATRIX& w = board->getWorldMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(w.m[r][c], inv.m[r][c], 1e-6f) << "turned like the camera";
    EXPECT_EQ(w._41, 3.0f) << "at its own position";
}
