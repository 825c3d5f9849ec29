// The sample world's street over its terrain drawn headless through the
// viewer's path, compared with a frame ray-cast here: the terrain's grid as
// the street left it (pulled flat under it) in the relief effect's colours,
// and the street's strips, every piece but the closing one, front faces only,
// in their material colours lit by the morning sun through the vertex normals
// interpolated across each triangle. A frame one pixel off or turned over fails.

#include "core/data/XMLNode.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/EngineStart.h"
#include "tests/support/Image.h"
#include "tests/support/RayCast.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"
#include "tests/world/SunReference.h"
#include "tools/render3dview/ViewFrame.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/OstrelObjekt/StreetObjekt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

using testsupport::Vec;

constexpr int kStreetWidth = 320, kStreetHeight = 240;
constexpr uint32_t kStreetSky = 0xFF9BB9D7;
const Vec kStreetEye{-36, 16, -30}, kStreetAt{4, -4, 6};
constexpr double kStreetFov = 50;
constexpr int kStreetTolerance = 3;

std::string worldText() {
    std::ifstream in(OSTREL_SOURCE_DIR "/data/World/Gelaende.xml", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The terrain drawn as a relief at full detail and the street without its
// textures (so each piece shows its material colour), as the file has them.
std::string streetWorldEntries() {
    std::string text = worldText();
    const size_t begin = text.find("<OBJEKT "), end = text.find("</OBJEKTE>");
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    text = text.substr(begin, end - begin);
    const size_t effect = text.find("EFFECT=\"Gelaende\""), detail = text.find("C=\"4\"");
    if (effect == std::string::npos || detail == std::string::npos || text.find("TYPE=\"STREET\"") == std::string::npos)
        return {};
    text.replace(effect, 17, "EFFECT=\"GelaendeRelief\"");
    text.replace(text.find("C=\"4\""), 5, "C=\"1000000\"");
    return std::regex_replace(text, std::regex(" TEXTUR=\"[^\"]*\""), "");
}

struct CastTriangle {
    Vec p[3], n[3];
    bool street;     // street triangles show their front faces only
    uint32_t colour; // material colour of a street piece (0xAARRGGBB)
    int id;
};

// Rays against the terrain's and the street's triangles, binned by screen tiles.
class StreetWorldReference {
public:
    StreetWorldReference(const HeightMapObjekt& terrain, const StreetObjekt& street, const worldtest::Sun& sun)
        : m_rays(kStreetEye, kStreetAt, kStreetFov, kStreetWidth, kStreetHeight), m_sun(sun) {
        const int s = int(terrain.getGridSize());
        auto vertex = [&](int i, Vec& p, Vec& n) {
            const TerrainVertex& v = terrain.getVertices()[i];
            p = {v.x, v.y, v.z};
            n = {v.nx, v.ny, v.nz};
        };
        for (int z = 0; z + 1 < s; ++z)
            for (int x = 0; x + 1 < s; ++x) {
                const int p00 = s * z + x, p10 = p00 + 1, p01 = p00 + s, p11 = p01 + 1;
                const int block = 1 + x / 8 + (z / 8) * 16;
                const int split[2][2][3] = {{{p00, p11, p10}, {p00, p01, p11}}, {{p00, p01, p10}, {p10, p01, p11}}};
                for (const auto& tri : split[(x + z) % 2]) {
                    CastTriangle t{};
                    for (int k = 0; k < 3; ++k)
                        vertex(tri[k], t.p[k], t.n[k]);
                    t.id = block;
                    m_triangles.push_back(t);
                }
            }
        const uint32_t S = uint32_t(street.getSpline().m_samples.size()), P = uint32_t(street.getProfile().size());
        const uint32_t drawn = street.getDrawLastSegment() ? P : P - 1;
        for (uint32_t j = 0; j < drawn; ++j) {
            const D3DXCOLOR& c = street.getProfile()[j].color;
            auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            const uint32_t colour = byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
            const uint32_t* idx = street.getIndices() + 2 * j * S;
            for (uint32_t k = 0; k + 2 < 2 * S; ++k) {
                // Odd triangles of a strip turn the other way round.
                const uint32_t order[3] = {idx[k + (k & 1)], idx[k + 1 - (k & 1)], idx[k + 2]};
                CastTriangle t{};
                for (int m = 0; m < 3; ++m) {
                    const StreetVertex& v = street.getVertices()[order[m]];
                    t.p[m] = {v.position.x, v.position.y, v.position.z};
                    t.n[m] = {v.normal.x, v.normal.y, v.normal.z};
                }
                t.street = true;
                t.colour = colour;
                t.id = 10000 + int(j) * 1000 + int(k / 16);
                m_triangles.push_back(t);
            }
        }
        bin();
    }

    testsupport::Sample operator()(double x, double y) const {
        const Vec dir = m_rays.direction(x, y);
        const int tx = std::clamp(int(std::floor(x)) / kTile, 0, m_tilesX - 1);
        const int ty = std::clamp(int(std::floor(y)) / kTile, 0, m_tilesY - 1);
        double best = 1e30, bu = 0, bv = 0;
        const CastTriangle* hit = nullptr;
        auto test = [&](const std::vector<int>& list) {
            for (int k : list) {
                const CastTriangle& t = m_triangles[size_t(k)];
                double d, u, v;
                if (intersect(t, dir, d, u, v) && d < best) {
                    best = d;
                    bu = u;
                    bv = v;
                    hit = &t;
                }
            }
        };
        test(m_tiles[size_t(ty * m_tilesX + tx)]);
        test(m_everywhere);
        if (!hit)
            return {kStreetSky, 0};
        const double w = 1 - bu - bv;
        auto blend = [&](const Vec (&q)[3]) {
            return testsupport::vAdd(testsupport::vAdd(testsupport::vMul(q[0], w), testsupport::vMul(q[1], bu)),
                                     testsupport::vMul(q[2], bv));
        };
        const Vec n = testsupport::vUnit(blend(hit->n));
        Vec base;
        if (hit->street) {
            base = {((hit->colour >> 16) & 255) / 255.0, ((hit->colour >> 8) & 255) / 255.0, (hit->colour & 255) / 255.0};
        } else {
            const double t = std::clamp(blend(hit->p)[1] / 10.0, 0.0, 1.0);
            const Vec low{0.25, 0.55, 0.2}, middle{0.55, 0.4, 0.25}, high{0.95, 0.95, 0.95};
            auto mix = [](const Vec& p, const Vec& q, double k) {
                return Vec{p[0] + (q[0] - p[0]) * k, p[1] + (q[1] - p[1]) * k, p[2] + (q[2] - p[2]) * k};
            };
            base = t < 0.5 ? mix(low, middle, 2 * t) : mix(middle, high, 2 * t - 1);
        }
        const double lit = std::max(0.0, testsupport::vDot(n, testsupport::vUnit(m_sun.direction)));
        const double light[3] = {m_sun.ambient.r + m_sun.diffuse.r * lit, m_sun.ambient.g + m_sun.diffuse.g * lit,
                                 m_sun.ambient.b + m_sun.diffuse.b * lit};
        auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
        return {0xFF000000u | byte(base[0] * light[0]) << 16 | byte(base[1] * light[1]) << 8 | byte(base[2] * light[2]),
                hit->id};
    }

private:
    static constexpr int kTile = 8;

    bool intersect(const CastTriangle& t, const Vec& dir, double& distance, double& u, double& v) const {
        const Vec e1 = testsupport::vSub(t.p[1], t.p[0]), e2 = testsupport::vSub(t.p[2], t.p[0]);
        const Vec p = testsupport::vCross(dir, e2);
        const double det = testsupport::vDot(e1, p);
        // A street triangle turned away (counter-clockwise on the screen) is culled.
        if (std::fabs(det) < 1e-12 || (t.street && det < 0))
            return false;
        const Vec s = testsupport::vSub(m_rays.eye(), t.p[0]);
        u = testsupport::vDot(s, p) / det;
        if (u < 0 || u > 1)
            return false;
        const Vec q = testsupport::vCross(s, e1);
        v = testsupport::vDot(dir, q) / det;
        if (v < 0 || u + v > 1)
            return false;
        distance = testsupport::vDot(e2, q) / det;
        return distance > 1e-6;
    }

    bool project(const Vec& p, double& x, double& y) const {
        const Vec forward = testsupport::vUnit(testsupport::vSub(kStreetAt, kStreetEye));
        const Vec right = testsupport::vUnit(testsupport::vCross({0, 1, 0}, forward));
        const Vec up = testsupport::vCross(forward, right);
        const Vec d = testsupport::vSub(p, kStreetEye);
        const double depth = testsupport::vDot(d, forward);
        if (depth < 0.1)
            return false;
        const double tanHalf = std::tan(kStreetFov * M_PI / 360.0), aspect = double(kStreetWidth) / kStreetHeight;
        x = (testsupport::vDot(d, right) / (depth * tanHalf * aspect) + 1) / 2 * kStreetWidth;
        y = (1 - testsupport::vDot(d, up) / (depth * tanHalf)) / 2 * kStreetHeight;
        return true;
    }

    void bin() {
        m_tilesX = kStreetWidth / kTile + 1;
        m_tilesY = kStreetHeight / kTile + 1;
        m_tiles.assign(size_t(m_tilesX * m_tilesY), {});
        for (size_t k = 0; k < m_triangles.size(); ++k) {
            double lx = 1e30, ly = 1e30, hx = -1e30, hy = -1e30;
            bool inFront = true;
            for (const Vec& p : m_triangles[k].p) {
                double x = 0, y = 0;
                inFront = inFront && project(p, x, y);
                lx = std::min(lx, x);
                hx = std::max(hx, x);
                ly = std::min(ly, y);
                hy = std::max(hy, y);
            }
            if (!inFront) {
                m_everywhere.push_back(int(k));
                continue;
            }
            if (hx + 1 < 0 || hy + 1 < 0 || lx - 1 > kStreetWidth || ly - 1 > kStreetHeight)
                continue;
            const int x0 = std::max(0, int(std::floor(lx - 1)) / kTile), x1 = std::min(m_tilesX - 1, int(std::floor(hx + 1)) / kTile);
            const int y0 = std::max(0, int(std::floor(ly - 1)) / kTile), y1 = std::min(m_tilesY - 1, int(std::floor(hy + 1)) / kTile);
            for (int ty = y0; ty <= y1; ++ty)
                for (int tx = x0; tx <= x1; ++tx)
                    m_tiles[size_t(ty * m_tilesX + tx)].push_back(int(k));
        }
    }

    testsupport::CameraRays m_rays;
    worldtest::Sun m_sun;
    std::vector<CastTriangle> m_triangles;
    std::vector<std::vector<int>> m_tiles;
    std::vector<int> m_everywhere;
    int m_tilesX = 0, m_tilesY = 0;
};

class StreetFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_archive = std::make_unique<testsupport::ShippedArchive>(); }
    static void TearDownTestSuite() { s_archive.reset(); }
    void SetUp() override {
        ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
        ASSERT_TRUE(s_archive->ok());
        useCompiledEffectCache = false;
    }
    static std::unique_ptr<testsupport::ShippedArchive> s_archive;
};

