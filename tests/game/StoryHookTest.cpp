// Story scenes in the running game object, on the shipped data and the test
// clock: the opening scene before a new player's first campaign visit,
// clicks and timers stepping a scene, every way out of a scene running its
// commands once and giving the screen music back, scenes that hand over to
// a mini-game and the next chapter that follows, and damaged mini-game
// commands that unlock nothing.

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/OstrelEngineServices.h"
#include "engine/sound/SoundGameSettings.h"
#include "engine/sound/SoundInterface.h"
#include "engine/sound/SoundVariables.h"
#include "game/GameMusic.h"
#include "game/SolitaireGame2.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "graphics2d/Effect.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/fonts/FontServices.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "minigames/ClickInReihenfolge.h"
#include "minigames/MinispielManager.h"
#include "tests/support/XmlText.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "progress/Achivement.h"
#include "progress/Profil.h"
#include "progress/SolTutorialManager.h"
#include "progress/story/StoryManager.h"
#include "progress/story/StoryPart.h"
#include "tests/gui/GUITestUtil.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A mini-game entry of the kind the shipped data start after chapter 0.
Ostrel::XMLNode storyMinigameEntry() {
    return testsupport::parse(L"<MINISPIEL TYPE=\"CLICKON\" NAME=\"MINIGAME_0\"/>");
}

using gametest::gui;
using gametest::menus;
using gametest::profiles;
using gametest::currentMenu;

using namespace Ostrel;
using Solitaire::GameMusic;
using Solitaire::ClickInReihenfolge;
using Solitaire::Minispiel;
using Solitaire::MinispielManager;
using Solitaire::Profil;
using Solitaire::ProfilManager;
using Solitaire::SolitaireGame2;
using Solitaire::StoryManager;

using gametest::narrow;

float soundVariable(const wchar_t* name) {
    GlobalSoundVariable* v = OstrelEngine::getInstance()->getSoundInterface()->findGlobalVariable(name);
    return v ? v->getValue() : -1.0f;
}

bool windowShown(const wchar_t* name) {
    GUIWindow* w = gui().findWindow(name);
    return w && w->getOptions().m_visible;
}

// A scene of our own: a click step that starts the story music in place of
// the screen music, then a timed step; a skip element in the top right
// corner; a post unlock and an achievement raised at the end.
const wchar_t* const kTestStory =
    L"<STORY>"
    L"<STORY_PART NAME=\"TEST_SZENE\" SKIP_PART=\"Skip\">"
    L"<PART_PART NAME=\"Bild\" MUSIK=\"STORY_MUSIK\"><POSITION L=\"0\" T=\"0\" R=\"1\" B=\"1\"/>"
    L"<COLOR COLOR=\"ffffffff\"/></PART_PART>"
    L"<PART_PART NAME=\"Skip\"><POSITION L=\"0.8\" T=\"0\" R=\"1\" B=\"0.2\"/><COLOR COLOR=\"ffffffff\"/></PART_PART>"
    L"<SWITCH SWITCH_AT=\"2\">"
    L"<SWITCH_PARM PART_PART_NAME=\"Bild\" USE_DRAW_RECT=\"0\" USE_COLOR=\"0\" STOP_STD_MUSIK=\"1\" START_MUSIK=\"1\"/>"
    L"<SWITCH_PARM PART_PART_NAME=\"Skip\" USE_DRAW_RECT=\"0\" USE_COLOR=\"0\"/>"
    L"</SWITCH>"
    L"<SWITCH SWITCH_AT=\"1\" TIMER=\"0.5\"/>"
    L"<UNLOCK_POST>\"|TEST_POST|\"</UNLOCK_POST>"
    L"<START_END_PARAM><ACHIVEMENT ACHIVEMENT=\"LEVEL_PLAYED\" INC_ACHIVEMENT=\"1\"/></START_END_PARAM>"
    L"</STORY_PART>"
    L"</STORY>";

