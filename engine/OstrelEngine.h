#pragma once
// The engine object: the singleton every engine service reaches through
// OstrelEngine::getInstance, with the phase, window, activation, console and
// texture-tick signals, the start parameters and the run, console and
// activation state.

#include "core/ConsoleCommand.h"
#include "core/text/LanguageManager.h"
#include "core/time/PerfTimer.h"
#include "core/Sigslot.h"
#include "engine/EngineParams.h"
#include "engine/display/MainWindow.h"
#include "platform/win32/Win32Types.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

struct MSG;

namespace Ostrel {

class AppInfo;
class CameraManager;
class D3DInterface;
class D3DXFontInterface;
class DirectInputInterface;
class GUISystem;
class Inputmanager;
class KeyState;
class MeasureManager;
class NetLibraryGuard;
class ObjektManager;
class RenderManager;
class SceneGraph;
class SoundInterface;
class SplineManager;
class UserGlobals;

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
    bool m_resting = false;
    bool m_restingBetweenSteps = false;
    uint32_t m_restingStride = 1;
    uint64_t m_messageCount = 0;
    uint64_t m_pointerMessageCount = 0;

    OstrelEngine();
    ~OstrelEngine() override;
    OstrelEngine(const OstrelEngine&) = delete;
    OstrelEngine& operator=(const OstrelEngine&) = delete;

private:
    static void destroyAtExit();

    // The engine frame: services, start, main loop, command line,
    // configuration, console and splash (OstrelEngine*.cpp).
public:
    AppInfo* getAppInfo() const { return m_appInfo; }
    D3DInterface* getD3DInterface() const { return m_d3d; }
    DirectInputInterface* getDirectInput() const { return m_input; }
    SoundInterface* getSoundInterface() const { return m_sound; }
    GUISystem* getGUISystem() const { return m_gui; }
    D3DXFontInterface* getFontInterface() const { return m_fonts; }
    ObjektManager* getObjektManager() const { return m_objektManager; }
    SceneGraph* getSceneGraph() const { return m_sceneGraph; }
    RenderManager* getRenderManager() const { return m_renderManager; }
    SplineManager* getSplineManager() const { return m_splineManager; }
    CameraManager* getCameraManager() const { return m_cameras; }
    PerfTimer* getTimer() { return &m_timer; }
    LanguageManager* getLanguageManager() { return &m_languages; }
    UserGlobals* getUserGlobals() const { return m_userGlobals; }
    // The engine owns the hook from now on; one installed before is not deleted.
    void setUserGlobals(UserGlobals* hook) { m_userGlobals = hook; }

    // Starts the devices and services once; true at once when already started.
    bool init();
    bool isInitialised() const { return m_initialised; }

    // The main loop; returns the exit code (-1 when the start fails or a quit
    // came before the loop).
    int32_t run();
    void quit(const int32_t& code);
    // The one message pump of the program (main loop, splash, intro video,
    // loading): takes the thread's waiting messages, translates and
    // dispatches them. Each message is shown to `take` first; when it answers
    // false the pump stops after that message. The quit message stops it too:
    // the engine quits with the message's code and the result is false.
    bool pumpMessages(const std::function<bool(const MSG&)>& take = {});
    // Steps per second; a rate that is not above 0 is refused.
    void setUpdateRate(const double& rate);
    void setRenderRate(const double& rate);
    // The idle rule: the render handler says whether it drew. While the
    // screen does not change it draws nothing, and the loop then waits for
    // the next message (at most its longest sleep) instead of ticking.
    void setResting(bool resting) { m_resting = resting; }
    bool isResting() const { return m_resting; }
    // Between the two: the render handler drew only the screen's own small
    // motion (a part of the screen, no input). The loop then waits for the
    // next message or its next update or render step, whichever comes
    // first, instead of ticking at the frame step in between.
    void setRestingBetweenSteps(bool resting) { m_restingBetweenSteps = resting; }
    bool isRestingBetweenSteps() const { return m_restingBetweenSteps; }
    // With it, the motion may be wanted at a fraction of the rates: with a
    // stride of n the loop sleeps through n - 1 steps and runs the next, in
    // one pass, as one step over the time of all n. A message brings the
    // stride back to 1, every step.
    void setRestingStride(uint32_t steps) { m_restingStride = std::max(steps, 1u); }
    uint32_t getRestingStride() const { return m_restingStride; }
    // Messages the pump has taken so far: every input or window event may
    // change what the screen should show.
    uint64_t getMessageCount() const { return m_messageCount; }
    // Those of them that moved the pointer inside the window or pressed or
    // let go of a mouse button there.
    uint64_t getPointerMessageCount() const { return m_pointerMessageCount; }
    double getUpdateStep() const { return m_updateStep; }
    double getRenderStep() const { return m_renderStep; }
    double getFrameStep() const { return m_frameStep; }
    int32_t getExitCode() const { return m_exitCode; }
    bool isDebug() const { return m_debug; }

