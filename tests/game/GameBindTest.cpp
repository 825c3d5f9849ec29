// The game's GUI binding, button commands and menu reactions on small
// screens of their own (tests/fixtures/game/bind): windows found by name and
// missing ones tolerated, clicks reaching their commands, the way from the
// start screen through the first profile to the main screen, the screens'
// tutorial strips shown once, the pause screen holding the game clock, and
// the safe forms of the wallpaper export and the update page.

#include "core/Logger.h"
#include "core/files/AppInfo.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "game/SolitaireGame2.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/fonts/FontServices.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/dinput/DInput.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Window.h"
#include "progress/Achivement.h"
#include "progress/ExtendedTutorial.h"
#include "progress/Highscore.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolTutorialManager.h"
#include "progress/SolitaireManager.h"
#include "tests/gui/MenuTestUtil.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using gametest::gui;
using gametest::menus;
using gametest::profiles;
using gametest::currentMenu;

using namespace Ostrel;
using Solitaire::Profil;
using Solitaire::ProfilManager;
using Solitaire::SolitaireGame2;

std::wstring fixtureText(const std::string& file) {
    std::ifstream in(std::string(OSTREL_FIXTURES_DIR) + "/game/bind/" + file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return win32::hostToWide(bytes.str());
}

XMLNode parseFixture(const std::string& file) {
    XMLNode node;
    EXPECT_TRUE(node.load(fixtureText(file), 1)) << file;
    return node;
}

// The whole game object once per suite, on the engine with the shipped
// archive; each test gives it the fixture's screens, menus and strips.
class GameBindTest : public ::testing::Test {
protected:
    // Made at the first test of the process (a failure there fails the test).
    static void startGame() {
        if (s_start.game)
            return;
        ASSERT_NO_FATAL_FAILURE(s_start.start({.scratch = "gamebind"}));
    }
    static void TearDownTestSuite() {
        profiles().clear();
        s_start.stop([] {
            menus().clear();
            gui().clear();
            TutorialRegistry::getInstance().clear();
        });
    }

    // A test that left the new-profile dialog open would hand its pending
    // profile to the next one: that one gets a game of its own.
    static void renewGameAfterAnOpenDialog() {
        if (!s_start.game || (!s_start.game->getNewProfil() && !s_start.game->isFirstProfilPending()))
            return;
        delete s_start.game;
        s_start.game = nullptr;
        menus().clear();
        gui().clear();
        TutorialRegistry::getInstance().clear();
        Solitaire::SolTutorialManager::instance()->clear();
        Solitaire::SolitaireManager::instance()->clear();
        Solitaire::ExtendedTutorialList::instance()->clear();
        Solitaire::AchivementList::instance()->clear();
        profiles().clear();
        profiles().setFilePath(s_start.profilePath());
        s_start.game = new SolitaireGame2();
    }

    void SetUp() override {
        startGame();
        renewGameAfterAnOpenDialog();
        ASSERT_NE(s_start.game, nullptr);
        profiles().clear();
        profiles().setFilePath(scratch().name(L"profile.prf"));
        menus().clear();
        gui().clear();
        TutorialRegistry::getInstance().clear();
        OstrelEngine::getInstance()->getTimer()->setPause(1, false);

        XMLNode screens = parseFixture("screens.gui");
        gui().loadGui(screens);
        XMLNode strips = parseFixture("tutorial.tut");
        TutorialRegistry::getInstance().load(strips);
        Solitaire::SolTutorialManager::instance()->clear();
        XMLNode screenTutorials = guitest::parse(L"<TUTORIALS TUTORIAL_MENU=\"TUTORIALMENU\"/>");
        Solitaire::SolTutorialManager::instance()->load(screenTutorials);
        game().bindGui();
        menus().sigMenuChanged.disconnect(&game());
        menus().sigMenuChanged.connect(&game(), &SolitaireGame2::onMenuOpened);
        profiles().sigListChanged.disconnect(&game());
        profiles().sigListChanged.connect(&game(), &SolitaireGame2::rebuildProfilList);
        profiles().sigActiveChanged.disconnect(&game());
        profiles().sigActiveChanged.connect(&game(), &SolitaireGame2::onActiveProfilChanged);
        XMLNode menuFile = parseFixture("menus.mnu");
        menus().load(menuFile);
        settle();
    }
    void TearDown() override {
        win32::setShellOpenHook({});
        profiles().clear();
    }

    static SolitaireGame2& game() { return *s_start.game; }

    // A few frames of the GUI so blends reach their goals.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            menus().update(0.25);
            gui().update(0.25);
        }
        gui().updateAllLayouts();
    }

    // A left click in the middle of a window, as the pointer gives it to the GUI.
    void click(const std::wstring& name) {
        GUIWindow* w = gui().findWindow(name);
        ASSERT_NE(w, nullptr) << "no window " << win32::wideToHost(name);
        click(w);
    }
    void click(GUIWindow* w) {
        const std::wstring& name = w->getName();
        const FRECT r = w->getRect();
        ASSERT_GT(r.right - r.left, 0.0f) << win32::wideToHost(name) << " is not laid out";
        const float x = (r.left + r.right) / 2.0f, y = (r.top + r.bottom) / 2.0f;
        GUIWindow* hit = gui().windowAt(D3DXVECTOR2(x, y), 1);
        while (hit && hit != w)
            hit = hit->getParent();
        ASSERT_EQ(hit, w) << win32::wideToHost(name) << " is not under the pointer";
        // The mouse as the input layer reports it, through the game's own
        // handlers (which hand it to the GUI first), on the test clock.
        MouseState up = guitest::mouseAt(x, y, false);
        game().onMouseMove(up, ACHSE_X);
        MouseState down = guitest::mouseAt(x, y, true);
        game().onMouseDown(down, MOUSE_LEFT);
        s_start.clock->advanceMs(50);
        gui().update(0.05);
        game().onMouseUp(up, MOUSE_LEFT);
        settle();
    }

    // Leaves the start screen (which routes by the profiles) for a screen.
    void open(const std::wstring& menu) {
        if (currentMenu() == L"STARTMENU") {
            menus().activateMenu(L"HAUPTMENU", 0.0);
            settle();
        }
        menus().activateMenu(menu, 0.0);
        settle();
    }

    static Profil* addProfil(const std::wstring& name) {
        auto* p = new Profil(name);
        profiles().addProfil(p);
        return p;
    }

    static inline gametest::GameTestStart<> s_start;
    static testsupport::ScratchFolder& scratch() { return *s_start.scratch; }
};

