// The campaign map, the shop and the special powers on the shipped screens:
// level windows and flags following the profile's campaign results, the
// buildings appearing once, the pulse of the next level, the tooltips and
// the info line; prices that must be exceeded, games without a pile for the
// bought card, the wildcard chooser; powers charged by suit, armed and used;
// the hint's ten-second recharge on the game clock.

#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/styles/GameStyle.h"
#include "cards/styles/StyleManager.h"
#include "core/Logger.h"
#include "core/time/PerfTimer.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MainWindow.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "game/SolitaireGame2.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "graphics2d/Effect.h"
#include "gui/GUISystem.h"
#include "gui/GUITooltipParam.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/fonts/FontServices.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "progress/CampaignResult.h"
#include "progress/Profil.h"
#include "progress/SolTutorialManager.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/Image.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::profiles;
using gametest::currentMenu;

using namespace Ostrel;
using Solitaire::ClickMode;
using Solitaire::Karte;
using Solitaire::Kartenmanager;
using Solitaire::KapitelResult;
using Solitaire::LevelResult;
using Solitaire::StyleManager;
using Solitaire::Profil;
using Solitaire::ProfilManager;
using Solitaire::SolitaireGame2;

using gametest::cards;

// Gives the goal a window was last sent to, which is already the new one while the blend towards
// it still runs. A null window yields a text that matches no goal, so the comparison fails
// readably instead of crashing.
std::wstring goalOf(GUIWindow* w) {
    return w ? w->getLastGoal().getName() : L"<null>";
}

using gametest::narrow;

// The whole game on the shipped data, once per process.
class CampaignShopPowersTest : public ::testing::Test {
protected:
    // Does nothing once the game exists, so each SetUp can call it. An assertion that fails in
    // here leaves only this function, which is why SetUp tests the game pointer again before using
    // it.
    static void startGame() {
        if (s_start.game)
            return;
        ASSERT_NO_FATAL_FAILURE(s_start.start(
            {.scratch = "campaignshop", .engine = [] { return gametest::startEngineAt(1024, 768); }}));
    }
    // The profiles are cleared while the game still exists, then the game is stopped. googletest
    // runs this after each suite, also for the derived fixtures ShopPrices and Powers, and the
    // next suite's first SetUp calls startGame again.
    static void TearDownTestSuite() {
        profiles().clear();
        s_start.stop();
    }

    // The game object is shared by the tests of a suite, so each one begins without profiles and
    // outside story mode. Tests that need a player or story mode set them up themselves.
    void SetUp() override {
        startGame();
        ASSERT_NE(s_start.game, nullptr);
        ASSERT_TRUE(game().isLoaded());
        profiles().clear();
        game().setStoryGame(false);
    }
    void TearDown() override { profiles().clear(); }

    static SolitaireGame2& game() { return *s_start.game; }

    // A profile fitted to the campaign map, made active.
    static Profil* activeProfil(const std::wstring& name = L"Anna") {
        // The new profile replaces the active one, so a second call with another name switches
        // players. The power tests use this to get a player without the unlocks.
        return gametest::addActivePlayer(game(), name);
    }

    // A few frames of the GUI on real time so blends reach their goals.
    static void settle(int frames = 8) {
        // The GUI is given its step in seconds and the clock moves by the same 250 ms, so both
        // agree. The default of eight frames makes two seconds.
        for (int i = 0; i < frames; ++i) {
            s_start.clock->advanceMs(250);
            GUIMenuManagerN::getInstance()->update(0.25);
            GUISystem::getInstance()->update(0.25);
        }
    }

    // Leaves the start screen (which routes by the profiles) for a screen.
    static void openMenu(const wchar_t* name) {
        // From the start screen, or with no menu open, the main menu is activated first and the
        // wanted screen after it. From any other screen the change is direct.
        GUIMenuManagerN* menus = GUIMenuManagerN::getInstance();
        if (currentMenu() == L"STARTMENU" || currentMenu() == L"<none>")
            menus->activateMenu(L"HAUPTMENU", 0.0);
        menus->activateMenu(name, 0.0);
    }

    static GUIWindow* window(const wchar_t* name) { return GUISystem::getInstance()->findWindow(name); }

    // Static in the base class, so the derived fixtures work on the same game and the same test
    // clock.
    static inline gametest::GameTestStart<> s_start;
};

// --- the campaign map --------------------------------------------------------------

TEST_F(CampaignShopPowersTest, LevelWindowsAreOrderedByTheNumberInTheirName) {
    // Plain character order would put "_10" before "_2" and give it level 2.
    std::vector<std::unique_ptr<GUIWindow>> owned;
    // Sorting reorders only these plain pointers. The windows stay owned by the other vector,
    // which must live until the names have been read.
    std::vector<GUIWindow*> levels;
    for (const wchar_t* name : {L"LA_KAP_0_LEVEL_10", L"LA_KAP_0_LEVEL_2", L"LA_KAP_0_LEVEL_0", L"LA_KAP_0_LEVEL_11",
                                L"LA_KAP_0_LEVEL_1", L"LA_KAP_0_LEVEL_9"}) {
        owned.push_back(std::make_unique<GUIWindow>(std::wstring(name)));
        levels.push_back(owned.back().get());
    }
    SolitaireGame2::sortLevelWindows(levels);
    std::vector<std::wstring> names;
    for (GUIWindow* w : levels)
        names.push_back(w->getName());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"LA_KAP_0_LEVEL_0", L"LA_KAP_0_LEVEL_1", L"LA_KAP_0_LEVEL_2",
                                                L"LA_KAP_0_LEVEL_9", L"LA_KAP_0_LEVEL_10", L"LA_KAP_0_LEVEL_11"}));

    // The shipped map: level l of chapter c is the window with that number.
    const auto& labels = game().getLevelLabels();
    // Three chapters are expected, and each must have at least one level, or the name check below
    // would pass without comparing anything.
    ASSERT_EQ(labels.size(), 3u);
    for (size_t c = 0; c < labels.size(); ++c) {
        ASSERT_FALSE(labels[c].empty());
        for (size_t l = 0; l < labels[c].size(); ++l)
            EXPECT_EQ(labels[c][l]->getName(),
                      L"LA_KAP_" + std::to_wstring(c) + L"_LEVEL_" + std::to_wstring(l));
    }
}

