// The factory and the object file reader: kinds by "TYPE", staged creation
// across a file, duplicates, scene-graph add lists and the clipmap switch.

#include "tests/world/WorldDoubles.h"
#include "world/scene/SceneGraph.h"

#include <gtest/gtest.h>

using namespace Ostrel;
using worldtest::eventLog;

namespace {

// Each test hands a small XML text to load, which runs it through a manager linked to a scene
// graph, then checks three outcomes: the names that came back, the shared event log of creation
// stages, and which objects sit in the graph. Creators for single kinds are registered statically
// rather than on the fixture's manager, so TearDown has to clear them. Tests that need such a
// creator set it before they load.
class ObjektFiles : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Manager and graph are linked in both directions before any load, because objects enter
        // the graph as part of loading.
        manager.setSceneGraph(&graph);
        graph.setObjektManager(&manager);
    }
    void TearDown() override {
        // Creators outlive the fixture. The HEIGHTMAP one captures a local vector of its test by
        // reference, so leaving it registered would leave a dangling reference for later loads.
        ObjektManager::setCreator(L"STREET", nullptr);
        ObjektManager::setCreator(L"HEIGHTMAP", nullptr);
        WorldTest::TearDown();
    }
    // Gives the names in the order loadFile returned the objects; entries that were skipped, or
    // removed during loading, are absent.
    std::vector<std::wstring> load(const std::wstring& text) {
        XMLNode top = testsupport::parse(text);
        std::vector<std::wstring> names;
        for (WorldObjekt* o : manager.loadFile(top))
            names.push_back(o->getName());
        return names;
    }
    // An unknown name also gives false, so a false result alone does not prove that the object was
    // built and kept out.
    bool inGraph(const std::wstring& name) {
        WorldObjekt* o = manager.getObjekt(name);
        return o && o->getOctreeNode() != nullptr;
    }
    ObjektManager manager;
    WorldSceneGraph graph;
};

} // namespace

TEST_F(ObjektFiles, StagesRunOverTheWholeFileInOrder) {
    ObjektManager::setCreator(L"STREET", [](XMLNode& entry, ObjektManager* m) {
        return static_cast<WorldObjekt*>(new worldtest::BoxObjekt(entry, m));
    });
    // The three entries ask for 2, no stated number and 3 stages. The largest request counts for
    // all, so stages 0 to 2 run on each object.
    const auto names = load(L"<OBJEKTE><OBJEKT NAME=\"strasse\" TYPE=\"STREET\"><TEST_DATA STAGES=\"2\"/></OBJEKT>"
                            L"<OBJEKT NAME=\"haus\" TYPE=\"MESH\"/><OBJEKT NAME=\"zwei\"><TEST_DATA STAGES=\"3\"/></OBJEKT>"
                            L"</OBJEKTE>");
    EXPECT_EQ(names, (std::vector<std::wstring>{L"strasse", L"haus", L"zwei"}));
    // Stages form the outer loop and objects the inner one: stage 1 starts only after zwei, the
    // last object, has had stage 0.
    EXPECT_EQ(eventLog(), (std::vector<std::wstring>{L"strasse:0", L"haus:0", L"zwei:0", L"strasse:1", L"haus:1",
                                                     L"zwei:1", L"strasse:2", L"haus:2", L"zwei:2"}))
        << "every object gets every stage of the file";
}

TEST_F(ObjektFiles, DuplicatesAndUnbuiltKindsAreSkipped) {
    // Six entries leave three objects: the second "a", the tree and the water drop out, while
    // lower-case "mesh" and a missing TYPE both give a mesh.
    const auto names = load(L"<X><OBJEKT NAME=\"a\"><BASE_DATA><POSITION X=\"1\"/></BASE_DATA></OBJEKT>"
                            L"<OBJEKT NAME=\"a\"><BASE_DATA><POSITION X=\"2\"/></BASE_DATA></OBJEKT>"
                            L"<OBJEKT NAME=\"t\" TYPE=\"TREE\"/><OBJEKT NAME=\"klein\" TYPE=\"mesh\"/>"
                            L"<OBJEKT NAME=\"ohne\"/><OBJEKT NAME=\"wasser\" TYPE=\"WATER\"/></X>");
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"klein", L"ohne"}))
        << "no tree or water object can be built yet; any other type is a mesh";
    EXPECT_EQ(manager.getObjekt(L"a")->getPosition().x, 1.0f) << "the first of a name stays";
    // A single "a:0" shows that the duplicate never reached a creation stage.
    EXPECT_EQ(eventLog(), (std::vector<std::wstring>{L"a:0", L"klein:0", L"ohne:0"}));
}