TEST_F(GameBindTest, FindsWindowsByNameAndLogsTheMissingOnes) {
    LogCapture log;
    game().bindGui();
    // Present: the click connection reaches every window, the dialog's switch is bound.
    EXPECT_EQ(SolitaireGame2::bindWindow(L"NP_OKButton"), gui().findWindow(L"NP_OKButton"));
    EXPECT_NE(SolitaireGame2::bindWindow(L"NP_ProfilName_LABEL", SolitaireGame2::kLabel), nullptr);
    // Missing, or of another class: null and one log line each, no crash.
    EXPECT_EQ(SolitaireGame2::bindWindow(L"I_Points"), nullptr);
    EXPECT_TRUE(log.contains(L"\"I_Points\"")) << win32::wideToHost(log.text());
    EXPECT_EQ(SolitaireGame2::bindWindow(L"NP_OKButton", SolitaireGame2::kLabel), nullptr);
    EXPECT_TRUE(log.contains(L"fitting window \"NP_OKButton\""));
    log.clear();
    SolitaireGame2::bindWindow(L"I_Points");
    EXPECT_FALSE(log.contains(L"\"I_Points\"")) << "logged once per binding";
}

// A label whose text id is a format template shows nothing until the game
// fills it, never the template's blanks; the text id stays for the filling.
TEST_F(GameBindTest, TheLevelInfoLineStartsEmpty) {
    auto* info = dynamic_cast<GUILabel*>(gui().findWindow(L"LA_INFO"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getText(), std::wstring());
    EXPECT_EQ(info->getTextId(), L"LA_INFO");
}

TEST_F(GameBindTest, ClicksOnBoundButtonsReachTheirCommands) {
    Profil* first = addProfil(L"Anna");
    Profil* second = addProfil(L"Ben");
    first->setShowTutorials(false);
    second->setShowTutorials(false);
    profiles().setActiveProfil(second);
    open(L"PROFILMENU");
    ASSERT_EQ(currentMenu(), L"PROFILMENU");

    // The list: one entry per profile from the template, the active one styled.
    ASSERT_EQ(game().getProfilNameWindows().size(), 2u);
    GUIWindow* entryAnna = game().getProfilNameWindows()[0];
    EXPECT_EQ(entryAnna->getUserData(), first);
    EXPECT_EQ(game().getActiveProfilWindow(), game().getProfilNameWindows()[1]);
    auto* label = static_cast<GUIButton*>(entryAnna)->getLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText(), L"Anna");
    EXPECT_EQ(label->getStyleName(0), L"INACTIVE_PROFIL_NORMAL");

    // A click on an entry makes its profile active.
    const FRECT r = entryAnna->getRect();
    ASSERT_GT(r.bottom - r.top, 0.0f);
    click(entryAnna);
    EXPECT_EQ(profiles().getActiveProfil(), first);
    EXPECT_EQ(game().getActiveProfilWindow(), entryAnna);

    // "P_DELButton" removes the active profile and writes the file.
    click(L"P_DELButton");
    EXPECT_EQ(profiles().getProfilCount(), 1u);
    EXPECT_EQ(profiles().findProfil(L"Anna"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(scratch().host("profile.prf")));
    EXPECT_EQ(game().getProfilNameWindows().size(), 1u);

    // "P_NEUButton" prepares and opens the new-profile dialog.
    click(L"P_NEUButton");
    EXPECT_EQ(currentMenu(), L"NEUESPROFIL");
    EXPECT_NE(game().getNewProfil(), nullptr);
    // Cancelling (not the first profile) goes back to the list.
    click(L"NP_CancelButton");
    EXPECT_EQ(game().getNewProfil(), nullptr);
    EXPECT_EQ(currentMenu(), L"PROFILMENU");

    // "H_Exit" ends the program.
    open(L"HAUPTMENU");
    click(L"H_Exit");
    EXPECT_EQ(OstrelEngine::getInstance()->getRunState(), -1) << "a quit asked for";
}

TEST_F(GameBindTest, TheFirstProfileIsMadeFromTheStartScreen) {
    ASSERT_EQ(currentMenu(), L"STARTMENU");
    ASSERT_EQ(profiles().getProfilCount(), 0u);
    // Leaving the start screen with no profile opens the dialog for the first one.
    click(L"B_START_GO");
    EXPECT_EQ(currentMenu(), L"NEUESPROFIL");
    EXPECT_TRUE(game().isFirstProfilPending());
    EXPECT_TRUE(game().areTutorialsHeldBack());
    ASSERT_NE(game().getNewProfil(), nullptr);
    // The first press only lets the held-back tutorials come.
    click(L"NP_CancelButton");
    EXPECT_FALSE(game().areTutorialsHeldBack());
    // The first profile cannot be cancelled.
    click(L"NP_CancelButton");
    EXPECT_EQ(currentMenu(), L"NEUESPROFIL");
    ASSERT_NE(game().getNewProfil(), nullptr);

    // The player types a name; the first key clears the placeholder.
    menutest::Keys keys;
    for (uint8_t key : {DIK_M, DIK_I, DIK_A})
        keys.press(key);
    auto* field = static_cast<GUILabel*>(gui().findWindow(L"NP_ProfilName_LABEL"));
    ASSERT_EQ(field->getText(), L"mia");
    click(L"NP_OKButton");

    Profil* active = profiles().getActiveProfil();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->getName(), L"mia");
    EXPECT_EQ(profiles().getProfilCount(), 1u);
    EXPECT_EQ(game().getNewProfil(), nullptr);
    EXPECT_FALSE(game().isFirstProfilPending());
    EXPECT_TRUE(std::filesystem::exists(scratch().host("profile.prf")));
    // The main screen opens with its strip for the new player.
    const std::wstring history = menutest::historyText();
    EXPECT_TRUE(history.ends_with(L"HAUPTMENU TUTORIALMENU")) << win32::wideToHost(history);
    ASSERT_NE(Solitaire::SolTutorialManager::instance()->getCurrentStrip(), nullptr);
    EXPECT_EQ(Solitaire::SolTutorialManager::instance()->getCurrentStrip()->getName(), L"HAUPTMENU");
}

