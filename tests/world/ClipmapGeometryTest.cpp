// The clipmap's levels on the device: mesh sizes and coverage, the border
// modes, level textures filled around the viewer and kept up to date
// toroidally as it moves, the instance records, and the terrain's height
// queries and ray march.

#include "core/data/XMLNode.h"
#include "render3d/camera/LookAtCamera.h"
#include "tests/support/EngineStart.h"
#include "tests/world/ClipmapHarness.h"
#include "tests/support/XmlText.h"
#include "world/OstrelObjekt/ClipmapObjekt.h"
#include "world/terrain/ClipmapGeometry.h"
#include "world/terrain/Parameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Ostrel;

namespace {

// A height of 0.25 u + 0.5 v (plus a little of u v, so no two texels agree
// by accident), known at every terrain coordinate.
class Slope : public Parameter {
public:
    float evaluate(const D3DXVECTOR2& uv) override { return 0.25f * uv.x + 0.5f * uv.y + 0.125f * uv.x * uv.y; }
    D3DXVECTOR4 evaluateVector(const D3DXVECTOR2& uv) override { return splat(evaluate(uv)); }
    Parameter* clone() const override { return new Slope(*this); }
};

class ClipmapLevels : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(testsupport::startDeviceInterface(), nullptr); }

    // Red and green of texel (x, z) of a level texture, addressed with the mask.
    static std::pair<float, float> texel(const ClipmapGeometry& g, uint32_t level, int32_t x, int32_t z) {
        IDirect3DTexture9* t = g.getLevel(level).texture;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const int32_t mask = int32_t(g.getTextureSize()) - 1;
        const auto* p = reinterpret_cast<const float*>(static_cast<const uint8_t*>(locked.pBits) +
                                                       size_t(z & mask) * size_t(locked.Pitch)) +
                        size_t(x & mask) * 4;
        const std::pair<float, float> out(p[0], p[1]);
        t->UnlockRect(0);
        return out;
    }

    // Every texel of the level's window holds the height of its own grid point.
    static void expectWindowCurrent(const ClipmapGeometry& g, uint32_t level, const char* when) {
        const ClipmapLevel& lv = g.getLevel(level);
        const int32_t d = 1 << level, s = int32_t(g.getTextureSize()), w = g.getWindowOffset();
        const int32_t x0 = (lv.positionX >> level) - w, z0 = (lv.positionZ >> level) - w;
        int wrong = 0;
        for (int32_t z = z0; z < z0 + s; ++z)
            for (int32_t x = x0; x < x0 + s; ++x) {
                const double u = double(x * d + lv.originX) / s, v = double(z * d + lv.originZ) / s;
                const float expected = g.sampleHeight(u, v);
                if (std::fabs(texel(g, level, x, z).first - expected) > 1e-6f && ++wrong <= 3)
                    ADD_FAILURE() << when << ": level " << level << " texel " << x << "," << z << " holds "
                                  << texel(g, level, x, z).first << ", its point's height is " << expected;
            }
        EXPECT_EQ(wrong, 0) << when << ": level " << level;
    }
};

} // namespace

// Sizes as the level layout gives them, for the smallest and the usual level.
TEST(ClipmapMeshes, CountsForSevenAndOneHundredTwentySeven) {
    struct Case {
        uint32_t n, blockVertices, blockTriangles, fixupVertices, fixupTriangles, trimVertices, trimTriangles,
            perimeterVertices, perimeterTriangles;
    };
    const Case cases[] = {{7, 4, 2, 24, 16, 18, 14, 24, 10}, {127, 1024, 1922, 384, 496, 258, 254, 504, 250}};
    for (const Case& c : cases) {
        const uint32_t m = (c.n + 1) / 4;
        EXPECT_EQ(clipmapBlockMesh(m).vertexCount(), c.blockVertices) << c.n;
        EXPECT_EQ(clipmapBlockMesh(m).triangleCount(), c.blockTriangles) << c.n;
        EXPECT_EQ(clipmapFixupMesh(m, c.n).vertexCount(), c.fixupVertices) << c.n;
        EXPECT_EQ(clipmapFixupMesh(m, c.n).triangleCount(), c.fixupTriangles) << c.n;
        for (uint32_t o = 0; o < 4; ++o) {
            EXPECT_EQ(clipmapTrimMesh(m, o).vertexCount(), c.trimVertices) << c.n << " trim " << o;
            EXPECT_EQ(clipmapTrimMesh(m, o).triangleCount(), c.trimTriangles) << c.n << " trim " << o;
        }
        EXPECT_EQ(clipmapDegenerateMesh(c.n).vertexCount(), c.perimeterVertices) << c.n;
        EXPECT_EQ(clipmapDegenerateMesh(c.n).triangleCount(), c.perimeterTriangles) << c.n;
    }
}

