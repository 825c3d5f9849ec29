// The sample terrain drawn headless through the viewer's path, compared with
// a frame ray-cast here through the same grid: every cell split along the
// diagonal the patch tree's fans use, heights and vertex normals interpolated
// across each triangle, coloured as the relief effect colours them (a ramp
// over the height, lit by the morning sun). The terrain is drawn at full
// detail ("C" raised) so the grid the CPU casts against is the grid drawn.
// A frame one pixel off or turned over fails; after a device reset the
// terrain is drawn again the same.

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/TextureManager.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/camera/LookAtCamera.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/EngineStart.h"
#include "tests/support/Image.h"
#include "tests/support/RayCast.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"
#include "tests/world/SunReference.h"
#include "tools/render3dview/ViewFrame.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

using testsupport::Vec;

constexpr int kTerrainWidth = 320, kTerrainHeight = 240;
constexpr uint32_t kSky = 0xFF9BB9D7;
const Vec kTerrainEye{-38, 20, -44}, kTerrainAt{6, -2, 8};
constexpr double kTerrainFov = 50;
// Heights, normals and lighting interpolated in float on the GPU, rounded once into 8 bits.
constexpr int kTerrainTolerance = 3;

std::string sourceText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The terrain entry of data\World\Gelaende.xml drawn by the relief effect at full detail.
std::string reliefEntry() {
    std::string text = sourceText(OSTREL_SOURCE_DIR "/data/World/Gelaende.xml");
    replaceOnce(text, "EFFECT=\"Gelaende\"", "EFFECT=\"GelaendeRelief\"");
    replaceOnce(text, "C=\"4\"", "C=\"1000000\"");
    // The terrain alone: the street that follows it in the file changes it.
    const size_t begin = text.find("<OBJEKT "), end = text.find("<OBJEKT ", begin + 1);
    return begin == std::string::npos || end == std::string::npos ? std::string() : text.substr(begin, end - begin);
}

struct Triangle {
    int a, b, c; // vertex indices
    int block;   // which 8 x 8 block of cells it lies in
};

// Rays against the triangles of the grid, binned by the screen tiles their
// projections touch.
class TerrainReference {
public:
    TerrainReference(const HeightMapObjekt& terrain, const worldtest::Sun& sun)
        : m_rays(kTerrainEye, kTerrainAt, kTerrainFov, kTerrainWidth, kTerrainHeight), m_sun(sun) {
        const int s = int(terrain.getGridSize());
        for (int i = 0; i < s * s; ++i) {
            const TerrainVertex& v = terrain.getVertices()[i];
            m_positions.push_back({v.x, v.y, v.z});
            m_normals.push_back({v.nx, v.ny, v.nz});
        }
        for (int z = 0; z + 1 < s; ++z)
            for (int x = 0; x + 1 < s; ++x) {
                const int p00 = s * z + x, p10 = p00 + 1, p01 = p00 + s, p11 = p01 + 1;
                const int block = 1 + x / 8 + (z / 8) * 16;
                if ((x + z) % 2 == 0) { // split from P00 to P11
                    m_triangles.push_back({p00, p11, p10, block});
                    m_triangles.push_back({p00, p01, p11, block});
                } else { // split from P10 to P01
                    m_triangles.push_back({p00, p01, p10, block});
                    m_triangles.push_back({p10, p01, p11, block});
                }
            }
        bin();
    }

