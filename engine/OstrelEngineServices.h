#pragma once
// Services of higher layers that the engine object holds: the GUI and fonts,
// the camera registry and render manager of the 3D pipeline, and the scene
// graph and object manager of the 3D world. The engine names them only by
// declaration; the program installs these hooks before it creates the
// engine. A hook left empty leaves its service out (the engine then holds
// null and skips the service's start-up step).

#include <cstdint>
#include <functional>

namespace Ostrel {

class CameraManager;
class D3DXFontInterface;
class GUISystem;
class ObjektManager;
class RenderManager;
class SceneGraph;

struct EngineServiceHooks {
    // Singletons of their layers: the engine keeps the pointer, never deletes.
    std::function<GUISystem*()> guiSystem;
    std::function<D3DXFontInterface*()> fontInterface;
    std::function<CameraManager*()> cameraManager;

    // Owned by the engine: created in its constructor, deleted in its destructor.
    std::function<ObjektManager*()> createObjektManager;
    std::function<void(ObjektManager*)> deleteObjektManager;
    std::function<SceneGraph*()> createSceneGraph;
    std::function<void(SceneGraph*)> deleteSceneGraph;
    std::function<RenderManager*(int32_t width, int32_t height)> createRenderManager;
    std::function<void(RenderManager*)> deleteRenderManager;

    // Steps of the engine's start once the devices run.
    std::function<void(D3DXFontInterface&)> createAllFonts;
    std::function<void(ObjektManager&)> createBoxBuffers;
    std::function<void(RenderManager&, SceneGraph*)> setSceneGraph;
};

EngineServiceHooks& engineServiceHooks();

// The process-wide instancing switch: set by the command line ("INSTANCING"),
// consulted by the mesh objects of the 3D world.
bool& instancingSwitch();

} // namespace Ostrel