TEST_F(ObjektFiles, AddListWinsOverKeepOutListAndOwnFlag) {
    // The lists follow the objects they name, so they must take effect even for entries that stand
    // earlier in the file.
    load(L"<X><OBJEKT NAME=\"normal\"/><OBJEKT NAME=\"draussen\"/><OBJEKT NAME=\"beides\"/>"
         L"<OBJEKT NAME=\"eigen\"><BASE_DATA INSERT_IN_SCENEGRAPH=\"0\"/></OBJEKT>"
         L"<OBJEKT NAME=\"geholt\"><BASE_DATA INSERT_IN_SCENEGRAPH=\"0\"/></OBJEKT>"
         L"<DONTADD_2_SCENEGRAPH> \"|draussen|\" \"|beides|\" </DONTADD_2_SCENEGRAPH>"
         L"<ADD_2_SCENEGRAPH> \"|beides|\" \"|geholt|\" </ADD_2_SCENEGRAPH>"
         L"<CREATE_PHYSX> \"|normal|\" </CREATE_PHYSX></X>");
    EXPECT_TRUE(inGraph(L"normal"));
    EXPECT_FALSE(inGraph(L"draussen"));
    EXPECT_TRUE(inGraph(L"beides"));
    EXPECT_FALSE(inGraph(L"eigen"));
    EXPECT_TRUE(inGraph(L"geholt"));
}

TEST_F(ObjektFiles, ClipmapsBecomeHeightmapsOnlyForFilesThatAskAndTheEffectNameStays) {
    std::vector<bool> fromClipmap;
    ObjektManager::setCreator(L"HEIGHTMAP", [&](XMLNode& entry, ObjektManager* m) {
        // The flag is sampled inside the creator because it changes from entry to entry: true for
        // the converted clipmap "c", false for the real heightmap "h" of the same file.
        fromClipmap.push_back(objektFileSettings().heightmapFromClipmap);
        return static_cast<WorldObjekt*>(new worldtest::BoxObjekt(entry, m));
    });
    const auto first = load(L"<X MAKE_CLIPMAP_2_HEIGHTMAP=\"1\" HEIGHTMAP_EFFECT=\"terrain\">"
                            L"<OBJEKT NAME=\"c\" TYPE=\"CLIPMAP\"/><OBJEKT NAME=\"h\" TYPE=\"HEIGHTMAP\"/></X>");
    EXPECT_EQ(first, (std::vector<std::wstring>{L"c", L"h"}));
    EXPECT_EQ(fromClipmap, (std::vector<bool>{true, false}));
    EXPECT_EQ(objektFileSettings().heightmapEffect, L"terrain");
    const auto second = load(L"<X><OBJEKT NAME=\"c2\" TYPE=\"CLIPMAP\"/></X>");
    EXPECT_TRUE(second.empty()) << "without the switch a clipmap is a clipmap, which cannot be built yet";
    // The switch falls back to off with a file that lacks it, whereas the effect name carries over
    // from the earlier load.
    EXPECT_FALSE(objektFileSettings().makeClipmap2Heightmap);
    EXPECT_EQ(objektFileSettings().heightmapEffect, L"terrain");
    load(L"<X HEIGHTMAP_EFFECT=\"anders\"/>");
    EXPECT_EQ(objektFileSettings().heightmapEffect, L"terrain") << "read only with the switch on";
}

TEST_F(ObjektFiles, AStageThatRemovesAnotherObjectOfTheFileDoesNotReachIt) {
    // The first object's stage 0 removes the second from the registry.
    struct Remover : public worldtest::BoxObjekt {
        using BoxObjekt::BoxObjekt;
        void create(const int32_t& stage) override {
            // The base call comes first, so the stage is logged before the removal happens.
            BoxObjekt::create(stage);
            if (stage == 0 && m_objektManager)
                m_objektManager->removeObjekt(std::wstring(L"opfer"));
        }
    };
    ObjektManager::setCreator(L"STREET", [](XMLNode& entry, ObjektManager* m) {
        return static_cast<WorldObjekt*>(new Remover(entry, m));
    });
    // "taeter" stands first, so its stage 0 removes "opfer" before that object's own turn. Its two
    // stages make the loader go on to another round after the removal.
    const auto names =
        load(L"<X><OBJEKT NAME=\"taeter\" TYPE=\"STREET\"><TEST_DATA STAGES=\"2\"/></OBJEKT><OBJEKT NAME=\"opfer\"/></X>");
    EXPECT_EQ(names, (std::vector<std::wstring>{L"taeter"}));
    EXPECT_EQ(eventLog(), (std::vector<std::wstring>{L"taeter:0", L"taeter:1"}));
}