// Results are written straight into the profile and read back as window goals. For a level 0 is
// locked, 1 open, 2 bronze and 4 gold; 5, a perfect level, also shows GOLD. A chapter uses the
// same scale, with 3 for silver.
TEST_F(CampaignShopPowersTest, LevelWindowsAndFlagsShowTheProfilesResults) {
    Profil* p = activeProfil();
    ASSERT_GE(p->getCampaign().size(), 2u);
    KapitelResult* first = p->findChapterResult(0);
    KapitelResult* second = p->findChapterResult(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->m_levels.size(), 4u);
    // Open chapter: bronze, perfect, open, locked. Locked chapter: results that must not show.
    const int32_t results[] = {2, 5, 1, 0};
    for (uint32_t l = 0; l < 4; ++l)
        first->findLevelResult(l)->m_result = results[l];
    // The first chapter is open and the second locked. The second one's levels all hold gold, so
    // AUS on its windows proves that the chapter's lock outweighs the level results.
    first->m_result = 1;
    second->m_result = 0;
    for (LevelResult& level : second->m_levels)
        level.m_result = 4;

    // The states are worked out from the level results before the flags get their goals. The same
    // pair of calls follows again below, once the results have changed.
    game().updateChapterStates();
    game().applyChapterFlagGoals();
    const auto& labels = game().getLevelLabels();
    struct Row {
        size_t chapter, level;
        const wchar_t* goal;
    };
    const Row rows[] = {{0, 0, L"BRONZE"}, {0, 1, L"GOLD"}, {0, 2, L"UNLOCKED"}, {0, 3, L"LOCKED"},
                        {1, 0, L"AUS"},    {1, 1, L"AUS"},  {1, 2, L"AUS"},      {1, 3, L"AUS"}};
    for (const Row& row : rows)
        EXPECT_EQ(goalOf(labels[row.chapter][row.level]), row.goal)
            << "chapter " << row.chapter << " level " << row.level;
    // The chapter has no medal yet (one level open): the flag shows it open; a locked chapter has none.
    ASSERT_EQ(game().getChapterFlags().size(), 3u);
    EXPECT_EQ(first->m_result, 1);
    // Each flag entry pairs the window with the chapter result it shows, so the number and the
    // window's goal are checked separately.
    EXPECT_EQ(game().getChapterFlags()[0].second, 1);
    EXPECT_EQ(goalOf(game().getChapterFlags()[0].first), L"UNLOCKED");
    EXPECT_EQ(goalOf(game().getChapterFlags()[1].first), L"AUS");

    // The open level without a medal pulses: plain for two seconds, then fading.
    game().highlightNewLevel();
    EXPECT_EQ(game().getPulseLevelWindow(), labels[0][2]);
    EXPECT_DOUBLE_EQ(game().getLevelPulse(), 2.0);
    // The opacity is read after calling the draw hook for the window. The hook's two flags are
    // passed along but not checked here.
    bool a = true, b = true;
    game().beforeDrawLevelLabel(*labels[0][2], a, b);
    EXPECT_DOUBLE_EQ(labels[0][2]->getDrawOptions().m_alpha, 1.0);

    // Every level with a medal (three gold, one bronze) and two star cards
    // each: the chapter earns silver (its silver row asks four silver levels)
    // and nothing pulses.
    first->findLevelResult(2)->m_result = 4;
    // The levels now stand at 2, 5, 4 and 4. None is left at 1, so the highlight finds no open
    // level without a medal and its window becomes null.
    first->findLevelResult(3)->m_result = 4;
    for (LevelResult& level : first->m_levels)
        level.m_bestStars = 2;
    game().updateChapterStates();
    game().applyChapterFlagGoals();
    game().highlightNewLevel();
    EXPECT_EQ(game().getPulseLevelWindow(), nullptr);
    EXPECT_EQ(first->m_result, 3);
    EXPECT_EQ(game().getChapterFlags()[0].second, 3);
    EXPECT_EQ(goalOf(game().getChapterFlags()[0].first), L"SILBER");
}

