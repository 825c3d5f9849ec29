// The end of a game: lost only when no move is left or when a search of
// every table in reach finds no win. The search plays on a copy of the
// table; the copy must follow the engine action for action. Hand-made
// tables per game kind end as lost, tables one plan away from a win do
// not, a verdict waits for the deal, the search runs beside the frame, and
// a game that goes round undecided is told so once.

#include "EngineReach.h"
#include "TableLayout.h"
#include "cards/rules/EndSearch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <unordered_set>

using namespace cardrules_test;

namespace {

using LostBy = Kartenmanager::LostBy;

struct EndOfGame : ::testing::Test {
    Kartenmanager e;
    // A FreeCell deal with a column ending in a card that lies on its
    // fitting card: that card can step into a cell and come back.
    Kartenstapel* dealWithShuttle() {
        for (int seed = 1; seed < 60; ++seed) {
            deal(L"FreeCell.dat", std::to_wstring(seed).c_str());
            for (Kartenstapel* p : e.findPilesByType(PILE_TABLEAU)) {
                const std::vector<Karte*> cards = p->getCards();
                const size_t n = cards.size();
                if (n >= 2 && p->cardsFit(cards[n - 2], cards[n - 1], p->m_acceptColour, p->m_acceptValue,
                                          CardList{{cards[n - 1], 0}}))
                    return p;
            }
        }
        return nullptr;
    }
    // Every action of the table tried and taken back: all its tables are met.
    void tryEveryAction() {
        const std::vector<MoveHint> hints = e.getHints();
        for (const MoveHint& h : hints) {
            ASSERT_TRUE(actOn(e, h));
            settle(e);
            e.undo(-1, true);
            settle(e);
        }
    }
    // The column's top card into a cell and back: the table comes again by a move.
    void goRound(Kartenstapel* column) {
        Karte* card = column->getCards().back();
        ASSERT_TRUE(e.moveCards(card, e.findPile(L"STAPEL_ZELLE_1"), nullptr));
        settle(e);
        ASSERT_TRUE(e.moveCards(card, column, column->getCards().back()));
        settle(e);
    }
    void SetUp() override {
        ASSERT_TRUE(openArchive()) << "build the vexar_gob target first";
        resetRuleRandomStandIn();
        e.setEndSearchMode(Kartenmanager::EndSearchMode::Inline);
    }
    void deal(const wchar_t* file, const wchar_t* seed = L"1") {
        e.clear();
        ASSERT_TRUE(loadShipped(e, file));
        e.startGame(seed, true, {}, {}, 0.0f);
        settle(e);
    }
};

std::vector<std::wstring> shippedGames() {
    std::vector<std::wstring> out;
    for (const auto& entry : std::filesystem::directory_iterator(OSTREL_SOURCE_DIR "/data/Spiele")) {
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (entry.path().extension() == ".dat" && text.find("<SPIEL ") != std::string::npos)
            out.push_back(entry.path().filename().wstring());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Every shipped game, played a little at random: laid out on the copy, each
// table packs back to itself, and every action the engine offers leaves the
// copy with the table the engine reaches by the same action.
TEST_F(EndOfGame, TheCopyFollowsTheEngineActionForAction) {
    for (const std::wstring& file : shippedGames()) {
        SCOPED_TRACE(narrow(file));
        Kartenmanager live;
        ASSERT_TRUE(loadShipped(live, file.c_str()));
        live.startGame(L"3", true, {{COLOUR_HERZ, 4}}, {{COLOUR_PIK, 9}}, 0.0f);
        live.m_autoCheckEnd = false;
        settleWithTime(live);
        std::mt19937 random(7);
        for (int step = 0; step < 4 && live.isRunning(); ++step) {
            TableCopy copy(live);
            const std::string table = copy.packLive(live);
            copy.unpack(table);
            ASSERT_EQ(copy.pack(), table) << "step " << step;
            Kartenmanager& c = copy.engine();
            c.collectHints();
            std::vector<std::string> liveLines, copyLines;
            for (const MoveHint& h : live.getHints())
                liveLines.push_back(describe(h));
            for (const MoveHint& h : c.getHints())
                copyLines.push_back(describe(h));
            ASSERT_EQ(copyLines, liveLines) << "step " << step;
            const std::vector<MoveHint> hints = c.getHints();
            for (size_t i = 0; i < hints.size() && i < 4; ++i) {
                // A redeal that shuffles is chance: the search never plays it.
                if (hints[i].emptyClick && (hints[i].source->m_emptyClick & EMPTY_STAPEL_MISCHEN))
                    continue;
                copy.unpack(table);
                c.collectHints();
                ASSERT_TRUE(play(c, liveLines[i])) << liveLines[i];
                c.settleSearchCopy();
                ASSERT_TRUE(play(live, liveLines[i])) << liveLines[i];
                settleWithTime(live);
                EXPECT_EQ(copy.pack(), copy.packLive(live)) << "step " << step << ": " << liveLines[i] << "\n"
                                                            << tableText(live) << "copy:\n"
                                                            << tableText(c);
                live.undo(-1, true);
                settleWithTime(live);
            }
            if (liveLines.empty())
                break;
            ASSERT_TRUE(play(live, liveLines[random() % liveLines.size()]));
            settleWithTime(live);
        }
    }
}

namespace {

struct LostTable {
    const char* what;
    const wchar_t* file;
    std::map<std::wstring, std::string> piles;
    const wchar_t* rest;
    bool restFaceUp;
    LostBy by; // how the first verdict comes; None: by either, after some moves
    bool redealsUsed = false;
};

// Klondike with the kings and low red cards open and nothing in the stock
// or on the waste that fits anywhere; the aces lie face down.
std::map<std::wstring, std::string> klondikeGoingRound(bool stockUsed) {
    std::map<std::wstring, std::string> t = {
        {L"STAPEL_TABLEAU_1", "KH"},         {L"STAPEL_TABLEAU_2", "5C- KD"},
        {L"STAPEL_TABLEAU_3", "8C- 7C- KS"}, {L"STAPEL_TABLEAU_4", "KC"},
        {L"STAPEL_TABLEAU_5", "AH- AD- 3H"}, {L"STAPEL_TABLEAU_6", "AS- AC- 3D"},
        {L"STAPEL_TABLEAU_7", "5H"},
    };
    if (stockUsed) {
        t[L"STAPEL_VORRAT"] = "";
        t[L"STAPEL_MUELL"] = "2H 4H 2D 4D 6S 6C 3S 3C 6H 6D 7S";
    } else {
        t[L"STAPEL_VORRAT"] = "2H- 4H- 2D- 4D- 6S- 6C-";
        t[L"STAPEL_MUELL"] = "3S 3C 6H 6D 7S";
    }
    return t;
}

// FreeCell's kings sit in the cells and only red cards lie open on the
// columns: nothing fits anywhere.
std::map<std::wstring, std::string> freeCellWithRedTops(bool fourKings) {
    std::map<std::wstring, std::string> t = {
        {L"STAPEL_ZELLE_1", "KS"},          {L"STAPEL_ZELLE_2", "KH"},
        {L"STAPEL_ZELLE_3", "KD"},          {L"STAPEL_TABLEAU_1", "2H 3H"},
        {L"STAPEL_TABLEAU_2", "4H 5H"},     {L"STAPEL_TABLEAU_3", "6H 8H"},
        {L"STAPEL_TABLEAU_4", "10H JH"},    {L"STAPEL_TABLEAU_5", "2D 3D"},
        {L"STAPEL_TABLEAU_6", "4D 5D"},     {L"STAPEL_TABLEAU_7", "6D 8D"},
        {L"STAPEL_TABLEAU_8", "QH 10D JD"}, // the rest lies under these
    };
    if (fourKings)
        t[L"STAPEL_ZELLE_4"] = "KC";
    return t;
}

} // namespace

// A hand-made table per game kind where no move can help ends as lost: at
// once when no move is left or the search meets every table in reach; by the
// rule after the only moves left run into a dead end. Every lost verdict of
// the search is checked against what the engine reaches by its own moves.
TEST_F(EndOfGame, HandMadeLostTablesEndLost) {
    const std::vector<LostTable> tables = {
        {"FreeCell, every card blocked", L"FreeCell.dat", freeCellWithRedTops(true), L"STAPEL_TABLEAU_8", true,
         LostBy::NoMove},
        {"FreeCell, one cell that only leads into a dead end", L"FreeCell.dat", freeCellWithRedTops(false),
         L"STAPEL_TABLEAU_8", true, LostBy::None},
        // The stock goes round for nothing: none of its cards fits anywhere.
        {"Klondike, the stock goes round", L"Klondike1.dat", klondikeGoingRound(false), L"STAPEL_TABLEAU_7",
         false, LostBy::NoWin},
        // Draw three with its redeals used: the empty stock's click does nothing.
        {"Klondike draw three, no redeal left", L"Klondike3.dat", klondikeGoingRound(true), L"STAPEL_TABLEAU_7",
         false, LostBy::NoWin, true},
        // Spider: the stock dealt, one eight shuttling between two nines.
        {"Spider, a card goes back and forth", L"Spider1.dat",
         {{L"STAPEL_TABLEAU_1", "9S 8S"},
          {L"STAPEL_TABLEAU_2", "KS- 9S"},
          {L"STAPEL_TABLEAU_3", "KS- AS"},
          {L"STAPEL_TABLEAU_4", "KS- AS"},
          {L"STAPEL_TABLEAU_5", "KS- AS"},
          {L"STAPEL_TABLEAU_6", "KS- AS"},
          {L"STAPEL_TABLEAU_7", "KS- AS"},
          {L"STAPEL_TABLEAU_8", "KS- AS"},
          {L"STAPEL_TABLEAU_9", "KS- AS"},
          {L"STAPEL_TABLEAU_10", "AS"}},
         L"STAPEL_TABLEAU_1",
         false,
         LostBy::NoWin},
        // Beleaguered Castle: the eight of clubs leaves its king for a nine
        // and then only steps between the two nines; nothing else moves and
        // no two is open.
        {"Beleaguered Castle, a card goes round three rows", L"BeleagueredCastle.dat",
         {{L"STAPEL_BASIS_1", "AC"},
          {L"STAPEL_BASIS_2", "AD"},
          {L"STAPEL_BASIS_3", "AS"},
          {L"STAPEL_BASIS_4", "AH"},
          {L"STAPEL_TABLEAU_1", "9S"},
          {L"STAPEL_TABLEAU_2", "9H"},
          {L"STAPEL_TABLEAU_3", "KD 8C"},
          {L"STAPEL_TABLEAU_4", "5C"},
          {L"STAPEL_TABLEAU_5", "5D"},
          {L"STAPEL_TABLEAU_6", "5S"},
          {L"STAPEL_TABLEAU_7", "5H"},
          {L"STAPEL_TABLEAU_8", "KS"}},
         L"STAPEL_TABLEAU_8",
         true,
         LostBy::NoWin},
        // Golf: the stock is used up and no tableau card is one off the waste card.
        {"Golf, stock used up", L"Golf.dat",
         {{L"STAPEL_TABLEAU_1", "KD 5C"},
          {L"STAPEL_TABLEAU_2", "5D"},
          {L"STAPEL_TABLEAU_3", "5S"},
          {L"STAPEL_TABLEAU_4", "5H"},
          {L"STAPEL_TABLEAU_5", "9C"},
          {L"STAPEL_TABLEAU_6", "9D"},
          {L"STAPEL_TABLEAU_7", "9S"},
          {L"STAPEL_VORRAT", ""}},
         L"STAPEL_MUELL",
         true,
         LostBy::NoMove},
    };
    for (const LostTable& t : tables) {
        SCOPED_TRACE(t.what);
        Kartenmanager g;
        g.setEndSearchMode(Kartenmanager::EndSearchMode::Inline);
        ASSERT_TRUE(loadShipped(g, t.file));
        g.startGame(L"1", true, {}, {}, 0.0f);
        ASSERT_TRUE(layTable(g, t.piles, t.rest, t.restFaceUp));
        if (t.redealsUsed) {
            g.findPile(L"STAPEL_VORRAT")->m_redealsLeft = 0;
            g.scheduleRecheck();
        }
        // The independent count first: the engine's own moves reach no win.
        const Reach reach = reachByEngine(g, 400);
        EXPECT_FALSE(reach.won);
        EXPECT_TRUE(reach.exhausted) << reach.tables << " tables";
        g.scheduleRecheck();
        settle(g);
        // A player going wherever the hints lead that was not met before.
        std::unordered_set<std::string> seen{tableKey(g)};
        for (int actions = 0; actions < 40 && g.isRunning(); ++actions) {
            stepToANewTable(g, seen, false, &settle);
            if (t.by != LostBy::None)
                break;
        }
        EXPECT_EQ(g.getGameState(), -1) << tableText(g);
        if (t.by != LostBy::None) {
            EXPECT_EQ(g.getLostBy(), t.by);
        }
        EXPECT_TRUE(g.isEndReported());
    }
}

// Simple Simon: two columns, each a run of its suit from the king down to
// the two with the other red suit's ace on it, eight columns empty. No move
// is marked useful, yet the aces step aside and both runs go home.
TEST_F(EndOfGame, OnePlanFromAWinIsNotLost) {
    deal(L"SimpleSimon.dat", L"22");
    ASSERT_TRUE(layTable(e,
                         {{L"STAPEL_TABLEAU_1", "KD QD JD 10D 9D 8D 7D 6D 5D 4D 3D 2D AH"},
                          {L"STAPEL_TABLEAU_2", "KH QH JH 10H 9H 8H 7H 6H 5H 4H 3H 2H AD"},
                          {L"STAPEL_BASIS_1", "KS QS JS 10S 9S 8S 7S 6S 5S 4S 3S 2S AS"}},
                         L"STAPEL_BASIS_2", true));
    settle(e);
    EXPECT_TRUE(e.isRunning());
    EXPECT_FALSE(e.hasUsefulMove()) << "the table needs a plan the hints do not see";
    const EndSearchResult r = searchForWin(e, 1000);
    EXPECT_EQ(r.outcome, EndSearchOutcome::Winnable) << r.tables;
    EXPECT_FALSE(r.boundReached);
}

// Campaign level 1 (Klondike, one card a turn, the stock goes round without
// end) was once ended "no moves left" at this table, while the ten of
// diamonds in the waste could go onto the jack of spades once the stock came
// round.
TEST_F(EndOfGame, TheFirstCampaignLevelsTableIsNotLost) {
    deal(L"Klondike1.dat", L"75");
    ASSERT_TRUE(layTable(e,
                         {{L"STAPEL_TABLEAU_1", "KH"},
                          {L"STAPEL_TABLEAU_2", "2S- QH JS"},
                          {L"STAPEL_TABLEAU_3", "3S- 4D- KD"},
                          {L"STAPEL_TABLEAU_4", "6S- 8S- 9S- 5S 4H 3C"},
                          {L"STAPEL_TABLEAU_5", "JC- QC- QS- 2H- 7C"},
                          {L"STAPEL_TABLEAU_6", "8C- 10C- 6D- 8D- 3D- 7S"},
                          {L"STAPEL_TABLEAU_7", "6C- 2D- 10H- JD- 3H"},
                          {L"STAPEL_BASIS_1", "AD"},
                          {L"STAPEL_BASIS_2", "AH"},
                          {L"STAPEL_MUELL", "10S 5H 5C KS 4C 2C 10D JH 4S 9D 7D KC 9C 5D 7H"}},
                         L"STAPEL_VORRAT"));
    ASSERT_EQ(e.findPile(L"STAPEL_VORRAT")->getCardCount(), 6u);
    e.setEndSearchBound(400);
    settle(e);
    ASSERT_TRUE(e.isRunning());
    EXPECT_TRUE(e.hasLegalMove());
    // Turn the stock until the ten of diamonds is on the waste, and play it.
    Kartenstapel* stock = e.findPile(L"STAPEL_VORRAT");
    Kartenstapel* waste = e.findPile(L"STAPEL_MUELL");
    for (int clicks = 0; clicks < 40; ++clicks) {
        const std::vector<Karte*> w = waste->getCards();
        if (!w.empty() && cardName(w.back()) == "10D")
            break;
        if (stock->getCardCount() == 0)
            ASSERT_TRUE(e.clickPile(*stock));
        else
            ASSERT_TRUE(e.clickCoveredCard(*stock->getCards().back()));
        settle(e);
        ASSERT_TRUE(e.isRunning()) << "after " << clicks << " clicks";
    }
    ASSERT_EQ(cardName(waste->getCards().back()), "10D");
    Kartenstapel* column = e.findPile(L"STAPEL_TABLEAU_2");
    ASSERT_TRUE(e.moveCards(waste->getCards().back(), column, column->getCards().back()));
    settle(e);
    EXPECT_TRUE(e.isRunning());
}

// Eight Off: a card taken back from a foundation may go to any empty cell,
// the four cells dealt to as well as the four left empty.
TEST_F(EndOfGame, EightOffTakesACardBackIntoAnyEmptyCell) {
    deal(L"EightOff.dat", L"2");
    ASSERT_TRUE(layTable(e,
                         {{L"STAPEL_ZELLE_1", "KS"},
                          {L"STAPEL_ZELLE_2", "KH"},
                          {L"STAPEL_ZELLE_3", "KD"},
                          {L"STAPEL_ZELLE_4", "KC"},
                          {L"STAPEL_BASIS_1", "AS 2S"}},
                         L"STAPEL_TABLEAU_1", true));
    for (const wchar_t* cell : {L"STAPEL_ZELLE_5", L"STAPEL_ZELLE_6", L"STAPEL_ZELLE_7", L"STAPEL_ZELLE_8"}) {
        SCOPED_TRACE(narrow(cell));
        Kartenstapel* goal = e.findPile(L"STAPEL_BASIS_1");
        Karte* two = goal->getCards().back();
        ASSERT_EQ(cardName(two), "2S");
        const bool offered = std::any_of(e.getHints().begin(), e.getHints().end(), [&](const MoveHint& h) {
            return h.move && h.card == two && h.target == e.findPile(cell);
        });
        EXPECT_TRUE(offered);
        ASSERT_TRUE(e.moveCards(two, e.findPile(cell), nullptr));
        settle(e);
        ASSERT_TRUE(e.moveCards(two, goal, goal->getCards().back()));
        settle(e);
    }
}

// No verdict while the dealt cards fly in, nor before the clock has run:
// a game without any move is called lost only once the player could act.
TEST_F(EndOfGame, NoVerdictBeforeTheDealHasArrivedAndThePlayerCouldAct) {
    Ostrel::XMLNode doc;
    ASSERT_TRUE(doc.load(LR"(<SPIEL ANZAHL_KARTEN="8" KARTEN_WERT="ASS">
        <STAPEL NAME="A" INIT_KARTEN_SICHTBAR="8" CAN_MOVE_STAPEL="0"><ANORDNUNG/></STAPEL></SPIEL>)",
                         1));
    e.loadGameDefinition(doc);
    e.startGame(L"1", false, {}, {}, 0.0f);
    EXPECT_TRUE(e.isDealSettling());
    for (int i = 0; i < 3; ++i)
        e.update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_TRUE(e.isRunning()) << "lost before the cards arrived";
    // The cards arrive while the clock stands (a tutorial strip holds it).
    for (int i = 0; i < 20; ++i)
        e.update(0.0, 0.25, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_TRUE(e.isRunning()) << "lost before the clock ran";
    e.update(0.1, 0.1, D3DXVECTOR2(0.0f, 0.0f));
    e.update(0.1, 0.1, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_EQ(e.getGameState(), -1);
    EXPECT_EQ(e.getLostBy(), LostBy::NoMove);
    EXPECT_GT(e.getGameTime(), 0.0f);
}

// On the worker thread: the frame goes on while the search runs, its
// verdict comes with a later update, and a new deal stops a search that
// still runs.
TEST_F(EndOfGame, TheSearchRunsBesideTheFrame) {
    e.setEndSearchMode(Kartenmanager::EndSearchMode::Worker);
    deal(L"Klondike1.dat", L"9");
    ASSERT_TRUE(layTable(e, klondikeGoingRound(false), L"STAPEL_TABLEAU_7"));
    settle(e);
    e.waitForEndSearch();
    EXPECT_EQ(e.getGameState(), -1);
    EXPECT_EQ(e.getLostBy(), LostBy::NoWin);

    // A whole deal searched on the worker (the game went round), then a new
    // deal at once: the search stops, the new game runs.
    e.setEndSearchBound(Kartenmanager::kEndSearchBound);
    Kartenstapel* column = dealWithShuttle();
    ASSERT_NE(column, nullptr);
    tryEveryAction();
    goRound(column);
    e.update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_TRUE(e.isRunning());
    e.startGame(L"12", true, {}, {}, 0.0f);
    EXPECT_FALSE(e.isEndSearchRunning());
    settle(e);
    EXPECT_TRUE(e.isRunning());

    // A search told to stop stops.
    TableCopy copy(e);
    const std::atomic<bool> stopNow{true};
    TableCopy::Job job;
    job.bound = 1000;
    job.cancel = &stopNow;
    EXPECT_EQ(copy.search(copy.packLive(e), job).outcome, EndSearchOutcome::Cancelled);
}

// A game that goes round where the search reaches its bound undecided: the
// player is told once, the game runs on, and the player's own end counts as
// ended by the player, not lost by the rules.
TEST_F(EndOfGame, GoingRoundUndecidedIsToldOnceAndThePlayerEndsIt) {
    struct Told : sigslot::has_slots {
        int notices = 0;
        std::vector<bool> ends;
        void onNotice() { ++notices; }
        void onEnd(const bool won, const float, const float, const uint32_t, const uint32_t, const float) {
            ends.push_back(won);
        }
    } told;
    Kartenstapel* column = dealWithShuttle();
    ASSERT_NE(column, nullptr);
    e.sigNoUsefulMoves.connect(&told, &Told::onNotice);
    e.sigGameFinished.connect(&told, &Told::onEnd);
    e.setEndSearchBound(20);
    tryEveryAction();
    EXPECT_EQ(told.notices, 0) << "taking back is not going round";
    for (int round = 0; round < 3; ++round)
        goRound(column);
    EXPECT_EQ(told.notices, 1);
    EXPECT_TRUE(e.isRunning());
    e.endGame();
    EXPECT_EQ(told.ends, std::vector<bool>{false});
    EXPECT_EQ(e.getGameState(), 0);
    EXPECT_EQ(e.getLostBy(), LostBy::None);
}