// The finest level's meshes as placed by its instances (twelve ring blocks,
// four centre blocks, the fix-ups, trims 1 and 3) cover its n x n square with
// no hole: every grid cell once (two triangles of half its area), but for the
// two corners where the two trims' strips meet and both lie, at one height.
TEST(ClipmapMeshes, TheFinestLevelCoversItsSquareOnce) {
    const uint32_t n = 15, m = 4;
    std::vector<int> area2(size_t(n - 1) * (n - 1), 0); // twice the covered area per cell
    auto add = [&](const ClipmapMesh& mesh, int32_t ox, int32_t oz) {
        for (uint32_t t = 0; t < mesh.triangleCount(); ++t) {
            int32_t x[3], z[3];
            for (int k = 0; k < 3; ++k) {
                x[k] = mesh.xz[2 * mesh.indices[3 * t + k]] + ox;
                z[k] = mesh.xz[2 * mesh.indices[3 * t + k] + 1] + oz;
            }
            const int cross = (x[1] - x[0]) * (z[2] - z[0]) - (x[2] - x[0]) * (z[1] - z[0]);
            if (cross == 0)
                continue; // zero-area
            const int32_t cx = std::min({x[0], x[1], x[2]}), cz = std::min({z[0], z[1], z[2]});
            ASSERT_GE(cx, 0);
            ASSERT_LT(cx, int32_t(n - 1));
            ASSERT_GE(cz, 0);
            ASSERT_LT(cz, int32_t(n - 1));
            area2[size_t(cz) * (n - 1) + size_t(cx)] += std::abs(cross);
        }
    };
    const float fm = float(m);
    const std::pair<float, float> origins[16] = {{0, 0},
                                                 {fm - 1, 0},
                                                 {2 * fm, 0},
                                                 {3 * fm - 1, 0},
                                                 {3 * fm - 1, fm - 1},
                                                 {3 * fm - 1, 2 * fm},
                                                 {3 * fm - 1, 3 * fm - 1},
                                                 {2 * fm, 3 * fm - 1},
                                                 {fm - 1, 3 * fm - 1},
                                                 {0, 3 * fm - 1},
                                                 {0, 2 * fm},
                                                 {0, fm - 1},
                                                 {fm, fm},
                                                 {2 * fm - 1, fm},
                                                 {fm, 2 * fm - 1},
                                                 {2 * fm - 1, 2 * fm - 1}};
    const ClipmapMesh block = clipmapBlockMesh(m);
    for (const auto& o : origins)
        add(block, int32_t(o.first), int32_t(o.second));
    add(clipmapFixupMesh(m, n), 0, 0);
    add(clipmapTrimMesh(m, 1), 0, 0);
    add(clipmapTrimMesh(m, 3), 0, 0);
    add(clipmapDegenerateMesh(n), 0, 0);
    const std::set<std::pair<uint32_t, uint32_t>> twice = {{3 * m - 2, m - 1}, {m - 1, 3 * m - 2}};
    for (uint32_t z = 0; z + 1 < n; ++z)
        for (uint32_t x = 0; x + 1 < n; ++x)
            EXPECT_EQ(area2[size_t(z) * (n - 1) + x], twice.count({x, z}) ? 4 : 2) << "cell " << x << "," << z;
}

