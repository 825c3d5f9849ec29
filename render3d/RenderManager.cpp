/*
 * Builds passes and post effects from XML, finds them by name, and carries settings and device
 * events to the stage renderers. load creates the named objects first and resolves the activation
 * lists afterwards, because those refer to them by name. Changes of HDR or deferred mode arrive as
 * signals from the renderer concerned and are passed on to the other stages, which keeps them in
 * step. A pass that is replaced first has its activations undone list by list and is then
 * released. The depth-stencil surface is dropped before a device reset and built again after it.
 */
#include "render3d/RenderManager.h"

#include "core/Logger.h"
#include "core/data/FormatNames.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/camera/FocalData.h"
#include "render3d/passes/CubeMapPass.h"
#include "render3d/passes/DepthPasses.h"
#include "render3d/passes/MirrorPasses.h"
#include "render3d/passes/RenderPass.h"
#include "render3d/passes/ShadowPasses.h"
#include "render3d/posteffects/SpecialPostEffects.h"

#include <algorithm>

namespace Ostrel {

// The stage renderers receive the manager's pointer while it is still under construction. The
// signals are connected before load can run, so a mode change made while a node is configured
// already reaches the other stages.
RenderManager::RenderManager(const int32_t& width, const int32_t& height)
    : m_width(width), m_height(height), m_d3d(D3DInterface::getInstance()), m_forwardRenderer(this),
      m_deferredRenderer(this), m_hdrRenderer(this), m_postEffectRenderer(this) {
    registerCommands();
    m_hdrRenderer.sigHDRModeChanged.connect(this, &RenderManager::onHDRModeChanged);
    m_deferredRenderer.sigActiveChanged.connect(this, &RenderManager::onDeferredActiveChanged);
    if (m_d3d) {
        m_d3d->sigBackBufferResized.connect(this, &RenderManager::onBackBufferResized);
        m_d3d->sigBeforeReset.connect(this, &RenderManager::onBeforeReset);
        m_d3d->sigAfterReset.connect(this, &RenderManager::onAfterReset);
    }
}

RenderManager::~RenderManager() {
    // The installed probe captures this manager, so it must be emptied here, or a later depth
    // query would call into a destroyed object.
    if (m_ownsFocalProbe) {
        focalDepthProbe() = nullptr;
    }
    // The forward renderer is a member and is destroyed only after this body, so its lists are
    // emptied while the passes they point to still exist.
    m_forwardRenderer.clearPasses(0);
    m_forwardRenderer.clearPasses(1);
    for (RenderPass* p : m_renderPasses) {
        p->release();
    }
    m_renderPasses.clear();
    // The active list points into the post effects: empty it before they go.
    m_postEffectRenderer.getActiveEffects().clear();
    for (PostEffect* e : m_postEffects) {
        e->release();
    }
    m_postEffects.clear();
    m_overlayPasses.clear();
    m_stringMappings.clear();
    if (m_zBufferPass) {
        m_zBufferPass->release();
        m_zBufferPass = nullptr;
    }
    if (m_depthStencil) {
        m_depthStencil->Release();
        m_depthStencil = nullptr;
    }
}

namespace {

// The text items of a child, as names.
std::vector<std::wstring> itemsOf(XMLNode& root, const wchar_t* child) {
    std::vector<std::wstring> out;
    if (XMLNode* node = root.findChild(child)) {
        for (XMLProperty* p : node->getProperties()) {
            out.push_back(p->getValue());
        }
    }
    return out;
}

} // namespace

void RenderManager::load(XMLNode& root) {
    // Walks a copy of the child list, so a change to the node's children during the loop cannot
    // invalidate the iteration.
    for (XMLNode* child : std::vector<XMLNode*>(root.getChildren())) {
        if (child->getName() != L"RENDERPASS") {
            continue;
        }
        RenderPass* pass = createRenderPass(*child, this);
        if (!pass) {
            continue;
        }
        // Counts down so that erasing does not skip an entry: with four passes, erasing index 2
        // moves the last one to 2, already checked, and the loop goes on at 1. The new pass is not
        // in the list yet, so it cannot match itself.
        for (size_t i = m_renderPasses.size(); i-- > 0;) {
            RenderPass* old = m_renderPasses[i];
            if (old->getName() == pass->getName()) {
                logWarning(L"Renderpass " + old->getName() + L" wird durch einen gleichnamigen ersetzt");
                m_renderPasses.erase(m_renderPasses.begin() + std::ptrdiff_t(i));
                dropRenderPass(old);
            }
        }
        // setSceneGraph reaches only the passes present when it is called; one loaded later gets
        // the graph here.
        if (m_sceneGraph) {
            pass->setSceneGraph(m_sceneGraph);
        }
        m_renderPasses.push_back(pass);
    }
    for (XMLNode* child : std::vector<XMLNode*>(root.getChildren())) {
        if (child->getName() != L"POSTEFFECT") {
            continue;
        }
        if (PostEffect* effect = createPostEffect(*child, &m_postEffectRenderer, &m_deferredRenderer)) {
            // Unlike passes, effects of the same name are not replaced. findPostEffect searches
            // from the front, so the one loaded first is found.
            m_postEffects.push_back(effect);
        }
    }
    if (XMLNode* n = root.findChild(L"DEFERRED_RENDERING")) {
        m_deferredRenderer.configure(*n);
    }
    if (XMLNode* n = root.findChild(L"HDR_RENDERING")) {
        m_hdrRenderer.configure(*n);
    }
    if (XMLNode* n = root.findChild(L"FORWARD_RENDERING")) {
        m_forwardRenderer.configure(*n);
    }
    if (XMLNode* n = root.findChild(L"POSTEFFECT_RENDERING")) {
        m_postEffectRenderer.configure(*n);
    }
    if (XMLAttribute* a = root.findAttribute(L"STRETCH_TO_ORG")) {
        m_stretchToOrg = a->asBool();
    }
    if (XMLAttribute* a = root.findAttribute(L"CREATE_DEPTH_STENCIL")) {
        m_createDepthStencil = a->asBool();
    }
    if (XMLAttribute* a = root.findAttribute(L"DEPTH_STENCIL_FORMAT")) {
        m_depthStencilFormat = uint32_t(formatFromName(a->getValue()));
    }
    // Names in this list join the lists of both modes, while the two lists that follow add to one
    // mode each.
    for (const std::wstring& name : itemsOf(root, L"ACTIVE_RENDERPASSES")) {
        m_forwardRenderer.addPass(name, 0);
        m_forwardRenderer.addPass(name, 1);
    }
    for (const std::wstring& name : itemsOf(root, L"ACTIVE_RENDERPASSES_DEFERRED")) {
        m_forwardRenderer.addPass(name, 1);
    }
    for (const std::wstring& name : itemsOf(root, L"ACTIVE_RENDERPASSES_FORWARD")) {
        m_forwardRenderer.addPass(name, 0);
    }
    for (const std::wstring& name : itemsOf(root, L"ACTIVE_OVERLAYPASSES")) {
        addOverlayPass(findRenderPass(name));
    }
    for (const std::wstring& name : itemsOf(root, L"ACTIVE_POSTEFFECTS")) {
        activatePostEffect(findPostEffect(name));
    }
    for (const std::wstring& name : itemsOf(root, L"INACTIVE_POSTEFFECTS")) {
        deactivatePostEffect(findPostEffect(name));
    }
    if (XMLNode* n = root.findChild(L"POSTEFFECTS_STRING_MAPPINGS")) {
        loadStringMappings(*n);
    }
    // The qualities are set after the passes exist, since the setters hand the level to the passes
    // that are in m_renderPasses at that moment.
    if (XMLAttribute* a = root.findAttribute(L"WATER_QUALITY")) {
        setWaterQuality(qualityFromFileWord(a->getValue()));
    }
    if (XMLAttribute* a = root.findAttribute(L"SHADOW_QUALITY")) {
        setShadowQuality(qualityFromFileWord(a->getValue()));
    }
    if (XMLAttribute* a = root.findAttribute(L"SKIP_POSTEFFECTS")) {
        setSkipPostEffects(uint32_t(a->asInt()));
    }
    // Comes after both attributes are read, so the surface is built once with the final flag and
    // format. An attribute missing from the node leaves the earlier setting in force.
    setDepthStencil(m_createDepthStencil, m_depthStencilFormat);
}

// Expects the caller to have taken the pass out of m_renderPasses already, as load does, because
// that list is not touched here.
void RenderManager::dropRenderPass(RenderPass* pass) {
    // Every list the manager keeps lets go of it, so none points at it once it is gone.
    m_forwardRenderer.removePass(pass, 0);
    m_forwardRenderer.removePass(pass, 1);
    // addOverlayPass admits a pass only once, so a single find is enough and one deactivate
    // answers its one activate.
    auto overlay = std::find(m_overlayPasses.begin(), m_overlayPasses.end(), pass);
    if (overlay != m_overlayPasses.end()) {
        m_overlayPasses.erase(overlay);
        pass->deactivate();
    }
    for (auto& [name, target] : m_postEffectRenderer.getExtraTargets()) {
        // The flag records that this target holds an activation of the pass. Clearing it together
        // with the deactivate keeps the same activation from being given back twice.
        if (target.passActivated && name == pass->getName()) {
            target.passActivated = false;
            pass->deactivate();
        }
    }
    pass->release();
}

RenderPass* RenderManager::createRenderPass(XMLNode& node, RenderManager* manager) {
    // The pass kinds read their own keys on top of the plain pass's; any
    // other TYPE draws as a plain pass.
    const XMLAttribute* type = node.findAttribute(L"TYPE");
    const std::wstring kind = type ? type->getValue() : std::wstring();
    if (kind == L"DEPTH_LINEAR") {
        return new RenderPassDepthLinear(node, manager);
    }
    if (kind == L"TO_TEXTURE") {
        return new RenderPassToTexture(node, manager);
    }
    if (kind == L"SHADOW") {
        return new RenderPassShadow(node, manager);
    }
    if (kind == L"SHADOW_MAP") {
        return new RenderPassPSSMShadowMap(node, manager);
    }
    if (kind == L"CUBE_MAP") {
        return new RenderPassCubeMap(node, manager);
    }
    if (kind == L"REFLECTION") {
        return new RenderPassReflection(node, manager);
    }
    if (kind == L"WATER") {
        return new RenderPassWater(node, manager);
    }
    return new RenderPass(node, manager);
}

PostEffect* RenderManager::createPostEffect(XMLNode& node, PostEffectRenderer* renderer,
                                            DeferredRenderer* deferred) {
    const XMLAttribute* type = node.findAttribute(L"TYPE");
    const std::wstring kind = type ? type->getValue() : std::wstring();
    if (kind == L"DOF_COMBINE") {
        return new PE_DOFCombine(node, renderer, deferred);
    }
    if (kind == L"COMBINATION") {
        return new PE_Combiniation(node, renderer, deferred);
    }
    if (kind == L"MASK") {
        return new PE_Mask(node, renderer, deferred);
    }
    if (kind == L"MOTION_BLUR") {
        return new PE_MotionBlur(node, renderer, deferred);
    }
    if (kind == L"WEATHER") {
        return new PE_Weather(node, renderer, deferred);
    }
    if (kind == L"GODRAYS") {
        return new PE_Godrays(node, renderer, deferred);
    }
    return new PostEffect(node, renderer, deferred);
}

RenderPass* RenderManager::findRenderPass(const std::wstring& name) const {
    for (RenderPass* p : m_renderPasses) {
        if (p->getName() == name) {
            return p;
        }
    }
    return nullptr;
}

PostEffect* RenderManager::findPostEffect(const std::wstring& name) const {
    for (PostEffect* e : m_postEffects) {
        if (PostEffect* found = e->findByName(name)) {
            return found;
        }
    }
    return nullptr;
}

// Null and duplicates are ignored, so load can hand over the result of a failed lookup directly,
// and a pass listed twice is still activated once.
void RenderManager::addOverlayPass(RenderPass* pass) {
    if (!pass || std::find(m_overlayPasses.begin(), m_overlayPasses.end(), pass) != m_overlayPasses.end()) {
        return;
    }
    m_overlayPasses.push_back(pass);
    pass->activate();
}

// The level goes to the shadow passes even when it is unchanged, because new ones may have been
// loaded since the last call. Listeners are told only of a real change.
void RenderManager::setShadowQuality(const MyQuality& level) {
    const MyQuality old = m_shadowQuality;
    m_shadowQuality = level;
    for (RenderPass* p : m_renderPasses) {
        if (auto* shadow = dynamic_cast<RenderPassShadow*>(p)) {
            shadow->setQuality(int32_t(level));
        }
    }
    if (old != level) {
        sigShadowQualityChanged(level);
    }
}

void RenderManager::setWaterQuality(const MyQuality& level) {
    const MyQuality old = m_waterQuality;
    m_waterQuality = level;
    for (RenderPass* p : m_renderPasses) {
        if (auto* reflection = dynamic_cast<RenderPassReflection*>(p)) {
            reflection->setQuality(int32_t(level));
        } else if (auto* water = dynamic_cast<RenderPassWater*>(p)) {
            water->setQuality(int32_t(level));
        }
    }
    if (old != level) {
        sigWaterQualityChanged(level);
    }
}

// The static value is shared by the HDR renderers of all managers, while only this manager's own
// renderer is switched here.
void RenderManager::setHDRMode(const int32_t& mode) {
    HDRRenderer::s_globalHDRMode = mode;
    m_hdrRenderer.setHDRMode(mode);
}

// The pointer is also stored for passes made later, by load or by getZBufferPass.
void RenderManager::setSceneGraph(SceneGraph* graph) {
    m_sceneGraph = graph;
    for (RenderPass* p : m_renderPasses) {
        p->setSceneGraph(graph);
    }
    if (m_zBufferPass) {
        m_zBufferPass->setSceneGraph(graph);
    }
    for (PostEffect* e : getActivePostEffects()) {
        e->bindEffect();
    }
    m_forwardRenderer.setSceneGraph(graph);
    m_hdrRenderer.resetAdaptationTime();
    m_deferredRenderer.setSceneGraph(graph);
    // This path does not go through onHDRModeChanged, so the current mode is handed to the three
    // stages directly.
    m_deferredRenderer.setHDRMode(m_hdrRenderer.getHDRMode());
    m_postEffectRenderer.setHDRFlags(m_hdrRenderer.getHDRMode());
    m_forwardRenderer.setHDRMode(m_hdrRenderer.getHDRMode());
}

// Each dimension is resolved separately: a manager made with 512 and -1 on a 1920 by 1080 back
// buffer reports 512 by 1080. Without a D3DInterface a following dimension is 0, which
// onAfterReset refuses.
void RenderManager::getRenderSize(int32_t& width, int32_t& height) const {
    width = m_width != -1 ? m_width : (m_d3d ? int32_t(m_d3d->getWidth()) : 0);
    height = m_height != -1 ? m_height : (m_d3d ? int32_t(m_d3d->getHeight()) : 0);
}

// This pass is kept outside m_renderPasses, so findRenderPass does not see it, and code that walks
// the pass list has to treat it separately, as setSceneGraph, rebuildPassTargets and the
// destructor do.
RenderPass* RenderManager::getZBufferPass() {
    if (!m_zBufferPass) {
        m_zBufferPass = new RenderPassZBuffer(L"ZBUFFER", this);
        m_zBufferPass->setSceneGraph(m_sceneGraph);
        m_zBufferPass->activate();
    }
    return m_zBufferPass;
}

void RenderManager::onHDRModeChanged(const int32_t& mode) {
    m_deferredRenderer.setHDRMode(mode);
    m_postEffectRenderer.setHDRFlags(mode);
    m_forwardRenderer.setHDRMode(mode);
}

void RenderManager::onDeferredActiveChanged(const bool& active) {
    m_postEffectRenderer.setDeferredMode(active);
    m_forwardRenderer.setDeferredActive(active);
    for (PostEffect* e : m_postEffects) {
        e->setDeferred(active);
    }
    for (PostEffect* e : getActivePostEffects()) {
        e->setDeferred(active);
    }
}

void RenderManager::installFocalDepthProbe() {
    m_ownsFocalProbe = true;
    // The cast holds because getZBufferPass creates nothing but a RenderPassZBuffer. The pass is
    // looked up inside the lambda, so it is not built until the first depth query.
    focalDepthProbe() = [this](D3DXVECTOR3& out, Camera& camera, const D3DXVECTOR2& uv, const int& request) {
        auto* pass = static_cast<RenderPassZBuffer*>(getZBufferPass());
        return pass->getWorldPosition(out, camera, uv, request);
    };
}

void RenderManager::rebuildPassTargets() {
    for (RenderPass* p : m_renderPasses) {
        p->rebuildTargets();
    }
    if (m_zBufferPass) {
        m_zBufferPass->rebuildTargets();
    }
}

void RenderManager::onBackBufferResized(const uint32_t&, const uint32_t&) {
    // Targets that follow the display are made again at the new size.
    rebuildPassTargets();
    // A manager with two fixed dimensions keeps its render size, so its listeners are not told.
    if (m_width == -1 || m_height == -1) {
        sigRenderSizeChanged(*this);
    }
}

// Direct3D 9 refuses a reset while a depth-stencil surface made by the application is still alive,
// so it has to go first. The current texture and surface are merely forgotten, without a Release.
void RenderManager::onBeforeReset() {
    m_currentTexture = nullptr;
    m_currentSurface = nullptr;
    if (m_depthStencil) {
        m_depthStencil->Release();
        m_depthStencil = nullptr;
    }
}

// Also called by setDepthStencil to build the surface outside a reset. If creation is off, no
// device exists, the size is not positive or the call fails, m_depthStencil stays null.
void RenderManager::onAfterReset() {
    if (m_depthStencil) {
        m_depthStencil->Release();
        m_depthStencil = nullptr;
    }
    IDirect3DDevice9* device = m_d3d ? m_d3d->getDevice() : nullptr;
    if (!m_createDepthStencil || !device) {
        return;
    }
    int32_t w = 0, h = 0;
    getRenderSize(w, h);
    if (w <= 0 || h <= 0 ||
        device->CreateDepthStencilSurface(UINT(w), UINT(h), D3DFORMAT(m_depthStencilFormat), D3DMULTISAMPLE_NONE,
                                          0, FALSE, &m_depthStencil, nullptr) < 0) {
        m_depthStencil = nullptr;
    }
}

void RenderManager::setDepthStencil(const bool& create, const uint32_t& format) {
    m_createDepthStencil = create;
    m_depthStencilFormat = format;
    m_currentTexture = nullptr;
    m_currentSurface = nullptr;
    if (m_depthStencil) {
        m_depthStencil->Release();
        m_depthStencil = nullptr;
    }
    // Builds the surface from the values just stored; with create false it returns early and
    // leaves none.
    onAfterReset();
}

} // namespace Ostrel
