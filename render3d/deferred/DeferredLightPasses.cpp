// The deferred frame and its light passes: each active light adds its light
// into the light texture (one plus one blending), point and spot lights
// through a sphere of their radius, directional lights and the emissive
// pass over the whole screen.

#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "graphics2d/Effect.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXMesh.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/camera/Camera.h"
#include "render3d/deferred/DeferredLight.h"
#include "render3d/deferred/DeferredRenderer.h"
#include "render3d/passes/PassTargets.h"
#include "render3d/posteffects/PostEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Ostrel {

namespace {


// Draws one deferred frame and sums its lighting. render fills the G-buffer, lets the active
// lights and the emissive pass add into m_lightTexture, runs the post effects on that sum and
// composes. A light pass begins with beginLightPass, which decides whether to draw, has shadow
// maps made and picks the technique; then a screen quad or a scaled sphere is drawn. The passes
// share m_frameCamera, set by renderGBuffer and cleared by compose, and the blend state guarded by
// m_stateBlock, so they belong between those two calls.
constexpr D3DCOLOR kLightColour = 0xFF00FF00;

ID3DXEffect* lightFx(Effect* e) {
    return e ? e->getD3DXEffect() : nullptr;
}

} // namespace

void DeferredRenderer::render(Camera* camera) {
    clearGBuffer();
    renderGBuffer(camera);
    for (size_t i = 0; i < m_lights.size(); ++i) {
        renderLight(m_lights[i]);
    }
    renderEmissiveLight();
    // The saved device state comes back here, because the post effects and compose would otherwise
    // inherit the one plus one blending.
    endLightAccumulation();
    // With m_onlyWithSoftShadows set, the effects also need m_blurLights; with it clear,
    // m_blurLights does not matter here.
    if (!m_lightPostEffects.getActiveEffects().empty() && m_frameCamera &&
        (!m_onlyWithSoftShadows || m_blurLights)) {
        PassEvent e(kLightColour, L"PostProcessLightTex");
        m_lightPostEffects.setLastResult(m_lightTexture, m_lightSurface);
        m_lightPostEffects.renderExtraPasses(m_frameCamera);
        m_lightPostEffects.renderEffects(m_frameCamera);
    }
    compose();
}

void DeferredRenderer::renderLight(DeferredLight* light) {
    if (!light) {
        return;
    }
    const std::wstring name = L"renderLight " + light->getName();
    PassEvent e(kLightColour, name.c_str());
    switch (light->m_type) {
    case DLT_POINT: renderPointLight(light); break;
    case DLT_DIR: renderDirectionalLight(light); break;
    case DLT_SPOT: renderSpotLight(light); break;
    case DLT_COMBINATION: {
        const uint32_t count = light->getChildCount();
        for (uint32_t i = 0; i < count; ++i) {
            // Type and child count are read again on each turn, so a combination that changes
            // while a child is drawn ends the loop.
            if (light->m_type != DLT_COMBINATION || i >= light->getChildCount()) {
                break;
            }
            if (DeferredLight* child = light->getChild(i)) {
                renderLight(child);
            }
        }
        break;
    }
    default: break;
    }
}

// With bit 2 of m_hdrMode the light texture has a float format and the intensity passes unchanged.
// Without it the value is held between 0 and 1: 1.7 becomes 1 and -0.5 becomes 0.
float DeferredRenderer::passIntensity(float intensity) const {
    if (m_hdrMode & 2) {
        return intensity;
    }
    return std::max(std::min(intensity, 1.0f), 0.0f);
}

