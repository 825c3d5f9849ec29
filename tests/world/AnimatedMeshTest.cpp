// Animated mesh objects over a small resource built here: a root, an arm
// that waves about z and a hand that grows, with a skinned strip of four
// vertices on the two bones. Poses are checked against matrices computed
// here from the keys' own meaning (a turn about z, a uniform scale), not
// through the controller's interpolation.

#include "core/time/PerfTimer.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "platform/crt/TickCount.h"
#include "platform/d3dx9/D3DXAnimation.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "tests/support/EngineStart.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"
#include "tests/world/WorldDoubles.h"
#include "world/OstrelObjekt/AnimatedMeshObjekt.h"
#include "world/OstrelObjekt/WorldClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace Ostrel;

namespace {

constexpr float kHalfPi = 1.57079633f;

// The memory layout of D3DFVF_XYZ | D3DFVF_NORMAL, six floats in this order. Vertex buffers are
// filled and read with memcpy through this struct, so a new member needs a matching vertex format.
struct SkinVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
};

// The arm turns from 0 to 90 degrees about z in the first second and back
// in the next (ticks of 1/10 s, a period of 2 s); the hand's scale grows
// from 1 to 2 over the period. Both sit one unit above their parent.
ID3DXKeyframedAnimationSet* makeWave() {
    ID3DXKeyframedAnimationSet* set = nullptr;
    // Times below are in ticks: at 10 per second, the last key at tick 20 makes the period 2 s.
    // The set has room for two animations, which the arm and the hand fill;
    // PeriodPlaybackAndSkinFit counts on a third being refused.
    D3DXCreateKeyframedAnimationSet("Winken", 10.0, D3DXPLAY_LOOP, 2, 0, nullptr, &set);
    D3DXKEY_QUATERNION turn[3];
    turn[0].Time = 0;
    turn[1].Time = 10;
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&turn[1].Value, &z, kHalfPi);
    turn[2].Time = 20;
    D3DXKEY_VECTOR3 up[1];
    up[0].Value = D3DXVECTOR3(0, 1, 0);
    // The counts are scale, rotation and translation keys in that order. A single translation key
    // holds the arm one unit above its parent for the whole period, and no scale keys means a
    // scale of 1.
    set->RegisterAnimationSRTKeys("Arm", 0, 3, 1, nullptr, turn, up, nullptr);
    D3DXKEY_VECTOR3 grow[2];
    grow[0].Value = D3DXVECTOR3(1, 1, 1);
    grow[1].Time = 20;
    grow[1].Value = D3DXVECTOR3(2, 2, 2);
    set->RegisterAnimationSRTKeys("Hand", 2, 0, 1, grow, nullptr, up, nullptr);
    return set;
}

