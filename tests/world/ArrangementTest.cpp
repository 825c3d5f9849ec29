// Object arrangements read from object files: sources picked by weight,
// instances named, registered and put where their source is; listed
// instances with their terrain rules; and, with the deal generator seeded,
// the exact transforms of every random kind, in a box, by a terrain
// parameter, along a spline and at planted trees.

#include "core/Spline.h"
#include "core/SplineManager.h"
#include "platform/crt/Random.h"
#include "tests/world/WorldDoubles.h"
#include "world/OstrelObjekt/BaumObjekt.h"
#include "world/scene/SceneGraph.h"
#include "world/WorldKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Ostrel;
using worldtest::PlaneTerrain;

namespace {

// Position, scale and rotation of one instance, and its source's name.
struct Placed {
    // Cut from the instance's name by placed(), so it relies on names of the form source,
    // _INSTANZ_, number. A name without that marker is kept whole.
    std::wstring source;
    // The rotation is held as x, y, z, w, the order in which D3DXQUATERNION lays out its members
    // and in which the golden tables are written.
    float p[3], s[3], q[4];
};

// Wires one object manager, one scene graph and one spline manager together for each test. Every
// test starts with the plane terrain "Ebene", two named splines and the generator at seed 1;
// load() then reads a small object file and hands back what its entries made.
class Arrangement : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        m_manager.setSceneGraph(&m_graph);
        m_graph.setObjektManager(&m_manager);
        worldtest::addPlaneTerrain(m_manager, L"Ebene");
        // The spline manager is set through a static function, so the setting would outlive this
        // test's m_splines if TearDown did not take it back.
        ObjektManager::setSplineManager(&m_splines);
        // A straight spline of length 100 along x, and a bend.
        addSpline(L"<SPLINE NAME=\"Gerade\"><CONTROLPOINT><POSITION X=\"0\" Y=\"0\" Z=\"0\"/></CONTROLPOINT>"
                  L"<CONTROLPOINT><POSITION X=\"100\" Y=\"0\" Z=\"0\"/></CONTROLPOINT></SPLINE>");
        addSpline(L"<SPLINE NAME=\"Bogen\"><DEFAULT><INTERPOL_TYPE TYPE=\"CATMULL\">\"|POS|\"</INTERPOL_TYPE></DEFAULT>"
                  L"<CONTROLPOINT><POSITION X=\"-20\" Y=\"0\" Z=\"-20\"/></CONTROLPOINT>"
                  L"<CONTROLPOINT><POSITION X=\"0\" Y=\"0\" Z=\"10\"/></CONTROLPOINT>"
                  L"<CONTROLPOINT><POSITION X=\"30\" Y=\"0\" Z=\"20\"/></CONTROLPOINT></SPLINE>");
        // Seeding comes last, so whatever the setup above may have drawn cannot shift the
        // sequence. ListedInstancesCopyNameAndPlaceTheirSource counts its draws from this seed.
        crt::srand(1);
    }
    void TearDown() override {
        // Must happen before the members are destroyed, or the static setting would point at a
        // dead m_splines.
        ObjektManager::setSplineManager(nullptr);
        // Members are destroyed in reverse order, m_graph before m_manager. Clearing here drops
        // the objects while the graph they were put in still exists.
        m_manager.clear();
        WorldTest::TearDown();
    }
    void addSpline(const std::wstring& text) {
        XMLNode node = testsupport::parse(text);
        auto* spline = new Spline(node);
        m_splines.addSpline(spline);
        // Gives up the reference that came with new; from here on the spline lives by what
        // m_splines holds.
        spline->release();
    }
    // Loads a file of three sources (A scaled, B turned, C kept out of the
    // scene graph) and the given entries; the instances made, in order.
    std::vector<WorldObjekt*> load(const std::wstring& entries) {
        // The sources must stay the first three objects of the file, since the return below skips
        // exactly three. A sits at (1, 2, 3) with scale (3, 1, 1), B has a yaw of 30 degrees; the
        // tests' expected numbers are built on these values.
        XMLNode top = testsupport::parse(
            L"<OBJEKTE><OBJEKT NAME=\"A\" TYPE=\"MESH\"><BASE_DATA><POSITION X=\"1\" Y=\"2\" Z=\"3\"/>"
            L"<SCALE X=\"3\" Y=\"1\" Z=\"1\"/></BASE_DATA></OBJEKT>"
            L"<OBJEKT NAME=\"B\" TYPE=\"MESH\"><BASE_DATA><ROTATION YAW=\"30\"/></BASE_DATA></OBJEKT>"
            L"<OBJEKT NAME=\"C\" TYPE=\"MESH\"><BASE_DATA INSERT_IN_SCENEGRAPH=\"0\"/></OBJEKT>" +
            entries + L"</OBJEKTE>");
        std::vector<WorldObjekt*> all = m_manager.loadFile(top);
        // Skips A, B and C. The minimum keeps the start iterator within the vector: were only two
        // objects loaded, it would equal end() and the result would be empty.
        return std::vector<WorldObjekt*>(all.begin() + std::min<ptrdiff_t>(3, ptrdiff_t(all.size())), all.end());
    }
    static Placed placed(WorldObjekt* o) {
        Placed p{};
        const std::wstring& name = o->getName();
        // When the marker is absent, find gives npos and substr returns the full name, so an
        // ordinary object such as "Wald" is its own source.
        p.source = name.substr(0, name.find(L"_INSTANZ_"));
        for (int k = 0; k < 3; ++k) {
            // Indexing from the address of x works because x, y and z lie one after the other as
            // floats.
            p.p[k] = (&o->getPosition().x)[k];
            p.s[k] = (&o->getScale().x)[k];
        }
        for (int k = 0; k < 4; ++k)
            p.q[k] = (&o->getRotation().x)[k];
        return p;
    }
    // Compares with a golden table; on a mismatch prints the table as it is.
    static void expectGolden(const std::vector<WorldObjekt*>& got, const std::vector<Placed>& want) {
        // A wrong number of instances counts as a mismatch at once, which also keeps want[i] below
        // from being read past its end.
        bool same = got.size() == want.size();
        for (size_t i = 0; same && i < got.size(); ++i) {
            const Placed g = placed(got[i]);
            same = g.source == want[i].source;
            for (int k = 0; k < 3 && same; ++k)
                same = std::fabs(g.p[k] - want[i].p[k]) < 2e-3f && std::fabs(g.s[k] - want[i].s[k]) < 2e-4f;
            // Quaternions are compared component by component, with their sign. q and -q turn an
            // object alike but would not match here, so a table row must keep the sign that was
            // printed.
            for (int k = 0; k < 4 && same; ++k)
                same = std::fabs(g.q[k] - want[i].q[k]) < 2e-4f;
        }
        if (same)
            return;
        // ADD_FAILURE marks the test as failed without leaving it, so the table below is still
        // printed.
        ADD_FAILURE() << "the transforms differ from the golden table; they are:";
        for (WorldObjekt* o : got) {
            const Placed g = placed(o);
            // Each row is printed as a C++ initialiser with the same layout as the tables in the
            // tests. Four decimals for positions and five for the rest round far below the
            // tolerances of 2e-3 and 2e-4 used above.
            std::printf("        {L\"%ls\", {%.4ff, %.4ff, %.4ff}, {%.5ff, %.5ff, %.5ff}, {%.5ff, %.5ff, %.5ff, %.5ff}},\n",
                        g.source.c_str(), double(g.p[0]), double(g.p[1]), double(g.p[2]), double(g.s[0]),
                        double(g.s[1]), double(g.s[2]), double(g.q[0]), double(g.q[1]), double(g.q[2]), double(g.q[3]));
        }
    }
    ObjektManager m_manager;
    WorldSceneGraph m_graph;
    SplineManager m_splines;
};

