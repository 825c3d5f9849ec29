// Whole games played in process, headless, on the test clock, over the
// shipped data, from the first deal to the evaluation screen and beyond:
// a free Klondike game with a seed text won by a recorded move list, its
// highscore and the replay of that highscore dealing the same cards; the
// first campaign level won by a new player, its medal, the map with the next
// level open and the profile file holding the result; lost games, with and
// without the flight of the cards, and the delay before their evaluation.
//
// The moves go straight to the rule engine (the mouse on the table has its
// own tests) and the frames between them are not drawn, so a game of a few
// hundred moves stays quick.

#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/styles/Style.h"
#include "cards/styles/StyleManager.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "game/SolitaireGame2.h"
#include "game/TableMouseAdapter.h"
#include "graphics2d/Effect.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIScrollPanel.h"
#include "gui/fonts/FontServices.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/win32/Window.h"
#include "progress/Achivement.h"
#include "progress/CampaignResult.h"
#include "progress/ExtendedTutorial.h"
#include "progress/Highscore.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"
#include "progress/Statistik.h"
#include "progress/story/StoryManager.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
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
using Solitaire::SolitaireManager;

// The game object with the state of a finished game in reach.
class PlayProbe : public Solitaire::SolitaireGame2 {
public:
    using SolitaireGame2::m_campaignResultStored;
    using SolitaireGame2::m_evaluationDelay;
    using SolitaireGame2::m_finishMedal;
    using SolitaireGame2::m_gameEndState;
    using SolitaireGame2::m_medalWindows;
    using SolitaireGame2::m_nextLevelOpened;
    using SolitaireGame2::m_storyGame;
};

using gametest::cards;

using gametest::catalogue;

GUIWindow* window(const wchar_t* name) {
    return GUISystem::getInstance()->findWindow(name);
}

std::wstring goalOf(const GUIWindow* w) {
    return w ? w->getLastGoal().getName() : L"<no window>";
}

std::wstring wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Where every card lies, face-down cards marked.
std::vector<std::wstring> layoutFaceDownMarked() {
    return gametest::tableLayout(true);
}

using gametest::cardsOnPiles;

// A Klondike game (data\Spiele\Klondike1.dat) recorded move by move up to its
// win, with the seed it was dealt from. Lines: "move PILE i PILE j" (the card
// at index i with what lies on it onto the other pile, onto its card j or,
// with -1, onto the pile), "click PILE i" (a click on the face-down card at
// index i) and "empty PILE" (a click on the pile where no card lies).
struct Recording {
    std::wstring seed;
    std::vector<std::string> moves;
};

Recording klondikeRecording() {
    Recording r;
    std::ifstream in(OSTREL_FIXTURES_DIR "/cardrules/games/klondike1.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# seed ", 0) == 0)
            r.seed = wide(line.substr(7));
        else if (!line.empty() && line[0] != '#')
            r.moves.push_back(line);
    }
    return r;
}

