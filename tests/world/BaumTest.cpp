// Forests: tree types and their shares, trees planted on a grid or at random
// (with a parameter filter and its bounded search) as the deal generator
// draws them, their grouping, the shared billboard geometry and the batched
// draw of up to 75 trees a call.

#include "platform/crt/Random.h"
#include "render3d/camera/LookAtCamera.h"
#include "tests/world/WorldDoubles.h"
#include "world/OstrelObjekt/BaumObjekt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Ostrel;
using worldtest::PlaneTerrain;

namespace {

// Records what a forest hands its effect and draws.
class BaumRecorder : public BaumDrawTarget {
public:
    // What was known at one draw call: trees is the length of the vector array set last before it.
    struct Draw {
        uint32_t trees, vertices, primitives;
    };
    void setMatrix(const char*, const D3DXMATRIX&, bool) override {}
    void setValue(const char*, const void*, uint32_t) override {}
    void setVectorArray(const char* name, const D3DXVECTOR4* vectors, uint32_t count) override {
        // The w of each entry in g_Scales is the tree's type index; the other arrays only leave
        // their length behind.
        if (std::string(name) == "g_Scales")
            for (uint32_t i = 0; i < count; ++i)
                types.push_back(vectors[i].w);
        // Each array overwrites the count, so drawList() reports the batch correctly only if the
        // arrays of that batch are set before the draw and are equally long.
        lastCount = count;
    }
    void setFloat(const char*, float) override {}
    void setBool(const char*, bool) override {}
    // Keeps the bare pointer for comparison and takes no reference, so the textures must outlive
    // the recorder's use.
    void setTexture(const char* name, Texture2D* texture) override { textures.emplace_back(name, texture); }
    void commit() override {}
    void bindGeometry(IDirect3DVertexDeclaration9*, IDirect3DVertexBuffer9*, uint32_t, IDirect3DIndexBuffer9*) override {}
    void drawList(uint32_t vertexCount, uint32_t primitives) override {
        draws.push_back({lastCount, vertexCount, primitives});
    }
    // The lists are not emptied between calls to renderTo(), so a recorder used twice holds the
    // draws of both.
    std::vector<Draw> draws;
    std::vector<float> types;
    std::vector<std::pair<std::string, Texture2D*>> textures;
    uint32_t lastCount = 0;
};

// Provides two pictures, the plane terrain and the generator at seed 1. plant() builds a forest
// from text and leaves it ready to draw, and positionsOf() makes the trees of two forests or two
// moments comparable.
class Forest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        worldtest::namedTexture(L"Test_Baum_A");
        worldtest::namedTexture(L"Test_Baum_B");
        worldtest::addPlaneTerrain(m_manager, L"Ebene");
        crt::srand(1);
    }
    // A forest from the inner text of its TREE_DATA, created (trees planted, geometry built).
    BaumObjekt* plant(const std::wstring& treeData, const std::wstring& attributes = L"TERRAINNAME=\"Ebene\"") {
        // The running number gives each forest its own name, so a test can plant several in one
        // manager.
        XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"Wald" + std::to_wstring(m_forests++) +
                                          L"\" TYPE=\"TREE\"><TREE_DATA " + attributes + L">" + treeData +
                                          L"</TREE_DATA></OBJEKT>");
        auto* forest = new BaumObjekt(node, &m_manager);
        m_manager.addObjekt(forest, true);
        // plant() takes the forest through construction, registration and creation, so a test that
        // needs certain trees must seed before calling it.
        forest->create(0);
        return forest;
    }
    ObjektManager m_manager;
    int m_forests = 0;
};

const wchar_t* const kOneType = L"<BAUM_TYP TEXTUR=\"Test_Baum_A\"/>";

std::vector<D3DXVECTOR3> positionsOf(const BaumObjekt& forest) {
    std::vector<D3DXVECTOR3> out;
    for (const BaumInstanz& t : forest.collectTrees())
        out.push_back(t.position());
    // Sorted by x and then z, because the order in which collectTrees() walks the forest is not
    // the order of planting.
    std::sort(out.begin(), out.end(), [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        return a.x != b.x ? a.x < b.x : a.z < b.z;
    });
    return out;
}

} // namespace

