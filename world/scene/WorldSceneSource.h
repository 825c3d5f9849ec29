#pragma once
// A world of its own for a scene node of a file (the developers' viewer): an
// object manager and a scene graph linked as the engine links its own, filled
// from an object file. The render pipeline asks for it by the type "WORLD".
//   <SCENE TYPE="WORLD" FILE="data\World\Kisten.xml">   an object file of the data tree
//     <SUN_LIGHT> ... </SUN_LIGHT>                       the sun light's keys, applied at once
//   </SCENE>
// Without FILE the scene node itself is read as the object file's top node.

#include "world/scene/SceneGraph.h"

#include <memory>

namespace Ostrel {

class ObjektManager;
class XMLNode;

class LoadedWorldScene : public WorldSceneGraph {
public:
    LoadedWorldScene();
    // The objects go before the scene graph, as the engine ends its world.
    ~LoadedWorldScene() override;

    ObjektManager& getObjektManager() { return *m_manager; }

private:
    std::unique_ptr<ObjektManager> m_manager;
};

// An unreadable or refused file leaves the world empty, with a log line.
std::unique_ptr<LoadedWorldScene> makeWorldScene(XMLNode& node);

// Lets makeSceneGraph build worlds for scene nodes of the type "WORLD".
void registerWorldSceneGraphMaker();

} // namespace Ostrel
