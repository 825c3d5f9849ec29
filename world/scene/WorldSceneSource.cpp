#include "world/scene/WorldSceneSource.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "render3d/SceneSource.h"
#include "world/OstrelObjekt/ObjektManager.h"

namespace Ostrel {

LoadedWorldScene::LoadedWorldScene() : m_manager(std::make_unique<ObjektManager>()) {
    m_manager->setSceneGraph(this);
    setObjektManager(m_manager.get());
}

LoadedWorldScene::~LoadedWorldScene() {
    setObjektManager(nullptr);
    m_manager.reset();
}

namespace {

// The objects of the scene node, or of the object file it names.
void loadSceneObjects(LoadedWorldScene& scene, XMLNode& node) {
    const XMLAttribute* file = node.findAttribute(L"FILE");
    if (!file) {
        scene.getObjektManager().loadFile(node);
        return;
    }
    const std::wstring name = file->getValue();
    if (!isDataTreeFile(name)) {
        logWarning(L"world scene: \"" + name +
                   L"\" refused, object files are read only inside the data folder");
        return;
    }
    XMLNode top;
    if (!top.load(name, 0)) {
        logWarning(L"world scene: the object file \"" + name + L"\" cannot be read; the world stays empty");
        return;
    }
    scene.getObjektManager().loadFile(top);
}

} // namespace

std::unique_ptr<LoadedWorldScene> makeWorldScene(XMLNode& node) {
    auto scene = std::make_unique<LoadedWorldScene>();
    if (XMLNode* sun = node.findChild(L"SUN_LIGHT")) {
        scene->getSunLight().load(*sun);
        // The reader leaves the light as it was; the scene shows the phases it names.
        scene->getSunLight().update();
    }
    loadSceneObjects(*scene, node);
    // The objects' lights start at the scene's time of day.
    scene->updateLightsByTime();
    return scene;
}

void registerWorldSceneGraphMaker() {
    registerSceneGraphMaker(
        L"WORLD", [](XMLNode& node) -> std::unique_ptr<SceneGraph> { return makeWorldScene(node); });
}

} // namespace Ostrel
