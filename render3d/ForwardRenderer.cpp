#include "render3d/ForwardRenderer.h"

#include "core/data/XMLNode.h"
#include "render3d/RenderManager.h"
#include "render3d/passes/RenderPass.h"

#include <algorithm>

namespace Ostrel {

ForwardRenderer::ForwardRenderer(RenderManager* manager) : m_manager(manager) {}

ForwardRenderer::~ForwardRenderer() = default;

void ForwardRenderer::configure(XMLNode& node) {
    if (XMLAttribute* a = node.findAttribute(L"CLEAR_COLOR")) {
        m_clearColor = uint32_t(a->asHex());
    }
    if (XMLAttribute* a = node.findAttribute(L"USE_ALPHA")) {
        m_useAlpha = a->asBool();
    }
    if (XMLAttribute* a = node.findAttribute(L"ENABLE")) {
        m_enabled = a->asBool();
    }
}

void ForwardRenderer::addPass(const std::wstring& name, const int32_t& list) {
    addPass(m_manager ? m_manager->findRenderPass(name) : nullptr, list);
}

void ForwardRenderer::addPass(RenderPass* pass, const int32_t& list) {
    const int32_t l = resolve(list);
    if (!pass || std::find(m_passes[l].begin(), m_passes[l].end(), pass) != m_passes[l].end()) {
        return;
    }
    m_passes[l].push_back(pass);
    if (l == currentList()) {
        pass->activate();
    }
}

void ForwardRenderer::removePass(RenderPass* pass, const int32_t& list) {
    const int32_t l = resolve(list);
    auto& v = m_passes[l];
    auto it = std::find(v.begin(), v.end(), pass);
    if (!pass || it == v.end()) {
        return;
    }
    v.erase(std::remove(v.begin(), v.end(), pass), v.end());
    if (l == currentList()) {
        pass->deactivate();
    }
}

void ForwardRenderer::clearPasses(const int32_t& list) {
    const int32_t l = resolve(list);
    if (l == currentList()) {
        for (RenderPass* p : m_passes[l]) {
            p->deactivate();
        }
    }
    m_passes[l].clear();
}

const std::vector<RenderPass*>& ForwardRenderer::getPasses(const int32_t& list) const {
    return m_passes[resolve(list)];
}

void ForwardRenderer::setDeferredActive(const bool& active) {
    if (active == m_deferredActive) {
        return;
    }
    // Activate the new list first so a pass in both keeps its resources.
    for (RenderPass* p : m_passes[active ? 1 : 0]) {
        p->activate();
    }
    for (RenderPass* p : m_passes[active ? 0 : 1]) {
        p->deactivate();
    }
    m_deferredActive = active;
}

void ForwardRenderer::setSceneGraph(SceneGraph* graph) {
    m_sceneGraph = graph;
    m_frameCounter = 0;
}

} // namespace Ostrel
