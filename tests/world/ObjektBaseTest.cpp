// The common keys of an object entry, copying and instance groups.

#include "render3d/camera/AttachPoint.h"
#include "tests/world/WorldDoubles.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

using namespace Ostrel;
using worldtest::BoxObjekt;
using worldtest::Held;
using worldtest::makeBox;

namespace {

class ObjektBase : public worldtest::WorldTest {};


// Compares component by component, so the sign counts: q and -q are the same rotation, yet the
// negated one fails here.
void expectQuaternion(const D3DXQUATERNION& q, float x, float y, float z, float w) {
    EXPECT_NEAR(q.x, x, 1e-6f);
    EXPECT_NEAR(q.y, y, 1e-6f);
    EXPECT_NEAR(q.z, z, 1e-6f);
    EXPECT_NEAR(q.w, w, 1e-6f);
}

} // namespace

TEST_F(ObjektBase, AnEntryWithoutKeysGivesTheDefaults) {
    Held o(makeBox(L"leer"));
    EXPECT_EQ(o->getPosition(), D3DXVECTOR3(0, 0, 0));
    expectQuaternion(o->getRotation(), 0, 0, 0, 1);
    EXPECT_EQ(o->getScale(), D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(o->getAlpha(), 1.0f);
    const D3DXCOLOR& mask = o->getMaskColor();
    EXPECT_EQ(mask.r + mask.g + mask.b + mask.a, 4.0f);
    EXPECT_FALSE(o->isTransparent());
    EXPECT_TRUE(o->isDrawable());
    EXPECT_TRUE(o->getInsertInSceneGraph());
    // Ends the test on a wrong count, because entry 0 is dereferenced next. An index past the last
    // point gives null instead of failing.
    ASSERT_EQ(o->getCameraAttachPointCount(), 1u);
    EXPECT_EQ(o->getCameraAttachPoint(0u)->getName(), L"DEFAULT");
    EXPECT_EQ(o->getCameraAttachPoint(1u), nullptr);
    EXPECT_EQ(o->getEffectBundle(), nullptr);
    EXPECT_EQ(o->getEffect(), nullptr);
    EXPECT_FALSE(o->getLightsOn());
    EXPECT_TRUE(o->getAutoSwitchLights());
}

// An absent key keeps its default, but a key that is present sets all its components: SCALE with X
// alone gives (2, 0, 0), not (2, 1, 1). The exception is W of ROTATION_QUAT, which counts as 1
// when it is missing.
TEST_F(ObjektBase, ReadsTransformKeysWithMissingComponentsAsZero) {
    struct Case {
        const wchar_t* baseData;
        D3DXVECTOR3 position, scale;
        D3DXQUATERNION rotation;
    };
    // Sine and cosine of 45 degrees. A quaternion holds the half angle, so 90 degrees about y is
    // (0, h, 0, h).
    const float h = 0.70710677f;
    // HEADING turns about y, ATTITUDE about z and BANK about x. ROTATION_QUAT wins over the
    // ROTATION before it and is normalised: Z=2 becomes (0, 0, 1, 0), and X=1 with the default W
    // is (1, 0, 0, 1), which divided by its length of about 1.414 gives (h, 0, 0, h).
    const Case cases[] = {
        {L"<SCALE X=\"2\"/>", {0, 0, 0}, {2, 0, 0}, {0, 0, 0, 1}},
        {L"<POSITION Y=\"3\"/>", {0, 3, 0}, {1, 1, 1}, {0, 0, 0, 1}},
        {L"<ROTATION YAW=\"90\"/>", {0, 0, 0}, {1, 1, 1}, {0, h, 0, h}},
        {L"<ROTATION YAW=\"90\"/><ROTATION_QUAT X=\"0\" Y=\"0\" Z=\"2\" W=\"0\"/>", {0, 0, 0}, {1, 1, 1}, {0, 0, 1, 0}},
        {L"<ROTATION_EULER HEADING=\"90\"/>", {0, 0, 0}, {1, 1, 1}, {0, h, 0, h}},
        {L"<ROTATION_EULER ATTITUDE=\"90\"/>", {0, 0, 0}, {1, 1, 1}, {0, 0, h, h}},
        {L"<ROTATION_EULER BANK=\"90\"/>", {0, 0, 0}, {1, 1, 1}, {h, 0, 0, h}},
        {L"<ROTATION_QUAT X=\"1\"/>", {0, 0, 0}, {1, 1, 1}, {h, 0, 0, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.baseData, c.baseData + wcslen(c.baseData)));
        Held o(makeBox(L"o", std::wstring(L"<BASE_DATA>") + c.baseData + L"</BASE_DATA>"));
        EXPECT_EQ(o->getPosition(), c.position);
        EXPECT_EQ(o->getScale(), c.scale);
        expectQuaternion(o->getRotation(), c.rotation.x, c.rotation.y, c.rotation.z, c.rotation.w);
        // _41 and _42 are the x and y translation of a D3DX matrix. The position has to be in it
        // without an update call from the test.
        EXPECT_FLOAT_EQ(o->getWorldMatrix()._41, c.position.x);
        EXPECT_FLOAT_EQ(o->getWorldMatrix()._42, c.position.y);
    }
}

// How many numbers follow the leading flag decides what they fill. Exactly two are the far pair;
// otherwise they fill nearStart, nearEnd, farStart and farEnd in that order, and the rest keep 0
// (near) or FLT_MAX (far). So 1 50 100 gives farStart 50 and farEnd 100, but 1 10 20 30 gives
// farStart 30 and an open farEnd. A fifth number is dropped.
TEST_F(ObjektBase, FarDistanceItemsFillTheNearAndFarPairs) {
    struct Case {
        const wchar_t* value;
        bool enabled;
        FarDistance d;
    };
    const Case cases[] = {
        {L"1 50 100", true, {0, 0, 50, 100}},
        {L"1 10 20 30", true, {10, 20, 30, FLT_MAX}},
        {L"1 1 2 3 4 5", true, {1, 2, 3, 4}},
        {L"0", false, {0, 0, FLT_MAX, FLT_MAX}},
        {L"1", true, {0, 0, FLT_MAX, FLT_MAX}},
        {L"1 7", true, {7, 0, FLT_MAX, FLT_MAX}},
        {L"", false, {0, 0, FLT_MAX, FLT_MAX}},
        {L"  1   50  100 ", true, {0, 0, 50, 100}},
    };
    for (const Case& c : cases) {
        bool enabled = false;
        FarDistance d;
        parseFarDistance(c.value, enabled, d);
        SCOPED_TRACE(std::string(c.value, c.value + wcslen(c.value)));
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(d.nearStart, c.d.nearStart);
        EXPECT_EQ(d.nearEnd, c.d.nearEnd);
        EXPECT_EQ(d.farStart, c.d.farStart);
        EXPECT_EQ(d.farEnd, c.d.farEnd);
    }
    Held o(makeBox(L"o", L"<BASE_DATA FAR_DIST=\"1 50 100\"/>"));
    EXPECT_TRUE(o->isFarDistEnabled());
    EXPECT_EQ(o->getFarDistance().farEnd, 100.0f);
    EXPECT_TRUE(o->isTransparent()) << "the far-distance test makes an object transparent for the draw order";
}

TEST_F(ObjektBase, MaskColourAndOtherScalarKeys) {
    Held o(makeBox(L"o", L"<BASE_DATA MASK_COLOR=\"80FF0000\" ALPHA=\"0.25\" PRIORITY=\"-3\" BILLBOARD=\"2\" "
                         L"MOVE_WITH_CAMERA=\"1\" INSERT_IN_SCENEGRAPH=\"0\" TRANSPARENT=\"1\" EFFECT=\"fehlt\">"
                         L"<LIGHT_PARAMS LIGHTS_ON=\"1\" AUTO_SWITCH_LIGHTS=\"0\" LIGHT_TYPE=\"12\"/></BASE_DATA>"
                         L"<AMBIENT_SOUNDS ANZ_SOUNDS_MIN=\"2\" ANZ_SOUNDS_MAX=\"5\"> \"|wind|\" \"|vogel|\" "
                         L"</AMBIENT_SOUNDS>"));
    // MASK_COLOR is hexadecimal with alpha first, then red, green and blue: 80 is alpha 128 of
    // 255, FF is red 1.
    const D3DXCOLOR& mask = o->getMaskColor();
    EXPECT_EQ(mask.r, 1.0f);
    EXPECT_EQ(mask.g, 0.0f);
    EXPECT_EQ(mask.b, 0.0f);
    EXPECT_FLOAT_EQ(mask.a, 128.0f / 255.0f);
    EXPECT_EQ(o->getAlpha(), 0.25f);
    EXPECT_EQ(o->getPriority(), -3);
    EXPECT_EQ(o->getBillboard(), 2);
    EXPECT_EQ(o->getMoveWithCamera(), 1);
    EXPECT_FALSE(o->getInsertInSceneGraph());
    EXPECT_EQ(o->getEffectBundle(), nullptr) << "an unknown bundle leaves none";
    EXPECT_TRUE(o->getLightsOn());
    EXPECT_FALSE(o->getAutoSwitchLights());
    EXPECT_EQ(o->getLightType(), 1u) << "base-2 digits stop at the first that is none";
    EXPECT_EQ(o->getAmbientSounds(), (std::vector<std::wstring>{L"wind", L"vogel"}));
    EXPECT_EQ(o->getAmbientSoundsMin(), 2u);
    EXPECT_EQ(o->getAmbientSoundsMax(), 5u);

    // With no ANZ_SOUNDS_MAX the maximum comes out as the minimum, so the range does not end below
    // its start.
    Held only(makeBox(L"o2", L"<AMBIENT_SOUNDS ANZ_SOUNDS_MIN=\"2\"/>"));
    EXPECT_EQ(only->getAmbientSoundsMin(), 2u);
    EXPECT_EQ(only->getAmbientSoundsMax(), 2u);
}

TEST_F(ObjektBase, CameraAttachEntriesReplaceTheDefaultPoint) {
    Held o(makeBox(L"o", L"<BASE_DATA><POSITION X=\"10\"/><CAMERA_ATTACH NAME=\"vorn\"><POSITION Z=\"2\"/>"
                         L"</CAMERA_ATTACH><CAMERA_ATTACH NAME=\"oben\"/></BASE_DATA>"));
    ASSERT_EQ(o->getCameraAttachPointCount(), 2u);
    EXPECT_EQ(o->getCameraAttachPoint(0u)->getName(), L"vorn");
    EXPECT_EQ(o->getCameraAttachPoint(1u)->getName(), L"oben");
    EXPECT_EQ(o->getCameraAttachPoint(2u), nullptr);
    const D3DXVECTOR3 p = o->getCameraAttachPoint(0u)->getWorldPosition();
    EXPECT_EQ(p, D3DXVECTOR3(10, 0, 2)) << "attach points sit under the object's world matrix";
    // The new position replaces the 10 in x, while the point's own offset of 2 in z stays. The
    // getter must follow at once, with no update call between.
    o->setPosition(D3DXVECTOR3(0, 5, 0));
    EXPECT_EQ(o->getCameraAttachPoint(0u)->getWorldPosition(), D3DXVECTOR3(0, 5, 2));
}

// A copy takes over name, position and alpha but gets its own id. Only the source lists the group,
// and it does not count itself: a, b and c make 3.
TEST_F(ObjektBase, CopiesJoinTheGroupOfTheirSource) {
    Held source(makeBox(L"s", L"<BASE_DATA ALPHA=\"0.5\"><POSITION X=\"4\"/></BASE_DATA>"));
    Held a(source->clone());
    Held b(source->clone());
    Held c(a->clone()); // a copy of a member joins the same source
    EXPECT_EQ(a->getName(), L"s");
    EXPECT_NE(a->getId(), source->getId());
    EXPECT_EQ(a->getPosition(), D3DXVECTOR3(4, 0, 0));
    EXPECT_EQ(a->getAlpha(), 0.5f);
    EXPECT_EQ(source->getInstances().size(), 3u);
    EXPECT_EQ(c->getInstanceSource(), source.get());
    EXPECT_EQ(source->getInstanceSource(), source.get());
    EXPECT_EQ(a->getInstances().size(), 0u);

    // The object itself, null, a present member and the object's own source are all refused, and
    // the count after the four calls shows that the group is unchanged.
    EXPECT_FALSE(source->addInstance(source.get()));
    EXPECT_FALSE(source->addInstance(nullptr));
    EXPECT_FALSE(source->addInstance(b.get())) << "already in the group";
    EXPECT_FALSE(b->addInstance(source.get())) << "the walk to the source meets it";
    EXPECT_EQ(source->getInstances().size(), 3u);

    Held lone(makeBox(L"l"));
    EXPECT_EQ(lone->getInstanceSource(), lone.get());

    c.reset();
    EXPECT_EQ(source->getInstances().size(), 2u) << "a destroyed member leaves the group";
}

TEST_F(ObjektBase, TheFirstMemberTakesOverFromADestroyedSource) {
    // A plain pointer, since the test ends the source itself with release() and must not use it
    // afterwards.
    WorldObjekt* source = makeBox(L"s");
    Held a(source->clone());
    Held b(source->clone());
    // Copied while the source still exists. The first entry becomes the heir; which clone that is
    // depends on the order of the map, so it is looked up here and not assumed.
    const auto members = source->getInstances();
    WorldObjekt* heir = members.begin()->second;
    WorldObjekt* other = heir == a.get() ? b.get() : a.get();
    source->release();
    EXPECT_EQ(heir->getInstanceSource(), heir);
    EXPECT_EQ(other->getInstanceSource(), heir);
    EXPECT_EQ(heir->getInstances().size(), 1u);
    EXPECT_EQ(heir->getInstances().begin()->second, other);
}

TEST_F(ObjektBase, AddingASourceMovesItsMembersToTheNewGroup) {
    Held s1(makeBox(L"s1"));
    Held s2(makeBox(L"s2"));
    Held m1(s2->clone());
    Held m2(s2->clone());
    // s2 joins together with its own members, so s2, m1 and m2 make 3 and s2 is left with an empty
    // list.
    ASSERT_TRUE(s1->addInstance(s2.get()));
    EXPECT_EQ(s1->getInstances().size(), 3u) << "groups stay flat";
    EXPECT_EQ(m1->getInstanceSource(), s1.get());
    EXPECT_EQ(s2->getInstances().size(), 0u);
    m2.reset();
    EXPECT_EQ(s1->getInstances().size(), 2u) << "the new source hears its members end";
}
