// The engine object's services, its start and its "E_" console commands.

#include "core/files/AppInfo.h"
#include "core/Logger.h"
#include "core/time/Measures.h"
#include "core/SplineManager.h"
#include "core/Utilities.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/input/Input.h"
#include "engine/input/InputState.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/sound/SoundInterface.h"
#include "engine/UserGlobals.h"
#include "graphics2d/TexInitParams.h"
#include "platform/win32/Window.h"

namespace Ostrel {

// The table is built on the first call and every caller shares it. The hooks have to be set before
// startServices, which calls the creating ones and stores null for each that is absent.
EngineServiceHooks& engineServiceHooks() {
    static EngineServiceHooks hooks;
    return hooks;
}

// parseCommandLine turns this off before it reads the options, so a command line without
// INSTANCING leaves it off.
bool& instancingSwitch() {
    static bool on = false;
    return on;
}

// Fetches or creates the services and puts the engine into its state before init. It has to run
// before parseCommandLine: that method uses m_appInfo, and the flags and the window title it sets
// would be overwritten here.
void OstrelEngine::startServices() {
    // The device services take the engine under construction and connect
    // to its signals from their own constructors.
    m_d3d = D3DInterface::getInstance();
    m_input = DirectInputInterface::getInstance();
    m_inputBindings = Inputmanager::getInstance();
    m_sound = SoundInterface::getInstance();
    EngineServiceHooks& hooks = engineServiceHooks();
    m_gui = hooks.guiSystem ? hooks.guiSystem() : nullptr;
    m_fonts = hooks.fontInterface ? hooks.fontInterface() : nullptr;

    m_objektManager = hooks.createObjektManager ? hooks.createObjektManager() : nullptr;
    m_sceneGraph = hooks.createSceneGraph ? hooks.createSceneGraph() : nullptr;
    m_renderManager = hooks.createRenderManager ? hooks.createRenderManager(-1, -1) : nullptr;
    m_splineManager = new SplineManager();

    m_appInfo = AppInfo::getInstance();
    m_measures = &MeasureManager::getInstance();
    m_cameras = hooks.cameraManager ? hooks.cameraManager() : nullptr;
    m_netGuard = &NetLibraryGuard::getInstance();

    m_active = true;
    // The console hears keys also while the game's keys are blocked.
    m_input->getInputState()->m_keyState.sigKeyTypedUnblocked.connect(this, &OstrelEngine::onConsoleKey);
    m_consoleLineLimit = 10;

    // Each name registered here is matched again by its text in handleCommand, so the two places
    // must change together.
    registerCommand(new ConsoleCommand(L"E_Exit", 1, L"E_Exit 1; um Anwendung zu beenden"));
    registerCommand(new ConsoleCommand(L"E_MaxConsoleHistory", 1,
                                       L"E_MaxConsoleHistory anz; um Länge der Consolenhistory zu setzen"));
    registerCommand(new ConsoleCommand(L"E_Debug", 1, L"E_Debug 0/1; um Debugeinstellungen zu aktivieren"));
    registerCommand(new ConsoleCommand(L"E_ShowOutputWindow", 1,
                                       L"E_ShowOutputWindow 0/1; um Ausgabefenster zu zeigen/verstecken"));
    registerCommand(new ConsoleCommand(
        L"E_SetErrorOutputPriority", 1,
        L"E_SetErrorOutputPriority 0 - 100; zum Fehlermeldungen filtern 0- viele 100 wenige"));
    registerCommand(new ConsoleCommand(
        L"E_SetWarningOutputPriority", 1,
        L"E_SetWarningOutputPriority 0 - 100; zum Warnmeldungen filtern 0- viele 100 wenige"));
    registerCommand(new ConsoleCommand(
        L"E_SetInfoOutputPriority", 1,
        L"E_SetInfoOutputPriority 0 - 100; zum Infomeldungen filtern 0- viele 100 wenige"));

    m_debug = m_showConsole = m_showConsoleFirst = m_consoleEnabled = false;
    m_exitCode = 0;
    m_runState = 0;
    m_initialised = false;
    m_userGlobals = nullptr;
    // Steps are in seconds: 600 frame ticks and updates, but only 40 renders, a second. The loop
    // checks updates and renders only inside a due frame tick, so neither can come more often than
    // m_frameStep allows.
    m_updateStep = m_frameStep = 1.0 / 600.0;
    m_renderStep = 1.0 / 40.0;

    m_mainWindow.setTitle(m_appInfo->getProductName(), true);
}

// The user globals go first, while the managers still exist. A manager made by a hook is given
// back through its matching delete hook, and the pointers are cleared, so a second call finds
// nothing left to delete.
void OstrelEngine::stopServices() {
    delete m_userGlobals;
    m_userGlobals = nullptr;
    EngineServiceHooks& hooks = engineServiceHooks();
    if (m_objektManager && hooks.deleteObjektManager)
        hooks.deleteObjektManager(m_objektManager);
    m_objektManager = nullptr;
    if (m_sceneGraph && hooks.deleteSceneGraph)
        hooks.deleteSceneGraph(m_sceneGraph);
    m_sceneGraph = nullptr;
    if (m_renderManager && hooks.deleteRenderManager)
        hooks.deleteRenderManager(m_renderManager);
    m_renderManager = nullptr;
    delete m_splineManager;
    m_splineManager = nullptr;
}

// Returns at once when the engine is already up, so run() can call it after an earlier successful
// start. After a failure m_initialised stays false and the next call goes through all the steps
// again, except for devices that did start.
bool OstrelEngine::init() {
    if (m_initialised)
        return true;
    if (m_showConsoleFirst)
        MyLogger_buff::getInstance().showConsole(m_showConsole);

    bool ok = true;
    m_params.sigBeforeInit(ok);
    // preInit sees the parameters before the device, input and sound are started with them. If it
    // fails, these are still tried, but the result stays false.
    if (m_userGlobals && ok)
        ok = m_userGlobals->preInit(m_params) && ok;

    if (m_params.m_tex)
        m_params.m_tex->apply();

    // Device, input and sound are each tried, whatever came before; after a
    // failed start only those that did not start are tried again.
    if (!m_deviceStarted)
        m_deviceStarted = m_d3d->init(&m_params.m_d3d);
    if (!m_inputStarted)
        m_inputStarted = m_input->init(&m_params.m_dinput);
    if (!m_soundStarted)
        m_soundStarted = m_sound->init(&m_params.m_sound);
    // One failure is enough to fail the whole start: with device and input up but no sound, ok is
    // false and the next call tries only the sound again.
    ok = ok && m_deviceStarted && m_inputStarted && m_soundStarted;

    // Fonts, box buffers and the scene graph link are set up only once the device runs, and before
    // postInit, which can therefore rely on them.
    if (ok) {
        EngineServiceHooks& hooks = engineServiceHooks();
        if (m_fonts && hooks.createAllFonts)
            hooks.createAllFonts(*m_fonts);
        if (m_objektManager && hooks.createBoxBuffers)
            hooks.createBoxBuffers(*m_objektManager);
        if (m_renderManager && hooks.setSceneGraph)
            hooks.setSceneGraph(*m_renderManager, m_sceneGraph);
    }
    if (m_userGlobals && ok)
        ok = m_userGlobals->postInit(m_params) && ok;
    // Sent after a failed start too, with ok telling the outcome, and before m_initialised is set.
    m_params.sigAfterInit(ok);
    // The activation slot was connected when the engine was built.
    if (ok)
        m_initialised = true;
    // Counterpart of the test at the top: showConsole is called once per start, either before the
    // devices or after them.
    if (!m_showConsoleFirst)
        MyLogger_buff::getInstance().showConsole(m_showConsole);
    if (HWND window = m_mainWindow.getHandle())
        ShowWindow(window, SW_SHOW);
    return ok;
}

// Picks the action by the command's name and leaves the outcome in the line's reply. A command
// with another name changes neither the engine nor the reply.
void OstrelEngine::handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) {
    if (command.isNamed(L"E_Exit")) {
        if (line.getArgInt(0) != 0) {
            // quit only stores the exit code and the run state; the loop ends when it next tests
            // that state. Before the loop runs, the state becomes -1 and run() returns -1.
            quit(0);
            line.m_reply.clear();
        } else {
            line.m_reply = L" still running!";
        }
    } else if (command.isNamed(L"E_MaxConsoleHistory")) {
        // Takes effect at once: going from 10 to 4 with 10 lines drops the six oldest. Values
        // below 2 are raised to 2 by the trim.
        m_consoleLineLimit = line.getArgInt(0);
        trimConsoleHistory();
        line.m_reply.clear();
    } else if (command.isNamed(L"E_Debug")) {
        m_debug = line.getArgBool(0);
        line.m_reply.clear();
    } else if (command.isNamed(L"E_ShowOutputWindow")) {
        const bool show = line.getArgBool(0);
        MyLogger_buff::getInstance().showConsole(show);
        if (show && m_mainWindow.getHandle())
            ShowWindow(m_mainWindow.getHandle(), SW_SHOW);
        line.m_reply.clear();
    } else if (command.isNamed(L"E_SetErrorOutputPriority")) {
        // The mask limits the new threshold to errors; the two commands below do the same for
        // warnings and for other messages.
        MyLogger_buff::getInstance().setPriority(line.getArgInt(0), LOG_MASK_ERROR);
        line.m_reply.clear();
    } else if (command.isNamed(L"E_SetWarningOutputPriority")) {
        MyLogger_buff::getInstance().setPriority(line.getArgInt(0), LOG_MASK_WARNING);
        line.m_reply.clear();
    } else if (command.isNamed(L"E_SetInfoOutputPriority")) {
        MyLogger_buff::getInstance().setPriority(line.getArgInt(0), LOG_MASK_MISC);
        line.m_reply.clear();
    }
}

} // namespace Ostrel
