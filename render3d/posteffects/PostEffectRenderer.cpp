#include "render3d/posteffects/PostEffectRenderer.h"

#include "core/data/XMLNode.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"

namespace Ostrel {

PostEffectRenderer::PostEffectRenderer(RenderManager* manager) : m_manager(manager) {}

PostEffectRenderer::~PostEffectRenderer() {
    for (auto& [name, target] : m_extraTargets) {
        releaseExtraTarget(target);
    }
}

void PostEffectRenderer::configure(XMLNode& node) {
    if (XMLAttribute* a = node.findAttribute(L"ENABLE")) {
        m_enabled = a->asBool();
    }
}

void PostEffectRenderer::createExtraTargets() {
    // The targets follow the render size; they are made with the chain's own targets when it draws.
}

void PostEffectRenderer::releaseExtraTarget(ExtraPassTarget& target) {
    if (target.surface) {
        target.surface->Release();
        target.surface = nullptr;
    }
    if (target.texture) {
        target.texture->Release();
        target.texture = nullptr;
    }
}

} // namespace Ostrel
