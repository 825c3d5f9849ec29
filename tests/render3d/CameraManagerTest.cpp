// The camera registry and its "CAM_" console commands, run as the console
// runs them: a typed line through the receiver, its reply read back.

#include "render3d/camera/CameraManager.h"
#include "core/data/XMLNode.h"
#include "core/files/AppInfo.h"
#include "render3d/camera/DirectionalCamera.h"
#include "render3d/camera/LookAtCamera.h"
#include "tests/render3d/CameraTestUtil.h"
#include "tests/support/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace Ostrel;
using namespace camtest;

namespace {

// Sends the user folder into a scratch directory and gives each test a registry of its own, so
// saved files and camera names do not carry over.
class CameraCommands : public CameraDeviceTest {
protected:
    void SetUp() override {
        CameraDeviceTest::SetUp();
        // Made absolute because XDG base directories have to be absolute paths. The variable is
        // set before the switch to APPLICATION_DATA, so a user folder worked out from then on lies
        // in the scratch folder.
        const std::string home = std::filesystem::absolute(m_scratch.host() + "/home").string();
        std::filesystem::create_directories(home);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        AppInfo* info = AppInfo::getInstance();
        // AppInfo is shared by the whole process, so the mode is read before it is changed, and
        // TearDown() puts it back.
        m_savedMode = info->getUserDirectoryMode();
        info->setUserDirectoryMode(AppInfo::APPLICATION_DATA);
        m_home = home;
    }
    void TearDown() override { AppInfo::getInstance()->setUserDirectoryMode(m_savedMode); }

    // Runs a line; the reply, or "<unhandled>" when no command took it.
    std::wstring run(const std::wstring& text) {
        TypedConsoleCommand line(text);
        // Starts as false, so it stays false when no command claims the line. That keeps an
        // unknown command apart from one that answers with empty text.
        bool handled = false;
        m_manager.onExecute(line, handled);
        return handled ? line.m_reply : L"<unhandled>";
    }
    std::vector<std::wstring> complete(const std::wstring& text) {
        TypedConsoleCommand line(text);
        std::vector<std::wstring> candidates;
        // Each candidate is a complete replacement line, not just the missing word.
        m_manager.onComplete(line, candidates);
        return candidates;
    }
    // The camera registered with the manager, which holds its own reference.
    template <class Kind> Kind* add(const std::wstring& name) {
        Kind* camera = new Kind(name);
        m_manager.addCamera(camera);
        // Gives up the reference that new created, which leaves the one held by the manager. The
        // returned pointer is therefore good only while the camera is registered, and must not be
        // used after removeCamera().
        camera->release();
        return camera;
    }
    std::string userFile(const std::string& name) const {
        const std::wstring folder = CameraManager::saveFolder();
        std::string host;
        // Turns the backslashes of the engine's path into slashes for the host. Each character is
        // cut to one byte, so this is meant for ASCII paths.
        for (wchar_t c : folder)
            host += c == L'\\' ? '/' : char(c);
        return host + "/" + name;
    }
    static XMLNode readBack(const std::string& path) {
        XMLNode node;
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GE(bytes.size(), 2u);
        EXPECT_EQ(uint8_t(bytes[0]), 0xFF) << "UTF-16LE with its byte-order mark";
        EXPECT_EQ(uint8_t(bytes[1]), 0xFE);
        std::wstring text;
        // Skips the two bytes of the mark and joins pairs with the low byte first: 0x41 0x00 gives
        // A. The casts to uint8_t keep bytes from 0x80 up from being sign-extended.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += wchar_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        EXPECT_TRUE(node.load(text, 1));
        return node;
    }