// The whole game object once per process, on the engine with the shipped
// archive and all its data.
class StoryHookTest : public ::testing::Test {
protected:
    static void startGame() {
        if (s_start.game)
            return;
        // As the program does: the archive first, then the game's sound
        // settings (its music variables and categories) for the engine.
        ASSERT_NO_FATAL_FAILURE(s_start.start({
            .scratch = "storyhook",
            .beforeEngine = [] { prepareGameSound(OstrelEngine::getInstance()->getParams()); },
        }));
    }
    static void TearDownTestSuite() {
        profiles().clear();
        s_start.stop([] {
            MinispielManager::getInstance()->clear();
            StoryManager::instance().clear();
            menus().clear();
            gui().clear();
            TutorialRegistry::getInstance().clear();
        });
    }

    void SetUp() override {
        startGame();
        ASSERT_NE(s_start.game, nullptr);
        ASSERT_TRUE(game().isLoaded());
        // Scenes an earlier test put in place of the shipped ones give way to them again.
        if (s_storyReplaced) {
            StoryManager::instance().clear();
            XMLNode root;
            ASSERT_TRUE(root.load(L"data\\Story\\Story.str"));
            StoryManager::instance().load(root);
            s_storyReplaced = false;
        }
        ASSERT_NE(game().getMusic(), nullptr);
        profiles().clear();
        profiles().setFilePath(s_start.profilePath());
    }
    void TearDown() override { profiles().clear(); }

    static SolitaireGame2& game() { return *s_start.game; }

    // A new player, active, with the campaign's chapters and no screen
    // tutorials, on the main screen.
    static Profil* newPlayer(const std::wstring& name) {
        Profil* p = gametest::addActivePlayer(game(), name);
        if (currentMenu() != L"HAUPTMENU") {
            menus().activateMenu(L"HAUPTMENU", 0.0);
            frames(4);
        }
        return p;
    }

    static bool chapterOpen(Profil* p, uint32_t chapter) {
        const Solitaire::KapitelResult* r = p->findChapterResult(chapter);
        return r && r->m_result > 0;
    }

    // Frames of the game as the main loop runs them, on the test clock.
    static void frames(int count, uint32_t ms = 50) {
        for (int i = 0; i < count; ++i) {
            s_start.clock->advanceMs(ms);
            OstrelEngine::getInstance()->getTimer()->update();
            game().update();
        }
        gui().updateAllLayouts();
    }

    // A left click at a point of the screen through the game's own mouse handlers.
    static void clickAt(float x, float y) {
        // The game reads the pointer from the input state, as the device reports it.
        if (DirectInputInterface* input = DirectInputInterface::getInstance()) {
            input->getInputState()->m_mouseState.m_pixelX = x;
            input->getInputState()->m_mouseState.m_pixelY = y;
        }
        MouseState up = guitest::mouseAt(x, y, false);
        game().onMouseMove(up, ACHSE_X);
        MouseState down = guitest::mouseAt(x, y, true);
        game().onMouseDown(down, MOUSE_LEFT);
        s_start.clock->advanceMs(50);
        gui().update(0.05);
        game().onMouseUp(up, MOUSE_LEFT);
        frames(1);
    }
    // A click at (u, v) of a window's rectangle, which must be what the pointer finds there.
    static void clickWindow(const wchar_t* name, float u = 0.5f, float v = 0.5f) {
        GUIWindow* w = gui().findWindow(name);
        ASSERT_NE(w, nullptr) << narrow(name);
        const FRECT r = w->getRect();
        ASSERT_GT(r.right - r.left, 0.0f) << narrow(name) << " is not laid out";
        const float x = r.left + (r.right - r.left) * u, y = r.top + (r.bottom - r.top) * v;
        GUIWindow* const found = gui().windowAt(D3DXVECTOR2(x, y), 1);
        GUIWindow* hit = found;
        while (hit && hit != w)
            hit = hit->getParent();
        ASSERT_EQ(hit, w) << narrow(name) << " is not under the pointer, "
                          << (found ? narrow(found->getName()) : std::string("nothing")) << " is";
        clickAt(x, y);
    }