std::unique_ptr<testsupport::ShippedArchive> StreetFrame::s_archive;

} // namespace

TEST_F(StreetFrame, TheSampleStreetOverItsTerrainMatchesTheCastHere) {
    const std::string entries = streetWorldEntries();
    ASSERT_FALSE(entries.empty());
    XMLNode view = testsupport::parse(
        L"<VIEW WIDTH=\"320\" HEIGHT=\"240\"><EFFECT_FILE NAME=\"data\\FX\\welt.fxf\"/>"
        L"<CAMERA EYE=\"-36 16 -30\" LOOK_AT=\"4 -4 6\" NEAR=\"0.5\" FAR=\"300\" FOV=\"50\"/>"
        L"<SCENE TYPE=\"WORLD\">" +
        win32::hostToWide(entries) +
        L"<SUN_LIGHT><UHRZEIT STUNDE=\"9\" MINUTE=\"30\" SEKUNDE=\"0\"/></SUN_LIGHT></SCENE>"
        L"<RENDERPASSES CREATE_DEPTH_STENCIL=\"1\"><RENDERPASS NAME=\"SZENE\" TECHNIQUE=\"T_DIFFUSE\"/>"
        L"<FORWARD_RENDERING ENABLE=\"1\" CLEAR_COLOR=\"FF9BB9D7\" USE_ALPHA=\"0\"/>"
        L"<ACTIVE_RENDERPASSES>\"|SZENE|\"</ACTIVE_RENDERPASSES></RENDERPASSES></VIEW>");

    // The same world, built here: the street pulls the terrain, then lies on it.
    HeightMapKindScope terrains;
    StreetKindScope streets;
    ObjektManager manager;
    XMLNode top = testsupport::parse(L"<OBJEKTE>" + win32::hostToWide(entries) + L"</OBJEKTE>");
    ASSERT_EQ(manager.loadFile(top).size(), 2u);
    auto* terrain = dynamic_cast<HeightMapObjekt*>(manager.getObjekt(L"Gelaende"));
    auto* street = dynamic_cast<StreetObjekt*>(manager.getObjekt(L"Strasse"));
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(street, nullptr);
    ASSERT_GT(street->getVertexCount(), 1000u);
    const StreetWorldReference reference(*terrain, *street, worldtest::sunAt(9, 30));
    const testsupport::Expected want(reference, kStreetWidth, kStreetHeight);

    ViewFrame frame;
    ASSERT_TRUE(drawView(view, frame));
    ASSERT_EQ(frame.width, uint32_t(kStreetWidth));
    const testsupport::Image got{frame.width, frame.height, frame.pixels};
    const testsupport::Comparison c = testsupport::compareFrame(got, want, kStreetTolerance);
    // Where a kerb's rim or a ridge of the pulled ground passes within a
    // hair of a pixel's centre, the GPU's float depth may pick the other
    // surface: a few pixels of the frame's 76800; a frame one pixel off
    // differs in thousands (below).
    EXPECT_LE(c.strictMismatches, 3);
    EXPECT_LE(c.edgeMismatches, 3);
    if (c.strictMismatches > 3 || c.edgeMismatches > 3) {
        testsupport::saveFailedFrame(got, "street-frame-got");
        testsupport::saveFailedFrame(want.centres(), "street-frame-want");
    }
    testsupport::expectShiftsAndFlipsFail(got, want, kStreetTolerance, 100);
    // The street takes a good part of the frame.
    size_t streetPixels = 0;
    for (int y = 0; y < kStreetHeight; ++y)
        for (int x = 0; x < kStreetWidth; ++x) {
            streetPixels += reference(x, y).id >= 10000 ? 1 : 0;
        }
    EXPECT_GT(streetPixels, size_t(kStreetWidth * kStreetHeight / 50));
}
