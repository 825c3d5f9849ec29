/*
 * Renders depth maps from a light camera for slices of the viewer's depth range. One pass makes a
 * map per slice and at once draws the receivers with it, reusing a single texture; the other fills
 * surfaces given to it and keeps the light matrices and slice borders for its users. Both narrow
 * the viewer camera to a slice, fit the light camera to it, let an inner pass draw the casters,
 * and then put the camera's range back. They must be called inside an open device scene, which
 * they close and reopen around the maps.
 */
#include "render3d/passes/ShadowPasses.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/RenderTypes.h"
#include "render3d/SceneInterfaces.h"
#include "render3d/camera/DirectionalCamera.h"
#include "render3d/camera/LookAtCamera.h"
#include "render3d/camera/ShadowCameraFit.h"

#include <algorithm>

namespace Ostrel {

int32_t clampShadowSplits(const int32_t& splits) {
    // The count sizes arrays after a cast to an unsigned type, so a negative value has to become 0
    // first.
    return std::clamp(splits, 0, kMaxShadowSplits);
}

void PSSMSettings::read(XMLNode& node) {
    // Attributes that are absent leave their settings as they were.
    if (XMLAttribute* a = node.findAttribute(L"ENABLE")) {
        enable = a->asBool();
    }
    if (XMLAttribute* a = node.findAttribute(L"LIGHTDIST")) {
        lightDistance = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"ZMIN_OFFSET")) {
        nearOffset = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"LIGHT_FOV")) {
        lightFov = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"SPLITS")) {
        const int32_t asked = a->asInt();
        splits = clampShadowSplits(asked);
        if (splits != asked) {
            // The range in this text is written out by hand and has to follow kMaxShadowSplits.
            logWarning(L"RenderPass: SPLITS " + std::to_wstring(asked) + L" outside 0..4, using " +
                       std::to_wstring(splits));
        }
    }
    if (XMLAttribute* a = node.findAttribute(L"LAMBDA")) {
        lambda = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"TOGGLE_CULL")) {
        toggleCull = a->asBool();
    }
}

namespace {

IDirect3DDevice9* shadowDevice(D3DInterface* d3d) {
    return d3d ? d3d->getDevice() : nullptr;
}

// Places the light camera at distance along a direction from the viewer's eye, looking at it.
void placeLightCamera(LookAtCamera& light, Camera& viewer, const PSSMSettings& s, const D3DXVECTOR3& towardsLight) {
    D3DXVECTOR3 eye;
    viewer.getEyePosition(eye);
    // The maps are square, so the light's view is too.
    light.setAspectRatio(1.0f);
    light.setFov(s.lightFov);
    light.setLookAt(eye);
    // The direction has to be of unit length for lightDistance to be a true distance. With the eye
    // at (10, 0, 0), direction (1, 0, 0) and distance 100 the light stands at (110, 0, 0).
    light.setEyePosition(eye + s.lightDistance * towardsLight);
    light.setUp(D3DXVECTOR3(0, 1, 0));
}

void castShadows(RenderPass& caster, LookAtCamera& light) {
    D3DXVECTOR3 position;
    light.getPosition(position);
    // No object list is given, so the caster pass asks the scene graph for what this light camera
    // needs. The light's position is the reference point, and sorting is off.
    caster.setParams(RenderPassParams(nullptr, &position, false, false, true));
    caster.RenderPass::render(&light);
}

} // namespace

// ---- shadow pass ----

RenderPassShadow::RenderPassShadow(XMLNode& node, RenderManager* manager) : TargetPass(node, manager) {
    m_shadowCamera = new DirectionalCamera(L"");
    m_lightCamera = new LookAtCamera(L"");
    m_casterPass = addInnerPass(new RenderPass(L"", T_DEPTH, 0, manager));
    // Casters and receivers are picked by different second names, so an object can cast without
    // receiving or the other way round.
    m_casterPass->setPassNames({getName(), L"CAST"});
    sigEffectChanged.connect(this, &RenderPassShadow::onEffectChanged);
    if (XMLAttribute* a = node.findAttribute(L"SHADOW_QUALITY")) {
        m_quality = passQualityFromWord(a->getValue());
    } else {
        // Without the attribute the quality is 0: no map is made and render() draws the receivers
        // plainly.
        m_quality = 0;
    }
    if (XMLAttribute* a = node.findAttribute(L"SHADOWCAMERA_ZOOM")) {
        m_shadowCamera->setZoom(a->asDouble());
    }
    if (XMLAttribute* a = node.findAttribute(L"SHADOWCAMERA_DIST")) {
        m_shadowCamera->setDistance(a->asDouble());
    }
    if (XMLNode* pssm = node.findChild(L"PSSM")) {
        m_pssm.read(*pssm);
    }
    // Set after the base constructor, so it overrides a TECHNIQUE attribute of the node.
    m_technique = T_SHADOW;
    m_passNames = {getName(), L"RECEIVE"};
    D3DXMatrixIdentity(&m_viewToLight);
}

