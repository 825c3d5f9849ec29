// The heightmap terrain on the CPU: noise against values worked out by hand
// from its formula, SIZE rounding, bilinear heights and normals on a
// hand-built 5 x 5 grid, smoothing and flattening on tiny grids, every
// parameter kind, the patch tree's triangles (counts, winding, every inner
// edge shared by exactly two triangles), the object's keys and what broken
// data does (no division by zero, no NaN, no endless loop).

#include "core/Spline.h"
#include "core/data/XMLNode.h"
#include "graphics2d/Texture.h"
#include "render3d/camera/LookAtCamera.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/EngineStart.h"
#include "tests/support/Image.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/XmlText.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/terrain/Parameter.h"
#include "world/terrain/TerrainNoise.h"
#include "world/terrain/TerrainPatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace Ostrel;

namespace {

struct TerrainReleaser {
    void operator()(HeightMapObjekt* o) const { o->release(); }
};
using HeldTerrain = std::unique_ptr<HeightMapObjekt, TerrainReleaser>;

// A terrain from the inner text of its entry, built and finished (stage 0).
HeldTerrain makeTerrain(const std::wstring& inner, const std::wstring& name = L"Gelaende") {
    XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"" + name + L"\" TYPE=\"HEIGHTMAP\">" + inner + L"</OBJEKT>");
    HeldTerrain t(new HeightMapObjekt(node, nullptr));
    t->create(0);
    return t;
}

// A flat 5 x 5 grid one world unit a cell around the origin, its border on the grid.
const wchar_t* const kFlat5 = L"<BASE_DATA><SCALE X=\"4\" Y=\"1\" Z=\"4\"/></BASE_DATA>"
                              L"<HEIGHTMAP_DATA SIZE=\"5\" RAND_FAKTOR=\"1\"/>";

// Sets vertex (i, j) to heights[j][i] through the interface and commits.
void setHeights(HeightMapObjekt& t, const float (&heights)[5][5]) {
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            const D3DXVECTOR2 uv(i / 4.0f, j / 4.0f);
            t.addHeight(uv, heights[j][i] - t.getVertex(uint32_t(i), uint32_t(j)).y);
        }
    t.endEdit();
}

float parameterValue(const std::wstring& xml, const D3DXVECTOR2& uv = D3DXVECTOR2(0.5f, 0.5f)) {
    XMLNode node = testsupport::parse(xml);
    std::unique_ptr<Parameter> p(Parameter::create(node));
    return p->evaluate(uv);
}

bool isFiniteVector(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class Terrain : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(testsupport::startDeviceInterface(), nullptr); }
};

} // namespace

// Noise.

TEST(TerrainNoise, LatticeSmoothedInterpolatedAndOctaveValues) {
    const std::pair<int32_t, double> lattice[] = {{0, 0.0}, {1, 0.0}, {2, 1.0}, {3, 0.0},
                                                  {57, 1.0}, {-1, 1.0}, {123456, 0.0}};
    for (const auto& [m, want] : lattice)
        EXPECT_EQ(latticeNoise(m), want) << m;

    struct Smoothed {
        int32_t x, y, seed;
        double want;
    };
    const Smoothed smoothed[] = {{0, 0, 0, 0.375}, {3, 5, 0, 0.3125}, {3, 5, 7, 0.4375}, {-4, 2, 11, 0.5625}};
    for (const Smoothed& s : smoothed)
        EXPECT_EQ(smoothedNoise(s.x, s.y, s.seed), s.want) << s.x << "," << s.y;

    struct Interpolated {
        double x, y;
        int32_t seed;
        double want;
    };
    const Interpolated interpolated[] = {{0.25, 0.5, 0, 0.51752063036811924},
                                         {3.7, 1.2, 7, 0.50919142907772785},
                                         {-2.5, 4.25, 3, 0.41082645654396016}};
    for (const Interpolated& s : interpolated)
        EXPECT_NEAR(interpolatedNoise(s.x, s.y, s.seed), s.want, 1e-12) << s.x << "," << s.y;

    struct Octaves {
        double x, y, persistence;
        int32_t octaves, seed;
        double want;
    };
    const Octaves octaves[] = {{0.3, 0.7, 0.5, 6, 42, 0.31384947741486208},
                               {1.5, 2.25, 0.5, 3, 0, 0.36976976394975974},
                               {0.1, 0.9, 0.7, 4, 1234, 0.82036958756291967}};
    for (const Octaves& s : octaves)
        EXPECT_NEAR(terrainNoise(s.x, s.y, s.persistence, s.octaves, s.seed), s.want, 1e-12) << s.octaves;
}

TEST(TerrainNoise, PropertiesOfTheLattice) {
    for (int32_t x = -20; x < 20; ++x)
        for (int32_t y = -20; y < 20; ++y) {
            const double s = smoothedNoise(x, y, 99);
            EXPECT_EQ(s * 16.0, std::floor(s * 16.0));
            EXPECT_GE(s, 0.0);
            EXPECT_LE(s, 1.0);
            // Whole-number coordinates meet the lattice.
            EXPECT_EQ(interpolatedNoise(x, y, 99), s);
            // The seed only shifts the lattice index.
            EXPECT_EQ(smoothedNoise(x, y, 99), smoothedNoise(x, y - 1, 99 + 57));
        }
    // One octave is the interpolated noise; three weigh 1, 0.5 and 0.25 over 1.75.
    EXPECT_EQ(terrainNoise(1.3, 2.6, 0.5, 1, 5), interpolatedNoise(1.3, 2.6, 5));
    const double three = (interpolatedNoise(1.3, 2.6, 5) + 0.5 * interpolatedNoise(2.6, 5.2, 5) +
                          0.25 * interpolatedNoise(5.2, 10.4, 5)) /
                         1.75;
    EXPECT_NEAR(terrainNoise(1.3, 2.6, 0.5, 3, 5), three, 1e-15);
}

// The grid walk's sampler keeps lattice cells and weights between points and
// gives terrainNoise's values exactly.
TEST(TerrainNoise, TheGridSamplerGivesTheSameValues) {
    for (const auto& [persistence, octaves, seed] :
         std::vector<std::tuple<double, int32_t, int32_t>>{{0.5, 6, 42}, {0.7, 3, -5}, {0.5, 0, 1}, {-1.0, 2, 9}}) {
        TerrainNoiseSampler walk(persistence, octaves, seed), scattered(persistence, octaves, seed);
        for (uint32_t i = 0; i < 33; ++i)
            for (uint32_t j = 0; j < 33; ++j) {
                const double x = i / 32.0 * 5.0, y = j / 32.0 * 5.0 - 2.0;
                const double want = terrainNoise(x, y, persistence, octaves, seed);
                ASSERT_EQ(walk(x, y, j), want) << i << "," << j;
                ASSERT_EQ(scattered(y, x), terrainNoise(y, x, persistence, octaves, seed));
            }
    }
}

// Data that would divide by zero, give NaN or run without end.
TEST(TerrainNoise, BrokenCountsAndWeightsGiveZero) {
    struct Case {
        const char* what;
        double x, y, persistence;
        int32_t octaves;
        double want;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"no octave", 0.3, 0.4, 0.5, 0, 0.0},
        {"negative octaves", 0.3, 0.4, 0.5, -3, 0.0},
        {"amplitudes summing to 0", 0.3, 0.4, -1.0, 2, 0.0},
        {"persistence not a number", 0.3, 0.4, nan, 3, 0.0},
        {"coordinate not a number", nan, 0.4, 0.5, 3, 0.0},
        {"infinite coordinate", INFINITY, 0.4, 0.5, 3, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terrainNoise(c.x, c.y, c.persistence, c.octaves, 1), c.want) << c.what;
    // A count of a billion octaves stops at the lattice's last useful one.
    EXPECT_EQ(terrainNoise(0.3, 0.4, 0.5, 1000000000, 1), terrainNoise(0.3, 0.4, 0.5, kMaxNoiseOctaves, 1));
    // Coordinates past the 32-bit lattice stay finite.
    EXPECT_TRUE(std::isfinite(terrainNoise(1e12, -1e12, 0.5, 3, 1)));
}

