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
#include "tests/world/TriangleCast.h"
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

// The grid's triangles, every cell split along the diagonal the patch
// tree's fans use, each 8 x 8 block of cells one surface patch.
worldtest::TriangleCast terrainReference(const HeightMapObjekt& terrain, const worldtest::Sun& sun) {
    const int s = int(terrain.getGridSize());
    std::vector<Vec> positions, normals;
    std::vector<worldtest::CastTriangle> triangles;
    for (int i = 0; i < s * s; ++i) {
        const TerrainVertex& v = terrain.getVertices()[i];
        positions.push_back({v.x, v.y, v.z});
        normals.push_back({v.nx, v.ny, v.nz});
    }
    for (int z = 0; z + 1 < s; ++z)
        for (int x = 0; x + 1 < s; ++x) {
            const int p00 = s * z + x, p10 = p00 + 1, p01 = p00 + s, p11 = p01 + 1;
            const int block = 1 + x / 8 + (z / 8) * 16;
            if ((x + z) % 2 == 0) { // split from P00 to P11
                triangles.push_back({p00, p11, p10, block});
                triangles.push_back({p00, p01, p11, block});
            } else { // split from P10 to P01
                triangles.push_back({p00, p01, p10, block});
                triangles.push_back({p10, p01, p11, block});
            }
        }
    return worldtest::TriangleCast({kTerrainEye, kTerrainAt, kTerrainFov, kTerrainWidth, kTerrainHeight}, sun, 0.0,
                                   10.0, kSky, std::move(positions), std::move(normals), std::move(triangles));
}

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
    const testsupport::Expected want(terrainReference(*held.terrain, worldtest::sunAt(9, 30)), kTerrainWidth,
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