// On true, shadow maps, technique and per-frame parameters have been dealt with and the caller may
// draw. False skips the light: no effect, camera or targets, no sphere mesh, a volume out of view,
// or zero intensity.
bool DeferredRenderer::beginLightPass(DeferredLight* light, uint32_t kind, const char* technique) {
    const EffectSlot slot = kind == DLT_POINT ? Point : kind == DLT_SPOT ? Spot : Directional;
    Effect* effect = m_effects[slot];
    ID3DXEffect* fx = lightFx(effect);
    if (!fx || !m_frameCamera || !m_created) {
        return false;
    }
    if (kind != DLT_DIR) {
        if (!m_sphere || !m_sphere->getMesh() ||
            !m_frameCamera->isSphereVisible(light->getWorldPosition(), double(light->m_radius))) {
            return false;
        }
    }
    // The camera distance is updated before intensity and shadow type are read, since fading and
    // degrading depend on it.
    if (light->usesCameraDistance()) {
        D3DXVECTOR3 eye;
        m_frameCamera->getEyePosition(eye);
        light->updateForCamera(eye);
    }
    if (light->getIntensity() == 0.0f) {
        return false;
    }
    std::string name = technique;
    if (light->getShadowType() != DST_NONE) {
        if (kind == DLT_DIR) {
            createShadowMapDir(light, effect);
        } else if (kind == DLT_POINT) {
            createShadowMapPoint(light, effect);
        } else {
            createShadowMapSpot(light, effect);
        }
        // A shadowed point light thus asks for "Pointlight_SoftShadows" when both flags are on and
        // for "Pointlight_Shadows" otherwise.
        name += m_blurLights && light->m_softShadows ? "_SoftShadows" : "_Shadows";
    }
    fx->SetTechnique(name.c_str());
    // The kinds 1, 2 and 4 double as the bits that prepareShaders tests.
    prepareShaders(kind);
    return true;
}

// The sizes are in bytes and must match the members: 16 for four floats, 12 for three, 8 for two.
void DeferredRenderer::setCommonLightParams(ID3DXEffect* fx, DeferredLight* light, float intensity) {
    fx->SetFloat("lightIntensity", passIntensity(intensity));
    fx->SetValue("lightColor", &light->m_colour, 16);
    fx->SetValue("lightAmbientColor", &light->m_ambient, 16);
    fx->SetValue("shadowDenisty", &light->m_shadowDensity, 12);
    fx->SetValue("lightSpecularMulti", light->m_specular, 8);
}

void DeferredRenderer::renderDirectionalLight(DeferredLight* light) {
    if (!beginLightPass(light, DLT_DIR, "Directionallight")) {
        return;
    }
    ID3DXEffect* fx = lightFx(m_effects[Directional]);
    IDirect3DSurface9* saved = beginTarget(m_lightSurface);
    // The parameters are set from the callback, after Begin but before the first BeginPass, so
    // BeginPass picks them up without CommitChanges.
    drawQuad(fx, [&] {
        setCommonLightParams(fx, light, light->getIntensity());
        const D3DXVECTOR3 direction = light->getWorldDirection();
        fx->SetValue("lightDirection", &direction, 12);
        fx->SetBool("isSkyLight", light->m_skyLight ? TRUE : FALSE);
    });
    endTarget(saved);
}

void DeferredRenderer::drawLightVolume(DeferredLight* light, ID3DXEffect* fx, const D3DXVECTOR3& eye) {
    IDirect3DSurface9* saved = beginTarget(m_lightSurface);
    const D3DXVECTOR3 position = light->getWorldPosition();
    const D3DXVECTOR3 apart = position - eye;
    // Seen from outside the sphere the cull mode turns for the draw.
    const bool outside = D3DXVec3Length(&apart) > light->m_radius;
    UINT passes = 0;
    fx->Begin(&passes, 0);
    D3DXMATRIX scale, move, world;
    D3DXMatrixScaling(&scale, light->m_radius, light->m_radius, light->m_radius);
    D3DXMatrixTranslation(&move, position.x, position.y, position.z);
    // D3DX uses row vectors, so the left matrix acts first: scale, then move. With radius 10 at
    // (5, 0, 0), mesh point (1, 0, 0) lands at (15, 0, 0); the mesh therefore has to be a unit
    // sphere around its origin.
    D3DXMatrixMultiply(&world, &scale, &move);
    fx->SetMatrix("World", &world);
    setCommonLightParams(fx, light, light->getIntensity());
    fx->SetValue("lightPosition", &position, 12);
    fx->SetFloat("lightRadius", light->m_radius);
    fx->SetFloat("lightFalloffRadius", light->m_falloffRadius);
    if (light->m_type == DLT_SPOT) {
        const D3DXVECTOR3 direction = light->getWorldDirection();
        fx->SetValue("lightDirection", &direction, 12);
        // m_theta is in degrees; the factor is pi / 180. The shader gets the cosine, about 0.707
        // for 45 degrees.
        fx->SetFloat("lightTheta", std::cos(light->m_theta * 0.017453292f));
        fx->SetFloat("lightFalloffTheta", light->m_falloffTheta);
    }
    if (outside) {
        m_d3d->flipCullMode();
    }
    ID3DXMesh* mesh = m_sphere->getMesh();
    const uint32_t subsets = m_sphere->getMaterialCount();
    for (UINT p = 0; p < passes; ++p) {
        fx->BeginPass(p);
        for (uint32_t s = 0; s < subsets; ++s) {
            mesh->DrawSubset(s);
        }
        fx->EndPass();
    }
    fx->End();
    if (outside) {
        m_d3d->flipCullMode();
    }
    endTarget(saved);
}

