// Water, ice, mirror and sky dome objects: their keys as tables, the planes
// the water passes clip at, the clocks of water time and cloud rotation, the
// technique each kind of pass gets and the values a draw hands the effect.

#include "core/time/PerfTimer.h"
#include "engine/OstrelEngineServices.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "platform/d3dx9/D3DXMesh.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "platform/crt/TickCount.h"
#include "tests/support/EngineStart.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"
#include "tests/world/WorldDoubles.h"
#include "world/OstrelObjekt/SunObjekt.h"
#include "world/OstrelObjekt/WaterObjekt.h"
#include "world/OstrelObjekt/WorldClock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

using namespace Ostrel;

namespace {

// Wraps the given keys in an OBJEKT node and constructs a T from it. `base` lands inside
// BASE_DATA, `inner` beside it as a sibling element. The object comes back as a bare pointer that
// the caller owns, so the tests put it straight into a holder with ObjektReleaser.
template <class T>
T* build(const std::wstring& inner, const std::wstring& base = std::wstring()) {
    XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"Probe\"><BASE_DATA>" + base + L"</BASE_DATA>" + inner +
                                      L"</OBJEKT>");
    return new T(node, nullptr);
}

// Compares the coefficients of ax + by + cz + d = 0 one by one, without normalising first, so a
// plane with the right position but a longer normal fails too. A level surface at y = 5.01 facing
// up is (0, 1, 0, -5.01).
void expectPlane(const D3DXPLANE& p, float a, float b, float c, float d, const char* what) {
    EXPECT_NEAR(p.a, a, 1e-5f) << what;
    EXPECT_NEAR(p.b, b, 1e-5f) << what;
    EXPECT_NEAR(p.c, c, 1e-5f) << what;
    EXPECT_NEAR(p.d, d, 1e-5f) << what;
}

// Gives every test a device, the water effects, a thin plate mesh and a clock moved by hand. The
// archive lives as long as the suite, while clock, timer and camera are new for each test, so a
// pause or elapsed time in one test does not reach the next.
class WaterSunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_archive = std::make_unique<testsupport::ShippedArchive>(); }
    static void TearDownTestSuite() { s_archive.reset(); }
    void SetUp() override {
        D3DInterface* d3d = testsupport::startDeviceInterface();
        ASSERT_NE(d3d, nullptr);
        ASSERT_TRUE(s_archive->ok());
        // The effect manager outlives the fixture, so the effect file is loaded when its bundle is
        // not there yet. The cache switch has to be set before loadEffectFile runs.
        if (!EffectManager::instance()->findBundle(L"Wasserflaeche")) {
            useCompiledEffectCache = false;
            XMLNode effects;
            ASSERT_TRUE(effects.load(L"data\\FX\\welt.fxf"));
            EffectManager::instance()->loadEffectFile(effects);
        }
        // The plate is kept in the device's pool across tests and looked up by name in MESH_DATA.
        // The box is centred on its origin, so with a height of 0.001 its top lies at y = 0.0005,
        // which the ray test further down counts on.
        if (!d3d->getNamedObjectPool()->findMesh(L"Platte")) {
            ID3DXMesh* mesh = nullptr;
            ASSERT_EQ(D3DXCreateBox(d3d->getDevice(), 1, 0.001f, 1, &mesh, nullptr), D3D_OK);
            auto* plate = new MeshResource(L"Platte");
            ASSERT_TRUE(plate->setMesh(mesh, {MeshMaterial{}}));
            d3d->getNamedObjectPool()->addMesh(plate);
            // Gives up the reference from `new`. From here on the pool keeps the plate, and the
            // tests reach it by name.
            plate->release();
        }
        // Objects take their frame time from this world clock, so it must be set before a test
        // calls update().
        setWorldClock(&m_timer);
        m_camera = worldtest::makeCamera(L"Blick", D3DXVECTOR3(0, 5, -10), D3DXVECTOR3(0, 0, 0));
    }
    void TearDown() override {
        // The world clock is a global pointer to a member of this fixture. It is cleared here
        // because m_timer is destroyed with the fixture right after the test.
        setWorldClock(nullptr);
        m_camera->release();
    }
    // Plays one frame of the given length. The clock has to move before the timer is updated, or
    // the timer would see no time pass. Objects notice the frame at their next update(), so the
    // tests pair each tick with one.
    void tick(uint32_t ms) {
        m_clock.advanceMs(ms);
        m_timer.update();
    }
    // Declared ahead of m_timer, so it is constructed before the timer and destroyed after it.
    crt::TestClock m_clock;
    PerfTimer m_timer;
    LookAtCamera* m_camera = nullptr;
    static std::unique_ptr<testsupport::ShippedArchive> s_archive;
};