// The pulse begins after the two plain seconds. It falls from 1 to 0 within 0.4 s and then climbs
// again: 2200 ms gives 0.5, 2400 ms gives 0 and 2600 ms gives 0.5 on the way up.
TEST_F(CampaignShopPowersTest, TheHighlightedLevelShowsPlainlyForTwoSecondsThenPulses) {
    Profil* p = activeProfil();
    p->findChapterResult(0)->m_result = 1;
    p->findChapterResult(0)->findLevelResult(0)->m_result = 1;
    GUIWindow* level = game().getLevelLabels()[0][0];
    GUIWindow* other = game().getLevelLabels()[0][1];
    // Game time after the highlight, and the level's opacity then.
    struct Row {
        int elapsedMs;
        double alpha;
    };
    for (const Row& row : {Row{1000, 1.0}, Row{2200, 0.5}, Row{2400, 0.0}, Row{2600, 0.5}}) {
        // Highlighting again restarts the pulse, so each row's time counts from zero and does not
        // add to the row before.
        game().highlightNewLevel();
        ASSERT_EQ(game().getPulseLevelWindow(), level);
        PerfTimer* timer = OstrelEngine::getInstance()->getTimer();
        // Takes up the clock time that passed before the loop, so that the first frame measures
        // only its own 100 ms.
        timer->update();
        // The order within a frame matters: the clock moves, the timer reads it, and the game then
        // updates on the timer's new step. A row of 2200 ms takes 22 such frames.
        for (int t = 0; t < row.elapsedMs; t += 100) {
            s_start.clock->advanceMs(100);
            timer->update();
            game().update();
        }
        bool draw = true, second = true;
        game().beforeDrawLevelLabel(*level, draw, second);
        // The hook also runs for a neighbouring level that is not highlighted, which must stay
        // fully opaque whatever the pulse is doing.
        game().beforeDrawLevelLabel(*other, draw, second);
        EXPECT_NEAR(level->getDrawOptions().m_alpha, row.alpha, 1e-3) << row.elapsedMs << " ms";
        EXPECT_DOUBLE_EQ(other->getDrawOptions().m_alpha, 1.0);
    }
}

// A building has two unlocks: its own name allows it to appear, and the name with _SHOWN records
// that it has appeared. The second one is what keeps the blend and the bounce from running again
// on later map updates.
TEST_F(CampaignShopPowersTest, ABuildingAppearsOnceWithItsBounceAndTheFireworksPlayOnce) {
    Profil* p = activeProfil();
    const auto& buildings = game().getBuildingWindows();
    ASSERT_EQ(buildings.size(), 3u);
    EXPECT_EQ(buildings[0]->getName(), L"BUILDING_0_MUEHLE");
    EXPECT_EQ(buildings[1]->getName(), L"BUILDING_1_BURG");
    EXPECT_EQ(buildings[2]->getName(), L"BUILDING_2_STERNWARTE");

    // Without their unlocks both stay hidden.
    game().updateCampaignMap();
    EXPECT_EQ(goalOf(buildings[0]), L"AUS");
    EXPECT_EQ(goalOf(buildings[1]), L"AUS");
    EXPECT_FALSE(p->hasUnlock(L"BUILDING_0_MUEHLE_SHOWN"));

    // The unlock arrives while the map is closed: the next update, on the
    // open map, blends the mill in.
    openMenu(L"LEVELAUSWAHLMENU");
    settle();
    // (The map's tip is closed.)
    while (currentMenu() == L"TUTORIALMENU" && Solitaire::SolTutorialManager::instance()->isShown()) {
        // Closing the tip needs GUI frames before the menu underneath is current again, so the
        // loop settles after each close and then looks once more, in case another tip follows.
        Solitaire::SolTutorialManager::instance()->closeTutorial();
        settle();
    }
    ASSERT_EQ(currentMenu(), L"LEVELAUSWAHLMENU");
    p->addUnlock(L"BUILDING_0_MUEHLE", false);
    game().updateCampaignMap();
    EXPECT_TRUE(p->hasUnlock(L"BUILDING_0_MUEHLE_SHOWN"));
    // The window is still on its way, yet its last goal is already AN. The blend and the goal are
    // therefore checked separately.
    EXPECT_TRUE(buildings[0]->isBlending());
    EXPECT_EQ(goalOf(buildings[0]), L"AN");
    EXPECT_EQ(goalOf(buildings[1]), L"AUS");
    // A negative time left means that no bounce is running. It must not start while the building
    // is still blending in.
    EXPECT_LT(game().getBuildingPops()[0].timeLeft, 0.0f);
    // Two seconds of GUI time are enough for the blend to finish. The bounce lasts six seconds, so
    // it is still running when it is checked.
    settle();
    // It stood: the bounce is armed.
    EXPECT_FALSE(buildings[0]->isBlending());
    EXPECT_FLOAT_EQ(game().getBuildingPops()[0].duration, 6.0f);
    EXPECT_FLOAT_EQ(game().getBuildingPops()[0].amplitude, 0.25f);
    EXPECT_GT(game().getBuildingPops()[0].timeLeft, 0.0f);

    // Later updates show it at once, with no second bounce.
    const auto before = game().getBuildingPops()[0];
    game().updateCampaignMap();
    EXPECT_FALSE(buildings[0]->isBlending());
    EXPECT_EQ(goalOf(buildings[0]), L"AN");
    settle();
    // The earlier entry was copied by value. Time may have run down since then or stood still, but
    // a second bounce would set it back up and fail here.
    EXPECT_LE(game().getBuildingPops()[0].timeLeft, before.timeLeft);

    // The fireworks are marked played the first time only.
    p->addUnlock(L"FIREWORKS", false);
    game().updateCampaignMap();
    EXPECT_TRUE(p->hasUnlock(L"FIREWORKS_SHOWN"));
    // The first update has added the FIREWORKS_SHOWN mark. An unchanged count after the next
    // update shows that nothing is recorded twice.
    const size_t unlocks = p->getUnlocks().size();
    game().updateCampaignMap();
    EXPECT_EQ(p->getUnlocks().size(), unlocks);
}

