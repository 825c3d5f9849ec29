// The end of a game and the game's reactions, on the whole game object over
// the shipped data: medals, flights and delays of finished games, the best
// campaign result kept, the next level and chapter opened, the star
// achievements, no active profile, a chapter without star cards, the goal
// markers, the table fitted to the back buffer, the order of lock notices,
// the combo achievements, the end-game button and the game clock held while a
// tutorial strip is open.

#include "cards/rules/Kartenmanager.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/Style.h"
#include "cards/styles/StyleFactors.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/FlySpline.h"
#include "cards/table/SolitaireTable.h"
#include "game/TableMouseAdapter.h"
#include "core/data/XMLNode.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "game/SolitaireGame2.h"
#include "graphics2d/Effect.h"
#include "gui/GUIRect.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/fonts/FontServices.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "progress/Achivement.h"
#include "progress/CampaignResult.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolTutorialManager.h"
#include "progress/SolitaireManager.h"
#include "tests/game/GameTestStart.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using namespace Ostrel;
using Solitaire::KapitelResult;
using Solitaire::LevelResult;
using Solitaire::Profil;
using Solitaire::ProfilManager;
using Solitaire::SolitaireManager;

// The game object with the members the end of a game works on in reach.
class FinishProbe : public Solitaire::SolitaireGame2 {
public:
    using SolitaireGame2::findRunningLevelResult;
    using SolitaireGame2::m_campaignResultStored;
    using SolitaireGame2::m_endGameButton;
    using SolitaireGame2::m_evaluationDelay;
    using SolitaireGame2::m_finishMedal;
    using SolitaireGame2::m_freePlayEvaluationDelay;
    using SolitaireGame2::m_gameEndState;
    using SolitaireGame2::m_itemAnimWindow;
    using SolitaireGame2::m_nextChapter;
    using SolitaireGame2::m_nextLevel;
    using SolitaireGame2::m_nextLevelOpened;
    using SolitaireGame2::m_pointsAnimWindow;
    using SolitaireGame2::m_runningChapter;
    using SolitaireGame2::m_runningLevel;
    using SolitaireGame2::m_skipEvaluationDelay;
    using SolitaireGame2::m_storyEvaluationDelay;
    using SolitaireGame2::m_storyGame;
};

// A broken text is reported as a failure, but the node is returned all the same and the test goes
// on. ASSERT is no choice here, as it can only be used in functions that return nothing.
XMLNode parse(const std::wstring& text) {
    XMLNode node;
    EXPECT_TRUE(node.load(text, 1)) << "bad test data";
    return node;
}

using gametest::catalogue;
using gametest::profiles;

// A missing record gives -1, so it cannot be taken for one that stands at 0.
float achievement(const wchar_t* name) {
    Solitaire::Achivement* a = Solitaire::AchivementList::instance()->find(name);
    return a ? a->getValue() : -1.0f;
}

// A missing record is passed over without a word. A later check through achievement() then reads
// -1 and fails there.
void setAchievement(const wchar_t* name, float value) {
    if (Solitaire::Achivement* a = Solitaire::AchivementList::instance()->find(name))
        a->setValue(value);
}

// A missing window becomes a readable text in the failure message instead of a null pointer
// access.
std::wstring lastGoal(const GUIWindow* window) {
    return window ? window->getLastGoal().getName() : L"<no window>";
}

// Flights whose durations tell them apart: the win takes 2 s, the loss 4 s.
constexpr float kWinFlight = 2.0f;
constexpr float kLoseFlight = 4.0f;

