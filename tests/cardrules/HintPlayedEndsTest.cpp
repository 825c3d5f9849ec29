// Klondike draw one and draw three, Golf, TriPeaks, Pyramid, Spider and the
// campaign game played by the hints, as a player plays them with the
// end-of-game search looking along the way: every game ends within a bound,
// won, lost by the rule (no move left) or by the search, or told that no
// useful move was found and ended by the player. A player who goes round
// where the search finds a win in reach (one the hints do not show) is told
// nothing, for there are moves that get the game on: that player ends the
// game, and it counts as ended by the player. No game is lost from a table
// the engine's own moves do not show lost: every lost verdict of the search
// is checked against every table those moves reach.
//
// OSTREL_END_SEEDS sets the seeds per game (a handful by default, which the
// sanitized build affords; 200 for the full set), OSTREL_END_SEARCH the
// tables one search meets at most (the game's own bound by default in a
// full run).

#include "EngineReach.h"
#include "cards/rules/EndSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <unordered_set>

using namespace cardrules_test;

namespace {

struct EndTally {
    uint32_t won = 0, lostByRule = 0, lostBySearch = 0, told = 0, winInReach = 0;
    size_t longest = 0;
};

constexpr size_t kEndActionBound = 2000;

uint32_t endSeeds() {
    if (const char* n = std::getenv("OSTREL_END_SEEDS"))
        return uint32_t(std::max(1, std::atoi(n)));
    return 3;
}

size_t endSearchBound() {
    if (const char* n = std::getenv("OSTREL_END_SEARCH"))
        return size_t(std::max(1, std::atoi(n)));
    return std::getenv("OSTREL_END_SEEDS") ? Kartenmanager::kEndSearchBound : 300;
}

struct Told : sigslot::has_slots {
    int notices = 0;
    void on() { ++notices; }
};

void playByHints(const wchar_t* file, uint32_t seed, EndTally& tally) {
    SCOPED_TRACE(narrow(file) + " seed " + std::to_string(seed));
    resetRuleRandomStandIn();
    Kartenmanager e;
    e.setEndSearchMode(Kartenmanager::EndSearchMode::Inline);
    e.setEndSearchBound(endSearchBound());
    Told told;
    e.sigNoUsefulMoves.connect(&told, &Told::on);
    ASSERT_TRUE(loadShipped(e, file));
    e.startGame(std::to_wstring(seed), true, {}, {}, 0.0f);
    settleWithTime(e);
    // The player takes the first hint (useful ones first) that leads to a
    // table not seen before; with none, the first hint anyway (a useful one
    // if there is one): the game goes round. Told that nothing useful was
    // found, the player ends it.
    std::unordered_set<std::string> seen{tableKey(e)};
    size_t actions = 0;
    for (; actions < kEndActionBound && e.isRunning() && told.notices == 0; ++actions) {
        ASSERT_TRUE(e.hasLegalMove()) << "running with no move left";
        stepToANewTable(e, seen, false, &settleWithTime);
    }
    tally.longest = std::max(tally.longest, actions);
    EXPECT_LE(told.notices, 1) << "told more than once";
    if (e.isRunning()) {
        if (told.notices == 0) {
            const EndSearchResult r = searchForWin(e, endSearchBound());
            if (r.outcome != EndSearchOutcome::Winnable) {
                ADD_FAILURE() << "still running after " << actions << " actions; the search from here: outcome "
                              << int(r.outcome) << ", " << r.tables << " tables\n"
                              << tableText(e);
                return;
            }
            ++tally.winInReach;
        } else {
            ++tally.told;
        }
        e.endGame();
        EXPECT_EQ(e.getGameState(), 0) << "the player's end is no verdict of the rules";
        EXPECT_TRUE(e.isEndReported());
        return;
    }
    if (e.getGameState() > 0) {
        ++tally.won;
        return;
    }
    if (e.getLostBy() == Kartenmanager::LostBy::NoMove) {
        ++tally.lostByRule;
        EXPECT_FALSE(e.hasLegalMove());
        return;
    }
    ASSERT_EQ(e.getLostBy(), Kartenmanager::LostBy::NoWin);
    ++tally.lostBySearch;
    // The independent count: from the lost table, every table the engine's
    // own moves reach, and not one of them won.
    e.m_state = 0;
    const Reach reach = reachByEngine(e, 2 * endSearchBound() + 100);
    e.m_state = -1;
    EXPECT_FALSE(reach.won) << "lost though a win was in reach\n" << tableText(e);
    EXPECT_TRUE(reach.exhausted) << "lost though more than " << reach.tables << " tables were in reach";
}

class HintPlayedEnds : public ::testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override { ASSERT_TRUE(openArchive()) << "build the vexar_gob target first"; }
};

std::string endGameName(const ::testing::TestParamInfo<const wchar_t*>& info) {
    std::string name = narrow(info.param);
    name.erase(name.find('.'));
    return name;
}

} // namespace

TEST_P(HintPlayedEnds, EveryGameEndsAndOnlyProvenLossesAreLost) {
    const auto start = std::chrono::steady_clock::now();
    EndTally tally;
    for (uint32_t seed = 1; seed <= endSeeds() && !HasFatalFailure(); ++seed)
        playByHints(GetParam(), seed, tally);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << narrow(GetParam()) << ": won " << tally.won << ", lost by the rule " << tally.lostByRule
              << ", lost by the search " << tally.lostBySearch << ", told and ended " << tally.told
              << ", ended going round with a win in reach " << tally.winInReach
              << "; longest " << tally.longest << " actions; " << seconds << " s\n";
}

INSTANTIATE_TEST_SUITE_P(Shipped, HintPlayedEnds,
                         ::testing::Values(L"Klondike1.dat", L"Klondike3.dat", L"Golf.dat", L"TriPeaks.dat",
                                           L"Pyramide.dat", L"Spider1.dat", L"Kampagne1.dat"),
                         endGameName);
