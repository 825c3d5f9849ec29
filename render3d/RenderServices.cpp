#include "render3d/RenderServices.h"

#include "engine/OstrelEngineServices.h"
#include "render3d/RenderManager.h"

namespace Ostrel {

void installRenderServices(EngineServiceHooks& hooks) {
    hooks.createRenderManager = [](int32_t width, int32_t height) {
        auto* manager = new RenderManager(width, height);
        // The engine's manager is the one whose z-buffer pass cameras focus with.
        manager->installFocalDepthProbe();
        return manager;
    };
    hooks.deleteRenderManager = [](RenderManager* manager) { delete manager; };
    hooks.setSceneGraph = [](RenderManager& manager, SceneGraph* graph) { manager.setSceneGraph(graph); };
}

} // namespace Ostrel
