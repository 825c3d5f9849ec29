// A water plane and the sky dome drawn headless through the viewer's path,
// each compared with a frame computed here from the effects' formulas along
// the camera's rays. The sky dome sits at the eye, so the direction its
// effect sees is the ray's. The water plane is drawn by the water pass with
// nothing else in the scene: its mirror image and its view below are the
// cleared (white) targets, so what shows is Fresnel's mix, the water and fog
// colours and the sun's glint on the waves. A frame one pixel off or turned
// over fails.

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "tests/support/EngineStart.h"
#include "tests/support/Image.h"
#include "tests/support/RayCast.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"
#include "tests/world/SunReference.h"
#include "tools/render3dview/ViewFrame.h"
#include "world/WorldKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using namespace Ostrel;

namespace {

using testsupport::Vec;
using testsupport::vDot;

constexpr int kWaterSkyWidth = 320, kWaterSkyHeight = 240;
// Float shading on the GPU rounded once into 8 bits; pow() of high powers
// near the sun and the glints costs a step or two more.
constexpr int kWaterSkyTolerance = 3;
constexpr uint32_t kWaterSkyClear = 0xFF9BB9D7;

uint32_t packWaterSkyRgb(double r, double g, double b) {
    auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return 0xFF000000u | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

double mixWaterSky(double a, double b, double t) { return a + (b - a) * t; }

std::wstring waterSkyView(const std::wstring& camera, const std::wstring& meshes, const std::wstring& objects,
                      int hour, int minute, const std::wstring& passes, const std::wstring& active) {
    return L"<VIEW WIDTH=\"320\" HEIGHT=\"240\"><EFFECT_FILE NAME=\"data\\FX\\welt.fxf\"/>" + meshes + camera +
           L"<SCENE TYPE=\"WORLD\">" + objects + L"<SUN_LIGHT><UHRZEIT STUNDE=\"" + std::to_wstring(hour) +
           L"\" MINUTE=\"" + std::to_wstring(minute) +
           L"\" SEKUNDE=\"0\"/></SUN_LIGHT></SCENE><RENDERPASSES CREATE_DEPTH_STENCIL=\"1\">" + passes +
           L"<FORWARD_RENDERING ENABLE=\"1\" CLEAR_COLOR=\"FF9BB9D7\" USE_ALPHA=\"0\"/><ACTIVE_RENDERPASSES>" +
           active + L"</ACTIVE_RENDERPASSES></RENDERPASSES></VIEW>";
}

// The sun role of Himmel.fx along a direction.
struct SkyReference {
    worldtest::Sun sun;
    double strength;

    uint32_t colour(const Vec& d, bool& inDisc) const {
        const Vec zenith{0.20, 0.40, 0.78}, horizon{0.70, 0.80, 0.92}, ground{0.52, 0.56, 0.60};
        Vec sky;
        if (d[1] >= 0) {
            const double t = std::pow(d[1], 0.6);
            sky = {mixWaterSky(horizon[0], zenith[0], t), mixWaterSky(horizon[1], zenith[1], t), mixWaterSky(horizon[2], zenith[2], t)};
        } else {
            const double t = std::min(-4 * d[1], 1.0);
            sky = {mixWaterSky(horizon[0], ground[0], t), mixWaterSky(horizon[1], ground[1], t), mixWaterSky(horizon[2], ground[2], t)};
        }
        const double toSun = std::max(vDot(d, testsupport::vUnit(sun.direction)), 0.0);
        const double glow = 0.3 * std::pow(toSun, 8.0) + 0.5 * std::pow(toSun, strength);
        inDisc = toSun > 0.9993;
        const double disc = inDisc ? 1.0 : 0.0;
        const worldtest::Rgb& s = sun.diffuse;
        return packWaterSkyRgb(sky[0] * (0.55 + 0.45 * s.r) + s.r * (glow + disc),
                       sky[1] * (0.55 + 0.45 * s.g) + s.g * (glow + disc),
                       sky[2] * (0.55 + 0.45 * s.b) + s.b * (glow + disc));
    }
};

// Wasserflaeche.fx on the plane y = height with white mirror and view-below maps.
struct WaterReference {
    worldtest::Sun sun;
    double height, halfSize;
    double tiling[2], waveHeight[2];
    double water[3], fog[4];
    double fresnelFactor, ks, power;

    bool hit(const Vec& eye, const Vec& dir, Vec& p) const {
        if (dir[1] >= 0)
            return false;
        const double t = (height - eye[1]) / dir[1];
        p = testsupport::vAdd(eye, testsupport::vMul(dir, t));
        return std::fabs(p[0]) <= halfSize && std::fabs(p[2]) <= halfSize;
    }

    uint32_t colour(const Vec& eye, const Vec& p) const {
        const double phaseX = p[0] * tiling[0], phaseZ = p[2] * tiling[1];
        const Vec n = testsupport::vUnit(
            {-waveHeight[0] * tiling[0] * std::cos(phaseX), 1.0, -waveHeight[1] * tiling[1] * std::cos(phaseZ)});
        const Vec v = testsupport::vUnit(testsupport::vSub(eye, p));
        double r0 = (1 - fresnelFactor) / (1 + fresnelFactor);
        r0 *= r0;
        const double fresnel = r0 + (1 - r0) * std::pow(1 - std::max(vDot(n, v), 0.0), 5.0);
        // reflect(-v, n) = -v + 2 (n . v) n
        const Vec r = testsupport::vAdd(testsupport::vMul(v, -1.0), testsupport::vMul(n, 2 * vDot(n, v)));
        const double glint = ks * std::pow(std::max(vDot(r, testsupport::vUnit(sun.direction)), 0.0), power);
        const double under[3] = {mixWaterSky(water[0], fog[0], fog[3]), mixWaterSky(water[1], fog[1], fog[3]),
                                 mixWaterSky(water[2], fog[2], fog[3])};
        return packWaterSkyRgb(mixWaterSky(under[0], 1.0, fresnel) + glint * sun.diffuse.r,
                       mixWaterSky(under[1], 1.0, fresnel) + glint * sun.diffuse.g,
                       mixWaterSky(under[2], 1.0, fresnel) + glint * sun.diffuse.b);
    }
};

class WaterSkyFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_archive = std::make_unique<testsupport::ShippedArchive>(); }
    static void TearDownTestSuite() { s_archive.reset(); }
    void SetUp() override {
        ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
        ASSERT_TRUE(s_archive->ok());
        useCompiledEffectCache = false; // as the viewer runs
    }