// Weights 3 and 1 add up to 4, so the cumulative shares are 0.75 for A and 1 for B.
const wchar_t* const kSourcesAB = L"<SRC_OBJECT NAME=\"A\" PROP=\"3\"/><SRC_OBJECT NAME=\"B\" PROP=\"1\"/>";

} // namespace

// The first two cases sit on either side of A's share: 24575 / 32767 is just under 0.75 and picks
// A, 24576 / 32767 is just over and picks B. With both weights zero even draw 0 goes to the last
// source. An unknown name is passed over, and a source without PROP can still be picked.
TEST_F(Arrangement, SourcesArePickedByCumulativeWeight) {
    const struct {
        const wchar_t* sources;
        uint32_t draw;
        const wchar_t* picked;
    } cases[] = {
        {kSourcesAB, 24575, L"A"},
        {kSourcesAB, 24576, L"B"},
        {L"<SRC_OBJECT NAME=\"A\" PROP=\"0\"/><SRC_OBJECT NAME=\"B\" PROP=\"0\"/>", 0, L"B"}, // no comparable value
        {L"<SRC_OBJECT NAME=\"Niemand\" PROP=\"9\"/><SRC_OBJECT NAME=\"B\"/>", 32767, L"B"},
    };
    for (const auto& c : cases) {
        // Puts the generator where its next draw yields c.draw. It has to come right before
        // load(), because the one listed instance takes that draw for its source.
        crt::setRandState(worldtest::stateBeforeDraw(c.draw));
        const std::vector<WorldObjekt*> made =
            load(std::wstring(L"<OBJEKT_ANORDNUNG>") + c.sources + L"<INSTANZEN><INSTANZ/></INSTANZEN></OBJEKT_ANORDNUNG>");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(placed(made[0]).source, c.picked) << c.draw;
        // The next pass loads A, B and C under the same names, so the manager is emptied first and
        // the terrain put back. Nothing reads made after this point.
        m_manager.clear();
        worldtest::addPlaneTerrain(m_manager, L"Ebene");
    }
}