// One game object serves the whole suite, and SetUp puts back the profiles, the flights and the
// end-of-game flags. Achievement values, the selected variant and categories added to the
// catalogue carry over from test to test. Tests therefore set an achievement first or compare it
// with the value read before the game ended.
class FinishTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(s_start.start({.scratch = "finish"}));
        // Extra records the shipped list may lack.
        XMLNode extra = parse(LR"(<A>
            <ACHIVEMENT NAME="EXTRACARDS_CPT_0" GOALS="2 4 6" UNLOCKED="1"/>
            <ACHIVEMENT NAME="EXTRACARDS_CPT_ACCUM_0" GOALS="2 4 6" UNLOCKED="1"/>
            <ACHIVEMENT NAME="LEVEL_PERFECT" GOALS="1 2 3" UNLOCKED="1"/>
            <ACHIVEMENT NAME="COMBOS" GOALS="1 2 3" UNLOCKED="1"/>
        </A>)");
        // EXTRACARDS and MAX_COMBO, which the tests also read, are not among these records and
        // have to come from the shipped list.
        Solitaire::AchivementList::instance()->load(extra);
    }
    static void TearDownTestSuite() {
        profiles().clear();
        s_start.stop([] {
            GUIMenuManagerN::getInstance()->clear();
            GUISystem::getInstance()->clear();
            TutorialRegistry::getInstance().clear();
        });
    }

    void SetUp() override {
        // game() dereferences this pointer, so a suite whose start failed has to stop each test
        // here.
        ASSERT_NE(s_start.game, nullptr);
        profiles().clear();
        profiles().setFilePath(profilePath());
        // With the old file gone, profileFileExists() tells whether the present test wrote a
        // profile. Removing a file that does not exist is no error.
        std::filesystem::remove(s_start.scratch->host("profile.prf"));
        Solitaire::Style* style = Solitaire::StyleManager::instance().getStyle();
        ASSERT_NE(style, nullptr);
        // The shipped flights are dropped so that the two below, with known durations, are the
        // ones found under the style's names.
        Solitaire::FlySplineList::instance().clear();
        // A flight lasts one over its speed along the path: 1 / 0.5 gives the 2 s of the win and 1
        // / 0.25 the 4 s of the loss. The names are taken from the current style, because the game
        // looks its flights up by them.
        XMLNode paths = parse(L"<F><FLY_SPLINE NAME=\"" + style->m_flyWin +
                              L"\"><KARTEN_FLY_SPLINE ALONG_SPEED=\"0.5\"/></FLY_SPLINE><FLY_SPLINE NAME=\"" +
                              style->m_flyLose + L"\"><KARTEN_FLY_SPLINE ALONG_SPEED=\"0.25\"/></FLY_SPLINE></F>");
        Solitaire::FlySplineList::instance().load(paths);
        // The end flag sits in a singleton and the two below in the shared game object, so a game
        // finished by an earlier test would still count as ended here.
        Solitaire::Kartenmanager::instance().m_endReported = false;
        game().m_gameEndState = 0;
        game().m_storyGame = false;
    }
    void TearDown() override { profiles().clear(); }

    static FinishProbe& game() { return *s_start.game; }
    static std::wstring profilePath() { return s_start.profilePath(); }
    static bool profileFileExists() { return std::filesystem::exists(s_start.scratch->host("profile.prf")); }

    // A new active player with the shipped campaign of two chapters of four levels.
    static Profil* newPlayer() {
        // The tests never delete the player themselves. Treat the pointer as gone after the next
        // profiles().clear(), which is why tests with several cases fetch a new player in each.
        auto* p = new Profil(L"Tester");
        // Each inner list names the levels of one chapter, so chapter results 0 and 1 with level
        // results 0 to 3 can be looked up without a null check.
        p->syncCampaign({{L"0", L"1", L"2", L"3"}, {L"0", L"1", L"2", L"3"}});
        profiles().addProfil(p);
        profiles().setActiveProfil(p);
        return p;
    }

    // The running game is a level of the shipped campaign.
    static void runLevel(int32_t chapter, int32_t level) {
        // Selects the level in the catalogue and then sets by hand the members the end of a game
        // goes by, without dealing any cards. The two have to agree: runLevel(1, 3) selects
        // LEVEL_3 of KAPITEL_1 and notes chapter 1, level 3.
        ASSERT_TRUE(catalogue().selectVariant(L"KAMPAGNE", L"KAPITEL_" + std::to_wstring(chapter),
                                              L"LEVEL_" + std::to_wstring(level)));
        game().m_storyGame = true;
        game().m_runningChapter = chapter;
        game().m_runningLevel = level;
    }

    static void runFreeGame() {
        // Chapter and level are set to -1, so that no campaign level from an earlier case is still
        // taken for the running one.
        ASSERT_TRUE(catalogue().selectVariant(L"FREIESSPIEL", L"KLONDIKE", L"KLONDIKE_1"));
        game().m_storyGame = false;
        game().m_runningChapter = -1;
        game().m_runningLevel = -1;
    }

    static inline gametest::GameTestStart<FinishProbe> s_start;
};