// The resource with one reference for the caller; the pool holds another.
AnimatedMeshResource* makeArmResource(IDirect3DDevice9* device, const std::wstring& name) {
    auto* resource = new AnimatedMeshResource(name);
    D3DXMATRIX identity, up;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixTranslation(&up, 0, 1, 0);
    // With the root at the origin and two steps of one unit, the arm rests at y = 1 and the hand
    // at y = 2. The bone offsets further down are derived from these heights.
    MeshFrame* root = resource->createFrame("Wurzel", identity);
    MeshFrame* arm = resource->createFrame("Arm", up);
    MeshFrame* hand = resource->createFrame("Hand", up);
    resource->setRootFrame(root);
    resource->addChildFrame(root, arm);
    resource->addChildFrame(arm, hand);

    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh), D3D_OK);
    SkinVertex* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    // A strip 0.2 wide. Its lower edge lies at the height of the arm's origin, its upper edge 0.5
    // above the hand's origin and 1.5 above the arm's, so a wrong bone or a wrong offset moves the
    // upper vertices visibly.
    const SkinVertex rest[4] = {{{-0.1f, 1, 0}, {0, 0, -1}},
                                {{0.1f, 1, 0}, {0, 0, -1}},
                                {{-0.1f, 2.5f, 0}, {0, 0, -1}},
                                {{0.1f, 2.5f, 0}, {0, 0, -1}}};
    std::memcpy(v, rest, sizeof rest);
    mesh->UnlockVertexBuffer();
    uint16_t* idx = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
    // Two triangles sharing the edge from 1 to 2, both clockwise when seen from -z, the side the
    // normals point to and the camera looks from.
    const uint16_t faces[6] = {0, 2, 1, 1, 2, 3};
    std::memcpy(idx, faces, sizeof faces);
    mesh->UnlockIndexBuffer();
    MeshMaterial material;
    material.m_material.Diffuse = D3DCOLORVALUE{1, 0.5f, 0.25f, 1};
    MeshContainer* container = resource->addMeshContainer(root, "Streifen", mesh, {material});

    ID3DXSkinInfo* skin = nullptr;
    EXPECT_EQ(D3DXCreateSkinInfoFVF(4, D3DFVF_XYZ | D3DFVF_NORMAL, 2, &skin), D3D_OK);
    skin->SetBoneName(0, "Arm");
    skin->SetBoneName(1, "Hand");
    // Offsets: the inverse of each bone's rest-pose combined matrix.
    D3DXMATRIX armRest, handRest;
    // These already hold the inverses: the arm rests at y = 1, so its offset moves by -1, and the
    // hand at y = 2, so by -2. A vertex times its offset is in the bone's own space.
    D3DXMatrixTranslation(&armRest, 0, -1, 0);
    D3DXMatrixTranslation(&handRest, 0, -2, 0);
    skin->SetBoneOffsetMatrix(0, &armRest);
    skin->SetBoneOffsetMatrix(1, &handRest);
    // The lower vertices follow the arm, the upper ones the arm and the hand half each.
    const DWORD armAll[4] = {0, 1, 2, 3}, upper[2] = {2, 3};
    // The weights of each vertex add up to 1: the lower ones take 1 from the arm alone, the upper
    // ones 0.5 from each bone. Weights that add up to anything else would pull the vertex towards
    // or away from the origin.
    const FLOAT armWeights[4] = {1, 1, 0.5f, 0.5f}, half[2] = {0.5f, 0.5f};
    skin->SetBoneInfluence(0, 4, armAll, armWeights);
    skin->SetBoneInfluence(1, 2, upper, half);
    // Works only while the bone names match frames of the resource: setSkin returns false for a
    // bone without a frame, as the last test shows.
    EXPECT_TRUE(resource->setSkin(container, skin));

    ID3DXAnimationController* controller = nullptr;
    // Limits of the controller: three outputs for the three named frames, one set, two tracks and
    // no events. Another frame below the root needs another output, or registering its matrices
    // fails.
    D3DXCreateAnimationController(3, 1, 2, 0, &controller);
    EXPECT_EQ(D3DXFrameRegisterNamedMatrices(root, controller), D3D_OK);
    ID3DXKeyframedAnimationSet* wave = makeWave();
    controller->RegisterAnimationSet(wave);
    controller->SetTrackAnimationSet(0, wave);
    // Gives up the creator's reference only; the controller took its own when the set was
    // registered.
    wave->Release();
    resource->setAnimationController(controller);
    // Comes after the frames and the mesh are in place, since the bounds are those of the finished
    // rest pose. CopiesStartFromTheResourceAndKeysAreRead checks them.
    resource->updateBounds();
    return resource;
}

// What the arm and the hand are at a time, computed from the keys' meaning.
struct Pose {
    D3DXMATRIX arm;
    D3DXMATRIX hand;
};

// Folds the time into one period, then reads both curves straight off it. At 2.6 s, p is 0.6: the
// angle is 54 degrees and the scale 1.3. At 1.25 s the arm is on its way back, 2 - 1.25 = 0.75 of
// the quarter turn, or 67.5 degrees, while the scale has gone on to 1.625.
Pose expectedPose(double seconds, const D3DXMATRIX& world) {
    double p = std::fmod(seconds, 2.0);
    const float angle = kHalfPi * float(p <= 1.0 ? p : 2.0 - p);
    const float scale = 1.0f + float(p) / 2.0f;
    D3DXMATRIX turn, up, grow, armLocal, handLocal, rootCombined = world;
    D3DXMatrixRotationZ(&turn, angle);
    D3DXMatrixTranslation(&up, 0, 1, 0);
    D3DXMatrixScaling(&grow, scale, scale, scale);
    // Row vectors, so the left factor acts first: the arm turns about its own origin and is then
    // lifted. The other order would swing the lift round as well.
    armLocal = turn * up;
    handLocal = grow * up;
    Pose pose;
    pose.arm = armLocal * rootCombined;
    // The hand inherits the arm's turn: at a full quarter turn it sits one unit to the -x side of
    // the arm instead of above it.
    pose.hand = handLocal * pose.arm;
    return pose;
}

void expectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, const char* what, double at) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-4f) << what << " [" << r << "][" << c << "] at " << at << " s";
}

// Sets up one resource, one camera and a clock moved by hand for each test. The fixture keeps its
// own reference to the resource beside the pool's, so a test can look at frames and controller
// directly. Objects from make find the resource through the pool under the name "Arm", and step is
// how time passes for them.
class AnimatedMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        D3DInterface* d3d = testsupport::startDeviceInterface();
        ASSERT_NE(d3d, nullptr);
        m_pool = d3d->getNamedObjectPool();
        m_resource = makeArmResource(d3d->getDevice(), L"Arm");
        m_pool->addAnimatedMesh(m_resource);
        setWorldClock(&m_timer);
        m_camera = worldtest::makeCamera(L"Blick", D3DXVECTOR3(0, 2, -6), D3DXVECTOR3(0, 1.5f, 0));
    }
    void TearDown() override {
        // The world clock points at a member of this fixture, so it is taken back before the timer
        // is destroyed.
        setWorldClock(nullptr);
        m_pool->clear();
        // Null when a test has already given up the fixture's reference itself, as
        // TheObjectKeepsItsResourceWhenThePoolIsCleared does.
        if (m_resource)
            m_resource->release();
        if (m_camera)
            m_camera->release();
    }
    AnimatedMeshObjekt* make(const std::wstring& name, const std::wstring& extra = std::wstring()) {
        // The position (3, 0, 1) is repeated as the world matrix and in the bounds expected by the
        // tests; change them together.
        XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"" + name +
                                          L"\" TYPE=\"ANI_MESH\"><BASE_DATA><POSITION X=\"3\" Y=\"0\" Z=\"1\"/>"
                                          L"</BASE_DATA><ANIMESH_DATA NAME=\"Arm\"/>" +
                                          extra + L"</OBJEKT>");
        return new AnimatedMeshObjekt(node, nullptr);
    }
    // One frame of the game clock of that many milliseconds, then the update.
    void step(AnimatedMeshObjekt& o, uint32_t ms) {
        // The order matters: the timer measures the frame from the advanced clock, and the object
        // then reads the frame time from the timer. Updating the object first would play the
        // previous frame's time.
        m_clock.advanceMs(ms);
        m_timer.update();
        o.update(*m_camera, 0.0);
    }

    // Declared before the timer, so it exists when the timer is constructed and outlives it.
    crt::TestClock m_clock;
    PerfTimer m_timer;
    NamedObjectPool* m_pool = nullptr;
    AnimatedMeshResource* m_resource = nullptr;
    LookAtCamera* m_camera = nullptr;
};

// Notes each loop signal in the order it arrives. As a has_slots it disconnects itself when it
// goes out of scope, so a log may die before the object it listens to.
struct LoopLog : public sigslot::has_slots {
    void onLoop(AnimatedMeshObjekt&, const int& track, ID3DXAnimationSet*& set) {
        tracks.push_back(track);
        names.push_back(set ? set->GetName() : "");
    }
    std::vector<int> tracks;
    std::vector<std::string> names;
};

} // namespace