TEST_F(GameBindTest, AnEmptyOrPlaceholderNameGivesTheProposedNameAndATakenOneKeepsTheDialog) {
    addProfil(L"Spieler 2")->setShowTutorials(false);
    open(L"PROFILMENU");
    click(L"P_NEUButton");
    // The new player switches the screen tutorials off in the dialog.
    auto* help = static_cast<GUICheckbox*>(gui().findWindow(L"NP_HELP_CHECKBOX_3"));
    ASSERT_TRUE(help->getButton()->isChecked());
    help->getButton()->setChecked(false);
    // The placeholder stands: the proposed name skips the taken "Spieler 2".
    click(L"NP_OKButton");
    ASSERT_NE(profiles().findProfil(L"Spieler 3"), nullptr);
    EXPECT_EQ(profiles().getActiveProfil(), profiles().findProfil(L"Spieler 3"));
    EXPECT_FALSE(profiles().findProfil(L"Spieler 3")->getShowTutorials());
    EXPECT_EQ(currentMenu(), L"PROFILMENU");

    click(L"P_NEUButton");
    auto* field = static_cast<GUILabel*>(gui().findWindow(L"NP_ProfilName_LABEL"));
    field->setText(L"Spieler 2");
    click(L"NP_OKButton");
    EXPECT_EQ(currentMenu(), L"NEUESPROFIL") << "a taken name leaves the dialog open";
    EXPECT_EQ(profiles().getProfilCount(), 2u);
}

