#pragma once
// The whole game on the shipped data for a suite of game-level tests: the
// test clock, a scratch folder holding the suite's own profile file, the
// engine started headless, the shipped archive and the game object, made in
// that order and let go in reverse. A suite's own steps go in as hooks (what
// the engine starts with, what the game finds when it loads) or as its own
// lines after the start.

#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MainWindow.h"
#include "engine/sound/SoundGameSettings.h"
#include "game/MyGlobals.h"
#include "game/SolitaireGame2.h"
#include "graphics2d/Effect.h"
#include "gui/GUISystem.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/fonts/FontServices.h"
#include "platform/win32/Window.h"
#include "progress/Profil.h"
#include "tests/game/GameTestAccess.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace gametest {

// The engine reaches the GUI and the fonts through these hooks, set as the
// program sets them before the engine starts.
inline void installEngineServices() {
    Ostrel::engineServiceHooks().guiSystem = [] { return Ostrel::GUISystem::getInstance(); };
    Ostrel::installFontServices(Ostrel::engineServiceHooks());
}

// The engine on a windowed back buffer of width x height; beforeInit runs
// once the video is up, before the engine starts (a test display, say).
// Null, after a test failure, when it does not start at that size.
inline Ostrel::OstrelEngine* startEngineAt(UINT width, UINT height,
                                           const std::function<void()>& beforeInit = {}) {
    if (!win32::initVideo()) {
        ADD_FAILURE() << "no video";
        return nullptr;
    }
    if (beforeInit)
        beforeInit();
    Ostrel::OstrelEngine* engine = Ostrel::OstrelEngine::getInstance();
    Ostrel::D3DInitParams& d3d = engine->getParams().m_d3d;
    Ostrel::D3DInterface* device = Ostrel::D3DInterface::getInstance();
    // A device an earlier suite started is kept; only a mode change gives its
    // back buffer the size (its parameters alone would merely claim it).
    const bool running = device->getDevice() != nullptr;
    if (!running) {
        d3d.m_displayMode.Width = width;
        d3d.m_displayMode.Height = height;
        d3d.m_presentParams.Windowed = TRUE;
        d3d.m_window->setSize(int(width), int(height), false);
    }
    if (!engine->init()) {
        ADD_FAILURE() << "the engine did not start";
        return nullptr;
    }
    if (running) {
        device->buildDisplayModeList();
        D3DDISPLAYMODE mode{};
        mode.Width = width;
        mode.Height = height;
        mode.RefreshRate = 60;
        mode.Format = D3DFMT_X8R8G8B8;
        device->changeDisplayMode(mode, 0, false);
    }
    EXPECT_EQ(device->getWidth(), width);
    EXPECT_EQ(device->getHeight(), height);
    return device->getWidth() == width && device->getHeight() == height ? engine : nullptr;
}

// The engine as the program starts it, with the game's sound settings from
// the shipped archive (which must be open): the engine is one per process,
// and whichever suite starts it first, every later one finds the game's
// sound variables.
inline Ostrel::OstrelEngine* startEngineWithGameSound() {
    Ostrel::prepareGameSound(Ostrel::OstrelEngine::getInstance()->getParams());
    return testsupport::startEngine();
}

// Switches the running device to its mode of width x height; a test failure
// when it has none.
inline void switchToMode(UINT width, UINT height) {
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    for (const D3DDISPLAYMODE& mode : d3d->getDisplayModes())
        if (mode.Width == width && mode.Height == height) {
            d3d->changeDisplayMode(mode, 0, false);
            break;
        }
    ASSERT_EQ(d3d->getWidth(), width);
}

// When the game's settings object becomes the engine's settings hook.
enum class GameSettingsAt {
    never,
    // Before the engine starts, so its sound starts with the game's sound settings.
    engineStart,
    // With the engine up, before the game is made.
    gameStart,
};

// How a suite starts the game; the defaults are the common start.
struct GameStartOptions {
    // The scratch folder's tag.
    std::string scratch = "game";
    // Starts the engine; null when it does not.
    std::function<Ostrel::OstrelEngine*()> engine = [] { return testsupport::startEngine(); };
    // The user data folder (the profiles' home) is the scratch folder.
    bool userDataInScratch = false;
    // The game's settings object, which reads the archive: made before the
    // engine starts, it has the archive open before the engine too.
    GameSettingsAt settings = GameSettingsAt::never;
    // When set, the archive opens before the engine starts and this runs in
    // between: what the engine is to start with (the game's sound, say).
    std::function<void()> beforeEngine{};
    // Runs with the engine and the archive up, before the game is made.
    std::function<void()> beforeGame{};
    // Leaves the effect cache as the process has it; otherwise every effect
    // is built from its source, as the program builds them.
    bool leaveEffectCache = false;
};

