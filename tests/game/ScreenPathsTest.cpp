// The ways between the screens as a player takes them, with real clicks and
// keys through the input signals: out of a finished or abandoned game back to
// the main menu, the "how to play" dialog once per player, the rules of the
// running game, and the figures the screens show.

#include "cards/rules/Kartenmanager.h"
#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/input/DirectInputInterface.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/dinput/DInput.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolTutorialManager.h"
#include "progress/SolitaireManager.h"
#include "progress/story/StoryManager.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/Input.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Ostrel;
using Solitaire::Profil;
using Solitaire::SolitaireGame2;

class ScreenPathsTest : public ::testing::Test, protected gametest::GameTestRun {
protected:
    ScreenPathsTest() : GameTestRun("screenpaths") {}
    static void SetUpTestSuite() { gametest::installEngineServices(); }

    void SetUp() override {
        // A tip left open by the test before is no business of this one.
        Solitaire::SolTutorialManager::instance()->clear();
        ASSERT_NO_FATAL_FAILURE(startRun(testsupport::startEngine(), true));
        engine->getTimer()->setPause(1, false);
        game = std::make_unique<SolitaireGame2>();
        ASSERT_TRUE(game->isLoaded());
        Solitaire::StoryManager::instance().clear();
        frames(5);
    }

    void TearDown() override {
        game.reset();
        if (engine)
            engine->setRunState(0);
        stopRun();
        gametest::clearGameSingletons();
    }

    // A player past the start screen, on the main menu.
    Profil* addPlayer(bool tips) {
        Profil* profil = gametest::addActivePlayer(*game, L"Ida");
        profil->setShowTutorials(tips);
        GUIMenuManagerN::getInstance()->activateMenu(L"HAUPTMENU", -1.0);
        frames(10);
        return profil;
    }

    void frames(int count, uint32_t ms = 20) {
        for (int i = 0; i < count; ++i) {
            testsupport::ScriptedInput::pump();
            runFrame(*game, ms);
        }
    }

    static std::wstring currentMenu() {
        GUIMenuN* menu = GUIMenuManagerN::getInstance()->getCurrentMenu();
        return menu ? menu->getName() : std::wstring();
    }
    static bool isActive(const wchar_t* name) {
        GUIMenuN* menu = GUIMenuManagerN::getInstance()->findMenu(name);
        return menu && menu->isActive();
    }

    // Input as the poll reports it.
    static InputState& input() { return *DirectInputInterface::getInstance()->getInputState(); }
    // A left click in the middle of the window, which must be the one the
    // pointer finds there; or, asSecondOfTwo, the press and release that
    // follow a first click quickly (a double click).
    void click(const wchar_t* name, bool asSecondOfTwo = false) {
        GUIWindow* w = GUISystem::getInstance()->findWindow(name);
        ASSERT_NE(w, nullptr) << gametest::narrow(name);
        const FRECT r = w->getRect();
        const float x = (r.left + r.right) * 0.5f, y = (r.top + r.bottom) * 0.5f;
        GUIWindow* found = GUISystem::getInstance()->windowAt(D3DXVECTOR2(x, y), 1);
        GUIWindow* hit = found;
        while (hit && hit != w)
            hit = hit->getParent();
        ASSERT_EQ(hit, w) << gametest::narrow(name) << " is not under the pointer; "
                          << (found ? gametest::narrow(found->getName()) : std::string("nothing")) << " is";
        MouseState& mouse = input().m_mouseState;
        mouse.m_pixelX = x;
        mouse.m_pixelY = y;
        mouse.sigAxisMoved.emit(mouse, ACHSE_X);
        mouse.m_raw.rgbButtons[0] = 0x80;
        if (asSecondOfTwo)
            mouse.sigDoubleClick.emit(mouse, MOUSE_LEFT);
        else
            mouse.sigButtonDown.emit(mouse, MOUSE_LEFT);
        frames(1);
        mouse.m_raw.rgbButtons[0] = 0;
        mouse.sigButtonUp.emit(mouse, MOUSE_LEFT);
        frames(25);
    }
    // The window (or one of its own) is what the pointer finds in its middle.
    static void expectOnTop(const wchar_t* name) {
        GUIWindow* w = GUISystem::getInstance()->findWindow(name);
        ASSERT_NE(w, nullptr);
        const FRECT r = w->getRect();
        GUIWindow* found = GUISystem::getInstance()->windowAt(
            D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f), 0);
        GUIWindow* hit = found;
        while (hit && hit != w)
            hit = hit->getParent();
        EXPECT_EQ(hit, w) << gametest::narrow(name) << " lies under "
                          << (found ? gametest::narrow(found->getName()) : std::string("nothing"));
    }
    // A key pressed and let go, as the keyboard reports it.
    void pressKey(unsigned char key) {
        testsupport::ScriptedInput keys;
        keys.keyDown(key);
        frames(2);
        keys.keyUp(key);
        frames(25);
    }

    // A free game of the variant (FreeCell unless named).
    void startFreeGame(const wchar_t* game = L"FREECELL", const wchar_t* variant = L"FREECELL") {
        click(L"HM_FreiesSpiel");
        ASSERT_EQ(currentMenu(), L"FREIESSPIELMENU");
        ASSERT_TRUE(gametest::catalogue().selectVariant(L"FREIESSPIEL", game, variant));
        click(L"FG_StartButton");
        ASSERT_TRUE(isActive(L"INGAMEMENU"));
        frames(100, 40);
    }

    std::unique_ptr<SolitaireGame2> game;
};