TEST_F(GameBindTest, LeavingTheProfileListWithNoProfileMakesOne) {
    open(L"PROFILMENU");
    game().onButtonClicked(*gui().findWindow(L"P_Back"));
    ASSERT_EQ(profiles().getProfilCount(), 1u);
    EXPECT_EQ(profiles().getActiveProfil()->getName(), L"Spieler 1");
    EXPECT_EQ(currentMenu(), L"HAUPTMENU");
}

TEST_F(GameBindTest, EachScreenShowsItsTutorialStripOnce) {
    Profil* p = addProfil(L"Anna");
    profiles().setActiveProfil(p);
    Solitaire::SolTutorialManager& tutorials = *Solitaire::SolTutorialManager::instance();

    menus().activateMenu(L"HAUPTMENU", 0.0);
    settle();
    ASSERT_NE(tutorials.getCurrentStrip(), nullptr);
    EXPECT_EQ(tutorials.getCurrentStrip()->getName(), L"HAUPTMENU");
    EXPECT_EQ(currentMenu(), L"TUTORIALMENU");
    EXPECT_TRUE(p->hasSeenTutorial(L"HAUPTMENU"));

    // Back to the screen: the strip closes and is not asked for again.
    menus().activateMenu(L"HAUPTMENU", 0.0);
    settle();
    EXPECT_EQ(tutorials.getCurrentStrip(), nullptr);
    EXPECT_EQ(currentMenu(), L"HAUPTMENU");

    // Another screen shows its own strip; a screen without one shows nothing.
    open(L"PROFILMENU");
    ASSERT_NE(tutorials.getCurrentStrip(), nullptr);
    EXPECT_EQ(tutorials.getCurrentStrip()->getName(), L"PROFILMENU");
    menus().activateMenu(L"PAUSEMENU", 0.0);
    settle();
    EXPECT_EQ(tutorials.getCurrentStrip(), nullptr);
    EXPECT_TRUE(p->hasSeenTutorial(L"PAUSEMENU")) << "a missing strip counts as seen";

    // A profile that switched tutorials off sees none.
    Profil* q = addProfil(L"Ben");
    q->setShowTutorials(false);
    profiles().setActiveProfil(q);
    menus().activateMenu(L"HAUPTMENU", 0.0);
    settle();
    EXPECT_EQ(tutorials.getCurrentStrip(), nullptr);
}