// Entering a window builds the text, which the game keeps until the next enter, and the tooltip
// callback only hands it out. The tests therefore call the enter handler first and copy each text
// before hovering over something else.
TEST_F(CampaignShopPowersTest, HoveringShowsTheChapterAndLevelResults) {
    Profil* p = activeProfil();
    KapitelResult* first = p->findChapterResult(0);
    first->m_result = 1;
    // Level 0 has silver and one star, so its tooltip has results to show. Level 1 is locked and
    // must give a different text.
    first->findLevelResult(0)->m_result = 3;
    first->findLevelResult(0)->m_bestStars = 1;
    first->findLevelResult(1)->m_result = 0;
    const auto& buildings = game().getBuildingWindows();
    const auto& flags = game().getChapterFlags();
    ASSERT_NE(flags[0].first, nullptr);

    // The building and its flag tell the same.
    game().onChapterBuildingEnter(*buildings[0]);
    const std::wstring chapterText = game().getChapterTooltipText();
    EXPECT_FALSE(chapterText.empty());
    game().onChapterBuildingEnter(*flags[0].first);
    EXPECT_EQ(game().getChapterTooltipText(), chapterText);
    std::wstring tip;
    GUITooltipParam* param = buildings[0]->findTooltipParam(L"KAPITEL_TOOLTIP");
    ASSERT_NE(param, nullptr);
    // The callback writes into the string it is given, which must then equal the text stored when
    // the building was entered.
    game().onChapterTooltipText(*buildings[0], *param, tip);
    EXPECT_EQ(tip, chapterText);
    // A locked chapter says so.
    game().onChapterBuildingEnter(*buildings[1]);
    EXPECT_FALSE(game().getChapterTooltipText().empty());
    EXPECT_NE(game().getChapterTooltipText(), chapterText);

    // A level with points goals lists its thresholds; a locked level says it is locked.
    GUIWindow* level0 = game().getLevelLabels()[0][0];
    GUIWindow* level1 = game().getLevelLabels()[0][1];
    game().onLevelLabelEnter(*level0);
    const std::wstring levelText = game().getLevelTooltipText();
    Solitaire::SolVariant* variant = Solitaire::SolitaireManager::instance()
                                         ->findCategory(L"KAMPAGNE")
                                         ->findGame(L"KAPITEL_0")
                                         ->findVariant(L"LEVEL_0");
    ASSERT_NE(variant, nullptr);
    // The first points threshold is searched for as a whole number, taken from the level's own
    // definition, so the test follows the shipped data when a goal is changed.
    EXPECT_NE(levelText.find(std::to_wstring(int(variant->m_points[0]))), std::wstring::npos) << narrow(levelText);
    game().onLevelLabelEnter(*level1);
    EXPECT_FALSE(game().getLevelTooltipText().empty());
    EXPECT_NE(game().getLevelTooltipText(), levelText);

    // The info line names the hovered level, then only the running chapter.
    auto* info = dynamic_cast<GUILabel*>(window(L"LA_INFO"));
    ASSERT_NE(info, nullptr);
    game().onLevelLabelEnter(*level0);
    const std::wstring withLevel = info->getText();
    game().onLevelLabelLeave(*level0);
    EXPECT_NE(info->getText(), withLevel);
    // Leaving the level drops its part of the line, so what remains must be shorter as well as
    // different.
    EXPECT_LT(info->getText().size(), withLevel.size());
}

// The click handler finds chapter and level from the window it is given, by its place among the
// level labels: the second label of the first chapter gives chapter 0 and level 1. Any other
// window resets both numbers to -1, so no half-valid pair remains.
TEST_F(CampaignShopPowersTest, AClickOnALevelMakesItTheRunningOne) {
    Profil* p = activeProfil();
    p->findChapterResult(0)->m_result = 1;
    p->findChapterResult(0)->findLevelResult(1)->m_result = 1;
    game().onLevelLabelClicked(*game().getLevelLabels()[0][1]);
    EXPECT_EQ(game().getRunningChapter(), 0);
    EXPECT_EQ(game().getRunningLevel(), 1);
    // A window that is no level leaves no level running.
    game().onLevelLabelClicked(*game().getBuildingWindows()[0]);
    EXPECT_EQ(game().getRunningChapter(), -1);
    EXPECT_EQ(game().getRunningLevel(), -1);
}

// --- the shop ----------------------------------------------------------------------

// A dealt game of the shipped definition, with the points given.
void dealShipped(const wchar_t* file, float points) {
    // The old cards are cleared before the definition is loaded, so that only the new game's piles
    // are found. The points are set last, after the deal, so the table holds exactly the given
    // amount. A failed load leaves only this helper, and the calling test goes on.
    XMLNode doc;
    ASSERT_TRUE(doc.load(std::wstring(L"data\\Spiele\\") + file)) << narrow(file);
    cards().clear();
    cards().loadGameDefinition(doc);
    cards().startGame(L"SHOP", true, {}, {}, 0.0f);
    cards().setPoints(points, true);
}

// A missing pile counts as an empty one.
size_t pileSize(Solitaire::Kartenstapel* pile) {
    return pile ? pile->getCards().size() : 0;
}

// The prices sit in a style object shared by the whole process. They are saved before each test
// and put back afterwards, so that a test can set its own without changing the next one's.
class ShopPrices : public CampaignShopPowersTest {
protected:
    void SetUp() override {
        CampaignShopPowersTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be asked for here before the game is touched.
        if (HasFatalFailure())
            return;
        activeProfil();
        style = StyleManager::instance().getGameStyle();
        ASSERT_NE(style, nullptr);
        savedJoker = style->m_priceJoker;
        savedWildcard = style->m_priceWildcard;
    }
    void TearDown() override {
        // TearDown runs even if SetUp stopped early. Then the style is still null and no prices
        // were saved, so only the base part is left to do.
        if (!style)
            return CampaignShopPowersTest::TearDown();
        style->m_priceJoker = savedJoker;
        style->m_priceWildcard = savedWildcard;
        CampaignShopPowersTest::TearDown();
    }
    Solitaire::GameStyle* style = nullptr;
    int32_t savedJoker = 0;
    int32_t savedWildcard = 0;
};