TEST(ClipmapMeshes, BorderModes) {
    struct Case {
        uint32_t mode;
        double u, v;
        bool ground;
        double su, sv;
        float fade;
    };
    const Case cases[] = {
        {0, 0.5, 0.25, true, 0.5, 0.25, 1.0f},   {0, 1.5, 0.5, false, 0, 0, 1.0f},
        {0, 0.5, -0.1, false, 0, 0, 1.0f},       {1, 1.5, -2.0, true, 1.0, 0.0, 1.0f},
        {2, 1.5, -0.25, true, 0.5, 0.25, 1.0f},  {2, 2.25, -1.25, true, 0.25, 0.75, 1.0f},
        {2, 1.0, 0.0, true, 0.0, 0.0, 1.0f},     {3, -4.0, 0.5, true, 0.0, 0.5, 0.5f},
        {3, -0.5, -20.0, true, 0.0, 0.0, 0.0f},  {3, 3.0, 0.5, true, 1.0, 0.5, 1.0f},
        {1, NAN, 0.5, false, 0, 0, 1.0f},        {2, -1e30, 0.5, true, 0.0, 0.5, 1.0f},
    };
    for (const Case& c : cases) {
        double u = c.u, v = c.v;
        float fade = -1.0f;
        const bool ground = clipmapBorderSample(c.mode, u, v, fade);
        EXPECT_EQ(ground, c.ground) << c.mode << " " << c.u << " " << c.v;
        if (!ground || !c.ground)
            continue;
        EXPECT_NEAR(u, c.su, 1e-12) << c.mode << " " << c.u;
        EXPECT_NEAR(v, c.sv, 1e-12) << c.mode << " " << c.v;
        EXPECT_FLOAT_EQ(fade, c.fade) << c.mode << " " << c.u << " " << c.v;
    }
}

TEST_F(ClipmapLevels, BuildLaysOutLevelsAndFillsThemAroundTheOrigin) {
    Slope slope;
    ClipmapGeometry g;
    ASSERT_TRUE(g.build(nullptr, &slope, 1, 5, 127, 1024));
    EXPECT_EQ(g.getM(), 32u);
    EXPECT_EQ(g.getWindowOffset(), 448);
    EXPECT_EQ(g.getInstanceRecordCount(), 69u);
    D3DVERTEXBUFFER_DESC desc{};
    g.getInstanceBuffer()->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 2208u);
    const int32_t origins[5] = {-63, -125, -249, -497, -993};
    for (uint32_t l = 0; l < 5; ++l) {
        EXPECT_EQ(g.getLevel(l).originX, origins[l]);
        EXPECT_EQ(g.getLevel(l).originZ, origins[l]);
        ASSERT_NE(g.getLevel(l).texture, nullptr);
    }
    EXPECT_EQ(g.getBlockOrigin(3), D3DXVECTOR2(95, 0));
    EXPECT_EQ(g.getBlockOrigin(15), D3DXVECTOR2(63, 63));
    EXPECT_EQ(g.getTexelsWritten(), 5u * 1024u * 1024u) << "every level filled whole, once";
    // Texel -448 and 575 are both written (the window is -448 .. 575).
    const double u0 = double(-448 + origins[0]) / 1024.0, u1 = double(575 + origins[0]) / 1024.0;
    EXPECT_FLOAT_EQ(texel(g, 0, -448, 0).first, g.sampleHeight(u0, double(origins[0]) / 1024.0));
    EXPECT_FLOAT_EQ(texel(g, 0, 575, 0).first, g.sampleHeight(u1, double(origins[0]) / 1024.0));
    // Green: what the next coarser level shows between its points.
    const int32_t x = 10, z = 20; // even
    const auto h = [&](int i, int j) {
        return g.sampleHeight(double((x + j) + origins[0]) / 1024.0, double((z + i) + origins[0]) / 1024.0);
    };
    EXPECT_FLOAT_EQ(texel(g, 0, x, z).second, h(0, 0));
    EXPECT_FLOAT_EQ(texel(g, 0, x, z + 1).second, (h(0, 0) + h(2, 0)) / 2);
    EXPECT_FLOAT_EQ(texel(g, 0, x + 1, z).second, (h(0, 0) + h(0, 2)) / 2);
    EXPECT_FLOAT_EQ(texel(g, 0, x + 1, z + 1).second, (h(0, 0) + h(2, 2)) / 2);
}