TEST_F(Arrangement, AnEntryWithoutUsableSourcesReadsNothingAndDrawsNothing) {
    // Taken before load(), so that an unchanged state proves that neither the five random
    // instances nor the listed one took a draw. One source names an unknown object, the other has
    // no name at all; with no source left, the whole entry is skipped.
    const uint32_t before = crt::randState();
    EXPECT_TRUE(load(L"<OBJEKT_ANORDNUNG><SRC_OBJECT NAME=\"Niemand\"/><SRC_OBJECT/>"
                     L"<RANDOM ANZAHL=\"5\"/><INSTANZEN><INSTANZ/></INSTANZEN></OBJEKT_ANORDNUNG>")
                    .empty());
    EXPECT_EQ(crt::randState(), before);
}

TEST_F(Arrangement, ListedInstancesCopyNameAndPlaceTheirSource) {
    // An index outside the list is held to its ends: with two sources, 7 gives B and -3 gives A.
    // The first INSTANZEN node has no terrain, the second puts its two instances on "Ebene".
    const std::vector<WorldObjekt*> made = load(
        std::wstring(L"<OBJEKT_ANORDNUNG>") + kSourcesAB +
        L"<INSTANZEN><INSTANZ OBJEKT_OVERRIDE=\"0\"/>"
        L"<INSTANZ OBJEKT_OVERRIDE=\"7\"><SCALE X=\"2\"/></INSTANZ>"
        L"<INSTANZ OBJEKT_OVERRIDE=\"-3\" MULTIPLY_SCALES=\"1\"><SCALE X=\"2\"/><POSITION Y=\"-5\"/></INSTANZ>"
        L"<INSTANZ OBJEKT_OVERRIDE=\"1\"><ROTATION YAW=\"90\"/><ROTATION_QUAT X=\"0\" Y=\"0\" Z=\"2\" W=\"0\"/></INSTANZ>"
        L"</INSTANZEN>"
        L"<INSTANZEN HEIGHTMAP=\"Ebene\" MIN_Y=\"0\" ROTATE_XZ=\"1\">"
        L"<INSTANZ OBJEKT_OVERRIDE=\"1\"><POSITION X=\"10\" Y=\"1.5\" Z=\"20\"/><ROTATION YAW=\"45\"/></INSTANZ>"
        L"<INSTANZ OBJEKT_OVERRIDE=\"1\"><POSITION_PARAM X=\"0.1\" Y=\"0.2\"/></INSTANZ>"
        L"</INSTANZEN></OBJEKT_ANORDNUNG>");
    ASSERT_EQ(made.size(), 6u);
    // One draw each, even where the index is given.
    EXPECT_EQ(crt::randState(), [] {
        // Starts at 1 because SetUp seeded with 1. The model steps six times, once for each listed
        // instance, and must end in the generator's state.
        worldtest::DealModel m{1};
        for (int i = 0; i < 6; ++i)
            m.next();
        return m.state;
    }());
    WorldObjekt* a = m_manager.getObjekt(L"A");
    // The number in the name is the instance's own id, which keeps several instances of one source
    // apart in the manager.
    EXPECT_EQ(made[0]->getName(), L"A_INSTANZ_" + std::to_wstring(made[0]->getId()));
    // The entry gives no position or scale, so those of A stand: (1, 2, 3) and (3, 1, 1).
    EXPECT_EQ(made[0]->getPosition(), a->getPosition());
    EXPECT_EQ(made[0]->getScale(), a->getScale());
    EXPECT_EQ(made[0]->getInstanceSource(), a);
    EXPECT_NE(made[0]->getSceneGraph(), nullptr);
    EXPECT_EQ(placed(made[1]).source, L"B");
    // Without MULTIPLY_SCALES the entry's scale is taken as it is; the axes left out are 1.
    EXPECT_EQ(made[1]->getScale(), D3DXVECTOR3(2, 1, 1));
    EXPECT_EQ(placed(made[2]).source, L"A");
    // MULTIPLY_SCALES works on the source's scale: 3 x 2 = 6 along x, and 1 on the other axes.
    EXPECT_EQ(made[2]->getScale(), D3DXVECTOR3(6, 1, 1));
    // Only Y was given, so X and Z still come from A: (1, 2, 3) becomes (1, -5, 3).
    EXPECT_EQ(made[2]->getPosition(), D3DXVECTOR3(1, -5, 3));
    // The quaternion wins over the angles, normalised.
    EXPECT_NEAR(made[3]->getRotation().z, 1.0f, 1e-6);
    // With a terrain: 1.5 above it, tilted onto it (the tilt wins, the yaw turns after it).
    EXPECT_NEAR(made[4]->getPosition().y, PlaneTerrain::heightAt(10, 20) + 1.5f, 1e-5);
    // Turns the y axis by the instance's rotation, which gives the direction its top points in. On
    // untilted ground this would be (0, 1, 0) whatever the yaw.
    auto up = [](WorldObjekt* o) {
        D3DXVECTOR3 y(0, 1, 0), turned;
        D3DXMATRIX r;
        D3DXMatrixRotationQuaternion(&r, &o->getRotation());
        D3DXVec3TransformNormal(&turned, &y, &r);
        return turned;
    };
    const D3DXVECTOR3 n = PlaneTerrain::normal(), up4 = up(made[4]), up5 = up(made[5]);
    // Only y is compared for made[4], because its yaw of 45 degrees, applied after the tilt,
    // swings x and z of the normal around the y axis and leaves y alone. made[5] gives no yaw, so
    // its whole direction must match.
    EXPECT_NEAR(up4.y, n.y, 1e-5);
    EXPECT_NEAR(D3DXVec3Dot(&up5, &n), 1.0f, 1e-5);
    // A terrain point, raised to MIN_Y.
    const D3DXVECTOR3 p = PlaneTerrain::pointAt(0.1f, 0.2f);
    EXPECT_EQ(made[5]->getPosition(), D3DXVECTOR3(p.x, 0.0f, p.z));
    // Guards the test itself: if the terrain were not below 0 here, the height of 0 above would
    // say nothing about MIN_Y.
    EXPECT_LT(p.y, 0.0f);
}