    // Replaces the shipped scenes by the given story file text.
    static void useStory(const std::wstring& text) {
        s_storyReplaced = true;
        StoryManager::instance().clear();
        XMLNode root;
        ASSERT_TRUE(root.load(text, 1));
        StoryManager::instance().load(root);
        ASSERT_FALSE(StoryManager::instance().getParts().empty());
    }

    static std::wstring runningName() {
        Solitaire::StoryPart* s = game().getRunningStoryPart();
        return s ? s->getName() : L"<none>";
    }

    static inline gametest::GameTestStart<> s_start;
    static inline bool s_storyReplaced = false;
};

TEST_F(StoryHookTest, ANewPlayersFirstCampaignVisitPlaysTheOpeningSceneFirst) {
    GameMusic& music = *game().getMusic();
    ASSERT_TRUE(music.isCueMode());
    Profil* anna = newPlayer(L"Anna");
    EXPECT_FALSE(anna->hasUnlock(L"STORY_ANFANG"));

    menus().activateMenu(L"LEVELAUSWAHLMENU", 0.0);
    // The opening scene runs in its frame over the campaign map, played from now on.
    EXPECT_EQ(runningName(), L"STORY_ANFANG");
    EXPECT_TRUE(anna->hasUnlock(L"STORY_ANFANG"));
    EXPECT_EQ(currentMenu(), L"TUTORIALMENU");
    ASSERT_NE(Solitaire::SolTutorialManager::instance()->getCurrentStrip(), nullptr);
    EXPECT_EQ(Solitaire::SolTutorialManager::instance()->getCurrentStrip()->getName(), L"STORY");
    // Asking again while it runs keeps it.
    EXPECT_TRUE(game().startStoryPartIfDue());
    EXPECT_EQ(runningName(), L"STORY_ANFANG");

    // Its first step took the screen music off and put the story's piece on.
    EXPECT_FALSE(music.isStdMusicOn());
    EXPECT_NE(music.getStoryCue(), nullptr);
    frames(25);
    EXPECT_TRUE(windowShown(L"T_STORY_FRAME"));
    EXPECT_FALSE(windowShown(L"T_RULES"));
    EXPECT_FLOAT_EQ(soundVariable(L"STDMusikVolume"), 0.0f);
    EXPECT_FLOAT_EQ(soundVariable(L"StoryMusikVolume"), 100.0f);

    // Timed steps pass on the clock; the step that waits for a click or its
    // timer moves on with a click into the picture.
    Solitaire::StoryPart* scene = game().getRunningStoryPart();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getCurrentStep(), 2);
    clickWindow(L"T_STORY_CLICK");
    EXPECT_EQ(scene->getCurrentStep(), 3);
    clickWindow(L"T_STORY_CLICK");
    EXPECT_EQ(scene->getCurrentStep(), 4);

    // The skip button ends it: the frame closes, the story piece stops and
    // the screen music comes back.
    clickWindow(L"T_END_STORY_CLICK");
    EXPECT_EQ(game().getRunningStoryPart(), nullptr);
    EXPECT_NE(currentMenu(), L"TUTORIALMENU");
    EXPECT_TRUE(music.isStdMusicOn());
    EXPECT_EQ(music.getStoryCue(), nullptr);
    frames(25);
    EXPECT_FLOAT_EQ(soundVariable(L"STDMusikVolume"), 100.0f);
    EXPECT_FLOAT_EQ(soundVariable(L"StoryMusikVolume"), 0.0f);
    EXPECT_FALSE(windowShown(L"T_STORY_FRAME"));

    // Played: the next visit of the campaign map plays nothing.
    menus().activateMenu(L"HAUPTMENU", 0.0);
    menus().activateMenu(L"LEVELAUSWAHLMENU", 0.0);
    EXPECT_EQ(game().getRunningStoryPart(), nullptr);
    EXPECT_EQ(currentMenu(), L"LEVELAUSWAHLMENU");
}

