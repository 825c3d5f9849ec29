// The sun light: day phases, blending, the reader and the "SUN_" commands.

#include "world/scene/SunLightSystem.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "world/OstrelObjekt/BaseObjekt.h"
#include "world/OstrelObjekt/SunObjekt.h"

#include <cmath>
#include <sstream>

namespace Ostrel {

// Gives back one reference on the target, so whoever sets m_target must have taken one for this
// entry.
CloudParam::~CloudParam() {
    if (m_target)
        m_target->release();
}

WorldSunLight::WorldSunLight() : NamedObject(std::wstring(L"SunLightSystem")) {
    registerCommand(new ConsoleCommand(L"SUN_SetTime", 3, L"SUN_SetTime hour min sec;  Zum Ändern der Tageszeit!"));
    registerCommand(
        new ConsoleCommand(L"SUN_SetDayDuration", 1, L"SUN_SetDayDuration sec;  Zum Ändern der Tagesdauer!"));
    // The phase tables must be filled before update blends them for the first time.
    setDefaults();
    update();
}

WorldSunLight::~WorldSunLight() {
    // Balances the reference takeCubeMap added for each map.
    for (TextureCube* map : {m_skyMap, m_backgroundMap, m_environmentMap})
        if (map)
            map->release();
    clearClouds();
}

void WorldSunLight::clearClouds() {
    for (CloudParam* c : m_clouds)
        delete c;
    m_clouds.clear();
}

// Resets the phase tables and the clock but not the blended results, which follow with the next
// update. Cube maps and clouds are left as they are.
void WorldSunLight::setDefaults() {
    m_phaseLightDir[NACHT] = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
    m_phaseLightDir[MORGEN] = D3DXVECTOR3(-1.0f, 0.0f, -1.0f);
    m_phaseLightDir[MITTAG] = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    m_phaseLightDir[ABEND] = D3DXVECTOR3(1.0f, 0.0f, 1.0f);
    m_phaseDiffuse[NACHT] = D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f);
    m_phaseDiffuse[MORGEN] = D3DXCOLOR(1.0f, 213.0f / 255.0f, 112.0f / 255.0f, 1.0f);
    m_phaseDiffuse[MITTAG] = D3DXCOLOR(1.0f, 242.0f / 255.0f, 199.0f / 255.0f, 1.0f);
    m_phaseDiffuse[ABEND] = D3DXCOLOR(1.0f, 97.0f / 255.0f, 97.0f / 255.0f, 1.0f);
    m_phaseAmbient[NACHT] = D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f);
    for (int p = MORGEN; p <= ABEND; ++p)
        m_phaseAmbient[p] = D3DXCOLOR(0.4f, 0.4f, 0.4f, 1.0f);
    for (int p = 0; p < 4; ++p) {
        m_phaseIntensity[p] = 1.0f;
        m_phaseUserParams[p] = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
        // Gives 0, 0.25, 0.5 and 0.75 of a day, which is 0, 6, 12 and 18 o'clock.
        m_phaseStart[p] = 0.25 * p;
        m_phaseColorExponent[p] = 4.0;
    }
    m_time = 0.0;
    m_dayLength = 60.0;
    m_dayFraction = 0.0;
}

// Converts a clock time to the scale of m_dayLength and then updates. With a day length of 60,
// 6:00:00 is 21600 of 86400 seconds and m_time becomes 15.
void WorldSunLight::setTime(int32_t hour, int32_t minute, int32_t second) {
    // Brings negative values into range too: hour -1 becomes 23 and hour 25 becomes 1. Each part
    // wraps on its own without a carry, so minute 75 becomes 15 of the same hour.
    auto wrap = [](int32_t v, int32_t range) { return ((v % range) + range) % range; };
    const double s = (static_cast<double>(wrap(hour, 24)) * 60.0 + wrap(minute, 60)) * 60.0 + wrap(second, 60);
    // With a day length of 0 update cannot divide and keeps m_dayFraction, so the fraction is set
    // directly here.
    if (m_dayLength == 0.0) {
        m_dayFraction = s / 86400.0;
        m_time = m_dayFraction;
    } else {
        m_time = m_dayLength * s / 86400.0;
    }
    update();
}

