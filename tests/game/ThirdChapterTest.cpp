// The campaign's third chapter and the catalogue's keys on the shipped data:
// each key the shipped catalogue uses takes effect where the player meets it
// (the campaign's own text file, the previews, the notice at a level's
// start, the chapter's cloth, a level's card size, the campaign's background
// in the frame); a player who finished the second chapter before the third
// existed finds it open, its opening scene deals its first level, and the
// map starts that level with a click; hint-driven games of a few deals reach
// the third chapter's medals.

#include "cards/styles/Background.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/styles/StyleFactors.h"
#include "cards/styles/StyleManager.h"
#include "core/text/Language.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "game/SolitaireGame2.h"
#include "graphics2d/Texture.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUILabel.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "progress/CampaignResult.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolTutorialManager.h"
#include "progress/SolitaireManager.h"
#include "progress/Statistik.h"
#include "progress/story/StoryPart.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "tests/support/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace thirdchapter_test {

using namespace Ostrel;
using gametest::cards;
using gametest::catalogue;
using gametest::currentMenu;
using gametest::menus;
using gametest::narrow;
using gametest::profiles;
using Solitaire::KapitelResult;
using Solitaire::Profil;
using Solitaire::SolitaireGame2;
using Solitaire::StyleManager;

class ThirdChapterTest : public ::testing::Test {
protected:
    static void startGame() {
        if (s_start.game)
            return;
        ASSERT_NO_FATAL_FAILURE(s_start.start(
            {.scratch = "thirdchapter", .engine = [] { return gametest::startEngineAt(1024, 768); }}));
    }
    static void TearDownTestSuite() {
        profiles().clear();
        s_start.stop();
    }

    void SetUp() override {
        startGame();
        ASSERT_NE(s_start.game, nullptr);
        ASSERT_TRUE(game().isLoaded());
        profiles().clear();
    }
    void TearDown() override { profiles().clear(); }

    static SolitaireGame2& game() { return *s_start.game; }

    // An active player past the opening scene, fitted to the whole campaign.
    static Profil* player(const std::wstring& name, bool tutorials) {
        Profil* p = gametest::newCampaignPlayer(game(), name);
        p->setShowTutorials(tutorials);
        p->addUnlock(L"STORY_ANFANG", false);
        return gametest::makeActive(p);
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            s_start.clock->advanceMs(50);
            game().onTick();
            OstrelEngine::getInstance()->getTimer()->update();
            game().update();
        }
    }

    static inline gametest::GameTestStart<> s_start;
};

std::wstring backgroundName() {
    Solitaire::Background* b = StyleManager::instance().getBackground();
    return b ? b->getName() : L"<none>";
}

std::wstring textIn(const wchar_t* language, const wchar_t* id) {
    Language& l = OstrelEngine::getInstance()->getLanguageManager()->getOrCreateLanguage(language);
    Text* t = l.findText(id);
    return t ? t->getText() : std::wstring();
}