// The comparison is strict. With 25001 points and a price of 25000 the card is bought and 1 point
// stays; with exactly 25000 it is refused. At a price of 0 even half a point buys and nothing is
// taken, while 0 or negative points do not.
TEST_F(ShopPrices, OnlyPointsAboveThePriceBuyAndThePriceIsTakenOnce) {
    struct Row {
        float points;
        int32_t price;
        bool bought;
        float pointsAfter;
    };
    const Row rows[] = {
        {25001.0f, 25000, true, 1.0f}, {25000.0f, 25000, false, 25000.0f}, {24999.0f, 25000, false, 24999.0f},
        {0.0f, 0, false, 0.0f},        {0.5f, 0, true, 0.5f},              {-10.0f, 0, false, -10.0f},
    };
    GUIWindow* joker = window(L"S_JOKER");
    GUIWindow* wildcard = window(L"S_WILDCARD");
    ASSERT_NE(joker, nullptr);
    ASSERT_NE(wildcard, nullptr);
    // All twelve attempts share one deal, so bought cards stay on their piles. Each row therefore
    // compares with the size read just before its own attempt.
    dealShipped(L"Kampagne1.dat", 0.0f);
    for (const bool buyJoker : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << (buyJoker ? "joker" : "wildcard") << " points " << row.points
                                            << " price " << row.price);
            cards().setPoints(row.points, true);
            (buyJoker ? style->m_priceJoker : style->m_priceWildcard) = row.price;
            Solitaire::Kartenstapel* pile = buyJoker ? cards().findJokerPile() : cards().findWildcardPile();
            ASSERT_NE(pile, nullptr);
            const size_t before = pileSize(pile);
            // Opened anew for each row, because a purchase in the row before has left the shop for
            // the table.
            openMenu(L"SHOPMENU");
            if (buyJoker)
                game().onBuyJoker(*joker);
            else
                game().onBuyWildcard(*wildcard);
            EXPECT_EQ(pileSize(pile), before + (row.bought ? 1u : 0u));
            EXPECT_FLOAT_EQ(cards().getPoints(), row.pointsAfter);
            // A purchase goes back to the table at once; a refusal keeps the shop open.
            EXPECT_EQ(currentMenu(), row.bought ? L"INGAMEMENU" : L"SHOPMENU");
        }
    }
}

// The chooser's position is read from the game before buying, since the shared game may have left
// it anywhere. The five steps only move it on from there.
TEST_F(ShopPrices, TheBoughtWildcardIsTheChosenCard) {
    dealShipped(L"Kampagne1.dat", 100000.0f);
    style->m_priceWildcard = 10;
    GUIWindow* next = window(L"S_WILDCARD_NEXT");
    ASSERT_NE(next, nullptr);
    for (int i = 0; i < 5; ++i)
        game().onNextWildcard(*next);
    const int32_t value = game().getShopWildcardValue();
    const int32_t suit = game().getShopWildcardSuit();
    game().onBuyWildcard(*window(L"S_WILDCARD"));
    const std::vector<Karte*> onPile = cards().findWildcardPile()->getCards();
    ASSERT_FALSE(onPile.empty());
    // A bought card is expected at the end of the pile, behind the cards already there.
    const Karte* bought = onPile.back();
    EXPECT_TRUE(bought->isWildcard());
    EXPECT_EQ(bought->getValue(), value);
    EXPECT_EQ(bought->getColour(), suit);
    EXPECT_FLOAT_EQ(cards().getPoints(), 100000.0f - 10.0f);
}

// A million points against prices of 100 rule out a refusal for lack of points, so only the absent
// pile can stop the sale. The handlers must notice this before they charge, and say so in the log.
TEST_F(ShopPrices, AGameWithoutAPileForTheCardSellsNothingAndKeepsThePoints) {
    dealShipped(L"Klondike1.dat", 1000000.0f);
    ASSERT_EQ(cards().findJokerPile(), nullptr);
    ASSERT_EQ(cards().findWildcardPile(), nullptr);
    style->m_priceJoker = 100;
    style->m_priceWildcard = 100;
    // Counts the cards of the whole game, so a card created without a pile to lie on would be
    // noticed too.
    const size_t cardCount = cards().getCards().size();
    openMenu(L"SHOPMENU");
    LogCapture log;
    game().onBuyJoker(*window(L"S_JOKER"));
    game().onBuyWildcard(*window(L"S_WILDCARD"));
    EXPECT_FLOAT_EQ(cards().getPoints(), 1000000.0f);
    EXPECT_EQ(cards().getCards().size(), cardCount);
    EXPECT_EQ(currentMenu(), L"SHOPMENU");
    EXPECT_TRUE(log.contains(L"no joker pile")) << narrow(log.text());
    EXPECT_TRUE(log.contains(L"no wildcard pile")) << narrow(log.text());
}