// Derives the current phase, its progress and the blended values from m_time and the phase tables,
// passes the cloud values on and then signals the change. Call it after changing any of these
// inputs.
void WorldSunLight::update() {
    if (m_dayLength != 0.0)
        m_dayFraction = m_time / m_dayLength;
    const double f = m_dayFraction;
    // The last phase runs past midnight and its start is normally greater than the next one, so
    // the range test below does not find it. It is therefore the default.
    m_phase = 3;
    for (int p = 0; p < 4; ++p) {
        // Both ends are included and the earlier phase wins: 0.25 with the default starts is NACHT
        // at progress 1, which blends to the same values as MORGEN at progress 0.
        if (m_phaseStart[p] <= f && f <= m_phaseStart[(p + 1) % 4]) {
            m_phase = p;
            break;
        }
    }
    m_nextPhase = (m_phase + 1) % 4;
    const double a = m_phaseStart[m_phase];
    // Moves the end of a phase that crosses midnight into the next day. For ABEND from 0.75 to 0,
    // the end becomes 1.0, and a day fraction of 0.9 gives a progress of 0.6.
    double b = m_phaseStart[m_nextPhase];
    if (b < a)
        b += 1.0;
    // Two phases starting together would divide by zero: the phase then has no length.
    m_phaseProgress = (b - a) != 0.0 ? (f - a) / (b - a) : 0.0;
    m_colorBlend = m_phaseProgress;
    const float t = static_cast<float>(m_phaseProgress);
    D3DXVECTOR3 dir;
    // The direction uses the plain progress, not the eased colour blend. Blending two unit vectors
    // shortens the result, so it is normalised afterwards.
    D3DXVec3Lerp(&dir, &m_phaseLightDir[m_phase], &m_phaseLightDir[m_nextPhase], t);
    D3DXVec3Normalize(&m_lightDir, &dir);
    const double e = m_phaseColorExponent[m_phase];
    // Even phases start slowly and odd phases end slowly. With exponent 4 and progress 0.5 the
    // blend is 0.0625 in NACHT and MITTAG but 0.9375 in MORGEN and ABEND, so colours stay near the
    // night and noon values for longer.
    if (m_phase % 2 == 0)
        m_colorBlend = std::pow(m_phaseProgress, e);
    else
        m_colorBlend = 1.0 - std::pow(1.0 - m_phaseProgress, e);
    const float c = static_cast<float>(m_colorBlend);
    D3DXColorLerp(&m_diffuse, &m_phaseDiffuse[m_phase], &m_phaseDiffuse[m_nextPhase], c);
    D3DXColorLerp(&m_ambient, &m_phaseAmbient[m_phase], &m_phaseAmbient[m_nextPhase], c);
    m_intensity = m_phaseIntensity[m_phase] + (m_phaseIntensity[m_nextPhase] - m_phaseIntensity[m_phase]) * c;
    D3DXVec4Lerp(&m_userParams, &m_phaseUserParams[m_phase], &m_phaseUserParams[m_nextPhase], c);
    for (CloudParam* cloud : m_clouds) {
        if (!cloud->m_target)
            continue;
        D3DXColorLerp(&cloud->m_color, &cloud->m_phaseColor[m_phase], &cloud->m_phaseColor[m_nextPhase], c);
        for (int k = 0; k < 2; ++k)
            cloud->m_density[k] = cloud->m_phaseDensity[m_phase][k] +
                                  (cloud->m_phaseDensity[m_nextPhase][k] - cloud->m_phaseDensity[m_phase][k]) * c;
        cloud->m_speed = static_cast<float>(cloud->m_phaseSpeed[m_phase] +
                                            (static_cast<double>(cloud->m_phaseSpeed[m_nextPhase]) -
                                             cloud->m_phaseSpeed[m_phase]) *
                                                m_colorBlend);
        // Only a SunObjekt receives the values; for other targets they are just stored in the
        // entry.
        if (auto* sun = dynamic_cast<SunObjekt*>(cloud->m_target)) {
            sun->setCloudColor(cloud->m_color);
            sun->setCloudDensity(cloud->m_density);
            sun->setCloudSpeed(cloud->m_speed);
        }
    }
    // Must stay last, because the scene graph's handler reads the new day fraction right away.
    sigChanged();
}