RenderPassShadow::~RenderPassShadow() {
    m_lightCamera->release();
    m_shadowCamera->release();
}

void RenderPassShadow::createTargets() {
    // Setting the scene graph also leads here, so an inactive pass must not make targets, and
    // existing ones must not be made twice.
    if (m_created || m_activeCount == 0) {
        return;
    }
    createByQuality([this](int32_t quality) {
        // The edge depends on quality alone, not on the display. At quality 3 the top level takes
        // 4096 x 4096 x 4 bytes, 64 MiB; if that fails, 2048 and then 1024 are tried.
        const uint32_t edge = quality == 2 ? 2048u : quality == 3 ? 4096u : 1024u;
        if (!m_target.createTexture(edge, edge, D3DFMT_R32F) || !m_target.createRenderToSurface(edge, edge, D3DFMT_R32F)) {
            return false;
        }
        m_target.copyViewport(edge, edge);
        return true;
    });
}

void RenderPassShadow::onEffectChanged(RenderPass& pass, Effect* effect, Effect*) {
    // The closing signal brings a null effect and is ignored here.
    if (&pass != this || !effect || !effect->getD3DXEffect()) {
        return;
    }
    ID3DXEffect* fx = effect->getD3DXEffect();
    // Each split starts a new RenderPass::render(), which reports its first effect as changed, so
    // the matrix of the current split reaches the effects each time.
    fx->SetMatrix("g_ViewToLightProj", &m_viewToLight);
    fx->SetTexture("g_ShadowTexture", m_target.texture);
}