// What each catalogue key of the shipped data does for the player, one level
// started after another as the player would.
TEST_F(ThirdChapterTest, TheShippedCatalogueKeysTakeEffectWhereThePlayerMeetsThem) {
    // The campaign's own text file (TEXT_FILE) gives the third chapter its names in both languages.
    for (const wchar_t* id : {L"GAME_KAPITEL_2", L"VAR_K2_L0", L"NAME_K2_L3", L"STORY_KAPITEL_1_ENDE_1"}) {
        EXPECT_FALSE(textIn(L"DE", id).empty()) << narrow(id);
        EXPECT_FALSE(textIn(L"EN", id).empty()) << narrow(id);
        EXPECT_NE(textIn(L"DE", id), textIn(L"EN", id)) << narrow(id);
    }
    // A free game's preview comes from its file (PREVIEW_FILE), loaded for the selection.
    Solitaire::SolCategorie* freePlay = catalogue().findCategory(L"FREIESSPIEL");
    ASSERT_NE(freePlay, nullptr);
    Solitaire::SolSolitaire* yukon = freePlay->findGame(L"YUKON");
    ASSERT_NE(yukon, nullptr);
    EXPECT_EQ(yukon->m_previewFile, L"data\\Level\\Vorschau\\YUKON.png");
    EXPECT_NE(yukon->m_preview, nullptr);

    Profil* p = player(L"Kira", true);
    const float playerScale = Solitaire::g_gameScaleFactor;
    struct Case {
        const wchar_t* category;
        const wchar_t* game;
        const wchar_t* variant;
        const wchar_t* background;  // OVERRIDE_BACKGROUND of the chapter, else the player's cloth
        float scale;                // OVERRIDE_SCALE of the level or game, else the player's card size
        bool alternative;           // ALTERNATIV_HG of the campaign
        const wchar_t* strip;       // SHOW_TUTORIAL of the level, or null
        const wchar_t* gameName;    // GAMENAME's text shown over a campaign table
    };
    const Case cases[] = {
        {L"KAMPAGNE", L"KAPITEL_2", L"LEVEL_0", L"NACHT", 0.0f, true, L"KAPITEL_2_START", L"NAME_K2_L0"},
        {L"KAMPAGNE", L"KAPITEL_2", L"LEVEL_1", L"NACHT", playerScale, true, nullptr, L"NAME_K2_L1"},
        {L"FREIESSPIEL", L"SPIDER", L"SPIDER_1", L"FILZ", 0.0f, false, nullptr, nullptr},
        {L"FREIESSPIEL", L"YUKON", L"YUKON", L"FILZ", 0.0f, false, nullptr, nullptr},
        {L"FREIESSPIEL", L"KLONDIKE", L"KLONDIKE_1", L"FILZ", playerScale, false, nullptr, nullptr},
        {L"KAMPAGNE", L"KAPITEL_2", L"LEVEL_3", L"NACHT", playerScale, true, nullptr, L"NAME_K2_L3"},
        {L"KAMPAGNE", L"KAPITEL_0", L"LEVEL_0", L"FILZ", playerScale, true, nullptr, L"NAME_K0_L0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(std::wstring(c.game) + L"/" + c.variant));
        const bool story = std::wstring(c.category) == L"KAMPAGNE";
        ASSERT_TRUE(catalogue().selectVariant(c.category, c.game, c.variant));
        ASSERT_EQ(game().startGame(false, story, L"KEYS", false, false), 1u);
        frames(2);
        EXPECT_EQ(backgroundName(), c.background);
        EXPECT_FLOAT_EQ(Solitaire::g_gameScaleFactor, c.scale);
        EXPECT_EQ(catalogue().useAlternativeBackground(), c.alternative);
        if (c.strip) {
            // The screen's own tips may come first; the level's notice is among what shows.
            Solitaire::SolTutorialManager* strips = Solitaire::SolTutorialManager::instance();
            bool shown = false;
            for (int i = 0; i < 6 && strips->getCurrentStrip(); ++i) {
                shown = shown || strips->getCurrentStrip()->getName() == c.strip;
                strips->closeTutorial();
            }
            EXPECT_TRUE(shown);
            EXPECT_TRUE(p->hasSeenTutorial(c.strip));
        }
        if (c.gameName) {
            // The game's name over the campaign table.
            auto* label = dynamic_cast<GUILabel*>(GUISystem::getInstance()->findWindow(L"I_GameName"));
            ASSERT_NE(label, nullptr);
            const std::wstring name = OstrelEngine::getInstance()->getLanguageManager()->getString(c.gameName);
            ASSERT_FALSE(name.empty());
            EXPECT_NE(label->getText().find(name), std::wstring::npos) << narrow(label->getText());
        }
        catalogue().endGame(false);
    }
    // Seen once, the level's notice does not come again.
    ASSERT_TRUE(catalogue().selectVariant(L"KAMPAGNE", L"KAPITEL_2", L"LEVEL_0"));
    ASSERT_EQ(game().startGame(false, true, L"KEYS", false, false), 1u);
    Ostrel::TutorialStrip* again = Solitaire::SolTutorialManager::instance()->getCurrentStrip();
    EXPECT_TRUE(again == nullptr || again->getName() != L"KAPITEL_2_START");
    catalogue().endGame(false);
}

// The campaign's star-card levels read their own tutorial file as they start:
// it greets a player who has not seen it, its short text stands as the
// table's help, and the "?" button shows its pages again, the stars among
// them.
TEST_F(ThirdChapterTest, TheStarLevelsExplainThemselvesFromTheCampaignsTutorialFile) {
    Profil* p = player(L"Ines", true);
    ASSERT_TRUE(catalogue().selectVariant(L"KAMPAGNE", L"KAPITEL_2", L"LEVEL_3"));
    const Solitaire::SolVariant* level = catalogue().getCurrentVariant();
    EXPECT_EQ(level->m_tutorialFile, L"data\\Level\\Kampagne.tut");
    EXPECT_EQ(level->m_startTutorial, L"SOLITAIRE_KAMPAGNE");
    ASSERT_EQ(game().startGame(false, true, L"STARS", true, false), 1u);
    frames(2);

    Solitaire::SolTutorialManager* strips = Solitaire::SolTutorialManager::instance();
    bool greeted = false;
    for (int i = 0; i < 6 && strips->getCurrentStrip(); ++i) {
        greeted = greeted || strips->getCurrentStrip()->getName() == L"SOLITAIRE_KAMPAGNE";
        strips->closeTutorial();
        frames(1);
    }
    EXPECT_TRUE(greeted);
    EXPECT_FALSE(p->shouldShowTutorial(L"SOLITAIRE_KAMPAGNE")) << "it greets once";

    LanguageManager* languages = OstrelEngine::getInstance()->getLanguageManager();
    const std::wstring shortText = languages->getString(L"UT_KURZ_KAMPAGNE");
    ASSERT_FALSE(shortText.empty());
    auto* help = dynamic_cast<GUILabel*>(GUISystem::getInstance()->findWindow(L"I_Help"));
    ASSERT_NE(help, nullptr);
    EXPECT_NE(help->getText().find(shortText), std::wstring::npos) << narrow(help->getText());

    game().onButtonClicked(*GUISystem::getInstance()->findWindow(L"I_Info"));
    frames(2);
    // The in-game menu greets a player who has not seen it before the level's pages.
    Ostrel::TutorialStrip* strip = strips->getCurrentStrip();
    if (strip && strip->getName() == L"INGAMEMENU_STORY") {
        strips->closeTutorial();
        frames(1);
        strip = strips->getCurrentStrip();
    }
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getName(), L"SOLITAIRE_KAMPAGNE");
    EXPECT_NE(strips->getTutorialText(L"SOLITAIRE_KAMPAGNE", true).find(languages->getString(L"UT_STERNE_KAMPAGNE")),
              std::wstring::npos);
    strips->closeTutorial();
    catalogue().endGame(false);
}

