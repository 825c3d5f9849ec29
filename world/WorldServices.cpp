/*
 * Fills the engine's hooks with functions that create and delete the object manager and the scene
 * graph and keep the two linked. Two file-wide pointers remember the current pair: a creation
 * links the new object to its partner if there is one, and a deletion first clears the partner's
 * link, so that it is not left pointing at freed memory.
 */
#include "world/WorldServices.h"

#include "engine/OstrelEngineServices.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/WorldKinds.h"
#include "world/scene/SceneGraph.h"

namespace Ostrel {

namespace {

// The engine makes the manager before the scene graph and deletes it first.
ObjektManager* s_manager = nullptr;
WorldSceneGraph* s_sceneGraph = nullptr;

} // namespace

void installWorldServices(EngineServiceHooks& hooks) {
    registerWorldObjektKinds();
    hooks.createObjektManager = [] {
        s_manager = new ObjektManager();
        if (s_sceneGraph)
            s_manager->setSceneGraph(s_sceneGraph);
        return s_manager;
    };
    // A manager other than the remembered one is deleted without touching the current link.
    hooks.deleteObjektManager = [](ObjektManager* manager) {
        if (s_sceneGraph && manager == s_manager)
            s_sceneGraph->setObjektManager(nullptr);
        if (manager == s_manager)
            s_manager = nullptr;
        delete manager;
    };
    hooks.createSceneGraph = []() -> SceneGraph* {
        s_sceneGraph = new WorldSceneGraph();
        s_sceneGraph->setObjektManager(s_manager);
        if (s_manager)
            s_manager->setSceneGraph(s_sceneGraph);
        return s_sceneGraph;
    };
    hooks.deleteSceneGraph = [](SceneGraph* graph) {
        if (graph == s_sceneGraph) {
            if (s_manager)
                s_manager->setSceneGraph(nullptr);
            s_sceneGraph = nullptr;
        }
        delete graph;
    };
    hooks.createBoxBuffers = [](ObjektManager& manager) { manager.createBoxBuffers(); };
}

} // namespace Ostrel