// On the GUI the second press of a double click is a press like the first
// (clicked twice quickly, a list's arrow scrolls twice): a button pressed by
// it and let go is clicked.
TEST_F(ScreenPathsTest, TheSecondPressOfADoubleClickPressesAButton) {
    addPlayer(false);
    ASSERT_EQ(currentMenu(), L"HAUPTMENU");
    click(L"HM_FreiesSpiel", true);
    EXPECT_EQ(currentMenu(), L"FREIESSPIELMENU") << "the double click's press was lost";
}

TEST_F(ScreenPathsTest, AfterAWinBackAndEscapeLeadToTheMainMenu) {
    addPlayer(false);
    ASSERT_NO_FATAL_FAILURE(startFreeGame());
    game->onGameFinished(true, 2000.0f, 100.0f, 0, 0, 1.0f);
    frames(200, 40);
    ASSERT_EQ(currentMenu(), L"AUSWERTUNGMENU");
    // Back from the results: the free-play screen, then the main menu.
    click(L"A_BACK");
    EXPECT_EQ(currentMenu(), L"FREIESSPIELMENU");
    click(L"FG_BACK");
    EXPECT_EQ(currentMenu(), L"HAUPTMENU") << "not back into the results";

    // The same way with Escape.
    ASSERT_NO_FATAL_FAILURE(startFreeGame());
    game->onGameFinished(true, 2000.0f, 100.0f, 0, 0, 1.0f);
    frames(200, 40);
    ASSERT_EQ(currentMenu(), L"AUSWERTUNGMENU");
    pressKey(DIK_ESCAPE);
    EXPECT_EQ(currentMenu(), L"FREIESSPIELMENU");
    pressKey(DIK_ESCAPE);
    EXPECT_EQ(currentMenu(), L"HAUPTMENU");
}

TEST_F(ScreenPathsTest, AnAbandonedGameStaysAbandoned) {
    addPlayer(false);
    ASSERT_NO_FATAL_FAILURE(startFreeGame());
    click(L"I_Menue");
    ASSERT_TRUE(isActive(L"PAUSEMENU"));
    click(L"P_ENDE");
    ASSERT_EQ(currentMenu(), L"FREIESSPIELMENU");
    EXPECT_FALSE(isActive(L"PAUSEMENU"));
    click(L"FG_BACK");
    EXPECT_EQ(currentMenu(), L"HAUPTMENU") << "not back to the pause menu of the abandoned game";
    EXPECT_FALSE(isActive(L"PAUSEMENU"));
    EXPECT_FALSE(isActive(L"INGAMEMENU"));

    ASSERT_NO_FATAL_FAILURE(startFreeGame());
    pressKey(DIK_ESCAPE);
    ASSERT_TRUE(isActive(L"PAUSEMENU"));
    click(L"P_ENDE");
    ASSERT_EQ(currentMenu(), L"FREIESSPIELMENU");
    pressKey(DIK_ESCAPE);
    EXPECT_EQ(currentMenu(), L"HAUPTMENU");
    EXPECT_FALSE(isActive(L"PAUSEMENU"));
}

