// The sun, cloud and background dome: keys, the cloud clock and the values
// of its role before the mesh is drawn.

#include "world/OstrelObjekt/SunObjekt.h"
#include "world/OstrelObjekt/EntryKeys.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "platform/d3dx9/Effect.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/OstrelObjekt/WorldClock.h"

namespace Ostrel {

// The order of the keys matters, since a later one overrides an earlier one. Without a "SUN_DATA"
// child all members keep the header's defaults: strength 100, the sun role, cloud speed 0.1 and a
// white cloud colour.
SunObjekt::SunObjekt(XMLNode& node, ObjektManager* manager) : MeshObjekt(node, manager) {
    const XMLNode* data = node.findChild(L"SUN_DATA");
    if (!data)
        return;
    if (const XMLAttribute* a = data->findAttribute(L"SUN_STRENGTH"))
        m_sunStrength = float(a->asDouble());
    // A false value selects the background role; a missing key leaves the default, the sun.
    if (const XMLAttribute* a = data->findAttribute(L"IS_SUN"))
        m_type = a->asBool() ? SUN : BACKGROUND;
    // Only the key's presence counts, and it is read after "IS_SUN", so an entry with both becomes
    // a cloud layer.
    if (data->findAttribute(L"IS_CLOUD"))
        m_type = CLOUDS;
    if (const XMLAttribute* a = data->findAttribute(L"CLOUD_SPEED"))
        m_cloudSpeed = a->asFloat();
    // The object takes its own reference on the texture, which the destructor gives back. Without
    // a device interface or a texture manager the pointer stays null, and the cloud role then
    // binds no texture.
    if (const XMLAttribute* a = data->findAttribute(L"CLOUD_TEXTURE")) {
        D3DInterface* d3d = D3DInterface::getInstance();
        TextureManager* textures = d3d ? d3d->getTextureManager() : nullptr;
        m_cloudTexture = textures ? textures->getTextureCube(a->getValue()) : nullptr;
        if (m_cloudTexture)
            m_cloudTexture->addRef();
    }
    if (const XMLAttribute* a = data->findAttribute(L"CLOUD_COLOR"))
        m_cloudColor = colorFromArgb(static_cast<uint32_t>(a->asLongBase(16)));
    readFloats(*data, L"CLOUD_DENSITY_OFFSET", &m_cloudDensityOffset.x, 2);
}

// The rotation is copied too, so a clone goes on from the source's angle instead of jumping back
// to 0.
SunObjekt::SunObjekt(const SunObjekt& source)
    : MeshObjekt(source), m_sunStrength(source.m_sunStrength), m_type(source.m_type),
      m_cloudTexture(source.m_cloudTexture), m_cloudRotation(source.m_cloudRotation),
      m_cloudSpeed(source.m_cloudSpeed), m_cloudDensityOffset(source.m_cloudDensityOffset),
      m_cloudColor(source.m_cloudColor) {
    // Both objects release the texture when they die, so the copy must add the reference that its
    // own destructor will drop.
    if (m_cloudTexture)
        m_cloudTexture->addRef();
}

SunObjekt::~SunObjekt() {
    if (m_cloudTexture)
        m_cloudTexture->release();
}

void SunObjekt::save(XMLNode& node) {
    MeshObjekt::save(node);
    writeType(node, L"SUN");
    XMLNode& data = *node.addChild(new XMLNode(L"SUN_DATA"));
    data.addAttribute(new XMLAttribute(L"SUN_STRENGTH", m_sunStrength));
    // The reader takes "IS_CLOUD" whatever its value, so a cloud layer alone writes it.
    if (m_type == CLOUDS)
        data.addAttribute(new XMLAttribute(L"IS_CLOUD", true));
    else
        data.addAttribute(new XMLAttribute(L"IS_SUN", m_type == SUN));
    data.addAttribute(new XMLAttribute(L"CLOUD_SPEED", m_cloudSpeed));
    if (m_cloudTexture)
        data.addAttribute(new XMLAttribute(L"CLOUD_TEXTURE", m_cloudTexture->getName()));
    // The colour is packed into eight bits per channel and written in hex, matching the base 16
    // the constructor reads. Values outside 0 to 1 are clamped, and 0.5 is stored as 128 of 255.
    data.addAttribute(new XMLAttribute(L"CLOUD_COLOR"))->setHex(static_cast<DWORD>(m_cloudColor));
    data.addAttribute(new XMLAttribute(L"CLOUD_DENSITY_OFFSET", valuesText(&m_cloudDensityOffset.x, 2)));
}

void SunObjekt::update(Camera& camera, const double& timeStep) {
    WorldObjekt::update(camera, timeStep);
    // At the default speed of 0.1 a frame of 0.02 seconds adds 0.002; a paused game has a delta of
    // 0 and leaves the angle alone.
    m_cloudRotation += float(worldGameDelta()) * m_cloudSpeed;
}

// The role's values must reach the effect before the mesh class draws with it, so the base call
// comes last. Without an effect they are skipped and the base call still runs.
void SunObjekt::render(Camera* camera) {
    if (m_effect && m_effect->getD3DXEffect()) {
        ID3DXEffect& fx = *m_effect->getD3DXEffect();
        fx.SetFloat("g_SunStrength", m_sunStrength);
        fx.SetInt("g_Type", m_type);
        fx.SetFloat("g_cloudrotation", m_cloudRotation);
        // The sky of the whole world, whatever the object's own keys said.
        m_skyTexture = s_skyMap;
        m_useStandardEnv = false;
        if (m_type == CLOUDS) {
            // Null is bound on purpose when there is no texture: an effect keeps its parameters
            // between draws, and another object's clouds would otherwise remain set.
            fx.SetTexture("g_Clouds", m_cloudTexture ? m_cloudTexture->getD3DBaseTexture() : nullptr);
            fx.SetValue("g_clouddensityoffset", &m_cloudDensityOffset, sizeof(float) * 2);
            fx.SetValue("g_CloudColor", &m_cloudColor, sizeof(float) * 4);
        } else if (m_type == BACKGROUND) {
            fx.SetTexture("g_Background", s_backgroundMap ? s_backgroundMap->getD3DBaseTexture() : nullptr);
        }
    }
    MeshObjekt::render(camera);
}

} // namespace Ostrel