// Made once per suite (SetUpTestSuite or the suite's first test); start
// through ASSERT_NO_FATAL_FAILURE, as a failed step leaves the game null.
template <class Game = Solitaire::SolitaireGame2> struct GameTestStart {
    testsupport::TestClock* clock = nullptr;
    testsupport::ScratchFolder* scratch = nullptr;
    testsupport::ShippedArchive* archive = nullptr;
    Solitaire::MyGlobals* globals = nullptr;
    Game* game = nullptr;

    void start(const GameStartOptions& how) {
        clock = new testsupport::TestClock(5'000'000);
        scratch = new testsupport::ScratchFolder(how.scratch);
        if (how.userDataInScratch)
            setenv("XDG_DATA_HOME", scratch->host().c_str(), 1);
        installEngineServices();
        // The archive first, so the engine starts with the game's sound
        // settings, whichever suite of the process starts it.
        const bool archiveFirst = true;
        if (archiveFirst) {
            ASSERT_NO_FATAL_FAILURE(openArchive());
            Ostrel::prepareGameSound(Ostrel::OstrelEngine::getInstance()->getParams());
            if (how.settings == GameSettingsAt::engineStart)
                giveSettings();
            if (how.beforeEngine) {
                ASSERT_NO_FATAL_FAILURE(how.beforeEngine());
            }
        }
        ASSERT_NE(how.engine(), nullptr);
        if (!archiveFirst) {
            ASSERT_NO_FATAL_FAILURE(openArchive());
        }
        // Whatever an earlier suite of this process left goes first.
        clearGameSingletons();
        if (how.settings == GameSettingsAt::gameStart)
            giveSettings();
        if (how.beforeGame) {
            ASSERT_NO_FATAL_FAILURE(how.beforeGame());
        }
        win32::resetMessageQueue();
        if (!how.leaveEffectCache)
            Ostrel::useCompiledEffectCache = false;
        // The game reads the profiles as it loads: this process's own file,
        // never one another test left in the shared working folder.
        profiles().setFilePath(profilePath());
        game = new Game();
    }

    // Lets go of the game and the settings object, then runs afterGame (what
    // the suite clears), then lets go of the archive, the scratch folder and
    // the clock.
    void stop(const std::function<void()>& afterGame = {}) {
        delete game;
        game = nullptr;
        if (globals) {
            Ostrel::OstrelEngine::getInstance()->setUserGlobals(nullptr);
            delete globals;
            globals = nullptr;
        }
        if (afterGame)
            afterGame();
        delete archive;
        archive = nullptr;
        delete scratch;
        scratch = nullptr;
        delete clock;
        clock = nullptr;
    }

    std::wstring profilePath() const { return scratch->name(L"profile.prf"); }

private:
    void giveSettings() {
        globals = new Solitaire::MyGlobals();
        Ostrel::OstrelEngine::getInstance()->setUserGlobals(globals);
    }
    void openArchive() {
        archive = new testsupport::ShippedArchive();
        ASSERT_TRUE(archive->ok());
    }
};

// The start of a suite whose every test makes its own game: a base of the
// fixture, so the test clock, the shipped archive and the scratch folder
// outlive everything the fixture holds (its game goes first).
class GameTestRun {
protected:
    explicit GameTestRun(const std::string& scratchTag) : scratch(scratchTag) {}

    // The engine as `started` gives it, the shipped archive found, the
    // profile file in the scratch folder, which is the working folder for
    // the test with workInScratch; an empty message queue, every effect
    // built from its source.
    void startRun(Ostrel::OstrelEngine* started, bool workInScratch) {
        engine = started;
        ASSERT_NE(engine, nullptr);
        // Whatever an earlier suite of this process left goes first.
        clearGameSingletons();
        ASSERT_TRUE(shipped.ok());
        if (workInScratch) {
            previousFolder = std::filesystem::current_path();
            std::filesystem::current_path(scratch.host());
            profiles().setFilePath(L"profile.prf");
        } else {
            // This test's own profile file, set before the game reads the profiles.
            profiles().setFilePath(scratch.name(L"profile.prf"));
        }
        win32::resetMessageQueue();
        Ostrel::useCompiledEffectCache = false;
    }
    // Back to the working folder the test started in, the message queue empty.
    void stopRun() {
        if (!previousFolder.empty())
            std::filesystem::current_path(previousFolder);
        win32::resetMessageQueue();
    }

    // One frame of the game as the main loop runs it, `ms` long.
    void runFrame(Solitaire::SolitaireGame2& game, uint32_t ms) {
        clock.advanceMs(ms);
        game.onTick();
        engine->getTimer()->update();
        game.update();
        game.render();
    }

    // The deal's flights: three seconds in longer steps (nothing looks at a
    // single frame), then until every card rests, at most nine seconds more.
    void settleCards(Solitaire::SolitaireGame2& game) {
        for (int i = 0; i < 50; ++i)
            runFrame(game, 60);
        for (int i = 0; i < 450 && !cardsAtRest(); ++i)
            runFrame(game, 20);
    }
    static bool cardsAtRest() {
        for (const Solitaire::Karte* card : cards().getCards())
            if (card->getPendingMask() != 0 || card->getPositionProgress() < 1.0f)
                return false;
        return true;
    }

    // A free game of the variant dealt from a fixed seed the way the player
    // starts one (the seed field, the start button), its cards come to rest.
    void dealFreeGame(Solitaire::SolitaireGame2& game, const wchar_t* gameName, const wchar_t* variant) {
        ASSERT_TRUE(catalogue().selectVariant(L"FREIESSPIEL", gameName, variant));
        Ostrel::GUIWindow* window = Ostrel::GUISystem::getInstance()->findWindow(L"FG_SEED");
        Ostrel::GUILabel* seed = dynamic_cast<Ostrel::GUILabel*>(window);
        if (auto* button = dynamic_cast<Ostrel::GUIButton*>(window))
            seed = button->getLabel();
        ASSERT_NE(seed, nullptr);
        seed->setText(L"4711");
        Ostrel::GUIWindow* start = Ostrel::GUISystem::getInstance()->findWindow(L"FG_StartButton");
        ASSERT_NE(start, nullptr);
        game.onButtonClicked(*start);
        Ostrel::GUIMenuN* menu = Ostrel::GUIMenuManagerN::getInstance()->findMenu(L"INGAMEMENU");
        ASSERT_TRUE(menu && menu->isActive());
        settleCards(game);
    }

    testsupport::TestClock clock{5'000'000};
    Ostrel::OstrelEngine* engine = nullptr;
    testsupport::ShippedArchive shipped;
    testsupport::ScratchFolder scratch;
    std::filesystem::path previousFolder;
};

} // namespace gametest