    testsupport::Sample operator()(double x, double y) const {
        const Vec dir = m_rays.direction(x, y);
        const int tx = std::clamp(int(std::floor(x)) / kTile, 0, m_tilesX - 1);
        const int ty = std::clamp(int(std::floor(y)) / kTile, 0, m_tilesY - 1);
        double best = 1e30, bu = 0, bv = 0;
        const Triangle* hit = nullptr;
        auto test = [&](const std::vector<int>& list) {
            for (int k : list) {
                const Triangle& t = m_triangles[size_t(k)];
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
            return {kSky, 0};
        const Vec& a = m_positions[size_t(hit->a)];
        const Vec& b = m_positions[size_t(hit->b)];
        const Vec& c = m_positions[size_t(hit->c)];
        const double w = 1 - bu - bv;
        const double height = a[1] * w + b[1] * bu + c[1] * bv;
        const Vec n = testsupport::vUnit(testsupport::vAdd(
            testsupport::vAdd(testsupport::vMul(m_normals[size_t(hit->a)], w), testsupport::vMul(m_normals[size_t(hit->b)], bu)),
            testsupport::vMul(m_normals[size_t(hit->c)], bv)));
        return {shade(height, n), hit->block};
    }

private:
    static constexpr int kTile = 8;

    // The relief effect's colour.
    uint32_t shade(double height, const Vec& n) const {
        const double t = std::clamp(height / 10.0, 0.0, 1.0);
        const Vec low{0.25, 0.55, 0.2}, middle{0.55, 0.4, 0.25}, high{0.95, 0.95, 0.95};
        auto mix = [](const Vec& p, const Vec& q, double k) {
            return Vec{p[0] + (q[0] - p[0]) * k, p[1] + (q[1] - p[1]) * k, p[2] + (q[2] - p[2]) * k};
        };
        const Vec base = t < 0.5 ? mix(low, middle, 2 * t) : mix(middle, high, 2 * t - 1);
        const double lit = std::max(0.0, testsupport::vDot(n, testsupport::vUnit(m_sun.direction)));
        const double light[3] = {m_sun.ambient.r + m_sun.diffuse.r * lit, m_sun.ambient.g + m_sun.diffuse.g * lit,
                                 m_sun.ambient.b + m_sun.diffuse.b * lit};
        auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
        return 0xFF000000u | byte(base[0] * light[0]) << 16 | byte(base[1] * light[1]) << 8 | byte(base[2] * light[2]);
    }

    bool intersect(const Triangle& t, const Vec& dir, double& distance, double& u, double& v) const {
        const Vec& p0 = m_positions[size_t(t.a)];
        const Vec e1 = testsupport::vSub(m_positions[size_t(t.b)], p0), e2 = testsupport::vSub(m_positions[size_t(t.c)], p0);
        const Vec p = testsupport::vCross(dir, e2);
        const double det = testsupport::vDot(e1, p);
        if (std::fabs(det) < 1e-12)
            return false;
        const Vec s = testsupport::vSub(m_rays.eye(), p0);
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

    // Screen position of a world point; false behind the eye.
    bool project(const Vec& p, double& x, double& y) const {
        const Vec forward = testsupport::vUnit(testsupport::vSub(kTerrainAt, kTerrainEye));
        const Vec right = testsupport::vUnit(testsupport::vCross({0, 1, 0}, forward));
        const Vec up = testsupport::vCross(forward, right);
        const Vec d = testsupport::vSub(p, kTerrainEye);
        const double depth = testsupport::vDot(d, forward);
        if (depth < 0.1)
            return false;
        const double tanHalf = std::tan(kTerrainFov * M_PI / 360.0), aspect = double(kTerrainWidth) / kTerrainHeight;
        const double ndcX = testsupport::vDot(d, right) / (depth * tanHalf * aspect);
        const double ndcY = testsupport::vDot(d, up) / (depth * tanHalf);
        x = (ndcX + 1) / 2 * kTerrainWidth;
        y = (1 - ndcY) / 2 * kTerrainHeight;
        return true;
    }

    void bin() {
        m_tilesX = kTerrainWidth / kTile + 1;
        m_tilesY = kTerrainHeight / kTile + 1;
        m_tiles.assign(size_t(m_tilesX * m_tilesY), {});
        for (size_t k = 0; k < m_triangles.size(); ++k) {
            const Triangle& t = m_triangles[k];
            double lx = 1e30, ly = 1e30, hx = -1e30, hy = -1e30;
            bool inFront = true;
            for (int v : {t.a, t.b, t.c}) {
                double x, y;
                inFront = inFront && project(m_positions[size_t(v)], x, y);
                lx = std::min(lx, x);
                hx = std::max(hx, x);
                ly = std::min(ly, y);
                hy = std::max(hy, y);
            }
            if (!inFront) {
                m_everywhere.push_back(int(k));
                continue;
            }
            const int x0 = std::max(0, int(std::floor(lx - 1)) / kTile), x1 = std::min(m_tilesX - 1, int(std::floor(hx + 1)) / kTile);
            const int y0 = std::max(0, int(std::floor(ly - 1)) / kTile), y1 = std::min(m_tilesY - 1, int(std::floor(hy + 1)) / kTile);
            if (hx + 1 < 0 || hy + 1 < 0 || lx - 1 > kTerrainWidth || ly - 1 > kTerrainHeight)
                continue;
            for (int ty = y0; ty <= y1; ++ty)
                for (int tx = x0; tx <= x1; ++tx)
                    m_tiles[size_t(ty * m_tilesX + tx)].push_back(int(k));
        }
    }

    testsupport::CameraRays m_rays;
    worldtest::Sun m_sun;
    std::vector<Vec> m_positions, m_normals;
    std::vector<Triangle> m_triangles;
    std::vector<std::vector<int>> m_tiles;
    std::vector<int> m_everywhere;
    int m_tilesX = 0, m_tilesY = 0;
};

class TerrainFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_archive = std::make_unique<testsupport::ShippedArchive>(); }
    static void TearDownTestSuite() { s_archive.reset(); }
    void SetUp() override {
        ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
        ASSERT_TRUE(s_archive->ok());
        useCompiledEffectCache = false; // as the viewer runs
    }

    static std::unique_ptr<testsupport::ShippedArchive> s_archive;
};

std::unique_ptr<testsupport::ShippedArchive> TerrainFrame::s_archive;

struct HeldHeightMap {
    HeightMapObjekt* terrain;
    ~HeldHeightMap() { terrain->release(); }
};

} // namespace