// Blends a caller's four values, indexed by phase, with the state of the last update. In NACHT at
// progress 0.5, the values 0 and 10 give 5 with useProgress, and 0.625 without it at exponent 4.
float WorldSunLight::lerpDayPhase(const float values[4], const bool& useProgress) {
    const float t = static_cast<float>(useProgress ? m_phaseProgress : m_colorBlend);
    return values[m_phase] + (values[m_nextPhase] - values[m_phase]) * t;
}

D3DXVECTOR4 WorldSunLight::lerpDayPhaseVector(const D3DXVECTOR4 values[4], const bool& useProgress) {
    const float t = static_cast<float>(useProgress ? m_phaseProgress : m_colorBlend);
    D3DXVECTOR4 out;
    D3DXVec4Lerp(&out, &values[m_phase], &values[m_nextPhase], t);
    return out;
}

namespace {

// Returns null when the interface, the texture manager or the map is not available. Otherwise the
// caller owns one reference and must release it.
TextureCube* takeCubeMap(const std::wstring& name) {
    D3DInterface* d3d = D3DInterface::getInstance();
    TextureManager* textures = d3d ? d3d->getTextureManager() : nullptr;
    TextureCube* map = textures ? textures->getTextureCube(name) : nullptr;
    if (map)
        map->addRef();
    return map;
}

D3DXCOLOR readColour(const XMLAttribute& a) {
    // The text is read as hexadecimal with alpha first, so "FFFF0000" is opaque red.
    return colorFromArgb(static_cast<uint32_t>(a.asLongBase(16)));
}

} // namespace

