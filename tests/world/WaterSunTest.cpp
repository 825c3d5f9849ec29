// Water, ice, mirror and sky dome objects: their keys as tables, the planes
// the water passes clip at, the clocks of water time and cloud rotation, the
// technique each kind of pass gets and the values a draw hands the effect.

#include "core/time/PerfTimer.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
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

#include <cmath>
#include <memory>

using namespace Ostrel;

namespace {

template <class T>
T* build(const std::wstring& inner, const std::wstring& base = std::wstring()) {
    XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"Probe\"><BASE_DATA>" + base + L"</BASE_DATA>" + inner +
                                      L"</OBJEKT>");
    return new T(node, nullptr);
}

void expectPlane(const D3DXPLANE& p, float a, float b, float c, float d, const char* what) {
    EXPECT_NEAR(p.a, a, 1e-5f) << what;
    EXPECT_NEAR(p.b, b, 1e-5f) << what;
    EXPECT_NEAR(p.c, c, 1e-5f) << what;
    EXPECT_NEAR(p.d, d, 1e-5f) << what;
}

class WaterSunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
        setWorldClock(&m_timer);
        m_camera = worldtest::makeCamera(L"Blick", D3DXVECTOR3(0, 5, -10), D3DXVECTOR3(0, 0, 0));
    }
    void TearDown() override {
        setWorldClock(nullptr);
        m_camera->release();
    }
    void tick(uint32_t ms) {
        m_clock.advanceMs(ms);
        m_timer.update();
    }
    crt::TestClock m_clock;
    PerfTimer m_timer;
    LookAtCamera* m_camera = nullptr;
};

} // namespace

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
            EXPECT_NEAR((&w->getWaterColor().r)[k], (&r.water.r)[k], 1e-6f) << "water colour " << k;
            EXPECT_NEAR((&w->getFogColor().r)[k], (&r.fog.r)[k], 1e-6f) << "fog colour " << k;
        }
        EXPECT_FLOAT_EQ(w->getFresnelFactor(), r.fresnel);
        EXPECT_FLOAT_EQ(w->getMaxRefractDepth(), r.depth);
        EXPECT_EQ(w->getWaterSpeed(), r.speed);
        EXPECT_EQ(w->getWaterTiling(), r.tiling);
        EXPECT_EQ(w->getWaveTiling(), r.waveTiling);
        EXPECT_EQ(w->getWaveHeight(), r.waveHeight);
    }
}

