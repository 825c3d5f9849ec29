// A clipmap terrain drawn headless through the viewer's path from two viewer
// positions, compared with frames ray-cast here through the levels as their
// layout places them: every level re-centred on the viewer's cell, its blocks,
// fix-ups, trims and perimeter at their grid points, heights sampled from
// the terrain's noise with mirrored repetition past the map, blended towards
// the coarser level's heights in the band around each level's edge, normals
// from the neighbouring points, coloured as the clipmap effect colours them.
// A frame one pixel off or turned over fails; after a device reset the
// terrain is drawn again the same.

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/EngineStart.h"
#include "tests/support/Image.h"
#include "tests/support/RayCast.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"
#include "tests/world/SunReference.h"
#include "tests/world/TriangleCast.h"
#include "tests/world/WorldFrameTest.h"
#include "tools/render3dview/ViewFrame.h"
#include "world/WorldKinds.h"
#include "world/terrain/ClipmapGeometry.h"
#include "world/terrain/Parameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

using testsupport::Vec;

constexpr int kClipWidth = 320, kClipHeight = 240;
constexpr uint32_t kClipSky = 0xFF9BB9D7;
constexpr double kClipFov = 50;
constexpr int kClipTolerance = 3;
// The map: 128 x 28 x 128 world units at (-64, -12, -64), 32 texels a level
// texture, levels of 15 x 15 vertices, three of them.
constexpr int kS = 32, kN = 15, kLevels = 3;
const Vec kMapPosition{-64, -12, -64}, kMapScale{128, 28, 128};
const wchar_t* const kHeights = L"<HEIGHTMAP TYPE=\"PERLIN\" SEED=\"4711\" ANZAHL=\"5\" PERSISTANCE=\"0.55\" SCALE=\"14 14\"/>";

std::wstring clipmapEntry() {
    return L"<OBJEKT NAME=\"Weite\" TYPE=\"CLIPMAP\"><BASE_DATA EFFECT=\"Clipmap\"><RENDERPASSES DEFAULT=\"1\"/>"
           L"<POSITION X=\"-64\" Y=\"-12\" Z=\"-64\"/><SCALE X=\"128\" Y=\"28\" Z=\"128\"/></BASE_DATA>"
           L"<CLIPMAP_DATA SIZE_TEX=\"32\" SIZE_CENTER=\"16\" ANZ_LAYERS=\"3\" RAND_TYP=\"WRAP\">" +
           std::wstring(kHeights) + L"</CLIPMAP_DATA></OBJEKT>";
}

// Mirrored repetition of a terrain coordinate.
double mirrored(double c) {
    const double whole = std::trunc(c);
    const bool odd = std::fmod(std::fabs(whole), 2.0) == 1.0;
    if ((c > 0 && odd) || (c < 0 && !odd))
        c = 1.0 - c;
    if (c < 0)
        c -= std::floor(c);
    if (c > 1)
        c -= std::floor(c);
    return c;
}

// The levels as their layout places them around the viewer's cell.
class ClipmapLayout {
public:
    ClipmapLayout(Parameter& heights, int cellX, int cellZ) : m_heights(heights), m_cellX(cellX), m_cellZ(cellZ) {}

    // Adds the levels' triangles to the caster.
    void addTo(worldtest::TriangleCast& cast) {
        const int m = (kN + 1) / 4;
        const int origins[16][2] = {{0, 0},
                                    {m - 1, 0},
                                    {2 * m, 0},
                                    {3 * m - 1, 0},
                                    {3 * m - 1, m - 1},
                                    {3 * m - 1, 2 * m},
                                    {3 * m - 1, 3 * m - 1},
                                    {2 * m, 3 * m - 1},
                                    {m - 1, 3 * m - 1},
                                    {0, 3 * m - 1},
                                    {0, 2 * m},
                                    {0, m - 1},
                                    {m, m},
                                    {2 * m - 1, m},
                                    {m, 2 * m - 1},
                                    {2 * m - 1, 2 * m - 1}};
        const ClipmapMesh block = clipmapBlockMesh(uint32_t(m));
        const ClipmapMesh fixup = clipmapFixupMesh(uint32_t(m), kN);
        const ClipmapMesh perimeter = clipmapDegenerateMesh(kN);
        for (int level = 0; level < kLevels; ++level) {
            const int d = 1 << level;
            const int px = m_cellX & ~(2 * d - 1), pz = m_cellZ & ~(2 * d - 1);
            int id = 1 + level * 100;
            for (int b = 0; b < (level == 0 ? 16 : 12); ++b)
                add(block, level, px, pz, origins[b][0], origins[b][1], id++);
            if (level == 0) {
                add(clipmapTrimMesh(uint32_t(m), 1), level, px, pz, 0, 0, id++);
                add(clipmapTrimMesh(uint32_t(m), 3), level, px, pz, 0, 0, id++);
            } else {
                // Where the finer level sits in this one.
                const int fd = d / 2;
                const int fx = m_cellX & ~(2 * fd - 1), fz = m_cellZ & ~(2 * fd - 1);
                const bool x = (fx & d) != 0, z = (fz & d) != 0;
                const uint32_t orientation = !x && !z ? 1 : x && !z ? 0 : !x && z ? 2 : 3;
                add(clipmapTrimMesh(uint32_t(m), orientation), level, px, pz, 0, 0, id++);
            }
            add(fixup, level, px, pz, 0, 0, id++);
            add(perimeter, level, px, pz, 0, 0, id++);
        }
        for (const worldtest::CastTriangle& t : m_triangles)
            cast.add(t);
    }

private:
    double height(int gx, int gz) const {
        const D3DXVECTOR2 uv(float(mirrored(double(gx) / kS)), float(mirrored(double(gz) / kS)));
        return m_heights.evaluate(uv);
    }