    testsupport::ScratchFolder m_scratch{"camcmd"};
    std::string m_home;
    int32_t m_savedMode = 0;
    // Separate from CameraManager::getInstance(), so it starts empty in every test.
    CameraManager m_manager;
};

TEST_F(CameraCommands, EmptyRegistry) {
    EXPECT_EQ(run(L"CAM_getAllCameraNames"), L"");
    EXPECT_EQ(run(L"CAM_setActiveCamera Main"), L"Camera nicht gefunden!");
    EXPECT_EQ(run(L"CAM_setEyePosition Main 1 2 3"), L"Camera nicht gefunden!");
    EXPECT_EQ(run(L"CAM_getEyePosition Main"), L"Camera nicht gefunden!");
    EXPECT_EQ(m_manager.getActiveCamera(), nullptr);
    // Having nothing to save is no error: the file is written all the same, with an empty CAMERAS
    // root.
    EXPECT_EQ(run(L"CAM_saveCamera cams.txt"), L"0 Cameras saved!");
    XMLNode saved = readBack(userFile("cams.txt"));
    EXPECT_EQ(saved.getName(), L"CAMERAS");
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(CameraCommands, HelpTextsAndTooFewArguments) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"CAM_setActiveCamera", L"CAM_setActiveCamera Cameraname; macht Camera aktiv!"},
        {L"CAM_setEyePosition Main 1 2",
         L"CAM_setEyePosition Cameraname x y z; setzt die Camera auf die angegebene Position"},
        {L"CAM_getEyePosition", L"CAM_getEyePosition Cameraname; gibt die Position der Camera zurück"},
        {L"CAM_turnPhysXOn",
         L"CAM_turnPhysXOn 0/1; soll aktuelle Camera PhysX zu Kollisionsberechnung nutzen"},
        {L"CAM_saveCamera", L"CAM_saveCamera filename [name] ; Cameras speichern"},
    };
    // The short CAM_setEyePosition line names this camera, which exists. The help text therefore
    // comes from the missing z and not from a failed search.
    LookAtCamera* main = add<LookAtCamera>(L"Main");
    for (const auto& [line, help] : cases)
        EXPECT_EQ(run(line), help);
    D3DXVECTOR3 eye;
    EXPECT_EQ(main->getEyePosition(eye), D3DXVECTOR3(0, 0, -1)) << "three arguments move nothing";
    // The CAM_ prefix alone does not claim a line, so an unknown command is left to other
    // receivers.
    EXPECT_EQ(run(L"CAM_somethingElse 1"), L"<unhandled>");
}

TEST_F(CameraCommands, ActiveCameraAndNames) {
    LookAtCamera* main = add<LookAtCamera>(L"Main");
    add<DirectionalCamera>(L"Sun");
    // Every name ends with a newline, the last one too, in the order of registration.
    EXPECT_EQ(run(L"CAM_getAllCameraNames"), L"Main\nSun\n");
    EXPECT_EQ(run(L"cam_setactivecamera Main"), L"Camera ist Aktiv!") << "command names ignore case";
    EXPECT_EQ(m_manager.getActiveCamera(), main);
    EXPECT_EQ(run(L"CAM_setActiveCamera main"), L"Camera nicht gefunden!") << "camera names do not";
    // A failed search leaves the active camera as it was.
    EXPECT_EQ(m_manager.getActiveCamera(), main);
    EXPECT_EQ(m_manager.findCamera(L"Sun")->getName(), L"Sun");
    EXPECT_EQ(m_manager.findCamera(L"Su"), nullptr);
    EXPECT_EQ(run(L"CAM_turnPhysXOn 1"), L"");
    EXPECT_EQ(m_manager.getActiveCamera(), main);

    // The registry held the last reference, so the camera is gone after this. The active pointer
    // must be cleared with it or it would point at a deleted object.
    m_manager.removeCamera(main);
    EXPECT_EQ(m_manager.getActiveCamera(), nullptr);
    EXPECT_EQ(run(L"CAM_getAllCameraNames"), L"Sun\n");
}

TEST_F(CameraCommands, EyePositionSetAndAsked) {
    LookAtCamera* main = add<LookAtCamera>(L"Main");
    EXPECT_EQ(run(L"CAM_getEyePosition Main"), L"Camera auf Position 0 0 -1");
    EXPECT_EQ(run(L"CAM_setEyePosition Main 1 2.5 3"), L"Camera auf Position 1 2.5 3 gesetzt!");
    D3DXVECTOR3 eye;
    EXPECT_EQ(main->getEyePosition(eye), D3DXVECTOR3(1, 2.5f, 3));
    // Replies show six significant digits, so 0.1234567 reads 0.123457 and -1e7 reads -1e+07. The
    // x is no number and counts as 0; the command still goes through.
    EXPECT_EQ(run(L"CAM_setEyePosition Main 0.1234567 -1e7 x"),
              L"Camera auf Position 0.123457 -1e+07 0 gesetzt!");
    EXPECT_EQ(run(L"CAM_getEyePosition Main"), L"Camera auf Position 0.123457 -1e+07 0");
}