TEST_F(StoryHookTest, EveryWayOutOfASceneRunsItsCommandsOnce) {
    useStory(kTestStory);
    Solitaire::Achivement* counted = Solitaire::AchivementList::instance()->find(L"LEVEL_PLAYED");
    ASSERT_NE(counted, nullptr);
    GameMusic& music = *game().getMusic();

    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"its timed last step",
         [] {
             clickWindow(L"T_STORY_CLICK");
             frames(12, 50);
         }},
        {"a click on its skip element", [] { clickWindow(L"T_STORY_CLICK", 0.9f, 0.1f); }},
        {"the skip button", [] { clickWindow(L"T_END_STORY_CLICK"); }},
        {"leaving its frame", [] { menus().stepHistory(-1, 0.0); }},
    };
    int player = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Profil* p = newPlayer(L"Spieler" + std::to_wstring(player++));
        const float before = counted->getValue();
        ASSERT_TRUE(game().startStoryPartIfDue());
        ASSERT_EQ(runningName(), L"TEST_SZENE");
        frames(4);
        EXPECT_FALSE(music.isStdMusicOn());
        EXPECT_NE(music.getStoryCue(), nullptr);
        EXPECT_FALSE(p->hasUnlock(L"TEST_POST"));
        // A click into the picture away from the skip element only steps.
        way.leave();
        EXPECT_EQ(game().getRunningStoryPart(), nullptr);
        EXPECT_TRUE(p->hasUnlock(L"TEST_POST"));
        EXPECT_FLOAT_EQ(counted->getValue(), before + 1.0f);
        EXPECT_EQ(currentMenu(), L"HAUPTMENU");
        // Whatever way it ended, the scene's music stopped and the screen's came back.
        EXPECT_TRUE(music.isStdMusicOn());
        EXPECT_EQ(music.getStoryCue(), nullptr);

        // Ended once: further ends, clicks and frames change nothing.
        EXPECT_TRUE(game().endStoryPart());
        game().skipStoryPart();
        game().handleStoryClick(0.9f, 0.1f);
        frames(12);
        EXPECT_FLOAT_EQ(counted->getValue(), before + 1.0f);
        EXPECT_EQ(currentMenu(), L"HAUPTMENU");
        EXPECT_FALSE(game().startStoryPartIfDue()) << "played for this player";
    }
}

TEST_F(StoryHookTest, AStartedSceneDoesNotStartAnotherFromItsOwnMenuChange) {
    // The first scene opens the campaign map as it starts, whose menu
    // reaction asks for a due scene again; the second is due too.
    useStory(L"<STORY>"
             L"<STORY_PART NAME=\"ERSTE\"><SWITCH SWITCH_AT=\"2\"/>"
             L"<START_END_PARAM ON_START_MENU=\"LEVELAUSWAHLMENU\"/></STORY_PART>"
             L"<STORY_PART NAME=\"ZWEITE\"><SWITCH SWITCH_AT=\"2\"/></STORY_PART>"
             L"</STORY>");
    Profil* p = newPlayer(L"Anna");
    EXPECT_TRUE(game().startStoryPartIfDue());
    EXPECT_EQ(runningName(), L"ERSTE");
    EXPECT_FALSE(p->hasUnlock(L"ZWEITE"));

    // Its end closes the frame; back on the campaign map the second one is found.
    game().skipStoryPart();
    EXPECT_EQ(runningName(), L"ZWEITE");
    EXPECT_TRUE(p->hasUnlock(L"ZWEITE"));
    game().skipStoryPart();
    EXPECT_EQ(game().getRunningStoryPart(), nullptr);
}