TEST_F(GameBindTest, ThePauseScreenHoldsTheGameClockAndTakesTheGamesLook) {
    PerfTimer* clock = OstrelEngine::getInstance()->getTimer();
    Profil* p = addProfil(L"Anna");
    p->setShowTutorials(false);
    profiles().setActiveProfil(p);

    open(L"INGAMEMENU");
    EXPECT_EQ(game().getMusicKind(), 2);
    menus().activateMenu(L"PAUSEMENU", 0.0);
    settle();
    EXPECT_NE(clock->getPauseMask() & (1u << 1), 0u);
    EXPECT_EQ(menutest::goalOf(L"P_NEUSTART"), L"FG") << "a free game's look";
    EXPECT_EQ(menutest::goalOf(L"P_ENDE"), L"FG");
    // Opening the pause screen again keeps the clock held.
    menus().activateMenu(L"PAUSEMENU", 0.0);
    EXPECT_NE(clock->getPauseMask() & (1u << 1), 0u);
    menus().activateMenu(L"INGAMEMENU", 0.0);
    settle();
    EXPECT_EQ(clock->getPauseMask() & (1u << 1), 0u);
    menus().activateMenu(L"HAUPTMENU", 0.0);
    EXPECT_EQ(game().getMusicKind(), 0);
}

TEST_F(GameBindTest, LevelWindowsAreOrderedByTheirNumbers) {
    std::vector<GUIWindow*> levels;
    std::vector<std::unique_ptr<GUIWindow, void (*)(GUIWindow*)>> keep;
    for (const wchar_t* name :
         {L"LA_KAP_0_LEVEL_10", L"LA_KAP_0_LEVEL_2", L"LA_KAP_0_LEVEL_0", L"LA_KAP_0_LEVEL_1"}) {
        keep.emplace_back(new GUIWindow(std::wstring(name)), [](GUIWindow* w) { w->release(); });
        levels.push_back(keep.back().get());
    }
    SolitaireGame2::sortLevelWindows(levels);
    std::wstring order;
    for (GUIWindow* w : levels)
        order += w->getName().substr(15) + L" ";
    EXPECT_EQ(order, L"0 1 2 10 ");
}