TEST_F(AnimatedMeshTest, PosedAtThreeTimesAsTheKeysSay) {
    worldtest::Held o(make(L"Winker"));
    auto* a = static_cast<AnimatedMeshObjekt*>(o.get());
    ASSERT_EQ(a->getResource(), m_resource);
    ASSERT_NE(a->getAnimationController(), nullptr);
    ASSERT_NE(a->getAnimationController(), m_resource->m_animController) << "each object plays its own copy";
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 3, 0, 1);
    // 0.5 s (rising), 1.25 s (falling back), 2.6 s (past the loop: 0.6 s).
    const struct {
        uint32_t stepMs;
        double at;
    } times[] = {{500, 0.5}, {750, 1.25}, {1350, 2.6}};
    // The steps add up: 500, 1250, then 2600 ms. Each stays below the 2 s that a single update may
    // advance, so none is cut short.
    for (const auto& t : times) {
        step(*a, t.stepMs);
        const Pose pose = expectedPose(t.at, world);
        expectMatrixNear(m_resource->findFrame("Arm")->m_combined, pose.arm, "arm", t.at);
        expectMatrixNear(m_resource->findFrame("Hand")->m_combined, pose.hand, "hand", t.at);
        expectMatrixNear(m_resource->findFrame("Wurzel")->m_combined, world, "root", t.at);

        // The skin at this pose: the lower vertices ride on the arm, the upper
        // ones half on the arm and half on the hand.
        MeshContainer* strip = static_cast<MeshContainer*>(m_resource->getRootFrame()->pMeshContainer);
        ASSERT_NE(strip, nullptr);
        // m_boneCombined points at the frames' matrices, so they are read here, after the update
        // has posed them. The offset comes first, from mesh space to bone space, then the pose
        // takes the vertex to the world.
        D3DXMATRIX armBone = strip->m_boneOffsets[0] * *strip->m_boneCombined[0];
        D3DXMATRIX handBone = strip->m_boneOffsets[1] * *strip->m_boneCombined[1];
        D3DXMATRIX bones[2] = {armBone, handBone};
        SkinVertex src[4], dst[4];
        void* data = nullptr;
        // The bind-pose vertices are copied out so that the skinning below runs on the CPU from
        // known input, with the result in an array of its own.
        strip->m_sourceMesh.get()->LockVertexBuffer(D3DLOCK_READONLY, &data);
        std::memcpy(src, data, sizeof src);
        strip->m_sourceMesh.get()->UnlockVertexBuffer();
        ASSERT_EQ(strip->pSkinInfo->UpdateSkinnedMesh(bones, nullptr, src, dst), D3D_OK);
        D3DXMATRIX armToWorld, handToWorld, offA, offH;
        D3DXMatrixTranslation(&offA, 0, -1, 0);
        D3DXMatrixTranslation(&offH, 0, -2, 0);
        armToWorld = offA * pose.arm;
        handToWorld = offH * pose.hand;
        for (int i = 0; i < 4; ++i) {
            D3DXVECTOR3 byArm, byHand, want;
            D3DXVec3TransformCoord(&byArm, &src[i].position, &armToWorld);
            D3DXVec3TransformCoord(&byHand, &src[i].position, &handToWorld);
            // At 0.5 s the hand's scale is 1.25, so an upper vertex 0.5 above the hand lies 1 +
            // 0.625 = 1.625 along the arm by the hand and 1.5 by the arm; the blend is 1.5625.
            want = i < 2 ? byArm : byArm * 0.5f + byHand * 0.5f;
            EXPECT_NEAR(dst[i].position.x, want.x, 1e-4f) << "vertex " << i << " at " << t.at;
            EXPECT_NEAR(dst[i].position.y, want.y, 1e-4f) << "vertex " << i << " at " << t.at;
            EXPECT_NEAR(dst[i].position.z, want.z, 1e-4f) << "vertex " << i << " at " << t.at;
        }
    }
}

TEST_F(AnimatedMeshTest, TwoObjectsOfOneResourceEachDrawTheirOwnPose) {
    testsupport::ShippedArchive archive;
    ASSERT_TRUE(archive.ok());
    // The effect manager is shared by the whole process, so the bundle may be there already from
    // another test; the file is then not loaded a second time.
    if (!EffectManager::instance()->findBundle(L"Kiste")) {
        useCompiledEffectCache = false;
        XMLNode effects;
        ASSERT_TRUE(effects.load(L"data\\FX\\welt.fxf"));
        EffectManager::instance()->loadEffectFile(effects);
    }
    auto makeAt = [&](const std::wstring& name, const std::wstring& x) {
        XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"" + name + L"\"><BASE_DATA EFFECT=\"Kiste\"><POSITION X=\"" +
                                          x + L"\" Y=\"0\" Z=\"0\"/></BASE_DATA><ANIMESH_DATA NAME=\"Arm\"/></OBJEKT>");
        return new AnimatedMeshObjekt(node, nullptr);
    };
    worldtest::Held first(makeAt(L"Erster", L"-2"));
    worldtest::Held second(makeAt(L"Zweiter", L"5"));
    auto* a = static_cast<AnimatedMeshObjekt*>(first.get());
    auto* b = static_cast<AnimatedMeshObjekt*>(second.get());
    ASSERT_NE(a->getEffect(), nullptr);
    step(*a, 500);
    D3DXMATRIX worldA, worldB;
    D3DXMatrixTranslation(&worldA, -2, 0, 0);
    D3DXMatrixTranslation(&worldB, 5, 0, 0);
    // The second object updated last, but each draw poses the shared frames afresh.
    m_timer.setPause(1, true);
    // While the timer is paused the 100 ms add no animation time, so the second object stays at
    // 0.0 s. Its update still runs after the first one's, and the two objects are left at
    // different times and places.
    step(*b, 100);
    a->render(m_camera);
    expectMatrixNear(m_resource->findFrame("Hand")->m_combined, expectedPose(0.5, worldA).hand, "first's hand", 0.5);
    b->render(m_camera);
    expectMatrixNear(m_resource->findFrame("Hand")->m_combined, expectedPose(0.0, worldB).hand, "second's hand", 0.0);
    // Back to the first object: a draw of the second must not have changed the first one's place
    // in its own animation.
    a->render(m_camera);
    expectMatrixNear(m_resource->findFrame("Arm")->m_combined, expectedPose(0.5, worldA).arm, "first's arm again", 0.5);
}