TEST_F(Forest, AGridOfTenPlantsNineTreesAtThirdsAndNeverTheFarEdges) {
    // The side of the grid is the whole part of the square root of 10, which is 3, so nine trees
    // stand there and the tenth is dropped. They sit at 0, 1/3 and 2/3 of the terrain, that is at
    // -50, -16.67 and 16.67.
    BaumObjekt* forest = plant(kOneType, L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"10\"");
    std::vector<D3DXVECTOR3> want;
    // x runs in the outer loop and z in the inner one, the same order in which positionsOf()
    // sorts.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            want.push_back(PlaneTerrain::pointAt(float(a) / 3.0f, float(b) / 3.0f));
    const std::vector<D3DXVECTOR3> got = positionsOf(*forest);
    ASSERT_EQ(got.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4);
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4);
        EXPECT_NEAR(got[i].z, want[i].z, 1e-4);
    }
    EXPECT_TRUE(forest->isCreated());
    EXPECT_TRUE(forest->isGeometryValid());
}

// Every random value of a tree is a draw of the deal generator, in the order
// position (u, v), type, rotation, size, wind: a model of the generator gives the same trees.
TEST_F(Forest, RandomTreesFollowTheSeededGeneratorDrawForDraw) {
    // Both the generator and the model start at 4242; the seed has to be set before plant(), which
    // takes all the draws.
    crt::srand(4242);
    BaumObjekt* forest = plant(L"<BAUM_TYP TEXTUR=\"Test_Baum_A\" PROP=\"3\"><MIN_SIZE X=\"1\" Y=\"2\" Z=\"1\"/>"
                               L"<MAX_SIZE X=\"2\" Y=\"6\" Z=\"3\"/><ROTATION MIN=\"10\" MAX=\"50\"/>"
                               L"<WIND_MAX X=\"3\" Y=\"5\" PHASE=\"1\" AMPLITUDE=\"0.5\"/></BAUM_TYP>"
                               L"<BAUM_TYP TEXTUR=\"Test_Baum_B\" PROP=\"1\"/>",
                               L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"40\" RANDOM=\"1\"");
    worldtest::DealModel model{4242};
    struct Want {
        D3DXVECTOR3 position;
        float rotation, type;
        D3DXVECTOR3 size;
        D3DXVECTOR4 wind;
    };
    std::vector<Want> want;
    // All forty positions are drawn first, and only then the other values tree by tree. Merging
    // the two loops would hand the draws to the wrong values.
    for (int i = 0; i < 40; ++i) {
        const float u = model.fraction(), v = model.fraction();
        want.push_back({PlaneTerrain::pointAt(u, v), 0, 0, {}, {}});
    }
    for (Want& w : want) {
        // Weights 3 and 1 put the first type's share at 3 / 4.
        const bool first = model.fraction() <= 0.75f;
        // The three values are drawn from left to right: rotation, size, wind. Size and wind are
        // turned round because they are written from their minimum upwards below.
        const float f = model.fraction(), s = 1.0f - model.fraction(), k = 1.0f - model.fraction();
        w.type = first ? 0.0f : 1.0f;
        // Runs from the maximum down: a fraction of 0.25 gives 50 + 0.25 x (-40) = 40 degrees. The
        // second type has no ROTATION and uses the full circle.
        w.rotation = first ? 50.0f + f * (10.0f - 50.0f) : 360.0f + f * (0.0f - 360.0f);
        // One fraction serves all three axes, so a tree keeps its proportions within the range: s
        // = 0.5 gives (1.5, 4, 2). The second type always has size 1, though its draw is still
        // taken.
        w.size = first ? D3DXVECTOR3(1 + s * 1, 2 + s * 4, 1 + s * 2) : D3DXVECTOR3(1, 1, 1);
        // The components are X, Y, PHASE and AMPLITUDE. The low end is what applies when a type
        // gives no wind at all, as the second one does.
        const D3DXVECTOR4 low(1, 1, 0, 0.1f), high(3, 5, 1, 0.5f);
        w.wind = first ? low + k * (high - low) : low;
    }
    const std::vector<BaumInstanz> got = forest->collectTrees();
    ASSERT_EQ(got.size(), 40u);
    std::set<int> seen;
    for (const BaumInstanz& t : got) {
        // Trees are looked up by their place, since they come back in a different order than the
        // model made them.
        auto match = std::find_if(want.begin(), want.end(), [&](const Want& w) {
            return std::fabs(w.position.x - t.positionRotation.x) < 1e-4f &&
                   std::fabs(w.position.z - t.positionRotation.z) < 1e-4f;
        });
        ASSERT_NE(match, want.end());
        // Remembers which modelled tree was hit; forty different ones at the end show that no two
        // trees matched the same entry.
        seen.insert(int(match - want.begin()));
        EXPECT_NEAR(t.positionRotation.y, match->position.y, 1e-4);
        EXPECT_NEAR(t.positionRotation.w, match->rotation, 1e-3);
        EXPECT_EQ(t.sizeType.w, match->type);
        EXPECT_NEAR(t.sizeType.x, match->size.x, 1e-5);
        EXPECT_NEAR(t.sizeType.y, match->size.y, 1e-5);
        EXPECT_NEAR(t.sizeType.z, match->size.z, 1e-5);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR((&t.wind.x)[c], (&match->wind.x)[c], 1e-5);
    }
    EXPECT_EQ(seen.size(), 40u);
    // Six draws for each of the forty trees, 240 in all, and not one more.
    EXPECT_EQ(crt::randState(), model.state);
}

