// The "OBJ_" commands as the console runs them: replies, copies, the last
// loaded objects, editor state, saves and completion.

#include "core/files/AppInfo.h"
#include "tests/support/ScratchFolder.h"
#include "tests/world/WorldDoubles.h"
#include "world/scene/SceneGraph.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Ostrel;
using worldtest::makeBox;

namespace {

// Runs one line through the command bus and returns its reply. The reply is preset to a marker, so
// a command that never sets it can be told from one that answers with an empty text; the tests
// below expect the marker for refused input.
std::wstring obj(const std::wstring& text) {
    TypedConsoleCommand line(text);
    line.m_reply = L"<unset>";
    ConsoleCommandBus::getInstance().execute(line);
    return line.m_reply;
}

// An object file below the data folder of the working folder, removed at the end.
class DataFile {
public:
    // The process id keeps test processes that share a working folder apart. The folder comes
    // first because an ofstream creates none, and the temporary stream closes at the end of its
    // statement, so the text is written before a command reads it. Widening the name char by char
    // suits plain ASCII names only.
    DataFile(const std::string& name, const std::string& text) {
        m_folder = "data/worldtest_" + std::to_string(::getpid());
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_folder + "/" + name) << text;
        m_name = L"data\\worldtest_" + std::to_wstring(::getpid()) + L"\\" + std::wstring(name.begin(), name.end());
    }
    // The overloads with an error code do not throw, so a failed removal cannot end the run from
    // inside a destructor.
    ~DataFile() {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        std::filesystem::remove("data", ec); // only when it is empty
    }
    const std::wstring& name() const { return m_name; }

private:
    // Forward slashes, for the host's file calls; m_name is the full file name with backslashes,
    // as the tests hand it to the commands.
    std::string m_folder;
    std::wstring m_name;
};

// Joins one object manager and one scene graph, each knowing the other, and sends saves to a
// scratch folder. The tests type commands through the bus and then check the state of this manager
// and graph.
class ObjektCommands : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        manager.setSceneGraph(&graph);
        graph.setObjektManager(&manager);
        // The save folder is static and outlives the fixture, which is why TearDown clears it for
        // the tests that follow.
        ObjektManager::setSaveFolder(scratch.name());
    }
    void TearDown() override {
        ObjektManager::setSaveFolder(std::wstring());
        WorldTest::TearDown();
    }
    // Hands the box to the manager and makes no call to the graph; a test that needs an object
    // there inserts it itself or lets a command do so.
    WorldObjekt* add(const std::wstring& name, const std::wstring& inner = std::wstring()) {
        WorldObjekt* o = makeBox(name, inner);
        manager.addObjekt(o, true);
        return o;
    }
    // An octree node is the sign of being in the graph. An unknown name gives false as well, so a
    // test that means "exists but is not inserted" has to check for the object too.
    bool inGraph(const std::wstring& name) {
        WorldObjekt* o = manager.getObjekt(name);
        return o && o->getOctreeNode();
    }
    // Members end in reverse order: graph, manager, then the scratch folder. Manager and graph
    // point at each other, so swapping them changes which one is still there when the other ends.
    testsupport::ScratchFolder scratch{"objcmd"};
    ObjektManager manager;
    WorldSceneGraph graph;
};

} // namespace