void RenderPassShadow::render(Camera* camera) {
    PassEvent whole(0xFF00FF00, L"RenderPassShadow::render");
    if (m_activeCount == 0 || !m_sceneGraph || !camera) {
        return;
    }
    SunLightSystem* sun = m_sceneGraph->getSunLightSystem();
    const int32_t splits = clampShadowSplits(m_pssm.splits);
    IDirect3DDevice9* dev = shadowDevice(m_d3d);
    if (!m_created || m_quality == 0 || !m_target.rts || !sun || splits == 0 || !dev) {
        // No maps: the receivers are drawn plainly.
        m_technique = T_DIFFUSE;
        m_params = RenderPassParams(nullptr, nullptr, true, true, true);
        RenderPass::render(camera);
        m_technique = T_SHADOW;
        return;
    }
    std::vector<BaseObjekt*> receivers;
    {
        PassEvent e(0xFF00FF00, L"m_scenegraph->getRenderList");
        // Gathered once, while the camera still has its full range. Each split draws this same
        // list, and the clip planes cut it to the slice.
        m_sceneGraph->getRenderList(camera, receivers, &m_passNames, true);
    }
    if (receivers.empty()) {
        return;
    }
    m_params = RenderPassParams(&receivers, nullptr, true, true, true);
    double near0 = 0.0, far0 = 0.0;
    camera->getNearFar(near0, far0);
    // The sun's direction is used as pointing towards the light, so it goes in without a change of
    // sign.
    placeLightCamera(*m_lightCamera, *camera, m_pssm, sun->getLightDirection());
    // Split i lies between borders i and i + 1, so 3 splits need 4 borders.
    std::vector<float> d(size_t(splits) + 1);
    computeSplitDistances(d.data(), splits, m_pssm.lambda, float(near0), float(far0));
    PassEvent splitEvent(0xFF00FF00, L"RenderPassShadow::Splits");
    // Runs from the farthest split to the nearest. All share one texture, so a split has to be
    // composed before the next map overwrites it.
    for (int32_t i = splits - 1; i >= 0; --i) {
        const double a = d[size_t(i)];
        // The extra unit makes neighbouring splits overlap, so no gap shows at the border: with
        // borders 1, 20 and 100 the splits cover 1 to 21 and 20 to 101.
        const double b = double(d[size_t(i) + 1]) + 1.0;
        // The render-to-surface object begins a scene of its own, and Direct3D 9 scenes cannot be
        // nested.
        dev->EndScene();
        camera->setNearFar(a, b);
        m_lightCamera->setNearFar(m_pssm.nearOffset + a, b);
        // Needs the camera's range narrowed first, as the fit is to cover this slice and not the
        // whole view.
        m_lightCamera->fitToCamera(*camera);
        {
            PassEvent e(0xFF00FF00, L"RenderPassShadow::Shadowmap");
            if (m_target.rts->BeginScene(m_target.surface, &m_target.viewport) >= 0) {
                // White is 1.0 in the R32F map, the same as the cleared depth, so texels without a
                // caster hold the far end.
                dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
                // The two flips stand inside the successful branch, so the cull mode comes back
                // even if the map could not be begun.
                m_d3d->flipCullMode();
                castShadows(*m_casterPass, *m_lightCamera);
                m_d3d->flipCullMode();
                m_target.rts->EndScene(D3DX_FILTER_NONE);
            }
        }
        dev->BeginScene();
        D3DXMATRIX t;
        // Leads from the viewer's view space to the world, then into the light's view and
        // projection. It has to follow fitToCamera(), which sets the light camera for this split.
        D3DXMatrixMultiply(&t, &camera->getInverseViewMatrix(), &m_lightCamera->getViewMatrix());
        D3DXMatrixMultiply(&m_viewToLight, &t, &m_lightCamera->getProjectionMatrix());
        // The planes are taken while the camera still has the split's range. Only then is the full
        // range put back, so that all splits are drawn with one projection and their depths stay
        // comparable. The planes are converted with that full matrix, the one the receivers are
        // drawn with.
        const D3DXPLANE nearPlane = camera->getFrustumPlane(4);
        const D3DXPLANE farPlane = camera->getFrustumPlane(5);
        camera->setNearFar(near0, far0);
        const D3DXPLANE clipNear = clipSpacePlane(nearPlane, camera->getViewProjectionMatrix());
        const D3DXPLANE clipFar = clipSpacePlane(farPlane, camera->getViewProjectionMatrix());
        dev->SetClipPlane(0, clipNear);
        dev->SetClipPlane(1, clipFar);
        dev->SetRenderState(D3DRS_CLIPPING, TRUE);
        // The value is a bit mask: 1 for plane 0 and 2 for plane 1.
        dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 3);
        {
            PassEvent e(0xFF00FF00, L"RenderPassShadow::Compose");
            RenderPass::render(camera);
        }
        // The planes must be off before the next split, or they would also cut the casters drawn
        // into its map.
        dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        dev->SetRenderState(D3DRS_CLIPPING, FALSE);
    }
    camera->setNearFar(near0, far0);
}

// ---- split shadow-map pass ----

RenderPassPSSMShadowMap::RenderPassPSSMShadowMap(XMLNode& node, RenderManager* manager)
    : TargetPass(node, manager) {
    m_lightCamera = new LookAtCamera(L"");
    m_casterPass = addInnerPass(new RenderPass(L"", T_DEPTH, 0, manager));
    m_casterPass->setPassNames({getName(), L"CAST"});
    if (XMLNode* pssm = node.findChild(L"PSSM")) {
        m_pssm.read(*pssm);
    }
    m_technique = T_SHADOW;
}

RenderPassPSSMShadowMap::~RenderPassPSSMShadowMap() {
    m_lightCamera->release();
}

void RenderPassPSSMShadowMap::setSceneGraph(SceneGraph* graph) {
    // Calls the root class directly and passes the graph on by hand, so unlike in the other target
    // passes a new graph does not lead to createTargets().
    RenderPass::setSceneGraph(graph);
    m_casterPass->setSceneGraph(graph);
}

void RenderPassPSSMShadowMap::setSize(const int32_t& edge) {
    if (edge == m_edge) {
        return;
    }
    m_edge = edge;
    releaseTargets();
    createTargets();
}

void RenderPassPSSMShadowMap::createTargets() {
    // Only the render-to-surface object is made here; the colour surfaces come from m_shadowMaps,
    // so m_target's own texture and surface stay null. No smaller size is tried on failure:
    // m_created stays false and render() does nothing.
    if ((m_created && m_target.rts) || m_activeCount == 0) {
        return;
    }
    m_target.release();
    m_created = false;
    if (m_edge <= 0) {
        return;
    }
    if (m_target.createRenderToSurface(uint32_t(m_edge), uint32_t(m_edge), D3DFMT_R32F)) {
        m_target.copyViewport(uint32_t(m_edge), uint32_t(m_edge));
        m_created = true;
    }
}