TEST_F(Arrangement, InstancesJoinTheSceneGraphOnlyWhereTheirSourceIs) {
    const std::vector<WorldObjekt*> made =
        load(L"<OBJEKT_ANORDNUNG><SRC_OBJECT NAME=\"A\"/><SRC_OBJECT NAME=\"C\"/>"
             L"<INSTANZEN><INSTANZ OBJEKT_OVERRIDE=\"0\"/><INSTANZ OBJEKT_OVERRIDE=\"1\"/></INSTANZEN></OBJEKT_ANORDNUNG>");
    ASSERT_EQ(made.size(), 2u);
    // A is in the scene graph, C was loaded with INSERT_IN_SCENEGRAPH="0", and each instance
    // follows its own source.
    EXPECT_NE(made[0]->getSceneGraph(), nullptr);
    EXPECT_EQ(made[1]->getSceneGraph(), nullptr);
    // Staying out of the scene graph does not keep an instance out of the manager; it is still
    // found by name.
    EXPECT_EQ(m_manager.getObjekt(made[1]->getName()), made[1]);
}

// A source that cannot be copied (a forest) ends its node; the next node still runs.
TEST_F(Arrangement, ASourceThatCannotBeCopiedEndsItsNode) {
    // The tests that load an object of TYPE "TREE" from a file register the object kinds first, so
    // this has to precede load().
    registerWorldObjektKinds();
    const std::vector<WorldObjekt*> made = load(
        L"<OBJEKT NAME=\"Wald\" TYPE=\"TREE\"/>"
        L"<OBJEKT_ANORDNUNG><SRC_OBJECT NAME=\"A\"/><SRC_OBJECT NAME=\"Wald\"/>"
        L"<INSTANZEN><INSTANZ OBJEKT_OVERRIDE=\"0\"/><INSTANZ OBJEKT_OVERRIDE=\"1\"/><INSTANZ OBJEKT_OVERRIDE=\"0\"/>"
        L"</INSTANZEN><INSTANZEN><INSTANZ OBJEKT_OVERRIDE=\"0\"/></INSTANZEN></OBJEKT_ANORDNUNG>");
    // The forest is the fourth object of the file; then one instance of each node.
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->getName(), L"Wald");
    EXPECT_EQ(placed(made[1]).source, L"A");
    EXPECT_EQ(placed(made[2]).source, L"A");
}