TEST_F(TerrainFrame, TheSampleTerrainMatchesTheGridCastHere) {
    const std::string entry = reliefEntry();
    ASSERT_FALSE(entry.empty());
    XMLNode view = testsupport::parse(
        L"<VIEW WIDTH=\"320\" HEIGHT=\"240\"><EFFECT_FILE NAME=\"data\\FX\\welt.fxf\"/>"
        L"<CAMERA EYE=\"-38 20 -44\" LOOK_AT=\"6 -2 8\" NEAR=\"0.5\" FAR=\"300\" FOV=\"50\"/>"
        L"<SCENE TYPE=\"WORLD\">" +
        win32::hostToWide(entry) +
        L"<SUN_LIGHT><UHRZEIT STUNDE=\"9\" MINUTE=\"30\" SEKUNDE=\"0\"/></SUN_LIGHT></SCENE>"
        L"<RENDERPASSES CREATE_DEPTH_STENCIL=\"1\"><RENDERPASS NAME=\"SZENE\" TECHNIQUE=\"T_DIFFUSE\"/>"
        L"<FORWARD_RENDERING ENABLE=\"1\" CLEAR_COLOR=\"FF9BB9D7\" USE_ALPHA=\"0\"/>"
        L"<ACTIVE_RENDERPASSES>\"|SZENE|\"</ACTIVE_RENDERPASSES></RENDERPASSES></VIEW>");

    // The same grid, built here from the same entry.
    XMLNode node = testsupport::parse(win32::hostToWide(entry));
    HeldHeightMap held{new HeightMapObjekt(node, nullptr)};
    held.terrain->create(0);
    ASSERT_EQ(held.terrain->getGridSize(), 65u);
    const testsupport::Expected want(TerrainReference(*held.terrain, worldtest::sunAt(9, 30)), kTerrainWidth,
                                     kTerrainHeight);

    auto check = [&](const ViewFrame& frame, const std::string& name) {
        ASSERT_EQ(frame.width, uint32_t(kTerrainWidth));
        const testsupport::Image got{frame.width, frame.height, frame.pixels};
        const testsupport::Comparison c = testsupport::compareFrame(got, want, kTerrainTolerance);
        EXPECT_EQ(c.strictMismatches, 0) << name;
        // Where a ridge passes a pixel's centre the depth test may pick a
        // sliver of a third triangle: a pixel or two, a few steps of green off.
        EXPECT_LE(c.edgeMismatches, 2) << name;
        EXPECT_LT(c.edgePixels, kTerrainWidth * kTerrainHeight / 5) << name;
        if (c.strictMismatches || c.edgeMismatches > 2) {
            testsupport::saveFailedFrame(got, name + "-got");
            testsupport::saveFailedFrame(want.centres(), name + "-want");
        }
    };
    ViewFrame frame;
    ASSERT_TRUE(drawView(view, frame));
    check(frame, "terrain-frame");
    const testsupport::Image got{frame.width, frame.height, frame.pixels};
    testsupport::expectShiftsAndFlipsFail(got, want, kTerrainTolerance, 100);
    // The sky and the terrain both fill a good part of the frame.
    const size_t sky = size_t(std::count(frame.pixels.begin(), frame.pixels.end(), kSky));
    EXPECT_GT(sky, frame.pixels.size() / 10);
    EXPECT_LT(sky, frame.pixels.size() / 2);

    // A device reset between building and drawing: the terrain's buffers go
    // and come back with the same grid, and the frame is the same.
    D3DInterface* d3d = D3DInterface::getInstance();
    ViewFrame afterReset;
    ASSERT_TRUE(drawView(view, afterReset, [d3d] { d3d->resetDevice(*d3d->getPresentParams()); }));
    check(afterReset, "terrain-frame-reset");
    EXPECT_EQ(afterReset.pixels, frame.pixels);
}