TEST_F(StoryHookTest, TheSceneAfterTheFirstChapterHandsOverToAMinigameAndOpensTheNext) {
    MinispielManager& minigames = *MinispielManager::getInstance();
    struct Case {
        const char* name;
        bool registered; // the data have the mini-game
        std::function<void(Minispiel&)> end;
    };
    const Case cases[] = {
        {"solved", true, [&](Minispiel& g) { minigames.sigFinished.emit(g, 0.4f, false); }},
        {"skipped", true, [&](Minispiel& g) { minigames.sigFinished.emit(g, 0.0f, true); }},
        {"cancelled", true, [&](Minispiel& g) { minigames.sigCancelled.emit(g); }},
        {"not in the data", false, nullptr},
    };
    int player = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        minigames.clear();
        if (c.registered) {
            Ostrel::XMLNode entry = storyMinigameEntry();
            minigames.add(minigames.createMinispiel(entry));
        }
        Profil* p = newPlayer(L"Spieler" + std::to_wstring(player++));
        p->addUnlock(L"STORY_ANFANG", false);
        p->addUnlock(L"KAPITEL_0_FINISHED", false);
        ASSERT_FALSE(chapterOpen(p, 1));

        LogCapture log;
        ASSERT_TRUE(game().startStoryPartIfDue());
        ASSERT_EQ(runningName(), L"STORY_KAPITEL_0_ENDE");
        game().skipStoryPart();
        EXPECT_EQ(game().getRunningStoryPart(), nullptr);
        if (c.registered) {
            EXPECT_EQ(game().getMinigameNumber(), 0);
            // The mini-game plays; nothing is recorded until it ends.
            ASSERT_NE(minigames.getActiveGame(), nullptr);
            EXPECT_EQ(minigames.getActiveGame()->getName(), L"MINIGAME_0");
            EXPECT_FALSE(p->hasUnlock(L"MINIGAME_0_FINISHED"));
            EXPECT_FALSE(chapterOpen(p, 1));
            c.end(*minigames.getActiveGame());
        } else {
            EXPECT_TRUE(log.contains(L"no mini-game \"MINIGAME_0\"")) << narrow(log.text());
        }
        EXPECT_TRUE(p->hasUnlock(L"MINIGAME_0_FINISHED"));
        EXPECT_TRUE(chapterOpen(p, 1));
        EXPECT_EQ(currentMenu(), L"LEVELAUSWAHLMENU");
        EXPECT_EQ(game().getRunningStoryPart(), nullptr) << "the closing scene waits for the last chapter";
        // Recorded once: the same end reported again records nothing.
        EXPECT_EQ(game().getMinigameNumber(), -1);
        log.clear();
        Ostrel::XMLNode againEntry = storyMinigameEntry();
        ClickInReihenfolge again(againEntry);
        minigames.sigCancelled.emit(again);
        EXPECT_TRUE(log.contains(L"nothing is unlocked")) << narrow(log.text());
    }
    minigames.clear();
}

// A won level's short scene hands over to the mini-game its number names; its
// end records the mini-game and opens no chapter (the number is not one).
TEST_F(StoryHookTest, AWonLevelsSceneHandsOverToItsMinigameAndOpensNoChapter) {
    MinispielManager& minigames = *MinispielManager::getInstance();
    struct Case {
        const wchar_t* wonLevel;
        const wchar_t* scene;
        int32_t number;
    };
    const Case cases[] = {
        {L"K0_L0_GESCHAFFT", L"STORY_K0_L0", 11},
        {L"K0_L2_GESCHAFFT", L"STORY_K0_L2", 13},
        {L"K1_L0_GESCHAFFT", L"STORY_K1_L0", 21},
        {L"K1_L2_GESCHAFFT", L"STORY_K1_L2", 23},
        {L"K2_L0_GESCHAFFT", L"STORY_K2_L0", 12},
        {L"K2_L1_GESCHAFFT", L"STORY_K2_L1", 13},
        {L"K2_L2_GESCHAFFT", L"STORY_K2_L2", 22},
    };
    int player = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.scene));
        const std::wstring name = L"MINIGAME_" + std::to_wstring(c.number);
        minigames.clear();
        Ostrel::XMLNode entry = testsupport::parse(L"<MINISPIEL TYPE=\"CLICKON\" NAME=\"" + name + L"\"/>");
        minigames.add(minigames.createMinispiel(entry));
        Profil* p = newPlayer(L"Zwischenspiel" + std::to_wstring(player++));
        p->addUnlock(L"STORY_ANFANG", false);
        p->addUnlock(c.wonLevel, false);

        ASSERT_TRUE(game().startStoryPartIfDue());
        ASSERT_EQ(runningName(), c.scene);
        game().skipStoryPart();
        EXPECT_EQ(game().getMinigameNumber(), c.number);
        ASSERT_NE(minigames.getActiveGame(), nullptr);
        EXPECT_EQ(minigames.getActiveGame()->getName(), name);
        minigames.sigFinished.emit(*minigames.getActiveGame(), 0.5f, false);
        EXPECT_TRUE(p->hasUnlock(name + L"_FINISHED"));
        EXPECT_FALSE(chapterOpen(p, 1));
        EXPECT_EQ(currentMenu(), L"LEVELAUSWAHLMENU");
        EXPECT_FALSE(game().startStoryPartIfDue()) << "the scene is told once";
    }
    minigames.clear();
}

