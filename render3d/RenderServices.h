#pragma once
// The engine's factory hooks for the render manager of the 3D pipeline.

namespace Ostrel {

struct EngineServiceHooks;

// Fills createRenderManager, deleteRenderManager and setSceneGraph.
void installRenderServices(EngineServiceHooks& hooks);

} // namespace Ostrel