TEST_F(ClipmapLevels, SizesOutsideTheLimitsBuildNothing) {
    Slope slope;
    struct Case {
        uint16_t levels, n, s;
    };
    const Case cases[] = {{5, 3, 64}, {5, 6, 64}, {0, 15, 64}, {5, 2047, 4096}, {30, 15, 64}, {3, 15, 100}};
    for (const Case& c : cases) {
        ClipmapGeometry g;
        EXPECT_FALSE(g.build(nullptr, &slope, 0, c.levels, c.n, c.s)) << c.levels << " " << c.n << " " << c.s;
        EXPECT_FALSE(g.isBuilt());
    }
    ClipmapGeometry smallest;
    EXPECT_TRUE(smallest.build(nullptr, &slope, 0, 1, 7, 16));
}

// The viewer walks one cell at a time in +x: level 0 moves by 2 finest
// units every second cell, level 1 by 4 every fourth; each move refills a
// two-texel column of S rows and nothing else, and every window stays
// current. A jump of more than S refills the levels that moved, whole.
TEST_F(ClipmapLevels, MovesRefillOnlyWhatEnteredTheWindow) {
    Slope slope;
    ClipmapGeometry g;
    const uint32_t s = 32, levels = 3;
    ASSERT_TRUE(g.build(nullptr, &slope, 2, levels, 7, uint16_t(s)));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    g.update(D3DXVECTOR3(0.5f, 0.0f, 0.5f), identity);
    struct Step {
        float x;
        int32_t level0, level1, level2;
        uint64_t texels;
    };
    const Step steps[] = {{1.2f, 0, 0, 0, 0},      {2.7f, 2, 0, 0, 2 * s},      {3.0f, 2, 0, 0, 0},
                          {4.1f, 4, 4, 0, 4 * s},  {5.9f, 4, 4, 0, 0},          {8.0f, 8, 8, 8, 8 * s},
                          {8.9f, 8, 8, 8, 0},      {7.5f, 6, 4, 0, 6 * s}};
    for (const Step& st : steps) {
        const uint64_t before = g.getTexelsWritten();
        g.update(D3DXVECTOR3(st.x, 0.0f, 0.5f), identity);
        EXPECT_EQ(g.getLevel(0).positionX, st.level0) << st.x;
        EXPECT_EQ(g.getLevel(1).positionX, st.level1) << st.x;
        EXPECT_EQ(g.getLevel(2).positionX, st.level2) << st.x;
        EXPECT_EQ(g.getTexelsWritten() - before, st.texels) << st.x;
        for (uint32_t l = 0; l < levels; ++l)
            expectWindowCurrent(g, l, ("at x " + std::to_string(st.x)).c_str());
    }
    // A diagonal step and a step back in z.
    g.update(D3DXVECTOR3(9.5f, 0.0f, 2.5f), identity);
    g.update(D3DXVECTOR3(9.5f, 0.0f, -3.5f), identity);
    for (uint32_t l = 0; l < levels; ++l)
        expectWindowCurrent(g, l, "after moves in z");
    // A jump far past the window.
    const uint64_t before = g.getTexelsWritten();
    g.update(D3DXVECTOR3(1000.0f, 0.0f, -700.0f), identity);
    EXPECT_EQ(g.getTexelsWritten() - before, uint64_t(levels) * s * s);
    for (uint32_t l = 0; l < levels; ++l)
        expectWindowCurrent(g, l, "after a jump");
    EXPECT_EQ(g.getPositionX(), 1000);
    EXPECT_EQ(g.getPositionZ(), -700);
}