TEST_F(CameraCommands, SaveSelectsByName) {
    LookAtCamera* a = add<LookAtCamera>(L"A");
    a->setEyePosition(D3DXVECTOR3(1, 2, 3));
    add<DirectionalCamera>(L"B");
    // Named like the file on purpose. The search for wanted names covers the file argument as
    // well, so this camera is saved along with any selection.
    add<LookAtCamera>(L"f.txt");
    struct {
        const wchar_t* line;
        std::vector<std::wstring> saved;
    } const cases[] = {
        {L"CAM_saveCamera f.txt", {L"A", L"B", L"f.txt"}},
        {L"CAM_saveCamera f.txt A", {L"A", L"f.txt"}}, // the file name also names a camera
        {L"CAM_saveCamera f.txt B A", {L"A", L"B", L"f.txt"}},
        {L"CAM_saveCamera f.txt C", {L"f.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::wcslen(c.line)));
        EXPECT_EQ(run(c.line), std::to_wstring(c.saved.size()) + L" Cameras saved!");
        // All cases write the same file. The second expects two cameras after the first wrote
        // three, so a save must replace the old content and not add to it.
        XMLNode file = readBack(userFile("f.txt"));
        // Asserted, because the loop below uses the result of findChild() without a check.
        ASSERT_EQ(file.countChildren(L"CAMERA"), c.saved.size());
        for (size_t i = 0; i < c.saved.size(); ++i)
            EXPECT_EQ(file.findChild(L"CAMERA", int(i))->findAttribute(L"NAME")->getValue(), c.saved[i]);
    }
}

TEST_F(CameraCommands, SavedFileReadsBackTheCameras) {
    LookAtCamera* main = add<LookAtCamera>(L"Main");
    main->setNearFar(0.25, 500.0);
    main->setEyePosition(D3DXVECTOR3(-4, 1.5f, 8));
    main->setLookAt(D3DXVECTOR3(2, 0, 1));
    main->setUserString(L"Blick auf den Tisch");
    DirectionalCamera* sun = add<DirectionalCamera>(L"Sun");
    sun->setDistance(75.0);
    sun->setZoom(0.3);
    ASSERT_EQ(run(L"CAM_saveCamera both.cam"), L"2 Cameras saved!");

    // What the file holds equals what each camera writes into a fresh node.
    XMLNode file = readBack(userFile("both.cam"));
    ASSERT_EQ(file.countChildren(L"CAMERA"), 2u);
    Camera* cams[2] = {main, sun};
    for (int i = 0; i < 2; ++i) {
        XMLNode direct(L"CAMERA");
        cams[i]->save(direct);
        // Both nodes are written out as text and compared as a whole, which covers attributes,
        // children and their order without listing them.
        std::ostringstream a, b;
        direct.write(a);
        file.findChild(L"CAMERA", i)->write(b);
        EXPECT_EQ(a.str(), b.str());
    }
    // The comparison above would also pass if save() wrote wrong values in both places, so a few
    // are checked against the numbers that were set.
    const XMLNode* first = file.findChild(L"CAMERA", 0);
    EXPECT_EQ(first->findAttribute(L"USER_STRING")->getValue(), L"Blick auf den Tisch");
    EXPECT_EQ(first->findAttribute(L"ZFAR")->asDouble(), 500.0);
    EXPECT_EQ(first->findChild(L"POSITION_EYE")->findAttribute(L"Z")->asFloat(), 8.0f);
    EXPECT_EQ(file.findChild(L"CAMERA", 1)->findAttribute(L"ZOOM")->asDouble(), 0.3);
}

TEST_F(CameraCommands, SaveWritesOnlyIntoTheUserFolder) {
    add<LookAtCamera>(L"A");
    // A step to the parent folder, an absolute path, subfolders with either separator, the bare
    // parent and a drive prefix. Only a plain file name is accepted.
    const std::wstring refused[] = {L"../escape.txt", L"/tmp/abs.txt", L"sub\\file.txt",
                                    L"sub/file.txt",  L"..",           L"C:evil.txt"};
    for (const std::wstring& name : refused) {
        const std::wstring reply = run(L"CAM_saveCamera " + name);
        EXPECT_NE(reply.find(L"keine Cameras gespeichert"), std::wstring::npos)
            << std::string(name.begin(), name.end());
        EXPECT_EQ(reply.find(L"Cameras saved!"), std::wstring::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(m_scratch.host() + "/escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_home + "/escape.txt"));
    const std::string folder = userFile("");
    // No save has succeeded yet, so the folder may not exist. That is asked first because
    // is_empty() throws for a missing path.
    EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder)) << "nothing written";

    // A write that fails says so instead of counting.
    EXPECT_EQ(run(L"CAM_saveCamera ok.txt"), L"1 Cameras saved!");
    std::filesystem::create_directories(userFile("blocked.txt")); // a folder where the file should go
    const std::wstring reply = run(L"CAM_saveCamera blocked.txt");
    // rfind() with start position 0 can match only at the very beginning, so this checks for the
    // prefix.
    EXPECT_EQ(reply.rfind(L"Fehler: ", 0), 0u) << std::string(reply.begin(), reply.end());
    EXPECT_NE(reply.find(L"keine Cameras gespeichert"), std::wstring::npos);
}

TEST_F(CameraCommands, ArgumentCompletion) {
    add<LookAtCamera>(L"A");
    add<LookAtCamera>(L"B");
    add<LookAtCamera>(L"Ba");
    using Strings = std::vector<std::wstring>;
    // The first argument is the file name, which is not completed. Every camera is offered as the
    // next word after it.
    EXPECT_EQ(complete(L"CAM_saveCamera f.txt"),
              (Strings{L"CAM_saveCamera f.txt A", L"CAM_saveCamera f.txt B", L"CAM_saveCamera f.txt Ba"}));
    // From the second argument on, the last word is taken as the start of a camera name: B fits B
    // and Ba. The words before it are kept as typed.
    EXPECT_EQ(complete(L"CAM_saveCamera f.txt A B"),
              (Strings{L"CAM_saveCamera f.txt A B", L"CAM_saveCamera f.txt A Ba"}));
    // Without a file name there is no place for a camera name yet, so nothing is offered.
    EXPECT_EQ(complete(L"CAM_saveCamera"), Strings{});
    EXPECT_EQ(complete(L"CAM_setActiveCamera B"),
              (Strings{L"CAM_setActiveCamera B", L"CAM_setActiveCamera Ba"}));
    EXPECT_EQ(complete(L"CAM_setActiveCamera Ba"), (Strings{L"CAM_setActiveCamera Ba"}));
    // With no argument typed, every name fits.
    EXPECT_EQ(complete(L"CAM_getEyePosition"),
              (Strings{L"CAM_getEyePosition A", L"CAM_getEyePosition B", L"CAM_getEyePosition Ba"}));
    // The word being typed is a coordinate here, and CAM_turnPhysXOn below takes 0 or 1, so
    // neither gets camera names.
    EXPECT_EQ(complete(L"CAM_setEyePosition A 1"), Strings{});
    EXPECT_EQ(complete(L"CAM_turnPhysXOn"), Strings{});
    EXPECT_EQ(complete(L"CAM_getAll"), (Strings{L"CAM_getAllCameraNames"}))
        << "command names complete as usual";
}

TEST_F(CameraCommands, RegistryHoldsOneReferencePerCamera) {
    LookAtCamera* camera = new LookAtCamera(L"Held");
    m_manager.addCamera(camera);
    m_manager.addCamera(camera); // listed once
    // One reference from new and one from the registry. The second addCamera() must not add
    // another, or a single removal could not free the camera.
    EXPECT_EQ(camera->getRefCount(), 2u);
    EXPECT_EQ(m_manager.getCameras().size(), 1u);
    camera->release();
    EXPECT_EQ(camera->getRefCount(), 1u) << "the registry keeps it alive";
    EXPECT_EQ(run(L"CAM_getAllCameraNames"), L"Held\n");
}

TEST(CameraManagerInstance, OneProcessWideRegistryOnTheConsoleBus) {
    // Asked for first, so that the shared manager exists by the time the bus is used.
    CameraManager* manager = CameraManager::getInstance();
    EXPECT_EQ(manager, CameraManager::getInstance());
    // A line typed into the console reaches it through the bus.
    TypedConsoleCommand line(L"CAM_setActiveCamera Nobody");
    ConsoleCommandBus::getInstance().execute(line);
    EXPECT_EQ(line.m_reply, L"Camera nicht gefunden!");
    std::vector<std::wstring> candidates;
    ConsoleCommandBus::getInstance().complete(TypedConsoleCommand(L"CAM_se"), candidates);
    // CAM_se is the start of exactly two commands. The exact list also shows that neither is
    // offered twice.
    EXPECT_EQ(candidates, (std::vector<std::wstring>{L"CAM_setActiveCamera", L"CAM_setEyePosition"}));
}

} // namespace