TEST(GoalStanding, TheMarkerShowsTheMedalReachedAndTheGoalTheNextOne) {
    struct Case {
        bool hasKind;
        float value;
        const wchar_t* marker;
        bool hasGoal;
        float goal;
    };
    // Gold 300, silver 200, bronze 100; "below" is strict.
    const Case cases[] = {
        {true, 0.0f, L"NIX", true, 100.0f},      {true, 99.0f, L"NIX", true, 100.0f},
        {true, 100.0f, L"BRONZE", true, 200.0f}, {true, 199.0f, L"BRONZE", true, 200.0f},
        {true, 200.0f, L"SILBER", true, 300.0f}, {true, 300.0f, L"GOLD", false, 0.0f},
        {true, 5000.0f, L"GOLD", false, 0.0f},   {false, 250.0f, L"WEG", false, 0.0f},
        {true, NAN, L"GOLD", false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << (c.hasKind ? "" : " without goal"));
        // The limits are passed from gold down to bronze. At 199 the marker is BRONZE and the next
        // goal 200; at 200 exactly it is already SILBER. Not-a-number compares false with every
        // limit, so it is below none of them and ends at GOLD.
        const Solitaire::GoalStanding s = Solitaire::goalStanding(c.hasKind, c.value, 300.0f, 200.0f, 100.0f);
        EXPECT_EQ(std::wstring(s.marker), c.marker);
        EXPECT_EQ(s.hasGoal, c.hasGoal);
        // Without a further goal the number carries no meaning, so it is left unchecked.
        if (c.hasGoal) {
            EXPECT_FLOAT_EQ(s.goal, c.goal);
        }
    }
}

