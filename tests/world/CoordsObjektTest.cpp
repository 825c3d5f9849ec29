// The editor's coordinate frame: children built from its entry, placed with
// it, drawn over everything with the depth test off in the passes that show
// it, copied as copies, shown by the editor's mouse mode.

#include "engine/display/D3DInterface.h"
#include "render3d/RenderTypes.h"
#include "tests/world/WorldDoubles.h"
#include "world/OstrelObjekt/CoordsObjekt.h"
#include "world/WorldKinds.h"
#include "world/scene/SceneGraph.h"

#include <gtest/gtest.h>

using namespace Ostrel;
using worldtest::eventLog;
using worldtest::Held;

namespace {

// A child that logs its draws and whether the depth test was on then.
class DrawnPart : public worldtest::BoxObjekt {
public:
    using BoxObjekt::BoxObjekt;
    // Copies as its own type, so a child duplicated through this clone goes on logging its draws.
    WorldObjekt* clone() override { return new DrawnPart(*this); }
    void render(Camera*) override {
        // Starts nonzero, so if the state could not be read the log would say ":z" and the ":-"
        // expectations would fail.
        DWORD z = 7;
        D3DInterface::getInstance()->getDevice()->GetRenderState(D3DRS_ZENABLE, &z);
        eventLog().push_back(getName() + (z ? L":z" : L":-"));
    }
};

// Counts position signals of the objects it watches.
struct Moves : sigslot::has_slots {
    // One counter for every object connected to it, so a test checks the total and not who sent a
    // signal.
    int count = 0;
    void onMoved(WorldObjekt&, const D3DXVECTOR3&) { ++count; }
};

class CoordsFrame : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Registered after the base set-up and before any frame is built. The children's entries
        // say TYPE "AXIS", yet the draws the tests expect are logged by DrawnPart, which only this
        // creator makes.
        ObjektManager::setCreator(L"MESH", [](XMLNode& entry, ObjektManager* manager) -> WorldObjekt* {
            return new DrawnPart(entry, manager);
        });
    }
    // A frame with the children named, each a box scaled along its axis.
    static Held frame(const std::vector<std::wstring>& keys) {
        // Builds the entry as text and reads it with a null manager. Only the keys given become
        // children, which lets a test leave some out.
        std::wstring data = L"<COORDS_DATA>";
        for (const std::wstring& key : keys)
            data += L"<" + key + L" NAME=\"" + key + L"\" TYPE=\"AXIS\"><BASE_DATA><SCALE X=\"2\" Y=\"0.1\" Z=\"0.1\"/>"
                    L"</BASE_DATA></" + key + L">";
        data += L"</COORDS_DATA>";
        XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"COORDS\" TYPE=\"COORDS\">" + data + L"</OBJEKT>");
        return Held(new CoordsObjekt(node, nullptr));
    }
    static CoordsObjekt& asFrame(Held& h) { return static_cast<CoordsObjekt&>(*h); }
    // The log is shared, so it is emptied first. getTechnique picks the pass kind and has to come
    // before render, which draws for that kind. The log is returned by value, so the next call
    // cannot change an earlier result.
    static std::vector<std::wstring> drawn(CoordsObjekt& f, int32_t kind) {
        eventLog().clear();
        f.getTechnique(kind, 0);
        f.render(nullptr);
        return eventLog();
    }
    const std::vector<std::wstring> all = {L"WORLD_X", L"WORLD_Y", L"WORLD_Z", L"LOKAL_X", L"LOKAL_Y",
                                           L"LOKAL_Z", L"MOVE",    L"SCALE",   L"ROTATE",  L"VELOCITY"};
};

} // namespace