void RenderPassPSSMShadowMap::getLightMatrices(std::vector<D3DXMATRIX>& out) const {
    // Appends to the vector, so a caller who wants only these values has to clear it first.
    out.insert(out.end(), m_lightMatrices.begin(), m_lightMatrices.end());
}

void RenderPassPSSMShadowMap::getSplitDistances(std::vector<float>& out) const {
    // Gives one entry more than there are matrices, as these are the borders between splits.
    out.insert(out.end(), m_splitDistances.begin(), m_splitDistances.end());
}

void RenderPassPSSMShadowMap::render(Camera* camera) {
    PassEvent whole(0xFF00FF00, L"RenderPassPSSMShadowMap::render");
    IDirect3DDevice9* dev = shadowDevice(m_d3d);
    if (m_activeCount == 0 || !m_sceneGraph || !m_created || !m_target.rts || !camera || !dev) {
        return;
    }
    // Each split needs a surface of its own, so 4 splits with 3 surfaces become 3. The lowered
    // count is written back into the settings.
    m_pssm.splits = std::min(clampShadowSplits(m_pssm.splits), int32_t(m_shadowMaps.size()));
    const int32_t splits = m_pssm.splits;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Reset before the list is checked, so a view without objects leaves identity matrices and not
    // those of an earlier frame.
    m_lightMatrices.assign(size_t(splits), identity);
    std::vector<BaseObjekt*> casters;
    {
        PassEvent e(0xFF00FF00, L"m_scenegraph->getRenderList");
        // An empty list ends the pass while the device scene is still open. What goes into the
        // maps is gathered anew by castShadows() for each light camera.
        m_sceneGraph->getRenderList(camera, casters, &m_passNames, true);
    }
    if (casters.empty()) {
        return;
    }
    m_params = RenderPassParams(&casters, nullptr, true, true, true);
    m_pssm.lambda = std::clamp(m_pssm.lambda, 0.0f, 1.0f);
    double near0 = 0.0, far0 = 0.0;
    camera->getNearFar(near0, far0);
    // m_lightDirection is taken as pointing away from the light, hence the sign, unlike the sun's
    // direction in the other pass.
    placeLightCamera(*m_lightCamera, *camera, m_pssm, -m_lightDirection);
    m_splitDistances.assign(size_t(splits) + 1, 0.0f);
    computeSplitDistances(m_splitDistances.data(), splits, m_pssm.lambda, float(near0), float(far0));
    {
        PassEvent e(0xFF00FF00, L"RenderPassShadow::Splits");
        // One closed stretch covers all splits, as nothing is drawn to the screen between the
        // maps. The early returns stand before it, so it stays paired with the BeginScene() at the
        // end.
        dev->EndScene();
        if (m_pssm.toggleCull) {
            m_d3d->flipCullMode();
        }
        for (int32_t i = splits - 1; i >= 0; --i) {
            const double a = m_splitDistances[size_t(i)];
            const double b = double(m_splitDistances[size_t(i) + 1]) + 1.0;
            camera->setNearFar(a, b);
            m_lightCamera->setNearFar(m_pssm.nearOffset + a, b);
            m_lightCamera->fitToCamera(*camera);
            {
                PassEvent map(0xFF00FF00, L"RenderPassShadow::Shadowmap");
                // A split with a null surface is skipped, yet its matrix is still computed, so
                // indices of maps and matrices keep matching.
                if (m_shadowMaps[size_t(i)] &&
                    m_target.rts->BeginScene(m_shadowMaps[size_t(i)], &m_target.viewport) >= 0) {
                    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
                    castShadows(*m_casterPass, *m_lightCamera);
                    m_target.rts->EndScene(D3DX_FILTER_NONE);
                }
            }
            // Starts from world space, without the viewer's inverse view matrix that the other
            // pass puts in front, so users must feed it world positions.
            D3DXMatrixMultiply(&m_lightMatrices[size_t(i)], &m_lightCamera->getViewMatrix(),
                               &m_lightCamera->getProjectionMatrix());
        }
        if (m_pssm.toggleCull) {
            m_d3d->flipCullMode();
        }
    }
    camera->setNearFar(near0, far0);
    dev->BeginScene();
}

} // namespace Ostrel