TEST_F(FinishTest, MedalFlightAndDelayFollowTheKindOfGameAndItsResult) {
    // Medals are numbers that rise with the result: 1 is none, 2 bronze, 4 gold and 5 a perfect
    // game. The delay is a base of 5 s in the campaign or 2 s in free play, plus the flight if
    // there is one: the lost level with bronze waits 5 + 4 = 9 s, the won free game 2 + 2 = 4 s.
    struct Case {
        const char* what;
        bool story;
        bool won;
        float score;
        int32_t medal;
        float delay;
    };
    // The first campaign level: bronze from 1300 points in under 600 s.
    const Case cases[] = {
        {"won campaign level: perfect, win flight", true, true, 0.0f, 5, 5.0f + kWinFlight},
        {"lost campaign level with bronze: lose flight", true, false, 1400.0f, 2, 5.0f + kLoseFlight},
        {"lost campaign level without a medal: no flight", true, false, 1200.0f, 1, 5.0f},
        {"won free game: perfect, win flight", false, true, 0.0f, 5, 2.0f + kWinFlight},
        {"lost free game: no flight", false, false, 9999.0f, 1, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profiles().clear();
        newPlayer();
        if (c.story)
            runLevel(0, 0);
        else
            runFreeGame();
        // No result has the value -7, so a medal that was never set shows up. The skip flag is
        // raised for the same reason: only a game end that clears it can pass.
        game().m_finishMedal = -7;
        game().m_skipEvaluationDelay = true;
        // The arguments are won, score, seconds played, star cards, cards left and the share of
        // cards home. A won game has no cards left and a share of 1. The won cases score 0 points
        // and are still perfect, so winning outweighs the points.
        game().onGameFinished(c.won, c.score, 100.0f, 0, c.won ? 0 : 20, c.won ? 1.0f : 0.5f);
        EXPECT_EQ(game().m_gameEndState, c.won ? 1 : -1);
        EXPECT_NEAR(game().m_evaluationDelay, c.delay, 1e-4f);
        EXPECT_FALSE(game().m_skipEvaluationDelay);
        // A lost free game is left out, as its medal is not checked here.
        if (c.story || c.won) {
            EXPECT_EQ(game().m_finishMedal, c.medal);
        }
        EXPECT_TRUE(profileFileExists()) << "the profile is written, also after a loss";
    }
}

TEST_F(FinishTest, ACampaignLevelKeepsItsBestResultAndOpensTheNextLevel) {
    Profil* p = newPlayer();
    // The level already holds gold and three stars, both better than the bronze and the single
    // star the game below brings.
    LevelResult* first = p->findChapterResult(0)->findLevelResult(0);
    first->m_result = 4;
    first->m_bestStars = 3;
    runLevel(0, 0);
    // Achievements carry over between tests, so only the increase can be checked and the starting
    // values are read first.
    const float accumulated = achievement(L"EXTRACARDS_CPT_ACCUM_0");
    const float stars = achievement(L"EXTRACARDS");
    game().onGameFinished(false, 1400.0f, 100.0f, 1, 20, 0.5f); // bronze, one star

    EXPECT_EQ(first->m_result, 4) << "the better result stays";
    EXPECT_EQ(first->m_bestStars, 3u);
    // After the end the run's stars show the level's best, 3, and not the one star of this game.
    EXPECT_EQ(first->m_runStars, 3u);
    EXPECT_TRUE(game().m_campaignResultStored);
    EXPECT_TRUE(game().m_nextLevelOpened);
    EXPECT_EQ(game().m_nextChapter, 0);
    EXPECT_EQ(game().m_nextLevel, 1);
    // A result of 1 means open without a medal, so anything from 1 up counts as opened.
    EXPECT_GE(p->findChapterResult(0)->findLevelResult(1)->m_result, 1) << "the next level is open";
    // The running total takes the one star of this game, although the level's best of three did
    // not change.
    EXPECT_FLOAT_EQ(achievement(L"EXTRACARDS_CPT_ACCUM_0"), accumulated + 1.0f);
    EXPECT_FLOAT_EQ(achievement(L"EXTRACARDS"), stars + 1.0f);
}

TEST_F(FinishTest, TheChapterStarAchievementNeverDecreases) {
    Profil* p = newPlayer();
    runLevel(0, 1);
    // Opens the second level by hand, since a new player has not finished the one before it.
    p->findChapterResult(0)->findLevelResult(1)->m_result = 1;
    // Ten is more than this player's chapter holds after the game, so a plain overwrite would
    // lower it.
    setAchievement(L"EXTRACARDS_CPT_0", 10.0f);
    game().onGameFinished(true, 2000.0f, 100.0f, 2, 0, 1.0f);
    EXPECT_FLOAT_EQ(achievement(L"EXTRACARDS_CPT_0"), 10.0f);
    setAchievement(L"EXTRACARDS_CPT_0", 0.0f);
    runLevel(0, 1);
    // The same level is finished twice, with two stars and then with three. The chapter counts its
    // best, 3, and not the sum of 5.
    game().onGameFinished(true, 2000.0f, 100.0f, 3, 0, 1.0f);
    EXPECT_FLOAT_EQ(achievement(L"EXTRACARDS_CPT_0"), 3.0f) << "the chapter's best stars";
}

TEST_F(FinishTest, TheLastLevelOpensTheNextChapterOnlyWithAChapterMedal) {
    struct Case {
        const char* what;
        int32_t otherLevels;
        bool opens;
    };
    const Case cases[] = {
        {"the other levels have no medal", 1, false},
        {"every level has gold", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profiles().clear();
        Profil* p = newPlayer();
        KapitelResult* chapter = p->findChapterResult(0);
        // Only the first three levels are filled in. The last one is just opened, because its
        // medal has to come from the game finished below.
        for (uint32_t i = 0; i < 3; ++i)
            chapter->findLevelResult(i)->m_result = c.otherLevels;
        chapter->findLevelResult(3)->m_result = 1;
        runLevel(0, 3);
        // The win makes the last level perfect. The chapter then stands at 1, 1, 1, 5 in the first
        // case, which is not enough for a chapter medal, and at 4, 4, 4, 5 in the second, which
        // is.
        game().onGameFinished(true, 3000.0f, 100.0f, 3, 0, 1.0f);
        EXPECT_EQ(game().m_nextLevelOpened, c.opens);
        EXPECT_EQ(p->hasUnlock(L"KAPITEL_0_FINISHED"), c.opens);
        // The comparison gives a yes or no that is held against the case, so a chapter that opens
        // too early fails as well as one that stays shut.
        EXPECT_EQ(p->findChapterResult(1)->findLevelResult(0)->m_result >= 1, c.opens);
        if (c.opens) {
            EXPECT_EQ(game().m_nextChapter, 1);
            EXPECT_EQ(game().m_nextLevel, 0);
        }
    }
}

// The second chapter's FreeCell level asks for the share of cards home beside
// points and time: a game ended with gold's points and time earns only the
// medal its cards home reach.
TEST_F(FinishTest, TheFreeCellLevelGivesTheMedalItsShareOfCardsHomeReaches) {
    struct Case {
        float doneRatio;
        int32_t medal;
    };
    const Case cases[] = {{0.95f, 4}, {0.9f, 4}, {0.7f, 3}, {0.4f, 2}, {0.2f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cards home " << c.doneRatio);
        profiles().clear();
        Profil* p = newPlayer();
        runLevel(1, 0);
        // The cards left are worked out from the share so that the two agree: at 0.7, 52 * 0.7 =
        // 36.4 is cut to 36 cards home, which leaves 16. Points and time stay the same in all
        // cases, so only the share can change the medal.
        game().onGameFinished(false, 3000.0f, 100.0f, 0, 52 - uint32_t(52 * c.doneRatio), c.doneRatio);
        EXPECT_EQ(p->findChapterResult(1)->findLevelResult(0)->m_result, c.medal);
    }
}

// A chapter's last level names its closing scene as the unlock after the
// level; finishing it with a medal grants it.
TEST_F(FinishTest, AChaptersLastLevelOpensItsClosingSceneAfterTheLevel) {
    for (int32_t chapter : {0, 1}) {
        SCOPED_TRACE(chapter);
        profiles().clear();
        Profil* p = newPlayer();
        runLevel(chapter, 3);
        const std::wstring scene = L"KAPITEL_" + std::to_wstring(chapter) + L"_ENDE";
        EXPECT_EQ(catalogue().getCurrentVariant()->m_unlocks, scene);
        // Checked before the end, so that the unlock found afterwards can only come from finishing
        // the level.
        EXPECT_FALSE(p->hasUnlock(scene));
        game().onGameFinished(true, 3000.0f, 100.0f, 3, 0, 1.0f);
        EXPECT_TRUE(p->hasUnlock(scene));
    }
}

TEST_F(FinishTest, WithoutAnActiveProfileAGameStillEndsAndNothingIsWritten) {
    // No player is added and SetUp has emptied the profiles, so the level runs without anyone to
    // store its result for.
    runLevel(0, 0);
    game().onGameFinished(false, 1400.0f, 100.0f, 0, 20, 0.5f);
    EXPECT_EQ(game().m_gameEndState, -1);
    EXPECT_EQ(game().m_finishMedal, 2) << "the medal still reaches the evaluation";
    EXPECT_FALSE(game().m_campaignResultStored);
    EXPECT_FALSE(game().m_nextLevelOpened);
    EXPECT_FALSE(profileFileExists());
    EXPECT_EQ(game().findRunningLevelResult(), nullptr);
    // These two calls have no result to look at. The check is that they get through without a
    // running level result.
    game().updateProgressBars();
    game().updateLevelGoals();
}

TEST_F(FinishTest, StarBarsMarkTheChapterThresholdsAndAChapterWithoutStarsHidesThem) {
    newPlayer();
    // The cast gives null both for a missing window and for one that is no progress bar, so a
    // single assertion covers the two.
    auto* bar = dynamic_cast<GUIProgressBar*>(GUISystem::getInstance()->findWindow(L"I_PROGRESS_BAR"));
    GUIWindow* bronze = GUISystem::getInstance()->findWindow(L"I_PROGRESS_BRONZE");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bronze, nullptr);

    // The first chapter: eight star cards, bronze at two.
    runLevel(0, 1);
    // The bar shows the stars of the run, so one star set here has to appear as a value of 1 out
    // of 8.
    game().findRunningLevelResult()->m_runStars = 1;
    game().updateProgressBars();
    EXPECT_FLOAT_EQ(bar->getMaxValue(), 8.0f);
    EXPECT_FLOAT_EQ(bar->getValue(), 1.0f);
    EXPECT_TRUE(bronze->getOptions().m_visible);
    const float size = bronze->getGUIRect().getSizeParams().m_rel.y;
    // Positions are shares of the height counted from the top, while the bar fills from the
    // bottom. Two of eight stars lie at 1 - 0.25 = 0.75, and half the marker's own height is taken
    // off to centre it there: a marker 0.1 high starts at 0.7.
    EXPECT_NEAR(bronze->getGUIRect().getPosParams().m_rel.y, 1.0f - 2.0f / 8.0f - 0.5f * size, 1e-5f);

    // A chapter whose levels hold no star cards.
    XMLNode levels = parse(LR"(<LEVELS>
        <KATEGORIE NAME="OHNE_STERNE" IS_STORY="1" SHOW_IN_AUSWAHL="0">
            <GAME NAME="KAPITEL_X" GOLD="1" SILVER="1" BRONZE="1">
                <VARIANTE NAME="LEVEL_0" FILE="data\Spiele\Klondike1.dat" PUNKTE="10 5 1"/>
            </GAME>
        </KATEGORIE></LEVELS>)");
    // The category joins the catalogue that the whole suite shares, so its name must not match one
    // that other tests select.
    catalogue().load(levels);
    ASSERT_TRUE(catalogue().selectVariant(L"OHNE_STERNE", L"KAPITEL_X", L"LEVEL_0"));
    game().updateProgressBars();
    EXPECT_FLOAT_EQ(bar->getMaxValue(), 0.0f);
    EXPECT_FALSE(bronze->getOptions().m_visible);
    // With no stars in the chapter the share would be a division by zero. An infinite or undefined
    // position would spoil the window's layout even while it is hidden.
    EXPECT_TRUE(std::isfinite(bronze->getGUIRect().getPosParams().m_rel.y));
    EXPECT_TRUE(std::isfinite(bronze->getRect().top));
}

TEST_F(FinishTest, GoalMarkersFollowTheScoreAndVanishWithoutAGoal) {
    newPlayer();
    Solitaire::Kartenmanager& cards = Solitaire::Kartenmanager::instance();
    ASSERT_NE(game().m_pointsAnimWindow, nullptr);
    struct Case {
        float score;
        const wchar_t* marker;
    };
    // The first campaign level: bronze 1300, silver 1800, gold 2500 points.
    runLevel(0, 0);
    // The first value is one point below bronze, the second exactly on it, and the last far beyond
    // gold, where the marker has to stay at GOLD.
    const Case cases[] = {{1299.0f, L"NIX"},    {1300.0f, L"BRONZE"}, {2000.0f, L"SILBER"},
                          {2500.0f, L"GOLD"},   {90000.0f, L"GOLD"}};
    for (const Case& c : cases) {
        // The markers follow the score on display, which is set directly, so no cards need to be
        // played and no counting up has to be waited for.
        cards.m_displayedScore = c.score;
        game().updateLevelGoals();
        EXPECT_EQ(lastGoal(game().m_pointsAnimWindow), c.marker) << "score " << c.score;
    }
    // Sent to another goal from elsewhere, at once or blending there, the
    // display takes its marker back on the next step though the score stands.
    game().m_pointsAnimWindow->setAnimationGoal(L"NIX");
    game().updateLevelGoals();
    EXPECT_EQ(lastGoal(game().m_pointsAnimWindow), L"GOLD");
    game().m_pointsAnimWindow->blendToAnimationGoal(L"SILBER", 1.0, true);
    game().updateLevelGoals();
    EXPECT_EQ(lastGoal(game().m_pointsAnimWindow), L"GOLD");
    // A blend still under way would go on moving the display after its goal was set back, so the
    // last goal alone is not proof enough.
    EXPECT_FALSE(game().m_pointsAnimWindow->isBlending());
    // A variant without points goals.
    XMLNode levels = parse(LR"(<LEVELS><KATEGORIE NAME="OHNE_PUNKTE">
            <GAME NAME="G"><VARIANTE NAME="V" FILE="data\Spiele\Klondike1.dat"/></GAME>
        </KATEGORIE></LEVELS>)");
    catalogue().load(levels);
    ASSERT_TRUE(catalogue().selectVariant(L"OHNE_PUNKTE", L"G", L"V"));
    game().updateLevelGoals();
    // WEG differs from NIX: it takes the display away because there is no goal at all, whereas NIX
    // means that no medal is reached yet.
    EXPECT_EQ(lastGoal(game().m_pointsAnimWindow), L"WEG");
}

TEST_F(FinishTest, TheTableFitsTheBackBufferWithRoomForTheDisplays) {
    // Both factors rest on one usable height, the smaller of the screen's height and three
    // quarters of its width. At 1280 x 1024 that is 1280 * 3 / 4 = 960, at 1920 x 1080 the full
    // 1080. Divided by 1024 it gives the screen factor, divided by 768 the end size factor, so 960
    // yields 0.9375 and 1.25.
    struct Case {
        LONG width, height;
        RECT area;
        float factor, endSizeFactor;
    };
    // The cards follow the height, but on a screen narrower than 4:3 only as
    // far as the width keeps a table laid out for 4:3 on it.
    const Case cases[] = {
        {1024, 768, RECT{35, 45, 989, 630}, 0.75f, 1.0f},
        {1280, 1024, RECT{43, 60, 1236, 841}, 960.0f / 1024.0f, 960.0f / 768.0f},
        {1920, 1080, RECT{65, 63, 1854, 886}, 1080.0f / 1024.0f, 1080.0f / 768.0f},
    };
    Solitaire::SolitaireRenderer& renderer = game().getTableRenderer();
    GUIWindow* table = renderer.getTableWindow();
    GUIWindow* background = renderer.getBackgroundWindow();
    // The test holds its own references to both windows while the renderer is without them, so
    // they still exist when they are handed back at the end.
    if (table)
        table->addRef();
    if (background)
        background->addRef();
    renderer.setTableWindows(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // The table's view is its render rectangle while it has no window.
        renderer.setRenderRect(RECT{0, 0, c.width, c.height}, false);
        game().onScreenSizeChanged(uint32_t(c.width), uint32_t(c.height));
        const RECT& area = game().getTableCamera().getViewRect();
        EXPECT_EQ(area.left, c.area.left);
        EXPECT_EQ(area.top, c.area.top);
        EXPECT_EQ(area.right, c.area.right);
        EXPECT_EQ(area.bottom, c.area.bottom);
        // The screen rectangle covers the whole back buffer. Only the view rectangle above is
        // drawn in to leave room for the displays.
        const RECT& screen = game().getTableCamera().getScreenRect();
        EXPECT_EQ(screen.right, c.width);
        EXPECT_EQ(screen.bottom, c.height);
        EXPECT_FALSE(renderer.isRenderToTexture());
        EXPECT_FLOAT_EQ(Solitaire::g_screenFactor, c.factor);
        // A pile drawn at its end size takes the screen into its scale: at the
        // largest card size it is that size over the current one, times the factor.
        Solitaire::SolitaireTable& table = game().getGameTable()->table();
        EXPECT_NEAR(table.getCardSizeScreenFactor(), c.endSizeFactor, 1e-5f);
        const Solitaire::Kartenset* set = Solitaire::StyleManager::instance().getKartenset();
        ASSERT_NE(set, nullptr);
        float scale = 0.0f;
        ASSERT_TRUE(table.endSizeScale(1.0f, scale));
        // If the current card width equals the largest one, the scale is the factor alone, 1.25 at
        // 1280 x 1024. A smaller current width raises it in proportion.
        EXPECT_NEAR(scale, set->m_maxSize.x / set->m_cardSize.x * c.endSizeFactor, 1e-4f);
    }
    // Nothing to go by yet: the back buffer stands in.
    renderer.setRenderRect(RECT{0, 0, 0, 0}, false);
    game().onScreenSizeChanged(1024u, 768u);
    // The same right edge as in the first case, so an empty render rectangle leads to the layout
    // for 1024 x 768 and not to an empty table.
    EXPECT_EQ(game().getTableCamera().getViewRect().right, 989);
    EXPECT_EQ(renderer.getRenderRect().bottom, 768);

    // The windows go back to the renderer first, and only then does the test let go of its own
    // references. The other way round they might be gone before they are handed over.
    renderer.setTableWindows(table, background);
    if (table)
        table->release();
    if (background)
        background->release();
}

TEST_F(FinishTest, ALockNoticeShowsTheFirstUnseenKindOnly) {
    Profil* p = newPlayer();
    // A player who has read "how to play", which a new one meets on the next screen.
    p->markTutorialSeen(L"TUTORIALMENU");
    Solitaire::SolTutorialManager& strips = *Solitaire::SolTutorialManager::instance();
    struct Case {
        const wchar_t* prefix;
        // A pointer to the member function lets both reactions go through the same steps, as they
        // differ only in their strips' prefix.
        void (Solitaire::SolitaireGame2::*react)(const D3DXVECTOR4&);
    };
    const Case cases[] = {{L"LOCKED_CARDS_FOUND_", &Solitaire::SolitaireGame2::onLockedCardsFound},
                          {L"CARD_UNLOCKED_", &Solitaire::SolitaireGame2::onCardUnlocked}};
    PerfTimer& clock = *OstrelEngine::getInstance()->getTimer();
    for (const Case& c : cases) {
        SCOPED_TRACE(win32::wideToHost(c.prefix));
        const std::wstring p1 = std::wstring(c.prefix) + L"1", p3 = std::wstring(c.prefix) + L"3";
        // The shipped strips of every lock kind.
        for (int kind = 0; kind < 4; ++kind)
            ASSERT_NE(TutorialRegistry::getInstance().findStrip(c.prefix + std::to_wstring(kind)), nullptr);
        // Each component counts the cards of one lock kind, from 0 to 3. Here kinds 1 and 3 occur,
        // so the strips ending in 1 and 3 are due, the lower one first.
        const D3DXVECTOR4 kinds(0.0f, 2.0f, 0.0f, 1.0f);

        (game().*c.react)(kinds);
        EXPECT_TRUE(p->hasSeenTutorial(p1));
        EXPECT_FALSE(p->hasSeenTutorial(p3)) << "one event shows one strip";
        // The open strip holds bit 7 of the clock's pause mask. Only that bit is looked at, since
        // other pauses may be set at the same time.
        EXPECT_NE(clock.getPauseMask() & (1u << 7), 0u) << "the game clock waits behind the strip";
        // Closed before the next event, so that the second strip does not meet one that is still
        // open and the release of the clock can be checked for each.
        strips.closeTutorial();
        EXPECT_EQ(clock.getPauseMask() & (1u << 7), 0u);

        (game().*c.react)(kinds);
        EXPECT_TRUE(p->hasSeenTutorial(p3)) << "a kind already seen gives way to the next";
        strips.closeTutorial();
        EXPECT_EQ(clock.getPauseMask() & (1u << 7), 0u);
    }
}

TEST_F(FinishTest, AComboCountsOnceAndRaisesTheLongestStreak) {
    setAchievement(L"MAX_COMBO", 3.0f);
    setAchievement(L"COMBOS", 0.0f);
    // The numbers are two combos growing step by step, one to 5 and one to 2. Each adds one to
    // COMBOS however many steps it takes, so the count is 2 and not 7. MAX_COMBO starts at 3,
    // rises to 5 with the first and is not lowered by the second.
    for (uint32_t streak : {1u, 2u, 3u, 4u, 5u, 1u, 2u})
        game().onComboFinished(streak);
    EXPECT_FLOAT_EQ(achievement(L"MAX_COMBO"), 5.0f);
    EXPECT_FLOAT_EQ(achievement(L"COMBOS"), 2.0f);
}

TEST_F(FinishTest, TheEndGameButtonShowsOnlyInCampaignGamesBeforeTheEnd) {
    GUIWindow* button = game().m_endGameButton;
    ASSERT_NE(button, nullptr);
    Solitaire::Kartenmanager& cards = Solitaire::Kartenmanager::instance();
    // The button belongs to the shared game, so it starts from a known goal. Otherwise AUS in the
    // first two checks could be left over from anything.
    button->setAnimationGoal(L"AUS");

    game().m_storyGame = false;
    game().showEndGameButton();
    EXPECT_EQ(lastGoal(button), L"AUS") << "never in a free game";

    // One condition is changed at a time: here the game is a campaign game, but its end is already
    // reported, so the button still has to stay away.
    game().m_storyGame = true;
    cards.m_endReported = true;
    game().showEndGameButton();
    EXPECT_EQ(lastGoal(button), L"AUS") << "not after the end was reported";

    // Now both conditions hold, a campaign game whose end is not reported. This shows that the two
    // refusals above were not just a button that never reacts.
    cards.m_endReported = false;
    game().showEndGameButton();
    EXPECT_EQ(lastGoal(button), L"AN");
}

} // namespace