TEST_F(CoordsFrame, PassesAndModesChooseWhatIsDrawnWithTheDepthTestOff) {
    Held h = frame(all);
    CoordsObjekt& f = asFrame(h);
    // The order is part of the check: the LOKAL axes are drawn before the WORLD axes, although the
    // entry lists the WORLD ones first.
    const std::vector<std::wstring> axes = {L"LOKAL_X:-", L"LOKAL_Y:-", L"LOKAL_Z:-",
                                            L"WORLD_X:-", L"WORLD_Y:-", L"WORLD_Z:-"};
    struct Case {
        int32_t kind, editMode, axisMode;
        std::vector<std::wstring> want;
    };
    // Takes the list by value, so the handle is appended to a copy and the shared axes stay as
    // they are.
    auto with = [&](std::vector<std::wstring> v, const wchar_t* handle) {
        v.push_back(handle);
        return v;
    };
    // Relies on the LOKAL names being the first three of axes.
    const std::vector<std::wstring> lokal(axes.begin(), axes.begin() + 3);
    // Edit modes 1 to 4 add MOVE, SCALE, ROTATE or VELOCITY after the axes; 0 and 5 add no handle.
    // Axis mode 3 keeps only the LOKAL axes, so {T_NORMAL, 1, 3} gives LOKAL_X, LOKAL_Y, LOKAL_Z,
    // MOVE. T_DIFFUSE draws nothing, even with a handle chosen.
    const Case cases[] = {
        {T_DIFFUSE, 1, 0, {}},
        {T_NORMAL, 0, 0, axes},
        {T_SHADOW, 1, 0, with(axes, L"MOVE:-")},
        {T_DEFERRED_3RT, 2, 0, with(axes, L"SCALE:-")},
        {T_NORMAL, 3, 0, with(axes, L"ROTATE:-")},
        {T_NORMAL, 4, 0, with(axes, L"VELOCITY:-")},
        {T_NORMAL, 5, 0, axes},
        {T_NORMAL, 1, 3, with(lokal, L"MOVE:-")},
        {T_NORMAL, 0, 2, axes},
    };
    for (const Case& c : cases) {
        f.setEditMode(c.editMode);
        f.setAxisMode(c.axisMode);
        EXPECT_EQ(drawn(f, c.kind), c.want) << c.kind << " " << c.editMode << " " << c.axisMode;
        // The kind is remembered even by the pass that draws nothing.
        EXPECT_EQ(f.getLastPassKind(), c.kind);
    }
    // Starts at zero, so a failed read cannot pass for a depth test that is on.
    DWORD z = 0;
    D3DInterface::getInstance()->getDevice()->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_TRUE(z) << "the depth test is on again afterwards";

    // Missing children are skipped.
    Held some = frame({L"LOKAL_Y", L"ROTATE"});
    asFrame(some).setEditMode(3);
    EXPECT_EQ(drawn(asFrame(some), T_NORMAL), (std::vector<std::wstring>{L"LOKAL_Y:-", L"ROTATE:-"}));
}