// "RANDOM": ten draws an instance (position, scale, rotation, source) and
// one more for the symmetric scale, each max + r / 32767 x (min - max).
TEST_F(Arrangement, RandomInstancesFollowTheSeededGenerator) {
    // Reseeds after SetUp; the model below starts from the same 2024 and has to take its draws in
    // the same order as the loader.
    crt::srand(2024);
    const std::vector<WorldObjekt*> made = load(
        std::wstring(L"<OBJEKT_ANORDNUNG>") + kSourcesAB +
        L"<RANDOM ANZAHL=\"6\"><MINPOS X=\"-10\" Y=\"0\" Z=\"5\"/><MAXPOS X=\"10\" Y=\"2\" Z=\"25\"/>"
        L"<MINSCALE X=\"1\" Y=\"1\" Z=\"1\"/><MAXSCALE X=\"2\" Y=\"4\" Z=\"8\"/>"
        L"<MINROT YAW=\"0\" PITCH=\"-10\" ROLL=\"5\"/><MAXROT YAW=\"360\" PITCH=\"10\" ROLL=\"5\"/></RANDOM>"
        L"</OBJEKT_ANORDNUNG>");
    ASSERT_EQ(made.size(), 6u);
    worldtest::DealModel m{2024};
    // A draw of 0 gives the upper end and 32767 the lower one. For -10 to 10, a fraction of 0.25
    // gives 10 + 0.25 x (-20) = 5.
    auto range = [&](float lo, float hi) { return hi + m.fraction() * (lo - hi); };
    for (WorldObjekt* o : made) {
        D3DXVECTOR3 p, ypr;
        // One statement for each axis fixes the order of the draws; as arguments of one call they
        // could be evaluated in any order.
        p.x = range(-10, 10);
        p.y = range(0, 2);
        p.z = range(5, 25);
        // The draws for the scale of each axis are still taken when one symmetric scale replaces
        // them. Leaving them out would shift everything that follows.
        m.next(), m.next(), m.next();
        // Turned round because the scales below are written from their minimum upwards. In the
        // first golden row t is 0.49614, which gives 1 + 3t = 2.48842 for y and 1 + 7t = 4.47298
        // for z.
        const float t = 1.0f - m.fraction();
        ypr.x = range(0, 360);
        ypr.y = range(-10, 10);
        // Both ends are 5, so the result is fixed, yet a draw is used up all the same.
        ypr.z = range(5, 5);
        // The source is picked by the last of the eleven draws, after position, scale and
        // rotation.
        const bool a = m.fraction() <= 0.75;
        EXPECT_EQ(placed(o).source, a ? L"A" : L"B");
        EXPECT_EQ(o->getPosition(), p);
        EXPECT_NEAR(o->getScale().x, 1 + t, 1e-6);
        EXPECT_NEAR(o->getScale().y, 1 + 3 * t, 1e-6);
        EXPECT_NEAR(o->getScale().z, 1 + 7 * t, 1e-6);
        D3DXQUATERNION q;
        D3DXQuaternionRotationYawPitchRoll(&q, ypr.x * 0.017453292f, ypr.y * 0.017453292f, ypr.z * 0.017453292f);
        // The absolute value is taken because q and -q are the same rotation; a dot product of 1
        // or -1 both mean equal.
        EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&q, &o->getRotation())), 1.0f, 1e-5);
    }
    // Equal states mean the loader took exactly the draws modelled here, 66 for six instances, and
    // none besides.
    EXPECT_EQ(crt::randState(), m.state);
    // The same seed, the same golden layout.
    expectGolden({made[0], made[5]},
                 {{L"A", {5.9423f, 1.7228f, 23.5052f}, {1.49614f, 2.48842f, 4.47298f}, {-0.02192f, 0.52215f, -0.06444f, -0.85013f}},
                  {L"A", {8.0786f, 0.6314f, 11.1208f}, {1.26707f, 1.80120f, 2.86947f}, {0.05566f, 0.48957f, -0.01861f, -0.86999f}}});
}

TEST_F(Arrangement, ParameterInstancesFollowTheSeededGenerator) {
    // The first node filters its points by distance on the terrain, the second accepts everything
    // and has no terrain. Both draw from this one seed, so changing the first node also moves the
    // instances of the second.
    crt::srand(77);
    const std::vector<WorldObjekt*> made = load(
        std::wstring(L"<OBJEKT_ANORDNUNG>") + kSourcesAB +
        L"<PARAMETER ANZAHL=\"4\" HEIGHTMAP=\"Ebene\" ROTATE_XZ=\"1\">"
        L"<PARAMETER TYPE=\"DIST\" CENTER=\"0.3 0.6\" FALLOFF=\"0.2 0.2\" VALUE=\"1 0\"/>"
        L"<MINSCALE X=\"0.5\" Y=\"0.5\" Z=\"0.5\"/><MAXSCALE X=\"1\" Y=\"2\" Z=\"1\"/>"
        L"<MINROT YAW=\"0\"/><MAXROT YAW=\"90\"/></PARAMETER>"
        L"<PARAMETER ANZAHL=\"2\" SCALE_SYMETRIC=\"0\" MIN_Y=\"0.5\"><PARAMETER TYPE=\"STATIC\" VALUE=\"1\"/>"
        L"<MINROT PITCH=\"-20\"/><MAXROT PITCH=\"20\"/></PARAMETER>"
        L"</OBJEKT_ANORDNUNG>");
    ASSERT_EQ(made.size(), 6u);
    for (size_t i = 0; i < 4; ++i) {
        // Maps world x and z from -50..50 back to 0..1, the units of CENTER and FALLOFF. The first
        // golden row, x = -27.5109 and z = 27.2149, becomes (0.2249, 0.7721), about 0.188 from the
        // centre and so inside the radius of 0.2.
        const D3DXVECTOR2 uv((made[i]->getPosition().x + 50) / 100, (made[i]->getPosition().z + 50) / 100);
        EXPECT_LE(std::hypot(uv.x - 0.3f, uv.y - 0.6f), 0.2001f);
        EXPECT_NEAR(made[i]->getPosition().y, PlaneTerrain::heightAt(made[i]->getPosition().x, made[i]->getPosition().z), 1e-4);
    }
    // Without a terrain: in the unit square, raised to MIN_Y.
    for (size_t i = 4; i < 6; ++i) {
        EXPECT_EQ(made[i]->getPosition().y, 0.5f);
        EXPECT_LE(made[i]->getPosition().x, 1.0f);
    }
    // In the first four rows one fraction drives all axes: x = 0.76754 lies 0.53508 of the way
    // from 0.5 to 1, and the same part of 0.5 to 2 gives y = 1.30262. The last two rows have no
    // scale range and stay at 1.
    expectGolden(made,
                 {{L"A", {-27.5109f, -1.3903f, 27.2149f}, {0.76754f, 1.30262f, 0.76754f}, {0.00256f, 0.48706f, 0.05558f, 0.87159f}},
                  {L"A", {-31.3074f, -3.4165f, -5.7146f}, {0.73994f, 1.21981f, 0.73994f}, {0.00917f, 0.58758f, 0.05488f, 0.80725f}},
                  {L"A", {-14.8854f, -0.7138f, 15.4958f}, {0.60121f, 0.80364f, 0.60121f}, {0.00019f, 0.44961f, 0.05564f, 0.89149f}},
                  {L"A", {-29.8029f, -1.9400f, 20.8060f}, {0.55452f, 0.66356f, 0.55452f}, {-0.00786f, 0.31584f, 0.05508f, 0.94718f}},
                  {L"A", {0.6412f, 0.5000f, 0.4198f}, {1.00000f, 1.00000f, 1.00000f}, {0.13418f, 0.00000f, 0.00000f, 0.99096f}},
                  {L"B", {0.7804f, 0.5000f, 0.2764f}, {1.00000f, 1.00000f, 1.00000f}, {-0.08657f, 0.00000f, 0.00000f, 0.99625f}}});
}

