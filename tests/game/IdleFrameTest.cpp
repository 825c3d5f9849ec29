// The game at rest, run by the engine's own main loop on the test clock:
// with nothing moving no frame is presented for a minute, the logic still
// steps, and a click, a blend or a particle brings frames back at once.

#include "cards/particles/PartikelManager.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MainWindow.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "platform/win32/Window.h"
#include "progress/story/StoryManager.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "tests/support/EngineDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Solitaire::SolitaireGame2;

// Counts what the main loop does with the game, second by second of the
// test clock, and lets a test act at a given time.
struct LoopWatch : sigslot::has_slots {
    testsupport::TestClock* clock = nullptr;
    Ostrel::OstrelEngine* engine = nullptr;
    uint64_t start = 0;
    uint64_t endMs = 0;
    int updates = 0;
    // Render steps that drew and presented, with the time they came at (ms).
    std::vector<uint64_t> presents;
    struct Action {
        uint64_t atMs;
        std::function<void()> run;
        bool done = false;
    };
    std::vector<Action> actions;

    uint64_t nowMs() const { return (clock->micros() - start) / 1000u; }
    void onUpdate() {
        ++updates;
        for (Action& a : actions)
            if (!a.done && nowMs() >= a.atMs) {
                a.done = true;
                a.run();
            }
        if (nowMs() >= endMs)
            engine->quit(0);
    }
    // Connected after the game: the device counts what the game presented.
    uint64_t devicePresents = 0;
    void onRender() {
        const uint64_t now = Ostrel::D3DInterface::getInstance()->getDevice()->stats().presents;
        if (now != devicePresents)
            presents.push_back(nowMs());
        devicePresents = now;
    }
    int presentsBetween(uint64_t fromMs, uint64_t toMs) const {
        int n = 0;
        for (uint64_t t : presents)
            n += t >= fromMs && t < toMs ? 1 : 0;
        return n;
    }
    // The first present at or after a time; ~0 when none came.
    uint64_t firstPresentFrom(uint64_t fromMs) const {
        for (uint64_t t : presents)
            if (t >= fromMs)
                return t;
        return ~uint64_t(0);
    }
};

class IdleFrameTest : public ::testing::Test, protected gametest::GameTestRun {
protected:
    IdleFrameTest() : GameTestRun("idleframe") {}
    static void SetUpTestSuite() { gametest::installEngineServices(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startRun(testsupport::startEngine(), true));
        engine->getTimer()->setPause(1, false);
        game = std::make_unique<SolitaireGame2>();
        ASSERT_TRUE(game->isLoaded());
        Solitaire::StoryManager::instance().clear();
        gametest::addActivePlayer(*game, L"Ruth");
        Ostrel::GUIMenuManagerN::getInstance()->activateMenu(L"HAUPTMENU", -1.0);
        watch.clock = &clock;
        watch.engine = engine;
        watch.devicePresents = Ostrel::D3DInterface::getInstance()->getDevice()->stats().presents;
        engine->sigUpdatePhase.connect(&watch, &LoopWatch::onUpdate);
        engine->sigRenderPhase.connect(&watch, &LoopWatch::onRender);
    }

    void TearDown() override {
        if (engine) {
            engine->sigUpdatePhase.disconnect(&watch);
            engine->sigRenderPhase.disconnect(&watch);
            engine->setResting(false);
            engine->setRunState(0);
        }
        game.reset();
        stopRun();
        gametest::clearGameSingletons();
    }

    // The main loop for `ms` of the test clock.
    void runLoop(uint64_t ms) {
        watch.start = clock.micros();
        watch.endMs = ms;
        EXPECT_EQ(engine->run(), 0);
    }

    HWND mainWindow() { return engine->getMainWindow()->getHandle(); }

    std::unique_ptr<SolitaireGame2> game;
    LoopWatch watch;
};

TEST_F(IdleFrameTest, NothingMovingPresentsNothingForAMinuteWhileTheLogicSteps) {
    // The main menu blends in during the first seconds, then stands still.
    runLoop(65'000);
    EXPECT_GT(watch.presentsBetween(0, 1'000), 0) << "the menu blending in is drawn";
    EXPECT_EQ(watch.presentsBetween(5'000, 65'000), 0);
    // Resting, the loop still steps the logic, at least every 100 ms.
    EXPECT_GE(watch.updates, 600);
    EXPECT_EQ(gametest::currentMenu(), L"HAUPTMENU");
}

TEST_F(IdleFrameTest, AClickABlendAndAParticleBringFramesBackAtOnce) {
    Ostrel::GUIWindow* panel = gametest::gui().findWindow(L"HM_Hauptmenue");
    ASSERT_NE(panel, nullptr);
    watch.actions.push_back({20'000, [this] {
                                 PostMessageW(mainWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
                                 PostMessageW(mainWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
                                 PostMessageW(mainWindow(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
                             }});
    // The main menu blends out, with no input.
    watch.actions.push_back({30'000, [panel] { panel->blendToAnimationGoal(L"AUS", 1.0, false); }});
    // A campaign building's puff, a second long, on the menus' particle layer.
    watch.actions.push_back({40'000, [] {
                                 ASSERT_NE(Solitaire::PartikelManager::instance().spawn(
                                               L"BUILDING_0_MUEHLE", D3DXVECTOR2(200.0f, 200.0f)),
                                           nullptr);
                             }});
    runLoop(50'000);
    EXPECT_EQ(watch.presentsBetween(5'000, 20'000), 0);
    for (uint64_t at : {20'000u, 30'000u, 40'000u}) {
        // The action ran in an update at most 100 ms after its time; the
        // frame comes in the render step of that same pass or the next.
        const uint64_t first = watch.firstPresentFrom(at);
        EXPECT_LE(first, at + 200) << "after the action at " << at << " ms";
        // Nothing moves long after it: the loop rests again.
        EXPECT_EQ(watch.presentsBetween(at + 8'000, at + 10'000), 0) << "after the action at " << at << " ms";
    }
    // While the particle flies the frames follow the render rate, no faster.
    const int flying = watch.presentsBetween(40'000, 40'500);
    EXPECT_GE(flying, 10);
    EXPECT_LE(flying, 31);
    // The frame that ends a rest is drawn once: the rest is not caught up
    // with by frames back to back.
    for (uint64_t at : {20'000u, 30'000u, 40'000u}) {
        const uint64_t first = watch.firstPresentFrom(at);
        EXPECT_EQ(watch.presentsBetween(first, first + 1), 1) << "after the action at " << at << " ms";
    }
}

} // namespace