    void check(const ViewFrame& frame, const testsupport::Expected& want, const std::string& name, int atLeast) {
        ASSERT_EQ(frame.width, uint32_t(kWaterSkyWidth));
        ASSERT_EQ(frame.height, uint32_t(kWaterSkyHeight));
        const testsupport::Image got{frame.width, frame.height, frame.pixels};
        const testsupport::Comparison c = testsupport::compareFrame(got, want, kWaterSkyTolerance);
        EXPECT_EQ(c.strictMismatches, 0) << name;
        // Where the far edge of the plane meets the horizon a sliver may fall
        // either way of a pixel's centre.
        EXPECT_LE(c.edgeMismatches, 2) << name;
        if (c.strictMismatches || c.edgeMismatches > 2) {
            testsupport::saveFailedFrame(got, name + "-got");
            testsupport::saveFailedFrame(want.centres(), name + "-want");
        }
        testsupport::expectShiftsAndFlipsFail(got, want, kWaterSkyTolerance, atLeast);
    }

    static std::unique_ptr<testsupport::ShippedArchive> s_archive;
};

std::unique_ptr<testsupport::ShippedArchive> WaterSkyFrame::s_archive;

} // namespace

TEST_F(WaterSkyFrame, TheSkyDomeMatchesItsFormulaAlongTheRays) {
    registerWorldObjektKinds();
    const Vec eye{2, 3, 1}, at{-6, 4.2, -9};
    const double fov = 50;
    XMLNode view = testsupport::parse(waterSkyView(
        L"<CAMERA EYE=\"2 3 1\" LOOK_AT=\"-6 4.2 -9\" NEAR=\"0.5\" FAR=\"400\" FOV=\"50\"/>",
        L"<MESH NAME=\"Kuppel\" SHAPE=\"SPHERE\" RADIUS=\"1\" SLICES=\"32\" STACKS=\"16\"/>",
        L"<OBJEKT NAME=\"Himmel\" TYPE=\"SUN\"><BASE_DATA EFFECT=\"Himmel\">"
        L"<RENDERPASSES DEFAULT=\"1\"/><POSITION X=\"2\" Y=\"3\" Z=\"1\"/><SCALE X=\"120\" Y=\"120\" Z=\"120\"/>"
        L"</BASE_DATA><MESH_DATA NAME=\"Kuppel\"/><SUN_DATA IS_SUN=\"1\" SUN_STRENGTH=\"600\"/></OBJEKT>",
        7, 0, L"<RENDERPASS NAME=\"SZENE\" TECHNIQUE=\"T_DIFFUSE\"/>", L"\"|SZENE|\""));
    const SkyReference sky{worldtest::sunAt(7, 0), 600.0};
    const testsupport::CameraRays rays(eye, at, fov, kWaterSkyWidth, kWaterSkyHeight);
    const testsupport::Expected want(
        [&](double x, double y) {
            bool disc = false;
            const uint32_t c = sky.colour(rays.direction(x, y), disc);
            return testsupport::Sample{c, disc ? 1 : 0};
        },
        kWaterSkyWidth, kWaterSkyHeight);
    ViewFrame frame;
    ASSERT_TRUE(drawView(view, frame));
    check(frame, want, "sky-frame", 150);
    // No pixel is left at the clear colour: the dome fills the frame.
    EXPECT_EQ(std::count(frame.pixels.begin(), frame.pixels.end(), kWaterSkyClear), 0);
    // The sun's disc is in the frame, away from the middle (so a mirrored frame moves it).
    const testsupport::Image got{frame.width, frame.height, frame.pixels};
    int discPixels = 0, discX = 0;
    for (uint32_t y = 0; y < got.height; ++y)
        for (uint32_t x = 0; x < got.width; ++x)
            if ((got.px[y * got.width + x] & 0xFFFFFF) == 0xFFFFFF) {
                ++discPixels;
                discX += int(x);
            }
    ASSERT_GT(discPixels, 50);
    EXPECT_GT(std::abs(discX / discPixels - kWaterSkyWidth / 2), 15);
}

