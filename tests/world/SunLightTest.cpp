// The sun light: time of day to phase, progress, colour blend, direction and
// colours; the reader; the "SUN_" replies.

#include "tests/support/XmlText.h"
#include "world/scene/SunLightSystem.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrel;

namespace {

// The command goes through the process-wide bus, not to a given sun light, so the caller keeps a
// WorldSunLight alive while it runs. The reply is whatever the handler left in the command object.
std::wstring runSun(const std::wstring& text) {
    TypedConsoleCommand line(text);
    ConsoleCommandBus::getInstance().execute(line);
    return line.m_reply;
}

// The tolerance is far below one 8-bit colour step (1/255, about 0.004), so a channel that is one
// step off fails.
void expectColour(const D3DXCOLOR& c, float r, float g, float b, float a) {
    EXPECT_NEAR(c.r, r, 1e-6f);
    EXPECT_NEAR(c.g, g, 1e-6f);
    EXPECT_NEAR(c.b, b, 1e-6f);
    EXPECT_NEAR(c.a, a, 1e-6f);
}

} // namespace

TEST(SunLight, TimeOfDayGivesPhaseProgressAndBlend) {
    struct Case {
        int32_t h, m, s;
        double fraction;
        int32_t phase;
        double progress, blend;
    };
    // Each phase lasts a quarter of the day, and progress is the share of it gone by. The blend is
    // p^4 in phases 0 and 2 and 1 - (1 - p)^4 in phases 1 and 3: at 3:00 p is 0.5 and gives
    // 0.0625, at 9:00 the same p gives 0.9375. A boundary belongs to the phase that ends there, so
    // 6:00 is NACHT at progress 1. Hour, minute and second wrap separately without a carry: 25,
    // -1, -61 becomes 1:59:59.
    const Case cases[] = {
        {0, 0, 0, 0.0, WorldSunLight::NACHT, 0.0, 0.0},
        {3, 0, 0, 0.125, WorldSunLight::NACHT, 0.5, 0.0625},
        {6, 0, 0, 0.25, WorldSunLight::NACHT, 1.0, 1.0},
        {9, 0, 0, 0.375, WorldSunLight::MORGEN, 0.5, 0.9375},
        {12, 0, 0, 0.5, WorldSunLight::MORGEN, 1.0, 1.0},
        {15, 0, 0, 0.625, WorldSunLight::MITTAG, 0.5, 0.0625},
        {20, 0, 0, 20.0 / 24.0, WorldSunLight::ABEND, 1.0 / 3.0, 1.0 - std::pow(2.0 / 3.0, 4.0)},
        {-1, 0, 0, 23.0 / 24.0, WorldSunLight::ABEND, 5.0 / 6.0, 1.0 - std::pow(1.0 / 6.0, 4.0)},
        {25, -1, -61, (1 * 3600 + 59 * 60 + 59) / 86400.0, WorldSunLight::NACHT,
         (1 * 3600 + 59 * 60 + 59) / 21600.0, std::pow((1 * 3600 + 59 * 60 + 59) / 21600.0, 4.0)},
    };
    for (const Case& c : cases) {
        WorldSunLight sun;
        sun.setTime(c.h, c.m, c.s);
        SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.m) + ":" + std::to_string(c.s));
        EXPECT_NEAR(sun.getDayFraction(), c.fraction, 1e-12);
        EXPECT_EQ(sun.getPhase(), c.phase);
        EXPECT_EQ(sun.getNextPhase(), (c.phase + 1) % 4);
        EXPECT_NEAR(sun.getPhaseProgress(), c.progress, 1e-12);
        EXPECT_NEAR(sun.getColorBlend(), c.blend, 1e-12);
    }
}