std::unique_ptr<testsupport::ShippedArchive> WaterSunTest::s_archive;

using HeldWater = std::unique_ptr<WorldWaterObjekt, worldtest::ObjektReleaser>;
using HeldSun = std::unique_ptr<SunObjekt, worldtest::ObjektReleaser>;

// A value of the object's current effect, as the last draw left it.
template <size_t N>
std::array<float, N> effectValue(WorldObjekt& o, const char* name) {
    // Zero-filled, so an object without an effect yields zeros instead of garbage, and a test that
    // expects a non-zero value then fails cleanly.
    std::array<float, N> out{};
    // GetValue counts in bytes, hence N * sizeof(float). N has to match the parameter: 1 for a
    // scalar, 4 for a colour, 16 for a matrix.
    if (o.getEffect() && o.getEffect()->getD3DXEffect())
        o.getEffect()->getD3DXEffect()->GetValue(name, out.data(), UINT(N * sizeof(float)));
    return out;
}

// A cube texture of the device's texture manager under the name.
TextureCube* managedCloudCube(const std::wstring& name) {
    // Returns a bare pointer that the tests do not release. They read its reference count after
    // this call and compare later counts with that start. The check inside is an EXPECT because
    // gtest's ASSERT macros need a function returning void.
    auto* cube = new TextureCube();
    EXPECT_TRUE(cube->create(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    cube->setName(name);
    D3DInterface::getInstance()->getTextureManager()->addTexture(cube, true);
    return cube;
}

} // namespace

// Each row compares all eight properties, so it also shows that keys it leaves out keep their
// defaults, which the first row lists. Packed colours are ARGB bytes over 255: FF336699 gives
// 51/255 = 0.2, 102/255 = 0.4, 153/255 = 0.6 and alpha 1. A short list fills from the front, so
// WATER_TILING "3" becomes (3, 1), and an unreadable entry does not stop the next one: "x 2"
// becomes (0, 2).
TEST_F(WaterSunTest, WaterKeysTable) {
    const struct {
        const wchar_t* data;
        D3DXCOLOR water, fog;
        float fresnel, depth;
        D3DXVECTOR2 speed, tiling, waveTiling, waveHeight;
    } rows[] = {
        {L"", {0.6f, 0.72f, 1, 1}, {0.71f, 0.75f, 0.85f, 0.25f}, 1.33f, 200, {0, 0}, {1, 1}, {10, 10}, {0, 0}},
        {L"WATER_COLOR=\"FF336699\"", {0.2f, 0.4f, 0.6f, 1}, {0.71f, 0.75f, 0.85f, 0.25f}, 1.33f, 200, {0, 0},
         {1, 1}, {10, 10}, {0, 0}},
        // A float list after the packed colour overrides only what it gives.
        {L"WATER_COLOR=\"FF336699\" WATER_COLOR_FLOAT=\"1 1\"", {1, 1, 0.6f, 1}, {0.71f, 0.75f, 0.85f, 0.25f},
         1.33f, 200, {0, 0}, {1, 1}, {10, 10}, {0, 0}},
        {L"FOG_COLOR=\"80FF0000\" FOG_COLOR_FLOAT=\"0.5\" FRESNEL_FAKTOR=\"1.5\" MAX_REFRACT_DEPTH=\"7\"",
         {0.6f, 0.72f, 1, 1}, {0.5f, 0, 0, 128 / 255.0f}, 1.5f, 7, {0, 0}, {1, 1}, {10, 10}, {0, 0}},
        {L"WATER_SPEED=\"0.5 -0.25\" WATER_TILING=\"3\" WAVE_TILING=\"0.8 1.15\" WAVE_HEIGHT=\"x 2\"",
         {0.6f, 0.72f, 1, 1}, {0.71f, 0.75f, 0.85f, 0.25f}, 1.33f, 200, {0.5f, -0.25f}, {3, 1}, {0.8f, 1.15f},
         {0, 2}},
    };
    for (const auto& r : rows) {
        std::unique_ptr<WorldWaterObjekt, worldtest::ObjektReleaser> w(
            build<WorldWaterObjekt>(std::wstring(L"<WATER_DATA ") + r.data + L"/>"));
        SCOPED_TRACE(testing::Message() << "WATER_DATA " << std::string(r.data, r.data + wcslen(r.data)));
        for (int k = 0; k < 4; ++k) {
            // Walks r, g, b, a as four consecutive floats starting at r.
            EXPECT_NEAR((&w->getWaterColor().r)[k], (&r.water.r)[k], 1e-6f) << "water colour " << k;
            EXPECT_NEAR((&w->getFogColor().r)[k], (&r.fog.r)[k], 1e-6f) << "fog colour " << k;
        }
        EXPECT_FLOAT_EQ(w->getFresnelFactor(), r.fresnel);
        EXPECT_FLOAT_EQ(w->getMaxRefractDepth(), r.depth);
        // The vectors are compared exactly, so the parsed text must give the same float as the
        // literal in the row.
        EXPECT_EQ(w->getWaterSpeed(), r.speed);
        EXPECT_EQ(w->getWaterTiling(), r.tiling);
        EXPECT_EQ(w->getWaveTiling(), r.waveTiling);
        EXPECT_EQ(w->getWaveHeight(), r.waveHeight);
    }
}


// The reflection plane lies above the object by its larger wave height plus 0.01, along the
// object's up axis. In the second row that is 5 + 2 + 0.01 = 7.01, so d = -7.01. In the pitched
// row up is z, the position there is 2 and the larger wave height 0.25, which gives d = -2.26. The
// normal keeps length 1 even under a scale of 3.
TEST_F(WaterSunTest, PlanesFollowTheTransformTable) {
    const struct {
        const wchar_t* base;
        const wchar_t* data;
        D3DXPLANE reflection;
    } rows[] = {
        {L"<POSITION X=\"0\" Y=\"5\" Z=\"0\"/>", L"", {0, 1, 0, -5.01f}},
        {L"<POSITION X=\"0\" Y=\"5\" Z=\"0\"/>", L"WAVE_HEIGHT=\"0.5 2\"", {0, 1, 0, -7.01f}},
        // A scale stretches the up axis, the raise stays 0.01 along it.
        {L"<POSITION X=\"3\" Y=\"5\" Z=\"-2\"/><SCALE X=\"10\" Y=\"3\" Z=\"10\"/>", L"", {0, 1, 0, -5.01f}},
        // Pitched by 90 degrees the object's up axis is the world's z.
        {L"<POSITION X=\"1\" Y=\"5\" Z=\"2\"/><ROTATION YAW=\"0\" PITCH=\"90\" ROLL=\"0\"/>",
         L"WAVE_HEIGHT=\"0.25\"", {0, 0, 1, -2.26f}},
    };
    for (const auto& r : rows) {
        HeldWater w(build<WorldWaterObjekt>(std::wstring(L"<WATER_DATA ") + r.data + L"/>", r.base));
        SCOPED_TRACE(testing::Message() << "row with reflection d " << r.reflection.d);
        expectPlane(w->getReflectionPlane(), r.reflection.a, r.reflection.b, r.reflection.c, r.reflection.d,
                    "reflection");
        // The refraction plane is the same surface facing the other way, so all four coefficients
        // change sign, d included.
        expectPlane(w->getRefractionPlane(), -r.reflection.a, -r.reflection.b, -r.reflection.c, -r.reflection.d,
                    "refraction");
    }
    // Moving the object moves its planes; a copy moved after copying keeps
    // its own, and neither moves the other's.
    HeldWater w(build<WorldWaterObjekt>(L"", L"<POSITION X=\"0\" Y=\"5\" Z=\"0\"/>"));
    w->setPosition(D3DXVECTOR3(0, 2, 0));
    expectPlane(w->getReflectionPlane(), 0, 1, 0, -2.01f, "moved");
    HeldWater copy(static_cast<WorldWaterObjekt*>(w->clone()));
    expectPlane(copy->getReflectionPlane(), 0, 1, 0, -2.01f, "copy");
    copy->setPosition(D3DXVECTOR3(0, 9, 0));
    expectPlane(copy->getReflectionPlane(), 0, 1, 0, -9.01f, "copy moved");
    expectPlane(w->getReflectionPlane(), 0, 1, 0, -2.01f, "source after the copy moved");
    // Below the origin the sign of d turns: -1 + 0.01 = -0.99, so d is +0.99.
    w->setPosition(D3DXVECTOR3(0, -1, 0));
    expectPlane(copy->getReflectionPlane(), 0, 1, 0, -9.01f, "copy after the source moved");
    expectPlane(w->getReflectionPlane(), 0, 1, 0, 0.99f, "source moved again");
}

// Pass kind and quality together pick the permutation. For kind 0 the lake has three steps, with
// qualities 2 and 3 sharing the highest, while the mirror has one reflection permutation for the
// qualities 1 and 3 tried here. The rows reuse the same two objects in order, so a row without an
// effect follows one that set an effect and shows that the old one is dropped.
TEST_F(WaterSunTest, TechniqueTable) {
    XMLNode node = testsupport::parse(
        L"<OBJEKT NAME=\"Spiegel\"><BASE_DATA EFFECT=\"Wasserflaeche\"/><MESH_DATA NAME=\"Platte\"/></OBJEKT>");
    // Held through the water base type, so the rows call mirror and lake alike and the difference
    // must come from the object itself.
    HeldWater mirror(new WorldReflektionObjekt(node, nullptr));
    XMLNode plain = testsupport::parse(
        L"<OBJEKT NAME=\"See\"><BASE_DATA EFFECT=\"Wasserflaeche\"/><MESH_DATA NAME=\"Platte\"/></OBJEKT>");
    HeldWater lake(new WorldWaterObjekt(plain, nullptr));
    const struct {
        WorldWaterObjekt* object;
        int32_t kind, quality;
        const wchar_t* permutation; // empty: no effect
    } rows[] = {
        {lake.get(), 0, 0, L"Render"},           {lake.get(), 0, 1, L"RenderWater"},
        {lake.get(), 0, 2, L"RenderWaterHIGH"},  {lake.get(), 0, 3, L"RenderWaterHIGH"},
        {lake.get(), 1, 3, L""},                 {mirror.get(), 0, 0, L"Render"},
        {mirror.get(), 0, 1, L"RenderReflection"}, {mirror.get(), 0, 3, L"RenderReflection"},
        {mirror.get(), 2, 1, L""},
    };
    for (const auto& r : rows) {
        r.object->getTechnique(r.kind, r.quality);
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " quality " << r.quality);
        // The pass kind is recorded even when the object gets no effect for it.
        EXPECT_EQ(r.object->getLastPassKind(), r.kind);
        if (*r.permutation) {
            // Every permutation of the bundle is an effect of its own.
            EffectBundle* bundle = r.object->getEffectBundle();
            ASSERT_NE(bundle, nullptr);
            ASSERT_NE(r.object->getEffect(), nullptr);
            // at() throws for a name the bundle lacks, so a missing permutation fails the test
            // instead of being compared as null.
            EXPECT_EQ(r.object->getEffect(), bundle->m_permutations.at(r.permutation).m_effect);
        } else {
            EXPECT_EQ(r.object->getEffect(), nullptr);
        }
    }
}