// A profile written when the campaign had two chapters, both finished with
// their scenes told: the third chapter opens when the game fits the profile
// to the campaign; the map tells its opening scene, which deals its first
// level; the map then shows the castle and starts that level with a click.
TEST_F(ThirdChapterTest, APlayerWhoFinishedTheSecondChapterReachesTheThird) {
    auto* p = new Profil(L"Lena");
    p->setShowTutorials(false);
    p->syncCampaign(gametest::campaignShape(game(), 2));
    for (uint32_t c = 0; c < 2; ++c) {
        KapitelResult* chapter = p->findChapterResult(c);
        ASSERT_NE(chapter, nullptr);
        chapter->m_result = 3;
        for (Solitaire::LevelResult& level : chapter->m_levels)
            level.m_result = 3;
    }
    for (const wchar_t* unlock :
         {L"STORY_ANFANG", L"K0_L0_GESCHAFFT", L"K0_L1_GESCHAFFT", L"K0_L2_GESCHAFFT", L"STORY_K0_L0", L"STORY_K0_L1",
          L"STORY_K0_L2", L"KAPITEL_0_FINISHED", L"STORY_KAPITEL_0_ENDE", L"BUILDING_0_MUEHLE", L"MINIGAME_0_FINISHED",
          L"K1_L0_GESCHAFFT", L"K1_L1_GESCHAFFT", L"K1_L2_GESCHAFFT", L"STORY_K1_L0", L"STORY_K1_L1", L"STORY_K1_L2",
          L"KAPITEL_1_FINISHED", L"STORY_ENDE", L"FIREWORKS", L"FIREWORKS_SHOWN"})
        p->addUnlock(unlock, false);
    ASSERT_EQ(p->findChapterResult(2), nullptr);
    profiles().addProfil(p);
    profiles().setActiveProfil(p);

    // The game fits every profile to the campaign as it loads them.
    profiles().syncCampaign(gametest::campaignShape(game()));
    KapitelResult* third = p->findChapterResult(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->m_result, 1);
    ASSERT_EQ(third->m_levels.size(), 4u);
    EXPECT_EQ(third->m_levels[0].m_result, 1);
    EXPECT_EQ(third->m_levels[1].m_result, 0);

    // The map tells the mountains' opening scene; its end deals the first level.
    menus().activateMenu(L"HAUPTMENU", 0.0);
    menus().activateMenu(L"LEVELAUSWAHLMENU", 0.0);
    ASSERT_NE(game().getRunningStoryPart(), nullptr);
    EXPECT_EQ(game().getRunningStoryPart()->getName(), L"STORY_KAPITEL_1_ENDE");
    frames(10);
    game().skipStoryPart();
    EXPECT_EQ(game().getRunningStoryPart(), nullptr);
    EXPECT_EQ(currentMenu(), L"INGAMEMENU");
    EXPECT_EQ(game().getRunningChapter(), 2);
    EXPECT_EQ(game().getRunningLevel(), 0);
    ASSERT_NE(catalogue().getCurrentVariant(), nullptr);
    EXPECT_EQ(catalogue().getCurrentVariant()->m_file, L"data\\Spiele\\Yukon.dat");
    EXPECT_EQ(backgroundName(), L"NACHT");
    EXPECT_TRUE(p->hasUnlock(L"BUILDING_1_BURG"));
    catalogue().endGame(false);

    // Back on the map: the castle stands, the chapter's first level is open
    // and pulses, and a click on it deals it.
    menus().activateMenu(L"LEVELAUSWAHLMENU", 0.0);
    frames(4);
    EXPECT_EQ(game().getRunningStoryPart(), nullptr) << "the scene is told once";
    const auto& labels = game().getLevelLabels();
    ASSERT_EQ(labels.size(), 3u);
    ASSERT_EQ(labels[2].size(), 4u);
    EXPECT_EQ(labels[2][0]->getLastGoal().getName(), L"UNLOCKED");
    EXPECT_EQ(labels[2][1]->getLastGoal().getName(), L"LOCKED");
    GUIWindow* castle = GUISystem::getInstance()->findWindow(L"BUILDING_1_BURG");
    ASSERT_NE(castle, nullptr);
    EXPECT_EQ(castle->getLastGoal().getName(), L"AN");
    game().onLevelLabelClicked(*labels[2][0]);
    EXPECT_EQ(currentMenu(), L"INGAMEMENU");
    EXPECT_EQ(game().getRunningChapter(), 2);
    EXPECT_EQ(game().getRunningLevel(), 0);
    EXPECT_GT(gametest::cardsOnPiles(), 0u);
    catalogue().endGame(false);

    // A locked level of the chapter is not dealt from the map.
    menus().activateMenu(L"LEVELAUSWAHLMENU", 0.0);
    game().onLevelLabelClicked(*labels[2][1]);
    EXPECT_EQ(currentMenu(), L"LEVELAUSWAHLMENU");
}