TEST_F(Forest, CumulativeSharesPickTheFirstTypeUpToItsShareAndTheSecondAbove) {
    BaumObjekt* forest = plant(L"<BAUM_TYP TEXTUR=\"Test_Baum_A\" PROP=\"3\"/><BAUM_TYP TEXTUR=\"Test_Baum_B\" PROP=\"1\"/>"
                               L"<BAUM_TYP TEXTUR=\"Kein_Bild\" PROP=\"5\"/>");
    ASSERT_EQ(forest->getTypes().size(), 2u); // the type without its picture is left out, and its share
    // 3 / (3 + 1). If the type without a picture still counted with its 5, the share would be 3 /
    // 9.
    EXPECT_FLOAT_EQ(forest->getTypes()[0].share, 0.75f);
    EXPECT_FLOAT_EQ(forest->getTypes()[1].share, 1.0f);
    const struct {
        uint32_t draw;
        int32_t type;
    } cases[] = {{0, 0}, {24575, 0}, {24576, 1}, {32767, 1}};
    for (const auto& c : cases) {
        // Sets the generator so that the single draw in pickTreeType() is c.draw. As 0.75 x 32767
        // is 24575.25, the draws 24575 and 24576 fall on either side of the limit.
        crt::setRandState(worldtest::stateBeforeDraw(c.draw));
        const BaumTyp* picked = forest->pickTreeType();
        ASSERT_NE(picked, nullptr) << c.draw;
        EXPECT_EQ(picked->index, c.type) << c.draw;
    }
}

TEST_F(Forest, FadingKeysSetBlendAndScale) {
    // Without the key only blending is on. One value sets both switches, two values set blend and
    // scale separately.
    const struct {
        const wchar_t* attribute;
        bool blend, scale;
    } cases[] = {{L"", true, false}, {L" FADING=\"0\"", false, false}, {L" FADING=\"1\"", true, true},
                 {L" FADING=\"1 1\"", true, true}, {L" FADING=\"1 0\"", true, false}, {L" FADING=\"0 1\"", false, true}};
    for (const auto& c : cases) {
        BaumObjekt* forest = plant(kOneType, std::wstring(L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"4\"") + c.attribute);
        EXPECT_EQ(forest->getFadeBlend(), c.blend) << c.attribute;
        EXPECT_EQ(forest->getFadeScale(), c.scale) << c.attribute;
    }
}

TEST_F(Forest, NothingIsPlantedWithoutTerrainTypesOrCount) {
    const struct {
        const wchar_t* data;
        const wchar_t* attributes;
    } cases[] = {{kOneType, L"MAXANZAHL=\"50\""},
                 {kOneType, L"TERRAINNAME=\"Niemand\" MAXANZAHL=\"50\""},
                 {L"<BAUM_TYP TEXTUR=\"Kein_Bild\"/>", L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"50\""},
                 {L"<BAUM_TYP TEXTUR=\"Test_Baum_A\" PROP=\"0\"/>", L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"50\""},
                 {kOneType, L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"0\""},
                 {kOneType, L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"-7\" RANDOM=\"1\""}};
    for (const auto& c : cases) {
        // Each case takes the state anew, and it must stay the same: a forest that plants nothing
        // may not disturb what is drawn after it.
        const uint32_t before = crt::randState();
        // The cases cover no terrain name, an unknown terrain, no type with a picture, a single
        // type of weight 0, and counts of zero and below.
        BaumObjekt* forest = plant(c.data, c.attributes);
        EXPECT_EQ(forest->getTreeCount(), 0u) << c.attributes;
        EXPECT_TRUE(forest->getGroups().empty());
        EXPECT_EQ(crt::randState(), before) << c.attributes;
    }
}