TEST_F(GameBindTest, WallpaperFilesStayInsideTheUserFolder) {
    const struct {
        const wchar_t* userId;
        const wchar_t* file;
    } cases[] = {
        {L"Herbst_1", L"Herbst_1"},
        {L"..\\..\\autostart", L"autostart"},
        {L"/etc/passwd", L"passwd"},
        {L"C:\\Windows\\win", L"win"},
        {L"a b;rm -rf $HOME", L"abrm-rfHOME"},
        {L"..", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SolitaireGame2::wallpaperFileName(c.userId), c.file) << win32::wideToHost(c.userId);

    // A click on a wallpaper window writes the texture of that name under the
    // cleaned USER_ID in the user folder and opens the folder.
    TextureManager* textures = D3DInterface::getInstance()->getTextureManager();
    auto* tex = new Texture2D();
    tex->setName(L"SHOP_WALLPAPER_3");
    ASSERT_TRUE(tex->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    ASSERT_TRUE(textures->addTexture(tex, true));
    GUIWindow* window =
        guitest::addRoot(L"<WINDOW NAME=\"SHOP_WALLPAPER_3\" USER_ID=\"..\\..\\herbst\"><WINDOW_PARAMS>" +
                         guitest::rectXml(0, 0, 100, 100) + L"</WINDOW_PARAMS></WINDOW>");
    std::vector<std::wstring> opened;
    win32::setShellOpenHook([&](const std::wstring& target) {
        opened.push_back(target);
        return true;
    });
    game().onButtonClicked(*window);
    const std::string folder = win32::toHostPath(AppInfo::getInstance()->getUserDirectory());
    EXPECT_TRUE(std::filesystem::exists(folder + "/herbst.png"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/../../herbst.png"));
    std::filesystem::remove(folder + "/herbst.png");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], AppInfo::getInstance()->getUserDirectory());
    std::erase(textures->m_textures2D, tex);
    tex->release();
}

TEST_F(GameBindTest, CommandsWithoutTheirSubjectDoNothing) {
    // No highscore chosen, no active profile, no web address as update page:
    // nothing happens and nothing breaks.
    std::vector<std::wstring> opened;
    win32::setShellOpenHook([&](const std::wstring& target) {
        opened.push_back(target);
        return true;
    });
    for (const wchar_t* name : {L"HSE_COPYSEED", L"HSE_SPIELEN", L"HSE_DELETE", L"ResetStory", L"H_ResetTut",
                                L"P_DELButton", L"NP_OKButton", L"STG_RESET", L"I_Undo_Step", L"O_UPDATE"}) {
        GUIWindow* w = guitest::addRoot(L"<WINDOW NAME=\"" + std::wstring(name) + L"\"/>");
        game().onButtonClicked(*w);
    }
    EXPECT_EQ(profiles().getProfilCount(), 0u);
    EXPECT_EQ(game().getNewProfil(), nullptr);
    EXPECT_TRUE(opened.empty()) << "the program's version information names no web address";
}

TEST_F(GameBindTest, AChosenHighscoreOutlivesAResetOfItsList) {
    XMLNode node = guitest::parse(L"<VARIANTE NAME=\"V\" FILE=\"x.sol\"/>");
    auto* variant = new Solitaire::SolVariant(node);
    Solitaire::SolitaireManager* catalogue = Solitaire::SolitaireManager::instance();
    catalogue->setCurrent(nullptr, nullptr, variant);
    auto* entry = new Solitaire::HighscoreEintrag(L"Anna", 1200.0f, L"seed 7", nullptr);
    variant->m_highscores.push_back(entry);
    GUIWindow* row = guitest::addRoot(L"<WINDOW NAME=\"STG_ROW\"/>");
    row->setUserData(entry);
    game().onHighscoreEntryClicked(*row);
    GUILabel* seed = static_cast<GUILabel*>(guitest::addRoot(L"<WINDOW TYPE=\"LABEL\" NAME=\"FG_SEED\"/>"));

    // The list is emptied while the entry is chosen (a reset takes the
    // active player's entries): the choice is dropped with it, and the seed
    // buttons find nothing to copy or play.
    profiles().setActiveProfil(addProfil(L"Anna"));
    for (const wchar_t* name : {L"STG_RESET", L"HSE_COPYSEED", L"HSE_SPIELEN", L"HSE_DELETE"})
        game().onButtonClicked(*guitest::addRoot(L"<WINDOW NAME=\"" + std::wstring(name) + L"\"/>"));
    EXPECT_TRUE(variant->m_highscores.empty());
    EXPECT_EQ(seed->getText(), L"");

    // With an entry chosen, its seed is copied to the seed field.
    entry = new Solitaire::HighscoreEintrag(L"Ben", 900.0f, L"seed 8", nullptr);
    variant->m_highscores.push_back(entry);
    row->setUserData(entry);
    game().onHighscoreEntryClicked(*row);
    game().onButtonClicked(*guitest::addRoot(L"<WINDOW NAME=\"HSE_COPYSEED\"/>"));
    EXPECT_EQ(seed->getText(), L"seed 8");
    // Deleting it takes it from the list, and the profiles are written.
    game().onButtonClicked(*guitest::addRoot(L"<WINDOW NAME=\"HSE_DELETE\"/>"));
    EXPECT_TRUE(variant->m_highscores.empty());
    EXPECT_TRUE(std::filesystem::exists(scratch().host("profile.prf")));

    catalogue->setCurrent(nullptr, nullptr, nullptr);
    variant->release();
}

TEST(GameShell, OnlyWebAddressesAreOpenedAsUpdatePage) {
    const struct {
        const wchar_t* target;
        bool web;
    } cases[] = {
        {L"https://example.org/update", true},
        {L"HTTP://example.org", true},
        {L"http://", false},
        {L"file:///etc/passwd", false},
        {L"/usr/bin/xterm", false},
        {L"https://example.org/a b", false},
        {L"https://example.org/\nx", false},
        {L"-https://example.org", false},
        {L"javascript:alert(1)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::isWebAddress(c.target), c.web) << win32::wideToHost(c.target);
}

} // namespace