// "How to play" opens for a new player once, on the first screen, and the
// screen's own tip waits behind it rather than under it.
TEST_F(ScreenPathsTest, HowToPlayShowsOncePerPlayerAndNeverOverATip) {
    Solitaire::SolTutorialManager* tips = Solitaire::SolTutorialManager::instance();
    GUIWindow* rules = GUISystem::getInstance()->findWindow(L"T_RULES");
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->getLastGoal().getName(), L"AUS") << "hidden until its strip asks for it";

    Profil* player = addPlayer(true);
    ASSERT_TRUE(isActive(L"TUTORIALMENU"));
    ASSERT_NE(tips->getCurrentStrip(), nullptr);
    EXPECT_EQ(tips->getCurrentStrip()->getName(), L"TUTORIALMENU");
    EXPECT_EQ(rules->getLastGoal().getName(), L"AN");

    // Its button closes it; the main menu's tip follows, without the dialog.
    click(L"T_Weiter");
    ASSERT_NE(tips->getCurrentStrip(), nullptr) << "the main menu's tip waited behind the dialog";
    EXPECT_EQ(tips->getCurrentStrip()->getName(), L"HAUPTMENU");
    EXPECT_EQ(rules->getLastGoal().getName(), L"AUS");
    GUIWindow* box = GUISystem::getInstance()->findWindow(L"TUT_BOX");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(isActive(L"TUTORIALMENU"));
    EXPECT_NE(box->getLastGoal().getName(), L"AUS") << "the tip's box is shown";
    frames(30);
    EXPECT_TRUE(box->getOptions().m_visible);
    EXPECT_GT(box->getEffectiveAlpha(), 0.9);
    expectOnTop(L"TUT_BOX");
    EXPECT_FALSE(player->shouldShowTutorial(L"TUTORIALMENU"));

    // Every later screen shows only its own tip.
    for (int i = 0; i < 5 && isActive(L"TUTORIALMENU"); ++i)
        pressKey(DIK_ESCAPE);
    ASSERT_FALSE(isActive(L"TUTORIALMENU")) << "Escape does not close the tips";
    click(L"HM_FreiesSpiel");
    ASSERT_NE(tips->getCurrentStrip(), nullptr);
    EXPECT_EQ(tips->getCurrentStrip()->getName(), L"FREIESSPIELMENU");
    EXPECT_EQ(rules->getLastGoal().getName(), L"AUS") << "the dialog came again, over a tip";
}

// The "?" in the corner of the table and "Rules" in the pause menu show the
// rules of the game that runs, in the language shown.
TEST_F(ScreenPathsTest, TheRulesOfTheRunningGameAreShown) {
    addPlayer(false);
    ASSERT_NO_FATAL_FAILURE(startFreeGame());
    auto* help = dynamic_cast<GUILabel*>(GUISystem::getInstance()->findWindow(L"I_Help"));
    ASSERT_NE(help, nullptr);
    const std::wstring rules = help->getText();
    EXPECT_NE(rules.find(L"FreeCell"), std::wstring::npos) << gametest::narrow(rules);

    click(L"I_Menue");
    click(L"P_HILFE");
    ASSERT_TRUE(isActive(L"TUTORIALMENU"));
    Solitaire::SolTutorialManager* tips = Solitaire::SolTutorialManager::instance();
    ASSERT_NE(tips->getCurrentStrip(), nullptr);
    EXPECT_EQ(tips->getCurrentStrip()->getName(), L"SOLITAIRE_FREECELL");
    auto* box = dynamic_cast<GUILabel*>(GUISystem::getInstance()->findWindow(L"TUT_BOX_TEXT"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->getText().empty()) << "the rules box is empty";
    // The box lies over the dimmed table, where the pointer finds it.
    frames(30);
    expectOnTop(L"TUT_BOX");
}

// The very first player's dialog takes its first click: "OK" makes the
// player at once, and the tips that waited show over the main menu.
TEST_F(ScreenPathsTest, TheFirstPlayersDialogTakesItsFirstClick) {
    ASSERT_EQ(Solitaire::ProfilManager::instance()->getProfilCount(), 0u);
    frames(10);
    ASSERT_EQ(currentMenu(), L"STARTMENU");
    click(L"SM_Weiter");
    ASSERT_EQ(currentMenu(), L"NEUESPROFIL");
    click(L"NP_OKButton");
    EXPECT_EQ(Solitaire::ProfilManager::instance()->getProfilCount(), 1u) << "the first click was lost";
    EXPECT_TRUE(isActive(L"HAUPTMENU"));
    EXPECT_TRUE(isActive(L"TUTORIALMENU")) << "\"how to play\" after the first player";
}

} // namespace

namespace {

void chooseLanguage(LanguageManager& languages, const wchar_t* code) {
    XMLNode choice(L"TEXTE");
    choice.addAttribute(new XMLAttribute(L"DEF_LANGUAGE", code));
    languages.load(choice);
}

// Points go through one function on every screen; they are grouped as the
// language shown groups them.
TEST_F(ScreenPathsTest, PointsAreGroupedAsTheShownLanguageGroupsThem) {
    LanguageManager& languages = *engine->getLanguageManager();
    const std::wstring before = languages.getCurrentCode();
    std::wstring text;
    chooseLanguage(languages, L"EN");
    EXPECT_EQ(SolitaireGame2::formatPoints(text, 9705), L"9,705");
    EXPECT_EQ(SolitaireGame2::formatPoints(text, -1234567), L"-1,234,567");
    chooseLanguage(languages, L"DE");
    EXPECT_EQ(SolitaireGame2::formatPoints(text, 9705), L"9.705");
    EXPECT_EQ(SolitaireGame2::formatPoints(text, INT32_MIN), L"-2.147.483.648");
    chooseLanguage(languages, before.c_str());
}

} // namespace