class PlayThroughTest : public ::testing::Test, protected gametest::GameTestRun {
protected:
    PlayThroughTest() : GameTestRun("playthrough") {}
    static void SetUpTestSuite() { gametest::installEngineServices(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startRun(gametest::startEngineWithGameSound(), false));
        engine->getTimer()->setPause(1, false);
        game = std::make_unique<PlayProbe>();
        ASSERT_TRUE(game->isLoaded());
        // No story scene comes between these games and their start.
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

    // A player made as the new-profile dialog makes one, active, past the start screen.
    Profil* addPlayer(const std::wstring& name) {
        Profil* profil = gametest::addActivePlayer(*game, name);
        openMenu(L"HAUPTMENU");
        return profil;
    }

    void openMenu(const wchar_t* name) {
        GUIMenuManagerN::getInstance()->activateMenu(name, -1.0);
        frames(10);
    }

    void click(const wchar_t* name) {
        GUIWindow* w = window(name);
        ASSERT_NE(w, nullptr) << "no window " << win32::wideToHost(name);
        game->onButtonClicked(*w);
    }

    static GUILabel* seedField() {
        GUIWindow* w = window(L"FG_SEED");
        if (auto* label = dynamic_cast<GUILabel*>(w))
            return label;
        auto* button = dynamic_cast<GUIButton*>(w);
        return button ? button->getLabel() : nullptr;
    }

    // The free-play screen: the variant chosen, the seed typed, the start button.
    void startFreeGame(const wchar_t* game, const wchar_t* variant, const std::wstring& seed) {
        openMenu(L"FREIESSPIELMENU");
        ASSERT_TRUE(catalogue().selectVariant(L"FREIESSPIEL", game, variant));
        GUILabel* field = seedField();
        ASSERT_NE(field, nullptr);
        field->setText(seed);
        click(L"FG_StartButton");
        ASSERT_EQ(gametest::currentMenu(), L"INGAMEMENU");
        ASSERT_EQ(cards().getSeedText(), seed);
        frames(5);
    }

    // One frame of the game on the test clock, drawn only when asked: the
    // screen a test looks at is drawn once, over the cards of the finished game.
    void frame(uint32_t ms, bool draw = false) {
        clock.advanceMs(ms);
        game->onTick();
        engine->getTimer()->update();
        game->update();
        if (draw)
            game->render();
    }
    void frames(int n, uint32_t ms = 20) {
        for (int i = 0; i < n; ++i)
            frame(ms);
    }
    // Frames of 50 ms until the evaluation screen opens; the seconds it took
    // (or -1 after `limit` seconds).
    double untilEvaluation(double limit) {
        for (double t = 0.05; t <= limit + 1e-9; t += 0.05) {
            frame(50);
            if (gametest::currentMenu() == L"AUSWERTUNGMENU")
                return t;
        }
        return -1.0;
    }

    // Plays one recorded move through the rule engine, then a frame so the
    // engine's check after the move runs. False (with a failure) when the move
    // does not fit the table or the rules refuse it.
    bool play(const std::string& move) {
        std::istringstream in(move);
        std::string kind, from;
        in >> kind >> from;
        Kartenstapel* source = cards().findPile(wide(from));
        if (!source) {
            ADD_FAILURE() << "no pile in: " << move;
            return false;
        }
        bool taken = false;
        if (kind == "empty") {
            taken = cards().clickPile(*source);
        } else {
            size_t i = 0;
            in >> i;
            if (i >= source->getCards().size()) {
                ADD_FAILURE() << "no such card in: " << move;
                return false;
            }
            Karte* card = source->getCards()[i];
            if (kind == "click") {
                taken = cards().clickCoveredCard(*card);
            } else {
                std::string to;
                int j = -1;
                in >> to >> j;
                Kartenstapel* target = cards().findPile(wide(to));
                if (!target || j >= int(target->getCards().size())) {
                    ADD_FAILURE() << "no such target in: " << move;
                    return false;
                }
                taken = cards().moveCards(card, target, j >= 0 ? target->getCards()[size_t(j)] : nullptr);
            }
        }
        EXPECT_TRUE(taken) << "refused: " << move;
        frame(50);
        return taken;
    }

    // Plays the recorded game to its end; true when the rule engine calls it won.
    bool playRecording(const Recording& r) {
        for (size_t n = 0; n < r.moves.size(); ++n) {
            if (!cards().isRunning()) {
                ADD_FAILURE() << "the game ended before move " << n;
                return false;
            }
            if (!play(r.moves[n]))
                return false;
        }
        return cards().getGameState() > 0;
    }

    // Plays by the rule engine's hints until the game ends: any move first,
    // else a click; false when no hint is left to play.
    bool playHintsToTheEnd(int maxSteps) {
        for (int step = 0; step < maxSteps && cards().isRunning(); ++step) {
            cards().collectHints();
            const std::vector<Solitaire::MoveHint> hints = cards().getHints();
            const Solitaire::MoveHint* pick = nullptr;
            for (const Solitaire::MoveHint& h : hints)
                if (h.move && h.card && h.target) {
                    pick = &h;
                    break;
                }
            for (const Solitaire::MoveHint& h : hints)
                if (!pick && (h.click || h.emptyClick))
                    pick = &h;
            if (!pick) {
                // No move left: the verdict comes once the dealt cards have
                // arrived (a quick player may get there first).
                for (int i = 0; i < 80 && cards().isRunning(); ++i)
                    frame(50);
                break;
            }
            if (pick->move)
                cards().moveCards(pick->card, pick->target, pick->targetCard);
            else if (pick->emptyClick)
                cards().clickPile(*pick->source);
            else
                cards().clickCoveredCard(*pick->card);
            frame(50);
        }
        return !cards().isRunning();
    }

    // The highscore list of the current variant, as its screen shows it.
    static std::vector<GUIButton*> highscoreRows() {
        std::vector<GUIButton*> out;
        auto* scroll = dynamic_cast<GUIScrollPanel*>(window(L"STG_HIGHSCORE_SCROLL"));
        if (!scroll || !scroll->getPanel())
            return out;
        for (GUIWindow* child : scroll->getPanel()->getChildren())
            if (auto* b = dynamic_cast<GUIButton*>(child))
                out.push_back(b);
        return out;
    }

    std::unique_ptr<PlayProbe> game;
};

TEST_F(PlayThroughTest, AFreeKlondikeGameIsWonAndItsHighscoreReplaysTheSameDeal) {
    const Recording recording = klondikeRecording();
    ASSERT_FALSE(recording.seed.empty());
    ASSERT_FALSE(recording.moves.empty());
    addPlayer(L"Ida");
    startFreeGame(L"KLONDIKE", L"KLONDIKE_1", recording.seed);
    const std::vector<std::wstring> dealt = layoutFaceDownMarked();
    const size_t cardCount = cardsOnPiles();

    ASSERT_TRUE(playRecording(recording));
    EXPECT_EQ(game->m_gameEndState, 1);
    EXPECT_EQ(game->m_finishMedal, 5) << "a won free game is perfect";
    // The cards fly off along the win path; the evaluation waits 2 s and the flight.
    const float delay = game->m_evaluationDelay;
    EXPECT_GT(delay, 2.0f);
    EXPECT_LT(cardsOnPiles(), cardCount) << "the cards left the table";
    const double waited = untilEvaluation(30.0);
    EXPECT_NEAR(waited, delay, 0.06);

    // The evaluation shows the free game's outcome.
    ASSERT_EQ(gametest::currentMenu(), L"AUSWERTUNGMENU");
    frame(20, true);
    EXPECT_EQ(goalOf(window(L"A_FREIES_SPIEL")), L"AN");
    EXPECT_EQ(goalOf(window(L"A_STORY")), L"AUS");
    EXPECT_EQ(goalOf(window(L"A_AUSWERTUNG_RESULT")), L"GOLD");
    if (auto* title = dynamic_cast<GUILabel*>(window(L"A_Titel")))
        EXPECT_EQ(title->getTextId(), L"SPIEL_GEWONNEN");
    else
        ADD_FAILURE() << "no title on the evaluation";

    // Back to free play; the player's highscore names the deal, also as the
    // profile file gives it back.
    click(L"A_BACK");
    frames(10);
    ProfilManager::instance()->load();
    ASSERT_NE(ProfilManager::instance()->getActiveProfil(), nullptr);
    EXPECT_EQ(ProfilManager::instance()->getActiveProfil()->getName(), L"Ida");
    Solitaire::SolVariant* variant = catalogue().getCurrentVariant();
    ASSERT_NE(variant, nullptr);
    const Solitaire::HighscoreEintrag* entry = nullptr;
    for (const Solitaire::HighscoreEintrag* e : variant->m_highscores)
        if (e->getName() == L"Ida" && e->m_gameName == recording.seed)
            entry = e;
    ASSERT_NE(entry, nullptr) << "no highscore for the won game";
    ASSERT_NE(entry->m_statistik, nullptr);
    EXPECT_GT(entry->m_statistik->m_won, 0u);

    // The variant's highscores, the entry, and play it again.
    openMenu(L"STATISTIKENGAMEMENU");
    game->fillHighscoreList();
    GUIButton* row = nullptr;
    for (GUIButton* b : highscoreRows())
        if (b->getUserData() == entry)
            row = b;
    ASSERT_NE(row, nullptr) << "the entry is not on the list";
    game->onHighscoreEntryClicked(*row);
    frames(5);
    click(L"HSE_SPIELEN");
    ASSERT_EQ(gametest::currentMenu(), L"INGAMEMENU");
    EXPECT_EQ(cards().getSeedText(), recording.seed);
    EXPECT_TRUE(cards().isRunning());
    EXPECT_EQ(layoutFaceDownMarked(), dealt) << "the replay deals other cards";
}

TEST_F(PlayThroughTest, ANewPlayerWinsTheFirstCampaignLevelAndFindsTheNextOneOpen) {
    // The first level deals Klondike from the tick count. The 32-bit count
    // wraps, so a clock 2^32 ms on from the recording's seed deals its cards.
    const Recording recording = klondikeRecording();
    ASSERT_FALSE(recording.moves.empty());
    const uint32_t seed = Kartenmanager::seedFromText(recording.seed);

    addPlayer(L"Jonas");
    openMenu(L"LEVELAUSWAHLMENU");
    const auto& labels = game->getLevelLabels();
    ASSERT_GE(labels.size(), 1u);
    ASSERT_GE(labels[0].size(), 2u);
    EXPECT_EQ(goalOf(labels[0][1]), L"LOCKED");

    clock.setMs((uint64_t(1) << 32) + seed);
    game->onLevelLabelClicked(*labels[0][0]);
    ASSERT_EQ(gametest::currentMenu(), L"INGAMEMENU");
    ASSERT_TRUE(game->m_storyGame);
    ASSERT_EQ(game->getRunningChapter(), 0);
    ASSERT_EQ(game->getRunningLevel(), 0);
    ASSERT_EQ(cards().getSeedText(), Kartenmanager::seedToText(seed));
    frames(5);
    const size_t cardCount = cardsOnPiles();

    ASSERT_TRUE(playRecording(recording));
    EXPECT_EQ(game->m_gameEndState, 1);
    EXPECT_EQ(game->m_finishMedal, 5) << "a won campaign level is perfect";
    EXPECT_TRUE(game->m_campaignResultStored);
    EXPECT_TRUE(game->m_nextLevelOpened);
    // The cards fly off along the win path; the perfect medal shows when the
    // flight is over, the evaluation five seconds later.
    const float delay = game->m_evaluationDelay;
    EXPECT_GT(delay, 5.0f);
    EXPECT_LT(cardsOnPiles(), cardCount) << "the cards left the table";
    EXPECT_NE(game->m_medalWindows[4].first, nullptr);
    const double waited = untilEvaluation(30.0);
    EXPECT_NEAR(waited, delay, 0.06);
    EXPECT_EQ(goalOf(game->m_medalWindows[4].first), L"WEG") << "the perfect medal came and went";
    ASSERT_EQ(gametest::currentMenu(), L"AUSWERTUNGMENU");
    frame(20, true);
    EXPECT_EQ(goalOf(window(L"A_STORY")), L"AN");
    EXPECT_EQ(goalOf(window(L"A_AUSWERTUNG_RESULT")), L"GOLD");
    EXPECT_EQ(goalOf(window(L"A_NEXT")), L"AN");

    // Going on starts the level that opened; leaving it leads to the map.
    click(L"A_NEXT");
    ASSERT_EQ(gametest::currentMenu(), L"INGAMEMENU");
    EXPECT_EQ(game->getRunningChapter(), 0);
    EXPECT_EQ(game->getRunningLevel(), 1);
    frames(5);
    click(L"P_ENDE");
    frames(10);
    ASSERT_EQ(gametest::currentMenu(), L"LEVELAUSWAHLMENU");
    EXPECT_EQ(goalOf(labels[0][0]), L"GOLD");
    EXPECT_EQ(goalOf(labels[0][1]), L"UNLOCKED");
    EXPECT_EQ(goalOf(labels[0][2]), L"LOCKED");

    // The profile file holds the result.
    ProfilManager& profiles = *ProfilManager::instance();
    game.reset();
    profiles.clear();
    profiles.load();
    Profil* back = profiles.findProfil(L"Jonas");
    ASSERT_NE(back, nullptr) << "the player is not in the file";
    Solitaire::KapitelResult* chapter = back->findChapterResult(0);
    ASSERT_NE(chapter, nullptr);
    ASSERT_NE(chapter->findLevelResult(0), nullptr);
    ASSERT_NE(chapter->findLevelResult(1), nullptr);
    EXPECT_EQ(chapter->findLevelResult(0)->m_result, 5);
    EXPECT_EQ(chapter->findLevelResult(1)->m_result, 1);
    EXPECT_GE(chapter->m_result, 1);
}

TEST_F(PlayThroughTest, ALostFreeGameHasNoFlightAndItsEvaluationWaitsTwoSeconds) {
    addPlayer(L"Ida");
    // Golf ends when neither the stock nor a move is left; played move
    // first, as the hints come, this deal is lost.
    startFreeGame(L"GOLF", L"GOLF", L"3");
    const size_t cardCount = cardsOnPiles();
    ASSERT_TRUE(playHintsToTheEnd(200));
    ASSERT_EQ(cards().getGameState(), -1) << "the deal was won: pick another seed";
    EXPECT_EQ(game->m_gameEndState, -1);
    const float delay = game->m_evaluationDelay;
    EXPECT_GT(delay, 1.9f) << "two seconds (the frame that ended the game may have counted)";
    EXPECT_LE(delay, 2.0f);
    EXPECT_EQ(cardsOnPiles(), cardCount) << "no card flies";
    EXPECT_NEAR(untilEvaluation(10.0), delay, 0.06);
    frame(20, true);
    EXPECT_EQ(goalOf(window(L"A_AUSWERTUNG_RESULT")), L"NEUTRAL");
    EXPECT_EQ(goalOf(window(L"A_FREIES_SPIEL")), L"AN");
    // The player is told why: no move is left.
    auto* title = dynamic_cast<GUILabel*>(window(L"A_Titel"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getTextId(), L"SPIEL_VERLOREN");
}

TEST_F(PlayThroughTest, ACampaignLevelEndedWithAMedalLetsTheCardsFlyAwayBeforeItsEvaluation) {
    addPlayer(L"Jonas");
    openMenu(L"LEVELAUSWAHLMENU");
    const auto& labels = game->getLevelLabels();
    ASSERT_FALSE(labels.empty());
    game->onLevelLabelClicked(*labels[0][0]);
    ASSERT_EQ(gametest::currentMenu(), L"INGAMEMENU");
    frames(5);
    const size_t cardCount = cardsOnPiles();

    // Cards go to the foundations, as the hints offer them, until the points
    // are worth a medal.
    Solitaire::SolVariant* level = catalogue().getCurrentVariant();
    ASSERT_NE(level, nullptr);
    const float bronze = level->m_points[2];
    for (int step = 0; step < 400 && cards().isRunning() && cards().getScore() < bronze + 150.0f; ++step) {
        cards().collectHints();
        const std::vector<Solitaire::MoveHint> hints = cards().getHints();
        const Solitaire::MoveHint* pick = nullptr;
        for (const Solitaire::MoveHint& h : hints)
            if (h.useful && !pick)
                pick = &h;
        ASSERT_NE(pick, nullptr);
        if (pick->move)
            cards().moveCards(pick->card, pick->target, pick->targetCard);
        else if (pick->emptyClick)
            cards().clickPile(*pick->source);
        else
            cards().clickCoveredCard(*pick->card);
        frame(50);
    }
    ASSERT_TRUE(cards().isRunning()) << "the deal ended while points were made: pick another clock";
    ASSERT_GE(cards().getScore(), bronze);

    // The stock dealt through: the end-game button shows, and the player ends the game.
    GUIWindow* endButton = window(L"I_END_GAME");
    ASSERT_NE(endButton, nullptr);
    Kartenstapel* stock = cards().findPile(L"STAPEL_VORRAT");
    ASSERT_NE(stock, nullptr);
    for (int guard = 0; guard < 60 && !stock->getCards().empty() && cards().isRunning(); ++guard) {
        ASSERT_TRUE(cards().clickCoveredCard(*stock->getCards().back()));
        frame(50);
    }
    ASSERT_TRUE(cards().isRunning());
    EXPECT_EQ(goalOf(endButton), L"AN");
    click(L"I_END_GAME");
    ASSERT_TRUE(cards().isEndReported());
    EXPECT_EQ(game->m_gameEndState, -1);

    // Points and time still reach a medal: the cards fly off along the lose path.
    EXPECT_GE(game->m_finishMedal, 2);
    EXPECT_LE(game->m_finishMedal, 4);
    const float delay = game->m_evaluationDelay;
    EXPECT_GT(delay, 5.0f) << "five seconds and the flight";
    EXPECT_LT(cardsOnPiles(), cardCount) << "the cards left the table";
    Solitaire::Style* style = Solitaire::StyleManager::instance().getStyle();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->m_flyLose, L"KARTEN_FLY_LOSE");

    // The medal window comes when the flight is over, the evaluation five seconds later.
    GUIWindow* medal = game->m_medalWindows[size_t(game->m_finishMedal - 1)].first;
    ASSERT_NE(medal, nullptr);
    const std::wstring before = goalOf(medal);
    const double waited = untilEvaluation(30.0);
    EXPECT_NEAR(waited, delay, 0.06);
    EXPECT_NE(before, L"AN");
    EXPECT_EQ(goalOf(medal), L"WEG");
    frame(20, true);
    const wchar_t* shown[] = {L"NEUTRAL", L"BRONZE", L"SILBER", L"GOLD"};
    EXPECT_EQ(goalOf(window(L"A_AUSWERTUNG_RESULT")), shown[game->m_finishMedal - 1]);
}

TEST_F(PlayThroughTest, ACampaignLevelEndedRightAfterTheDealEarnsNoMedal) {
    addPlayer(L"Jonas");
    openMenu(L"LEVELAUSWAHLMENU");
    const auto& labels = game->getLevelLabels();
    ASSERT_FALSE(labels.empty());
    ASSERT_GE(labels[0].size(), 2u);
    game->onLevelLabelClicked(*labels[0][0]);
    ASSERT_EQ(gametest::currentMenu(), L"INGAMEMENU");
    frames(5);
    // Giving up at once: the points the game starts with are no result.
    click(L"I_END_GAME");
    ASSERT_TRUE(cards().isEndReported());
    EXPECT_EQ(game->m_finishMedal, 1);
    EXPECT_FALSE(game->m_nextLevelOpened);
    EXPECT_FALSE(game->m_campaignResultStored);
    EXPECT_NEAR(untilEvaluation(30.0), game->m_evaluationDelay, 0.06);
    frame(20, true);
    EXPECT_EQ(goalOf(window(L"A_AUSWERTUNG_RESULT")), L"NEUTRAL");
    EXPECT_NE(goalOf(window(L"A_NEXT")), L"AN");
    // The title says the player ended the game, not that no move was left.
    auto* title = dynamic_cast<GUILabel*>(window(L"A_Titel"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getTextId(), L"A_TITEL");
    EXPECT_EQ(goalOf(labels[0][1]), L"LOCKED");
}

// A FreeCell game that goes round where the end-of-game search (on its
// worker thread, with a small bound here) finds no answer: the player is
// told once, the end button shows, and ended by that button the game counts
// as ended by the player, not as lost by the rules or as won.
TEST_F(PlayThroughTest, AGameGoingRoundUndecidedIsToldOnceAndEndedByThePlayer) {
    addPlayer(L"Lea");
    // A deal with a column whose top card lies on its fitting card: it can
    // step into a cell and back.
    Kartenstapel* column = nullptr;
    for (int seed = 1; seed < 60 && !column; ++seed) {
        startFreeGame(L"FREECELL", L"FREECELL", std::to_wstring(seed));
        // The dealt cards arrive before anything is judged.
        frames(100, 50);
        ASSERT_FALSE(cards().isDealSettling());
        for (Kartenstapel* p : cards().findPilesByType(Solitaire::PILE_TABLEAU)) {
            const std::vector<Karte*> c = p->getCards();
            if (c.size() >= 2 && p->cardsFit(c[c.size() - 2], c.back(), p->m_acceptColour, p->m_acceptValue,
                                             Solitaire::CardList{{c.back(), 0}})) {
                column = p;
                break;
            }
        }
    }
    ASSERT_NE(column, nullptr);
    const Solitaire::Statistik* lifetime = Solitaire::StatistikSet::instance()->getDefault();
    ASSERT_NE(lifetime, nullptr);
    const uint32_t endedBefore = lifetime->m_ended, wonBefore = lifetime->m_won;
    cards().setEndSearchBound(20);
    // Every action tried and taken back, then the card into a cell and back.
    const std::vector<Solitaire::MoveHint> hints = cards().getHints();
    for (const Solitaire::MoveHint& h : hints) {
        if (!h.move || !cards().moveCards(h.card, h.target, h.targetCard))
            continue;
        frame(50);
        cards().undo(-1, true);
        frame(50);
    }
    Kartenstapel* cell = cards().findPile(L"STAPEL_ZELLE_1");
    auto goRound = [&] {
        Karte* card = column->getCards().back();
        ASSERT_TRUE(cards().moveCards(card, cell, nullptr));
        frame(50);
        ASSERT_TRUE(cards().moveCards(card, column, column->getCards().back()));
        frame(50);
        cards().waitForEndSearch();
        frames(3);
    };
    goRound();
    ASSERT_TRUE(cards().isRunning());
    EXPECT_TRUE(cards().wasToldNoUsefulMoves());
    EXPECT_EQ(gametest::currentMenu(), L"WARNINGMENU");
    auto* text = dynamic_cast<GUILabel*>(window(L"W_Text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getTextId(), L"KEINE_SINNVOLLEN_ZUEGE");
    frames(30, 50);
    EXPECT_EQ(goalOf(window(L"I_END_GAME")), L"AN");
    GUIMenuManagerN::getInstance()->onWindowClicked(*window(L"W_OK"));
    frames(10);
    EXPECT_EQ(gametest::currentMenu(), L"INGAMEMENU");
    // Going round again tells nothing more.
    goRound();
    EXPECT_EQ(gametest::currentMenu(), L"INGAMEMENU");
    click(L"I_END_GAME");
    ASSERT_TRUE(cards().isEndReported());
    EXPECT_EQ(cards().getGameState(), 0);
    EXPECT_NE(untilEvaluation(30.0), -1.0);
    frame(20, true);
    auto* title = dynamic_cast<GUILabel*>(window(L"A_Titel"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getTextId(), L"A_TITEL");
    EXPECT_EQ(lifetime->m_ended, endedBefore + 1);
    EXPECT_EQ(lifetime->m_won, wonBefore);
}

// Hears every medal change of the achievements, with the counter's value
// at the change.
struct MedalWatch : public sigslot::has_slots {
    struct Change {
        std::wstring name;
        int32_t medal;
        float value;
    };
    std::vector<Change> changes;
    void onMedal(Solitaire::Achivement& a, const Solitaire::AchivementMedal& medal) {
        changes.push_back({a.getName(), int32_t(medal), a.getValue()});
    }
    size_t count(const std::wstring& name) const {
        return size_t(std::count_if(changes.begin(), changes.end(), [&](const Change& c) { return c.name == name; }));
    }
};

// A whole campaign level won, each new achievement's counter a step below
// its bronze goal: the cards reaching the foundations, the combos of the
// game, the perfect level and the chapter's star cards each earn bronze at
// the very step that crosses the goal, never before; a refused move counts
// through the table's hook. The counters are in the profile file afterwards.
TEST_F(PlayThroughTest, TheNewAchievementsUnlockWhenTheirGoalIsCrossedAndStayInTheProfile) {
    const Recording recording = klondikeRecording();
    ASSERT_FALSE(recording.moves.empty());
    const uint32_t seed = Kartenmanager::seedFromText(recording.seed);
    Profil* player = addPlayer(L"Mia");
    Solitaire::AchivementList& list = *Solitaire::AchivementList::instance();
    MedalWatch watch;
    struct Start {
        const wchar_t* name;
        float below; // how far below bronze the counter starts
    };
    const Start starts[] = {{L"KARTEN_MOVE_TO_ZIEL", 10.0f}, {L"COMBOS", 1.0f}, {L"LEVEL_PERFECT", 1.0f},
                            {L"EXTRACARDS_CPT_0", 2.0f},     {L"KARTEN_MOVE_ERROR", 1.0f}};
    for (const Start& s : starts) {
        Solitaire::Achivement* a = list.find(s.name);
        ASSERT_NE(a, nullptr) << win32::wideToHost(s.name);
        a->setValue(a->getGoals()[0] - s.below);
        EXPECT_EQ(a->getMedal(), Solitaire::ACHIVEMENT_NONE);
        a->sigMedalChanged.connect(&watch, &MedalWatch::onMedal);
    }
    // Two star cards found earlier in the chapter's second level.
    player->findChapterResult(0)->findLevelResult(1)->m_bestStars = 2;

    openMenu(L"LEVELAUSWAHLMENU");
    clock.setMs((uint64_t(1) << 32) + seed);
    game->onLevelLabelClicked(*game->getLevelLabels()[0][0]);
    ASSERT_EQ(gametest::currentMenu(), L"INGAMEMENU");
    frames(5);

    // Move by move: a medal change comes exactly with the move that takes
    // its counter over the goal.
    const std::wstring counters[] = {L"KARTEN_MOVE_TO_ZIEL", L"COMBOS"};
    for (size_t n = 0; n < recording.moves.size() && cards().isRunning(); ++n) {
        float before[2];
        size_t heard[2];
        for (size_t i = 0; i < 2; ++i) {
            before[i] = list.find(counters[i])->getValue();
            heard[i] = watch.count(counters[i]);
        }
        ASSERT_TRUE(play(recording.moves[n]));
        for (size_t i = 0; i < 2; ++i) {
            Solitaire::Achivement* a = list.find(counters[i]);
            const float goal = a->getGoals()[0];
            const bool crossed = before[i] < goal && a->getValue() >= goal;
            EXPECT_EQ(watch.count(counters[i]), heard[i] + (crossed ? 1 : 0))
                << win32::wideToHost(counters[i]) << " at move " << n;
        }
    }
    EXPECT_EQ(game->m_finishMedal, 5);
    for (const std::wstring& name : {std::wstring(L"KARTEN_MOVE_TO_ZIEL"), std::wstring(L"COMBOS"),
                                     std::wstring(L"LEVEL_PERFECT"), std::wstring(L"EXTRACARDS_CPT_0")}) {
        SCOPED_TRACE(win32::wideToHost(name));
        ASSERT_EQ(watch.count(name), 1u);
        const auto it = std::find_if(watch.changes.begin(), watch.changes.end(),
                                     [&](const MedalWatch::Change& c) { return c.name == name; });
        EXPECT_EQ(it->medal, int32_t(Solitaire::ACHIVEMENT_BRONZE));
        EXPECT_GE(it->value, list.find(name)->getGoals()[0]);
        EXPECT_EQ(list.find(name)->getMedal(), Solitaire::ACHIVEMENT_BRONZE);
    }
    // A refused move reaches its counter through the table's hook.
    ASSERT_NE(game->getGameTable(), nullptr);
    Solitaire::TableHooks& hooks = game->getGameTable()->table();
    hooks.raiseAchievement(L"KARTEN_MOVE_ERROR", 1.0f);
    EXPECT_EQ(watch.count(L"KARTEN_MOVE_ERROR"), 1u);
    EXPECT_EQ(list.find(L"KARTEN_MOVE_ERROR")->getMedal(), Solitaire::ACHIVEMENT_BRONZE);

    // The profile file holds every counter.
    const float moved = list.find(L"KARTEN_MOVE_TO_ZIEL")->getValue();
    untilEvaluation(30.0);
    for (const Start& s : starts)
        list.find(s.name)->sigMedalChanged.disconnect(&watch);
    ProfilManager& profiles = *ProfilManager::instance();
    game.reset();
    profiles.clear();
    profiles.load();
    Profil* back = profiles.findProfil(L"Mia");
    ASSERT_NE(back, nullptr);
    std::map<std::wstring, float> stored;
    for (XMLNode* entry : back->getAchivementBlock().getChildren())
        if (const XMLAttribute* name = entry->findAttribute(L"NAME"))
            if (const XMLAttribute* value = entry->findAttribute(L"VALUE"))
                stored[name->getValue()] = value->asFloat();
    EXPECT_FLOAT_EQ(stored[L"KARTEN_MOVE_TO_ZIEL"], moved);
    for (const Start& s : starts) {
        Solitaire::Achivement* a = list.find(s.name);
        EXPECT_GE(stored[s.name], a->getGoals()[0]) << win32::wideToHost(s.name);
    }
}

} // namespace