TEST_F(WaterSunTest, WaterTimeAndTheValuesOfADraw) {
    XMLNode node = testsupport::parse(
        L"<OBJEKT NAME=\"See\"><BASE_DATA EFFECT=\"Wasserflaeche\" MASK_COLOR=\"FF804020\"/>"
        L"<MESH_DATA NAME=\"Platte\" SPECULAR_AMOUNT=\"0.7\" SPECULAR_POWER=\"33\"/>"
        L"<WATER_DATA WATER_COLOR=\"FF336699\" WAVE_HEIGHT=\"0.5 2\" WAVE_TILING=\"3 4\" "
        L"WATER_SPEED=\"0.1 0.2\" FRESNEL_FAKTOR=\"1.4\"/></OBJEKT>");
    HeldWater w(new WorldWaterObjekt(node, nullptr));
    tick(100);
    // The second argument stays 0.0 in all these calls, yet water time moves: it adds up what the
    // world clock reports, 0.1 + 0.15 = 0.25 s.
    w->update(*m_camera, 0.0);
    tick(150);
    w->update(*m_camera, 0.0);
    EXPECT_NEAR(w->getWaterTime(), 0.25, 1e-9);
    m_timer.setPause(3, true);
    tick(500);
    w->update(*m_camera, 0.0);
    EXPECT_NEAR(w->getWaterTime(), 0.25, 1e-9) << "no water time while the game is paused";

    // Chooses the effect the draw writes to. effectValue reads the object's current effect, so
    // this has to come before render().
    w->getTechnique(0, 3);
    w->render(m_camera);
    EXPECT_FLOAT_EQ((effectValue<1>(*w, "g_time")[0]), 0.25f);
    EXPECT_EQ((effectValue<2>(*w, "g_height_wave")), (std::array<float, 2>{0.5f, 2}));
    EXPECT_EQ((effectValue<2>(*w, "g_tiling_wave")), (std::array<float, 2>{3, 4}));
    EXPECT_EQ((effectValue<2>(*w, "g_geschwindigkeit")), (std::array<float, 2>{0.1f, 0.2f}));
    EXPECT_FLOAT_EQ((effectValue<1>(*w, "g_FresnelFaktor")[0]), 1.4f);
    EXPECT_FLOAT_EQ((effectValue<1>(*w, "g_Ks")[0]), 0.7f);
    EXPECT_FLOAT_EQ((effectValue<1>(*w, "g_SpecExpon")[0]), 33.0f);
    const std::array<float, 4> colour = effectValue<4>(*w, "g_WaterColor");
    // Red and blue differ here (0x33 and 0x99), so swapped channels would show.
    EXPECT_NEAR(colour[0], 0.2f, 1e-6f);
    EXPECT_NEAR(colour[2], 0.6f, 1e-6f);
    // g_World is the object's own transform, without its pre-transform.
    w->setPosition(D3DXVECTOR3(4, 1, -2));
    // The new position reaches the effect with a draw, so the object is rendered again before
    // g_World is read.
    w->render(m_camera);
    const std::array<float, 16> world = effectValue<16>(*w, "g_World");
    // Direct3D matrices carry the translation in the fourth row, which is elements 12 to 14 of the
    // sixteen floats.
    EXPECT_FLOAT_EQ(world[12], 4.0f);
    EXPECT_FLOAT_EQ(world[13], 1.0f);
    EXPECT_FLOAT_EQ(world[14], -2.0f);
}

