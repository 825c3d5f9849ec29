// Every game file of data\Spiele played to its end on the rules alone, by
// the hints and by random legal moves: the cards are all there after every
// action, a game ends within a bound (won, lost, or ended by the player when
// no move gets it on or every move leads back to a table seen before), it is
// won exactly when its classic rule holds and lost by the rule only with no
// move left. A new game file joins by being there; a game won by clearing its
// tableau instead of filling its foundations is named in kWonByClearing.
// (The search that ends games it can show lost has tests of its own.)

#include "PlaySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <unordered_set>

using namespace cardrules_test;

namespace {

// Games won when no card is left on their tableau piles (the stock and the
// waste may still hold cards). Every other game is won with every card on a
// foundation or a discard pile.
const std::set<std::wstring> kWonByClearing = {L"GOLF", L"TRIPEAKS", L"PYRAMIDE"};

// The game definitions shipped in the archive, found by their source files.
std::vector<std::wstring> gameFiles() {
    std::vector<std::wstring> out;
    for (const auto& entry : std::filesystem::directory_iterator(OSTREL_SOURCE_DIR "/data/Spiele")) {
        if (entry.path().extension() != ".dat")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("<SPIEL ") != std::string::npos)
            out.push_back(entry.path().filename().wstring());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string asText(const std::wstring& w) {
    return narrow(w);
}

bool classicWin(const Kartenmanager& e) {
    const bool clearing = kWonByClearing.count(e.m_name) != 0;
    for (const Kartenstapel* p : e.getPiles()) {
        if (p->getCardCount() == 0)
            continue;
        if (clearing ? p->m_pileType == PILE_TABLEAU : p->m_pileType != PILE_BASIS && p->m_pileType != PILE_ABLAGE)
            return false;
    }
    return true;
}

// Every card lies on at most one pile, in the place its pile keeps for it;
// the cards on no pile are the collected stars.
::testing::AssertionResult cardsKept(const Kartenmanager& e) {
    std::set<const Karte*> seen;
    for (const Kartenstapel* p : e.getPiles())
        for (const Karte* c : p->getCards()) {
            if (!seen.insert(c).second)
                return ::testing::AssertionFailure() << "a card lies twice, again on " << asText(p->getName());
            if (c->getOwnerPile() != p)
                return ::testing::AssertionFailure() << "a card on " << asText(p->getName()) << " names another pile";
        }
    size_t offTable = 0;
    for (const Karte* c : e.getCards())
        if (!seen.count(c))
            ++offTable;
    if (offTable != e.getStarsFound())
        return ::testing::AssertionFailure()
               << offTable << " cards on no pile, " << e.getStarsFound() << " stars collected";
    return ::testing::AssertionSuccess();
}

// The settle pass of the frame, with time enough for stars and jokers to fly home.
void settleFully(Kartenmanager& e) {
    for (int i = 0; i < 4 && (i == 0 || e.m_recheckPending); ++i)
        e.update(i == 0 ? 0.0 : 2.5, 0.0, D3DXVECTOR2(0.0f, 0.0f));
}

bool act(Kartenmanager& e, const MoveHint& h) {
    if (h.move)
        return e.moveCards(h.card, h.target, h.targetCard);
    if (h.emptyClick)
        return e.clickPile(*h.source);
    return h.card && e.clickCoveredCard(*h.card);
}

// A move the rules call progress by any reading: onto a goal, or turning a
// covered tableau card.
bool plainProgress(const MoveHint& h) {
    return (h.move && h.goalClass > 0) || (h.click && h.source->m_pileType == PILE_TABLEAU);
}

enum class Player { Hints, Random };

struct Tally {
    uint32_t won = 0, lost = 0, gaveUp = 0, unfinished = 0;
    size_t longest = 0;
};

constexpr size_t kActionBound = 3000;

void playOne(const std::wstring& file, uint32_t seed, Player player, Tally& tally) {
    SCOPED_TRACE(asText(file) + " seed " + std::to_string(seed) + (player == Player::Hints ? " hints" : " random"));
    resetRuleRandomStandIn();
    Kartenmanager e;
    ASSERT_TRUE(loadShipped(e, file.c_str()));
    e.startGame(std::to_wstring(seed), true, {}, {}, 0.0f);
    settleFully(e);
    ASSERT_TRUE(cardsKept(e));
    std::mt19937 random(seed * 7919u + 17u);
    // Neither player goes back to a table it has seen: with nothing new in
    // reach it ends the game itself, as a player would.
    std::unordered_set<std::string> seen{tableKey(e)};
    size_t actions = 0;
    bool gaveUp = false;
    for (; actions < kActionBound && e.isRunning(); ++actions) {
        std::vector<MoveHint> useful;
        for (const MoveHint& h : e.getHints())
            if (h.useful)
                useful.push_back(h);
        if (useful.empty()) {
            // Nothing that gets the game on: the player ends it.
            gaveUp = true;
            e.endGame();
            break;
        }
        if (player == Player::Random)
            std::shuffle(useful.begin(), useful.end(), random);
        bool acted = false;
        for (const MoveHint& pick : useful) {
            ASSERT_TRUE(act(e, pick)) << "an offered action was refused: " << describe(pick);
            settleFully(e);
            ASSERT_TRUE(cardsKept(e)) << "after " << describe(pick);
            if (!e.isRunning() || seen.insert(tableKey(e)).second) {
                acted = true;
                break;
            }
            ASSERT_NE(e.undo(-1, true), 0);
            settleFully(e);
        }
        if (!acted) {
            gaveUp = true;
            e.endGame();
            break;
        }
    }
    tally.longest = std::max(tally.longest, actions);
    if (gaveUp) {
        ++tally.gaveUp;
        EXPECT_TRUE(e.isEndReported());
        EXPECT_FALSE(classicWin(e));
        return;
    }
    if (e.isRunning()) {
        ++tally.unfinished;
        ADD_FAILURE() << "still running after " << actions << " actions";
        return;
    }
    if (e.getGameState() > 0) {
        ++tally.won;
        EXPECT_TRUE(classicWin(e)) << "won with cards left:\n" << tableText(e);
        return;
    }
    ++tally.lost;
    EXPECT_FALSE(classicWin(e)) << "lost though the rule is met";
    EXPECT_EQ(e.getLostBy(), Kartenmanager::LostBy::NoMove);
    for (const MoveHint& h : e.getHints())
        EXPECT_FALSE(plainProgress(h)) << "lost with a move left: " << describe(h);
    EXPECT_FALSE(e.hasLegalMove());
}

// Seeds per game and player: 25 in a normal run, which the sanitized CI
// build affords; OSTREL_PLAY_SEEDS=200 plays the full set.
uint32_t seedCount() {
    if (const char* n = std::getenv("OSTREL_PLAY_SEEDS"))
        return uint32_t(std::max(1, std::atoi(n)));
    return 25;
}

class GameEndings : public ::testing::TestWithParam<std::wstring> {
protected:
    void SetUp() override { ASSERT_TRUE(openArchive()) << "build the vexar_gob target first"; }
};

} // namespace

TEST(GameFiles, EveryShippedGameIsPlayedThrough) {
    const std::vector<std::wstring> files = gameFiles();
    // The games the catalogue offers; a new file is picked up without a change here.
    for (const wchar_t* f : {L"Klondike1.dat", L"Klondike3.dat", L"FreeCell.dat", L"Spider1.dat", L"Spider2.dat",
                             L"Pyramide.dat", L"Golf.dat", L"TriPeaks.dat", L"Yukon.dat",
                             L"Canfield.dat", L"FortyThieves.dat", L"Scorpion.dat", L"BakersDozen.dat",
                             L"BeleagueredCastle.dat", L"SirTommy.dat", L"GrandfathersClock.dat", L"Nestor.dat",
                             L"LaBelleLucie.dat", L"Strategy.dat",
                             L"EightOff.dat", L"Spiderette.dat", L"Russian.dat", L"Alaska.dat",
                             L"StreetsAndAlleys.dat", L"SimpleSimon.dat", L"Penguin.dat", L"FlowerGarden.dat",
                             L"MonteCarlo.dat", L"Baroness.dat",
                             L"Whitehead.dat", L"Thoughtful.dat", L"Tens.dat", L"Elevens.dat",
                             L"Kampagne1.dat", L"Kampagne2.dat", L"PussInTheCorner.dat"})
        EXPECT_NE(std::find(files.begin(), files.end(), f), files.end()) << asText(f);
    EXPECT_EQ(std::find(files.begin(), files.end(), L"StapelVorlagen.dat"), files.end());
}

TEST_P(GameEndings, HintsAndRandomPlayEndByTheRules) {
    const auto start = std::chrono::steady_clock::now();
    Tally hints, random;
    const uint32_t seeds = seedCount();
    for (uint32_t seed = 1; seed <= seeds && !HasFatalFailure(); ++seed) {
        playOne(GetParam(), seed, Player::Hints, hints);
        playOne(GetParam(), seed, Player::Random, random);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << asText(GetParam()) << ": hints won " << hints.won << " lost " << hints.lost << " ended "
              << hints.gaveUp << ", random won " << random.won << " lost " << random.lost << " ended "
              << random.gaveUp << "; longest " << std::max(hints.longest, random.longest) << " actions; " << seconds
              << " s\n";
    EXPECT_EQ(hints.unfinished + random.unfinished, 0u);
}

namespace {

// Every sixth game file from the first, second, ... in a set of its own, so
// the sets run as suites beside each other.
std::vector<std::wstring> gameFileSet(size_t set) {
    std::vector<std::wstring> out;
    const std::vector<std::wstring> all = gameFiles();
    for (size_t i = set; i < all.size(); i += 6)
        out.push_back(all[i]);
    return out;
}

std::string gameName(const ::testing::TestParamInfo<std::wstring>& info) {
    std::string name = asText(info.param);
    name.erase(name.find('.'));
    return name;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Shipped1, GameEndings, ::testing::ValuesIn(gameFileSet(0)), gameName);
INSTANTIATE_TEST_SUITE_P(Shipped2, GameEndings, ::testing::ValuesIn(gameFileSet(1)), gameName);
INSTANTIATE_TEST_SUITE_P(Shipped3, GameEndings, ::testing::ValuesIn(gameFileSet(2)), gameName);
INSTANTIATE_TEST_SUITE_P(Shipped4, GameEndings, ::testing::ValuesIn(gameFileSet(3)), gameName);
INSTANTIATE_TEST_SUITE_P(Shipped5, GameEndings, ::testing::ValuesIn(gameFileSet(4)), gameName);
INSTANTIATE_TEST_SUITE_P(Shipped6, GameEndings, ::testing::ValuesIn(gameFileSet(5)), gameName);