    // Red and green of a level texel: the level's height and the coarser
    // level's between its points.
    double blended(int level, int tx, int tz, double a) const {
        const int d = 1 << level, origin = d - 1 - (kN >> 1) * d;
        const int gx = tx * d + origin, gz = tz * d + origin;
        const double red = height(gx, gz);
        const bool oddX = (tx & 1) != 0, oddZ = (tz & 1) != 0;
        double green = red;
        if (oddX && oddZ)
            green = (height(gx - d, gz - d) + height(gx + d, gz + d)) / 2;
        else if (oddX)
            green = (height(gx - d, gz) + height(gx + d, gz)) / 2;
        else if (oddZ)
            green = (height(gx, gz - d) + height(gx, gz + d)) / 2;
        return red + (green - red) * float(a);
    }

    void add(const ClipmapMesh& mesh, int level, int px, int pz, int bx, int bz, int id) {
        const int d = 1 << level, origin = d - 1 - (kN >> 1) * d;
        const float n = float(kN);
        const float bandStart = ((n - 1.0f) * 0.5f - n / 10.0f - 1.0f) * float(d), bandWidth = (n / 10.0f) * float(d);
        std::vector<Vec> positions, normals;
        for (uint32_t v = 0; v < mesh.vertexCount(); ++v) {
            const int tx = (px >> level) + bx + mesh.xz[2 * v], tz = (pz >> level) + bz + mesh.xz[2 * v + 1];
            const int gx = tx * d + origin, gz = tz * d + origin;
            const double away = std::max(std::abs(gx - m_cellX), std::abs(gz - m_cellZ));
            const double a = std::clamp((away - bandStart) / bandWidth, 0.0, 1.0);
            const double h = blended(level, tx, tz, a);
            const double step = double(d) / kS;
            const double dx = (blended(level, tx + 1, tz, a) - blended(level, tx - 1, tz, a)) / (2 * step);
            const double dz = (blended(level, tx, tz + 1, a) - blended(level, tx, tz - 1, a)) / (2 * step);
            positions.push_back({kMapPosition[0] + kMapScale[0] * gx / kS, kMapPosition[1] + kMapScale[1] * h,
                                 kMapPosition[2] + kMapScale[2] * gz / kS});
            normals.push_back({-dx / kMapScale[0], 1.0 / kMapScale[1], -dz / kMapScale[2]});
        }
        for (uint32_t t = 0; t < mesh.triangleCount(); ++t) {
            worldtest::CastTriangle tri{};
            for (int k = 0; k < 3; ++k) {
                tri.p[k] = positions[mesh.indices[3 * t + k]];
                tri.n[k] = normals[mesh.indices[3 * t + k]];
            }
            tri.id = id;
            m_triangles.push_back(tri);
        }
    }

    Parameter& m_heights;
    int m_cellX, m_cellZ;
    std::vector<worldtest::CastTriangle> m_triangles;
};

// The clipmap effect's colour: green through brown to white from 8 below
// to 24 above, lit by the sun through the interpolated normal.
uint32_t clipmapShade(double height, const Vec& normal, const worldtest::Sun& sun) {
    const double t = std::clamp((height + 8.0) / 32.0, 0.0, 1.0);
    const Vec low{0.25, 0.55, 0.2}, middle{0.55, 0.4, 0.25}, high{0.95, 0.95, 0.95};
    auto mix = [](const Vec& p, const Vec& q, double k) {
        return Vec{p[0] + (q[0] - p[0]) * k, p[1] + (q[1] - p[1]) * k, p[2] + (q[2] - p[2]) * k};
    };
    const Vec base = t < 0.5 ? mix(low, middle, 2 * t) : mix(middle, high, 2 * t - 1);
    const double lit = std::max(0.0, testsupport::vDot(testsupport::vUnit(normal), testsupport::vUnit(sun.direction)));
    const double light[3] = {sun.ambient.r + sun.diffuse.r * lit, sun.ambient.g + sun.diffuse.g * lit,
                             sun.ambient.b + sun.diffuse.b * lit};
    auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return 0xFF000000u | byte(base[0] * light[0]) << 16 | byte(base[1] * light[1]) << 8 | byte(base[2] * light[2]);
}

using ClipmapFrame = worldtest::WorldFrameTest;

std::wstring number(double v) {
    std::wstring s = std::to_wstring(v);
    return s;
}

