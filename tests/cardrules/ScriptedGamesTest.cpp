// Shipped games played from recorded move lists through the engine's move
// calls: Golf to a loss the engine finds by itself, every other game listed
// to a win. OSTREL_UPDATE_GOLDEN=1 records the lists afresh with each
// game's finder (searching for a seed that ends as expected; a Release
// build records the searched games many times faster).
// OSTREL_RECORD_FIRST_SEED starts the seeds elsewhere, OSTREL_RECORD_SEEDS
// tells how many to try, OSTREL_SEARCH_BUDGET bounds the tables a search
// looks at per seed, OSTREL_SEARCH_PLATEAU lets it go on from its best table
// after that many without progress, OSTREL_SEARCH_WEIGHTS tries other
// weights, OSTREL_SEARCH_TRACE=1 tells how far each search got.

#include "FortyThievesSolver.h"
#include "SearchSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

using namespace cardrules_test;

namespace {

struct Finish {
    int calls = 0;
    bool won = false;
    float score = 0.0f;
    uint32_t cardsLeft = 0;
    float ratio = 0.0f;
};

struct FinishRecorder : sigslot::has_slots {
    Finish f;
    void onFinished(const bool won, const float score, const float, const uint32_t, const uint32_t left,
                    const float ratio) {
        ++f.calls;
        f.won = won;
        f.score = score;
        f.cardsLeft = left;
        f.ratio = ratio;
    }
};

struct ScriptedGame {
    const wchar_t* file;
    const char* name;
    bool wins;
    size_t maxActions;
    // How the recorder finds the moves: the best hint, one step ahead, a
    // depth-first search through the useful hints, random useful moves, or a
    // best-first search through every action, or the game's own solver.
    enum class Finder { Greedy, Ahead, Search, Random, BestFirst, Solver } finder;
};

const ScriptedGame kGames[] = {
    {L"Klondike1.dat", "klondike1", true, 600, ScriptedGame::Finder::Greedy},
    {L"FreeCell.dat", "freecell", true, 400, ScriptedGame::Finder::Ahead},
    {L"Spider1.dat", "spider1", true, 1500, ScriptedGame::Finder::Greedy},
    {L"Golf.dat", "golf", false, 200, ScriptedGame::Finder::Greedy},
    {L"EightOff.dat", "eightoff", true, 400, ScriptedGame::Finder::Ahead},
    {L"Penguin.dat", "penguin", true, 600, ScriptedGame::Finder::Search},
    {L"MonteCarlo.dat", "montecarlo", true, 200, ScriptedGame::Finder::Greedy},
    {L"Baroness.dat", "baroness", true, 200, ScriptedGame::Finder::Greedy},
    {L"Canfield.dat", "canfield", true, 500, ScriptedGame::Finder::Random},
    {L"Scorpion.dat", "scorpion", true, 400, ScriptedGame::Finder::Search},
    {L"BakersDozen.dat", "bakersdozen", true, 300, ScriptedGame::Finder::Random},
    {L"GrandfathersClock.dat", "grandfathersclock", true, 300, ScriptedGame::Finder::Search},
    {L"Nestor.dat", "nestor", true, 100, ScriptedGame::Finder::Search},
    {L"LaBelleLucie.dat", "labellelucie", true, 300, ScriptedGame::Finder::Random},
    {L"Russian.dat", "russian", true, 300, ScriptedGame::Finder::Greedy},
    {L"Alaska.dat", "alaska", true, 300, ScriptedGame::Finder::Search},
    {L"BeleagueredCastle.dat", "beleagueredcastle", true, 400, ScriptedGame::Finder::BestFirst},
    {L"StreetsAndAlleys.dat", "streetsandalleys", true, 400, ScriptedGame::Finder::BestFirst},
    {L"FlowerGarden.dat", "flowergarden", true, 400, ScriptedGame::Finder::BestFirst},
    {L"SirTommy.dat", "sirtommy", true, 300, ScriptedGame::Finder::BestFirst},
    {L"PussInTheCorner.dat", "pussinthecorner", true, 300, ScriptedGame::Finder::BestFirst},
    {L"Tens.dat", "tens", true, 100, ScriptedGame::Finder::Greedy},
    {L"Elevens.dat", "elevens", true, 100, ScriptedGame::Finder::Greedy},
    {L"Thoughtful.dat", "thoughtful", true, 600, ScriptedGame::Finder::Greedy},
    {L"Whitehead.dat", "whitehead", true, 300, ScriptedGame::Finder::Search},
    {L"Strategy.dat", "strategy", true, 200, ScriptedGame::Finder::BestFirst},
    {L"Spiderette.dat", "spiderette", true, 600, ScriptedGame::Finder::BestFirst},
    // Found from seed 5 on with OSTREL_SEARCH_BUDGET=25000 OSTREL_SEARCH_PLATEAU=3000.
    {L"SimpleSimon.dat", "simplesimon", true, 600, ScriptedGame::Finder::BestFirst},
    // Found by its own solver at seed 4 after a few hundred tables; most deals hold out far longer.
    {L"FortyThieves.dat", "fortythieves", true, 600, ScriptedGame::Finder::Solver},
};

// What the best-first search weighs in each game; the rest use the defaults.
// OSTREL_SEARCH_WEIGHTS ("waste=-100,emptyColumn=400") tries others.
SearchWeights searchWeightsFor(const std::string& name) {
    SearchWeights w = name == "spiderette" || name == "simplesimon" ? spiderWeights()
                      : name == "fortythieves"                      ? fortyThievesWeights()
                      : name == "strategy"                          ? strategyWeights()
                                                                    : SearchWeights{};
    const char* given = std::getenv("OSTREL_SEARCH_WEIGHTS");
    std::istringstream in(given ? given : "");
    for (std::string item; std::getline(in, item, ',');) {
        const size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const int64_t value = eq == std::string::npos ? 0 : std::atoll(item.c_str() + eq + 1);
        int64_t* field = key == "home"           ? &w.home
                         : key == "stock"        ? &w.stock
                         : key == "waste"        ? &w.waste
                         : key == "emptyColumn"  ? &w.emptyColumn
                         : key == "emptyReserve" ? &w.emptyReserve
                         : key == "faceDown"     ? &w.faceDown
                         : key == "suitedStep"   ? &w.suitedStep
                         : key == "otherStep"    ? &w.otherStep
                         : key == "breakStep"    ? &w.breakStep
                         : key == "buriedInSuit" ? &w.buriedInSuit
                         : key == "buriedOther"  ? &w.buriedOther
                         : key == "suitedRun"    ? &w.suitedRun
                         : key == "reserveTop"   ? &w.reserveTop
                                                 : nullptr;
        if (field)
            *field = value;
        else
            std::cerr << "no search weight called " << key << "\n";
    }
    return w;
}

bool startSeed(Kartenmanager& e, const ScriptedGame& g, const std::wstring& seed) {
    resetRuleRandomStandIn();
    if (!loadShipped(e, g.file))
        return false;
    e.startGame(seed, true, {}, {}, 0.0f);
    return true;
}

void record(const ScriptedGame& given) {
    // OSTREL_RECORD_SEARCH picks another way to look for the list (0 the best
    // hint, 1 one step ahead, 2 depth first, 3 at random, 4 best first, 5 the game's solver).
    ScriptedGame g = given;
    if (const char* search = std::getenv("OSTREL_RECORD_SEARCH"))
        g.finder = ScriptedGame::Finder(std::clamp(std::atoi(search), 0, 5));
    // A deep search tries more seeds: a seed it cannot win is given up early.
    // The best-first search spends more on each seed and tries fewer.
    uint32_t seeds = g.finder == ScriptedGame::Finder::BestFirst ? 60
                     : g.finder >= ScriptedGame::Finder::Search ? 400
                                                                  : 100;
    if (const char* count = std::getenv("OSTREL_RECORD_SEEDS"))
        seeds = uint32_t(std::max(1, std::atoi(count)));
    uint32_t first = 1;
    if (const char* from = std::getenv("OSTREL_RECORD_FIRST_SEED"))
        first = uint32_t(std::max(1, std::atoi(from)));
    for (uint32_t seed = first; seed < first + seeds; ++seed) {
        Kartenmanager e;
        ASSERT_TRUE(startSeed(e, g, std::to_wstring(seed)));
        const std::vector<std::string> moves = g.finder == ScriptedGame::Finder::Solver
                                                    ? findWinFortyThieves(e)
                                                : g.finder == ScriptedGame::Finder::BestFirst
                                                    ? findWinBestFirst(e, g.maxActions, searchWeightsFor(g.name))
                                                : g.finder == ScriptedGame::Finder::Random
                                                    ? findMovesAtRandom(e, g.maxActions, seed)
                                                : g.finder == ScriptedGame::Finder::Search
                                                    ? findWin(e, g.maxActions)
                                                : g.finder == ScriptedGame::Finder::Ahead
                                                    ? findMovesAhead(e, g.maxActions)
                                                    : findMoves(e, g.maxActions);
        settle(e);
        bool ended = g.wins ? e.getGameState() == 1 : (e.checkLost() && e.getGameState() == -1);
        if (ended && g.wins) {
            // A search that tried and took back redeals drew shuffles the
            // list does not: keep it only when it wins again from the deal.
            Kartenmanager again;
            ASSERT_TRUE(startSeed(again, g, std::to_wstring(seed)));
            size_t played = 0;
            for (const std::string& m : moves) {
                if (!again.isRunning() || !play(again, m))
                    break;
                settle(again);
                ++played;
            }
            ended = again.getGameState() == 1;
            if (!ended && std::getenv("OSTREL_SEARCH_TRACE"))
                std::cerr << "seed " << seed << ": the replay stopped after " << played << " of " << moves.size()
                          << " actions, state " << int(again.getGameState()) << "\n"
                          << tableText(again);
        }
        if (ended) {
            std::cout << "recorded " << g.name << ": seed " << seed << ", " << moves.size() << " actions\n";
            writeMoves(g.name, "seed " + std::to_string(seed), moves);
            return;
        }
    }
    FAIL() << "no seed found for " << g.name;
}

} // namespace

