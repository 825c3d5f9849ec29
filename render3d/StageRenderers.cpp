#include "render3d/StageRenderers.h"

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

void HDRRenderer::setHDRMode(const int32_t& mode) {
    const int32_t now = isBuilt() ? mode : 0;
    if (now != m_mode) {
        m_mode = now;
        sigHDRModeChanged(m_mode);
    }
}

} // namespace Ostrel