// What a draw hands the effect: the layer textures (a missing one unbinds its
// sampler), the white texel as the colour map when the entry names none, the
// blend map; a camera that sees no patch draws no triangle, and a terrain
// whose buffers went with a reset draws nothing until they come back.
TEST_F(TerrainFrame, ValuesOfADrawAndDrawsWithoutBuffers) {
    XMLNode effects;
    ASSERT_TRUE(effects.load(L"data\\FX\\welt.fxf"));
    EffectManager::instance()->loadEffectFile(effects);
    D3DInterface* d3d = D3DInterface::getInstance();
    auto* layer = new Texture2D();
    ASSERT_TRUE(layer->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    layer->setName(L"TerrainFrame_Layer0");
    d3d->getTextureManager()->addTexture(layer, true);

    XMLNode node = testsupport::parse(
        L"<OBJEKT NAME=\"Werte\" TYPE=\"HEIGHTMAP\"><BASE_DATA EFFECT=\"Gelaende\"><SCALE X=\"16\" Y=\"2\" "
        L"Z=\"16\"/></BASE_DATA><HEIGHTMAP_DATA SIZE=\"17\"><PERLIN_NOISE ENABLE=\"1\"/></HEIGHTMAP_DATA>"
        L"<TEXTURES TEX_TERRAIN0=\"TerrainFrame_Layer0\" TEX_TERRAIN1=\"Fehlt\"/></OBJEKT>");
    HeldHeightMap held{new HeightMapObjekt(node, nullptr)};
    HeightMapObjekt& t = *held.terrain;
    t.create(0);
    t.getTechnique(0, 0);
    ASSERT_NE(t.getEffect(), nullptr);
    ID3DXEffect* fx = t.getEffect()->getD3DXEffect();

    LookAtCamera camera(L"Werte");
    camera.setNearFar(0.5, 500.0);
    camera.setEyePosition(D3DXVECTOR3(0, 10, -20));
    camera.setLookAt(D3DXVECTOR3(0, 0, 0));
    camera.updateMatrices();
    t.calcCameraParams(camera, nullptr);
    t.render(&camera);
    EXPECT_GT(t.getDrawIndexCount(), 0u);
    auto bound = [fx](const char* name) {
        IDirect3DBaseTexture9* texture = nullptr;
        fx->GetTexture(name, &texture);
        if (texture)
            texture->Release();
        return texture;
    };
    EXPECT_EQ(bound("g_Textur0"), layer->getD3DBaseTexture());
    EXPECT_EQ(bound("g_Textur1"), nullptr);
    ASSERT_NE(t.getColorMap(), nullptr);
    EXPECT_EQ(t.getColorMap()->getWidth(), 1u);
    EXPECT_EQ(bound("g_TexturLM"), t.getColorMap()->getD3DBaseTexture());
    EXPECT_EQ(bound("g_TexturBlend03"), t.getBlendMap().getD3DBaseTexture());

    // Between the release and the rebuild of a reset the terrain draws nothing.
    const uint32_t drawn = t.getDrawIndexCount();
    d3d->sigBeforeReset();
    EXPECT_EQ(t.getVertexBuffer(), nullptr);
    EXPECT_EQ(t.getIndexBuffer(), nullptr);
    t.calcCameraParams(camera, nullptr);
    t.render(&camera);
    EXPECT_EQ(t.getDrawIndexCount(), drawn) << "no index written without a buffer";
    d3d->sigAfterReset();
    ASSERT_NE(t.getVertexBuffer(), nullptr);
    t.calcCameraParams(camera, nullptr);
    t.render(&camera);
    EXPECT_GT(t.getDrawIndexCount(), 0u);

    // Looking away: every patch culled, no triangle.
    camera.setLookAt(D3DXVECTOR3(0, 10, -40));
    camera.updateMatrices();
    t.calcCameraParams(camera, nullptr);
    t.render(&camera);
    EXPECT_EQ(t.getDrawIndexCount(), 0u);
}