TEST_F(StoryHookTest, TheStoryRaisesTheBuildingsAndTheFireworksOnTheMap) {
    MinispielManager::getInstance()->clear();
    Profil* p = newPlayer(L"Baumeister");
    p->addUnlock(L"STORY_ANFANG", false);
    auto building = [](const wchar_t* name) -> GUIWindow* {
        for (GUIWindow* w : game().getBuildingWindows())
            if (w && w->getName() == name)
                return w;
        return nullptr;
    };
    ASSERT_NE(building(L"BUILDING_0_MUEHLE"), nullptr);
    ASSERT_NE(building(L"BUILDING_1_BURG"), nullptr);
    menus().activateMenu(L"LEVELAUSWAHLMENU", 0.0);
    frames(4);
    EXPECT_EQ(building(L"BUILDING_0_MUEHLE")->getLastGoal().getName(), L"AUS") << "no building before its chapter";

    // The first chapter done: the scene after it raises the mill as it ends.
    p->addUnlock(L"KAPITEL_0_FINISHED", false);
    menus().activateMenu(L"HAUPTMENU", 0.0);
    menus().activateMenu(L"LEVELAUSWAHLMENU", 0.0);
    ASSERT_EQ(runningName(), L"STORY_KAPITEL_0_ENDE");
    EXPECT_FALSE(p->hasUnlock(L"BUILDING_0_MUEHLE"));
    LogCapture log;
    frames(25);
    clickWindow(L"T_END_STORY_CLICK");
    EXPECT_TRUE(p->hasUnlock(L"BUILDING_0_MUEHLE"));
    EXPECT_TRUE(p->hasUnlock(L"BUILDING_0_MUEHLE_SHOWN")) << "the map has shown it";
    EXPECT_EQ(building(L"BUILDING_0_MUEHLE")->getLastGoal().getName(), L"AN");
    EXPECT_EQ(building(L"BUILDING_1_BURG")->getLastGoal().getName(), L"AUS");
    EXPECT_FALSE(p->hasUnlock(L"FIREWORKS"));
    EXPECT_EQ(currentMenu(), L"LEVELAUSWAHLMENU");

    // The second chapter done: the opening of the mountains raises the castle
    // and deals the third chapter's first level; back on the map it stands.
    p->addUnlock(L"KAPITEL_1_FINISHED", false);
    menus().activateMenu(L"HAUPTMENU", 0.0);
    menus().activateMenu(L"LEVELAUSWAHLMENU", 0.0);
    ASSERT_EQ(runningName(), L"STORY_KAPITEL_1_ENDE");
    frames(25);
    clickWindow(L"T_END_STORY_CLICK");
    EXPECT_TRUE(p->hasUnlock(L"BUILDING_1_BURG"));
    EXPECT_EQ(game().getRunningChapter(), 2);
    EXPECT_EQ(game().getRunningLevel(), 0);
    EXPECT_EQ(currentMenu(), L"INGAMEMENU");
    EXPECT_FALSE(p->hasUnlock(L"FIREWORKS"));
    menus().activateMenu(L"LEVELAUSWAHLMENU", 0.0);
    EXPECT_EQ(game().getRunningStoryPart(), nullptr);
    EXPECT_TRUE(p->hasUnlock(L"BUILDING_1_BURG_SHOWN"));
    EXPECT_EQ(building(L"BUILDING_1_BURG")->getLastGoal().getName(), L"AN");
    ASSERT_NE(building(L"BUILDING_2_STERNWARTE"), nullptr);
    EXPECT_EQ(building(L"BUILDING_2_STERNWARTE")->getLastGoal().getName(), L"AUS");

    // The last chapter done: the closing scene raises the observatory, with fireworks.
    p->addUnlock(L"KAPITEL_2_FINISHED", false);
    menus().activateMenu(L"HAUPTMENU", 0.0);
    menus().activateMenu(L"LEVELAUSWAHLMENU", 0.0);
    ASSERT_EQ(runningName(), L"STORY_ENDE");
    frames(25);
    clickWindow(L"T_END_STORY_CLICK");
    EXPECT_TRUE(p->hasUnlock(L"BUILDING_2_STERNWARTE_SHOWN"));
    EXPECT_EQ(building(L"BUILDING_2_STERNWARTE")->getLastGoal().getName(), L"AN");
    EXPECT_TRUE(p->hasUnlock(L"FIREWORKS_SHOWN"));
    EXPECT_EQ(building(L"BUILDING_0_MUEHLE")->getLastGoal().getName(), L"AN");
    EXPECT_EQ(building(L"BUILDING_1_BURG")->getLastGoal().getName(), L"AN");
}

