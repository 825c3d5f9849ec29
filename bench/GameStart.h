#pragma once
// The engine of the game benchmarks, started as the program starts it: the
// offscreen driver and the dummy audio driver, the shipped archive of the
// build's run folder, the GUI and font services, the game's settings object,
// a 1024 x 768 window. The user data goes to a scratch folder that is also
// the working folder, so nothing of the player's own is read or written.

#include "core/files/File.h"
#include "core/Logger.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/display/D3DInterface.h"
#include "game/MyGlobals.h"
#include "graphics2d/Effect.h"
#include "graphics2d/TexInitParams.h"
#include "gui/GUISystem.h"
#include "gui/fonts/FontServices.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace benchsupport {

// False (with a line on stderr) when something does not start.
inline bool startGameEngine(UINT width = 1024, UINT height = 768) {
    using namespace Ostrel;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
    char scratch[] = "/tmp/ostrel_bench_XXXXXX";
    if (!mkdtemp(scratch) || chdir(scratch) != 0) {
        std::fprintf(stderr, "no scratch folder\n");
        return false;
    }
    setenv("XDG_DATA_HOME", scratch, 1);
    // Only warnings and errors: the log is not what is measured.
    MyLogger_buff::getInstance().setPriority(1000, LOG_MASK_MISC);
    if (!win32::initVideo()) {
        std::fprintf(stderr, "no video driver\n");
        return false;
    }
    auto* archive = new GOBFile(L"BASEGOB", win32::hostToWide(OSTREL_RUN_DIR "/vexar.gob"), 0);
    if (!archive->getHandle()) {
        std::fprintf(stderr, "no archive in %s (build the vexar_gob target)\n", OSTREL_RUN_DIR);
        return false;
    }
    GOBManager::instance()->addArchive(archive);
    GOBManager::instance()->buildDefaultOrder(0);

    engineServiceHooks().guiSystem = [] { return GUISystem::getInstance(); };
    installFontServices(engineServiceHooks());
    OstrelEngine* engine = OstrelEngine::getInstance();
    useCompiledEffectCache = false; // as the program: every effect from its source
    engine->setUserGlobals(new Solitaire::MyGlobals());
    D3DInitParams& d3d = engine->getParams().m_d3d;
    d3d.m_displayMode.Width = width;
    d3d.m_displayMode.Height = height;
    d3d.m_presentParams.Windowed = TRUE;
    d3d.m_window->setSize(int32_t(width), int32_t(height), false);
    // The scratch folder holds no configuration, so the program starts with
    // its start values: textures read at load stay suspended until first
    // used, and idle ones suspend again.
    engine->getParams().m_tex->m_suspendOnLoad = true;
    engine->getParams().m_tex->m_autoSuspend = true;
    if (!engine->init()) {
        std::fprintf(stderr, "the engine did not start\n");
        return false;
    }
    return true;
}

} // namespace benchsupport