class ScriptedGames : public ::testing::TestWithParam<ScriptedGame> {
protected:
    void SetUp() override { ASSERT_TRUE(openArchive()) << "build the vexar_gob target first"; }
};

TEST_P(ScriptedGames, RecordedMovesEndTheGame) {
    const ScriptedGame& g = GetParam();
    if (std::getenv("OSTREL_UPDATE_GOLDEN"))
        record(g);
    std::ifstream in(fixturePath(g.name));
    std::string header;
    std::getline(in, header);
    ASSERT_EQ(header.rfind("# seed ", 0), 0u) << fixturePath(g.name);
    const std::string seed = header.substr(7);
    const std::vector<std::string> moves = readMoves(g.name);
    ASSERT_FALSE(moves.empty());

    Kartenmanager e;
    ASSERT_TRUE(startSeed(e, g, std::wstring(seed.begin(), seed.end())));
    const float start = e.getScore();
    FinishRecorder rec;
    e.sigGameFinished.connect(&rec, &FinishRecorder::onFinished);
    for (size_t i = 0; i < moves.size(); ++i) {
        ASSERT_TRUE(e.isRunning()) << "ended early, before move " << i << ": " << moves[i];
        ASSERT_TRUE(play(e, moves[i])) << "move " << i << " refused: " << moves[i];
        settle(e);
    }
    EXPECT_EQ(rec.f.calls, 1);
    if (g.wins) {
        EXPECT_EQ(e.getGameState(), 1);
        EXPECT_TRUE(rec.f.won);
        EXPECT_EQ(rec.f.cardsLeft, 0u);
        EXPECT_FLOAT_EQ(rec.f.ratio, 1.0f);
        EXPECT_EQ(e.getCardsLeft(), 0u);
        // Every card on a goal scored, then the win bonus.
        EXPECT_GT(rec.f.score, start + 500.0f);
        EXPECT_FLOAT_EQ(rec.f.score, e.getScore());
    } else {
        EXPECT_EQ(e.getGameState(), -1);
        EXPECT_FALSE(rec.f.won);
        EXPECT_TRUE(e.getHints().empty());
        EXPECT_GT(rec.f.cardsLeft, 0u);
    }
    // A decided game takes no more moves and no undo.
    EXPECT_EQ(e.undo(-1, false), 0);
    EXPECT_FALSE(e.clickPile(*e.getPiles().front()));
    EXPECT_EQ(rec.f.calls, 1);
}

// The Forty Thieves solver still reads the engine's table and speaks its
// actions: from the recorded seed it finds a win the real game accepts.
TEST(FortyThievesSolving, WinsTheRecordedSeedThroughTheGame) {
    ASSERT_TRUE(openArchive()) << "build the vexar_gob target first";
    std::ifstream in(fixturePath("fortythieves"));
    std::string header;
    std::getline(in, header);
    ASSERT_EQ(header.rfind("# seed ", 0), 0u);
    const std::string seed = header.substr(7);
    const ScriptedGame g{L"FortyThieves.dat", "fortythieves", true, 600, ScriptedGame::Finder::Solver};
    Kartenmanager e;
    ASSERT_TRUE(startSeed(e, g, std::wstring(seed.begin(), seed.end())));
    const std::vector<std::string> lines = findWinFortyThieves(e, 20000);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(e.getGameState(), 1);
    EXPECT_EQ(e.getCardsLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ScriptedGames, ::testing::ValuesIn(kGames),
                         [](const auto& info) { return std::string(info.param.name); });