TEST_F(Arrangement, SplineInstancesAreSpacedAlongTheSpline) {
    // On the line of length 100 the step is length over count: 100 / 4 = 25. MIN_DIST raises a
    // step of 10 to 30, so only four of ten fit; MAX_DIST cuts 33.3 down to 10. A start at 90 runs
    // on past the end to 115, which wraps to 15. No count, a negative one or an unknown spline
    // makes nothing.
    const struct {
        const wchar_t* keys;
        std::vector<float> at;
    } cases[] = {
        {L"ANZAHL=\"4\" USE_EXACT_DISTANCE=\"0\"", {0, 25, 50, 75}},
        {L"ANZAHL=\"10\" MIN_DIST=\"30\" USE_EXACT_DISTANCE=\"0\"", {0, 30, 60, 90}},
        {L"ANZAHL=\"3\" MAX_DIST=\"10\" USE_EXACT_DISTANCE=\"0\"", {0, 10, 20}},
        {L"ANZAHL=\"4\" START_POS=\"90\" USE_EXACT_DISTANCE=\"0\"", {90, 15, 40, 65}},
        {L"ANZAHL=\"4\"", {0, 25, 50, 75}},
        {L"ANZAHL=\"0\"", {}},
        {L"ANZAHL=\"-3\"", {}},
        {L"ANZAHL=\"4\" SPLINE_NAME=\"Niemand\"", {}},
    };
    for (const auto& c : cases) {
        const uint32_t before = crt::randState();
        std::wstring keys = c.keys;
        // Only the case with the unknown spline brings its own name; the others get the straight
        // one. Adding it always would give that case the attribute twice.
        if (keys.find(L"SPLINE_NAME") == std::wstring::npos)
            keys += L" SPLINE_NAME=\"Gerade\"";
        const std::vector<WorldObjekt*> made =
            load(L"<OBJEKT_ANORDNUNG><SRC_OBJECT NAME=\"B\"/><SPLINE " + keys + L"/></OBJEKT_ANORDNUNG>");
        ASSERT_EQ(made.size(), c.at.size()) << c.keys;
        // Half a unit is allowed because the places found are not exact fractions of the length:
        // the golden rows of the next test have 0.34 and 0.68 where thirds would be 0.3333 and
        // 0.6667.
        for (size_t i = 0; i < made.size(); ++i)
            EXPECT_NEAR(made[i]->getPosition().x, c.at[i], 25.0f / 50.0f + 1e-3f) << c.keys << " " << i;
        // Draws are compared only where nothing is made, to show that such a node leaves the
        // sequence for later nodes untouched.
        if (made.empty()) {
            EXPECT_EQ(crt::randState(), before) << c.keys;
        }
        m_manager.clear();
        worldtest::addPlaneTerrain(m_manager, L"Ebene");
    }
}