    // The 8-bit command line; false without doing anything once started.
    bool parseCommandLine(const char* line);
    bool loadConfig(std::wstring path);
    bool saveConfig(std::wstring path);
    // Writes the configuration to the file loadConfig was last given; false
    // when none was.
    bool saveConfig();

    // The in-game console.
    bool isConsoleEnabled() const { return m_consoleEnabled; }
    void onConsoleKey(KeyState& keys, const unsigned char& key);
    void insertConsoleText(const std::wstring& text);
    TypedConsoleCommand* addConsoleLine(const int& position);
    void trimConsoleHistory();
    const std::vector<TypedConsoleCommand*>& getConsoleLines() const { return m_consoleLines; }
    TypedConsoleCommand* getCurrentConsoleLine() const { return m_currentLine; }
    int32_t getConsoleLineLimit() const { return m_consoleLineLimit; }
    int32_t getHistoryIndex() const { return m_historyIndex; }

    // The images of the folder in name order, each for the display time.
    // Start-up work handed to afterFirstFrame runs once the first picture is
    // on the screen.
    void showSplashImages(const std::wstring& folder, const unsigned int& displayMs,
                          const unsigned int& fadeInMs, const unsigned int& fadeOutMs);
    // Start-up work the first frame need not wait for: it runs, in the order
    // given, right after the first splash picture is presented, or when
    // runStartWork is called, whichever comes first.
    void afterFirstFrame(std::function<void()> work);
    void runStartWork();
    // Puts the folder's first splash picture on the window at once, before
    // the device exists, where the window system shows pixels without it
    // (X11); showSplashImages then counts the time it has stood. A picture
    // that fades in starts black, so there is nothing to show early.
    bool showFirstSplashEarly(const std::wstring& folder, unsigned int fadeInMs);
    // Reads and decodes that picture on a thread of its own while the window
    // is made; showFirstSplashEarly takes it from there. From this call until
    // finishFirstSplashReading nothing else may read files.
    void prepareFirstSplash(const std::wstring& folder, unsigned int fadeInMs);
    void finishFirstSplashReading();
    struct PreparedSplash;

    void handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;

private:
    void startServices();
    void stopServices();

    D3DInterface* m_d3d = nullptr;
    DirectInputInterface* m_input = nullptr;
    Inputmanager* m_inputBindings = nullptr;
    SoundInterface* m_sound = nullptr;
    PerfTimer m_timer;
    LanguageManager m_languages;
    GUISystem* m_gui = nullptr;
    D3DXFontInterface* m_fonts = nullptr;
    ObjektManager* m_objektManager = nullptr;
    SceneGraph* m_sceneGraph = nullptr;
    RenderManager* m_renderManager = nullptr;
    SplineManager* m_splineManager = nullptr;
    std::vector<std::function<void()>> m_startWork;
    std::future<std::shared_ptr<PreparedSplash>> m_preparingSplash;
    std::shared_ptr<PreparedSplash> m_preparedSplash;
    std::wstring m_earlySplashName; // the picture showFirstSplashEarly put up
    std::wstring m_configPath;      // the file loadConfig was given
    uint32_t m_earlySplashTick = 0;
    AppInfo* m_appInfo = nullptr;
    MeasureManager* m_measures = nullptr;
    CameraManager* m_cameras = nullptr;
    NetLibraryGuard* m_netGuard = nullptr;
    UserGlobals* m_userGlobals = nullptr;
    bool m_initialised = false;
    bool m_deviceStarted = false;
    bool m_inputStarted = false;
    bool m_soundStarted = false;
    double m_updateStep = 1.0 / 600.0;
    double m_renderStep = 1.0 / 40.0;
    double m_frameStep = 1.0 / 600.0;
    bool m_showConsole = false;
    bool m_showConsoleFirst = false;
};

} // namespace Ostrel
