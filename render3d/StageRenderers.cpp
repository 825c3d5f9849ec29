/*
 * Runs the deferred stage's on/off switch and keeps its lights and light templates by reference
 * count. Adding one takes a reference; removeLight gives a light's back, and the destructor
 * releases what is still held.
 */
#include "render3d/StageRenderers.h"

#include "render3d/ForwardRenderer.h"
#include "render3d/posteffects/PostEffectRenderer.h"

#include <algorithm>

namespace Ostrel {

bool DeferredRenderer::s_globalDeferred = false;
int32_t HDRRenderer::s_globalHDRMode = 0;

void DeferredRenderer::setActive(const bool& active) {
    // Without deferred drawing the stage stays off whatever is asked.
    const bool now = active && isBuilt();
    // The signal follows a real change only, and the member is set first so that listeners asking
    // isActive see the new state.
    if (now != m_active) {
        m_active = now;
        sigActiveChanged(m_active);
    }
}

DeferredRenderer::~DeferredRenderer() {
    for (DeferredLight* light : m_lights)
        light->release();
    for (DeferredLight* light : m_lightTemplates)
        light->release();
}

bool DeferredRenderer::addLightTemplate(DeferredLight* light) {
    // Templates are unique by name, whereas addLight below compares pointers and so accepts two
    // lights of one name.
    if (!light || findLightTemplate(light->getName()))
        return false;
    light->addRef();
    m_lightTemplates.push_back(light);
    return true;
}

DeferredLight* DeferredRenderer::findLightTemplate(const std::wstring& name) const {
    for (DeferredLight* light : m_lightTemplates)
        if (light->getName() == name)
            return light;
    return nullptr;
}

bool DeferredRenderer::addLight(DeferredLight* light) {
    if (!light || std::find(m_lights.begin(), m_lights.end(), light) != m_lights.end())
        return false;
    light->addRef();
    m_lights.push_back(light);
    return true;
}

void DeferredRenderer::removeLight(DeferredLight* light) {
    auto found = std::find(m_lights.begin(), m_lights.end(), light);
    if (found == m_lights.end())
        return;
    // Taken out of the list before the release, which may be the last one and end the light's
    // life.
    m_lights.erase(found);
    light->release();
}

} // namespace Ostrel