TEST_F(Arrangement, SplineInstancesFollowTheSeededGenerator) {
    crt::srand(5);
    const std::vector<WorldObjekt*> made = load(
        std::wstring(L"<OBJEKT_ANORDNUNG>") + kSourcesAB +
        L"<SPLINE SPLINE_NAME=\"Bogen\" ANZAHL=\"5\" HEIGHTMAP=\"Ebene\" PLACE_ON_HEIGHTMAP=\"1\" ROTATE_Y=\"1\""
        L" ROTATION_Y_OFFSET=\"90\" ROTATE_XZ=\"1\">"
        L"<MIN_VERSCHIEBUNG DIR=\"-1\" NORM=\"0\" BINORM=\"-2\"/><MAX_VERSCHIEBUNG DIR=\"1\" NORM=\"0.5\" BINORM=\"2\"/>"
        L"<MINSCALE X=\"1\" Y=\"1\" Z=\"1\"/><MAXSCALE X=\"1.5\" Y=\"3\" Z=\"1.5\"/></SPLINE>"
        L"<SPLINE SPLINE_NAME=\"Gerade\" ANZAHL=\"3\" SCALE_SYMETRIC=\"0\">"
        L"<CHANGE_SPLINE PARAM_S_X=\"100\"/><MINROT YAW=\"0\" PITCH=\"-5\" ROLL=\"-5\"/><MAXROT YAW=\"90\" PITCH=\"5\" ROLL=\"5\"/>"
        L"</SPLINE></OBJEKT_ANORDNUNG>");
    ASSERT_EQ(made.size(), 8u);
    // Every instance of the bend stands on the terrain, up to half a unit above it.
    for (size_t i = 0; i < 5; ++i) {
        // The height is measured at the shifted x and z, not at the point on the spline. What
        // remains above the terrain is the NORM shift, between 0 and 0.5.
        const D3DXVECTOR3& p = made[i]->getPosition();
        EXPECT_GE(p.y - PlaneTerrain::heightAt(p.x, p.z), -1e-4f);
        EXPECT_LE(p.y - PlaneTerrain::heightAt(p.x, p.z), 0.5001f);
    }
    // The rescaled line runs from 0 to 1.
    EXPECT_NEAR(made[7]->getPosition().x, 2.0f / 3.0f, 0.02f);
    expectGolden(made,
                 {{L"A", {-19.4457f, -2.9407f, -21.4809f}, {1.08080f, 1.32319f, 1.08080f}, {0.05520f, -0.94217f, 0.00701f, -0.33049f}},
                  {L"A", {-43.7460f, -6.1791f, -40.7571f}, {1.19318f, 1.77273f, 1.19318f}, {0.05520f, -0.94217f, 0.00701f, -0.33049f}},
                  {L"A", {-13.5356f, -2.0301f, -14.0107f}, {1.43359f, 2.73437f, 1.43359f}, {0.05520f, -0.94217f, 0.00701f, -0.33049f}},
                  {L"A", {-12.5059f, -0.8974f, -0.5037f}, {1.27699f, 2.10794f, 1.27699f}, {0.05520f, -0.94217f, 0.00701f, -0.33049f}},
                  {L"A", {15.0100f, 2.6986f, 21.6987f}, {1.08014f, 1.32057f, 1.08014f}, {0.05520f, -0.94217f, 0.00701f, -0.33049f}},
                  {L"A", {0.0000f, 0.0000f, 0.0000f}, {1.00000f, 1.00000f, 1.00000f}, {-0.03003f, 0.35295f, 0.00104f, 0.93516f}},
                  {L"A", {0.3400f, 0.0000f, 0.0000f}, {1.00000f, 1.00000f, 1.00000f}, {-0.00596f, 0.33288f, -0.04083f, 0.94207f}},
                  {L"A", {0.6800f, 0.0000f, 0.0000f}, {1.00000f, 1.00000f, 1.00000f}, {-0.03145f, 0.45657f, 0.02556f, 0.88876f}}});
}

