// Starting games in process, headless, on the test clock, with the shipped
// data: a free game dealt from the seed field, the same seed dealing the same
// cards, campaign levels with and without a player, the player's carried
// cards and points, the card tooltip, the mouse on the dealt table (a drag,
// the stock, undo) through the game's own input routing, and the hands-on
// tutorial of a new player's first Klondike, followed and abandoned.

#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/table/CardDrawing.h"
#include "cards/table/SolitaireTable.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/OstrelEngineServices.h"
#include "engine/input/DirectInputInterface.h"
#include "graphics2d/Effect.h"
#include "game/SolitaireGame2.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "game/TableMouseAdapter.h"
#include "gui/GUIRect.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/fonts/FontServices.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialPage.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "graphics2d/Texture.h"
#include "platform/win32/Window.h"
#include "progress/Achivement.h"
#include "progress/CampaignResult.h"
#include "progress/ExtendedTutorial.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolTutorialManager.h"
#include "progress/SolitaireManager.h"
#include "progress/Statistik.h"
#include "progress/story/StoryManager.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Ostrel;
using Solitaire::Karte;
using Solitaire::Kartenmanager;
using Solitaire::Kartenstapel;
using Solitaire::Profil;
using Solitaire::ProfilManager;
using Solitaire::SolitaireGame2;
using Solitaire::SolitaireManager;

using gametest::cards;

using gametest::catalogue;

bool inGame() {
    GUIMenuN* menu = GUIMenuManagerN::getInstance()->findMenu(L"INGAMEMENU");
    return menu && menu->isActive();
}

// Where every card lies, face up or down alike.
std::vector<std::wstring> layout() {
    return gametest::tableLayout(false);
}

using gametest::cardsOnPiles;

// The cards the campaign's first chapter deals, 52 and its four star cards;
// carried ones come after them.
constexpr size_t kCampaignDeck = 56;

class PlayStartTest : public ::testing::Test, protected gametest::GameTestRun {
protected:
    PlayStartTest() : GameTestRun("playstart") {}
    static void SetUpTestSuite() { gametest::installEngineServices(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startRun(gametest::startEngineWithGameSound(), true));
        engine->getTimer()->setPause(1, false);
        game = std::make_unique<SolitaireGame2>();
        ASSERT_TRUE(game->isLoaded());
        // No story scene is due in these games: they are the story's own business.
        Solitaire::StoryManager::instance().clear();
        for (int i = 0; i < 5; ++i)
            frame();
    }

    void TearDown() override {
        game.reset();
        if (engine)
            engine->setRunState(0);
        stopRun();
        gametest::clearGameSingletons();
    }

    // A player made as the new-profile dialog makes one, and made active.
    Profil* addPlayer(const std::wstring& name) {
        Profil* profil = gametest::addActivePlayer(*game, name);
        // Past the start screen, as a player is before any game starts.
        GUIMenuN* current = GUIMenuManagerN::getInstance()->getCurrentMenu();
        if (current && current->getName() == L"STARTMENU") {
            GUIMenuManagerN::getInstance()->activateMenu(L"HAUPTMENU", -1.0);
            for (int i = 0; i < 5; ++i)
                frame();
        }
        return profil;
    }

    static GUILabel* seedField() {
        GUIWindow* window = GUISystem::getInstance()->findWindow(L"FG_SEED");
        if (auto* label = dynamic_cast<GUILabel*>(window))
            return label;
        auto* button = dynamic_cast<GUIButton*>(window);
        return button ? button->getLabel() : nullptr;
    }

    void clickWindow(const wchar_t* name) {
        GUIWindow* window = GUISystem::getInstance()->findWindow(name);
        ASSERT_NE(window, nullptr) << "no window in the data";
        game->onButtonClicked(*window);
    }

    // The free-play start button with the field showing `field` (null: its prompt).
    void startFreeGame(const wchar_t* variant, const wchar_t* field) {
        ASSERT_TRUE(catalogue().selectVariant(L"FREIESSPIEL", L"KLONDIKE", variant));
        GUILabel* seed = seedField();
        ASSERT_NE(seed, nullptr);
        seed->setText(field ? std::wstring(field) : engine->getLanguageManager()->getString(seed->getTextId()));
        clickWindow(L"FG_StartButton");
    }

    void frame(uint32_t ms = 20) { runFrame(*game, ms); }
    void settle() { settleCards(*game); }

    // Input as the poll reports it: the pointer's place, then the signals.
    static InputState& input() { return *DirectInputInterface::getInstance()->getInputState(); }
    static void setButton(bool down) { input().m_mouseState.m_raw.rgbButtons[0] = down ? 0x80 : 0; }
    void moveTo(const D3DXVECTOR2& p) {
        MouseState& mouse = input().m_mouseState;
        mouse.m_deltaX = p.x - mouse.m_pixelX;
        mouse.m_deltaY = p.y - mouse.m_pixelY;
        mouse.m_pixelX = p.x;
        mouse.m_pixelY = p.y;
        mouse.sigAxisMoved.emit(mouse, ACHSE_X);
    }
    void press(const D3DXVECTOR2& p) {
        moveTo(p);
        setButton(true);
        input().m_mouseState.sigButtonDown.emit(input().m_mouseState, MOUSE_LEFT);
    }
    void release(const D3DXVECTOR2& p) {
        moveTo(p);
        setButton(false);
        input().m_mouseState.sigButtonUp.emit(input().m_mouseState, MOUSE_LEFT);
    }
    void drag(const D3DXVECTOR2& from, const D3DXVECTOR2& to) {
        press(from);
        frame();
        for (int i = 1; i <= 6; ++i) {
            moveTo(from + (to - from) * (float(i) / 6.0f));
            frame();
        }
        release(to);
        frame();
    }