// The buttons that cost points say what they cost in the game being dealt,
// and the points display lists every gain and cost, a double click that
// moves nothing among them; a style that charges nothing says nothing.
TEST_F(CampaignShopPowersTest, ThePaidButtonsTellTheirCostInTheGameBeingPlayed) {
    struct Row {
        const wchar_t* file;
        const wchar_t* undo;    // in the undo buttons' tips
        const wchar_t* shuffle; // in the shuffle button's tip
        const wchar_t* hint;    // in the hint bar's tip
    };
    // The two games differ in their undo and hint costs, 100 against 250. A tip that kept the text
    // of the game before would fail on the second row.
    const Row rows[] = {{L"Klondike1.dat", L"100", L"500", L"100"}, {L"Canfield.dat", L"250", L"500", L"250"}};
    // The text is asked for at each call, so it belongs to the game dealt at that moment. A
    // missing window or tooltip gives an empty text, in which no cost can be found.
    const auto tipOf = [](const wchar_t* name) {
        GUIWindow* w = window(name);
        GUITooltipParam* param = w ? w->findTooltipParam(L"DEF") : nullptr;
        std::wstring text;
        if (param)
            param->getText(text);
        return text;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(narrow(row.file));
        dealShipped(row.file, 1000.0f);
        for (const wchar_t* name : {L"I_Undo_Step", L"I_Undo_Start", L"I_Redo_Step", L"I_Redo_End"})
            EXPECT_NE(tipOf(name).find(row.undo), std::wstring::npos) << narrow(name) << ": " << narrow(tipOf(name));
        EXPECT_NE(tipOf(L"I_Shuffle").find(row.shuffle), std::wstring::npos) << narrow(tipOf(L"I_Shuffle"));
        EXPECT_NE(tipOf(L"I_TIPP").find(row.hint), std::wstring::npos) << narrow(tipOf(L"I_TIPP"));
        const std::wstring points = tipOf(L"I_Points");
        // This penalty is read from the dealt game's style instead of the table above, so the
        // expected number is always the one in force.
        const float dbl = cards().gameStyle().m_wrongDblPenalty;
        EXPECT_NE(points.find(std::to_wstring(int(dbl))), std::wstring::npos) << narrow(points);
        EXPECT_NE(points.find(std::wstring(L"-") + row.shuffle), std::wstring::npos) << narrow(points);
    }
    // Free of charge: the plain tip.
    Solitaire::ScoreStyle& style = cards().gameStyle();
    // The style in use belongs to Canfield, the last game dealt, where shuffling costs 500. With
    // the cost at zero that number must vanish from the tip. The cost is put back before the
    // checks, so the shared style is unchanged even if they fail.
    const float saved = style.m_mischenPenalty;
    style.m_mischenPenalty = 0.0f;
    const std::wstring plain = tipOf(L"I_Shuffle");
    style.m_mischenPenalty = saved;
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(plain.find(L"500"), std::wstring::npos) << narrow(plain);
}

// The chooser counts like a two-digit number: the value runs from 0 to 12, and passing its end
// moves the suit on, which itself wraps from 3 to 0. Stepping back from value 0 of suit 3
// therefore gives value 12 of suit 2.
TEST_F(CampaignShopPowersTest, TheWildcardChooserRunsThroughAll52Cards) {
    GUIWindow* next = window(L"S_WILDCARD_NEXT");
    GUIWindow* prev = window(L"S_WILDCARD_PREV");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(prev, nullptr);
    // Bring the chooser to the start state, the ace of hearts (value 0, suit 3).
    while (game().getShopWildcardValue() != 0 || game().getShopWildcardSuit() != 3)
        game().onNextWildcard(*next);

    // One step back from the ace of hearts is the king of spades.
    game().onPrevWildcard(*prev);
    EXPECT_EQ(game().getShopWildcardValue(), 12);
    EXPECT_EQ(game().getShopWildcardSuit(), 2);
    // Undoes the step back, so that the count of 52 begins at the ace of hearts.
    game().onNextWildcard(*next);

    // Value first, then suit: every card once, back to the start after 52.
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (int i = 0; i < 52; ++i) {
        // The card is noted before the step, so the starting card is the first of the 52 and the
        // last step leads back to it.
        seen.emplace_back(game().getShopWildcardSuit(), game().getShopWildcardValue());
        game().onNextWildcard(*next);
    }
    EXPECT_EQ(game().getShopWildcardValue(), 0);
    EXPECT_EQ(game().getShopWildcardSuit(), 3);
    std::sort(seen.begin(), seen.end());
    // After sorting, equal cards would lie side by side and unique would return an earlier end. 52
    // different pairs within 4 suits of 13 values can only be the full pack.
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.front(), std::make_pair(0, 0));
    EXPECT_EQ(seen.back(), std::make_pair(3, 12));
    // After the king of hearts comes the ace of clubs.
    for (int i = 0; i < 12; ++i)
        game().onNextWildcard(*next);
    // Twelve steps have reached value 12 of suit 3. This one wraps the value and the suit
    // together.
    game().onNextWildcard(*next);
    EXPECT_EQ(game().getShopWildcardValue(), 0);
    EXPECT_EQ(game().getShopWildcardSuit(), 0);
    // And 52 steps back return too.
    for (int i = 0; i < 52; ++i)
        game().onPrevWildcard(*prev);
    EXPECT_EQ(game().getShopWildcardValue(), 0);
    EXPECT_EQ(game().getShopWildcardSuit(), 0);
}

// --- the special powers -------------------------------------------------------------

class Powers : public CampaignShopPowersTest {
protected:
    // Prepares a player with all four powers unlocked, empty bars, a dealt campaign game and no
    // armed click. Story mode is switched on again at the end, because the base SetUp turned it
    // off and powers charge only in story games.
    void SetUp() override {
        CampaignShopPowersTest::SetUp();
        if (HasFatalFailure())
            return;
        profil = activeProfil();
        for (const wchar_t* unlock : {L"GOD0", L"GOD1", L"GOD2", L"GOD3"})
            profil->addUnlock(unlock, false);
        ASSERT_EQ(game().getGodBars().size(), 4u);
        // The bars are windows of the shared game and keep their filling from one test to the
        // next, so they are emptied here.
        for (GUIProgressBar* bar : game().getGodBars()) {
            ASSERT_NE(bar, nullptr);
            bar->setFraction(0.0f);
        }
        dealShipped(L"Kampagne1.dat", 0.0f);
        cards().setClickMode(Solitaire::CLICK_NONE);
        game().setStoryGame(true);
    }
    GUIProgressBar* bar(size_t n) { return game().getGodBars()[n]; }
    // Fills the bar only. The profile keeps its own percentage, so tests that check it must set
    // that as well.
    void fill(size_t n) { bar(n)->setFraction(1.0f); }
    Profil* profil = nullptr;
};