// The random search with a parameter gives up after more than 100000
// rejections while it has fewer than a quarter of its trees; past a quarter
// it goes on until it has them all.
TEST_F(Forest, TheRandomSearchIsBoundedAndKeepsGoingPastAQuarter) {
    // A constant 0 refuses each point, so the forest never gets near the 25 trees that make a
    // quarter of 100.
    BaumObjekt* none = plant(std::wstring(kOneType) + L"<PARAMETER TYPE=\"STATIC\" VALUE=\"0\"/>",
                             L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"100\" RANDOM=\"1\"");
    EXPECT_EQ(none->getTreeCount(), 0u);
    // The search ends with the first rejection beyond 100000, hence the odd one.
    EXPECT_EQ(none->getRejections(), 100001u);
    // A disc of radius 0.0126 accepts about one point in two thousand.
    BaumObjekt* few = plant(std::wstring(kOneType) +
                                L"<PARAMETER TYPE=\"DIST\" CENTER=\"0.5 0.5\" FALLOFF=\"0.0126 0.0126\" VALUE=\"1 0\"/>",
                            L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"100\" RANDOM=\"1\"");
    EXPECT_EQ(few->getTreeCount(), 100u);
    // More rejections than the limit allows an empty forest show that the search really ran on
    // past it.
    EXPECT_GT(few->getRejections(), 100000u);
    // 0.0126 of a terrain 100 wide is a radius of 1.26 around the middle, with a little room for
    // rounding.
    for (const D3DXVECTOR3& p : positionsOf(*few))
        EXPECT_LT(std::hypot(p.x, p.z), 1.27f);
    // On a grid the parameter only thins the points out.
    BaumObjekt* half = plant(std::wstring(kOneType) +
                                 L"<PARAMETER TYPE=\"DIST\" CENTER=\"0 0\" FALLOFF=\"0.5 0.5\" VALUE=\"1 0\"/>",
                             L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"100\"");
    EXPECT_GT(half->getTreeCount(), 0u);
    EXPECT_LT(half->getTreeCount(), 100u);
}

TEST_F(Forest, GroupsHoldEveryTreeInCellsOfTheForestsBox) {
    BaumObjekt* forest = plant(L"<BAUM_TYP TEXTUR=\"Test_Baum_A\"><MIN_SIZE X=\"1\" Y=\"4\" Z=\"1\"/>"
                               L"<MAX_SIZE X=\"2\" Y=\"6\" Z=\"2\"/></BAUM_TYP>",
                               L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"1000\" RANDOM=\"1\"");
    ASSERT_EQ(forest->getTreeCount(), 1000u);
    size_t total = 0;
    // Starts from a real group's box, as an empty box could pull the union towards a point where
    // no tree stands.
    BoundingBox all = forest->getGroups().front()->box;
    for (const BaumGruppe* g : forest->getGroups()) {
        total += g->trees.size();
        all.merge(g->box);
        for (const BaumInstanz& t : g->trees)
            EXPECT_TRUE(g->box.contains(t.position()));
        // A cell is a sixteenth of the forest's extent, grown by the trees' sizes.
        EXPECT_LT(g->box.m_max.x - g->box.m_min.x, 100.0f / 16.0f + 4.5f);
    }
    EXPECT_EQ(total, 1000u);
    EXPECT_LE(forest->getGroups().size(), 256u);
    // There are at most 16 x 16 = 256 cells. With about four trees to a cell, only a few stay
    // empty by chance, so more than 200 must be in use.
    EXPECT_GT(forest->getGroups().size(), 200u);
    const BoundingBox& box = forest->getBoundingBox();
    EXPECT_EQ(box.m_min, all.m_min);
    EXPECT_EQ(box.m_max, all.m_max);
    // The forest's own transform does not move its trees.
    const std::vector<D3DXVECTOR3> before = positionsOf(*forest);
    // Trees are planted in world coordinates of the terrain; moving or scaling the forest must
    // leave both them and the box alone.
    forest->setPosition(D3DXVECTOR3(100, 5, 100));
    forest->setScale(D3DXVECTOR3(3, 3, 3));
    EXPECT_EQ(positionsOf(*forest), before);
    EXPECT_EQ(forest->getBoundingBox().m_min, all.m_min);
}

