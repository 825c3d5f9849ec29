// Display-mode changes from the options screen, run by the engine's own main
// loop on the test clock, with idle stretches between them: whole frames
// drawn long enough for textures no screen uses to be given back, and rests
// in which nothing is drawn. The confirmation is left to run out, answered,
// and a new change is asked for right after a revert, as a player does. Under
// the sanitizers a texture touched after it was given back fails the run.

#include "engine/OstrelEngine.h"
#include "engine/ScreenChanges.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MainWindow.h"
#include "game/SolitaireGame2.h"
#include "graphics2d/Texture.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUISlider.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "progress/story/StoryManager.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "tests/support/EngineDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Solitaire::SolitaireGame2;

// Runs steps at given times of the test clock from inside the main loop, and
// keeps whole frames coming while asked to.
struct ModeChangeScript : sigslot::has_slots {
    testsupport::TestClock* clock = nullptr;
    Ostrel::OstrelEngine* engine = nullptr;
    uint64_t start = 0;
    uint64_t endMs = 0;
    struct Step {
        uint64_t atMs;
        std::function<void()> run;
        bool done = false;
    };
    std::vector<Step> steps;
    // Whole frames between these times (a change on every update).
    std::vector<std::pair<uint64_t, uint64_t>> busy;

    uint64_t nowMs() const { return (clock->micros() - start) / 1000u; }
    void onUpdate() {
        const uint64_t now = nowMs();
        for (Step& s : steps)
            if (!s.done && now >= s.atMs) {
                s.done = true;
                s.run();
            }
        for (const auto& [from, to] : busy)
            if (now >= from && now < to)
                Ostrel::noteScreenChange();
        if (now >= endMs)
            engine->quit(0);
    }
};

class ModeChangeIdleTest : public ::testing::Test, protected gametest::GameTestRun {
protected:
    ModeChangeIdleTest() : GameTestRun("modechangeidle") {}
    static void SetUpTestSuite() { gametest::installEngineServices(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startRun(testsupport::startEngine(), true));
        engine->getTimer()->setPause(1, false);
        game = std::make_unique<SolitaireGame2>();
        ASSERT_TRUE(game->isLoaded());
        Solitaire::StoryManager::instance().clear();
        gametest::addActivePlayer(*game, L"Ruth");
        Ostrel::GUIMenuManagerN::getInstance()->activateMenu(L"HAUPTMENU", -1.0);
        script.clock = &clock;
        script.engine = engine;
        engine->sigUpdatePhase.connect(&script, &ModeChangeScript::onUpdate);
    }

    void TearDown() override {
        if (engine) {
            engine->sigUpdatePhase.disconnect(&script);
            engine->setResting(false);
            engine->setRunState(0);
        }
        Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
        if (d3d->getInitParams()->m_confirmPending)
            d3d->confirmDisplayMode(false);
        game.reset();
        stopRun();
        gametest::clearGameSingletons();
    }

    void runLoop(uint64_t ms) {
        script.start = clock.micros();
        script.endMs = ms;
        EXPECT_EQ(engine->run(), 0);
    }

    // The options screen's full-screen slider set to `on` and the screen
    // left by its back button, as a player leaves it.
    void chooseFullscreenAndLeave(bool on) {
        auto* menus = Ostrel::GUIMenuManagerN::getInstance();
        if (gametest::currentMenu() != L"OPTIONENMENU")
            menus->activateMenu(L"OPTIONENMENU", -1.0);
        auto* slider = dynamic_cast<Ostrel::GUISlider*>(gametest::gui().findWindow(L"FullscreenSlider"));
        ASSERT_NE(slider, nullptr);
        slider->setValue(on ? 1.0f : 0.0f);
        Ostrel::GUIWindow* back = gametest::gui().findWindow(L"O_Back");
        ASSERT_NE(back, nullptr);
        game->onButtonClicked(*back);
    }

    std::unique_ptr<SolitaireGame2> game;
    ModeChangeScript script;
};

// The player's path that once ended in a crash: full screen off, the
// question left to run out, full screen off again and back; and the same
// with the question answered. The idle stretches are long enough for every
// texture the confirmation hides to be given back (their idle time is five
// seconds), and shifted by a fraction from round to round so a texture's
// giving back falls before, at and after the change.
TEST_F(ModeChangeIdleTest, ModeChangesBetweenIdleStretchesTouchNoTextureGivenBack) {
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    const uint64_t resetsBefore = d3d->getDevice()->stats().resets;
    uint64_t t = 2'000;
    int changes = 0;
    script.steps.push_back({t, [&] { Ostrel::GUIMenuManagerN::getInstance()->activateMenu(L"OPTIONENMENU", -1.0); }});
    for (int round = 0; round < 6; ++round) {
        const uint64_t shift = uint64_t(round) * 370;
        const bool toFullscreen = round % 2 == 0;
        // Chosen and left: the new mode asks to be kept.
        t += 1'000;
        script.steps.push_back({t, [&, toFullscreen] {
                                    chooseFullscreenAndLeave(toFullscreen);
                                    ++changes;
                                }});
        // Whole frames through the question until it runs out and reverts.
        script.busy.push_back({t, t + 11'000 + shift});
        t += 11'000 + shift;
        // Right after the revert the same change again, then a short wait.
        script.steps.push_back({t, [&, toFullscreen] {
                                    chooseFullscreenAndLeave(toFullscreen);
                                    ++changes;
                                }});
        script.busy.push_back({t, t + 2'500});
        t += 2'500;
        // Answered: kept on odd rounds, declined on even ones.
        script.steps.push_back({t, [d3d, round] {
                                    if (d3d->getInitParams()->m_confirmPending)
                                        d3d->confirmDisplayMode(round % 2 == 1);
                                }});
        // A rest in which nothing is drawn, then whole frames long enough for
        // the textures of the screens left behind to be given back.
        t += 6'000;
        script.busy.push_back({t, t + 6'000 + shift});
        t += 6'000 + shift;
    }
    runLoop(t + 2'000);
    EXPECT_EQ(changes, 12);
    EXPECT_GE(d3d->getDevice()->stats().resets, resetsBefore + 12);
    EXPECT_FALSE(d3d->getInitParams()->m_confirmPending);
}

} // namespace
