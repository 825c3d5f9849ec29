// The program entry: opens the main archive, reads the command line and the
// configuration, opens the window, plays the intro, starts the engine, runs
// the game and writes the configuration back.

#include "core/files/AppInfo.h"
#include "core/files/File.h"
#include "core/Logger.h"
#include "core/Utilities.h"
#include "engine/CommandLine.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/display/VideoPlayer.h"
#include "game/MyGlobals.h"
#include "game/SolitaireGame2.h"
#include "gui/fonts/FontServices.h"
#include "graphics2d/Effect.h"
#include "graphics2d/TexInitParams.h"
#include "gui/GUISystem.h"
#include "platform/win32/Window.h"
#include "render3d/camera/CameraManager.h"
#include "render3d/RenderServices.h"
#include "world/WorldServices.h"

#include <malloc.h>

using namespace Ostrel;

namespace {

std::wstring configPath() {
    return AppInfo::getInstance()->getUserDirectory() + L"\\config.cfg";
}

// What the program starts with when no configuration could be read.
void setStartValues(EngineParams& params) {
    params.m_d3d.m_displayMode.Width = 1024;
    params.m_d3d.m_displayMode.Height = 768;
    params.m_d3d.m_displayMode.RefreshRate = 75;
    params.m_d3d.m_presentParams.Windowed = FALSE;
    params.m_tex->m_suspendOnLoad = true;
    params.m_tex->m_autoSuspend = true;
}

// Settings the program fixes whatever the file said; they are also what the
// file holds after every run.
void fixSettings(EngineParams& params) {
    DInputInitParams& input = params.m_dinput;
    input.m_bufferedKeyboard = true;
    input.m_bufferedMouse = true;
    input.m_mousePollInterval = 10;
    input.m_keyboardPollInterval = 10;
    input.m_keyRepeatDelay = 500;
    input.m_keyRepeatInterval = 100;
    input.m_mouseFromWindowMessages = true;
    input.m_reportDoubleClicks = true;

    D3DInitParams& d3d = params.m_d3d;
    d3d.m_autoDegrade = true;
    d3d.m_reapplyOnChange = true;
    d3d.m_allowLargerThanDesktop = false;
    d3d.m_useIncludeList = true;
    d3d.m_includeList.clear();
    d3d.m_includeList = {{1024, 768}, {1280, 720}, {1680, 1050}, {1920, 1080}};

    params.m_tex->m_startTick = 0;
}

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int) {
    MyLogger_buff& logger = MyLogger_buff::getInstance();
    logger.log(100, LOG_KIND_PLAIN, std::wstring(), true);
    logger.setPriority(25, LOG_MASK_ERROR | LOG_MASK_WARNING | LOG_MASK_MISC);
    InstanceRegistry::getInstance();

    // Without a display there is nothing to play on: say so and stop, before
    // anything is read or written.
    if (!win32::initVideo()) {
        const std::string& why = win32::videoError();
        logError(L"The game cannot start: " + std::wstring(why.begin(), why.end()) + L".");
        return 1;
    }

    GOBManager* archives = GOBManager::instance();
    archives->addArchive(new GOBFile(L"BASEGOB", L"vexar.gob", 0));
    archives->buildDefaultOrder(0);
    logger.showConsole(false);

    engineServiceHooks().guiSystem = [] { return GUISystem::getInstance(); };
    engineServiceHooks().cameraManager = [] { return CameraManager::getInstance(); };
    installFontServices(engineServiceHooks());
    installRenderServices(engineServiceHooks());
    installWorldServices(engineServiceHooks());
    OstrelEngine* engine = OstrelEngine::getInstance();
    // The game compiles every effect from its source.
    useCompiledEffectCache = false;
    engine->parseCommandLine(commandLine);

    AppInfo* info = AppInfo::getInstance();
    info->setUserDirectoryMode(AppInfo::APPLICATION_DATA);
    info->createUserDirectory();

    auto* globals = new Solitaire::MyGlobals();
    engine->setUserGlobals(globals);
    globals->setGodCount(4);
    engine->getMainWindow()->setInstance(instance);

    EngineParams& params = engine->getParams();
    if (!engine->loadConfig(configPath()))
        setStartValues(params);
    fixSettings(params);

    // The first splash picture is read beside the window's making.
    engine->prepareFirstSplash(Solitaire::SolitaireGame2::kBrandingFolder,
                               Solitaire::SolitaireGame2::kBrandingFadeInMs);
    D3DInterface::getInstance()->createWindow();
    engine->finishFirstSplashReading();

    // The display going away ends the program where it stands; it keeps what
    // a close keeps. The game counts once it is built (while it loads there
    // is nothing of it to keep).
    static Solitaire::SolitaireGame2* running = nullptr;
    win32::setDisplayLostHandler([] {
        logError(L"The connection to the display was lost: the game saves and ends.");
        if (running)
            running->saveOnClose();
        OstrelEngine::getInstance()->saveConfig(configPath());
        MyLogger_buff::getInstance().log(100, LOG_KIND_PLAIN, L"Saved after the display was lost.\n");
    });

    int32_t exitCode = 0;
    bool quit = false;
    {
        VideoPlayer video(L"intro.wmv");
        quit = video.play().quitRequested;
    }
    // The first picture stands on the window before the display device and
    // the rest of the start-up are made.
    if (!quit)
        engine->showFirstSplashEarly(Solitaire::SolitaireGame2::kBrandingFolder,
                                     Solitaire::SolitaireGame2::kBrandingFadeInMs);
    if (quit) {
        exitCode = -1;
    } else if (!engine->init()) {
        exitCode = -1;
    } else {
        DirectInputInterface::getInstance()->centerMouse();
        Solitaire::SolitaireGame2 game;
        running = &game;
        exitCode = engine->run();
        running = nullptr;
    }
    engine->saveConfig(configPath());
    // Saved: from here a lost display only ends the program.
    win32::setDisplayLostHandler({});
    return exitCode;
}

int main(int argc, char** argv) {
    // Large blocks (pictures, sounds, the renderer's buffers and textures)
    // get pages of their own, which go back to the system when freed. Left
    // to itself the allocator raises this limit to the size of the first
    // large block freed (the splash pictures, 4 MiB), and the large blocks
    // after it are carved out of the heap, where the space they leave stays
    // resident: about 4 MiB more in a dealt game.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // The software renderer takes and frees a few MiB of small blocks every
    // frame. The heap keeps that much free at its end instead of giving it
    // back and asking for it again frame after frame (hundreds of system
    // calls a second, each page cleared anew).
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
    const std::string line = joinArguments(argc, argv);
    return WinMain(GetModuleHandleW(nullptr), nullptr, line.c_str(), 10);
}
