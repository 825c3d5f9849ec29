// Scene-graph membership, moves, destruction, lights and the "SG_" commands.

#include "render3d/camera/CameraManager.h"
#include "tests/world/WorldDoubles.h"
#include "world/scene/SceneGraph.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Ostrel;
using worldtest::Held;
using worldtest::makeBox;

namespace {

// Counts its light switching.
class LampObjekt : public worldtest::BoxObjekt {
public:
    using BoxObjekt::BoxObjekt;
    // Counting calls instead of keeping an on/off state lets a test notice that a lamp was
    // switched twice.
    void switchLightsOn() override { ++on; }
    void switchLightsOff() override { ++off; }
    int on = 0, off = 0;
};

LampObjekt* makeLamp(const std::wstring& name, const std::wstring& lightParams) {
    // lightParams is pasted into the tag as it stands, so it must be a well-formed attribute list.
    // The caller owns the returned object.
    XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"" + name + L"\"><BASE_DATA><LIGHT_PARAMS " + lightParams +
                                      L"/></BASE_DATA></OBJEKT>");
    return new LampObjekt(node, nullptr);
}

std::vector<std::wstring> names(const std::vector<WorldObjekt*>& list) {
    std::vector<std::wstring> out;
    for (WorldObjekt* o : list)
        out.push_back(o->getName());
    return out;
}

// The command takes the same route as typed input, through the bus singleton, and the reply is
// read from the line object that execute filled in.
std::wstring run(const std::wstring& text) {
    TypedConsoleCommand line(text);
    ConsoleCommandBus::getInstance().execute(line);
    return line.m_reply;
}

class SceneGraphMembers : public worldtest::WorldTest {
protected:
    // Graph and manager are linked both ways: the commands need the manager to find objects that
    // are not members. The camera at z=-10 looks towards z=-20, away from objects near the origin.
    void SetUp() override {
        WorldTest::SetUp();
        graph.setObjektManager(&manager);
        manager.setSceneGraph(&graph);
        camera.reset(worldtest::makeCamera(L"weg", {0, 0, -10}, {0, 0, -20}));
    }
    std::vector<WorldObjekt*> visible() {
        std::vector<WorldObjekt*> out;
        graph.getVisibleObjects(*camera, out);
        return out;
    }
    ObjektManager manager;
    WorldSceneGraph graph;
    std::unique_ptr<LookAtCamera> camera;
};

} // namespace

