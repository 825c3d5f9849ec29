#pragma once
// The engine object: the singleton every engine service reaches through
// OstrelEngine::getInstance, with the phase, window, activation, console and
// texture-tick signals, the start parameters and the run, console and
// activation state.

#include "core/ConsoleCommand.h"
#include "core/Sigslot.h"
#include "engine/EngineParams.h"
#include "engine/MainWindow.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <vector>

namespace Ostrel {

class OstrelEngine : public ConsoleCommandReceiver {
public:
    // Creates the engine on the first call and destroys it at process exit.
    // While its constructor runs, the call answers the engine under
    // construction: services taken by the constructor connect to its signals
    // from their own constructors.
    static OstrelEngine* getInstance();
    // The engine when it exists (also while its constructor runs); never creates it.
    static OstrelEngine* existingInstance();

    bool isConsoleActive() const { return m_consoleOpen; }
    // The main loop is running (the window procedure emits sigWindowMessage only then).
    bool isRunning() const { return m_runState > 0; }
    // Slot of sigActivationChanged.
    void setActive(const bool& active) { m_active = active; }
    bool isActive() const { return m_active; }

    // 0 not running, 1 main loop running, -1 quit asked for before the loop began.
    int32_t getRunState() const { return m_runState; }
    void setRunState(int32_t state) { m_runState = state; }

    MainWindow* getMainWindow() { return &m_mainWindow; }
    EngineParams& getParams() { return m_params; }

    sigslot::signal1<const uint32_t&> sigExit;

private:
    // The window comes first: the start parameters keep its address.
    MainWindow m_mainWindow;

public:
    EngineParams m_params;
    sigslot::signal0 sigUpdatePhase;
    sigslot::signal0 sigBeforeUpdate;
    sigslot::signal0 sigAfterUpdate;
    sigslot::signal0 sigRenderPhase;
    sigslot::signal0 sigBeforeRender;
    sigslot::signal0 sigAfterRender;
    sigslot::signal0 sigFrameTick;
    // Window, message, wParam, lParam; slots may change all four.
    sigslot::signal4<HWND&, UINT&, WPARAM&, LPARAM&> sigWindowMessage;
    sigslot::signal1<const bool&> sigActivationChanged;

protected:
    bool m_debug = false;
    bool m_consoleOpen = false;
    bool m_consoleEnabled = false;

public:
    sigslot::signal1<const bool&> sigConsoleToggled;
    sigslot::signal1<TypedConsoleCommand*> sigConsoleLineChanged;
    sigslot::signal1<TypedConsoleCommand*> sigConsoleLineRemoved;
    sigslot::signal2<TypedConsoleCommand*, const int32_t&> sigConsoleLineAdded;
    // Emitted by the application once per second of summed frame time; the engine never emits it.
    sigslot::signal0 sigTextureTick;

protected:
    std::vector<TypedConsoleCommand*> m_consoleLines; // owned, oldest first
    TypedConsoleCommand* m_currentLine = nullptr;
    int32_t m_historyIndex = 0;
    int32_t m_exitCode = 0;
    int32_t m_runState = 0;
    int32_t m_consoleLineLimit = 10;
    bool m_active = true;

    OstrelEngine();
    ~OstrelEngine() override;
    OstrelEngine(const OstrelEngine&) = delete;
    OstrelEngine& operator=(const OstrelEngine&) = delete;

private:
    static void destroyAtExit();
};

} // namespace Ostrel