TEST(TerrainSize, RoundsToAPowerOfTwoPlusOneInSinglePrecision) {
    const std::pair<int32_t, uint32_t> cases[] = {{1, 2},      {2, 3},     {3, 3},       {4, 5},     {7, 5},
                                                  {100, 65},   {256, 257}, {257, 257},   {500, 257}, {1024, 1025},
                                                  {4097, 4097}, {8192, 4097}, {8193, 0},  {0, 0},     {-5, 0}};
    for (const auto& [size, want] : cases)
        EXPECT_EQ(roundedTerrainSize(size), want) << size;
}

// Heights and normals.

TEST_F(Terrain, BilinearHeightsAndNormalsOnAHandBuiltGrid) {
    HeldTerrain t = makeTerrain(kFlat5);
    ASSERT_EQ(t->getGridSize(), 5u);
    const float heights[5][5] = {{0, 1, 2, 1, 0}, {1, 2, 4, 2, 1}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}, {0, 1, 2, 1, 0}};
    setHeights(*t, heights);

    struct Case {
        float u, v, want;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 8.0f},        // vertex (2, 2)
        {1.0f, 1.0f, 0.0f},        // the last vertex exactly
        {0.125f, 0.0f, 0.5f},      // halfway along the first row
        {0.375f, 0.625f, 4.5f},    // middle of cell (1, 2): (4 + 8 + 2 + 4) / 4
        {0.3125f, 0.5625f, 4.375f}, // (1.25, 2.25): 5 on row 2, 2.5 on row 3, a quarter of the way down
        {1.0001f, 0.5f, 0.0f},     // outside
        {-0.01f, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(t->getHeight(D3DXVECTOR2(c.u, c.v)), c.want) << c.u << "," << c.v;

    // World positions of inner vertices convert back to their own heights.
    EXPECT_FLOAT_EQ(t->getHeightAt(D3DXVECTOR3(-1.0f, 99.0f, 0.0f)), 4.0f);
    EXPECT_FLOAT_EQ(t->getHeightAtXZ(D3DXVECTOR2(0.0f, 1.0f)), 4.0f);
    const D3DXVECTOR3 p = t->getPosition(D3DXVECTOR2(0.375f, 0.625f));
    EXPECT_FLOAT_EQ(p.x, -0.5f);
    EXPECT_FLOAT_EQ(p.y, 4.5f);
    EXPECT_FLOAT_EQ(p.z, 0.5f);

    // The vertex normal of (1, 1): four cross products of unit edges to its neighbours.
    auto unit = [](D3DXVECTOR3 v) {
        D3DXVec3Normalize(&v, &v);
        return v;
    };
    auto cross = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        D3DXVECTOR3 c;
        D3DXVec3Cross(&c, &a, &b);
        return c;
    };
    const D3DXVECTOR3 c(-1, 2, -1), w = unit(D3DXVECTOR3(-2, 1, -1) - c), e = unit(D3DXVECTOR3(0, 4, -1) - c),
                      n = unit(D3DXVECTOR3(-1, 1, -2) - c), s = unit(D3DXVECTOR3(-1, 4, 0) - c);
    const D3DXVECTOR3 want = unit(cross(n, w) + cross(w, s) + cross(e, n) + cross(s, e));
    const D3DXVECTOR3 got = t->getVertex(1, 1).normal();
    EXPECT_NEAR(got.x, want.x, 1e-6);
    EXPECT_NEAR(got.y, want.y, 1e-6);
    EXPECT_NEAR(got.z, want.z, 1e-6);
    EXPECT_LT(got.x, 0.0f) << "the ground rises towards the centre (east)";
    // The interpolated normal at a vertex is that vertex's normal.
    const D3DXVECTOR3 at = t->getNormal(D3DXVECTOR2(0.25f, 0.25f), true);
    EXPECT_NEAR(at.x, want.x, 1e-6);
    EXPECT_NEAR(at.z, want.z, 1e-6);
    // Outside: straight up.
    EXPECT_EQ(t->getNormal(D3DXVECTOR2(2.0f, 0.5f), true), D3DXVECTOR3(0, 1, 0));
}

TEST_F(Terrain, TriangleNormalsInAllFourSplitsOfACell) {
    HeldTerrain t = makeTerrain(kFlat5);
    // A plane y = 0.5 x + 0.25 z (world units) has the normal (-0.5, 1, -0.25) everywhere.
    float heights[5][5];
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            heights[j][i] = 0.5f * float(i) + 0.25f * float(j);
    setHeights(*t, heights);
    D3DXVECTOR3 plane(-0.5f, 1.0f, -0.25f);
    D3DXVec3Normalize(&plane, &plane);
    // Cells with x0 + z0 odd and even, each on both sides of its diagonal.
    const D3DXVECTOR2 points[] = {{0.3f, 0.05f}, {0.45f, 0.2f}, {0.05f, 0.2f}, {0.2f, 0.05f}};
    for (const D3DXVECTOR2& uv : points) {
        D3DXVECTOR3 n = t->getNormal(uv, false);
        EXPECT_GT(n.y, 0.0f) << uv.x << "," << uv.y;
        D3DXVec3Normalize(&n, &n);
        EXPECT_NEAR(n.x, plane.x, 1e-5);
        EXPECT_NEAR(n.y, plane.y, 1e-5);
        EXPECT_NEAR(n.z, plane.z, 1e-5);
    }
    // On flat ground every split gives (0, 1, 0), like the interpolated normal.
    HeldTerrain flat = makeTerrain(kFlat5);
    for (const D3DXVECTOR2& uv : points) {
        const D3DXVECTOR3 n = flat->getNormal(uv, false);
        EXPECT_NEAR(n.y, 1.0f, 1e-6);
        EXPECT_NEAR(flat->getNormal(uv, true).y, 1.0f, 1e-6);
    }
}

TEST_F(Terrain, EditsSignalsAndTheCommit) {
    HeldTerrain t = makeTerrain(kFlat5);
    struct Listener : sigslot::has_slots {
        std::vector<D3DXVECTOR3> vertices;
        int commits = 0;
        void vertex(HeightMapObjekt&, const D3DXVECTOR3& p) { vertices.push_back(p); }
        void commit(HeightMapObjekt&) { ++commits; }
    } listener;
    t->sigVertexChanged.connect(&listener, &Listener::vertex);
    t->sigTerrainChanged.connect(&listener, &Listener::commit);

    // setHeight at (1, 1): the four corners are all the last vertex.
    t->setHeight(D3DXVECTOR2(1.0f, 1.0f), 3.0);
    ASSERT_EQ(listener.vertices.size(), 4u);
    for (const D3DXVECTOR3& p : listener.vertices)
        EXPECT_EQ(p, D3DXVECTOR3(2, 3, 2));
    // Read back before the commit; the commit redraws and signals once.
    EXPECT_FLOAT_EQ(t->getHeight(D3DXVECTOR2(1.0f, 1.0f)), 3.0f);
    EXPECT_TRUE(t->getDirtyFlags().isSet(HeightMapObjekt::REBUILD));
    t->endEdit();
    EXPECT_EQ(listener.commits, 1);
    EXPECT_EQ(t->getDirtyFlags().getValue(), 0u);
    // A commit with nothing changed still signals.
    t->endEdit();
    EXPECT_EQ(listener.commits, 2);

    // pullToHeight with factor 1: a flat disc at the centre's height.
    t->pullToHeight(D3DXVECTOR3(0, 5, 0), 1.5, 1.0f);
    for (const auto& [i, j, want] : std::vector<std::tuple<uint32_t, uint32_t, float>>{
             {2, 2, 5.0f}, {1, 2, 5.0f}, {1, 1, 5.0f}, {0, 2, 0.0f}, {4, 4, 3.0f}})
        EXPECT_FLOAT_EQ(t->getVertex(i, j).y, want) << i << "," << j;
    // Factor 0: the centre keeps its height, the rim comes close to the centre's.
    HeldTerrain u = makeTerrain(kFlat5);
    u->pullToHeight(D3DXVECTOR3(0, 4, 0), 2.0, 0.0f);
    EXPECT_FLOAT_EQ(u->getVertex(2, 2).y, 0.0f);
    EXPECT_FLOAT_EQ(u->getVertex(1, 2).y, 2.0f);
    // Outside the terrain, a radius of 0 and a locked terrain change nothing.
    u->pullToHeight(D3DXVECTOR3(30, 9, 0), 2.0, 1.0f);
    u->pullToHeight(D3DXVECTOR3(0, 9, 0), 0.0, 1.0f);
    EXPECT_FLOAT_EQ(u->getVertex(1, 2).y, 2.0f);
    HeldTerrain locked = makeTerrain(L"<BASE_DATA><SCALE X=\"4\" Y=\"1\" Z=\"4\"/></BASE_DATA>"
                                     L"<HEIGHTMAP_DATA SIZE=\"5\" RAND_FAKTOR=\"1\" LOCK_HEIGHT=\"1\"/>");
    locked->setHeight(D3DXVECTOR2(0.5f, 0.5f), 7.0);
    locked->addHeight(D3DXVECTOR2(0.5f, 0.5f), 7.0);
    locked->pullToHeight(D3DXVECTOR3(0, 9, 0), 2.0, 1.0f);
    locked->smoothTerrain(1, 1.0, nullptr);
    EXPECT_FLOAT_EQ(locked->getHeight(D3DXVECTOR2(0.5f, 0.5f)), 0.0f);
}

