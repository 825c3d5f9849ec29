/*
 * Keeps a reference-counted list of cameras, at most one of them active, and lets the console
 * list, activate, place and save them. The constructor registers the commands, handleCommand
 * matches them by name and puts its answer into the command line's reply, and completeArguments
 * offers camera names for the same commands. The list holds one reference per camera; the active
 * camera is a plain pointer that relies on that reference, so removal has to clear it. Saving
 * collects the chosen cameras in one XML tree and writes it to the user folder.
 */
#include "render3d/camera/CameraManager.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/files/AppInfo.h"
#include "render3d/camera/Camera.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace Ostrel {
namespace {

const wchar_t* const kNotFound = L"Camera nicht gefunden!";

// Numbers as a default wide stream writes them: six significant digits.
std::wstring streamed(float value) {
    std::wostringstream out;
    // The classic locale keeps the decimal point a dot whatever the global locale is: 1.5 gives
    // 1.5, and 1234567 gives 1.23457e+06.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

bool startsWith(const std::wstring& text, const std::wstring& prefix) {
    // Case matters. An empty prefix matches every text, and a text shorter than the prefix does
    // not match.
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

CameraManager* CameraManager::getInstance() {
    static CameraManager instance;
    return &instance;
}

CameraManager::CameraManager() {
    // The names must stay equal to those tested in handleCommand and completeArguments, since the
    // commands are told apart by name alone.
    registerCommand(new ConsoleCommand(L"CAM_setActiveCamera", 1,
                                       L"CAM_setActiveCamera Cameraname; macht Camera aktiv!"));
    registerCommand(
        new ConsoleCommand(L"CAM_getAllCameraNames", 0,
                           L"CAM_getAllCameraNames; gibt eine List der erstellten Cameras zurück!"));
    registerCommand(new ConsoleCommand(
        L"CAM_setEyePosition", 4,
        L"CAM_setEyePosition Cameraname x y z; setzt die Camera auf die angegebene Position"));
    registerCommand(new ConsoleCommand(
        L"CAM_getEyePosition", 1, L"CAM_getEyePosition Cameraname; gibt die Position der Camera zurück"));
    registerCommand(new ConsoleCommand(
        L"CAM_turnPhysXOn", 1,
        L"CAM_turnPhysXOn 0/1; soll aktuelle Camera PhysX zu Kollisionsberechnung nutzen"));
    registerCommand(
        new ConsoleCommand(L"CAM_saveCamera", 1, L"CAM_saveCamera filename [name] ; Cameras speichern"));
}

CameraManager::~CameraManager() {
    for (Camera*& camera : m_cameras) {
        if (camera)
            camera->release();
        camera = nullptr;
    }
    m_cameras.clear();
}

void CameraManager::addCamera(Camera* camera) {
    // Null and repeated cameras are ignored, so each camera in the list accounts for exactly one
    // reference, which removeCamera or the destructor gives back.
    if (!camera || std::find(m_cameras.begin(), m_cameras.end(), camera) != m_cameras.end())
        return;
    camera->addRef();
    m_cameras.push_back(camera);
}

void CameraManager::removeCamera(Camera* camera) {
    const auto it = std::find(m_cameras.begin(), m_cameras.end(), camera);
    // A camera that is not in the list holds no reference from here, so nothing may be released
    // for it.
    if (it == m_cameras.end())
        return;
    m_cameras.erase(it);
    if (m_activeCamera == camera)
        m_activeCamera = nullptr;
    // Comes last because it may drop the final reference; by then neither the list nor
    // m_activeCamera points at the camera.
    camera->release();
}

// Names need not be unique: the camera added first wins, and a later one with the same name is not
// reached by name.
Camera* CameraManager::findCamera(const std::wstring& name) const {
    for (Camera* camera : m_cameras) {
        if (camera && camera->getName() == name)
            return camera;
    }
    return nullptr;
}

void CameraManager::handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) {
    if (command.isNamed(L"CAM_setActiveCamera")) {
        if (Camera* camera = findCamera(line.getArg(0))) {
            m_activeCamera = camera;
            line.m_reply = L"Camera ist Aktiv!";
        } else {
            line.m_reply = kNotFound;
        }
    } else if (command.isNamed(L"CAM_getAllCameraNames")) {
        // One name per line, each with a line break after it; without cameras the reply is empty.
        std::wstring names;
        for (const Camera* camera : m_cameras) {
            if (camera)
                names += camera->getName() + L"\n";
        }
        line.m_reply = names;
    } else if (command.isNamed(L"CAM_setEyePosition")) {
        Camera* camera = findCamera(line.getArg(0));
        if (!camera) {
            line.m_reply = kNotFound;
            return;
        }
        const float x = line.getArgFloat(1), y = line.getArgFloat(2), z = line.getArgFloat(3);
        camera->setEyePosition(D3DXVECTOR3(x, y, z));
        // Repeats the parsed numbers as they were passed on, not a position read back from the
        // camera.
        line.m_reply =
            L"Camera auf Position " + streamed(x) + L" " + streamed(y) + L" " + streamed(z) + L" gesetzt!";
    } else if (command.isNamed(L"CAM_getEyePosition")) {
        const Camera* camera = findCamera(line.getArg(0));
        if (!camera) {
            line.m_reply = kNotFound;
            return;
        }
        D3DXVECTOR3 eye;
        camera->getEyePosition(eye);
        line.m_reply =
            L"Camera auf Position " + streamed(eye.x) + L" " + streamed(eye.y) + L" " + streamed(eye.z);
    } else if (command.isNamed(L"CAM_saveCamera")) {
        saveCameras(line);
    }
    // CAM_turnPhysXOn is accepted and does nothing: no collision system backs it.
}

std::wstring CameraManager::saveFolder() {
    return AppInfo::getInstance()->getUserDirectory();
}

// Returns the full path, or an empty string as the sign of refusal, which saveCameras tests for.
// The name cams.xml is joined to the folder, while ..\cams.xml fails on its backslash.
std::wstring CameraManager::savePath(const std::wstring& fileName) {
    // Console text names a file in the user data folder, never a path elsewhere.
    if (fileName.empty() || fileName == L"." || fileName == L"..")
        return std::wstring();
    for (const wchar_t c : fileName) {
        if (c == L'\\' || c == L'/' || c == L':' || c < 0x20)
            return std::wstring();
    }
    const std::wstring folder = saveFolder();
    // Without this test the result would start with a backslash and point at the root of the
    // current drive.
    if (folder.empty())
        return std::wstring();
    return folder + L"\\" + fileName;
}

void CameraManager::saveCameras(TypedConsoleCommand& line) {
    const std::wstring fileName = line.getArg(0);
    const std::wstring path = savePath(fileName);
    if (path.empty()) {
        logWarning(L"CAM_saveCamera: \"" + fileName + L"\" is not a plain file name; nothing saved.");
        line.m_reply = L"Ungültiger Dateiname \"" + fileName +
                       L"\": nur ein Dateiname im Benutzerordner, keine Cameras gespeichert!";
        return;
    }

    XMLNode root(L"CAMERAS");
    uint32_t count = 0;
    const std::vector<std::wstring>& args = line.getArgs();
    for (Camera* camera : m_cameras) {
        if (!camera)
            continue;
        // The first argument is the file name. Given alone it selects every camera; with Cam1 and
        // Cam2 after it, cameras of those names are saved. Names that match no camera are passed
        // over, and the count in the reply shows how many were written.
        const bool selected =
            args.size() == 1 || std::find(args.begin(), args.end(), camera->getName()) != args.end();
        if (!selected)
            continue;
        XMLNode* child = new XMLNode(L"CAMERA");
        camera->save(*child);
        // The tree takes the child from here; nothing in this method deletes it.
        root.addChild(child);
        ++count;
    }

    // The folder has to exist before the file can be written into it. With no camera selected, a
    // file with an empty CAMERAS root is still written.
    AppInfo::getInstance()->createUserDirectory();
    if (!root.save(path, true)) {
        logError(L"CAM_saveCamera: " + path + L" could not be written.");
        line.m_reply = L"Fehler: " + path + L" konnte nicht geschrieben werden, keine Cameras gespeichert!";
        return;
    }
    line.m_reply = std::to_wstring(count) + L" Cameras saved!";
}

void CameraManager::completeArguments(const TypedConsoleCommand& line,
                                      std::vector<std::wstring>& candidates) {
    const std::vector<std::wstring>& args = line.getArgs();
    if (line.isNamed(L"CAM_setActiveCamera") || line.isNamed(L"CAM_getEyePosition") ||
        line.isNamed(L"CAM_setEyePosition")) {
        // These commands take a camera name only as their first argument, so a second one ends the
        // suggestions. With no argument yet, the prefix is empty and every camera is offered.
        if (args.size() >= 2)
            return;
        const std::wstring prefix = args.empty() ? std::wstring() : args[0];
        for (const Camera* camera : m_cameras) {
            if (camera && startsWith(camera->getName(), prefix))
                candidates.push_back(camera->getName());
        }
    } else if (line.isNamed(L"CAM_saveCamera")) {
        // The first argument is a file name, for which there is nothing to suggest.
        if (args.empty())
            return;
        if (args.size() == 1) {
            // The file name stands alone, so every camera is offered as the next argument, with
            // the file name repeated in front.
            for (const Camera* camera : m_cameras) {
                if (camera)
                    candidates.push_back(args[0] + L" " + camera->getName());
            }
            return;
        }
        // Keeps all finished arguments and completes just the last one: cams.xml A Ma with a
        // camera Main gives cams.xml A Main.
        std::wstring head;
        for (size_t i = 0; i + 1 < args.size(); ++i)
            head += args[i] + L" ";
        for (const Camera* camera : m_cameras) {
            if (camera && startsWith(camera->getName(), args.back()))
                candidates.push_back(head + camera->getName());
        }
    }
}

} // namespace Ostrel
