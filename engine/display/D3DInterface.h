#pragma once
// The program's one Direct3D device: created from the start parameters, tested
// for loss and reset every pass, display modes listed and changed (with a
// confirmation countdown), and the "D3D_" console commands.

#include "core/ConsoleCommand.h"
#include "core/Sigslot.h"
#include "engine/EngineParams.h"
#include "platform/d3d9/d3d9.h"

#include <string>
#include <vector>

namespace Ostrel {

class MeshResource;
class AnimatedMeshResource;
class TextureManager;
class EffectManager;
class SpriteSet;

// Meshes and animated meshes found by name; nothing in this game adds any
// (the developers' viewer and the tests do). The pool holds one reference
// per entry until it is cleared, and carries its entries' meshes through
// device resets.
class NamedObjectPool : public sigslot::has_slots {
public:
    NamedObjectPool() = default;
    ~NamedObjectPool() override;
    NamedObjectPool(const NamedObjectPool&) = delete;
    NamedObjectPool& operator=(const NamedObjectPool&) = delete;

    // Adds an entry at the end of its list with a reference of the pool's own.
    void addMesh(MeshResource* mesh);
    void addAnimatedMesh(AnimatedMeshResource* mesh);
    // The first entry of exactly that name, or null; no reference is taken.
    MeshResource* findMesh(const std::wstring& name) const;
    AnimatedMeshResource* findAnimatedMesh(const std::wstring& name) const;

    // Releases every entry and empties both lists.
    void clear();

    void onBeforeReset();
    void onAfterReset();

    std::vector<MeshResource*> m_meshes;
    std::vector<AnimatedMeshResource*> m_animatedMeshes;
};

// The order of the display-mode list: width, height ascending, format code
// descending, refresh rate ascending.
bool compareDisplayModes(D3DDISPLAYMODE a, D3DDISPLAYMODE b);

class D3DInterface : public ConsoleCommandReceiver {
public:
    static D3DInterface* getInstance();

    // Instances besides the program's one are for tests.
    D3DInterface();
    ~D3DInterface() override;
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    bool createWindow();
    bool init(D3DInitParams* params);
    bool isInitialised() const { return m_initialised; }
    bool checkDevice();
    void resetDevice(const D3DPRESENT_PARAMETERS& pp);
    void flipCullMode();

    IDirect3DDevice9* getDevice() const { return m_device; }
    IDirect3DDevice9** getDeviceRef() { return &m_device; }
    D3DInitParams* getInitParams() const { return m_params; }
    D3DPRESENT_PARAMETERS* getPresentParams() { return m_params ? &m_params->m_presentParams : nullptr; }
    uint32_t getWidth() const { return m_params ? m_params->m_displayMode.Width : 0; }
    uint32_t getHeight() const { return m_params ? m_params->m_displayMode.Height : 0; }
    RECT* getScreenRect(RECT* out) const;
    // The services of the 2D graphics layer; null until that layer provides them.
    TextureManager* getTextureManager() const { return m_textureManager; }
    EffectManager* getEffectManager() const { return m_effectManager; }
    SpriteSet* getSprites() const { return m_sprites; }
    NamedObjectPool* getNamedObjectPool() const { return m_namedObjectPool; }

    void handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;

    // Display modes
    void buildDisplayModeList();
    bool isResolutionAllowed(const unsigned int& width, const unsigned int& height) const;
    const D3DDISPLAYMODE* findNearestMode(const D3DDISPLAYMODE* wanted);
    // The mode a start or a change uses: a window keeps the size asked for
    // when the size is allowed (lists, limits) and fits the work area, since
    // a window needs no display mode; otherwise the nearest listed mode.
    const D3DDISPLAYMODE* findModeFor(const D3DDISPLAYMODE* wanted, bool windowed);
    const std::vector<D3DDISPLAYMODE>& getDisplayModes() const { return m_displayModes; }
    int findDisplayModeIndex(const D3DDISPLAYMODE& mode) const;
    // "1024x768 32 bit", then the separator and the refresh rate ("75 Hz")
    // where the display reports one.
    std::wstring getDisplayModeText(const D3DDISPLAYMODE& mode, const std::wstring& separator) const;
    bool changeDisplayMode(const D3DDISPLAYMODE& wanted, int fullscreen, const bool& confirm);
    void updateModeConfirmation();
    void confirmDisplayMode(const bool& keep);
    void setAutoDegrade(const bool& autoDegrade, const bool& reapply);
    void onWindowMessage(HWND& hwnd, UINT& message, WPARAM& wParam, LPARAM& lParam);

    sigslot::signal0 sigBeforeReset;
    sigslot::signal0 sigAfterReset;
    sigslot::signal0 sigDeviceCreated;
    sigslot::signal1<const D3DDISPLAYMODE&> sigModeChanged;
    sigslot::signal2<const uint32_t&, const uint32_t&> sigBackBufferResized;
    sigslot::signal0 sigResolutionDegraded;
    sigslot::signal0 sigConfirmRequired;
    sigslot::signal1<const bool&> sigConfirmResult;
    sigslot::signal1<const float&> sigConfirmSecondsLeft;

private:
    void revertDisplayMode();
    void refreshWorkArea();

    std::vector<D3DDISPLAYMODE> m_displayModes;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    D3DInitParams* m_params = nullptr;
    TextureManager* m_textureManager = nullptr;
    EffectManager* m_effectManager = nullptr;
    SpriteSet* m_sprites = nullptr;
    NamedObjectPool* m_namedObjectPool = nullptr;
    bool m_initialised = false;
    int32_t m_workAreaWidth = 0;
    int32_t m_workAreaHeight = 0;
    bool m_modeChangeRunning = false;
    D3DDISPLAYMODE m_requestedMode;
    D3DDISPLAYMODE m_fallbackMode; // answered by findNearestMode when the list is empty
    D3DDISPLAYMODE m_windowMode;   // answered by findModeFor for a window of the asked size
};

} // namespace Ostrel