// The instance records of a level after a move: scale and offset of the
// block in finest units, and of the level texture's coordinates.
TEST_F(ClipmapLevels, InstanceRecordsAfterAMove) {
    Slope slope;
    ClipmapGeometry g;
    const uint32_t s = 64;
    ASSERT_TRUE(g.build(nullptr, &slope, 0, 2, 15, uint16_t(s)));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    g.update(D3DXVECTOR3(6.5f, 0.0f, -3.5f), identity);
    ASSERT_EQ(g.getLevel(0).positionX, 6);
    ASSERT_EQ(g.getLevel(0).positionZ, -4);
    ASSERT_EQ(g.getLevel(1).positionX, 4);
    ASSERT_EQ(g.getLevel(1).positionZ, -4);
    EXPECT_EQ(g.getLevel(0).blockCount, 12);
    EXPECT_EQ(g.getCenterBlockCount(), 4u);
    void* data = nullptr;
    ASSERT_EQ(g.getInstanceBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::vector<float> records(static_cast<const float*>(data),
                               static_cast<const float*>(data) + g.getInstanceRecordCount() * 8);
    g.getInstanceBuffer()->Unlock();
    const float fs = float(s);
    struct Expected {
        uint32_t record;
        float values[8];
    };
    // Level 0: origin -7, spacing 1; level 1: origin 1 - 7 x 2 = -13, spacing 2.
    const Expected expected[] = {
        {0, {1, 1, 6 - 7 + 0, -4 - 7 + 0, 1 / fs, 1 / fs, 6 / fs, -4 / fs}},
        {5, {1, 1, 6 - 7 + 11, -4 - 7 + 8, 1 / fs, 1 / fs, (6 + 11) / fs, (-4 + 8) / fs}},
        {12 + 7, {2, 2, 4 - 13 + 8 * 2, -4 - 13 + 11 * 2, 1 / fs, 1 / fs, (2 + 8) / fs, (-2 + 11) / fs}},
        {24 + 3, {1, 1, 6 - 7 + 7, -4 - 7 + 7, 1 / fs, 1 / fs, (6 + 7) / fs, (-4 + 7) / fs}},
        {28 + 1, {2, 2, 4 - 13, -4 - 13, 1 / fs, 1 / fs, 2 / fs, -2 / fs}},
    };
    for (const Expected& e : expected)
        for (int k = 0; k < 8; ++k)
            EXPECT_FLOAT_EQ(records[e.record * 8 + k], e.values[k]) << "record " << e.record << " value " << k;
}

namespace {

// A clipmap built as the object manager's load builds it (stage 0).
testsupport::HeldClipmap builtClipmap(const std::wstring& inner) {
    testsupport::HeldClipmap c = testsupport::makeClipmap(inner);
    c->create(0);
    return c;
}

} // namespace

TEST_F(ClipmapLevels, HeightQueries) {
    testsupport::HeldClipmap c = builtClipmap(L"<BASE_DATA><POSITION X=\"100\" Y=\"5\" Z=\"100\"/>"
                                 L"<SCALE X=\"1000\" Y=\"50\" Z=\"1000\"/></BASE_DATA>"
                                 L"<CLIPMAP_DATA SIZE_TEX=\"64\" SIZE_CENTER=\"16\" ANZ_LAYERS=\"2\"/>");
    ASSERT_NE(c->getGeometry(), nullptr);
    // No parameter: flat at the object's height, normals up.
    EXPECT_FLOAT_EQ(c->getHeightAt(D3DXVECTOR3(600, 0, 350)), 5.0f);
    EXPECT_EQ(c->getNormal(D3DXVECTOR2(0.5f, 0.5f), false), D3DXVECTOR3(0, 1, 0));
    const D3DXVECTOR2 uv = c->worldToTerrain(D3DXVECTOR3(600, 0, 350));
    EXPECT_FLOAT_EQ(uv.x, 0.5f);
    EXPECT_FLOAT_EQ(uv.y, 0.25f);

    // A slope handed to the geometry as the object's parameter.
    Slope slope;
    c->getGeometry()->setHeightParameter(&slope);
    const auto h = [&](float u, float v) { return 5.0f + 50.0f * slope.evaluate(D3DXVECTOR2(u, v)); };
    EXPECT_FLOAT_EQ(c->getHeightAt(D3DXVECTOR3(600, 0, 350)), h(0.5f, 0.25f));
    EXPECT_FLOAT_EQ(c->getHeight(D3DXVECTOR2(1.25f, -0.25f)), h(0.25f, 0.75f)) << "coordinates repeat";
    EXPECT_FLOAT_EQ(c->getHeight(D3DXVECTOR2(1.0f, 0.0f)), h(1.0f, 0.0f)) << "1 stays 1";
    EXPECT_FLOAT_EQ(c->getHeightAtXZ(D3DXVECTOR2(600, 350)), h(0.5f, 0.25f));
    const D3DXVECTOR3 p = c->getPosition(D3DXVECTOR2(0.5f, 0.25f));
    EXPECT_FLOAT_EQ(p.x, 600.0f);
    EXPECT_FLOAT_EQ(p.z, 350.0f);
    EXPECT_NEAR(p.y, h(0.5f, 0.25f), 1e-4f);
    EXPECT_EQ(c->getPosition(D3DXVECTOR2(1.5f, 0.5f)), c->getPosition()) << "outside the map: the object's position";
    // The normal of the slope 50 x (0.25 + 0.125 v) per 1000 along x, 50 x (0.5 + 0.125 u) along z.
    const D3DXVECTOR3 n = c->getNormal(D3DXVECTOR2(0.5f, 0.5f), false);
    D3DXVECTOR3 expected(-50.0f * (0.25f + 0.0625f) / 1000.0f, 1.0f, -50.0f * (0.5f + 0.0625f) / 1000.0f);
    D3DXVec3Normalize(&expected, &expected);
    EXPECT_NEAR(n.x, expected.x, 1e-3f);
    EXPECT_NEAR(n.y, expected.y, 1e-3f);
    EXPECT_NEAR(n.z, expected.z, 1e-3f);
    c->getGeometry()->setHeightParameter(nullptr);
}

// A raised area: the object's parameter changes at once, the geometry's (and
// so the heights) at the commit, which writes every level again; the normal
// parameter is never used again.
TEST_F(ClipmapLevels, ARaisedAreaTakesEffectAtTheCommit) {
    testsupport::HeldClipmap c = builtClipmap(
        L"<BASE_DATA><SCALE X=\"100\" Y=\"10\" Z=\"100\"/></BASE_DATA>"
        L"<CLIPMAP_DATA SIZE_TEX=\"32\" SIZE_CENTER=\"8\" ANZ_LAYERS=\"2\"><HEIGHTMAP TYPE=\"STATIC\" VALUE=\"0.1\"/>"
        L"<NORMALS TYPE=\"STATIC\" VECTOR=\"1 1 1\"/></CLIPMAP_DATA>");
    ASSERT_NE(c->getGeometry(), nullptr);
    const D3DXVECTOR2 centre(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(c->getHeight(centre), 1.0f);
    EXPECT_NEAR(c->getNormal(centre, false).x, 0.57735f, 1e-4f) << "from the normal parameter";
    const uint64_t before = c->getGeometry()->getTexelsWritten();
    c->addHeightArea(centre, 0.0f, 0.4f, 20.0);
    EXPECT_TRUE(c->getHeightsChanged());
    EXPECT_FLOAT_EQ(c->getHeight(centre), 1.0f) << "the geometry still samples the old heights";
    EXPECT_NEAR(c->getNormal(centre, false).y, 1.0f, 1e-3f) << "normals from the heights now";
    c->endEdit();
    EXPECT_FALSE(c->getHeightsChanged());
    EXPECT_TRUE(c->getHeightsModified());
    EXPECT_FLOAT_EQ(c->getHeight(centre), 5.0f);
    EXPECT_FLOAT_EQ(c->getHeight(D3DXVECTOR2(0.5f, 0.6f)), 1.0f + 10.0f * 0.4f * 0.5f) << "halfway out";
    EXPECT_FLOAT_EQ(c->getHeight(D3DXVECTOR2(0.5f, 0.8f)), 1.0f) << "beyond the radius";
    EXPECT_EQ(c->getGeometry()->getTexelsWritten() - before, 2u * 32u * 32u) << "every level written again";
    EXPECT_GT(c->getNormal(D3DXVECTOR2(0.5f, 0.6f), false).z, 0.1f) << "the slope down from the centre";
}

// The ray march: a crossing refined twice to the last sample before the
// surface, a ray that never meets it, a ray from below coming out.
TEST_F(ClipmapLevels, RayMarch) {
    testsupport::HeldClipmap c = builtClipmap(L"<BASE_DATA><SCALE X=\"100\" Y=\"10\" Z=\"100\"/></BASE_DATA>"
                                 L"<CLIPMAP_DATA SIZE_TEX=\"32\" SIZE_CENTER=\"8\" ANZ_LAYERS=\"1\">"
                                 L"<HEIGHTMAP TYPE=\"STATIC\" VALUE=\"0.5\"/></CLIPMAP_DATA>");
    ASSERT_NE(c->getGeometry(), nullptr);
    float distance = -1.0f;
    // Straight down from 25 onto the plane at 5: the range is 100 (under twice
    // the scale's length), the first step 0.1, the second 0.002, and a third
    // would be under 0.001.
    ASSERT_TRUE(c->intersectRay(D3DXVECTOR3(50, 25, 50), D3DXVECTOR3(0, -2, 0), 100.0f, distance));
    EXPECT_LE(distance, 20.001f);
    EXPECT_GT(distance, 20.0f - 0.005f) << "refined to well under the first step";
    distance = -1.0f;
    EXPECT_FALSE(c->intersectRay(D3DXVECTOR3(50, 25, 50), D3DXVECTOR3(0, 1, 0), 100.0f, distance));
    EXPECT_EQ(distance, -1.0f) << "not written";
    ASSERT_TRUE(c->intersectRay(D3DXVECTOR3(50, 0, 50), D3DXVECTOR3(0, 1, 0), 100.0f, distance));
    EXPECT_NEAR(distance, 5.0f, 0.01f) << "a ray from below comes out";
}

// A reset drops the geometry and builds it at the origin again; the next
// camera call centres it on the viewer even with the camera unchanged.
TEST_F(ClipmapLevels, ARebuiltGeometryIsCentredAtOnce) {
    testsupport::HeldClipmap c = builtClipmap(L"<BASE_DATA><SCALE X=\"100\" Y=\"10\" Z=\"100\"/></BASE_DATA>"
                                 L"<CLIPMAP_DATA SIZE_TEX=\"32\" SIZE_CENTER=\"8\" ANZ_LAYERS=\"2\"/>");
    LookAtCamera camera(L"Blick");
    camera.setNearFar(0.5, 1000.0);
    camera.setFov(40.0, 0.0);
    camera.setEyePosition(D3DXVECTOR3(50.3f, 20, 25.3f));
    camera.setLookAt(D3DXVECTOR3(60, 0, 40));
    camera.updateMatrices();
    c->calcCameraParams(camera, nullptr);
    ASSERT_NE(c->getGeometry(), nullptr);
    EXPECT_EQ(c->getGeometry()->getPositionX(), 16) << "32 x 50.3 / 100, whole cells";
    EXPECT_EQ(c->getGeometry()->getPositionZ(), 8);
    const uint64_t before = c->getGeometry()->getTexelsWritten();
    c->calcCameraParams(camera, nullptr);
    EXPECT_EQ(c->getGeometry()->getTexelsWritten(), before) << "an unchanged camera re-centres nothing";
    c->onBeforeReset();
    EXPECT_EQ(c->getGeometry(), nullptr);
    c->onAfterReset();
    ASSERT_NE(c->getGeometry(), nullptr);
    EXPECT_EQ(c->getGeometry()->getPositionX(), 0);
    c->calcCameraParams(camera, nullptr);
    EXPECT_EQ(c->getGeometry()->getPositionX(), 16);
    EXPECT_EQ(c->getGeometry()->getPositionZ(), 8);
    c->create(1);
    EXPECT_EQ(c->getGeometry()->getPositionX(), 16) << "stage 1 changes nothing";
    c->calcBoundingBox();
    EXPECT_EQ(c->getTerrainBox().m_max, D3DXVECTOR3(100, 10, 100));
    EXPECT_EQ(c->getVisibleBoundingBox(camera).m_min, D3DXVECTOR3(-50, -5, -50));
}