// Each row compares position / period before and after a step. The rows show that whole parts are
// cut towards zero, that a change of sign counts even when both are 0, and that a quotient falling
// exactly on a whole number gives no signal. Moving from -2.1 to -1.9 gives -1.05 and -0.95, whole
// parts -1 and 0, so it emits.
TEST_F(AnimatedMeshTest, LoopSignalTable) {
    // Track position before a step, its speed and the step, in seconds; the
    // set's period is 2 s, so the quotients are half the positions.
    const struct {
        double from;
        float speed;
        uint32_t stepMs;
        bool emits;
        const char* why;
    } cases[] = {
        {1.8, 1.0f, 400, true, "0.9 to 1.1 periods: the end of the set passed"},
        {1.6, 1.0f, 400, false, "0.8 to exactly 1.0: the new quotient is whole"},
        {1.7, 1.0f, 200, false, "0.85 to 0.95: inside one period"},
        {0.1, -1.0f, 200, true, "0.05 to -0.05: the sign changed"},
        {-2.1, 1.0f, 200, true, "-1.05 to -0.95: whole parts -1 and 0"},
        {2.0, 1.0f, 200, false, "1.0 to 1.1: the old quotient is whole"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A new object and a new log for each row, so no position, speed or signal carries over.
        worldtest::Held o(make(L"Schleife"));
        auto* a = static_cast<AnimatedMeshObjekt*>(o.get());
        LoopLog log;
        a->sigAnimationLoop.connect(&log, &LoopLog::onLoop);
        // Set on the object's own controller, so the resource's stays at its start. The step then
        // moves the track by speed times time: 0.1 at speed -1 for 200 ms ends at -0.1.
        a->getAnimationController()->SetTrackPosition(0, cases[i].from);
        a->getAnimationController()->SetTrackSpeed(0, cases[i].speed);
        step(*a, cases[i].stepMs);
        EXPECT_EQ(!log.tracks.empty(), cases[i].emits) << cases[i].why;
        if (!log.tracks.empty()) {
            EXPECT_EQ(log.tracks, std::vector<int>{0});
            EXPECT_EQ(log.names.front(), "Winken");
        }
    }
}

TEST_F(AnimatedMeshTest, StepIsAtMostTwoSecondsAndTrackTenIsNotWatched) {
    worldtest::Held o(make(L"Lang"));
    auto* a = static_cast<AnimatedMeshObjekt*>(o.get());
    ID3DXAnimationController* c = a->getAnimationController();
    step(*a, 5000);
    D3DXTRACK_DESC d;
    ASSERT_EQ(c->GetTrackDesc(0, &d), D3D_OK);
    EXPECT_NEAR(d.Position, 2.0, 1e-9) << "a frame time of 5 s advances the animation by 2 s";

    // A controller with eleven tracks: the set on track 10 passes its end and
    // nobody hears of it; the same on track 9 is heard.
    ID3DXAnimationController* wide = nullptr;
    // The clone keeps the registered outputs and the set and only widens the limits to eleven
    // tracks, numbered 0 to 10.
    ASSERT_EQ(m_resource->m_animController->CloneAnimationController(3, 1, 11, 0, &wide), D3D_OK);
    ID3DXAnimationSet* wave = nullptr;
    wide->GetAnimationSet(0, &wave);
    // Leaves tracks 9 and 10 as the only ones playing the set, so the log can be compared as a
    // whole.
    wide->SetTrackEnable(0, FALSE);
    for (UINT track : {9u, 10u}) {
        wide->SetTrackAnimationSet(track, wave);
        wide->SetTrackEnable(track, TRUE);
        // The 0.2 s step takes both tracks from 1.9 to 2.1, quotients 0.95 and 1.05, which is past
        // the end. They differ in nothing but their number, so the number alone decides who is
        // heard.
        wide->SetTrackPosition(track, 1.9);
    }
    wave->Release();
    // Must come before the object is made: an object copies the resource's controller when it is
    // built, so one made earlier would still play the two-track controller.
    m_resource->setAnimationController(wide);
    worldtest::Held wideObject(make(L"Breit"));
    auto* b = static_cast<AnimatedMeshObjekt*>(wideObject.get());
    LoopLog log;
    b->sigAnimationLoop.connect(&log, &LoopLog::onLoop);
    step(*b, 200);
    EXPECT_EQ(log.tracks, std::vector<int>{9});
}

TEST_F(AnimatedMeshTest, CopiesStartFromTheResourceAndKeysAreRead) {
    worldtest::Held o(make(L"Quelle",
                           L"<TEXTURES TEX_BUMP=\"gibt_es_nicht\"/>"));
    auto* a = static_cast<AnimatedMeshObjekt*>(o.get());
    // Moves the source away from 0 so that a copy starting at 0.0 can be told from one that took
    // over the source's position.
    step(*a, 700);
    worldtest::Held copy(a->clone());
    auto* b = static_cast<AnimatedMeshObjekt*>(copy.get());
    ASSERT_NE(b->getAnimationController(), a->getAnimationController());
    D3DXTRACK_DESC da, db;
    a->getAnimationController()->GetTrackDesc(0, &da);
    b->getAnimationController()->GetTrackDesc(0, &db);
    EXPECT_NEAR(da.Position, 0.7, 1e-9);
    EXPECT_NEAR(db.Position, 0.0, 1e-9) << "the copy starts from the resource's state";
    EXPECT_TRUE(b->hasOwnBump()) << "the flag is set although the texture is missing";
    EXPECT_EQ(b->getBumpTexture(), nullptr);
    EXPECT_FALSE(b->hasOwnReflection());

    XMLNode keys = testsupport::parse(
        L"<OBJEKT NAME=\"Werte\"><ANIMESH_DATA NAME=\"Arm\" SPECULAR_POWER=\"12\" SHADOW_RECEIVE=\"0.25\" "
        L"BUMP_AMOUNT=\"0.5\" REFLECTION_AMOUNT=\"0.3\" SPECULAR_AMOUNT=\"0.7\"/></OBJEKT>");
    worldtest::Held k(new AnimatedMeshObjekt(keys, nullptr));
    auto* w = static_cast<AnimatedMeshObjekt*>(k.get());
    EXPECT_FLOAT_EQ(w->getSpecularPower(), 12.0f);
    // The key says how much shadow is received and the getter gives the rest: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(w->getShadow(), 0.75f);
    EXPECT_FLOAT_EQ(w->getBumpAmount(), 0.5f);
    EXPECT_FLOAT_EQ(w->getReflectionAmount(), 0.3f);
    EXPECT_FLOAT_EQ(w->getSpecularAmount(), 0.7f);
    // The bounds follow the rest pose of the resource and the transform.
    const BoundingBox& box = a->getBoundingBox();
    // The strip's rest pose reaches from -0.1 to 0.1 in x and up to 2.5 in y, moved by (3, 0, 1).
    // The object has played 0.7 s by now and its arm is turned by 63 degrees, yet the box does not
    // follow the animation.
    EXPECT_NEAR(box.m_min.x, 3 - 0.1f, 1e-5f);
    EXPECT_NEAR(box.m_max.y, 2.5f, 1e-5f);
}

TEST_F(AnimatedMeshTest, AMissingResourceLeavesAnObjectThatDoesNothing) {
    XMLNode node = testsupport::parse(
        L"<OBJEKT NAME=\"Leer\"><BASE_DATA><POSITION X=\"1\" Y=\"2\" Z=\"3\"/></BASE_DATA>"
        L"<ANIMESH_DATA NAME=\"Fehlt\"/></OBJEKT>");
    worldtest::Held o(new AnimatedMeshObjekt(node, nullptr));
    auto* a = static_cast<AnimatedMeshObjekt*>(o.get());
    EXPECT_EQ(a->getResource(), nullptr);
    EXPECT_EQ(a->getAnimationController(), nullptr);
    // Update, draw and clone have no result to compare here; the point is that they get through
    // without a resource or a controller.
    step(*a, 100);
    a->render(m_camera);
    worldtest::Held copy(a->clone());
    EXPECT_EQ(static_cast<AnimatedMeshObjekt*>(copy.get())->getAnimationController(), nullptr);
}

TEST_F(AnimatedMeshTest, TheObjectKeepsItsResourceWhenThePoolIsCleared) {
    worldtest::Held o(make(L"Bleibt"));
    auto* a = static_cast<AnimatedMeshObjekt*>(o.get());
    // Drops the pool's reference, and the release below drops the fixture's, which leaves the
    // object's own to keep the frames alive for the step. Clearing the pointer stops TearDown from
    // releasing a second time.
    m_pool->clear();
    m_resource->release();
    m_resource = nullptr;
    step(*a, 300);
    EXPECT_NE(a->getResource()->findFrame("Arm"), nullptr);
}

TEST(D3DXAnimationSet, PeriodPlaybackAndSkinFit) {
    ID3DXKeyframedAnimationSet* wave = makeWave();
    EXPECT_DOUBLE_EQ(wave->GetPeriod(), 2.0);
    EXPECT_DOUBLE_EQ(wave->GetPeriodicPosition(2.5), 0.5);
    // Times before the start wrap as well: -0.5 is half a second before the end of a 2 s period,
    // so 1.5.
    EXPECT_DOUBLE_EQ(wave->GetPeriodicPosition(-0.5), 1.5);
    D3DXVECTOR3 s, t;
    D3DXQUATERNION r;
    UINT hand = 0;
    ASSERT_EQ(wave->GetAnimationIndexByName("Hand", &hand), D3D_OK);
    // 1.0 s is tick 10, halfway between the hand's keys at 0 and 20, so the scale is halfway
    // between 1 and 2.
    wave->GetSRT(1.0, hand, &s, &r, &t);
    EXPECT_NEAR(s.x, 1.5f, 1e-6f);
    EXPECT_NEAR(r.w, 1.0f, 1e-6f) << "no rotation keys: no rotation";
    EXPECT_EQ(wave->RegisterAnimationSRTKeys("Dritte", 1, 0, 0, nullptr, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL)
        << "room for two animations only";
    wave->Release();

    ID3DXKeyframedAnimationSet* once = nullptr;
    D3DXCreateKeyframedAnimationSet("Einmal", 1.0, D3DXPLAY_ONCE, 1, 0, nullptr, &once);
    D3DXKEY_VECTOR3 k[2];
    k[1].Time = 4;
    once->RegisterAnimationSRTKeys("X", 0, 0, 2, nullptr, nullptr, k, nullptr);
    // At one tick per second the last key, at 4, makes the period 4 s. A set played once stops
    // there, where a looping one would be at 9 - 8 = 1.
    EXPECT_DOUBLE_EQ(once->GetPeriodicPosition(9.0), 4.0);
    once->Release();

    // A skin whose bone names no frame is refused and the container stays unskinned.
    D3DInterface* d3d = testsupport::startDeviceInterface();
    ASSERT_NE(d3d, nullptr);
    AnimatedMeshResource* r2 = makeArmResource(d3d->getDevice(), L"Zweiter");
    MeshContainer* strip = static_cast<MeshContainer*>(r2->getRootFrame()->pMeshContainer);
    ID3DXMesh* plain = nullptr;
    D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, d3d->getDevice(), &plain);
    // A second container on the same root, so the refused skin can be told apart from the accepted
    // one on the first strip, which has to keep its skin.
    MeshContainer* second = r2->addMeshContainer(r2->getRootFrame(), "Zwei", plain, {});
    ID3DXSkinInfo* stray = nullptr;
    D3DXCreateSkinInfoFVF(4, D3DFVF_XYZ | D3DFVF_NORMAL, 1, &stray);
    stray->SetBoneName(0, "Fuss");
    EXPECT_FALSE(r2->setSkin(second, stray));
    EXPECT_EQ(second->pSkinInfo, nullptr);
    EXPECT_NE(strip->pSkinInfo, nullptr);
    // This resource never went into a pool, so only the caller's reference has to be given back.
    r2->release();
}