// Overwrites just what the node contains; values for missing attributes and children stay as they
// were.
void WorldSunLight::load(XMLNode& node) {
    const std::pair<const wchar_t*, TextureCube**> maps[] = {
        {L"SKY_MAP", &m_skyMap}, {L"BACKGROUND_MAP", &m_backgroundMap}, {L"ENVIRONMENT_MAP", &m_environmentMap}};
    for (const auto& [key, slot] : maps) {
        if (const XMLAttribute* a = node.findAttribute(key)) {
            // The slot gives up its old reference before it is overwritten. It ends up null if the
            // new map is not found.
            if (*slot)
                (*slot)->release();
            *slot = takeCubeMap(a->getValue());
        }
    }
    // Read before the clock, because setTime scales its result by m_dayLength.
    if (const XMLAttribute* a = node.findAttribute(L"TAGES_DAUER"))
        m_dayLength = a->asDouble();
    if (const XMLNode* clock = node.findChild(L"UHRZEIT")) {
        auto part = [&](const wchar_t* key) {
            const XMLAttribute* a = clock->findAttribute(key);
            // A missing part counts as 0, so a clock with just STUNDE 6 means 6:00:00.
            return a ? a->asInt() : 0;
        };
        setTime(part(L"STUNDE"), part(L"MINUTE"), part(L"SEKUNDE"));
    }
    // The order must match the Phase enum, since the index selects the entry in the phase tables.
    static const wchar_t* const phaseNames[4] = {L"NACHT", L"MORGEN", L"MITTAG", L"ABEND"};
    for (int p = 0; p < 4; ++p) {
        const XMLNode* phase = node.findChild(phaseNames[p]);
        if (!phase)
            continue;
        if (const XMLNode* colours = phase->findChild(L"COLORS")) {
            if (const XMLAttribute* a = colours->findAttribute(L"DIFFUSE"))
                m_phaseDiffuse[p] = readColour(*a);
            if (const XMLAttribute* a = colours->findAttribute(L"AMBIENT"))
                m_phaseAmbient[p] = readColour(*a);
        }
        if (const XMLNode* dir = phase->findChild(L"LIGHTDIR")) {
            float* v[3] = {&m_phaseLightDir[p].x, &m_phaseLightDir[p].y, &m_phaseLightDir[p].z};
            const wchar_t* keys[3] = {L"X", L"Y", L"Z"};
            for (int k = 0; k < 3; ++k)
                if (const XMLAttribute* a = dir->findAttribute(keys[k]))
                    *v[k] = static_cast<float>(a->asDouble());
        }
        if (const XMLNode* user = phase->findChild(L"USERPARAMS")) {
            float* v[4] = {&m_phaseUserParams[p].x, &m_phaseUserParams[p].y, &m_phaseUserParams[p].z,
                           &m_phaseUserParams[p].w};
            const wchar_t* keys[4] = {L"X", L"Y", L"Z", L"W"};
            for (int k = 0; k < 4; ++k)
                if (const XMLAttribute* a = user->findAttribute(keys[k]))
                    *v[k] = static_cast<float>(a->asDouble());
        }
        // A fraction of the day, compared directly with m_dayFraction. The phase search in update
        // relies on starts that ascend from NACHT to ABEND.
        if (const XMLAttribute* a = phase->findAttribute(L"TAG_PARAM"))
            m_phaseStart[p] = a->asDouble();
        if (const XMLAttribute* a = phase->findAttribute(L"INTENSITY"))
            m_phaseIntensity[p] = a->asFloat();
        if (const XMLAttribute* a = phase->findAttribute(L"EXP_COLOR_LERP"))
            m_phaseColorExponent[p] = a->asDouble();
    }
    const uint32_t cloudCount = node.countChildren(L"CLOUD_PARAM");
    // Any cloud entry in the node replaces the whole list; without one the existing clouds stay.
    if (cloudCount > 0 || node.findChild(L"CLOUD_PARAM"))
        clearClouds();
    for (uint32_t i = 0; i < cloudCount; ++i) {
        const XMLNode* entry = node.findChild(L"CLOUD_PARAM", static_cast<int32_t>(i));
        // The entry starts without a target, and update passes over it until one is set. Phases
        // missing from the node keep zero density and speed.
        CloudParam* cloud = new CloudParam();
        for (int p = 0; p < 4; ++p) {
            const XMLNode* phase = entry->findChild(phaseNames[p]);
            if (!phase)
                continue;
            if (const XMLAttribute* a = phase->findAttribute(L"COLOR"))
                cloud->m_phaseColor[p] = readColour(*a);
            if (const XMLAttribute* a = phase->findAttribute(L"SPEED"))
                cloud->m_phaseSpeed[p] = a->asFloat();
            if (const XMLAttribute* a = phase->findAttribute(L"DENSITY")) {
                // Holds up to two numbers separated by white space. "0.5 0.8" sets both densities,
                // while "0.5" sets the first and leaves the second.
                std::wistringstream in(a->getValue());
                std::wstring first, second;
                in >> first >> second;
                if (!first.empty())
                    cloud->m_phaseDensity[p][0] = XMLProperty(first).asFloat();
                if (!second.empty())
                    cloud->m_phaseDensity[p][1] = XMLProperty(second).asFloat();
            }
        }
        m_clouds.push_back(cloud);
    }
}

void WorldSunLight::handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) {
    if (command.isNamed(L"SUN_SetTime")) {
        const int32_t h = line.getArgInt(0), m = line.getArgInt(1), s = line.getArgInt(2);
        setTime(h, m, s);
        // Repeats the numbers as typed, before setTime wraps them.
        line.m_reply = L"Tageszeit geändert auf:" + std::to_wstring(h) + L":" + std::to_wstring(m) + L":" +
                       std::to_wstring(s);
    } else if (command.isNamed(L"SUN_SetDayDuration")) {
        const double d = line.getArgDouble(0);
        // Keeps the time of day when the length changes: 15 of 60 seconds is 0.25 and becomes 30
        // of 120. A previous length of 0 gives fraction 0.
        const double f = m_dayLength != 0.0 ? m_time / m_dayLength : 0.0;
        m_dayLength = d;
        m_time = f * d;
        update();
        std::wostringstream reply;
        reply << L"Tagesdauer geändert auf:" << d << L" sek";
        line.m_reply = reply.str();
    }
}

} // namespace Ostrel