void DeferredRenderer::renderPointLight(DeferredLight* light) {
    if (!beginLightPass(light, DLT_POINT, "Pointlight")) {
        return;
    }
    D3DXVECTOR3 eye;
    m_frameCamera->getEyePosition(eye);
    drawLightVolume(light, lightFx(m_effects[Point]), eye);
}

void DeferredRenderer::renderSpotLight(DeferredLight* light) {
    if (!beginLightPass(light, DLT_SPOT, "Spotlight")) {
        return;
    }
    D3DXVECTOR3 eye;
    m_frameCamera->getEyePosition(eye);
    drawLightVolume(light, lightFx(m_effects[Spot]), eye);
}

// Binds its two textures itself instead of going through prepareShaders. It must run before
// endLightAccumulation, or the quad would not be added to the lights.
void DeferredRenderer::renderEmissiveLight() {
    ID3DXEffect* fx = lightFx(m_effects[Emissive]);
    IDirect3DDevice9* dev = device();
    if (!m_emissive || !fx || !m_frameCamera || !dev || !m_created) {
        return;
    }
    fx->SetTechnique("EmissiveLight");
    {
        PassEvent e(kLightColour, L"prepareShaders EMISSIVE");
        fx->SetTexture("colorMap", m_colourTexture);
        fx->SetTexture("miscMap", m_miscTexture);
    }
    IDirect3DSurface9* saved = beginTarget(m_lightSurface);
    drawQuad(fx);
    endTarget(saved);
}

void DeferredRenderer::beginLightAccumulation() {
    IDirect3DDevice9* dev = device();
    if (!dev) {
        return;
    }
    if (m_stateBlock) {
        // Never two blocks at once: the older one is given back first.
        m_stateBlock->Release();
        m_stateBlock = nullptr;
    }
    // D3DSBT_ALL records the state at creation, so the block has to exist before the blend states
    // below are changed.
    dev->CreateStateBlock(D3DSBT_ALL, &m_stateBlock);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    // The new value is source plus destination: lights of 0.2 and 0.5 on one pixel leave 0.7,
    // whatever their order.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
}

void DeferredRenderer::endLightAccumulation() {
    if (m_stateBlock) {
        m_stateBlock->Apply();
        m_stateBlock->Release();
        m_stateBlock = nullptr;
    }
}

void DeferredRenderer::releaseLights() {
    for (DeferredLight* l : m_lights) {
        l->release();
    }
    m_lights.clear();
    for (DeferredLight* l : m_templates) {
        l->release();
    }
    m_templates.clear();
    // The list is emptied by the swap first, so it holds no pointer to an effect that is being
    // released.
    std::vector<PostEffect*> effects;
    effects.swap(m_lightPostEffects.getActiveEffects());
    for (PostEffect* e : effects) {
        e->release();
    }
}

} // namespace Ostrel
