#pragma once
// The process-wide registry of named cameras and the receiver of the "CAM_"
// console commands: make a camera active, list the cameras, set or ask a
// camera's eye position, save cameras to a file in the user data folder.

#include "core/ConsoleCommand.h"

#include <string>
#include <vector>

namespace Ostrel {

class Camera;

class CameraManager : public ConsoleCommandReceiver {
public:
    static CameraManager* getInstance();

    // Instances besides the program's one are for tests.
    CameraManager();
    ~CameraManager() override;

    // Registers a camera and takes one reference on it; a camera already listed is not added twice.
    void addCamera(Camera* camera);
    // Drops the registry's reference; the active camera is forgotten with it.
    void removeCamera(Camera* camera);
    // Exact, case-sensitive name.
    Camera* findCamera(const std::wstring& name) const;
    Camera* getActiveCamera() const { return m_activeCamera; }
    const std::vector<Camera*>& getCameras() const { return m_cameras; }

    void handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;
    void completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& candidates) override;

    // The folder CAM_saveCamera writes into and the file it would write for a
    // typed name; empty when the name is not a plain file name.
    static std::wstring saveFolder();
    static std::wstring savePath(const std::wstring& fileName);

private:
    void saveCameras(TypedConsoleCommand& line);

    std::vector<Camera*> m_cameras;
    Camera* m_activeCamera = nullptr;
};

} // namespace Ostrel