// Suits and powers are numbered differently: suit 3 charges power 0, suit 0 power 1, suit 2 power
// 2 and suit 1 power 3. Checking all four bars for each suit also catches a charge that lands on a
// second power.
TEST_F(Powers, ACardOnAGoalPileChargesThePowerOfItsSuit) {
    struct Row {
        int32_t suit;
        int32_t power; // -1: none
    };
    // Hearts, clubs, spades, diamonds; the extra cards' suit charges nothing.
    const Row rows[] = {{3, 0}, {0, 1}, {2, 2}, {1, 3}, {4, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "suit " << row.suit);
        for (uint32_t n = 0; n < 4; ++n) {
            bar(n)->setFraction(0.0f);
            profil->setGodPercent(n, 0.0f);
        }
        Karte card(5, row.suit, 0, 0);
        game().onGodCharge(card);
        for (size_t n = 0; n < 4; ++n) {
            // One card adds one part of the bar's maximum: a maximum of 20 would give 0.05. The
            // profile must hold the same fraction as the bar.
            const float step = 1.0f / bar(n)->getMaxValue();
            EXPECT_FLOAT_EQ(bar(n)->getFraction(), int32_t(n) == row.power ? step : 0.0f) << "power " << n;
            EXPECT_FLOAT_EQ(profil->getGodPercent(uint32_t(n)), bar(n)->getFraction());
        }
    }
    EXPECT_EQ(SolitaireGame2::powerOfSuit(3), 0);
    EXPECT_EQ(SolitaireGame2::powerOfClickMode(Solitaire::CLICK_NONE), -1);
}

// A club would charge power 1. First the power is unlocked but the game is a free one; then story
// mode is on but the new player lacks the unlock. Either condition alone must leave the bar empty.
TEST_F(Powers, FreeGamesAndLockedPowersChargeNothing) {
    Karte club(5, 0, 0, 0);
    game().setStoryGame(false);
    game().onGodCharge(club);
    EXPECT_FLOAT_EQ(bar(1)->getFraction(), 0.0f);

    game().setStoryGame(true);
    auto* locked = activeProfil(L"Ben");
    ASSERT_FALSE(locked->hasUnlock(L"GOD1"));
    game().onGodCharge(club);
    EXPECT_FLOAT_EQ(bar(1)->getFraction(), 0.0f);
}

TEST_F(Powers, AFullBarFillsAtItsMaximumAndArmsAReminder) {
    Karte heart(1, 3, 0, 0);
    // Adding one half before the cut rounds to the nearest whole number, so a maximum stored as
    // slightly under a whole number still counts in full.
    const int cardsToFill = int(bar(0)->getMaxValue() + 0.5f);
    ASSERT_GE(cardsToFill, 1);
    // Two cards more than needed are played, to show that the fraction stops at 1 in the bar and
    // in the profile.
    for (int i = 0; i < cardsToFill + 2; ++i)
        game().onGodCharge(heart);
    EXPECT_FLOAT_EQ(bar(0)->getFraction(), 1.0f);
    EXPECT_FLOAT_EQ(profil->getGodPercent(0), 1.0f);
    // Any delay from 5 to 10 is accepted; an unarmed reminder would read -1 and fail the lower
    // bound.
    const float timer = game().getGodReminderTimers()[0];
    EXPECT_GE(timer, 5.0f);
    EXPECT_LE(timer, 10.0f);
}

// Arming only sets the click mode. The bar stays full until the power has taken effect, so taking
// the click back costs nothing.
TEST_F(Powers, AClickArmsAFullPowerAndASecondClickTakesItBack) {
    fill(3);
    game().onGodClicked(*bar(3));
    EXPECT_EQ(cards().getClickMode(), Solitaire::CLICK_REMOVE);
    game().onGodClicked(*bar(3));
    EXPECT_EQ(cards().getClickMode(), Solitaire::CLICK_NONE);
    EXPECT_FLOAT_EQ(bar(3)->getFraction(), 1.0f);

    // An uncharged bar, or a power the profile has not unlocked, ignores the click.
    bar(3)->setFraction(0.5f);
    game().onGodClicked(*bar(3));
    EXPECT_EQ(cards().getClickMode(), Solitaire::CLICK_NONE);
    // The new player has not unlocked power 3. The bar is filled again, so that only the missing
    // unlock can make the click fail.
    activeProfil(L"Ben");
    fill(3);
    game().onGodClicked(*bar(3));
    EXPECT_EQ(cards().getClickMode(), Solitaire::CLICK_NONE);
}

// The click mode alone decides which power is spent. All four bars and percentages start full, so
// emptying a wrong or an additional one shows up. The spent power's reminder goes back to -1, its
// unarmed state.
TEST_F(Powers, APowerThatTookEffectEmptiesItsBar) {
    struct Row {
        ClickMode mode;
        size_t power;
    };
    for (const Row& row : {Row{Solitaire::CLICK_MAKE_VISIBLE, 0}, Row{Solitaire::CLICK_UNDO, 1},
                           Row{Solitaire::CLICK_SHUFFLE, 2}, Row{Solitaire::CLICK_REMOVE, 3}}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(row.mode));
        for (size_t n = 0; n < 4; ++n) {
            fill(n);
            profil->setGodPercent(uint32_t(n), 1.0f);
        }
        game().onGodUsed(row.mode);
        for (size_t n = 0; n < 4; ++n) {
            EXPECT_FLOAT_EQ(bar(n)->getFraction(), n == row.power ? 0.0f : 1.0f) << "power " << n;
            EXPECT_FLOAT_EQ(profil->getGodPercent(uint32_t(n)), n == row.power ? 0.0f : 1.0f);
        }
        EXPECT_FLOAT_EQ(game().getGodReminderTimers()[row.power], -1.0f);
    }
}

