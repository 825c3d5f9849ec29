#include "render3d/StageRenderers.h"

#include "render3d/ForwardRenderer.h"
#include "render3d/posteffects/PostEffectRenderer.h"

namespace Ostrel {

bool DeferredRenderer::s_globalDeferred = false;
int32_t HDRRenderer::s_globalHDRMode = 0;

void DeferredRenderer::setActive(const bool& active) {
    // Without deferred drawing the stage stays off whatever is asked.
    const bool now = active && isBuilt();
    if (now != m_active) {
        m_active = now;
        sigActiveChanged(m_active);
    }
}

} // namespace Ostrel