    // A point of the screen where the table picks the card.
    D3DXVECTOR2 pointOn(const Karte& card) {
        Solitaire::SolitaireTable& table = game->getGameTable()->table();
        const FRECT r = Solitaire::cardScreenRect(card, &game->getTableCamera(), true);
        for (float fy : {0.5f, 0.12f, 0.3f, 0.8f})
            for (float fx : {0.5f, 0.35f, 0.65f}) {
                const D3DXVECTOR2 view(r.left + (r.right - r.left) * fx, r.top + (r.bottom - r.top) * fy);
                const D3DXVECTOR2 screen = game->getTableRenderer().tableToScreen(view);
                Karte* hit = nullptr;
                Kartenstapel* pile = nullptr;
                table.pickCards(game->getTableRenderer().screenToTable(screen), {}, hit, pile);
                if (hit == &card)
                    return screen;
            }
        ADD_FAILURE() << "no point of the screen picks the card";
        return D3DXVECTOR2(0.0f, 0.0f);
    }
    D3DXVECTOR2 pointOn(const Kartenstapel& pile) {
        if (!pile.getCards().empty())
            return pointOn(*pile.getCards().back());
        const FRECT r = Solitaire::pileScreenRect(pile, &game->getTableCamera());
        return game->getTableRenderer().tableToScreen(
            D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f));
    }

    std::unique_ptr<SolitaireGame2> game;
};

// The injected button stays held between frames: the real device is not polled.
struct PlayStartNoPolling {
    uint32_t before = DirectInputInterface::getInstance()->getInputState()->m_mousePollInterval;
    PlayStartNoPolling() { DirectInputInterface::getInstance()->getInputState()->m_mousePollInterval = 0xFFFFFFFFu; }
    ~PlayStartNoPolling() { DirectInputInterface::getInstance()->getInputState()->m_mousePollInterval = before; }
};

std::wstring shownStrip() {
    const TutorialStrip* strip = TutorialRegistry::getInstance().getCurrentStrip();
    return Solitaire::SolTutorialManager::instance()->isShown() && strip ? strip->getName() : std::wstring();
}

std::wstring scriptedPage() {
    const Solitaire::ExtendedTutorialList* list = Solitaire::ExtendedTutorialList::instance();
    const Solitaire::ExtendedTutorial* running = list->getRunning();
    const Solitaire::ExtendedTutorialPage* page = running ? running->getCurrentPage() : nullptr;
    return page ? page->getName() : std::wstring();
}

bool tutorialScreenActive() {
    GUIMenuN* menu = GUIMenuManagerN::getInstance()->findMenu(L"TUTORIALMENU");
    return menu && menu->isActive();
}