TEST_F(ObjektCommands, TransformCommandsReplyWithTheResultingValues) {
    add(L"o", L"<BASE_DATA><POSITION X=\"1\" Y=\"2\" Z=\"3\"/></BASE_DATA>");
    struct Case {
        const wchar_t* line;
        const wchar_t* reply;
    };
    // The rows share one object and run in order: the fourth gives no numbers and reads back the 4
    // 5 6.5 of the third. Once a first number is there, missing ones count as 0; with no usable
    // number nothing changes. Command names ignore case but object names do not, so O is not
    // found. Quaternions are normalised: 3 0 4 0 has length 5 and becomes 0.6 and 0.8.
    const Case cases[] = {
        {L"OBJ_SetPosition o", L"Objekt auf Position 1 2 3"},
        {L"OBJ_SetPosition o 4 5", L"Objekt auf Position 4 5 0"},
        {L"OBJ_SetPosition o 4 5 6.5", L"Objekt auf Position 4 5 6.5"},
        {L"obj_setposition o", L"Objekt auf Position 4 5 6.5"},
        {L"OBJ_SetPosition O 1 1 1", L"Objekt nicht gefunden!"},
        {L"OBJ_SetPosition", L"OBJ_setPosition Objektname x y z; setzt das Objekt auf die angegebene Position"},
        {L"OBJ_SetScale o 2 2 2", L"Objekt skaliert auf 2 2 2"},
        {L"OBJ_SetScale o x", L"Objekt skaliert auf 2 2 2"},
        {L"obj_SetRotationQuaternion o 0 0 2 0", L"Objekt rotiert auf x: 0 y: 0 z: 1 w: 0"},
        {L"obj_SetRotationQuaternion o 0 3 0", L"Objekt rotiert auf x: 0 y: 1 z: 0 w: 0"},
        {L"obj_SetRotationQuaternion o 3 0 4 0", L"Objekt rotiert auf x: 0.6 y: 0 z: 0.8 w: 0"},
        {L"OBJ_SetRotationYawPitchRoll o 30 0 0", L"Objekt rotiert auf Yaw: 30 Pitch: 0 Roll: 0"},
        {L"OBJ_SetRotationEuler o 0 0 0", L"Objekt rotiert auf Heading: 0 Attitude: 0 Bank: 0"},
        {L"OBJ_SetRotationEuler o 0 90 0", L"Objekt rotiert auf Heading: 0 Attitude: 90 Bank: 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(obj(c.line), c.reply) << std::string(c.line, c.line + wcslen(c.line));
}

TEST_F(ObjektCommands, CloneAndRemoveReplies) {
    add(L"a");
    add(L"b");
    EXPECT_EQ(obj(L"OBJ_Clone a c"), L"Objekt kopiert!");
    EXPECT_NE(manager.getObjekt(L"c"), nullptr);
    EXPECT_FALSE(inGraph(L"c")) << "a plain copy stays out of the scene graph";
    EXPECT_EQ(manager.getObjekt(L"c")->getInstanceSource(), manager.getObjekt(L"a"));
    EXPECT_EQ(obj(L"OBJ_Clone a b"), L"Objekt existiert bereits!");
    EXPECT_EQ(obj(L"OBJ_Clone x y"), L"Objekt nicht gefunden!");
    // Each name gets its own line, and an unknown one does not stop the rest. The source a goes
    // before its copy c, which must still be found under its name; only b remains.
    EXPECT_EQ(obj(L"OBJ_Remove a x c"), L"a Objekt entfernt!\nx nicht gefunden!\nc Objekt entfernt!");
    EXPECT_EQ(manager.getEntryCount(), 1u);
}

TEST_F(ObjektCommands, EditorStateCommands) {
    struct Case {
        const wchar_t* line;
        const wchar_t* reply;
        int32_t operation;
    };
    // Keywords ignore case, and two of them lead to EDIT_MOVE. The order of the rows matters: the
    // unknown word drehen sets no reply and must leave the EDIT_ROTATE of the row before it.
    const Case cases[] = {{L"OBJ_SetEditMode VELO", L"Editormode: Velocity", ObjektManager::EDIT_VELOCITY},
                          {L"OBJ_SetEditMode none", L"Editormode aus", ObjektManager::EDIT_NONE},
                          {L"OBJ_SetEditMode move_cam_space", L"Editormode: Move in Cam Space", ObjektManager::EDIT_MOVE},
                          {L"OBJ_SetEditMode Rotate", L"Editormode: Rotate", ObjektManager::EDIT_ROTATE},
                          {L"OBJ_SetEditMode drehen", L"<unset>", ObjektManager::EDIT_ROTATE},
                          {L"OBJ_SetEditMode mouse_local_space", L"Editormode Move in Local Space", ObjektManager::EDIT_MOVE},
                          {L"OBJ_SetEditMode scale", L"Editormode: Scale", ObjektManager::EDIT_SCALE}};
    for (const Case& c : cases) {
        EXPECT_EQ(obj(c.line), c.reply);
        EXPECT_EQ(manager.getEditOperation(), c.operation);
    }
    // The mask has bit 1 for x, 2 for y and 4 for z, so X and z give 5. Each call builds it anew:
    // the unknown letter q leaves 0, not the earlier 5.
    EXPECT_EQ(obj(L"OBJ_SetAxisMode X z"), L"gesetzt!");
    EXPECT_EQ(manager.getAxisMask(), 5u);
    obj(L"OBJ_SetAxisMode q");
    EXPECT_EQ(manager.getAxisMask(), 0u);
    EXPECT_EQ(obj(L"OBJ_SetEditMouseMode 1"), L"gesetzt!");
    EXPECT_TRUE(manager.getMouseMode());

    // No object a exists either, yet the reply is about the edit object: that is checked before
    // the name is looked up.
    EXPECT_EQ(obj(L"OBJ_EditCopyTransforms a"), L"kein zu bearbeitendes Objekt!");
    EXPECT_EQ(obj(L"OBJ_EditCloneOld k"), L"kein zu bearbeitendes Objekt!");
    add(L"ziel", L"<BASE_DATA><POSITION X=\"7\"/><SCALE X=\"2\" Y=\"2\" Z=\"2\"/></BASE_DATA>");
    add(L"e");
    EXPECT_EQ(obj(L"OBJ_SetEditObject fehlt"), L"Objekt nicht gefunden!");
    EXPECT_EQ(manager.getEditObjekt(), nullptr);
    EXPECT_EQ(obj(L"OBJ_SetEditObject e"), L"Objekt wird bearbeitet!");
    EXPECT_EQ(obj(L"OBJ_EditCopyTransforms fehlt"), L"Objekt nicht gefunden!");
    EXPECT_EQ(obj(L"OBJ_EditCopyTransforms ziel"), L"gesetzt!");
    EXPECT_EQ(manager.getObjekt(L"e")->getPosition().x, 7.0f);
    EXPECT_EQ(manager.getObjekt(L"e")->getScale().y, 2.0f);

    // Unlike OBJ_Clone, this inserts the copy into the scene graph and makes it the edit object. A
    // name already taken, such as ziel below, makes it fail.
    EXPECT_EQ(obj(L"OBJ_EditCloneOld kopie"), L"kopiert, hinzugefügt Bearbeitungmodus: Move");
    EXPECT_EQ(manager.getEditObjekt(), manager.getObjekt(L"kopie"));
    EXPECT_TRUE(inGraph(L"kopie"));
    EXPECT_EQ(obj(L"OBJ_EditCloneOld ziel"), L"kopieren fehlgeschlagen");
    EXPECT_EQ(obj(L"OBJ_ToggleLicht kopie 1"), L"<unset>");
}

TEST_F(ObjektCommands, CopiesInRowsAreNamedAfterTheirSourceAndPlacedByStep) {
    add(L"o1");
    add(L"o2", L"<BASE_DATA><POSITION X=\"2\"/></BASE_DATA>");
    // The step is the way from o1 to o2, here 2 in x, and the row goes on behind o2 so that no
    // copy lands on it: 2 + 2 = 4, then 6 and 8.
    EXPECT_EQ(obj(L"OBJ_EditCloneNTimes o1 3 o2"), L"erstellt!");
    std::vector<WorldObjekt*> copies;
    manager.getObjekte(L"o1_INSTANZ_", copies);
    ASSERT_EQ(copies.size(), 3u);
    std::vector<float> xs;
    for (WorldObjekt* c : copies) {
        EXPECT_EQ(c->getName(), L"o1_INSTANZ_" + std::to_wstring(c->getId()));
        EXPECT_TRUE(c->getOctreeNode() != nullptr);
        xs.push_back(c->getPosition().x);
    }
    // Sorted because the order in which the manager returns the copies is not part of the test.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{4, 6, 8}));

    copies.clear();
    // Three numbers in place of a second object are the step itself. The row then starts one step
    // from the source: from y 0 to 1 and 2.
    EXPECT_EQ(obj(L"OBJ_EditCloneNTimes o2 2 0 1 0"), L"erstellt!");
    manager.getObjekte(L"o2_INSTANZ_", copies);
    ASSERT_EQ(copies.size(), 2u);
    std::vector<float> ys = {copies[0]->getPosition().y, copies[1]->getPosition().y};
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(ys, (std::vector<float>{1, 2}));

    add(L"reihe", L"<BASE_DATA><SCALE X=\"2\" Y=\"1\" Z=\"1\"/><ROTATION YAW=\"45\"/></BASE_DATA>");
    // Here the first copy stands at the source's own place and the others follow at the box width,
    // which includes the scale of 2: 0, 4, 8. The yaw of 45 degrees must neither widen the step
    // nor turn the row.
    EXPECT_EQ(obj(L"OBJ_EditCloneArray reihe 3 1 0 x world"), L"erstellt!");
    copies.clear();
    manager.getObjekte(L"reihe_INSTANZ_", copies);
    ASSERT_EQ(copies.size(), 3u);
    xs.clear();
    for (WorldObjekt* c : copies) {
        xs.push_back(c->getPosition().x);
        EXPECT_EQ(c->getPosition().y, 0.0f);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{0, 4, 8})) << "steps of the unrotated box width along x";
    EXPECT_EQ(obj(L"OBJ_EditCloneArray fehlt 3 1 0"), L"Objekt nicht gefunden!");
}

TEST_F(ObjektCommands, LoadFileHoldsTheLoadedObjectsByNameAndReadsOnlyTheDataTree) {
    DataFile file("welt.txt", "<OBJEKTE><OBJEKT NAME=\"a\"/><OBJEKT NAME=\"b\"/><OBJEKT NAME=\"c\"/>"
                              "<OBJEKT NAME=\"d\"/><OBJEKT NAME=\"e\"/></OBJEKTE>");
    EXPECT_EQ(obj(L"OBJ_LoadFile " + file.name()), L"5 Objekte geladen");
    EXPECT_TRUE(inGraph(L"a")) << "the reader inserts by each object's own flag";
    // Of the five loaded objects b is removed and its name given to a new one, so only a, c, d and
    // e may go with the next command. A match by name alone would count 5 and take the newcomer
    // too.
    EXPECT_EQ(obj(L"OBJ_Remove b"), L"b Objekt entfernt!");
    add(L"b"); // a new object under a loaded name
    EXPECT_EQ(obj(L"OBJ_Remove_Last_Loaded"), L"4 Objekte entfernt");
    EXPECT_NE(manager.getObjekt(L"b"), nullptr) << "the newcomer of the same name is not taken for the loaded one";
    // The first call used up the list of loaded objects, so a repeat finds nothing.
    EXPECT_EQ(obj(L"OBJ_Remove_Last_Loaded"), L"0 Objekte entfernt");

    // The reply counts what was read, five entries less the taken b, although the same command
    // then removes these four again.
    EXPECT_EQ(obj(L"OBJ_LoadFile " + file.name() + L" 1 0 1"), L"4 Objekte geladen") << "b is taken";
    EXPECT_EQ(manager.getObjekt(L"a"), nullptr) << "del removes them; toSG then finds nothing to insert";
    EXPECT_EQ(graph.getRoot().getObjectCount(), 0);

    // Each name leaves the data tree or does not lead into it: a parent step at the start or after
    // data, an absolute path, a drive letter, another folder, and the bare folder name. The
    // command then sets no reply, just as for a missing file.
    const std::wstring refused[] = {L"..\\welt.txt", L"/etc/passwd", L"c:\\welt.txt", L"data\\..\\..\\welt.txt",
                                    L"anderswo\\welt.txt", L"data"};
    for (const std::wstring& name : refused)
        EXPECT_EQ(obj(L"OBJ_LoadFile " + name), L"<unset>") << std::string(name.begin(), name.end());
    EXPECT_EQ(obj(L"OBJ_LoadFile data\\fehlt.txt"), L"<unset>");
}

TEST_F(ObjektCommands, SavesWriteOnlyPlainNamesIntoTheSaveFolder) {
    add(L"a", L"<BASE_DATA><POSITION X=\"1\"/></BASE_DATA>");
    WorldObjekt* s = add(L"quelle");
    WorldObjekt* copy = s->clone();
    copy->setName(L"kopie");
    manager.addObjekt(copy, true);
    // The copy is put into the graph by hand so that it counts as visible for
    // OBJ_SaveAllVisibleObjects; a and quelle stay outside.
    graph.addObject(copy, true);

    // An unknown name is reported but does not stop the save. The command adds the ending, so t
    // becomes t.xml.
    EXPECT_EQ(obj(L"OBJ_SaveObjectTransform t a x"), L"a  wird gespeichert!\nx nicht gefunden!\nDaten gespeichert!");
    XMLNode saved;
    ASSERT_TRUE(saved.load(scratch.name(L"t.xml")));
    EXPECT_EQ(saved.getName(), L"TRANSFORMS");
    ASSERT_NE(saved.findChild(L"INSTANZ"), nullptr);
    EXPECT_EQ(saved.findChild(L"INSTANZ")->findChild(L"POSITION")->findAttribute(L"X")->asFloat(), 1.0f);

    // Naming a member leads to its source, quelle. This command counts the instances alone, hence
    // 1, while OBJ_SaveObject_Instances below counts the source as well, hence 2.
    EXPECT_EQ(obj(L"OBJ_SaveObjectTransform_Instances ti kopie"),
              L"quelle 1 werden gespeichert!\nDaten gespeichert!");
    EXPECT_EQ(obj(L"OBJ_SaveObject o a fehlt"), L"\nfehlt nicht gefunden!\nObjekt gespeichert!");
    EXPECT_EQ(obj(L"OBJ_SaveObject_Instances oi kopie 2"), L"quelle 2 werden gespeichert!\nObjekte gespeichert!");
    XMLNode arrangement;
    ASSERT_TRUE(arrangement.load(scratch.name(L"oi.xml")));
    ASSERT_NE(arrangement.findChild(L"OBJEKT_ANORDNUNG"), nullptr);
    EXPECT_EQ(arrangement.findChild(L"OBJEKT_ANORDNUNG")->findChild(L"INSTANZEN")->countChildren(L"INSTANZ"), 1u);
    EXPECT_EQ(obj(L"OBJ_SaveObject_Instances leer fehlt"), L"fehlt nicht gefunden!");
    XMLNode empty;
    ASSERT_TRUE(empty.load(scratch.name(L"leer.xml"))) << "the file is written all the same";
    EXPECT_EQ(empty.getName(), L"OBJEKTE");

    EXPECT_EQ(obj(L"OBJ_SaveAllVisibleObjects alle"), L"\nObjekte gespeichert!");
    XMLNode all;
    ASSERT_TRUE(all.load(scratch.name(L"alle.xml")));
    EXPECT_EQ(all.countChildren(L"OBJEKT_ANORDNUNG"), 1u) << "only the source with a visible instance";
    EXPECT_EQ(all.countChildren(L"OBJEKT"), 0u);
    // The number holds flag bits, and names after it are left out of the save. With bit 1 set, a
    // and quelle are both written although neither is in the graph.
    EXPECT_EQ(obj(L"OBJ_SaveAllVisibleObjects alle2 1 kopie"), L"\nObjekte gespeichert!");
    XMLNode all2;
    ASSERT_TRUE(all2.load(scratch.name(L"alle2.xml")));
    EXPECT_EQ(all2.countChildren(L"OBJEKT"), 2u) << "every source in full with bit 1";
    EXPECT_EQ(all2.countChildren(L"OBJEKT_ANORDNUNG"), 0u) << "the one instance is left out by name";

    for (const wchar_t* bad : {L"..\\weg", L"a/b", L"c:x"}) {
        EXPECT_EQ(obj(std::wstring(L"OBJ_SaveObject ") + bad + L" a"), L"\nSpeichern fehlgeschlagen!")
            << "no folder part in a save name";
    }
}

// A save that cannot be written says so, and leaves the last good file; a
// saved world loads back by its plain name from the save folder only.
TEST_F(ObjektCommands, FailedSavesSaySoAndSavedWorldsLoadByTheirPlainName) {
    add(L"a", L"<BASE_DATA><POSITION X=\"1\" Y=\"2\" Z=\"3\"/></BASE_DATA>");
    add(L"b", L"<BASE_DATA INSERT_IN_SCENEGRAPH=\"0\"><SCALE X=\"2\" Y=\"2\" Z=\"2\"/></BASE_DATA>");
    EXPECT_EQ(obj(L"OBJ_SaveObject welt a b"), L"\nObjekt gespeichert!");
    const std::string good = scratch.host() + "/welt.xml";
    ASSERT_TRUE(std::filesystem::exists(good));
    // Taken before the failing saves, to be compared after them.
    const auto goodSize = std::filesystem::file_size(good);

    // A save folder that cannot be made (a file stands where it would be).
    std::ofstream(scratch.host() + "/datei") << "x";
    // The folder would have to lie below datei, which is a plain file, so it cannot be created and
    // every save must fail.
    ObjektManager::setSaveFolder(scratch.name(L"datei\\unter"));
    struct Failing {
        std::wstring line, reply;
    };
    // The lines about single objects still come before the failure, since they are added whether
    // or not the file can be written. An object without copies counts 0 instances in the transform
    // save and 1 in the object save, which includes itself.
    const Failing failing[] = {
        {L"OBJ_SaveObject welt a", L"\nSpeichern fehlgeschlagen!"},
        {L"OBJ_SaveObject welt fehlt", L"fehlt nicht gefunden!\nSpeichern fehlgeschlagen!"},
        {L"OBJ_SaveObjectTransform t a", L"a  wird gespeichert!\nSpeichern fehlgeschlagen!"},
        {L"OBJ_SaveObjectTransform_Instances t a", L"a 0 werden gespeichert!\nSpeichern fehlgeschlagen!"},
        {L"OBJ_SaveObject_Instances oi a", L"a 1 werden gespeichert!\nSpeichern fehlgeschlagen!"},
        {L"OBJ_SaveAllVisibleObjects alle 1", L"\nSpeichern fehlgeschlagen!"},
    };
    for (const Failing& f : failing)
        EXPECT_EQ(obj(f.line), f.reply) << std::string(f.line.begin(), f.line.end());
    // Set back before loading, because a plain name is looked up in the current save folder.
    ObjektManager::setSaveFolder(scratch.name());
    EXPECT_EQ(std::filesystem::file_size(good), goodSize) << "the last good save stays";

    // Removed and read back by the plain name: the same objects and keys.
    EXPECT_EQ(obj(L"OBJ_Remove a b"), L"a Objekt entfernt!\nb Objekt entfernt!");
    EXPECT_EQ(obj(L"OBJ_LoadFile welt"), L"2 Objekte geladen");
    ASSERT_NE(manager.getObjekt(L"a"), nullptr);
    EXPECT_EQ(manager.getObjekt(L"a")->getPosition(), D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    // The object a was never inserted by the test; the loader did it, by the default of the insert
    // flag, while b carries INSERT_IN_SCENEGRAPH 0 through the file.
    EXPECT_TRUE(inGraph(L"a"));
    ASSERT_NE(manager.getObjekt(L"b"), nullptr);
    EXPECT_EQ(manager.getObjekt(L"b")->getScale(), D3DXVECTOR3(2.0f, 2.0f, 2.0f));
    EXPECT_FALSE(inGraph(L"b")) << "its flag came back with it";
    EXPECT_EQ(obj(L"OBJ_LoadFile welt.xml"), L"0 Objekte geladen") << "the names are taken";
    for (const wchar_t* refused : {L"fehlt", L"..\\welt", L"unter\\welt", L"."})
        EXPECT_EQ(obj(std::wstring(L"OBJ_LoadFile ") + refused), L"<unset>") << refused;
}

TEST_F(ObjektCommands, CompletionOffersNamesAndKeywords) {
    add(L"haus");
    add(L"hof");
    add(L"Hut");
    // Returns the offers sorted, so that the expected lists do not depend on the order in which
    // the manager finds them.
    auto complete = [&](const std::wstring& text) {
        std::vector<std::wstring> out;
        manager.completeArguments(TypedConsoleCommand(text), out);
        std::sort(out.begin(), out.end());
        return out;
    };
    // Object names match by case, so h leaves out Hut and H finds nothing else, while the command
    // name itself may be typed in any case.
    EXPECT_EQ(complete(L"OBJ_SetPosition h"), (std::vector<std::wstring>{L"haus", L"hof"}));
    EXPECT_EQ(complete(L"obj_remove H"), (std::vector<std::wstring>{L"Hut"}));
    // An offer is the whole argument text with its last word completed, so the words before it
    // come back unchanged. The first argument here is a file name, for which nothing is offered.
    EXPECT_EQ(complete(L"OBJ_SaveObject datei ha"), (std::vector<std::wstring>{L"datei haus"}));
    EXPECT_EQ(complete(L"OBJ_SaveObject datei"), (std::vector<std::wstring>{}));
    EXPECT_EQ(complete(L"OBJ_EditCloneNTimes haus 3 ho"), (std::vector<std::wstring>{L"haus 3 hof"}));
    EXPECT_EQ(complete(L"OBJ_EditCloneNTimes hau"), (std::vector<std::wstring>{L"haus"}));
    // Keywords, unlike object names, match in any case and are offered in lower case.
    EXPECT_EQ(complete(L"OBJ_SetEditMode MO"),
              (std::vector<std::wstring>{L"mouse_local_space", L"move", L"move_cam_space"}));
    EXPECT_EQ(complete(L"OBJ_SetEditMode v"), (std::vector<std::wstring>{})) << "velo is not offered";
}