TEST_F(Forest, TreesAreDrawnInBatchesOfSeventyFive) {
    const struct {
        // 75 trees fill one batch exactly, without an empty second one; 76 start a new batch for a
        // single tree.
        uint32_t trees, slices;
        std::vector<uint32_t> batches;
    } cases[] = {{160, 2, {75, 75, 10}}, {75, 3, {75}}, {76, 1, {75, 1}}, {4, 2, {4}}};
    for (const auto& c : cases) {
        BaumObjekt* forest = plant(L"<BAUM_TYP TEXTUR=\"Test_Baum_A\"/><BAUM_TYP TEXTUR=\"Test_Baum_B\"/>",
                                   L"TERRAINNAME=\"Ebene\" RANDOM=\"1\" MAXANZAHL=\"" + std::to_wstring(c.trees) +
                                       L"\" SLICES=\"" + std::to_wstring(c.slices) + L"\"");
        std::unique_ptr<LookAtCamera> camera(
            worldtest::makeCamera(L"Oben", D3DXVECTOR3(0, 150, -150), D3DXVECTOR3(0, 0, 0)));
        camera->setNearFar(1, 1000);
        // The near and far distances are set first and the matrices brought up to date afterwards,
        // so the drawing sees the new range. A far distance of 1000 leaves the whole terrain in
        // view.
        camera->updateMatrices();
        BaumRecorder recorder;
        ASSERT_TRUE(forest->renderTo(*camera, recorder));
        ASSERT_EQ(recorder.draws.size(), c.batches.size()) << c.trees;
        for (size_t i = 0; i < c.batches.size(); ++i) {
            EXPECT_EQ(recorder.draws[i].trees, c.batches[i]);
            // Each slice of a tree is a plane of 8 vertices and 4 triangles. With 160 trees in 2
            // slices the first batch has 2 x 75 x 8 = 1200 vertices and 600 triangles, the last
            // one 160 and 80.
            EXPECT_EQ(recorder.draws[i].vertices, c.slices * c.batches[i] * 8);
            EXPECT_EQ(recorder.draws[i].primitives, c.slices * c.batches[i] * 4);
        }
        EXPECT_EQ(forest->getDrawCount(), c.trees);
        // Four texture slots: the two types' pictures, then none.
        ASSERT_EQ(recorder.textures.size(), 4u);
        EXPECT_EQ(recorder.textures[0].second, worldtest::namedTexture(L"Test_Baum_A"));
        EXPECT_EQ(recorder.textures[1].second, worldtest::namedTexture(L"Test_Baum_B"));
        EXPECT_EQ(recorder.textures[2].second, nullptr);
    }
}

TEST_F(Forest, GroupsOutOfViewOrBeyondTheFarDistanceAreLeftOut) {
    BaumObjekt* forest =
        plant(kOneType, L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"400\"");
    // Looking away: nothing drawn, and the visible box shrinks to the eye.
    std::unique_ptr<LookAtCamera> away(worldtest::makeCamera(L"Weg", D3DXVECTOR3(0, 10, -80), D3DXVECTOR3(0, 10, -200)));
    BaumRecorder recorder;
    // The result is true although nothing is drawn; it is false in the reset test below, where the
    // geometry is gone.
    ASSERT_TRUE(forest->renderTo(*away, recorder));
    EXPECT_EQ(forest->getDrawCount(), 0u);
    EXPECT_TRUE(recorder.draws.empty());
    const BoundingBox& none = forest->getVisibleBoundingBox(*away);
    EXPECT_EQ(none.m_min, D3DXVECTOR3(0, 10, -80));
    EXPECT_EQ(none.m_max, D3DXVECTOR3(0, 10, -80));
    // Looking at one corner, the far distance leaves only the near groups.
    XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"Fern\" TYPE=\"TREE\"><BASE_DATA FAR_DIST=\"1 20 30\"/>"
                                      L"<TREE_DATA TERRAINNAME=\"Ebene\" MAXANZAHL=\"400\">" +
                                      std::wstring(kOneType) + L"</TREE_DATA></OBJEKT>");
    // Built by hand because plant() has no place for BASE_DATA, which carries FAR_DIST.
    auto* far = new BaumObjekt(node, &m_manager);
    m_manager.addObjekt(far, true);
    far->create(0);
    std::unique_ptr<LookAtCamera> corner(
        worldtest::makeCamera(L"Ecke", D3DXVECTOR3(-60, 10, -60), D3DXVECTOR3(0, 0, 0)));
    corner->setNearFar(1, 1000);
    corner->updateMatrices();
    // Called before renderTo() with the same camera, so the forest is drawn by its distances to
    // this eye.
    far->calcCameraParams(*corner, nullptr);
    ASSERT_TRUE(far->renderTo(*corner, recorder));
    EXPECT_GT(far->getDrawCount(), 0u);
    EXPECT_LT(far->getDrawCount(), 100u);
    // The counterpart: the same camera and grid without FAR_DIST draw all 400 trees, so it was the
    // distance and not the view that left trees out above.
    forest->calcCameraParams(*corner, nullptr);
    ASSERT_TRUE(forest->renderTo(*corner, recorder));
    EXPECT_EQ(forest->getDrawCount(), 400u);
}