// Unlike removing a card, shuffling needs no further click on the table, so the mode is back to
// none when the handler returns. The test never calls onGodUsed itself: the emptied bar and
// percentage show that the notice came from the shuffle.
TEST_F(Powers, TheShufflePowerActsAtOnceAndEmptiesItsBarThroughTheRuleEngine) {
    // The stock of the dealt campaign game holds covered cards to shuffle.
    fill(2);
    profil->setGodPercent(2, 1.0f);
    game().onGodClicked(*bar(2));
    EXPECT_EQ(cards().getClickMode(), Solitaire::CLICK_NONE);
    EXPECT_FLOAT_EQ(bar(2)->getFraction(), 0.0f);
    EXPECT_FLOAT_EQ(profil->getGodPercent(2), 0.0f);
    EXPECT_FLOAT_EQ(game().getGodReminderTimers()[2], -1.0f);
}

TEST_F(Powers, TheHintRechargesInTenSecondsOfGameTimeOnTheTable) {
    auto* hint = dynamic_cast<GUIProgressBar*>(window(L"I_TIPP"));
    ASSERT_NE(hint, nullptr);
    openMenu(L"INGAMEMENU");
    ASSERT_EQ(currentMenu(), L"INGAMEMENU");
    // Empties and disables the hint bar, as the two checks below confirm, and so gives the
    // recharge a known starting point.
    game().resetTipTimer();
    EXPECT_FALSE(hint->getOptions().m_enabled);
    EXPECT_FLOAT_EQ(hint->getFraction(), 0.0f);

    PerfTimer* timer = OstrelEngine::getInstance()->getTimer();
    timer->setPause(1, false);
    // Takes up the time before this point, so that the first frame of the recharge counts only its
    // own 100 ms.
    timer->update();
    auto readyEmitters = [] {
        size_t n = 0;
        // Counts the live emitters by name. None may exist before the bar is full and exactly one
        // afterwards, so the ready effect neither starts early nor repeats in each later frame.
        for (const Solitaire::SolPartikelEmitter* e : Solitaire::PartikelManager::instance().getLiveEmitters())
            n += e->getName() == L"TIPP_READY_EMITTER" ? 1 : 0;
        return n;
    };
    auto run = [&](int ms) {
        for (int t = 0; t < ms; t += 100) {
            s_start.clock->advanceMs(100);
            timer->update();
            game().update();
        }
    };
    run(5000);
    // Five of ten seconds make one half. The tolerance of 0.02 equals 0.2 s, or two frames.
    EXPECT_NEAR(hint->getFraction(), 0.5f, 0.02f);
    EXPECT_EQ(readyEmitters(), 0u);
    EXPECT_FALSE(hint->getOptions().m_enabled);
    // A paused game clock holds the recharge.
    timer->setPause(1, true);
    // If these three seconds counted, the bar would stand near 0.8 instead of one half.
    run(3000);
    EXPECT_NEAR(hint->getFraction(), 0.5f, 0.02f);
    timer->setPause(1, false);
    // Updated right after the pause ends, so that the next frame's step does not include the
    // paused stretch.
    timer->update();
    // Now 9.8 s have counted in all, just short of ready. The 400 ms that follow bring it to 10.2
    // s and over the limit.
    run(4800);
    EXPECT_FALSE(hint->getOptions().m_enabled);
    run(400);
    EXPECT_TRUE(hint->getOptions().m_enabled);
    EXPECT_FLOAT_EQ(hint->getFraction(), 1.0f);
    EXPECT_EQ(readyEmitters(), 1u);
}

// The base SetUp leaves no profile behind. Each handler must notice this by itself, since the
// map's windows exist and can be hovered over or clicked all the same.
TEST_F(CampaignShopPowersTest, WithoutAnActiveProfileTheMapChangesNothing) {
    ASSERT_EQ(profiles().getActiveProfil(), nullptr);
    const auto& labels = game().getLevelLabels();
    // Earlier tests may have left this label at any goal, so the check is for no change and not
    // for a fixed name.
    const std::wstring before = goalOf(labels[0][0]);
    game().updateChapterStates();
    game().applyChapterFlagGoals();
    game().highlightNewLevel();
    game().updateCampaignMap();
    game().onChapterBuildingEnter(*game().getBuildingWindows()[0]);
    game().onLevelLabelEnter(*labels[0][0]);
    game().onLevelLabelLeave(*labels[0][0]);
    game().onLevelLabelClicked(*labels[0][0]);
    EXPECT_EQ(goalOf(labels[0][0]), before);
    EXPECT_EQ(game().getPulseLevelWindow(), nullptr);
    EXPECT_TRUE(game().getChapterTooltipText().empty());
    EXPECT_TRUE(game().getLevelTooltipText().empty());
    // Nor do the powers or the shop crash without one.
    Karte heart(0, 3, 0, 0);
    // Story mode is on so that the missing profile, and not a free game, is what the charge runs
    // into.
    game().setStoryGame(true);
    game().onGodCharge(heart);
    game().onGodUsed(Solitaire::CLICK_UNDO);
    game().onBuyJoker(*labels[0][0]);
}

} // namespace