class HandsOnTutorialTest : public PlayStartTest {
protected:
    // A new player, who sees every tip, on the smallest screen the game is
    // made for (on a smaller one the tips' box lies over the stock).
    Profil* newPlayer(const std::wstring& name) {
        gametest::switchToMode(1024, 768);
        for (int i = 0; i < 3; ++i)
            frame();
        Profil* profil = addPlayer(name);
        profil->setShowTutorials(true);
        return profil;
    }
    // The player reads the strip shown and clicks its box through to the end.
    void readStrip() {
        const std::wstring strip = shownStrip();
        for (int i = 0; i < 20 && !strip.empty() && shownStrip() == strip; ++i) {
            clickWindow(L"TUT_BOX");
            for (int f = 0; f < 5; ++f)
                frame();
        }
        EXPECT_NE(shownStrip(), strip) << "the box does not close the strip";
    }
    // Frames of `seconds` of game time in steps of 50 ms.
    void playFor(double seconds) {
        for (double t = 0.0; t < seconds - 1e-6; t += 0.05)
            frame(50);
    }
    void clickOn(const D3DXVECTOR2& at) {
        press(at);
        frame();
        release(at);
        frame();
    }
    // The arrow ends of the shown strip's page, on the screen.
    static std::vector<D3DXVECTOR2> arrowEnds() {
        std::vector<D3DXVECTOR2> ends;
        const TutorialStrip* strip = TutorialRegistry::getInstance().getCurrentStrip();
        const TutorialPage* page = strip ? strip->getCurrentPage() : nullptr;
        if (page)
            for (const TutArrow& arrow : page->getArrows()) {
                D3DXVECTOR2 end(0.0f, 0.0f);
                if (arrow.m_goal && arrow.m_goal->getEndPoint(end))
                    ends.push_back(end);
            }
        return ends;
    }
    FRECT screenRectOf(const Kartenstapel& pile) {
        const FRECT r = Solitaire::pileScreenRect(pile, &game->getTableCamera());
        const D3DXVECTOR2 a = game->getTableRenderer().tableToScreen(D3DXVECTOR2(r.left, r.top));
        const D3DXVECTOR2 b = game->getTableRenderer().tableToScreen(D3DXVECTOR2(r.right, r.bottom));
        return FRECT(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }
};

// The third chapter's last level (Klondike with star cards, a joker in the
// stock) on the smallest screen the game is made for.
class CampaignTableTest : public PlayStartTest {
protected:
    void startLastLevel(bool tips) {
        gametest::switchToMode(1024, 768);
        for (int i = 0; i < 3; ++i)
            frame();
        Profil* profil = addPlayer(L"Jola");
        profil->setShowTutorials(tips);
        profil->addUnlock(L"STORY_ANFANG", false);
        for (const wchar_t* seen : {L"STORY_K0_L0", L"STORY_K0_L1", L"STORY_K0_L2", L"STORY_KAPITEL_0_ENDE",
                                    L"STORY_K1_L0", L"STORY_K1_L1", L"STORY_K1_L2", L"STORY_KAPITEL_1_ENDE",
                                    L"STORY_ENDE", L"STORY_K2_L0", L"STORY_K2_L1", L"STORY_K2_L2"})
            profil->addUnlock(seen, false);
        ASSERT_EQ(game->startCampaignLevel(2, 3, tips), 1);
        ASSERT_TRUE(inGame());
        settle();
        Solitaire::SolTutorialManager* strips = Solitaire::SolTutorialManager::instance();
        for (int i = 0; i < 8 && strips->isShown(); ++i) {
            strips->closeTutorial();
            frame();
        }
        ASSERT_FALSE(strips->isShown());
    }
    FRECT onScreen(const Karte& card) {
        const FRECT r = Solitaire::cardScreenRect(card, &game->getTableCamera(), true);
        const D3DXVECTOR2 a = game->getTableRenderer().tableToScreen(D3DXVECTOR2(r.left, r.top));
        const D3DXVECTOR2 b = game->getTableRenderer().tableToScreen(D3DXVECTOR2(r.right, r.bottom));
        return FRECT(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }
};

TEST_F(PlayStartTest, TheStartButtonDealsAFreeGameFromTheSeedField) {
    addPlayer(L"Anna");
    startFreeGame(L"KLONDIKE_3", L"Ostrel 7");
    EXPECT_TRUE(inGame());
    EXPECT_FALSE(game->isStoryGame());
    EXPECT_EQ(game->getSeedText(), L"Ostrel 7");
    EXPECT_EQ(cards().getSeedText(), L"Ostrel 7");
    EXPECT_TRUE(cards().isRunning());
    EXPECT_EQ(cardsOnPiles(), 52u);
    EXPECT_EQ(game->getRunningLevelResult(), nullptr);
    settle();
    const std::vector<std::wstring> first = layout();

    // The same text deals the same cards, by the button and by the restart.
    startFreeGame(L"KLONDIKE_3", L"Ostrel 7");
    settle();
    EXPECT_EQ(layout(), first);
    clickWindow(L"P_NEUSTART");
    settle();
    EXPECT_TRUE(inGame());
    EXPECT_TRUE(game->getSeedText().empty()) << "a restart deals anew";
    EXPECT_NE(layout(), first);
    // A replay hands its seed text straight to the deal.
    EXPECT_EQ(game->startGame(false, false, L"Ostrel 7", true, true), 1u);
    settle();
    EXPECT_EQ(layout(), first);
}

// What the seed field holds and what the game is dealt from.
struct SeedFieldCase {
    const char* what;
    const wchar_t* field; // null: the field still shows its prompt
    bool random;
};

class PlayStartSeedField : public PlayStartTest, public ::testing::WithParamInterface<SeedFieldCase> {};

TEST_P(PlayStartSeedField, DealsFromWhatThePlayerTyped) {
    const SeedFieldCase& c = GetParam();
    addPlayer(L"Ben");
    clock.advanceMs(12345);
    startFreeGame(L"KLONDIKE_1", c.field);
    EXPECT_TRUE(inGame());
    if (c.random) {
        EXPECT_TRUE(game->getSeedText().empty());
        // Dealt from the tick count: the rule engine names the seed it used.
        EXPECT_FALSE(cards().getSeedText().empty());
        EXPECT_EQ(cards().getSeedText(), Kartenmanager::seedToText(Kartenmanager::seedFromText(cards().getSeedText())));
    } else {
        EXPECT_EQ(game->getSeedText(), c.field);
        EXPECT_EQ(cards().getSeedText(), c.field);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayStartSeedField,
                         ::testing::Values(SeedFieldCase{"prompt", nullptr, true}, SeedFieldCase{"empty", L"", true},
                                           SeedFieldCase{"typed", L"4711", false},
                                           SeedFieldCase{"words", L"Hello Ostrel", false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(PlayStartTest, AGameThatCannotBeLoadedLeavesTheScreenAsItWas) {
    addPlayer(L"Cleo");
    GUIMenuManagerN::getInstance()->activateMenu(L"FREIESSPIELMENU", -1.0);
    for (int i = 0; i < 5; ++i)
        frame();
    // No variant chosen.
    catalogue().setCurrent(nullptr, nullptr, nullptr);
    EXPECT_EQ(game->startGame(false, false, L"", true, true), 0u);
    EXPECT_FALSE(inGame());
    // A level the campaign does not have.
    EXPECT_EQ(game->startCampaignLevel(7, 42, false), 0);
    EXPECT_FALSE(inGame());
    EXPECT_FALSE(game->isStoryGame());
}

TEST_F(PlayStartTest, ACampaignLevelTiesThePlayersRecordsAndUnlocksWhatItOpens) {
    Profil* profil = addPlayer(L"Dora");
    profil->setGodPercent(0, 0.25f);
    Solitaire::LevelResult* record = profil->findChapterResult(0)->findLevelResult(1);
    ASSERT_NE(record, nullptr);
    record->m_runStars = 3;
    ASSERT_FALSE(profil->hasUnlock(L"GOD0"));

    EXPECT_EQ(game->startCampaignLevel(0, 1, false), 1);
    EXPECT_TRUE(inGame());
    EXPECT_TRUE(game->isStoryGame());
    EXPECT_TRUE(profil->hasUnlock(L"GOD0")) << "the level's own unlock comes before its game";
    EXPECT_EQ(game->getRunningChapterResult(), profil->findChapterResult(0));
    EXPECT_EQ(game->getRunningLevelResult(), record);
    EXPECT_EQ(record->m_runStars, 0u) << "a new run counts its stars anew";
    EXPECT_EQ(catalogue().getCurrentVariant()->getName(), L"LEVEL_1");
    EXPECT_EQ(catalogue().getCurrentGame()->getName(), L"KAPITEL_0");

    // The power the level opened shows with the player's charge.
    auto* bar = dynamic_cast<GUIProgressBar*>(GUISystem::getInstance()->findWindow(L"I_GODS_1"));
    if (bar) {
        EXPECT_FLOAT_EQ(bar->getFraction(), 0.25f);
    }

    // A restart keeps the level's records; free play lets them go.
    clickWindow(L"P_NEUSTART");
    EXPECT_TRUE(game->isStoryGame());
    EXPECT_EQ(game->getRunningLevelResult(), record);
    startFreeGame(L"KLONDIKE_3", L"1");
    EXPECT_FALSE(game->isStoryGame());
    EXPECT_EQ(game->getRunningLevelResult(), nullptr);
    EXPECT_EQ(game->getRunningChapterResult(), nullptr);
}

TEST_F(PlayStartTest, ACampaignLevelWithoutAPlayerStartsWithNothingCarried) {
    // A player who was there before leaves no records behind.
    Profil* gone = addPlayer(L"Emil");
    ASSERT_EQ(game->startCampaignLevel(0, 0, false), 1);
    ASSERT_NE(game->getRunningLevelResult(), nullptr);
    ProfilManager::instance()->setActiveProfil(nullptr);
    ProfilManager::instance()->removeProfil(gone);

    EXPECT_EQ(game->startCampaignLevel(0, 1, false), 1);
    EXPECT_TRUE(inGame());
    EXPECT_TRUE(game->isStoryGame());
    EXPECT_EQ(game->getRunningChapterResult(), nullptr);
    EXPECT_EQ(game->getRunningLevelResult(), nullptr);
    EXPECT_FLOAT_EQ(cards().getPoints(), 0.0f);
    ASSERT_NE(cards().findJokerPile(), nullptr);
    // The deal may lay a joker of its own free, which goes to the pile by
    // itself; what a player carries comes as cards beyond the deck.
    EXPECT_EQ(cards().getCards().size(), kCampaignDeck) << "cards were carried in";
    for (int i = 0; i < 20; ++i)
        frame();
}

TEST_F(PlayStartTest, ThePlayersJokersWildcardsAndPointsComeToTheTable) {
    Profil* profil = addPlayer(L"Fritz");
    // (9, 5) and (1, 40) name no card: a damaged profile; they stay out of the deal.
    profil->setJokers({{0, 4}, {2, 11}, {9, 5}});
    profil->setWildcards({{3, 0}, {1, 40}});
    profil->setPoints(320.0f);

    ASSERT_EQ(game->startCampaignLevel(0, 1, false), 1);
    EXPECT_FLOAT_EQ(cards().getPoints(), 320.0f);
    const Kartenstapel* jokers = cards().findJokerPile();
    const Kartenstapel* wildcards = cards().findWildcardPile();
    ASSERT_NE(jokers, nullptr);
    ASSERT_NE(wildcards, nullptr);
    // The carried cards come beyond the deck, each on its pile (the deal may
    // lay jokers and wildcards of its own there too).
    const std::vector<Karte*>& all = cards().getCards();
    ASSERT_EQ(all.size(), kCampaignDeck + 3u);
    std::vector<std::pair<int32_t, int32_t>> carriedJokers, carriedWildcards;
    for (size_t i = kCampaignDeck; i < all.size(); ++i) {
        const Karte* card = all[i];
        if (card->getOwnerPile() == jokers && card->isJoker())
            carriedJokers.emplace_back(card->getColour(), card->getValue());
        else if (card->getOwnerPile() == wildcards && card->isWildcard())
            carriedWildcards.emplace_back(card->getColour(), card->getValue());
        else
            ADD_FAILURE() << "carried card " << i << " is not on its pile";
    }
    std::sort(carriedJokers.begin(), carriedJokers.end());
    EXPECT_EQ(carriedJokers, (std::vector<std::pair<int32_t, int32_t>>{{0, 4}, {2, 11}}));
    EXPECT_EQ(carriedWildcards, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}}));
    // The profile is not changed by the start.
    EXPECT_EQ(profil->getJokers().size(), 3u);
    EXPECT_FLOAT_EQ(profil->getPoints(), 320.0f);

    // A free Klondike game has no pile for them: it is dealt all the same.
    startFreeGame(L"KLONDIKE_3", L"2");
    EXPECT_TRUE(inGame());
    EXPECT_EQ(cards().findJokerPile(), nullptr);
    EXPECT_EQ(cardsOnPiles(), 52u);
}

// The card tooltip: what the rule engine offers and what shows.
struct TooltipCase {
    const char* what;
    const wchar_t* text;
    bool show;
    bool story;
    bool shown;
};

class PlayStartTooltip : public PlayStartTest, public ::testing::WithParamInterface<TooltipCase> {};

TEST_P(PlayStartTooltip, ShowsOnlyTextInFreePlay) {
    const TooltipCase& c = GetParam();
    addPlayer(L"Gina");
    if (c.story)
        ASSERT_EQ(game->startCampaignLevel(0, 0, false), 1);
    else
        startFreeGame(L"KLONDIKE_3", L"3");
    GUIWindow* anchor = GUISystem::getInstance()->findWindow(L"TMPWINDOW");
    ASSERT_NE(anchor, nullptr);
    game->onCardTooltip(L"Herz Dame", true);
    game->onCardTooltip(c.text, c.show);
    EXPECT_EQ(game->getCardTooltipText(), c.text);
    EXPECT_EQ(game->isCardTooltipShown(), c.shown);
    if (!c.shown) {
        EXPECT_FLOAT_EQ(anchor->getGUIRect().getPosParams().m_off.x, -1000.0f);
        EXPECT_FLOAT_EQ(anchor->getGUIRect().getPosParams().m_off.y, -1000.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayStartTooltip,
                         ::testing::Values(TooltipCase{"free", L"Pik As", true, false, true},
                                           TooltipCase{"hidden", L"Pik As", false, false, false},
                                           TooltipCase{"empty", L"", true, false, false},
                                           TooltipCase{"story", L"Pik As", true, true, false}),
                         [](const auto& info) { return std::string(info.param.what); });

// Waits for the table to be fitted to the screen's size: until then the
// dealt cards lie partly beyond the screen's edges and cannot be picked.
TEST_F(PlayStartTest, TheMouseDragsACardClicksTheStockAndUndoTakesItBack) {
    // The injected button stays held between frames: the real device is not polled.
    struct NoPolling {
        uint32_t before = input().m_mousePollInterval;
        NoPolling() { input().m_mousePollInterval = 0xFFFFFFFFu; }
        ~NoPolling() { input().m_mousePollInterval = before; }
    } noPolling;
    addPlayer(L"Hugo");
    startFreeGame(L"KLONDIKE_3", L"Ostrel 7");
    ASSERT_TRUE(inGame());
    settle();

    // The dealt table lies between the bars of the game screen, every card whole.
    const FRECT table = game->getTableRenderer().getTableRect();
    for (const Karte* dealtCard : cards().getCards()) {
        const FRECT view = Solitaire::cardScreenRect(*dealtCard, &game->getTableCamera(), true);
        const D3DXVECTOR2 topLeft = game->getTableRenderer().tableToScreen(D3DXVECTOR2(view.left, view.top));
        const D3DXVECTOR2 bottomRight = game->getTableRenderer().tableToScreen(D3DXVECTOR2(view.right, view.bottom));
        EXPECT_GE(topLeft.x, table.left);
        EXPECT_GE(topLeft.y, table.top);
        EXPECT_LE(bottomRight.x, table.right);
        EXPECT_LE(bottomRight.y, table.bottom);
    }

    // The rules stand over the table after the deal; the first key a player
    // presses sends them away, as the first press of the mouse would.
    game->onKeyPressed(input().m_keyState, 0x39);
    settle();

    // A legal move of the dealt table, by a drag.
    cards().collectHints();
    const Solitaire::MoveHint* move = nullptr;
    for (const Solitaire::MoveHint& hint : cards().getHints())
        if (hint.move && hint.card && hint.target && !move)
            move = &hint;
    ASSERT_NE(move, nullptr) << "the deal offers no move";
    Karte* card = move->card;
    Kartenstapel* source = move->source;
    Kartenstapel* target = move->target;
    const size_t targetBefore = target->getCards().size();
    const std::vector<std::wstring> dealt = layout();
    // What the player does is counted in the records, lifetime and game.
    const Solitaire::Statistik* lifetime = Solitaire::StatistikSet::instance()->getDefault();
    ASSERT_NE(lifetime, nullptr);
    const uint32_t movedBefore = lifetime->m_moved, undosBefore = lifetime->m_undos;
    const float timeBefore = lifetime->m_time;
    drag(pointOn(*card), pointOn(*target));
    settle();
    EXPECT_EQ(target->getCards().size(), targetBefore + move->moving.size());
    EXPECT_EQ(card->getOwnerPile(), target);
    EXPECT_NE(layout(), dealt);
    EXPECT_EQ(lifetime->m_moved, movedBefore + move->moving.size());
    EXPECT_GT(lifetime->m_time, timeBefore) << "the game's time is not counted";

    // The undo button puts it back.
    clickWindow(L"I_Undo_Step");
    settle();
    EXPECT_EQ(card->getOwnerPile(), source);
    EXPECT_EQ(layout(), dealt);
    EXPECT_EQ(lifetime->m_undos, undosBefore + 1);

    // A click on the stock turns cards onto the waste.
    Kartenstapel* stock = cards().findPile(L"STAPEL_VORRAT");
    ASSERT_NE(stock, nullptr);
    const size_t stockBefore = stock->getCards().size();
    ASSERT_GT(stockBefore, 0u);
    const D3DXVECTOR2 at = pointOn(*stock);
    press(at);
    frame();
    release(at);
    settle();
    EXPECT_LT(stock->getCards().size(), stockBefore);

    // Off the game screen the table hears nothing.
    const std::vector<std::wstring> before = layout();
    GUIMenuManagerN::getInstance()->activateMenu(L"FREIESSPIELMENU", -1.0);
    for (int i = 0; i < 30; ++i)
        frame();
    press(at);
    frame();
    release(at);
    settle();
    EXPECT_EQ(layout(), before);
}

// "<<" takes every move back to the deal, ">>" plays them all again; a
// single "<" takes one.
TEST_F(PlayStartTest, BackToTheDealUndoesEveryMoveAndForwardReplaysThem) {
    addPlayer(L"Lotte");
    startFreeGame(L"KLONDIKE_1", L"Ostrel 11");
    ASSERT_TRUE(inGame());
    settle();
    const std::vector<std::wstring> dealt = layout();
    std::vector<std::vector<std::wstring>> after;
    for (int i = 0; i < 3; ++i) {
        cards().collectHints();
        const Solitaire::MoveHint* pick = nullptr;
        for (const Solitaire::MoveHint& hint : cards().getHints())
            if (!pick && ((hint.move && hint.card && hint.target) || (hint.click && hint.card)))
                pick = &hint;
        ASSERT_NE(pick, nullptr) << "no action after " << i;
        if (pick->move)
            ASSERT_TRUE(cards().moveCards(pick->card, pick->target, pick->targetCard));
        else
            ASSERT_TRUE(cards().clickCoveredCard(*pick->card));
        settle();
        after.push_back(layout());
    }
    ASSERT_NE(after.back(), dealt);
    clickWindow(L"I_Undo_Step");
    settle();
    EXPECT_EQ(layout(), after[1]) << "one step back";
    clickWindow(L"I_Undo_Start");
    settle();
    EXPECT_EQ(layout(), dealt) << "back to the deal";
    clickWindow(L"I_Redo_End");
    settle();
    EXPECT_EQ(layout(), after.back()) << "forward to the last move";
}

// The faces of the stock's cards are never drawn while they lie face down,
// so the program keeps their pictures suspended. A click on the stock must
// still deal, and the table must show the dealt card.
TEST_F(PlayStartTest, TheStockDealsByAClickOnCardsNeverSeenAndTheTableShowsTheCard) {
    PlayStartNoPolling noPolling;
    addPlayer(L"Greta");
    ASSERT_TRUE(catalogue().selectVariant(L"FREIESSPIEL", L"GOLF", L"GOLF"));
    GUILabel* seed = seedField();
    ASSERT_NE(seed, nullptr);
    seed->setText(L"12");
    clickWindow(L"FG_StartButton");
    ASSERT_TRUE(inGame());
    settle();
    game->onKeyPressed(input().m_keyState, 0x39);
    settle();

    Kartenstapel* stock = cards().findPile(L"STAPEL_VORRAT");
    Kartenstapel* waste = cards().findPile(L"STAPEL_MUELL");
    ASSERT_TRUE(stock && waste);
    ASSERT_GT(stock->getCardCount(), 0u);
    Karte* dealt = stock->getCards().back();
    ASSERT_FALSE(dealt->isVisible());
    // The program loads its pictures suspended and brings each back when it
    // is drawn: the face of a card nobody has seen yet stays suspended.
    for (const Karte* card : cards().getCards())
        if (!card->isVisible())
            if (Ostrel::Texture2D* face = Solitaire::cardFaceTexture(*card))
                face->setSuspended(true);
    for (int i = 0; i < 5; ++i)
        frame();
    ASSERT_TRUE(Solitaire::cardFaceTexture(*dealt)->isSuspended()) << "drawing the table brought the face back";

    // The click lands in the middle of the stock's top card, as the player sees it.
    const FRECT r = Solitaire::cardScreenRect(*dealt, &game->getTableCamera(), true);
    const D3DXVECTOR2 at = game->getTableRenderer().tableToScreen(
        D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f));
    const FRECT w = Solitaire::cardScreenRect(*waste->getCards().back(), &game->getTableCamera(), true);
    const D3DXVECTOR2 wasteTopLeft = game->getTableRenderer().tableToScreen(D3DXVECTOR2(w.left, w.top));
    const D3DXVECTOR2 wasteBottomRight = game->getTableRenderer().tableToScreen(D3DXVECTOR2(w.right, w.bottom));
    const size_t stockBefore = stock->getCardCount();
    const testsupport::Image before = testsupport::readRenderTarget(testsupport::engineDevice());
    press(at);
    frame();
    release(at);
    settle();
    EXPECT_EQ(stock->getCardCount(), stockBefore - 1);
    ASSERT_FALSE(waste->getCards().empty());
    EXPECT_EQ(waste->getCards().back(), dealt);
    EXPECT_TRUE(dealt->isVisible());

    // What the table draws where the waste lies is the new card, not the old one.
    frame();
    const testsupport::Image after = testsupport::readRenderTarget(testsupport::engineDevice());
    ASSERT_EQ(before.width, after.width);
    ASSERT_GT(before.width, 0u);
    int differing = 0, points = 0;
    for (int y = int(wasteTopLeft.y) + 4; y < int(wasteBottomRight.y) - 4; y += 2)
        for (int x = int(wasteTopLeft.x) + 4; x < int(wasteBottomRight.x) - 4; x += 2, ++points)
            differing += !testsupport::near(before.at(x, y), after.at(x, y), 8);
    ASSERT_GT(points, 100);
    EXPECT_GT(differing, points / 20) << "the waste looks as before the click";
}

// A deal with no ace free (seed 6): the aces' page waits for the help button,
// which the player clicks where it shows. Presses on the table while a page's
// box shows act on the table at once: the box makes way.
TEST_F(HandsOnTutorialTest, ANewPlayersFirstKlondikeExplainsItselfPageByPage) {
    PlayStartNoPolling noPolling;
    Profil* player = newPlayer(L"Neu");
    startFreeGame(L"KLONDIKE_1", L"6");
    ASSERT_EQ(scriptedPage(), L"EXT_K1_VORRAT");
    EXPECT_TRUE(player->shouldShowTutorial(L"SOLITAIRE_KLONDIKE_1")) << "the variant's own help stays unseen";
    EXPECT_FALSE(Solitaire::ExtendedTutorialList::instance()->isButtonAllowed(L"I_Undo_Step"));

    // The game screen's own tips come first; the player reads them.
    for (int i = 0; i < 5 && !shownStrip().empty(); ++i)
        readStrip();
    ASSERT_TRUE(inGame());
    playFor(1.0);
    for (int i = 0; i < 5 && !shownStrip().empty() && shownStrip() != L"EXT_K1_VORRAT"; ++i)
        readStrip();

    // The first page's strip, with its arrow on the stock.
    ASSERT_EQ(shownStrip(), L"EXT_K1_VORRAT");
    EXPECT_TRUE(tutorialScreenActive());
    Kartenstapel* stock = cards().findPile(L"STAPEL_VORRAT");
    ASSERT_NE(stock, nullptr);
    const FRECT stockRect = screenRectOf(*stock);
    const std::vector<D3DXVECTOR2> onStock = arrowEnds();
    ASSERT_EQ(onStock.size(), 1u);
    EXPECT_GE(onStock[0].x, stockRect.left);
    EXPECT_LE(onStock[0].x, stockRect.right);
    EXPECT_GE(onStock[0].y, stockRect.top);
    EXPECT_LE(onStock[0].y, stockRect.bottom);

    // Only the stock may be touched: a tableau card dragged while the box
    // shows stays where it lies, and the box makes way for the table.
    Kartenstapel* tableau = cards().findPile(L"STAPEL_TABLEAU_7");
    ASSERT_TRUE(tableau && !tableau->getCards().empty());
    const std::vector<std::wstring> before = layout();
    drag(pointOn(*tableau->getCards().back()), pointOn(*stock));
    settle();
    EXPECT_EQ(layout(), before);
    EXPECT_EQ(scriptedPage(), L"EXT_K1_VORRAT");
    EXPECT_EQ(shownStrip(), L"");
    ASSERT_TRUE(inGame());

    // A real click on the stock turns to the aces, whose strip comes after its delay.
    const size_t stockBefore = stock->getCards().size();
    clickOn(pointOn(*stock));
    EXPECT_LT(stock->getCards().size(), stockBefore);
    EXPECT_EQ(scriptedPage(), L"EXT_K1_ASS");
    frame(100);
    EXPECT_NE(shownStrip(), L"EXT_K1_ASS") << "shown before its delay";
    playFor(1.0);
    ASSERT_EQ(shownStrip(), L"EXT_K1_ASS");
    // No ace lies free: the only arrow shows the help button, on the screen where it is drawn.
    GUIWindow* help = GUISystem::getInstance()->findWindow(L"I_Help_TZ");
    ASSERT_NE(help, nullptr);
    const FRECT helpRect = help->getRect();
    const std::vector<D3DXVECTOR2> onHelp = arrowEnds();
    ASSERT_EQ(onHelp.size(), 1u) << "an arrow on a face-down ace would give it away";
    EXPECT_GE(onHelp[0].x, helpRect.left);
    EXPECT_LE(onHelp[0].x, helpRect.right);
    EXPECT_GE(onHelp[0].y, helpRect.top);
    EXPECT_LE(onHelp[0].y, helpRect.bottom);
    readStrip();
    settle();

    // The help button, clicked where it shows, moves on to the last page,
    // which frees the table and ends at the next click.
    clickOn(D3DXVECTOR2((helpRect.left + helpRect.right) * 0.5f, (helpRect.top + helpRect.bottom) * 0.5f));
    EXPECT_EQ(scriptedPage(), L"EXT_K1_FREI");
    playFor(1.0);
    EXPECT_EQ(shownStrip(), L"EXT_K1_FREI");
    readStrip();
    settle();
    EXPECT_TRUE(Solitaire::ExtendedTutorialList::instance()->isButtonAllowed(L"I_Undo_Step"));
    clickOn(pointOn(*stock));
    EXPECT_EQ(scriptedPage(), L"") << "the tutorial has ended";
}

// A deal with an ace free in the fourth column (seed 1): the stock is
// clicked while the first page's box shows and the ace is dragged home while
// the second one's does; the last page follows the ace.
TEST_F(HandsOnTutorialTest, AnAceDraggedHomeLeadsToTheLastPage) {
    PlayStartNoPolling noPolling;
    newPlayer(L"Neu");
    startFreeGame(L"KLONDIKE_1", L"1");
    for (int i = 0; i < 5 && !shownStrip().empty(); ++i)
        readStrip();
    playFor(1.0);
    for (int i = 0; i < 5 && !shownStrip().empty() && shownStrip() != L"EXT_K1_VORRAT"; ++i)
        readStrip();
    ASSERT_EQ(shownStrip(), L"EXT_K1_VORRAT");

    // The first click on the stock counts, with the box still up.
    Kartenstapel* stock = cards().findPile(L"STAPEL_VORRAT");
    ASSERT_NE(stock, nullptr);
    const size_t stockBefore = stock->getCards().size();
    clickOn(pointOn(*stock));
    EXPECT_LT(stock->getCards().size(), stockBefore) << "the box took the click";
    EXPECT_EQ(scriptedPage(), L"EXT_K1_ASS");
    playFor(1.0);
    ASSERT_EQ(shownStrip(), L"EXT_K1_ASS");

    // Arrows on the free ace and on the help button.
    Karte* ace = nullptr;
    for (Karte* card : cards().getCards())
        if (card->getValue() == Solitaire::VALUE_ASS && card->isVisible() && card->getOwnerPile() &&
            card->getOwnerPile()->canPickUp(card))
            ace = card;
    ASSERT_NE(ace, nullptr) << "seed 1 deals no free ace any more";
    EXPECT_EQ(arrowEnds().size(), 2u);

    // Dragged home while the box shows: the last page follows.
    Kartenstapel* home = cards().findPile(L"STAPEL_BASIS_1");
    ASSERT_NE(home, nullptr);
    drag(pointOn(*ace), pointOn(*home));
    settle();
    EXPECT_EQ(ace->getOwnerPile(), home);
    EXPECT_EQ(scriptedPage(), L"EXT_K1_FREI");
    playFor(1.0);
    EXPECT_EQ(shownStrip(), L"EXT_K1_FREI");
    EXPECT_TRUE(Solitaire::ExtendedTutorialList::instance()->isButtonAllowed(L"I_Undo_Step"));
}

TEST_F(HandsOnTutorialTest, AnAbandonedTutorialEndsWithItsGame) {
    PlayStartNoPolling noPolling;
    newPlayer(L"Neu");
    startFreeGame(L"KLONDIKE_1", nullptr);
    ASSERT_EQ(scriptedPage(), L"EXT_K1_VORRAT");

    // Pause and End.
    clickWindow(L"P_ENDE");
    EXPECT_FALSE(Solitaire::ExtendedTutorialList::instance()->isRunning());
    EXPECT_TRUE(Solitaire::ExtendedTutorialList::instance()->isButtonAllowed(L"I_Undo_Step"));

    // The next game, draw three: the stock is its own, and undo takes a move back.
    startFreeGame(L"KLONDIKE_3", L"Ostrel 7");
    for (int i = 0; i < 5 && !shownStrip().empty(); ++i)
        readStrip();
    ASSERT_TRUE(inGame());
    settle();
    Kartenstapel* stock = cards().findPile(L"STAPEL_VORRAT");
    ASSERT_NE(stock, nullptr);
    clickOn(pointOn(*stock));
    settle();
    EXPECT_EQ(scriptedPage(), L"");
    const std::vector<std::wstring> turned = layout();
    cards().collectHints();
    const Solitaire::MoveHint* move = nullptr;
    for (const Solitaire::MoveHint& hint : cards().getHints())
        if (hint.move && hint.card && hint.target && !move)
            move = &hint;
    ASSERT_NE(move, nullptr) << "the deal offers no move";
    Karte* card = move->card;
    Kartenstapel* source = move->source;
    drag(pointOn(*card), pointOn(*move->target));
    settle();
    ASSERT_NE(layout(), turned);
    clickWindow(L"I_Undo_Step");
    settle();
    EXPECT_EQ(card->getOwnerPile(), source);
    EXPECT_EQ(layout(), turned);
}

// The joker the last level's stock turns up flies to the player's jokers,
// which rest beside the columns, never over a column's cards (the key card
// among them); the notice's arrow points where it comes to rest, not at the
// waste it was found on.
TEST_F(CampaignTableTest, TheJokerFromTheStockRestsClearOfTheColumnsAndItsNoticePointsThere) {
    PlayStartNoPolling noPolling;
    ASSERT_NO_FATAL_FAILURE(startLastLevel(true));
    Kartenstapel* stock = cards().findPile(L"STAPEL_VORRAT");
    Kartenstapel* waste = cards().findPile(L"STAPEL_MUELL");
    Kartenstapel* jokers = cards().findJokerPile();
    ASSERT_TRUE(stock && waste && jokers);
    // The stock is turned until a joker lies on the waste; the rules move it
    // to the player's jokers a moment later.
    for (int turned = 0; turned < 25 && !stock->getCards().empty(); ++turned) {
        ASSERT_TRUE(cards().clickCoveredCard(*stock->getCards().back()));
        frame();
        if (!waste->getCards().empty() && waste->getCards().back()->isJoker())
            break;
    }
    for (int i = 0; i < 150 && jokers->getCards().empty(); ++i)
        frame(20);
    ASSERT_FALSE(jokers->getCards().empty()) << "no joker came up from the stock";
    settle();

    const Karte& joker = *jokers->getCards().back();
    const FRECT rest = onScreen(joker);
    for (const Kartenstapel* pile : cards().getPiles()) {
        if (pile->m_pileType != Solitaire::PILE_TABLEAU)
            continue;
        for (const Karte* card : pile->getCards()) {
            const FRECT r = onScreen(*card);
            const bool overlap = r.left < rest.right && rest.left < r.right && r.top < rest.bottom && rest.top < r.bottom;
            EXPECT_FALSE(overlap) << std::string(pile->getName().begin(), pile->getName().end());
        }
    }

    Solitaire::SolTutorialManager* strips = Solitaire::SolTutorialManager::instance();
    ASSERT_TRUE(strips->isShown());
    TutorialStrip* notice = strips->getCurrentStrip();
    ASSERT_NE(notice, nullptr);
    ASSERT_EQ(notice->getName(), L"JOKER_FOUND");
    const Ostrel::TutPoint* end = nullptr;
    for (const TutorialPage* page : notice->getPages())
        if (const Ostrel::TutPoint* p = page->findArrowPoint(L"KARTE"))
            end = p;
    ASSERT_NE(end, nullptr);
    EXPECT_GE(end->m_offset.x, rest.left);
    EXPECT_LE(end->m_offset.x, rest.right);
    EXPECT_GE(end->m_offset.y, rest.top);
    EXPECT_LE(end->m_offset.y, rest.bottom);
}

// In a level with star cards the header shows the stars found beside the
// star card's picture: words and picture share no column of pixels. Each is
// drawn alone over the bare header and the columns their ink covers compared.
TEST_F(CampaignTableTest, TheStarCardsPictureInTheHeaderLeavesItsWordsFree) {
    PlayStartNoPolling noPolling;
    ASSERT_NO_FATAL_FAILURE(startLastLevel(false));
    GUIWindow* item = GUISystem::getInstance()->findWindow(L"I_Item");
    auto* words = dynamic_cast<GUILabel*>(item);
    ASSERT_NE(words, nullptr);
    Ostrel::Texture2D* star = item->getDrawOptions().getTexBackground();
    ASSERT_NE(star, nullptr) << "a campaign level shows the star card in its header";
    star->addRef();
    const FRECT rect = item->getRect();

    // Each look the whole screen as the GUI draws it, on a cleared target.
    auto draw = [&](bool picture, bool text) {
        frame();
        if (!text)
            words->setText(L"");
        item->getDrawOptions().setTexBackground(picture ? star : nullptr);
        IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        if (SUCCEEDED(device->BeginScene())) {
            GUISystem::getInstance()->draw();
            device->EndScene();
        }
        return testsupport::readBackBuffer(device);
    };
    const testsupport::Image bare = draw(false, false);
    const testsupport::Image pictured = draw(true, false);
    const testsupport::Image written = draw(false, true);
    item->getDrawOptions().setTexBackground(star);
    star->release();
    // The columns of the label in which a look differs from the bare header.
    auto inked = [&](const testsupport::Image& look, int& first, int& last) {
        first = int(rect.right), last = int(rect.left) - 1;
        for (int x = int(rect.left); x < int(rect.right); ++x)
            for (int y = int(rect.top); y < int(rect.bottom); ++y)
                if (!testsupport::near(look.at(x, y), bare.at(x, y), 24)) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
    };
    int pictureFirst = 0, pictureLast = 0, wordsFirst = 0, wordsLast = 0;
    inked(pictured, pictureFirst, pictureLast);
    inked(written, wordsFirst, wordsLast);
    ASSERT_LE(pictureFirst, pictureLast) << "the picture is not drawn";
    ASSERT_LE(wordsFirst, wordsLast) << "the words are not drawn";
    EXPECT_TRUE(wordsLast < pictureFirst || pictureLast < wordsFirst)
        << "words " << wordsFirst << ".." << wordsLast << ", picture " << pictureFirst << ".." << pictureLast;
}

} // namespace