// Smoothing and flattening.

TEST_F(Terrain, SmoothingOnTinyGrids) {
    XMLNode one = testsupport::parse(L"<PARAMETER TYPE=\"STATIC\" VALUE=\"1\"/>");
    std::unique_ptr<Parameter> everywhere(Parameter::create(one));
    float spike[5][5] = {};
    spike[2][2] = 16.0f;
    // Radius 1, factor 1: (h[-1] + 2 h[0] + h[+1]) / 4 along z, then along x.
    HeldTerrain t = makeTerrain(kFlat5);
    setHeights(*t, spike);
    t->smoothTerrain(1, 1.0, everywhere.get());
    const float want[5][5] = {{0, 0, 0, 0, 0}, {0, 1, 2, 1, 0}, {0, 2, 4, 2, 0}, {0, 1, 2, 1, 0}, {0, 0, 0, 0, 0}};
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(t->getVertex(uint32_t(i), uint32_t(j)).y, want[j][i]) << i << "," << j;

    // At the edge the neighbour past column 0 is column 1.
    float edge[5][5] = {};
    edge[2][0] = 16.0f;
    HeldTerrain e = makeTerrain(kFlat5);
    setHeights(*e, edge);
    e->smoothTerrain(1, 1.0, everywhere.get());
    const float wantEdge[3][2] = {{2, 1}, {4, 2}, {2, 1}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i)
            EXPECT_FLOAT_EQ(e->getVertex(uint32_t(i), uint32_t(j + 1)).y, wantEdge[j][i]) << i << "," << j + 1;

    // Radius 0 or factor 0 leave the heights; a weight of 0.5 goes halfway.
    for (const auto& [radius, factor] : std::vector<std::pair<int32_t, double>>{{0, 1.0}, {1, 0.0}}) {
        HeldTerrain s = makeTerrain(kFlat5);
        setHeights(*s, spike);
        s->smoothTerrain(radius, factor, everywhere.get());
        EXPECT_FLOAT_EQ(s->getVertex(2, 2).y, 16.0f);
    }
    XMLNode half = testsupport::parse(L"<PARAMETER VALUE=\"0.5\"/>");
    std::unique_ptr<Parameter> halfway(Parameter::create(half));
    HeldTerrain h = makeTerrain(kFlat5);
    setHeights(*h, spike);
    h->smoothTerrain(1, 1.0, halfway.get());
    // z: 16 -> 12 at the spike; x: (0 + 24 + 0) / 4 = 6, so 12 + (6 - 12) / 2.
    EXPECT_FLOAT_EQ(h->getVertex(2, 2).y, 9.0f);

    // From the entry: "ANZAHL" runs, the parameter deleted after them.
    HeldTerrain f = makeTerrain(L"<BASE_DATA><SCALE X=\"4\" Y=\"1\" Z=\"4\"/></BASE_DATA>"
                                L"<HEIGHTMAP_DATA SIZE=\"5\" RAND_FAKTOR=\"1\">"
                                L"<HEIGHT_PARAMETER ENABLE=\"1\" FAKTOR=\"16\"><PARAMETER TYPE=\"DIST\" "
                                L"FALLOFF=\"0.1 0.2\" VALUE=\"1 0\"/></HEIGHT_PARAMETER>"
                                L"<SMOOTH_TERRAIN_PARAMETER RADIUS=\"1\" FAKTOR=\"1\" ANZAHL=\"1\"><PARAMETER "
                                L"VALUE=\"1\"/></SMOOTH_TERRAIN_PARAMETER></HEIGHTMAP_DATA>");
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(f->getVertex(uint32_t(i), uint32_t(j)).y, want[j][i]) << i << "," << j;
}

TEST_F(Terrain, FlatteningAlongASplineOnATinyGrid) {
    auto makeSpline = [] {
        auto* spline = new Spline();
        for (float v : {0.0f, 1.0f}) {
            SplineControlPoint p;
            p.m_position = D3DXVECTOR3(0.5f, 0.0f, v);
            spline->getControlPoints().push_back(p);
        }
        spline->update();
        return spline;
    };
    float raised[5][5];
    for (auto& row : raised)
        for (float& h : row)
            h = 2.0f;
    Spline* spline = makeSpline();
    // Radius 1 world unit (0.25 of the terrain), falloff 2 more: columns at
    // 0.25 from the line lie flat, those at 0.5 halfway up.
    HeldTerrain t = makeTerrain(kFlat5);
    setHeights(*t, raised);
    t->flattenAlongSpline(1.0, spline, 1.0f, 1.0f, false, 2.0);
    const float want[5] = {1, 0, 0, 0, 1};
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(t->getVertex(uint32_t(i), uint32_t(j)).y, want[i], 1e-5) << i << "," << j;
    // The named spline is left as it was.
    EXPECT_EQ(spline->getControlPoints()[0].m_position, D3DXVECTOR3(0.5f, 0.0f, 0.0f));
    // Laid onto the terrain first, the spline flattens to the terrain's own height.
    HeldTerrain on = makeTerrain(kFlat5);
    setHeights(*on, raised);
    on->flattenAlongSpline(1.0, spline, 1.0f, 1.0f, true, 2.0);
    EXPECT_FLOAT_EQ(on->getVertex(2, 2).y, 2.0f);
    // Radius 0 and falloff 0, and no spline, change nothing.
    HeldTerrain none = makeTerrain(kFlat5);
    setHeights(*none, raised);
    none->flattenAlongSpline(0.0, spline, 1.0f, 1.0f, false, 0.0);
    none->flattenAlongSpline(1.0, nullptr, 1.0f, 1.0f, false, 2.0);
    EXPECT_FLOAT_EQ(none->getVertex(2, 2).y, 2.0f);
    spline->release();
}

// Parameters.

