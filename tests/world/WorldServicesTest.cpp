// The world's engine hooks: the object manager and scene graph made in the
// engine's order, linked both ways, unlinked as they are deleted.

#include "engine/OstrelEngineServices.h"
#include "tests/world/WorldDoubles.h"
#include "world/WorldServices.h"
#include "world/scene/SceneGraph.h"

#include <gtest/gtest.h>

using namespace Ostrel;

TEST(WorldServices, HooksLinkTheManagerAndTheSceneGraph) {
    ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
    EngineServiceHooks hooks;
    installWorldServices(hooks);
    ASSERT_TRUE(hooks.createObjektManager && hooks.createSceneGraph && hooks.deleteObjektManager &&
                hooks.deleteSceneGraph && hooks.createBoxBuffers);
    ObjektManager* manager = hooks.createObjektManager();
    SceneGraph* graph = hooks.createSceneGraph();
    auto* world = dynamic_cast<WorldSceneGraph*>(graph);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(manager->getSceneGraph(), world);

    TypedConsoleCommand add(L"SG_addObject haus");
    ObjektManager::setCreator(L"MESH", nullptr);
    manager->addObjekt(worldtest::makeBox(L"haus"), true);
    ConsoleCommandBus::getInstance().execute(add);
    EXPECT_EQ(add.m_reply, L"Objekt hinzugefügt!") << "the scene graph finds names in the manager";
    EXPECT_EQ(world->getRoot().getObjectCount(), 1);

    hooks.deleteObjektManager(manager);
    EXPECT_EQ(world->getRoot().getObjectCount(), 0) << "the manager's objects left with it";
    TypedConsoleCommand again(L"SG_addObject haus");
    ConsoleCommandBus::getInstance().execute(again);
    EXPECT_EQ(again.m_reply, L"Objekt nicht gefunden!");
    hooks.deleteSceneGraph(graph);
}