// A plain player who always takes the rule engine's first useful hint, on three
// deals of each level of the third chapter: the best of them reaches the
// level's silver goal, and its gold asks for at most a quarter more than
// that player's best, so a thinking player can reach it.
TEST_F(ThirdChapterTest, HintDrivenGamesReachTheThirdChaptersMedals) {
    player(L"Hinz", false);
    Solitaire::SolSolitaire* chapter = catalogue().findCategory(L"KAMPAGNE")->findGame(L"KAPITEL_2");
    ASSERT_NE(chapter, nullptr);
    for (Solitaire::SolVariant* level : chapter->m_variants) {
        SCOPED_TRACE(narrow(level->getName()));
        float bestPoints = 0.0f;
        uint32_t bestCombo = 0, fewestLeft = 0xFFFFFFFFu;
        for (const wchar_t* seed : {L"BERG1", L"BERG2", L"BERG3"}) {
            ASSERT_TRUE(catalogue().selectVariant(L"KAMPAGNE", L"KAPITEL_2", level->getName()));
            ASSERT_EQ(game().startGame(false, true, seed, false, false), 1u);
            uint32_t combo = 0;
            float points = cards().getScore();
            uint32_t left = cards().getCardsLeft();
            for (int step = 0; step < 400 && cards().isRunning(); ++step) {
                cards().collectHints();
                const std::vector<Solitaire::MoveHint> hints = cards().getHints();
                const Solitaire::MoveHint* pick = nullptr;
                for (const Solitaire::MoveHint& h : hints)
                    if (!pick && h.move && h.useful && h.card && h.target)
                        pick = &h;
                for (const Solitaire::MoveHint& h : hints)
                    if (!pick && (h.click || h.emptyClick))
                        pick = &h;
                if (!pick)
                    break;
                if (pick->move)
                    cards().moveCards(pick->card, pick->target, pick->targetCard);
                else if (pick->emptyClick)
                    cards().clickPile(*pick->source);
                else
                    cards().clickCoveredCard(*pick->card);
                // The game's record goes when the game ends: its longest combo is read as it grows.
                if (const Solitaire::Statistik* record = catalogue().getGameStatistik())
                    combo = std::max(combo, record->m_maxCombo);
                points = std::max(points, cards().getScore());
                left = std::min(left, cards().getCardsLeft());
                frames(1);
            }
            bestPoints = std::max(bestPoints, points);
            bestCombo = std::max(bestCombo, combo);
            fewestLeft = std::min(fewestLeft, left);
            std::printf("%s %s: %.0f points (%.0f at the end), longest combo %u, %u cards left\n",
                        narrow(level->getName()).c_str(), narrow(seed).c_str(), double(points),
                        double(cards().getScore()), combo, left);
            catalogue().endGame(false);
        }
        EXPECT_GE(bestPoints, level->m_points[1]);
        EXPECT_LE(level->m_points[0], bestPoints * 1.25f);
        EXPECT_GE(bestCombo, level->m_combo[1]);
        EXPECT_LE(level->m_combo[0], bestCombo + bestCombo / 4 + 1);
        EXPECT_LE(fewestLeft, level->m_restCards[1]);
    }
}

} // namespace thirdchapter_test