TEST_F(WaterSunTest, IceKeysAndTheirValues) {
    // The texture must be registered under its name before the ice is constructed, because
    // SURFACE_TEXTURE is looked up by name.
    auto* surface = new Texture2D();
    ASSERT_TRUE(surface->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    surface->setName(L"WaterSun_Eis");
    D3DInterface::getInstance()->getTextureManager()->addTexture(surface, true);
    XMLNode node = testsupport::parse(
        L"<OBJEKT NAME=\"Eis\"><BASE_DATA EFFECT=\"Eis\"/><MESH_DATA NAME=\"Platte\"/>"
        L"<WATER_DATA MAX_REFRACT_DEPTH=\"20\"/><ICE_DATA MAX_REFRACT_DEPTH=\"4\" LERPS=\"0.1 0.2\" "
        L"SURFACE_TEXTURE=\"WaterSun_Eis\"/></OBJEKT>");
    std::unique_ptr<WorldIceObjekt, worldtest::ObjektReleaser> ice(new WorldIceObjekt(node, nullptr));
    EXPECT_FLOAT_EQ(ice->getMaxRefractDepth(), 4.0f) << "the ice's depth overrides the water's";
    // LERPS gives two of three numbers, and the third keeps its default 0.25. The object without
    // the key, at the end of this test, shows the full default (0.8, 0.8, 0.25).
    EXPECT_EQ(ice->getColorLerps(), D3DXVECTOR3(0.1f, 0.2f, 0.25f));
    EXPECT_EQ(ice->getSurfaceTexture(), surface);
    std::unique_ptr<WorldIceObjekt, worldtest::ObjektReleaser> copy(static_cast<WorldIceObjekt*>(ice->clone()));
    // The copy points at the same texture; the surface is not duplicated.
    EXPECT_EQ(copy->getSurfaceTexture(), surface);
    EXPECT_EQ(copy->getColorLerps(), ice->getColorLerps());
    ice->getTechnique(0, 2);
    ice->render(m_camera);
    EXPECT_EQ((effectValue<3>(*ice, "g_colorlerp")), (std::array<float, 3>{0.1f, 0.2f, 0.25f}));
    // A name the texture manager does not know leaves the surface null, and the object is still
    // constructed.
    XMLNode missing = testsupport::parse(
        L"<OBJEKT NAME=\"Eis2\"><ICE_DATA SURFACE_TEXTURE=\"gibt_es_nicht\"/></OBJEKT>");
    std::unique_ptr<WorldIceObjekt, worldtest::ObjektReleaser> bare(new WorldIceObjekt(missing, nullptr));
    EXPECT_EQ(bare->getSurfaceTexture(), nullptr);
    EXPECT_EQ(bare->getColorLerps(), D3DXVECTOR3(0.8f, 0.8f, 0.25f));
}

// The role follows from which keys are present as well as their values. IS_CLOUD selects role 1
// even when its value is "0", and it wins over IS_SUN="1". Without it, IS_SUN="0" gives 2, while
// "1" or no key gives 0. Cloud colour or density alone do not change the role.
TEST_F(WaterSunTest, SunKeysTable) {
    const struct {
        const wchar_t* data;
        int32_t role;
        float strength, speed;
        D3DXVECTOR2 density;
        D3DXCOLOR colour;
    } rows[] = {
        {nullptr, 0, 100, 0.1f, {1, 0}, {1, 1, 1, 1}},
        {L"IS_SUN=\"0\"", 2, 100, 0.1f, {1, 0}, {1, 1, 1, 1}},
        {L"IS_SUN=\"1\"", 0, 100, 0.1f, {1, 0}, {1, 1, 1, 1}},
        {L"IS_CLOUD=\"0\"", 1, 100, 0.1f, {1, 0}, {1, 1, 1, 1}},
        {L"IS_SUN=\"1\" IS_CLOUD=\"1\" SUN_STRENGTH=\"250.5\" CLOUD_SPEED=\"0.5\"", 1, 250.5f, 0.5f, {1, 0},
         {1, 1, 1, 1}},
        {L"CLOUD_COLOR=\"80FF3366\" CLOUD_DENSITY_OFFSET=\"0.4\"", 0, 100, 0.1f, {0.4f, 0},
         {1, 0.2f, 0.4f, 128 / 255.0f}},
        {L"CLOUD_DENSITY_OFFSET=\"2 -0.5\" CLOUD_TEXTURE=\"gibt_es_nicht\"", 0, 100, 0.1f, {2, -0.5f},
         {1, 1, 1, 1}},
    };
    for (const auto& r : rows) {
        // A null row leaves the SUN_DATA element out altogether, which is a different case from an
        // element without keys.
        const std::wstring data = r.data ? std::wstring(L"<SUN_DATA ") + r.data + L"/>" : std::wstring();
        HeldSun sun(build<SunObjekt>(data));
        SCOPED_TRACE(testing::Message() << "SUN_DATA " << (r.data ? std::string(r.data, r.data + wcslen(r.data)) : "absent"));
        EXPECT_EQ(sun->getRole(), r.role);
        EXPECT_FLOAT_EQ(sun->getSunStrength(), r.strength);
        EXPECT_FLOAT_EQ(sun->getCloudSpeed(), r.speed);
        EXPECT_EQ(sun->getCloudDensityOffset(), r.density);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR((&sun->getCloudColor().r)[k], (&r.colour.r)[k], 1e-6f) << "cloud colour " << k;
        // Holds for the row that names an unknown texture as well: the failed lookup leaves null.
        EXPECT_EQ(sun->getCloudTexture(), nullptr);
    }
}

TEST_F(WaterSunTest, CloudRotationTextureReferencesAndPicking) {
    TextureCube* clouds = managedCloudCube(L"WaterSun_Wolken");
    // The count after registration is the baseline. The checks below are relative to it, so they
    // do not depend on how many references the manager holds.
    const uint32_t held = clouds->getRefCount();
    XMLNode node = testsupport::parse(
        L"<OBJEKT NAME=\"Wolken\"><BASE_DATA EFFECT=\"Himmel\"/><MESH_DATA NAME=\"Platte\"/>"
        L"<SUN_DATA IS_CLOUD=\"1\" CLOUD_SPEED=\"0.5\" CLOUD_TEXTURE=\"WaterSun_Wolken\"/></OBJEKT>");
    HeldSun sun(new SunObjekt(node, nullptr));
    EXPECT_EQ(sun->getCloudTexture(), clouds);
    EXPECT_EQ(clouds->getRefCount(), held + 1);
    for (int i = 0; i < 2; ++i) {
        tick(100);
        sun->update(*m_camera, 0.0);
    }
    m_timer.setPause(5, true);
    tick(300);
    // Unpaused, these 300 ms would add 0.3 * 0.5 = 0.15 to the rotation.
    sun->update(*m_camera, 0.0);
    EXPECT_NEAR(sun->getCloudRotation(), 0.1f, 1e-6f) << "two frames of 0.1 s at 0.5, then a paused one";
    sun->render(m_camera);
    EXPECT_NEAR((effectValue<1>(*sun, "g_cloudrotation")[0]), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ((effectValue<1>(*sun, "g_SunStrength")[0]), 100.0f);

    // A copy holds its own reference: either may go first.
    HeldSun copy(static_cast<SunObjekt*>(sun->clone()));
    EXPECT_EQ(clouds->getRefCount(), held + 2);
    // The original goes first on purpose: the copy must still have a live texture and the rotation
    // reached so far.
    sun.reset();
    EXPECT_EQ(clouds->getRefCount(), held + 1);
    EXPECT_EQ(copy->getCloudTexture(), clouds);
    EXPECT_NEAR(copy->getCloudRotation(), 0.1f, 1e-6f);

    // The shared sky map becomes the dome's own cube map at drawing.
    WorldObjekt::setSkyMap(clouds);
    copy->render(m_camera);
    EXPECT_EQ(copy->getSkyTexture(), clouds);
    EXPECT_FALSE(copy->getUseStandardEnv());
    // The sky map is shared by all world objects, so leaving it set would carry over into later
    // tests.
    WorldObjekt::setSkyMap(nullptr);

    // A ray straight through the dome's mesh hits nothing.
    float distance = -1;
    // The plate lies right in the ray's path, and the same mesh does answer rays for the lake in
    // the next test, so the miss comes from the dome and not from the geometry.
    EXPECT_FALSE(copy->intersectRay(D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(0, -1, 0), 100.0f, distance));
    copy.reset();
    // Back at the baseline: with the copy gone, its references as cloud texture and as sky texture
    // are both given back.
    EXPECT_EQ(clouds->getRefCount(), held);
}

// Water and sky stand on the static mesh: water answers rays through its
// mesh and draws itself alone whatever the instancing switch says; a cloud
// layer written and read again keeps its role, texture and cloud values.
TEST_F(WaterSunTest, SurfacesAreStaticMeshesAndCloudLayersReadBack) {
    XMLNode lakeNode = testsupport::parse(
        L"<OBJEKT NAME=\"See\"><BASE_DATA><POSITION X=\"0\" Y=\"2\" Z=\"0\"/><SCALE X=\"10\" Y=\"1\" Z=\"10\"/>"
        L"</BASE_DATA><MESH_DATA NAME=\"Platte\"/></OBJEKT>");
    HeldWater lake(new WorldWaterObjekt(lakeNode, nullptr));
    ASSERT_NE(dynamic_cast<MeshObjekt*>(lake.get()), nullptr);
    float distance = -1;
    // Scaled by 10, the unit plate reaches from -5 to 5 in x and z. The ray at (3, -2) meets it,
    // the later one at x = 30 passes beside it.
    EXPECT_TRUE(lake->intersectRay(D3DXVECTOR3(3, 10, -2), D3DXVECTOR3(0, -1, 0), 100.0f, distance));
    EXPECT_NEAR(distance, 10 - 2 - 0.0005f, 1e-4f) << "the plate's top, 0.0005 above the object's origin";
    EXPECT_FALSE(lake->intersectRay(D3DXVECTOR3(30, 10, 0), D3DXVECTOR3(0, -1, 0), 100.0f, distance));

    TextureCube* clouds = managedCloudCube(L"WaterSun_Schleier");
    XMLNode layerNode = testsupport::parse(
        L"<OBJEKT NAME=\"Schleier\"><MESH_DATA NAME=\"Platte\"/><SUN_DATA IS_CLOUD=\"0\" SUN_STRENGTH=\"250\" "
        L"CLOUD_SPEED=\"0.3\" CLOUD_TEXTURE=\"WaterSun_Schleier\" CLOUD_COLOR=\"80FF8000\" "
        L"CLOUD_DENSITY_OFFSET=\"0.6 -0.2\"/></OBJEKT>");
    HeldSun layer(new SunObjekt(layerNode, nullptr));
    // instancingSwitch() hands out a reference to a global setting. The old value is put back
    // below, and since the checks between are EXPECTs, a failure there does not skip that.
    const bool instancing = instancingSwitch();
    instancingSwitch() = true;
    EXPECT_FALSE(lake->canInstance());
    EXPECT_TRUE(layer->canInstance()) << "the dome draws as any static mesh";
    instancingSwitch() = instancing;

    XMLNode saved(L"OBJEKT");
    // Saves into an empty node and builds a second object from it alone, so a value that save()
    // left out would come back as its default. The values in layerNode differ from the defaults
    // for that reason.
    layer->save(saved);
    EXPECT_EQ(saved.findAttribute(L"TYPE")->getValue(), L"SUN");
    HeldSun back(new SunObjekt(saved, nullptr));
    EXPECT_EQ(back->getRole(), SunObjekt::CLOUDS);
    // Mesh and texture are saved by name and looked up again, so both objects end up with the same
    // pointers.
    EXPECT_EQ(back->getMesh(), layer->getMesh());
    EXPECT_FLOAT_EQ(back->getSunStrength(), 250.0f);
    EXPECT_FLOAT_EQ(back->getCloudSpeed(), 0.3f);
    EXPECT_EQ(back->getCloudTexture(), clouds);
    // Packing the floats again gives the original bytes: alpha 0x80 is read as 128/255 and returns
    // as 0x80.
    EXPECT_EQ(static_cast<DWORD>(back->getCloudColor()), 0x80FF8000u);
    EXPECT_EQ(back->getCloudDensityOffset(), D3DXVECTOR2(0.6f, -0.2f));
}