TEST_F(Forest, BillboardPlanesTurnByHalfATurnOverTheSlices) {
    std::vector<BaumVertex> vertices;
    std::vector<uint32_t> indices;
    const struct {
        uint32_t slices;
        float degrees;
    } cases[] = {{2, 90.0f}, {3, 60.0f}};
    for (const auto& c : cases) {
        // The same two vectors serve both cases; the exact sizes below show that they are filled
        // anew and not added to.
        BaumObjekt::buildGeometry(c.slices, vertices, indices);
        // Room for a full batch of 75 trees: with 2 slices, 1200 vertices and 1800 indices.
        ASSERT_EQ(vertices.size(), size_t(75) * c.slices * 8);
        ASSERT_EQ(indices.size(), size_t(75) * c.slices * 12);
        // The second plane of the first slot: its front normal turned about y.
        const float a = c.degrees * 0.017453292f;
        // A plane has 8 vertices, so number 8 is the first one of the second plane.
        const BaumVertex& v = vertices[8];
        EXPECT_NEAR(v.normal.x, std::sin(a), 1e-5);
        EXPECT_NEAR(v.normal.z, std::cos(a), 1e-5);
        // The corner lies half a width to the left and 0.01 out along the normal, both turned by
        // the angle. For 60 degrees this gives -0.25 + 0.00866 = -0.24134.
        EXPECT_NEAR(v.position.x, -0.5f * std::cos(a) + 0.01f * std::sin(a), 1e-5);
        EXPECT_EQ(v.uvSlot, D3DXVECTOR3(0, 1, 0));
        // The last slot's vertices carry its number, the indices the pattern.
        EXPECT_EQ(vertices.back().uvSlot.z, 74.0f);
        // The first vertex of the very last plane: with 2 slices, 8 x 149 = 1192.
        const uint32_t base = 8 * (75 * c.slices - 1);
        // The first six indices make the front from vertices 0 to 3, the last six the back from 4
        // to 7 with the opposite winding, so a plane shows from both sides.
        const uint32_t tail[12] = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7};
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(indices[indices.size() - 12 + size_t(k)], base + tail[k]);
    }
}

TEST_F(Forest, AfterADeviceResetTheSameTreesDrawAgain) {
    BaumObjekt* forest = plant(kOneType, L"TERRAINNAME=\"Ebene\" MAXANZAHL=\"100\" RANDOM=\"1\"");
    const std::vector<D3DXVECTOR3> before = positionsOf(*forest);
    std::unique_ptr<LookAtCamera> camera(worldtest::makeCamera(L"Oben", D3DXVECTOR3(0, 150, -150), D3DXVECTOR3(0, 0, 0)));
    BaumRecorder recorder;
    // Between the two reset calls the geometry is gone, and renderTo() has to refuse instead of
    // drawing.
    forest->onBeforeReset();
    EXPECT_FALSE(forest->isGeometryValid());
    EXPECT_FALSE(forest->renderTo(*camera, recorder));
    forest->onAfterReset();
    EXPECT_TRUE(forest->isGeometryValid());
    EXPECT_TRUE(forest->renderTo(*camera, recorder));
    // Only the geometry is built again. The trees were placed at random, so planting them anew
    // would have moved them.
    EXPECT_EQ(positionsOf(*forest), before);
    // A forest gives no copy of itself, which is why an object arrangement cannot use one as a
    // source.
    EXPECT_EQ(forest->clone(), nullptr);
}