TEST_F(Arrangement, TreeInstancesStandAtPlantedTrees) {
    registerWorldObjektKinds();
    // Both pictures have to exist before the forest is loaded, since a tree type without its
    // picture is left out and the type indices would move.
    worldtest::namedTexture(L"Test_Baum_A");
    worldtest::namedTexture(L"Test_Baum_B");
    crt::srand(9);
    // A maximum of 9 on the grid gives three by three trees. Only the first type has a size of its
    // own, with height 1.5, which makes its trees recognisable in the scales below. Three types
    // face two sources, so the third type needs a rule.
    const std::wstring forest =
        L"<OBJEKT NAME=\"Wald\" TYPE=\"TREE\"><TREE_DATA TERRAINNAME=\"Ebene\" MAXANZAHL=\"9\">"
        L"<BAUM_TYP TEXTUR=\"Test_Baum_A\"><MIN_SIZE X=\"1\" Y=\"1.5\" Z=\"1\"/><MAX_SIZE X=\"1\" Y=\"1.5\" Z=\"1\"/></BAUM_TYP>"
        L"<BAUM_TYP TEXTUR=\"Test_Baum_B\"/><BAUM_TYP TEXTUR=\"Test_Baum_B\"/></TREE_DATA></OBJEKT>";
    const std::vector<WorldObjekt*> made = load(
        forest + L"<OBJEKT_ANORDNUNG><SRC_OBJECT NAME=\"A\"/><SRC_OBJECT NAME=\"B\"/>"
                 L"<TREE BAUMOBJEKT=\"Wald\" RANDOM_INSTANCE=\"1\" RANDOM_TREE=\"0\" SCALE_FAKTOR=\"0.5\"/>"
                 L"<TREE BAUMOBJEKT=\"Wald\" ANZAHL=\"20\"/>"
                 L"<TREE BAUMOBJEKT=\"Wald\" ANZAHL=\"4\"/>"
                 L"<TREE BAUMOBJEKT=\"Wald\" ANZAHL=\"0\"/><TREE BAUMOBJEKT=\"Wald\" ANZAHL=\"-5\"/>"
                 L"<TREE BAUMOBJEKT=\"A\"/></OBJEKT_ANORDNUNG>");
    auto* wald = dynamic_cast<BaumObjekt*>(m_manager.getObjekt(L"Wald"));
    ASSERT_NE(wald, nullptr);
    // The forest itself, nine trees without a count, nine for a count of 20 because there are no
    // more trees, then four. The counts 0 and -5 add nothing, nor does A, which is not a forest.
    ASSERT_EQ(made.size(), 1u + 9u + 9u + 4u);
    const std::vector<BaumInstanz> records = wald->collectTrees();
    // Without a count: every tree in record order; the type index picks the source.
    for (size_t i = 0; i < 9; ++i) {
        WorldObjekt* o = made[1 + i];
        EXPECT_EQ(o->getPosition(), records[i].position());
        // The type index is kept as a float in w. Type 0 takes A, type 1 takes B, and type 2, past
        // the end of the sources, takes B as well.
        EXPECT_EQ(placed(o).source, records[i].sizeType.w < 0.5f ? L"A" : L"B");
        if (records[i].sizeType.w == 0.0f) {
            // Three factors meet here: A's scale (3, 1, 1), the tree's size (1, 1.5, 1) and
            // SCALE_FAKTOR 0.5, giving (1.5, 0.75, 0.5).
            EXPECT_EQ(o->getScale(), D3DXVECTOR3(3 * 0.5f, 1.5f * 0.5f, 0.5f));
        }
        EXPECT_TRUE(o->isGenerated());
        EXPECT_EQ(o->getGeneratorName(), L"Wald");
        D3DXQUATERNION yaw;
        // The tree's rotation is kept in degrees and replaces that of the source; B's own 30
        // degrees do not show.
        D3DXQuaternionRotationYawPitchRoll(&yaw, records[i].positionRotation.w * 0.017453292f, 0, 0);
        EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&yaw, &o->getRotation())), 1.0f, 1e-5);
    }
    // A count: random trees, none twice.
    for (size_t first : {size_t(10), size_t(19)}) {
        // No two grid trees share x and z, so a tree used twice would make the set smaller than
        // the number of instances.
        std::set<std::pair<float, float>> at;
        const size_t n = first == 10 ? 9 : 4;
        for (size_t i = first; i < first + n; ++i)
            at.insert({made[i]->getPosition().x, made[i]->getPosition().z});
        EXPECT_EQ(at.size(), n);
    }
    // The second row is B standing at a tree of height 1.5, which only the first type has. With a
    // count the source is thus not tied to the tree's type, as it was with RANDOM_TREE="0".
    expectGolden({made.begin() + 19, made.end()},
                 {{L"B", {16.6667f, -0.8333f, -50.0000f}, {1.00000f, 1.00000f, 1.00000f}, {0.00000f, 0.24187f, 0.00000f, -0.97031f}},
                  {L"B", {-50.0000f, -5.8333f, -16.6667f}, {1.00000f, 1.50000f, 1.00000f}, {0.00000f, 0.98141f, 0.00000f, -0.19195f}},
                  {L"B", {-16.6667f, -2.5000f, -16.6667f}, {1.00000f, 1.00000f, 1.00000f}, {0.00000f, 0.41775f, 0.00000f, 0.90856f}},
                  {L"A", {-16.6667f, -4.1667f, -50.0000f}, {3.00000f, 1.50000f, 1.00000f}, {0.00000f, 0.98608f, 0.00000f, 0.16629f}}});
}

// Placement by rejection gives up; a negative count places nothing and draws nothing.
TEST_F(Arrangement, RejectionIsBoundedAndNegativeCountsPlaceNothing) {
    const uint32_t before = crt::randState();
    EXPECT_TRUE(load(std::wstring(L"<OBJEKT_ANORDNUNG>") + kSourcesAB +
                     L"<RANDOM ANZAHL=\"-2\"/><PARAMETER ANZAHL=\"-1\"><PARAMETER TYPE=\"STATIC\" VALUE=\"1\"/></PARAMETER>"
                     L"<SPLINE SPLINE_NAME=\"Gerade\" ANZAHL=\"-4\"/></OBJEKT_ANORDNUNG>")
                    .empty());
    EXPECT_EQ(crt::randState(), before);
    // The terrain is not put back this time, because the nodes below name none.
    m_manager.clear();
    const std::vector<WorldObjekt*> made = load(
        std::wstring(L"<OBJEKT_ANORDNUNG>") + kSourcesAB +
        L"<PARAMETER ANZAHL=\"3\"><PARAMETER TYPE=\"STATIC\" VALUE=\"0.2\"/></PARAMETER>"
        L"<PARAMETER ANZAHL=\"2\"><PARAMETER TYPE=\"STATIC\" VALUE=\"0.5\"/></PARAMETER></OBJEKT_ANORDNUNG>");
    // The first node never places and stops; the second accepts at exactly one half.
    EXPECT_EQ(made.size(), 2u);
}