TEST_F(SceneGraphMembers, EveryMemberIsVisibleInListOrderAndMovesGoToTheEnd) {
    Held a(makeBox(L"a")), b(makeBox(L"b")), c(makeBox(L"c"));
    graph.addObject(a.get(), true);
    graph.addObject(b.get(), true);
    graph.addObject(c.get(), true);
    // Adding a member again neither duplicates it nor changes its place in the list.
    graph.addObject(a.get(), true);
    EXPECT_EQ(names(visible()), (std::vector<std::wstring>{L"a", L"b", L"c"}))
        << "the camera looks away, yet the root's zero box lets every member through, once";
    EXPECT_EQ(a->getSceneGraph(), &graph);
    EXPECT_EQ(a->getOctreeNode(), &graph.getRoot());

    // A move takes the object out and puts it in again at the end, so a, b, c becomes b, c, a.
    // Code that depends on list order must allow for this.
    a->setPosition(D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(names(visible()), (std::vector<std::wstring>{L"b", L"c", L"a"}));

    // The object has to leave the graph by itself on destruction, or the list would keep a
    // dangling pointer.
    b.reset(); // destroyed while a member
    EXPECT_EQ(names(visible()), (std::vector<std::wstring>{L"c", L"a"}));
    EXPECT_EQ(graph.getRoot().getObjectCount(), 2);

    // Passing true also cuts the object's link to the graph, so its later moves have nothing to
    // report to.
    graph.removeObject(c.get(), true);
    EXPECT_EQ(c->getSceneGraph(), nullptr);
    EXPECT_EQ(c->getOctreeNode(), nullptr);
    c->setPosition(D3DXVECTOR3(0, 2, 0));
    EXPECT_EQ(names(visible()), (std::vector<std::wstring>{L"a"})) << "disconnected: a move does not bring it back";

    // Passing false drops the membership but keeps the link, and setPosition uses that link to
    // insert the object again.
    graph.removeObject(a.get(), false);
    a->setPosition(D3DXVECTOR3(0, 3, 0));
    EXPECT_EQ(names(visible()), (std::vector<std::wstring>{L"a"})) << "still connected: its next move makes it a member";
    EXPECT_EQ(a->getSceneGraph(), &graph);
    // Null is accepted by both calls; the check is simply that they return.
    graph.removeObject(nullptr, true);
    graph.addObject(nullptr, true);
}

TEST_F(SceneGraphMembers, MembershipSwitchesLightsOnlyWithAutoSwitching) {
    std::unique_ptr<LampObjekt, worldtest::ObjektReleaser> lit(makeLamp(L"lit", L"LIGHTS_ON=\"1\""));
    // Its lights are set to on as well, so the zero counts below come from AUTO_SWITCH_LIGHTS
    // alone.
    std::unique_ptr<LampObjekt, worldtest::ObjektReleaser> manual(
        makeLamp(L"manual", L"LIGHTS_ON=\"1\" AUTO_SWITCH_LIGHTS=\"0\""));
    graph.addObject(lit.get(), true);
    graph.addObject(manual.get(), true);
    EXPECT_EQ(lit->on, 2) << "once through the node, once through the graph";
    EXPECT_EQ(manual->on, 0);
    // Removal mirrors adding: two switches off for lit, none for manual.
    graph.removeObject(lit.get(), true);
    graph.removeObject(manual.get(), true);
    EXPECT_EQ(lit->off, 2);
    EXPECT_EQ(manual->off, 0);
}

TEST_F(SceneGraphMembers, CommandRepliesAndCompletion) {
    // Seen from the camera at z=-10, fern has a squared distance of 10000 + 0.25 + 64 = 10064.25
    // and nah one of 1 + 100 = 101, so fern is listed first.
    WorldObjekt* far = makeBox(L"fern", L"<BASE_DATA><POSITION X=\"100\" Y=\"0.5\" Z=\"-2\"/></BASE_DATA>");
    WorldObjekt* near = makeBox(L"nah", L"<BASE_DATA><POSITION X=\"1\"/></BASE_DATA>");
    // Known to the manager but never added to the graph. The capital N sets it apart from nah in
    // the case-sensitive completions.
    WorldObjekt* outside = makeBox(L"Nahe");
    manager.addObjekt(far, true);
    manager.addObjekt(near, true);
    manager.addObjekt(outside, true);

    EXPECT_EQ(run(L"SG_addObject fern"), L"Objekt hinzugefügt!");
    // The command name is matched without regard to case, unlike the object names in the
    // completions below.
    EXPECT_EQ(run(L"sg_addobject nah"), L"Objekt hinzugefügt!");
    EXPECT_EQ(run(L"SG_addObject nah"), L"Objekt hinzugefügt!") << "also when already a member";
    EXPECT_EQ(run(L"SG_addObject keins"), L"Objekt nicht gefunden!");
    EXPECT_EQ(run(L"SG_removeObject keins"), L"Objekt nicht gefunden!");
    // Not found refers to the manager's objects, not to membership, so removing a known non-member
    // still reports success.
    EXPECT_EQ(run(L"SG_removeObject Nahe"), L"Objekt entfernt!") << "also when not a member";

    EXPECT_EQ(run(L"SG_getVisibleObjectNames NULL"), L"Camera nicht gefunden");
    EXPECT_EQ(run(L"SG_getVisibleObjectNames keine"), L"Camera nicht gefunden");
    // The command finds cameras by name in the CameraManager, so weg is unknown until it is
    // registered.
    CameraManager::getInstance()->addCamera(camera.get());
    EXPECT_EQ(run(L"SG_getVisibleObjectNames weg"), L"fern Pos: 100 0.5 -2\nnah Pos: 1 0 0\n")
        << "far to near";
    // The CameraManager outlives the fixture, so the camera must be taken out before the fixture
    // frees it.
    CameraManager::getInstance()->removeCamera(camera.get());
    EXPECT_EQ(run(L"SG_getAllObjectNames"), L"fern Pos: 100 0.5 -2\nnah Pos: 1 0 0\n");
    graph.removeObject(far, true);
    graph.removeObject(near, true);
    EXPECT_EQ(run(L"SG_getAllObjectNames"), L"");

    graph.addObject(near, true);
    auto complete = [&](const std::wstring& text) {
        std::vector<std::wstring> out;
        graph.completeArguments(TypedConsoleCommand(text), out);
        // Sorting makes the check independent of the order in which candidates are found.
        // Uppercase letters sort before lowercase ones, so Nahe precedes fern.
        std::sort(out.begin(), out.end());
        return out;
    };
    // Removal offers only graph members, here just nah, while adding offers every object of the
    // manager, including those that are already members.
    EXPECT_EQ(complete(L"SG_removeObject na"), (std::vector<std::wstring>{L"nah"}));
    EXPECT_EQ(complete(L"SG_removeObject NA"), (std::vector<std::wstring>{}));
    EXPECT_EQ(complete(L"SG_addObject na"), (std::vector<std::wstring>{L"nah"}));
    EXPECT_EQ(complete(L"SG_addObject N"), (std::vector<std::wstring>{L"Nahe"}));
    // With no argument typed yet there is no prefix to match, so all three names are offered.
    EXPECT_EQ(complete(L"SG_addObject"), (std::vector<std::wstring>{L"Nahe", L"fern", L"nah"}));
}

TEST(BoundingVolumes, BoxAndSphereOperations) {
    BoundingBox box(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 4, 6));
    EXPECT_TRUE(box.contains(D3DXVECTOR3(2, 4, 6))) << "bounds included";
    EXPECT_FALSE(box.contains(D3DXVECTOR3(2, 4, 6.001f)));
    EXPECT_TRUE(box.contains(BoundingBox(D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(2, 2, 2))));
    EXPECT_FALSE(box.contains(BoundingBox(D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(3, 2, 2))));
    D3DXVECTOR3 corners[8];
    box.getCorners(corners);
    // The corner index is a bit pattern: 4 selects the maximum x, 2 the maximum y and 1 the
    // maximum z. Index 1 is therefore (0, 0, 6) and index 7 the maximum corner.
    EXPECT_EQ(corners[0], D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(corners[1], D3DXVECTOR3(0, 0, 6));
    EXPECT_EQ(corners[2], D3DXVECTOR3(0, 4, 0));
    EXPECT_EQ(corners[4], D3DXVECTOR3(2, 0, 0));
    EXPECT_EQ(corners[7], D3DXVECTOR3(2, 4, 6));
    // Each axis uses its own factor: 0.5 * 2 = 1, 0.25 * 4 = 1 and 1 * 6 = 6.
    EXPECT_EQ(box.lerp(D3DXVECTOR3(0.5f, 0.25f, 1)), D3DXVECTOR3(1, 1, 6));
    // Minimum and maximum are taken per axis: x grows down to -1 and y up to 5, while z already
    // spans 0 to 6 and stays.
    box.merge(BoundingBox(D3DXVECTOR3(-1, 1, 1), D3DXVECTOR3(1, 5, 1)));
    EXPECT_EQ(box.m_min, D3DXVECTOR3(-1, 0, 0));
    EXPECT_EQ(box.m_max, D3DXVECTOR3(2, 5, 6));
    box.extend(D3DXVECTOR3(0, 0, -3));
    EXPECT_EQ(box.m_min, D3DXVECTOR3(-1, 0, -3));

    BoundingSphere s(D3DXVECTOR3(0, 0, 0), 1.0f);
    // Merging keeps the centre and only enlarges the radius: centre distance 5 plus radius 2 gives
    // 7. The stored square has to follow, 49.
    s.merge(BoundingSphere(D3DXVECTOR3(3, 4, 0), 2.0f));
    EXPECT_EQ(s.m_center, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(s.m_radius, 7.0f);
    EXPECT_EQ(s.m_radiusSq, 49.0f);
    // The far side of this sphere lies 1 + 1 = 2 from the centre, well within 7, so the radius
    // must not shrink.
    s.merge(BoundingSphere(D3DXVECTOR3(1, 0, 0), 1.0f));
    EXPECT_EQ(s.m_radius, 7.0f) << "an enclosed sphere changes nothing";
}
