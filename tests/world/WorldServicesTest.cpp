// The world's engine hooks: the object manager and scene graph made in the
// engine's order, linked both ways, unlinked as they are deleted; and the
// object kinds the game's start-up registers.

#include "engine/OstrelEngineServices.h"
#include "tests/support/ShippedArchive.h"
#include "tests/world/WorldDoubles.h"
#include "world/OstrelObjekt/BaumObjekt.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"
#include "world/OstrelObjekt/MeshObjekt.h"
#include "world/OstrelObjekt/StreetObjekt.h"
#include "world/OstrelObjekt/SunObjekt.h"
#include "world/OstrelObjekt/WaterObjekt.h"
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

// The game's start-up (installWorldServices, as the program's entry calls it)
// gives the object factory every kind built so far: the shipped world files
// load through the console into the engine-made manager, each entry as the
// object class its type names.
TEST(WorldServices, TheGamesStartUpRegistersEveryKindOnce) {
    ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    for (const wchar_t* kind : {L"MESH", L"HEIGHTMAP", L"STREET", L"TREE", L"WATER", L"SUN"})
        ObjektManager::setCreator(kind, nullptr);
    EngineServiceHooks hooks;
    installWorldServices(hooks);
    ObjektManager* manager = hooks.createObjektManager();
    SceneGraph* graph = hooks.createSceneGraph();
    struct Case {
        const wchar_t* file;
        const wchar_t* reply;
    };
    for (const Case& c : {Case{L"data\\World\\Gelaende.xml", L"53 Objekte geladen"},
                          Case{L"data\\World\\Formen.xml", L"6 Objekte geladen"},
                          Case{L"data\\World\\Kisten.xml", L"8 Objekte geladen"}}) {
        TypedConsoleCommand load(std::wstring(L"OBJ_LoadFile ") + c.file);
        ConsoleCommandBus::getInstance().execute(load);
        EXPECT_EQ(load.m_reply, c.reply) << c.file;
    }
    EXPECT_NE(dynamic_cast<HeightMapObjekt*>(manager->getObjekt(L"Gelaende")), nullptr);
    EXPECT_NE(dynamic_cast<StreetObjekt*>(manager->getObjekt(L"Strasse")), nullptr);
    // The sample world's forest, and its arrangements' sources and their
    // copies (the count above) as meshes.
    EXPECT_NE(dynamic_cast<BaumObjekt*>(manager->getObjekt(L"Wald")), nullptr);
    EXPECT_NE(dynamic_cast<WorldWaterObjekt*>(manager->getObjekt(L"See")), nullptr);
    EXPECT_NE(dynamic_cast<SunObjekt*>(manager->getObjekt(L"Himmel")), nullptr);
    for (const wchar_t* name : {L"Stein", L"Fels", L"Pfosten"})
        EXPECT_NE(dynamic_cast<MeshObjekt*>(manager->getObjekt(name)), nullptr) << std::wstring(name).size();
    // "IMESH" is a mesh too; a mesh the pool lacks leaves the object without one.
    for (const wchar_t* name : {L"Block", L"Bunt_Kippe", L"Ohne_Netz", L"Turm"}) {
        auto* mesh = dynamic_cast<MeshObjekt*>(manager->getObjekt(name));
        ASSERT_NE(mesh, nullptr) << std::wstring(name).size();
        EXPECT_EQ(mesh->getMesh(), nullptr);
    }
    hooks.deleteObjektManager(manager);
    hooks.deleteSceneGraph(graph);
}