TEST(SunLight, ColoursAndDirectionFollowTheBlend) {
    WorldSunLight sun;
    // Before any setTime the sun already holds the midnight values.
    EXPECT_EQ(sun.getLightDirection(), D3DXVECTOR3(0, -1, 0));
    expectColour(sun.getDiffuseColor(), 0, 0, 0, 1);
    expectColour(sun.getAmbientColor(), 0, 0, 0, 1);

    // Noon is the end of MORGEN with blend 1, so the MITTAG colours show in full.
    sun.setTime(12, 0, 0);
    EXPECT_NEAR(sun.getLightDirection().y, 1.0f, 1e-6f);
    expectColour(sun.getDiffuseColor(), 1, 242.0f / 255.0f, 199.0f / 255.0f, 1);
    expectColour(sun.getAmbientColor(), 0.4f, 0.4f, 0.4f, 1);

    // The direction follows the linear progress, not the blend: halfway from (0, -1, 0) to (-1, 0,
    // -1) is (-0.5, -0.5, -0.5), which n scales to unit length. The diffuse colour uses the blend,
    // 0.0625.
    sun.setTime(3, 0, 0);
    const float n = 1.0f / std::sqrt(0.25f + 0.25f + 0.25f);
    EXPECT_NEAR(sun.getLightDirection().x, -0.5f * n, 1e-6f);
    EXPECT_NEAR(sun.getLightDirection().y, -0.5f * n, 1e-6f);
    EXPECT_NEAR(sun.getLightDirection().z, -0.5f * n, 1e-6f);
    expectColour(sun.getDiffuseColor(), 0.0625f, 0.0625f * 213.0f / 255.0f, 0.0625f * 112.0f / 255.0f, 1);

    // The flag picks the weight between entries 0 and 1: true takes the progress, 10 + 10 * 0.5 =
    // 15, false the blend, 10 + 10 * 0.0625 = 10.625.
    const float table[4] = {10, 20, 30, 40};
    EXPECT_NEAR(sun.lerpDayPhase(table, true), 15.0f, 1e-5f);
    EXPECT_NEAR(sun.lerpDayPhase(table, false), 10.625f, 1e-5f);
    const D3DXVECTOR4 vectors[4] = {{0, 0, 0, 0}, {16, 8, 4, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    const D3DXVECTOR4 v = sun.lerpDayPhaseVector(vectors, false);
    EXPECT_NEAR(v.x, 1.0f, 1e-6f);
    EXPECT_NEAR(v.w, 0.125f, 1e-6f);
}

TEST(SunLight, EqualPhaseStartsGiveNoProgressInsteadOfNaN) {
    WorldSunLight sun;
    // Phase 0 now has no length, so dividing by it at midnight would be 0 / 0, and the NaN would
    // spread into the direction.
    sun.m_phaseStart[1] = 0.0;
    sun.setTime(0, 0, 0);
    EXPECT_FALSE(std::isnan(sun.getPhaseProgress()));
    EXPECT_FALSE(std::isnan(sun.getLightDirection().x));
}

TEST(SunLight, ReaderTakesPhaseTablesButRecomputesOnlyOnTheNextChange) {
    WorldSunLight sun;
    XMLNode node = testsupport::parse(
        L"<SONNE TAGES_DAUER=\"120\"><UHRZEIT STUNDE=\"12\"/>"
        L"<MITTAG TAG_PARAM=\"0.5\" INTENSITY=\"2\" EXP_COLOR_LERP=\"1\"><COLORS DIFFUSE=\"FF0000FF\" AMBIENT=\"80FFFFFF\"/>"
        L"<LIGHTDIR X=\"1\" Y=\"2\" Z=\"3\"/><USERPARAMS X=\"1\" W=\"4\"/></MITTAG>"
        L"<CLOUD_PARAM><NACHT COLOR=\"FFFFFFFF\" SPEED=\"2\" DENSITY=\"0.5 0.75\"/><ABEND DENSITY=\"0.25\"/></CLOUD_PARAM>"
        L"</SONNE>");
    sun.load(node);
    EXPECT_EQ(sun.getDayLength(), 120.0);
    // Time counts in seconds of the day length, so hour 12 of a 120 second day is 60.
    EXPECT_EQ(sun.getTime(), 60.0);
    // Still the old tables.
    expectColour(sun.getDiffuseColor(), 1, 242.0f / 255.0f, 199.0f / 255.0f, 1);
    // The hex colours are read as alpha, red, green, blue; index 2 is MITTAG.
    expectColour(sun.m_phaseDiffuse[2], 0, 0, 1, 1);
    expectColour(sun.m_phaseAmbient[2], 1, 1, 1, 128.0f / 255.0f);
    EXPECT_EQ(sun.m_phaseLightDir[2], D3DXVECTOR3(1, 2, 3));
    // Y and Z are absent from the entry and read as 0.
    EXPECT_EQ(sun.m_phaseUserParams[2], D3DXVECTOR4(1, 0, 0, 4));
    EXPECT_EQ(sun.m_phaseIntensity[2], 2.0f);
    ASSERT_EQ(sun.getClouds().size(), 1u);
    EXPECT_EQ(sun.getClouds()[0]->m_phaseDensity[0][1], 0.75f);
    EXPECT_EQ(sun.getClouds()[0]->m_phaseDensity[3][0], 0.25f);
    EXPECT_EQ(sun.getClouds()[0]->m_phaseSpeed[0], 2.0f);
    // Setting the same noon again is enough to recompute from the loaded tables.
    sun.setTime(12, 0, 0);
    expectColour(sun.getDiffuseColor(), 0, 0, 1, 1);
    EXPECT_EQ(sun.getIntensity(), 2.0f);
}

TEST(SunLight, CommandsReplyAndKeepTheTimeOfDay) {
    WorldSunLight sun;
    // The reply repeats the arguments as typed, while the clock wraps -1 to 23:00.
    EXPECT_EQ(runSun(L"SUN_SetTime -1 0 0"), L"Tageszeit geändert auf:-1:0:0");
    EXPECT_NEAR(sun.getDayFraction(), 23.0 / 24.0, 1e-12);
    runSun(L"SUN_SetTime 12 0 0");
    // Command names ignore case. A new length keeps the fraction and rescales the time: 0.5 * 120
    // = 60.
    EXPECT_EQ(runSun(L"sun_setdayduration 120"), L"Tagesdauer geändert auf:120 sek");
    EXPECT_NEAR(sun.getDayFraction(), 0.5, 1e-12);
    EXPECT_NEAR(sun.getTime(), 60.0, 1e-9);
    EXPECT_EQ(runSun(L"SUN_SetDayDuration 0.5"), L"Tagesdauer geändert auf:0.5 sek");

    runSun(L"SUN_SetDayDuration 0");
    runSun(L"SUN_SetTime 18 0 0");
    EXPECT_NEAR(sun.getDayFraction(), 0.75, 1e-12) << "a day of no length takes the fraction directly";
    runSun(L"SUN_SetDayDuration 100");
    EXPECT_EQ(sun.getDayFraction(), 0.0) << "and starts a new day at midnight";
    // With an argument missing, the reply is the usage text.
    EXPECT_EQ(runSun(L"SUN_SetTime 1 2"), L"SUN_SetTime hour min sec;  Zum Ändern der Tageszeit!");
}
