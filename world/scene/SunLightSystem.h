/*
 * Turns a position within the day into sun light values and announces each change. The public
 * tables hold one entry per phase; update finds the current phase, blends its entry with the next
 * one and stores the results that the getters return. setTime and the console commands change the
 * clock and run update themselves, whereas code that writes to the tables directly must call it.
 * sigChanged fires at the end of update, so listeners see finished values.
 */
#pragma once
// The world's sun light: a time of day turned into a light direction,
// colours, an intensity and user values blended between four day phases.

#include "core/ConsoleCommand.h"
#include "core/NamedObject.h"
#include "platform/math/D3DXMath.h"
#include "render3d/SceneInterfaces.h"

#include <cstdint>
#include <vector>

namespace Ostrel {

class TextureCube;
class WorldObjekt;
class XMLNode;

// Cloud values per phase for one sun object.
struct CloudParam {
    CloudParam() = default;
    // A copy would release the same target reference a second time.
    CloudParam(const CloudParam&) = delete;
    CloudParam& operator=(const CloudParam&) = delete;
    ~CloudParam();

    WorldObjekt* m_target = nullptr;
    D3DXCOLOR m_phaseColor[4] = {};
    // Blended result for the current time, like m_density and m_speed; the arrays hold the input
    // per phase.
    D3DXCOLOR m_color;
    float m_phaseDensity[4][2] = {};
    float m_density[2] = {};
    float m_phaseSpeed[4] = {};
    float m_speed = 0.0f;
};

class WorldSunLight : public NamedObject, public SunLightSystem, public ConsoleCommandReceiver {
public:
    // The values index the phase tables, and update moves from one to the next modulo 4.
    enum Phase { NACHT = 0, MORGEN = 1, MITTAG = 2, ABEND = 3 };

    WorldSunLight();
    ~WorldSunLight() override;

    void setDefaults();
    void setTime(int32_t hour, int32_t minute, int32_t second);
    void update();
    void load(XMLNode& node) override;

    const D3DXVECTOR3& getLightDirection() override { return m_lightDir; }
    const D3DXCOLOR& getDiffuseColor() const { return m_diffuse; }
    const D3DXCOLOR& getAmbientColor() const { return m_ambient; }
    float getIntensity() const { return m_intensity; }
    const D3DXVECTOR4& getUserParams() const { return m_userParams; }
    TextureCube* getSkyMap() const { return m_skyMap; }
    TextureCube* getBackgroundMap() const { return m_backgroundMap; }
    TextureCube* getEnvironmentMap() const { return m_environmentMap; }
    float lerpDayPhase(const float values[4], const bool& useProgress) override;
    D3DXVECTOR4 lerpDayPhaseVector(const D3DXVECTOR4 values[4], const bool& useProgress) override;

    void handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;

    int32_t getPhase() const { return m_phase; }
    int32_t getNextPhase() const { return m_nextPhase; }
    double getPhaseProgress() const { return m_phaseProgress; }
    double getColorBlend() const { return m_colorBlend; }
    double getDayFraction() const { return m_dayFraction; }
    double getTime() const { return m_time; }
    double getDayLength() const { return m_dayLength; }
    const std::vector<CloudParam*>& getClouds() const { return m_clouds; }

    sigslot::signal0 sigChanged;

    D3DXVECTOR3 m_phaseLightDir[4];
    D3DXCOLOR m_phaseDiffuse[4];
    D3DXCOLOR m_phaseAmbient[4];
    float m_phaseIntensity[4] = {};
    D3DXVECTOR4 m_phaseUserParams[4];
    // Day fraction at which each phase begins; a phase lasts until the next one starts.
    double m_phaseStart[4] = {};
    // At 1 the colours follow the plain progress; larger values hold them near night and noon
    // longer.
    double m_phaseColorExponent[4] = {};

private:
    void clearClouds();

    D3DXVECTOR3 m_lightDir;
    D3DXCOLOR m_diffuse;
    D3DXCOLOR m_ambient;
    float m_intensity = 1.0f;
    D3DXVECTOR4 m_userParams;
    // Uses the same unit as m_dayLength, so their quotient is the day fraction.
    double m_time = 0.0;
    double m_dayLength = 60.0;
    // The sun holds one reference on each map that is set.
    TextureCube* m_skyMap = nullptr;
    TextureCube* m_backgroundMap = nullptr;
    TextureCube* m_environmentMap = nullptr;
    std::vector<CloudParam*> m_clouds;
    double m_dayFraction = 0.0;
    int32_t m_phase = 0;
    int32_t m_nextPhase = 1;
    // Linear share of the current phase that has passed; m_colorBlend is the same share after
    // easing.
    double m_phaseProgress = 0.0;
    double m_colorBlend = 0.0;
};

} // namespace Ostrel
