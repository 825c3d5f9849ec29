#pragma once
// The engine's start parameters: one record with the blocks of the device
// services, stored as "ENGINE_PARAMS" in the configuration file. Each block
// is read and written by its service.

#include "core/Sigslot.h"
#include "platform/audio/XACT.h"
#include "platform/d3d9/d3d9types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Ostrel {

class MainWindow;
class XMLNode;
struct TexInitParams; // the texture block, defined by the texture layer

// A width and height of the include and exclude lists.
struct ResolutionEntry {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ResolutionEntry&) const = default;
};

// The Direct3D block ("D3DINITPARAMS"), kept and changed by the device interface.
struct D3DInitParams {
    explicit D3DInitParams(MainWindow* window);

    // Read and write the "D3DINITPARAMS" element; both answer true.
    bool read(XMLNode& node);
    bool write(XMLNode& node);

    D3DDISPLAYMODE m_displayMode;
    D3DPRESENT_PARAMETERS m_presentParams;
    MainWindow* m_window;
    uint32_t m_minWidth = 0;
    uint32_t m_minHeight = 0;
    uint32_t m_maxWidth = 0xFFFFFFFF; // no limit
    uint32_t m_maxHeight = 0xFFFFFFFF;
    bool m_autoDegrade = false;
    bool m_reapplyOnChange = false;
    bool m_allowLargerThanDesktop = true;
    bool m_useIncludeList = false;
    bool m_useExcludeList = true;
    std::vector<ResolutionEntry> m_includeList;
    std::vector<ResolutionEntry> m_excludeList;
    std::vector<D3DFORMAT> m_searchFormats;
    std::vector<D3DFORMAT> m_stopAfterFormats;
    uint32_t m_confirmTimeout = 10000; // milliseconds
    bool m_confirmPending = false;
    uint32_t m_confirmStart = 0;
    D3DDISPLAYMODE m_savedDisplayMode;
    D3DPRESENT_PARAMETERS m_savedPresentParams;

    // The defaults of the present parameters (also what a fresh block holds).
    static D3DPRESENT_PARAMETERS defaultPresentParams();
    static std::vector<D3DFORMAT> defaultSearchFormats();
    static std::vector<D3DFORMAT> defaultStopAfterFormats();
};

// The input block ("DINPUTINITPARAMS"), used by the DirectInput interface.
struct DInputInitParams {
    explicit DInputInitParams(MainWindow* window);

    // Read and write the "DINPUTINITPARAMS" element (with the input layer).
    bool read(XMLNode& node);
    bool write(XMLNode& node);

    MainWindow* m_window;
    float m_mouseSensitivity = 1.0f;
    bool m_bufferedKeyboard = false;
    bool m_bufferedMouse = false;
    int32_t m_mousePollInterval = 20;    // ms, "MAX_POLL_RATE_MOUSE"
    int32_t m_keyboardPollInterval = 20; // ms, "MAX_POLL_RATE_KEYBOARD"
    int32_t m_keyRepeatDelay = 500;      // ms
    int32_t m_keyRepeatInterval = 200;   // ms
    int32_t m_swapMouse = -1;            // -1 system setting, 0 no, 1 yes
    bool m_mouseFromWindowMessages = false;
    bool m_reportDoubleClicks = true;
    bool m_hardwareCursor = false;
};

// The sound block ("SOUNDINITPARAMS"), used by the sound interface.
struct SoundInitParams {
    SoundInitParams() = default;

    // Read and write the "SOUNDINITPARAMS" element (with the sound interface).
    bool read(XMLNode& node);
    bool write(XMLNode& node);

    uint32_t creationFlags = 0;
    XACT_RUNTIME_PARAMETERS runtimeParameters{};
    bool init3D = true;
};

class EngineParams {
public:
    explicit EngineParams(MainWindow* window);
    ~EngineParams();
    EngineParams(const EngineParams&) = delete;
    EngineParams& operator=(const EngineParams&) = delete;

    // The "ENGINE_PARAMS" section, block by block (with the configuration file).
    bool read(XMLNode& node);
    bool write(XMLNode& node);

    sigslot::signal1<bool&> sigBeforeInit;
    sigslot::signal1<bool&> sigAfterInit;
    D3DInitParams m_d3d;
    SoundInitParams m_sound;
    DInputInitParams m_dinput;
    // The texture block; the texture layer creates it (the type is its own).
    std::shared_ptr<TexInitParams> m_tex;
    bool m_showVideo = true;
};

} // namespace Ostrel