TEST_F(StoryHookTest, DamagedMinigameCommandsUnlockNothing) {
    struct Case {
        const wchar_t* keys;
        const wchar_t* logged;
    };
    const Case cases[] = {
        {L"START_MINIGAME=\"1\"", L"without naming one"},
        {L"START_MINIGAME=\"1\" MINIGAME=\"-3\"", L"number -3"},
    };
    int player = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.keys));
        LogCapture log;
        useStory(std::wstring(L"<STORY><STORY_PART NAME=\"KAPUTT\"><SWITCH SWITCH_AT=\"2\"/><START_END_PARAM ") +
                 c.keys + L"/></STORY_PART></STORY>");
        Profil* p = newPlayer(L"Spieler" + std::to_wstring(player++));
        ASSERT_TRUE(game().startStoryPartIfDue());
        game().skipStoryPart();
        EXPECT_EQ(game().getRunningStoryPart(), nullptr);
        EXPECT_TRUE(log.contains(c.logged)) << narrow(log.text());
        // A mini-game end that arrives anyway records nothing either.
        Ostrel::XMLNode strayEntry = storyMinigameEntry();
        ClickInReihenfolge stray(strayEntry);
        MinispielManager::getInstance()->sigCancelled.emit(stray);
        for (uint32_t chapter = 1; chapter < 3; ++chapter)
            EXPECT_FALSE(chapterOpen(p, chapter)) << chapter;
        for (const wchar_t* name : {L"MINIGAME_0_FINISHED", L"MINIGAME_-1_FINISHED", L"MINIGAME_-3_FINISHED"})
            EXPECT_FALSE(p->hasUnlock(name)) << narrow(name);
    }
}

TEST_F(StoryHookTest, NoSceneWithoutAPlayer) {
    EXPECT_EQ(profiles().getActiveProfil(), nullptr);
    EXPECT_FALSE(game().startStoryPartIfDue());
    menus().activateMenu(L"LEVELAUSWAHLMENU", 0.0);
    EXPECT_EQ(game().getRunningStoryPart(), nullptr);
    EXPECT_NE(currentMenu(), L"TUTORIALMENU");
    // A mini-game end without a player records nothing and goes nowhere.
    const std::wstring before = currentMenu();
    Ostrel::XMLNode strayEntry = storyMinigameEntry();
    ClickInReihenfolge stray(strayEntry);
    MinispielManager::getInstance()->sigFinished.emit(stray, 1.0f, false);
    EXPECT_EQ(currentMenu(), before);
}

} // namespace