TEST_F(Terrain, EveryParameterKind) {
    struct Case {
        const wchar_t* xml;
        D3DXVECTOR2 uv;
        float want;
    };
    const D3DXVECTOR2 c(0.5f, 0.5f);
    const wchar_t* dist = L"<P TYPE=\"DIST\" CENTER=\"0.5 0.5\" FALLOFF=\"0.1 0.3\" VALUE=\"1 0\"/>";
    const Case cases[] = {
        {L"<P/>", c, 1.0f},
        {L"<P INVERT=\"1\"/>", c, 0.0f},
        {L"<P TYPE=\"static\" VALUE=\"0.3\"/>", c, 0.3f}, // names are exact: an unknown kind is a constant
        {L"<P TYPE=\"STATIC\" VALUE=\"0.3\" INVERT=\"1\"/>", c, 0.7f},
        {dist, c, 1.0f},
        {dist, D3DXVECTOR2(0.6f, 0.5f), 1.0f},
        {dist, D3DXVECTOR2(0.7f, 0.5f), 0.5f},
        {dist, D3DXVECTOR2(0.5f, 0.85f), 0.0f},
        {L"<P TYPE=\"DIST\" FALLOFF=\"0.1 0.3\" VALUE=\"1 0\" INVERT=\"1\"/>", D3DXVECTOR2(0.7f, 0.5f), 0.5f},
        {L"<P TYPE=\"MAX\"><PARAMETER VALUE=\"0.2\"/><PARAMETER VALUE=\"0.7\"/></P>", c, 0.7f},
        {L"<P TYPE=\"OR\"><PARAMETER VALUE=\"0.2\"/><PARAMETER VALUE=\"0.7\"/></P>", c, 0.7f},
        {L"<P TYPE=\"MIN\"><PARAMETER VALUE=\"0.2\"/><PARAMETER VALUE=\"0.7\"/></P>", c, 0.2f},
        {L"<P TYPE=\"AND\"><PARAMETER VALUE=\"0.2\"/><PARAMETER VALUE=\"0.7\"/></P>", c, 0.2f},
        {L"<P TYPE=\"MUL\"><PARAMETER VALUE=\"0.2\"/><PARAMETER VALUE=\"0.7\"/></P>", c, 0.14f},
        {L"<P TYPE=\"SUM\"><PARAMETER VALUE=\"0.2\"/><PARAMETER VALUE=\"0.7\"/></P>", c, 0.9f},
        {L"<P TYPE=\"ADD\"><PARAMETER VALUE=\"0.7\"/><PARAMETER VALUE=\"0.7\"/></P>", c, 1.4f},
        {L"<P TYPE=\"SUM\" CLAMP=\"1\"><PARAMETER VALUE=\"0.7\"/><PARAMETER VALUE=\"0.7\"/></P>", c, 1.0f},
        {L"<P TYPE=\"MAX\"/>", c, 0.0f},
        {L"<P TYPE=\"MIN\"/>", c, 1.0f},
        {L"<P TYPE=\"MUL\" INVERT=\"1\"/>", c, 0.0f},
        {L"<P TYPE=\"SUM\"/>", c, 0.0f},
        {L"<P TYPE=\"RANGE\" MIN=\"0.2\" MAX=\"0.6\"><PARAMETER VALUE=\"0.5\"/></P>", c, 0.4f},
        {L"<P TYPE=\"RANGE\" MIN=\"0.2\" MAX=\"0.6\" INVERT=\"1\"><PARAMETER VALUE=\"0.5\"/></P>", c, 0.4f},
        {L"<P TYPE=\"RANGE\" MIN=\"0.2\" MAX=\"0.6\"><PARAMETER VALUE=\"0.75\"/></P>", c, 0.5f},
        {L"<P TYPE=\"RANGE\" MIN=\"0.2\" MAX=\"0.6\" CLAMP=\"1\"><PARAMETER VALUE=\"0.75\"/></P>", c, 0.6f},
        {L"<P TYPE=\"RANGE\" MIN=\"0.7\" MAX=\"0.2\" CLAMP=\"1\"><PARAMETER VALUE=\"0.5\"/></P>", c, 0.7f},
        {L"<P TYPE=\"RANGE\" MIN=\"0.2\" MAX=\"0.6\"/>", c, 0.2f},
        {L"<P TYPE=\"RANGE\" MIN=\"0.2\" MAX=\"0.6\" INVERT=\"1\"/>", c, 0.6f},
        {L"<P TYPE=\"PERLIN\" SEED=\"42\" ANZAHL=\"6\" SCALE=\"0.6 1.4\"/>", c, 0.31384947741486208f},
        {L"<P TYPE=\"PERLIN\" SEED=\"42\" ANZAHL=\"6\" SCALE=\"0.6 1.4\" INVERT=\"1\"/>", c, 1.0f - 0.31384947741486208f},
        {L"<P TYPE=\"HEIGHT\" HEIGHTMAP=\"Fehlt\"/>", c, 0.0f},
        {L"<P TYPE=\"NORMAL\" HEIGHTMAP=\"Fehlt\" INVERT=\"1\"/>", c, 1.0f},
        {L"<P TYPE=\"MAP\" TEXTUR=\"Fehlt\"/>", c, 0.0f},
        {L"<P TYPE=\"MAP\" TEXTUR=\"Fehlt\" INVERT=\"1\"/>", c, 1.0f},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(parameterValue(k.xml, k.uv), k.want, 1e-6) << std::string(k.xml, k.xml + std::wcslen(k.xml));

    // Vectors: a sum's vector is never clamped; a constant's vector and a range fill forward.
    XMLNode sumNode = testsupport::parse(
        L"<P TYPE=\"SUM\" CLAMP=\"1\"><PARAMETER VALUE=\"0.7\" VECTOR=\"0.7 0.7 0.7 0.7\"/><PARAMETER "
        L"VECTOR=\"0.7 0.7 0.7 0.7\"/></P>");
    std::unique_ptr<Parameter> sum(Parameter::create(sumNode));
    EXPECT_NEAR(sum->evaluateVector(c).w, 1.4f, 1e-6);
    XMLNode staticNode = testsupport::parse(L"<P VECTOR=\"0.1 0.2\" INVERT=\"1\"/>");
    std::unique_ptr<Parameter> constant(Parameter::create(staticNode));
    const D3DXVECTOR4 inverted = constant->evaluateVector(c);
    EXPECT_NEAR(inverted.x, 0.9f, 1e-6);
    EXPECT_NEAR(inverted.y, 0.8f, 1e-6);
    EXPECT_EQ(inverted.z, 1.0f);
    EXPECT_EQ(inverted.w, 1.0f);
    XMLNode rangeNode = testsupport::parse(L"<P TYPE=\"RANGE\" MIN=\"0.2 0.5\" MAX=\"1\"/>");
    std::unique_ptr<Parameter> range(Parameter::create(rangeNode));
    EXPECT_EQ(range->evaluateVector(c), D3DXVECTOR4(0.2f, 0.5f, 0.5f, 0.5f));
    // A deep copy evaluates the same and lives on its own.
    std::unique_ptr<Parameter> copy(sum->clone());
    sum.reset();
    EXPECT_NEAR(copy->evaluate(c), 1.0f, 1e-6);
}

TEST_F(Terrain, HeightAndSlopeBandsOfANamedTerrain) {
    ObjektManager manager;
    HeightMapObjekt* terrain = makeTerrain(kFlat5, L"Berg").release();
    ASSERT_TRUE(manager.addObjekt(terrain, true));
    // A ramp along x: heights 0, 10, 20, 30, 40 (a slope of 84.3 degrees).
    float ramp[5][5];
    for (auto& row : ramp)
        for (int i = 0; i < 5; ++i)
            row[i] = 10.0f * float(i);
    setHeights(*terrain, ramp);
    const wchar_t* band = L"<P TYPE=\"HEIGHT\" HEIGHTMAP=\"Berg\" MIN=\"10\" MAX=\"50\" TRANSITION=\"5\"/>";
    // u -> height 40 u -> band value.
    const std::pair<float, float> heights[] = {
        {0.25f, 0.0f}, {0.3125f, 0.5f}, {0.5f, 1.0f}, {0.9375f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& [u, want] : heights)
        EXPECT_NEAR(parameterValue(band, D3DXVECTOR2(u, 0.5f)), want, 1e-5) << u;
    // Heights 47.5 and 50 near the band's top, on a ramp twice as steep.
    float steep[5][5];
    for (auto& row : steep)
        for (int i = 0; i < 5; ++i)
            row[i] = 12.5f * float(i);
    setHeights(*terrain, steep);
    EXPECT_NEAR(parameterValue(band, D3DXVECTOR2(0.95f, 0.5f)), 0.5f, 1e-4);
    EXPECT_NEAR(parameterValue(band, D3DXVECTOR2(1.0f, 0.5f)), 0.0f, 1e-5);
    setHeights(*terrain, ramp);
    // Slope: acos(|n.y|) in degrees; the ramp's 84.29 degrees lie in a band from 80 to 90.
    const float slope = float(std::atan(10.0) * 57.2958);
    EXPECT_NEAR(parameterValue(L"<P TYPE=\"NORMAL\" HEIGHTMAP=\"Berg\" MIN=\"80\" MAX=\"90\"/>",
                               D3DXVECTOR2(0.5f, 0.5f)),
                1.0f, 1e-6);
    EXPECT_NEAR(parameterValue(L"<P TYPE=\"NORMAL\" HEIGHTMAP=\"Berg\" MIN=\"80\" MAX=\"90\" TRANSITION=\"10\"/>",
                               D3DXVECTOR2(0.5f, 0.5f)),
                (slope - 80.0f) / 10.0f, 1e-4);
    // Flat ground has slope 0: outside a band starting at 0, inside one starting below it.
    HeightMapObjekt* flat = makeTerrain(kFlat5, L"Ebene").release();
    ASSERT_TRUE(manager.addObjekt(flat, true));
    EXPECT_EQ(parameterValue(L"<P TYPE=\"NORMAL\" HEIGHTMAP=\"Ebene\" MIN=\"0\" MAX=\"30\"/>"), 0.0f);
    EXPECT_EQ(parameterValue(L"<P TYPE=\"NORMAL\" HEIGHTMAP=\"Ebene\" MIN=\"-1\" MAX=\"30\"/>"), 1.0f);
}

TEST_F(Terrain, ImageParameterChannelsAndSharedLock) {
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->create(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    ASSERT_TRUE(texture->setPixel(D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f), 0, 0));
    ASSERT_TRUE(texture->setPixel(D3DXCOLOR(0.0f, 0.0f, 1.0f, 0.0f), 1, 0));
    const D3DXVECTOR2 red(0.2f, 0.5f), blue(0.8f, 0.5f);
    {
        ParameterMap map(texture);
        ASSERT_TRUE(map.isLoaded());
        EXPECT_TRUE(texture->isLocked());
        EXPECT_NEAR(map.evaluate(red), 0.5f, 1e-6); // (alpha + red) / 4 channels
        map.setChannels(2 | 4 | 8);
        EXPECT_NEAR(map.evaluate(red), 1.0f / 3.0f, 1e-6);
        EXPECT_NEAR(map.evaluate(blue), 1.0f / 3.0f, 1e-6);
        // Normal-map vectors: colours 0 to 1 become -1 to 1.
        EXPECT_EQ(map.evaluateVector(red), D3DXVECTOR4(1.0f, -1.0f, -1.0f, 1.0f));
        // A channel list that selects nothing gives 0, not 0 / 0.
        map.setChannels(0);
        EXPECT_EQ(map.evaluate(red), 0.0f);
        // A copy shares the locked image; the lock goes with the last of them.
        std::unique_ptr<Parameter> copy(map.clone());
        map.setChannels(2);
        EXPECT_TRUE(texture->isLocked());
    }
    EXPECT_FALSE(texture->isLocked());
    texture->release();

    // The letters of "CHANNEL": R counted twice makes the count 2.
    XMLNode twice = testsupport::parse(L"<P TYPE=\"MAP\" CHANNEL=\"R R\"/>");
    ParameterMap reader(twice);
    EXPECT_EQ(reader.getChannelCount(), 2);
    EXPECT_FALSE(reader.isLoaded());
}

TEST(TerrainLayers, LayerParametersByLayerId) {
    XMLNode node = testsupport::parse(L"<TEX_PARAMETER><PARAMETER LAYER_ID=\"1\" VALUE=\"0.2\"/>"
                                      L"<PARAMETER LAYER_ID=\"1\" VALUE=\"0.7\"/><PARAMETER VALUE=\"0.4\"/>"
                                      L"<PARAMETER LAYER_ID=\"1000000000\" VALUE=\"0.9\"/>"
                                      L"<PARAMETER LAYER_ID=\"-2\" VALUE=\"0.9\"/></TEX_PARAMETER>");
    LayerParameter layers(node);
    ASSERT_NE(layers.getLayerParameter(1), nullptr);
    EXPECT_NEAR(layers.getLayerParameter(1)->evaluate(D3DXVECTOR2(0, 0)), 0.7f, 1e-6) << "the second replaces the first";
    EXPECT_NEAR(layers.getLayerParameter(0)->evaluate(D3DXVECTOR2(0, 0)), 0.4f, 1e-6);
    EXPECT_EQ(layers.getLayerParameter(7), nullptr);
    // Layer ids out of reach grow no list of a billion entries.
    EXPECT_EQ(layers.getLayerCount(), 2u);
}

// The patch tree.

namespace {

struct Triangles {
    std::vector<uint32_t> indices;
    size_t count() const { return indices.size() / 3; }
};

// Every selection of a grid checked: triangles wound clockwise from above,
// every edge inside the grid shared by exactly two triangles and each edge on
// the border by one, and the triangles covering the whole grid.
void expectCrackFree(const HeightMapObjekt& t, const Triangles& tris, const std::string& what) {
    const uint32_t s = t.getGridSize();
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    double area = 0.0;
    for (size_t k = 0; k < tris.indices.size(); k += 3) {
        const uint32_t a = tris.indices[k], b = tris.indices[k + 1], c = tris.indices[k + 2];
        const double ax = a % s, az = a / s, bx = b % s, bz = b / s, cx = c % s, cz = c / s;
        // Seen from above (x right, z up the page) clockwise: negative signed area.
        const double signedArea = ((bx - ax) * (cz - az) - (cx - ax) * (bz - az)) / 2.0;
        EXPECT_LT(signedArea, 0.0) << what << ": triangle " << k / 3;
        area -= signedArea;
        for (auto [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
            ++edges[{std::min(p, q), std::max(p, q)}];
    }
    const double cells = double(s - 1) * double(s - 1);
    EXPECT_DOUBLE_EQ(area, cells) << what << ": the triangles cover the grid once";
    int inner = 0;
    for (const auto& [edge, uses] : edges) {
        const uint32_t p = edge.first, q = edge.second;
        auto onBorder = [s](uint32_t i) { return i % s == 0 || i % s == s - 1 || i / s == 0 || i / s == s - 1; };
        const bool border = onBorder(p) && onBorder(q) && (p % s == q % s ? (p % s == 0 || p % s == s - 1)
                                                                           : (p / s == 0 || p / s == s - 1));
        EXPECT_EQ(uses, border ? 1 : 2) << what << ": edge " << p << "-" << q;
        inner += border ? 0 : 1;
    }
    EXPECT_GT(inner, 0) << what;
}

Triangles selectAndWrite(HeightMapObjekt& t, Camera& camera, const D3DXVECTOR3& eye) {
    t.selectPatches(camera, eye);
    Triangles out;
    out.indices.resize(size_t(t.getIndexCount()) * 3);
    out.indices.resize(t.writeIndices(out.indices.data()));
    return out;
}

std::unique_ptr<LookAtCamera> wideCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
    auto camera = std::make_unique<LookAtCamera>(L"Terrain");
    camera->setNearFar(0.01, 10000.0);
    camera->setFov(170.0, 0.0);
    camera->setEyePosition(eye);
    camera->setLookAt(at);
    camera->updateMatrices();
    return camera;
}

} // namespace

TEST_F(Terrain, PatchCountsAndCrackFreeIndices) {
    // 5 x 5: a root of half 2 with four children of half 1.
    HeldTerrain t = makeTerrain(L"<BASE_DATA><SCALE X=\"4\" Y=\"1\" Z=\"4\"/></BASE_DATA>"
                                L"<HEIGHTMAP_DATA SIZE=\"5\" RAND_FAKTOR=\"1\" C=\"1000\"/>");
    TerrainPatch* root = t->getPatchRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getHalf(), 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(root->getChild(i)->getHalf(), 1);
    auto camera = wideCamera(D3DXVECTOR3(0, 50, -0.01f), D3DXVECTOR3(0, 0, 0));
    // Everything subdivided: the full-resolution grid of 32 triangles.
    Triangles all = selectAndWrite(*t, *camera, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(all.count(), 32u);
    expectCrackFree(*t, all, "5x5 full");

    // "C" 4 on flat ground: a patch of half h is subdivided while the eye is
    // closer than 4 h to its centre vertex.
    HeldTerrain flat = makeTerrain(L"<BASE_DATA><SCALE X=\"4\" Y=\"1\" Z=\"4\"/></BASE_DATA>"
                                   L"<HEIGHTMAP_DATA SIZE=\"5\" RAND_FAKTOR=\"1\"/>");
    struct Case {
        D3DXVECTOR3 eye;
        size_t triangles;
    };
    const Case cases[] = {
        // The root whole (9 >= 4 x 2); at the border the midpoints stay: 8.
        {{0, 9, 0}, 8},
        // The root subdivided, its children (8.03 away) whole: the same 8 triangles.
        {{0, 7.9f, 0}, 8},
        // The north-west child subdivided (6 of its own), the root around it 6.
        {{-1, 3.9f, -1}, 12},
        {{0, 0.5f, 0}, 32},
    };
    for (const Case& c : cases) {
        Triangles tris = selectAndWrite(*flat, *camera, c.eye);
        EXPECT_EQ(tris.count(), c.triangles) << c.eye.x << "," << c.eye.y << "," << c.eye.z;
        expectCrackFree(*flat, tris, "5x5 eye");
    }

    // A noisy 33 x 33 terrain seen from many places: never a crack.
    HeldTerrain hills = makeTerrain(L"<BASE_DATA><SCALE X=\"32\" Y=\"6\" Z=\"32\"/></BASE_DATA>"
                                    L"<HEIGHTMAP_DATA SIZE=\"33\" RAND_FAKTOR=\"1\" C=\"2\" c=\"1\">"
                                    L"<PERLIN_NOISE ENABLE=\"1\" SEED=\"7\" ANZAHL=\"4\" SCALE=\"6\"/>"
                                    L"</HEIGHTMAP_DATA>");
    size_t least = 100000, most = 0;
    for (float x = -20; x <= 20; x += 5)
        for (float z = -20; z <= 20; z += 8) {
            Triangles tris = selectAndWrite(*hills, *camera, D3DXVECTOR3(x, 4, z));
            least = std::min(least, tris.count());
            most = std::max(most, tris.count());
            expectCrackFree(*hills, tris, "33x33 at " + std::to_string(x) + "," + std::to_string(z));
        }
    EXPECT_LT(least, most) << "the eye changes the detail";
    EXPECT_LE(most, size_t(32 * 32 * 2));
}

TEST_F(Terrain, APatchOfHalfOneDrawsFourOrEightTriangles) {
    // 9 x 9: the north-west child of the north-west child has half 1, centre (1, 1).
    HeldTerrain t = makeTerrain(L"<BASE_DATA><SCALE X=\"8\" Y=\"1\" Z=\"8\"/></BASE_DATA>"
                                L"<HEIGHTMAP_DATA SIZE=\"9\" RAND_FAKTOR=\"1\"/>");
    auto camera = wideCamera(D3DXVECTOR3(0, 50, -0.01f), D3DXVECTOR3(0, 0, 0));
    // Over vertex (1, 1) at a height where only it, its parent and the root are refined.
    Triangles tris = selectAndWrite(*t, *camera, D3DXVECTOR3(-3, 3.5f, -3));
    TerrainPatch* small = t->getPatchRoot()->getChild(0)->getChild(0);
    EXPECT_EQ(small->getRow(), 1u);
    EXPECT_EQ(small->getColumn(), 1u);
    expectCrackFree(*t, tris, "9x9");
    // Its own output alone: neighbours whole (or past the border, which counts as refined).
    std::vector<uint32_t> out(64);
    uint32_t count = 0;
    small->appendIndices(out.data(), count);
    EXPECT_EQ(count / 3, 6u) << "west and north lie past the border; east and south are whole";
    // Everything refined: eight.
    selectAndWrite(*t, *camera, D3DXVECTOR3(-3, 0.1f, -3));
    count = 0;
    small->appendIndices(out.data(), count);
    EXPECT_EQ(count / 3, 8u);
}

// The object's keys.

TEST_F(Terrain, KeysOfTheEntry) {
    HeldTerrain t = makeTerrain(
        L"<BASE_DATA><POSITION X=\"10\" Y=\"2\" Z=\"-4\"/><SCALE X=\"64\" Y=\"8\" Z=\"64\"/></BASE_DATA>"
        L"<HEIGHTMAP_DATA SIZE=\"100\" PHYSXSIZE=\"34\" C=\"6\" c=\"3\" MORPHING=\"1\" SHADOW_RECEIVE=\"0\" "
        L"BUMP=\"0.5\"><PERLIN_NOISE ENABLE=\"1\" SEED=\"3\" ANZAHL=\"4\"/>"
        L"<TEX_PARAMETER><NEAR_FAR_BLENDING START_BLEND=\"3\" END_BLEND=\"30\"/>"
        L"<SCALE LAYER_ID=\"1\" NEAR=\"0.5\" FAR=\"0.05\" PHYSX_MATERIAL=\"GRAS\"/>"
        L"<SCALE LAYER_ID=\"1\" NEAR=\"0.25\" FAR=\"0.025\"/><SCALE LAYER_ID=\"7\" NEAR=\"9\"/>"
        L"<PARAMETER LAYER_ID=\"2\" VALUE=\"1\"/></TEX_PARAMETER></HEIGHTMAP_DATA>");
    EXPECT_EQ(t->getGridSize(), 65u);
    EXPECT_EQ(t->getBlendSize(), 64u);
    EXPECT_EQ(t->getIndexCount(), 64u * 64u * 6u);
    EXPECT_EQ(t->getPhysicsStep(), 3u); // 99 / 33 with SIZE as read
    EXPECT_EQ(t->getLodDetail(), 6.0);
    EXPECT_EQ(t->getLodRoughness(), 3.0);
    EXPECT_TRUE(t->getMorphing());
    EXPECT_EQ(t->getShadow(), 1.0f);
    EXPECT_EQ(t->getBump(), 0.5f);
    EXPECT_EQ(t->getTexScaleNear(1), 16.0f) << "the later SCALE of a layer wins";
    EXPECT_EQ(t->getTexScaleFar(1), 1.6f);
    EXPECT_EQ(t->getTexScaleNear(0), 64.0f);
    EXPECT_NEAR(t->getTexScaleFar(0), 6.4f, 1e-5);
    EXPECT_EQ(t->getPhysicsMaterial(1), L"GRAS");
    EXPECT_EQ(t->getNearFarBlend()[1], 30.0f);
    // Noise alone: every height between the position's y and y plus the scale's.
    float lo = 1e9f, hi = -1e9f;
    for (int32_t i = 0; i < t->getVertexCount(); ++i) {
        lo = std::min(lo, t->getVertices()[i].y);
        hi = std::max(hi, t->getVertices()[i].y);
    }
    EXPECT_GE(lo, 2.0f);
    EXPECT_LE(hi, 10.0f);
    EXPECT_GT(hi - lo, 1.0f);
    // The border ring lies twice as far out, its texture coordinates past 0 and 1.
    EXPECT_FLOAT_EQ(t->getVertex(0, 10).x, 10.0f - 64.0f);
    EXPECT_FLOAT_EQ(t->getVertex(0, 10).u, -0.5f);
    EXPECT_FLOAT_EQ(t->getVertex(64, 64).v, 1.5f);
    EXPECT_FLOAT_EQ(t->getVertex(1, 10).x, 10.0f - 32.0f + 1.0f);
    // Stage 0 filled layer 2 everywhere.
    Texture2D& blend = t->getBlendMap();
    D3DLOCKED_RECT locked;
    RECT all{0, 0, 64, 64};
    ASSERT_TRUE(blend.lockRect(0, locked, all, D3DLOCK_READONLY));
    D3DXCOLOR texel;
    ASSERT_TRUE(blend.readLockedPixel(texel, 17, 40));
    EXPECT_EQ(texel, D3DXCOLOR(0, 0, 1, 0));
    blend.unlockRect(0);
    // Bounds from the grid, border ring included.
    const BoundingBox& box = t->getBoundingBox();
    EXPECT_FLOAT_EQ(box.m_min.x, 10.0f - 64.0f);
    EXPECT_FLOAT_EQ(box.m_max.z, -4.0f + 64.0f);

    // All sources off: flat at the position's y. SHADOW_RECEIVE absent: 0.
    HeldTerrain flat = makeTerrain(L"<BASE_DATA><POSITION Y=\"3\"/><SCALE X=\"8\" Y=\"5\" Z=\"8\"/></BASE_DATA>"
                                   L"<HEIGHTMAP_DATA SIZE=\"9\"/>");
    for (int32_t i = 0; i < flat->getVertexCount(); ++i)
        ASSERT_EQ(flat->getVertices()[i].y, 3.0f);
    EXPECT_EQ(flat->getShadow(), 0.0f);

    // An entry without HEIGHTMAP_DATA still reads its textures; a missing colour map leaves none.
    HeldTerrain bare = makeTerrain(L"<TEXTURES TEX_COLORMAP=\"Fehlt\"/>");
    EXPECT_EQ(bare->getGridSize(), 0u);
    EXPECT_EQ(bare->getColorMap(), nullptr);
    EXPECT_EQ(bare->getHeight(D3DXVECTOR2(0.5f, 0.5f)), 0.0f);
    EXPECT_EQ(bare->getNormal(D3DXVECTOR2(0.5f, 0.5f), false), D3DXVECTOR3(0, 1, 0));
    bare->setHeight(D3DXVECTOR2(0.5f, 0.5f), 3.0);
    bare->endEdit();
    HeldTerrain white = makeTerrain(L"");
    ASSERT_NE(white->getColorMap(), nullptr);
    EXPECT_EQ(white->getColorMap()->getWidth(), 1u);
}

TEST_F(Terrain, BlendWeightsAndTheirNormalisation) {
    HeldTerrain t = makeTerrain(L"<BASE_DATA><SCALE X=\"4\" Y=\"1\" Z=\"4\"/></BASE_DATA>"
                                L"<HEIGHTMAP_DATA SIZE=\"5\"/>");
    Texture2D& blend = t->getBlendMap();
    auto texel = [&](uint32_t x, uint32_t y) {
        D3DLOCKED_RECT locked;
        RECT all{0, 0, 4, 4};
        EXPECT_TRUE(blend.lockRect(0, locked, all, D3DLOCK_READONLY));
        D3DXCOLOR c;
        blend.readLockedPixel(c, x, y);
        blend.unlockRect(0);
        return c;
    };
    // No layer parameter: no texel is left without weight; layer 0 takes it.
    EXPECT_EQ(texel(2, 3), D3DXCOLOR(1, 0, 0, 0));
    t->beginEdit();
    t->setBlendWeight(0, 0, 2, 1.0f);
    t->setBlendWeight(1, 0, 3, 0.5f);
    t->setBlendWeight(9, 0, 3, 0.5f); // outside: nothing
    t->endEdit();
    EXPECT_EQ(texel(0, 0), D3DXCOLOR(0, 0, 1, 0));
    const D3DXCOLOR half = texel(1, 0);
    EXPECT_NEAR(half.r, 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR(half.a, 0.5f, 1.0f / 255.0f);
}

// Data that must not divide by zero, make NaN or run without end; each
// builds, stays finite and draws or leaves out what it says.
TEST_F(Terrain, BrokenDataIsTamed) {
    struct Case {
        const char* what;
        const wchar_t* data; // inner text of HEIGHTMAP_DATA's element, attributes first
        uint32_t grid;
        uint32_t physicsStep;
    };
    const Case cases[] = {
        {"PHYSXSIZE 1 divides by zero", L"SIZE=\"9\" PHYSXSIZE=\"1\">", 9, 8},
        {"PHYSXSIZE 0", L"SIZE=\"9\" PHYSXSIZE=\"0\">", 9, 8},
        {"PHYSXSIZE past SIZE", L"SIZE=\"9\" PHYSXSIZE=\"40\">", 9, 1},
        {"negative SIZE", L"SIZE=\"-5\">", 0, 1},
        {"SIZE 1: a 2 x 2 grid without patches", L"SIZE=\"1\">", 2, 1},
        {"SIZE too large for memory", L"SIZE=\"2000000000\">", 0, 1},
        {"no octave", L"SIZE=\"9\"><PERLIN_NOISE ENABLE=\"1\" ANZAHL=\"0\"/>", 9, 1},
        {"a billion octaves", L"SIZE=\"9\"><PERLIN_NOISE ENABLE=\"1\" ANZAHL=\"1000000000\"/>", 9, 1},
        {"amplitudes summing to 0", L"SIZE=\"9\"><PERLIN_NOISE ENABLE=\"1\" ANZAHL=\"2\" PERSITANCE=\"-1\"/>", 9, 1},
        {"BLEND_SIZE 0", L"SIZE=\"9\" BLEND_SIZE=\"0\">", 9, 1},
        {"negative BLEND_SIZE", L"SIZE=\"9\" BLEND_SIZE=\"-3\">", 9, 1},
        {"huge BLEND_SIZE", L"SIZE=\"9\" BLEND_SIZE=\"1000000000\">", 9, 1},
        {"C of 0", L"SIZE=\"9\" C=\"0\">", 9, 1},
        {"huge smoothing radius",
         L"SIZE=\"9\"><SMOOTH_TERRAIN_PARAMETER RADIUS=\"100000000\" FAKTOR=\"1\"><PARAMETER/>"
         L"</SMOOTH_TERRAIN_PARAMETER><PERLIN_NOISE ENABLE=\"1\"/>",
         9, 1},
        {"a billion smoothing runs",
         L"SIZE=\"9\"><SMOOTH_TERRAIN_PARAMETER RADIUS=\"1\" FAKTOR=\"1\" ANZAHL=\"1000000000\"><PARAMETER/>"
         L"</SMOOTH_TERRAIN_PARAMETER>",
         9, 1},
        {"DIST with equal falloffs",
         L"SIZE=\"9\"><HEIGHT_PARAMETER ENABLE=\"1\"><PARAMETER TYPE=\"DIST\" FALLOFF=\"0.2 0.2\" VALUE=\"1 "
         L"0\"/></HEIGHT_PARAMETER>",
         9, 1},
        {"MAP with no channel",
         L"SIZE=\"9\"><HEIGHT_PARAMETER ENABLE=\"1\"><PARAMETER TYPE=\"MAP\" CHANNEL=\"X\"/></HEIGHT_PARAMETER>", 9, 1},
        {"blend layer out of reach",
         L"SIZE=\"9\"><TEX_PARAMETER><PARAMETER LAYER_ID=\"2000000000\"/></TEX_PARAMETER>", 9, 1},
        {"noise SCALE not a number", L"SIZE=\"9\"><PERLIN_NOISE ENABLE=\"1\" SCALE=\"nan\"/>", 9, 1},
    };
    auto camera = wideCamera(D3DXVECTOR3(0, 50, -0.01f), D3DXVECTOR3(0, 0, 0));
    for (const Case& c : cases) {
        HeldTerrain t = makeTerrain(std::wstring(L"<BASE_DATA><SCALE X=\"8\" Y=\"2\" Z=\"8\"/></BASE_DATA>"
                                                 L"<HEIGHTMAP_DATA ") +
                                    c.data + L"</HEIGHTMAP_DATA>");
        EXPECT_EQ(t->getGridSize(), c.grid) << c.what;
        EXPECT_EQ(t->getPhysicsStep(), c.physicsStep) << c.what;
        for (int32_t i = 0; i < t->getVertexCount(); ++i) {
            ASSERT_TRUE(isFiniteVector(t->getVertices()[i].position())) << c.what;
            ASSERT_TRUE(isFiniteVector(t->getVertices()[i].normal())) << c.what;
        }
        EXPECT_TRUE(std::isfinite(t->getHeight(D3DXVECTOR2(0.3f, 0.7f)))) << c.what;
        // Selection and index output run to the end.
        Triangles tris = selectAndWrite(*t, *camera, D3DXVECTOR3(0, 1, 0));
        if (c.grid >= 3)
            expectCrackFree(*t, tris, c.what);
        else
            EXPECT_EQ(tris.count(), 0u) << c.what;
    }
    // A world scale of 0 makes every world position lie outside the terrain.
    HeldTerrain flatScale = makeTerrain(L"<BASE_DATA><SCALE X=\"0\" Y=\"0\" Z=\"0\"/></BASE_DATA>"
                                        L"<HEIGHTMAP_DATA SIZE=\"5\"/>");
    EXPECT_EQ(flatScale->getHeightAt(D3DXVECTOR3(0, 0, 0)), 0.0f);
    flatScale->pullToHeight(D3DXVECTOR3(0, 3, 0), 1.0, 1.0f);
    EXPECT_EQ(flatScale->getVertex(2, 2).y, 0.0f);
}

// The saved terrain file beside the object files: an image fixes the heights
// (and locks them), "MIN" and "HEIGHT" move and scale the terrain, "BLENDSIZE"
// sizes the blend map. A name with a folder part reads no file.
TEST_F(Terrain, TheSavedTerrainFileFixesTheHeights) {
    testsupport::ScratchFolder scratch("terrain_saved");
    testsupport::Image picture{3, 1, {0xFF000000u, 0xFF800000u, 0xFFFF0000u}}; // red 0, 128, 255 along x
    ASSERT_TRUE(picture.savePng(scratch.host("hoehe.png")));
    const std::string name = "Gespeichert" + std::to_string(::getpid());
    const std::string data = "<TERRAIN TEXTUR=\"" + win32::wideToHost(scratch.name("hoehe.png")) +
                             "\" MIN=\"2\" HEIGHT=\"4\" BLENDSIZE=\"8\"/>";
    {
        FILE* f = std::fopen((name + ".data").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    const std::wstring entry = L"<BASE_DATA><SCALE X=\"4\" Y=\"1\" Z=\"4\"/></BASE_DATA>"
                               L"<HEIGHTMAP_DATA SIZE=\"5\" RAND_FAKTOR=\"1\"><PERLIN_NOISE ENABLE=\"1\"/>"
                               L"</HEIGHTMAP_DATA>";
    HeldTerrain t = makeTerrain(entry, std::wstring(name.begin(), name.end()));
    std::remove((name + ".data").c_str());
    EXPECT_TRUE(t->getLockHeight());
    EXPECT_FALSE(t->getLockTexture());
    EXPECT_EQ(t->getBlendSize(), 8u);
    EXPECT_EQ(t->getPosition().y, 2.0f);
    // Heights: 2 + 4 x the image's red, sampled linearly at u (noise switched off).
    for (uint32_t i = 0; i < 5; ++i) {
        D3DXCOLOR c;
        const float u = float(i) / 4.0f;
        const float fx = std::min(3.0f * u, 2.0f), frac = fx - std::floor(fx);
        const float reds[3] = {0.0f, 128.0f / 255.0f, 1.0f};
        const int x0 = std::min(int(fx), 2), x1 = std::min(x0 + 1, 2);
        c.r = reds[x0] + (reds[x1] - reds[x0]) * frac;
        EXPECT_NEAR(t->getVertex(i, 2).y, 2.0f + 4.0f * c.r, 1e-5) << i;
    }
    t->setHeight(D3DXVECTOR2(0.5f, 0.5f), 9.0);
    EXPECT_NE(t->getHeight(D3DXVECTOR2(0.5f, 0.5f)), 9.0f) << "the heights are fixed";

    // Without the file, or under a name that would leave the folder, the noise shapes the terrain.
    HeldTerrain elsewhere = makeTerrain(entry, L"..\\" + std::wstring(name.begin(), name.end()));
    EXPECT_FALSE(elsewhere->getLockHeight());
    EXPECT_EQ(elsewhere->getBlendSize(), 4u);
}

// Geomorphing: a refined patch's centre and edge midpoints slide towards
// where the coarser level puts them as the eye moves away.
TEST_F(Terrain, MorphingSlidesRefinedVerticesTowardsTheCoarseLevel) {
    HeldTerrain t = makeTerrain(L"<BASE_DATA><SCALE X=\"4\" Y=\"1\" Z=\"4\"/></BASE_DATA>"
                                L"<HEIGHTMAP_DATA SIZE=\"5\" RAND_FAKTOR=\"1\" MORPHING=\"1\" C=\"1\" c=\"0\"/>");
    float spike[5][5] = {};
    spike[2][2] = 4.0f;
    setHeights(*t, spike);
    auto camera = wideCamera(D3DXVECTOR3(0, 50, -0.01f), D3DXVECTOR3(0, 0, 0));
    // The root (half 2, C 1, c 0) is refined while the eye is closer than 2 to
    // its centre vertex where it stands now; the centre's coarse height is the
    // mean of two corners (0), so it slides from 4 towards 0 by f = distance / 2.
    const std::tuple<float, float, float> steps[] = {
        {4.0f, 0.0f, 4.0f}, // on the centre: f 0, full detail
        {5.0f, 0.5f, 2.0f}, // 1 above it: halfway down
        {1.5f, 0.25f, 3.0f}, // 0.5 below where it now stands
        {9.0f, 1.0f, 3.0f},  // far: drawn whole, the vertex stays where it was
    };
    for (const auto& [eyeY, f, want] : steps) {
        t->selectPatches(*camera, D3DXVECTOR3(0, eyeY, 0));
        EXPECT_NEAR(t->getVertex(2, 2).y, want, 1e-5) << eyeY << " (f " << f << ")";
    }
    // The midpoints' coarse heights are the means of their edges' corners: 0, as they stand.
    EXPECT_EQ(t->getVertex(2, 0).y, 0.0f);
}

// The visible box: the union of the visible patches' boxes, not the whole terrain.
TEST_F(Terrain, VisibleBoxOfTheSelectedPatches) {
    HeldTerrain t = makeTerrain(L"<BASE_DATA><SCALE X=\"64\" Y=\"8\" Z=\"64\"/></BASE_DATA>"
                                L"<HEIGHTMAP_DATA SIZE=\"65\" RAND_FAKTOR=\"1\"><PERLIN_NOISE ENABLE=\"1\" SEED=\"3\"/>"
                                L"</HEIGHTMAP_DATA>");
    LookAtCamera camera(L"Blick");
    camera.setNearFar(0.5, 1000.0);
    camera.setFov(40.0, 0.0);
    camera.setEyePosition(D3DXVECTOR3(0, 9, 0));
    camera.setLookAt(D3DXVECTOR3(30, 4, 0));
    camera.updateMatrices();
    const BoundingBox box = t->getVisibleBoundingBox(camera);
    const BoundingBox& all = t->getBoundingBox();
    EXPECT_LT(box.m_min.x, box.m_max.x);
    EXPECT_GT(box.m_min.x, all.m_min.x + 16.0f) << "nothing far behind the eye";
    EXPECT_LE(box.m_max.x, all.m_max.x);
    EXPECT_GT(box.m_max.x, 24.0f) << "the patches ahead";
    // Looking up into the sky sees no patch: the box stays empty at the position.
    camera.setEyePosition(D3DXVECTOR3(0, 20, 0));
    camera.setLookAt(D3DXVECTOR3(0, 100, 0.1f));
    camera.updateMatrices();
    const BoundingBox none = t->getVisibleBoundingBox(camera);
    EXPECT_EQ(none.m_min, none.m_max);
}

// The factory's kind: "HEIGHTMAP" entries become terrains, and "CLIPMAP"
// entries too when the file asks for it, moved by half their scale and drawn
// with the kept "HEIGHTMAP_EFFECT" (none found here: no bundle).
TEST_F(Terrain, TheFactoryBuildsHeightmapsAlsoFromClipmapEntries) {
    HeightMapKindScope kinds;
    ObjektManager manager;
    XMLNode top = testsupport::parse(
        L"<OBJEKTE MAKE_CLIPMAP_2_HEIGHTMAP=\"1\" HEIGHTMAP_EFFECT=\"Fehlt\">"
        L"<OBJEKT NAME=\"Clip\" TYPE=\"CLIPMAP\"><BASE_DATA><SCALE X=\"100\" Y=\"10\" Z=\"100\"/></BASE_DATA>"
        L"<HEIGHTMAP_DATA SIZE=\"5\"/></OBJEKT>"
        L"<OBJEKT NAME=\"Hoehe\" TYPE=\"HEIGHTMAP\"><HEIGHTMAP_DATA SIZE=\"9\"/></OBJEKT></OBJEKTE>");
    const std::vector<WorldObjekt*> loaded = manager.loadFile(top);
    ASSERT_EQ(loaded.size(), 2u);
    auto* clip = dynamic_cast<HeightMapObjekt*>(manager.getObjekt(L"Clip"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getPosition(), D3DXVECTOR3(50, 0, 50));
    EXPECT_EQ(clip->getEffectBundle(), nullptr);
    EXPECT_FLOAT_EQ(clip->getVertex(2, 2).x, 50.0f) << "the grid is built where the object now stands";
    // Users reach a terrain by name through the interface.
    HeightMap* terrain = dynamic_cast<HeightMap*>(manager.getObjekt(L"Hoehe"));
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->getNormal(D3DXVECTOR2(0.5f, 0.5f), true), D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(static_cast<HeightMapObjekt*>(terrain)->getGridSize(), 9u);
    EXPECT_EQ(clip->clone(), nullptr) << "a terrain is never copied";
}