TEST_F(WaterSkyFrame, AWaterPlaneMatchesItsFormulaAlongTheRays) {
    registerWorldObjektKinds();
    const Vec eye{3, 3, 3}, at{-3, -0.5, -3};
    const double fov = 55;
    XMLNode view = testsupport::parse(waterSkyView(
        L"<CAMERA EYE=\"3 3 3\" LOOK_AT=\"-3 -0.5 -3\" NEAR=\"0.5\" FAR=\"200\" FOV=\"55\"/>",
        L"<MESH NAME=\"Flaeche\" SHAPE=\"BOX\" SIZE=\"1 0.001 1\"/>",
        L"<OBJEKT NAME=\"See\" TYPE=\"WATER\"><BASE_DATA EFFECT=\"Wasserflaeche\"><RENDERPASSES DEFAULT=\"0\">"
        L"<WASSER><REFLECTION ENABLED=\"0\"/><REFRACTION ENABLED=\"0\"/><DEPTH ENABLED=\"0\"/></WASSER>"
        L"</RENDERPASSES><SCALE X=\"40\" Y=\"1\" Z=\"40\"/></BASE_DATA>"
        L"<MESH_DATA NAME=\"Flaeche\" SPECULAR_AMOUNT=\"1\" SPECULAR_POWER=\"40\"/>"
        L"<WATER_DATA WATER_COLOR=\"FF2E6E7A\" FOG_COLOR_FLOAT=\"0.16 0.34 0.38 0.55\" WAVE_TILING=\"2 2.6\" "
        L"WAVE_HEIGHT=\"0.06 0.05\"/></OBJEKT>",
        9, 30,
        L"<RENDERPASS NAME=\"SZENE\" TECHNIQUE=\"T_DIFFUSE\"/><RENDERPASS NAME=\"WASSER\" TYPE=\"WATER\" "
        L"QUALITY=\"HIGH\"/>",
        L"\"|SZENE|\" \"|WASSER|\""));
    const WaterReference water{worldtest::sunAt(9, 30),
                               0.0005,
                               20.0,
                               {2.0, 2.6},
                               {0.06, 0.05},
                               {0x2E / 255.0, 0x6E / 255.0, 0x7A / 255.0},
                               {0.16, 0.34, 0.38, 0.55},
                               1.33,
                               1.0,
                               40.0};
    const testsupport::CameraRays rays(eye, at, fov, kWaterSkyWidth, kWaterSkyHeight);
    const testsupport::Expected want(
        [&](double x, double y) {
            Vec p;
            if (!water.hit(eye, rays.direction(x, y), p))
                return testsupport::Sample{kWaterSkyClear, 0};
            return testsupport::Sample{water.colour(eye, p), 1};
        },
        kWaterSkyWidth, kWaterSkyHeight);
    ViewFrame frame;
    ASSERT_TRUE(drawView(view, frame));
    check(frame, want, "water-frame", 300);
    // The water fills most of the frame, the clear colour the rest above the horizon.
    const size_t clear = size_t(std::count(frame.pixels.begin(), frame.pixels.end(), kWaterSkyClear));
    EXPECT_GT(clear, frame.pixels.size() / 20);
    EXPECT_LT(clear, frame.pixels.size() / 2);
}