TEST_F(CoordsFrame, MovingReachesTheChildrenScalingAndTurningDoNot) {
    Held h = frame(all);
    CoordsObjekt& f = asFrame(h);
    std::vector<WorldObjekt*> children = {f.getWorldX(), f.getWorldY(), f.getWorldZ(),      f.getLokalX(),
                                          f.getLokalY(), f.getLokalZ(), f.getMove(),        f.getScaleHandle(),
                                          f.getRotate(), f.getVelocity()};
    Moves moves;
    f.sigPositionChanged.connect(&moves, &Moves::onMoved);
    for (WorldObjekt* c : children) {
        ASSERT_NE(c, nullptr);
        c->sigPositionChanged.connect(&moves, &Moves::onMoved);
    }
    const D3DXVECTOR3 at(3.0f, -1.0f, 2.0f);
    f.setPosition(at);
    // One signal from the frame and one from each of the ten children. A child left out or moved
    // twice would change the sum.
    EXPECT_EQ(moves.count, 11);
    for (WorldObjekt* c : children)
        EXPECT_EQ(c->getPosition(), at) << c->getName();
    EXPECT_EQ(f.getPosition(), at);

    // The children keep the 2 x 0.1 x 0.1 scale of their own entries, and a w of 1 means their
    // unit quaternion is still the identity.
    f.setScale(D3DXVECTOR3(5.0f, 5.0f, 5.0f));
    f.setRotationYawPitchRoll(D3DXVECTOR3(90.0f, 0.0f, 0.0f));
    for (WorldObjekt* c : children) {
        EXPECT_EQ(c->getScale(), D3DXVECTOR3(2.0f, 0.1f, 0.1f)) << c->getName();
        EXPECT_EQ(c->getRotation().w, 1.0f) << c->getName();
    }
    f.setAlpha(0.5f);
    EXPECT_EQ(f.getAlpha(), 1.0f) << "the frame's own alpha stays";
    for (WorldObjekt* c : children)
        EXPECT_EQ(c->getAlpha(), 0.5f) << c->getName();

    // The box spans the axes (each a box of half size 2 x 0.1 x 0.1 about the point), not the handles.
    const BoundingBox& box = f.getBoundingBox();
    // All children sit at (3, -1, 2), so x runs from 3 - 2 = 1 to 3 + 2 = 5, the lower y is -1 -
    // 0.1 = -1.1 and the upper z is 2 + 0.1 = 2.1.
    EXPECT_FLOAT_EQ(box.m_min.x, 1.0f);
    EXPECT_FLOAT_EQ(box.m_max.x, 5.0f);
    EXPECT_FLOAT_EQ(box.m_min.y, -1.1f);
    EXPECT_FLOAT_EQ(box.m_max.z, 2.1f);
    // The test boxes' spheres have radius sqrt 3 about their positions, which are the frame's.
    EXPECT_NEAR(f.getBoundingSphere().m_radius, 1.7320508f, 1e-6f);
    EXPECT_EQ(f.getBoundingSphere().m_center, at);

    // Without children: the single point of its position.
    XMLNode bare = testsupport::parse(L"<OBJEKT NAME=\"leer\"><BASE_DATA><POSITION X=\"1\" Y=\"2\" Z=\"3\"/>"
                                      L"</BASE_DATA></OBJEKT>");
    Held plain(new CoordsObjekt(bare, nullptr));
    EXPECT_EQ(plain->getBoundingBox().m_min, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(plain->getBoundingBox().m_max, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(drawn(static_cast<CoordsObjekt&>(*plain), T_NORMAL).empty());
}

TEST_F(CoordsFrame, ACopyOwnsCopiesOfTheChildrenAndTheChildrenDieWithTheFrame) {
    Held h = frame(all);
    CoordsObjekt& f = asFrame(h);
    // Both modes are set away from zero, so the zeros expected of the copy show that clone does
    // not carry them over.
    f.setEditMode(1);
    f.setAxisMode(3);
    Held copy(f.clone());
    auto& c = static_cast<CoordsObjekt&>(*copy);
    EXPECT_EQ(c.getEditMode(), 0);
    EXPECT_EQ(c.getAxisMode(), 0);
    ASSERT_NE(c.getMove(), nullptr);
    EXPECT_NE(c.getMove(), f.getMove());
    EXPECT_EQ(c.getMove()->getName(), L"MOVE");
    EXPECT_EQ(f.getInstances().size(), 1u) << "the copy joins the frame's group";

    struct Deaths : sigslot::has_slots {
        int count = 0;
        void onDestroyed(NamedObject*) { ++count; }
    } deaths;
    // An axis and two handles stand for all ten children. They are connected before the release,
    // since their pointers must not be used after it.
    for (WorldObjekt* child : {f.getWorldX(), f.getMove(), f.getVelocity()})
        child->sigDestroyed.connect(&deaths, &Deaths::onDestroyed);
    // Releases the original while the copy lives on. From here f and its children are gone, and
    // only c may be used.
    h.reset();
    EXPECT_EQ(deaths.count, 3);
    EXPECT_NE(c.getMove(), nullptr);
}

TEST_F(CoordsFrame, TheEditorsMouseModeShowsTheFrame) {
    // The kinds must be registered before loadFile, which needs the one for "COORDS" to build a
    // CoordsObjekt.
    registerWorldObjektKinds();
    ObjektManager manager;
    WorldSceneGraph graph;
    manager.setSceneGraph(&graph);
    graph.setObjektManager(&manager);
    XMLNode top = testsupport::parse(L"<OBJEKTE><OBJEKT NAME=\"COORDS\" TYPE=\"COORDS\">"
                                     L"<BASE_DATA INSERT_IN_SCENEGRAPH=\"0\"/></OBJEKT></OBJEKTE>");
    ASSERT_EQ(manager.loadFile(top).size(), 1u);
    WorldObjekt* f = manager.getObjekt(L"COORDS");
    ASSERT_NE(dynamic_cast<CoordsObjekt*>(f), nullptr);
    // The entry's INSERT_IN_SCENEGRAPH="0" keeps the loaded frame out of the graph, so its
    // presence later can only come from the command.
    EXPECT_EQ(f->getSceneGraph(), nullptr);
    // Sends a line through the global command bus and returns the reply that execution left in the
    // command object.
    auto run = [](const std::wstring& text) {
        TypedConsoleCommand line(text);
        ConsoleCommandBus::getInstance().execute(line);
        return line.m_reply;
    };
    // The reply is the same for on and off, so the frame's graph pointer is what tells the two
    // apart: the graph after 1, null again after 0.
    EXPECT_EQ(run(L"OBJ_SetEditMouseMode 1"), L"gesetzt!");
    EXPECT_EQ(f->getSceneGraph(), &graph);
    EXPECT_TRUE(manager.getMouseMode());
    EXPECT_EQ(run(L"OBJ_SetEditMouseMode 0"), L"gesetzt!");
    EXPECT_EQ(f->getSceneGraph(), nullptr);
    // Unlinks the graph from the manager before the locals are destroyed, the graph going first as
    // it was declared last.
    graph.setObjektManager(nullptr);
}