XMLNode clipmapView(const Vec& eye, const Vec& at) {
    return testsupport::parse(
        L"<VIEW WIDTH=\"320\" HEIGHT=\"240\"><EFFECT_FILE NAME=\"data\\FX\\welt.fxf\"/>"
        L"<CAMERA EYE=\"" + number(eye[0]) + L" " + number(eye[1]) + L" " + number(eye[2]) + L"\" LOOK_AT=\"" +
        number(at[0]) + L" " + number(at[1]) + L" " + number(at[2]) +
        L"\" NEAR=\"0.5\" FAR=\"600\" FOV=\"50\"/><SCENE TYPE=\"WORLD\">" + clipmapEntry() +
        L"<SUN_LIGHT><UHRZEIT STUNDE=\"9\" MINUTE=\"30\" SEKUNDE=\"0\"/></SUN_LIGHT></SCENE>"
        L"<RENDERPASSES CREATE_DEPTH_STENCIL=\"1\"><RENDERPASS NAME=\"SZENE\" TECHNIQUE=\"T_DIFFUSE\"/>"
        L"<FORWARD_RENDERING ENABLE=\"1\" CLEAR_COLOR=\"FF9BB9D7\" USE_ALPHA=\"0\"/>"
        L"<ACTIVE_RENDERPASSES>\"|SZENE|\"</ACTIVE_RENDERPASSES></RENDERPASSES></VIEW>");
}

} // namespace

TEST_F(ClipmapFrame, TwoViewerPositionsMatchTheLevelsCastHere) {
    registerWorldObjektKinds(); // as the viewer starts
    XMLNode heightsNode = testsupport::parse(kHeights);
    std::unique_ptr<Parameter> heights(Parameter::create(heightsNode));
    struct Case {
        const char* name;
        Vec eye, at;
    };
    // The viewer's cell is 32 x (eye - map position) / 128, rounded down.
    const Case cases[] = {{"clipmap-frame-a", {-20, 30, -30}, {10, -6, 15}},   // cell (11, 8)
                          {"clipmap-frame-b", {37, 24, 31}, {-5, -8, 0}}};       // cell (25, 23)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int cellX = int(std::floor(kS * (c.eye[0] - kMapPosition[0]) / kMapScale[0]));
        const int cellZ = int(std::floor(kS * (c.eye[2] - kMapPosition[2]) / kMapScale[2]));
        ClipmapLayout layout(*heights, cellX, cellZ);
        worldtest::TriangleCast cast(c.eye, c.at, kClipFov, kClipWidth, kClipHeight);
        layout.addTo(cast);
        cast.finish();
        const worldtest::Sun sun = worldtest::sunAt(9, 30);
        const testsupport::Expected want(
            [&](double x, double y) -> testsupport::Sample {
                const worldtest::CastHit hit = cast.nearest(x, y);
                if (!hit.triangle)
                    return {kClipSky, 0};
                return {clipmapShade(hit.at(hit.triangle->p)[1], hit.at(hit.triangle->n), sun), hit.triangle->id};
            },
            kClipWidth, kClipHeight);
        const XMLNode view = clipmapView(c.eye, c.at);
        auto check = [&](const ViewFrame& frame, const std::string& name) {
            ASSERT_EQ(frame.width, uint32_t(kClipWidth));
            const testsupport::Image got{frame.width, frame.height, frame.pixels};
            const testsupport::Comparison r = testsupport::compareFrame(got, want, kClipTolerance);
            EXPECT_EQ(r.strictMismatches, 0) << name;
            EXPECT_LE(r.edgeMismatches, 4) << name;
            EXPECT_LT(r.edgePixels, kClipWidth * kClipHeight / 4) << name;
            if (r.strictMismatches || r.edgeMismatches > 4) {
                testsupport::saveFailedFrame(got, name + "-got");
                testsupport::saveFailedFrame(want.centres(), name + "-want");
            }
        };
        ViewFrame frame;
        XMLNode first = view;
        ASSERT_TRUE(drawView(first, frame));
        check(frame, c.name);
        const testsupport::Image got{frame.width, frame.height, frame.pixels};
        // The terrain is gentle from side to side: a sideways shift shows along
        // its ridges and slopes, dozens of pixels rather than hundreds.
        testsupport::expectShiftsAndFlipsFail(got, want, kClipTolerance, 20);
        const size_t sky = size_t(std::count(frame.pixels.begin(), frame.pixels.end(), kClipSky));
        EXPECT_GT(sky, frame.pixels.size() / 20);
        EXPECT_LT(sky, frame.pixels.size() / 2);

        // A device reset between building and drawing: the levels go and
        // are built again at the origin, then centred on the viewer (once).
        if (&c != &cases[0])
            continue;
        D3DInterface* d3d = D3DInterface::getInstance();
        ViewFrame afterReset;
        XMLNode second = view;
        ASSERT_TRUE(drawView(second, afterReset, [d3d] { d3d->resetDevice(*d3d->getPresentParams()); }));
        EXPECT_EQ(afterReset.pixels, frame.pixels) << "the same frame after a reset";
    }
}
