// The engine at play: undo and redo, the automatic rules, the end of a game,
// the hint list, the stock's click actions, the quick save, the special
// powers and the shuffle command.

#include "PlaySupport.h"
#include "core/Logger.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace cardrules_test;

namespace {

// Records what the engine asks of the table.
struct RecordingHooks : TableHooks {
    std::vector<std::wstring> cues;
    std::vector<std::wstring> particles;
    float undoCount = 0.0f, tipps = 0.0f, mixes = 0.0f;
    void playCue(const std::wstring& cue) override { cues.push_back(cue); }
    void spawnOn(const wchar_t* key, KartenObjekt&) override { particles.emplace_back(key); }
    void spawnAlongPath(const wchar_t* key, const D3DXVECTOR2&, const D3DXVECTOR2&, float, float) override {
        particles.emplace_back(key);
    }
    void count(PlayCounter c, float amount) override {
        if (c == PlayCounter::Undo)
            undoCount += amount;
        else if (c == PlayCounter::Tipps)
            tipps += amount;
        else if (c == PlayCounter::Mix)
            mixes += amount;
    }
    bool heard(const wchar_t* cue) const { return std::find(cues.begin(), cues.end(), cue) != cues.end(); }
};

struct Play : ::testing::Test {
    Kartenmanager e;
    RecordingHooks hooks;
    void SetUp() override {
        resetRuleRandomStandIn();
        e.setTableHooks(&hooks);
    }
    // Every pile may give to and take from every other.
    void load(const std::wstring& text) {
        Ostrel::XMLNode doc;
        ASSERT_TRUE(doc.load(text, 1));
        e.loadGameDefinition(doc);
        std::vector<std::wstring> names;
        for (const Kartenstapel* p : e.getPiles())
            names.push_back(p->getName());
        for (Kartenstapel* p : e.getPiles())
            p->m_sourcePiles = p->m_targetPiles = names;
    }
    void shipped(const wchar_t* file, const wchar_t* seed) {
        ASSERT_TRUE(openArchive());
        ASSERT_TRUE(loadShipped(e, file));
        e.startGame(seed, true, {}, {}, 0.0f);
        settle(e);
    }
    Kartenstapel* pile(const wchar_t* n) { return e.findPile(n); }
    // Everything undo must bring back, written out.
    std::string state() {
        std::ostringstream s;
        // Points and the multiplier are not restored: an undo charges and resets them.
        s << tableText(e) << " stars " << e.getStarsFound() << " goal " << e.m_cardsOnGoal << " cards "
          << e.getCards().size() << "\n";
        for (const Karte* c : e.getCards())
            s << c->getDepthIndex() << (c->getOwnerPile() ? narrow(c->getOwnerPileName()) : "-") << " ";
        return s.str();
    }
};

} // namespace

// ---------------------------------------------------------------- undo and redo

TEST_F(Play, UndoAndRedoRestoreEveryStepManyDeep) {
    shipped(L"Klondike1.dat", L"7");
    e.m_autoCheckEnd = false;
    std::vector<std::string> states{state()};
    // Hints played in order make a varied game: moves, stock deals, turned cards.
    for (int i = 0; i < 25; ++i) {
        const std::vector<MoveHint> hints = e.getHints();
        ASSERT_FALSE(hints.empty());
        bool acted = false;
        for (const MoveHint& h : hints)
            if (play(e, describe(h))) {
                acted = true;
                break;
            }
        ASSERT_TRUE(acted);
        settle(e);
        states.push_back(state());
    }
    e.m_score = 100000.0f;
    const float score = e.getScore();
    // Back one step at a time, every table exactly as it was.
    for (int i = 25; i > 0; --i) {
        ASSERT_EQ(e.undo(-1, false), -1);
        settle(e);
        ASSERT_EQ(state(), states[size_t(i - 1)]) << "after undoing to step " << i - 1;
    }
    EXPECT_FLOAT_EQ(e.getScore(), score - 25 * 100.0f);
    EXPECT_FLOAT_EQ(hooks.undoCount, 25.0f);
    EXPECT_FLOAT_EQ(e.gameStyle().getMultiplier(), 1.0f);
    // At the first snapshot: nothing moves, nothing is charged.
    EXPECT_EQ(e.undo(-1, false), 0);
    EXPECT_FLOAT_EQ(e.getScore(), score - 2500.0f);
    // Redo to the end costs nothing and counts the steps again.
    EXPECT_EQ(e.undo((1 << 29) - 1, false), 25);
    settle(e);
    EXPECT_EQ(state(), states.back());
    EXPECT_FLOAT_EQ(e.getScore(), score - 2500.0f);
    EXPECT_FLOAT_EQ(hooks.undoCount, 50.0f);
    // All the way back in one command, charged 25 steps.
    EXPECT_EQ(e.undo(-(1 << 29), false), -25);
    settle(e);
    EXPECT_EQ(state(), states.front());
    EXPECT_FLOAT_EQ(e.getScore(), score - 5000.0f);
}

TEST_F(Play, UndoCostsAndANewMoveDropsTheRedoTail) {
    shipped(L"Klondike1.dat", L"7");
    e.m_autoCheckEnd = false;
    Kartenstapel* stock = pile(L"STAPEL_VORRAT");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(e.clickCoveredCard(*stock->getCards().back()));
        settle(e);
    }
    const std::string afterTwo = [&] {
        e.undo(-1, true);
        settle(e);
        std::string s = state();
        e.undo(1, true);
        settle(e);
        return s;
    }();
    // 150 covers one step of 100, not two.
    e.m_score = 150.0f;
    EXPECT_EQ(e.undo(-1, false), -1);
    EXPECT_FLOAT_EQ(e.getScore(), 50.0f);
    EXPECT_EQ(e.undo(-1, false), 0);
    EXPECT_FLOAT_EQ(e.getScore(), 50.0f);
    settle(e);
    EXPECT_EQ(state(), afterTwo);
    // The free undo of the power does not charge.
    EXPECT_EQ(e.undo(-1, true), -1);
    EXPECT_FLOAT_EQ(e.getScore(), 50.0f);
    const size_t history = e.getHistorySize();
    // A new action drops the two redo snapshots.
    ASSERT_TRUE(e.clickCoveredCard(*stock->getCards().back()));
    EXPECT_EQ(e.getHistorySize(), history - 1);
    EXPECT_EQ(e.undo(1, false), 0);
}

TEST_F(Play, AJokerBoughtLaterLeavesAtUndoAndComesBackAtRedo) {
    load(LR"(<SPIEL><STAPEL NAME="A" INIT_KARTEN_SICHTBAR="3"><ANORDNUNG/></STAPEL>
                 <STAPEL NAME="B"><ANORDNUNG/></STAPEL>
                 <STAPEL NAME="J" STAPELTYP="JOKER"><ANORDNUNG/></STAPEL></SPIEL>)");
    e.startGame(L"3", true, {}, {}, 0.0f);
    ASSERT_TRUE(e.moveCards(pile(L"A")->getCards().back(), pile(L"B"), nullptr));
    Karte* joker = e.addJoker(COLOUR_HERZ, 4);
    ASSERT_NE(joker, nullptr);
    e.pushState();
    ASSERT_TRUE(e.moveCards(pile(L"A")->getCards().back(), pile(L"B"), nullptr));
    ASSERT_EQ(e.getCards().size(), 53u);
    EXPECT_EQ(e.undo(-2, true), -2);
    EXPECT_EQ(e.getCards().size(), 52u);
    EXPECT_TRUE(pile(L"J")->getCards().empty());
    EXPECT_EQ(e.undo(2, true), 2);
    ASSERT_EQ(e.getCards().size(), 53u);
    EXPECT_EQ(pile(L"J")->getCards(), std::vector<Karte*>{joker});
    EXPECT_EQ(joker->getOwnerPile(), pile(L"J"));
    EXPECT_EQ(pile(L"B")->getCardCount(), 2u);
    // One step back puts the joker's own first snapshot back, not an older one.
    EXPECT_EQ(e.undo(-1, true), -1);
    EXPECT_EQ(pile(L"J")->getCards(), std::vector<Karte*>{joker});
    EXPECT_EQ(pile(L"B")->getCardCount(), 1u);
}

// ---------------------------------------------------------------- automatic rules and the end

TEST_F(Play, KeysOnAGoalOpenLocksAndCardsOnGoalsScore) {
    // A: a locked card under a free card; K: a key card; Z: a goal pile.
    load(LR"(<SPIEL ANZAHL_KARTEN="52">
        <STAPEL NAME="A" INIT_KARTEN_SICHTBAR="2"><ANORDNUNG><WUENSCHE>
            <WUNSCH FARBE="KREUZ" WERT="5" POSITION="0" LOCK="2"/></WUENSCHE></ANORDNUNG></STAPEL>
        <STAPEL NAME="K" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG><WUENSCHE>
            <WUNSCH FARBE="HERZ" WERT="ASS" POSITION="0" KEY="1"/></WUENSCHE></ANORDNUNG></STAPEL>
        <STAPEL NAME="K2" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG><WUENSCHE>
            <WUNSCH FARBE="PIK" WERT="ASS" POSITION="0" KEY="1"/></WUENSCHE></ANORDNUNG></STAPEL>
        <STAPEL NAME="Z" IS_ZIELSTAPEL="1" ACCEPT_KARTEN_WERT_LEER="ASS" ACCEPT_KARTEN_WERT="ALLES"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="R" INIT_KARTEN_SICHTBAR="40"><ANORDNUNG/></STAPEL>
    </SPIEL>)");
    e.startGame(L"11", true, {}, {}, 0.0f);
    Karte* locked = pile(L"A")->getCards().front();
    ASSERT_EQ(locked->getLock().x, 1.0f); // lowered to the key maximum at the start, still locked
    EXPECT_TRUE(locked->isLocked());
    const float start = e.getScore();
    // The first key on the goal: the other key still holds the lock at 1.
    ASSERT_TRUE(e.moveCards(pile(L"K")->getCards().front(), pile(L"Z"), nullptr));
    settle(e);
    EXPECT_TRUE(locked->isLocked());
    EXPECT_FLOAT_EQ(e.getScore(), start + 100.0f);
    EXPECT_TRUE(hooks.heard(L"UNKEY"));
    // The second key opens it in the same pass.
    ASSERT_TRUE(e.moveCards(pile(L"K2")->getCards().front(), pile(L"Z"), nullptr));
    settle(e);
    EXPECT_FALSE(locked->isLocked());
    EXPECT_TRUE(hooks.heard(L"UNLOCK"));
    EXPECT_TRUE(hooks.heard(L"UNLOCK1"));
    // Second card scores with the raised multiplier (one combo step before it).
    EXPECT_FLOAT_EQ(e.getScore(), start + 100.0f + 110.0f);
    EXPECT_EQ(e.m_cardsOnScoringGoal, 2u);
    // Taking one back costs the penalty once, after the multiplier reset.
    ASSERT_TRUE(e.moveCards(pile(L"Z")->getCards().back(), pile(L"R"), nullptr));
    settle(e);
    EXPECT_FLOAT_EQ(e.getScore(), start + 210.0f - 150.0f);
    EXPECT_FLOAT_EQ(e.gameStyle().getMultiplier(), 1.0f);
}

TEST_F(Play, StarsAreCollectedAndWildcardsJumpHome) {
    load(LR"(<SPIEL ANZAHL_KARTEN="20" ANZAHL_STERNE="1">
        <STAPEL NAME="A" INIT_KARTEN_SICHTBAR="3"><ANORDNUNG><WUENSCHE>
            <WUNSCH FARBE="EXTRA" POSITION="2"/></WUENSCHE></ANORDNUNG></STAPEL>
        <STAPEL NAME="W" STAPELTYP="WILDCARD"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="B" INIT_KARTEN_SICHTBAR="2"><ANORDNUNG/></STAPEL>
    </SPIEL>)");
    struct Stars : sigslot::has_slots {
        int found = 0;
        void on(Karte&, uint32_t, uint32_t) { ++found; }
    } stars;
    e.sigStarFound.connect(&stars, &Stars::on);
    e.startGame(L"2", true, {}, {}, 0.0f);
    // The free star left its pile at the start.
    EXPECT_EQ(stars.found, 1);
    EXPECT_EQ(e.getStarsFound(), 1u);
    EXPECT_EQ(pile(L"A")->getCardCount(), 2u);
    // A free wildcard jumps to its pile at the re-check.
    Karte* top = pile(L"B")->getCards().back();
    top->setWildcard(true);
    e.scheduleRecheck();
    EXPECT_GT(e.m_recheckTimer, 1.0f); // a jump waits two seconds
    e.update(2.5, 0.0, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_EQ(top->getOwnerPile(), pile(L"W"));
    EXPECT_TRUE(hooks.heard(L"WILDCARD_FOUND"));
}

TEST_F(Play, WinLossAndThePlayersEnd) {
    struct Ends : sigslot::has_slots {
        std::vector<bool> won;
        void on(const bool w, const float, const float, const uint32_t, const uint32_t, const float) {
            won.push_back(w);
        }
    };
    // Two aces: one move to the goal wins.
    const wchar_t* twoCards = LR"(<SPIEL ANZAHL_KARTEN="2" KARTEN_WERT="ASS" KARTEN_FARBE="ROT">
        <STAPEL NAME="A" INIT_KARTEN_SICHTBAR="2"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="Z" IS_ZIELSTAPEL="1" ACCEPT_STAPEL_SIZE="2"><ANORDNUNG/></STAPEL></SPIEL>)";
    {
        Ends ends;
        load(twoCards);
        e.sigGameFinished.connect(&ends, &Ends::on);
        e.startGame(L"1", true, {}, {}, 0.0f);
        settle(e);
        const float start = e.getScore();
        ASSERT_TRUE(e.moveCards(pile(L"A")->getCards().front(), pile(L"Z"), nullptr));
        settle(e);
        EXPECT_EQ(e.getGameState(), 1);
        EXPECT_EQ(ends.won, std::vector<bool>{true});
        // Two cards scored (100, then 110 after a combo step), then the win bonus
        // of 500 at the multiplier after two more combo steps.
        EXPECT_FLOAT_EQ(e.getScore(), start + 100.0f + 110.0f + 500.0f * 1.3f);
        e.endGame();
        EXPECT_EQ(ends.won.size(), 1u);
    }
    // No move at all: lost at the first re-check.
    {
        Ends ends;
        e.clear();
        load(LR"(<SPIEL ANZAHL_KARTEN="2"><STAPEL NAME="A" INIT_KARTEN_SICHTBAR="2" CAN_MOVE_STAPEL="0"><ANORDNUNG/></STAPEL></SPIEL>)");
        e.sigGameFinished.connect(&ends, &Ends::on);
        e.startGame(L"1", true, {}, {}, 0.0f);
        settle(e);
        EXPECT_EQ(e.getGameState(), -1);
        EXPECT_EQ(ends.won, std::vector<bool>{false});
        EXPECT_TRUE(hooks.heard(L"END"));
    }
    // Without the end check a game without moves runs on until the player ends it.
    {
        Ends ends;
        e.clear();
        load(LR"(<SPIEL ANZAHL_KARTEN="2" AUTO_CHECK_END="0"><STAPEL NAME="A" INIT_KARTEN_SICHTBAR="2" CAN_MOVE_STAPEL="0"><ANORDNUNG/></STAPEL></SPIEL>)");
        e.sigGameFinished.connect(&ends, &Ends::on);
        e.startGame(L"1", true, {}, {}, 0.0f);
        settle(e);
        EXPECT_EQ(e.getGameState(), 0);
        EXPECT_TRUE(ends.won.empty());
        e.endGame();
        e.endGame();
        EXPECT_EQ(ends.won, std::vector<bool>{false});
    }
    // With moves left, the player's end reports a running game, which stays running.
    {
        Ends ends;
        e.clear();
        load(LR"(<SPIEL ANZAHL_KARTEN="2"><STAPEL NAME="A" INIT_KARTEN_SICHTBAR="2"><ANORDNUNG/></STAPEL>
                     <STAPEL NAME="B"><ANORDNUNG/></STAPEL></SPIEL>)");
        e.sigGameFinished.connect(&ends, &Ends::on);
        e.startGame(L"1", true, {}, {}, 0.0f);
        settle(e);
        e.endGame();
        EXPECT_EQ(ends.won, std::vector<bool>{false});
        EXPECT_EQ(e.getGameState(), 0);
        EXPECT_TRUE(e.isEndReported());
    }
}

TEST_F(Play, SpecialPileReportsEmptyAndFilled) {
    struct Special : sigslot::has_slots {
        int none = 0, empty = 0, filled = 0;
        void onNone() { ++none; }
        void onEmpty(Kartenstapel&) { ++empty; }
        void onFilled(Kartenstapel&) { ++filled; }
    } s;
    load(LR"(<SPIEL SPECIAL_STAPEL="A"><STAPEL NAME="A" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG/></STAPEL>
                 <STAPEL NAME="B" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG/></STAPEL></SPIEL>)");
    e.sigNoSpecialPile.connect(&s, &Special::onNone);
    e.sigSpecialPileEmpty.connect(&s, &Special::onEmpty);
    e.sigSpecialPileFilled.connect(&s, &Special::onFilled);
    e.startGame(L"1", true, {}, {}, 0.0f);
    ASSERT_TRUE(e.moveCards(pile(L"A")->getCards().front(), pile(L"B"), nullptr));
    EXPECT_EQ(s.empty, 1);
    e.undo(-1, true);
    EXPECT_EQ(s.filled, 1);
    EXPECT_EQ(s.none, 0);
}

// ---------------------------------------------------------------- hints

TEST_F(Play, HintsWeighCycleAndCost) {
    load(LR"(<SPIEL ANZAHL_KARTEN="52">
        <STAPEL NAME="T" STAPELTYP="TABLEAU" INIT_KARTEN_VERDECKT="1" INIT_KARTEN_SICHTBAR="0"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="S" STAPELTYP="VORRAT" INIT_KARTEN_VERDECKT="1" DECKE_TOPKARTE_AUF="0"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="E" CLICK_ON_LEER="HOLEN_VERKN_ALLE"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="R" INIT_KARTEN_SICHTBAR="49" CAN_MOVE_STAPEL="0"><ANORDNUNG/></STAPEL>
    </SPIEL>)");
    e.startGame(L"1", true, {}, {}, 0.0f);
    // The tableau card turned itself up at the start; turn it down again for a click record.
    pile(L"T")->m_turnTopCard = false;
    pile(L"T")->getCards().front()->setVisible(false, 0.0f, 0.0f);
    ASSERT_EQ(e.collectHints(), 3u);
    const auto& h = e.getHints();
    // Tableau click (100) before stock click (25) before the empty click (10), as cumulative shares.
    EXPECT_TRUE(h[0].click && h[0].source == pile(L"T"));
    EXPECT_TRUE(h[1].click && h[1].source == pile(L"S"));
    EXPECT_TRUE(h[2].emptyClick && h[2].source == pile(L"E"));
    EXPECT_FLOAT_EQ(h[0].weight, 100.0f / 135.0f);
    EXPECT_FLOAT_EQ(h[2].weight, 1.0f);
    const float start = e.getScore();
    for (int i = 0; i < 4; ++i)
        e.showNextHint(false);
    EXPECT_FLOAT_EQ(e.getScore(), start - 400.0f);
    EXPECT_FLOAT_EQ(hooks.tipps, 4.0f);
    EXPECT_EQ(e.m_hintIndex, 1u); // 0, 1, 2, 0: cycles in list order
    EXPECT_EQ(h[0].card->getHighlightMode(), HIGHLIGHT_TIP2);
    // No record has a goal class, so the automatic hint shows nothing and costs nothing.
    e.showNextHint(true);
    EXPECT_FLOAT_EQ(e.getScore(), start - 400.0f);
}

TEST_F(Play, ACardTakenOffAGoalHelpsOnlyWhereAnotherCardCanFollowIt) {
    // Z: a goal topped by the two of hearts; C: an empty cell; T: a column
    // building down from the three of spades; D: a cell holding the ace of
    // clubs, which would fit onto the two on T.
    load(LR"(<SPIEL ANZAHL_KARTEN="52">
        <STAPEL NAME="Z" IS_ZIELSTAPEL="1" INIT_KARTEN_SICHTBAR="2"><ANORDNUNG><WUENSCHE>
            <WUNSCH FARBE="HERZ" WERT="ASS" POSITION="0"/><WUNSCH FARBE="HERZ" WERT="2" POSITION="1"/>
        </WUENSCHE></ANORDNUNG></STAPEL>
        <STAPEL NAME="C" STAPELTYP="RESERVE"><ANORDNUNG MAX_CARDS="1"/></STAPEL>
        <STAPEL NAME="T" STAPELTYP="TABLEAU" INIT_KARTEN_SICHTBAR="1" ACCEPT_KARTEN_FARBE="ALLES"
                ACCEPT_KARTEN_WERT="VORHERIGE_MINUS"><ANORDNUNG><WUENSCHE>
            <WUNSCH FARBE="PIK" WERT="3" POSITION="0"/></WUENSCHE></ANORDNUNG></STAPEL>
        <STAPEL NAME="D" STAPELTYP="RESERVE" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG MAX_CARDS="1"><WUENSCHE>
            <WUNSCH FARBE="KREUZ" WERT="ASS" POSITION="0"/></WUENSCHE></ANORDNUNG></STAPEL>
        <STAPEL NAME="R" INIT_KARTEN_SICHTBAR="48" CAN_MOVE_STAPEL="0"><ANORDNUNG/></STAPEL>
    </SPIEL>)");
    e.startGame(L"1", true, {}, {}, 0.0f);
    settle(e);
    Karte* two = pile(L"Z")->getCards().back();
    ASSERT_EQ(two->getValue(), 1);
    ASSERT_EQ(pile(L"D")->getCards().front()->getValue(), VALUE_ASS);
    // Into the cell the two takes a place and gives none: going there and
    // back again is no progress, so a table with only that left is lost.
    const struct {
        const wchar_t* target;
        bool useful;
    } cases[] = {{L"C", false}, {L"T", true}};
    for (const auto& c : cases) {
        const auto h = std::find_if(e.getHints().begin(), e.getHints().end(), [&](const MoveHint& m) {
            return m.move && m.card == two && m.target == pile(c.target);
        });
        ASSERT_NE(h, e.getHints().end()) << narrow(c.target);
        EXPECT_EQ(h->goalClass, -1) << narrow(c.target);
        EXPECT_EQ(h->useful, c.useful) << narrow(c.target);
    }
}

// A card lying well that can only step into an empty column still helps
// when that lets the card it covers go on to a card elsewhere: a table with
// that move left is not lost. T: the column, its lowest card first; O: the
// other column's top; E: an empty column.
TEST_F(Play, AWellLyingCardMovedAsideHelpsWhereTheCardItCoveredCanGoOn) {
    const struct {
        const char* what;
        const wchar_t* column; // wishes for T, lowest first; the five of diamonds lies on top
        const wchar_t* other;  // the top of O
        bool useful;
    } cases[] = {
        {"the six can go onto the seven", LR"(<WUNSCH FARBE="KREUZ" WERT="KÖNIG" POSITION="0"/>
            <WUNSCH FARBE="PIK" WERT="6" POSITION="1"/>)", L"7", true},
        {"the six alone, its column freed", LR"(<WUNSCH FARBE="PIK" WERT="6" POSITION="0"/>)", L"7", true},
        {"the six fits nowhere", LR"(<WUNSCH FARBE="KREUZ" WERT="KÖNIG" POSITION="0"/>
            <WUNSCH FARBE="PIK" WERT="6" POSITION="1"/>)", L"9", false},
        {"the six lies well already", LR"(<WUNSCH FARBE="HERZ" WERT="7" POSITION="0"/>
            <WUNSCH FARBE="PIK" WERT="6" POSITION="1"/>)", L"7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e.clear();
        e.setTableHooks(&hooks);
        const std::wstring rules = LR"(STAPELTYP="TABLEAU" ACCEPT_KARTEN_FARBE="ALLES" ACCEPT_KARTEN_WERT="VORHERIGE_MINUS"
            ACCEPT_KARTEN_WERT_LEER="ALLES" MOVE_STAPEL_MAX_SIZE="0")";
        const size_t inColumn = std::wstring(c.column).find(L"POSITION=\"1\"") != std::wstring::npos ? 3 : 2;
        load(LR"(<SPIEL ANZAHL_KARTEN="52">
            <STAPEL NAME="Z" IS_ZIELSTAPEL="1" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG><WUENSCHE>
                <WUNSCH FARBE="HERZ" WERT="ASS" POSITION="0"/></WUENSCHE></ANORDNUNG></STAPEL>
            <STAPEL NAME="T" )" + rules + LR"( INIT_KARTEN_SICHTBAR=")" + std::to_wstring(inColumn) +
             LR"("><ANORDNUNG><WUENSCHE>)" + c.column + LR"(<WUNSCH FARBE="KARO" WERT="5" POSITION=")" +
             std::to_wstring(inColumn - 1) + LR"("/></WUENSCHE></ANORDNUNG></STAPEL>
            <STAPEL NAME="O" )" + rules + LR"( INIT_KARTEN_SICHTBAR="1"><ANORDNUNG><WUENSCHE>
                <WUNSCH FARBE="KREUZ" WERT=")" + c.other + LR"(" POSITION="0"/></WUENSCHE></ANORDNUNG></STAPEL>
            <STAPEL NAME="E" )" + rules + LR"(><ANORDNUNG/></STAPEL>
            <STAPEL NAME="R" INIT_KARTEN_SICHTBAR=")" + std::to_wstring(52 - 2 - inColumn) +
             LR"(" CAN_MOVE_STAPEL="0" ACCEPT_KARTEN_FARBE="NICHTS"><ANORDNUNG/></STAPEL>
        </SPIEL>)");
        e.startGame(L"1", true, {}, {}, 0.0f);
        settle(e);
        Karte* five = pile(L"T")->getCards().back();
        ASSERT_EQ(five->getValue(), 4); // the five
        const auto h = std::find_if(e.getHints().begin(), e.getHints().end(), [&](const MoveHint& m) {
            return m.move && m.card == five && m.target == pile(L"E");
        });
        ASSERT_NE(h, e.getHints().end());
        EXPECT_EQ(h->useful, c.useful);
    }
}

TEST_F(Play, MoveRecordsWeighGoalMovesFirstAndWellLyingCardsLast) {
    shipped(L"Klondike1.dat", L"7");
    for (const MoveHint& h : e.getHints()) {
        ASSERT_TRUE(h.click || h.emptyClick || h.move);
        if (!h.move)
            continue;
        ASSERT_FALSE(h.moving.empty());
        EXPECT_EQ(h.moving.front().first, h.card);
        EXPECT_TRUE(h.target->canAccept(h.moving, h.targetCard));
        EXPECT_EQ(h.goalClass, h.target->m_goalKind != 0 ? 1 : 0);
    }
    // Cumulative shares rise to 1.
    float last = 0.0f;
    for (const MoveHint& h : e.getHints()) {
        EXPECT_GE(h.weight, last);
        last = h.weight;
    }
    EXPECT_FLOAT_EQ(last, 1.0f);
}

TEST_F(Play, FullTwoDeckTableIsSearched) {
    shipped(L"Spider2.dat", L"Solitaire");
    const uint32_t n = e.collectHints();
    EXPECT_GT(n, 0u);
    EXPECT_EQ(n, e.getHints().size());
    // Every move record names a move the rules allow.
    for (const MoveHint& h : e.getHints()) {
        if (h.move) {
            EXPECT_TRUE(h.source->canPickUp(h.card) && h.target->canAccept(h.moving, h.targetCard));
        }
    }
}

// ---------------------------------------------------------------- stock click actions

// Whichever fetch word an empty pile names, a click takes every card of its
// linked pile, face down and face up alike, the last first; the faces stay
// unless the pile turns them, and turning up wins over turning down.
TEST_F(Play, EveryFetchWordTakesTheLinkedCardsWhateverTheirFaces) {
    struct Case {
        const wchar_t* words;
        int faces; // -1 all down, 0 as they lay, 1 all up
    };
    const Case cases[] = {
        {L"HOLEN_VERKN_VERDECKT", 0},
        {L"HOLEN_VERKN_SICHTBAR", 0},
        {L"HOLEN_VERKN_ALLE", 0},
        {L"HOLEN_VERKN_SICHTBAR STAPEL_VERDECKEN", -1},
        {L"HOLEN_VERKN_SICHTBAR STAPEL_SICHTBAR", 1},
        {L"HOLEN_VERKN_VERDECKT STAPEL_VERDECKEN STAPEL_SICHTBAR", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.words, c.words + std::wcslen(c.words)));
        e.clear();
        e.setTableHooks(&hooks);
        load(std::wstring(LR"(<SPIEL ANZAHL_KARTEN="52">
            <STAPEL NAME="S" STAPELTYP="VORRAT" DECKE_TOPKARTE_AUF="0" CLICK_ON_LEER=")") +
             c.words + LR"("><VERKNÜPFT>"|W|"</VERKNÜPFT><ANORDNUNG/></STAPEL>
            <STAPEL NAME="W" STAPELTYP="MUELL" INIT_KARTEN_VERDECKT="1" INIT_KARTEN_SICHTBAR="2"><ANORDNUNG/></STAPEL>
            <STAPEL NAME="R" INIT_KARTEN_SICHTBAR="49" CAN_MOVE_STAPEL="0"><ANORDNUNG/></STAPEL>
        </SPIEL>)");
        e.startGame(L"1", true, {}, {}, 0.0f);
        const std::vector<Karte*> waste = pile(L"W")->getCards();
        ASSERT_EQ(waste.size(), 3u);
        std::vector<bool> before;
        for (const Karte* k : waste)
            before.push_back(k->isVisible());
        ASSERT_EQ(before, (std::vector<bool>{false, true, true}));

        ASSERT_TRUE(e.clickPile(*pile(L"S")));
        EXPECT_EQ(pile(L"W")->getCardCount(), 0u);
        const std::vector<Karte*> fetched = pile(L"S")->getCards();
        ASSERT_EQ(fetched, std::vector<Karte*>(waste.rbegin(), waste.rend()));
        for (size_t i = 0; i < waste.size(); ++i)
            EXPECT_EQ(waste[i]->isVisible(), c.faces == 0 ? before[i] : c.faces > 0) << i;
    }
}

TEST_F(Play, StockDealsRedealsWithItsCountAndTurnsOver) {
    load(LR"(<SPIEL ANZAHL_KARTEN="52">
        <STAPEL NAME="S" STAPELTYP="VORRAT" INIT_KARTEN_VERDECKT="5" DECKE_TOPKARTE_AUF="0" CLICK_ON_VERDECKT="MOVE_VERKN_STAPEL AUFDECKEN xMULT"
                ANZAHL_AUFDECKEN="3" CLICK_ON_LEER="HOLEN_VERKN_ALLE STAPEL_VERDECKEN HOLEN_xMULT" REST_COUNT_HOLEN="1">
            <VERKNÜPFT>"|W|"</VERKNÜPFT><ANORDNUNG/></STAPEL>
        <STAPEL NAME="W" STAPELTYP="MUELL"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="R" INIT_KARTEN_SICHTBAR="47" CAN_MOVE_STAPEL="0"><ANORDNUNG/></STAPEL>
    </SPIEL>)");
    e.startGame(L"1", true, {}, {}, 0.0f);
    Kartenstapel* s = pile(L"S");
    Kartenstapel* w = pile(L"W");
    const std::vector<Karte*> dealt = s->getCards();
    // Three cards at one click, one after another, face up.
    ASSERT_TRUE(e.clickCoveredCard(*s->getCards().back()));
    ASSERT_EQ(w->getCardCount(), 3u);
    EXPECT_EQ(w->getCards().front(), dealt[4]);
    for (Karte* c : w->getCards())
        EXPECT_TRUE(c->isVisible());
    // Two left: two move, the third repeat does nothing.
    ASSERT_TRUE(e.clickCoveredCard(*s->getCards().back()));
    EXPECT_EQ(w->getCardCount(), 5u);
    EXPECT_EQ(s->getCardCount(), 0u);
    // A face-up card is not a covered-card click.
    EXPECT_FALSE(e.clickCoveredCard(*w->getCards().back()));
    // The empty stock takes the waste back face down, in dealing order, once.
    ASSERT_TRUE(e.clickPile(*s));
    EXPECT_EQ(s->getCards(), dealt);
    for (Karte* c : s->getCards())
        EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(s->m_redealsLeft, 0);
    ASSERT_TRUE(e.clickCoveredCard(*s->getCards().back()));
    ASSERT_TRUE(e.clickCoveredCard(*s->getCards().back()));
    EXPECT_FALSE(e.clickPile(*s)); // no redeal left
    EXPECT_EQ(s->m_redealsLeft, 0);
    // Each acting click was one undo step.
    EXPECT_EQ(e.undo(-1, true), -1);
    EXPECT_EQ(s->getCardCount(), 2u);
}

// ---------------------------------------------------------------- quick save

TEST_F(Play, QuickSaveRestoresAFreshTableExactly) {
    shipped(L"Klondike1.dat", L"7");
    e.m_autoCheckEnd = false;
    for (int i = 0; i < 12; ++i) {
        const std::vector<MoveHint> hints = e.getHints();
        for (const MoveHint& h : hints)
            if (play(e, describe(h)))
                break;
        settle(e);
    }
    e.getCards()[3]->setKey(D3DXVECTOR4(0.0f, 2.0f, 0.0f, 0.0f), 0.0f, 0.0f);
    e.m_gameTime = 42.5f;
    Ostrel::XMLNode save(L"QUICKSAVE");
    e.writeQuickSave(save);
    const std::string saved = tableText(e);

    // Through the file form, as the profile keeps it.
    std::ostringstream bytes;
    save.writeWide(bytes);
    Kartenmanager fresh;
    resetRuleRandomStandIn();
    ASSERT_TRUE(loadShipped(fresh, L"Klondike1.dat"));
    fresh.startGame(L"7", true, {}, {}, 0.0f);
    ASSERT_TRUE(fresh.loadQuickSave(save));
    EXPECT_EQ(tableText(fresh), saved);
    EXPECT_FLOAT_EQ(fresh.getScore(), e.getScore());
    EXPECT_FLOAT_EQ(fresh.getGameTime(), 42.5f);
    EXPECT_EQ(fresh.getCards()[3]->getKey(), D3DXVECTOR4(0.0f, 2.0f, 0.0f, 0.0f));
    for (size_t i = 0; i < e.getCards().size(); ++i)
        EXPECT_EQ(fresh.getCards()[i]->getDepthIndex(), e.getCards()[i]->getDepthIndex());
    // The loaded table is the first snapshot: undo cannot reach the deal behind it.
    EXPECT_EQ(fresh.getHistorySize(), 1u);
    EXPECT_EQ(fresh.undo(-1, true), 0);
    EXPECT_EQ(tableText(fresh), saved);

    // A decided game writes nothing.
    e.m_state = 1;
    Ostrel::XMLNode none;
    e.writeQuickSave(none);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(Play, DamagedQuickSavesAreRefusedAndChangeNothing) {
    shipped(L"Klondike1.dat", L"7");
    Ostrel::XMLNode good(L"Q");
    e.writeQuickSave(good);
    std::ostringstream os;
    good.write(os);
    struct Case {
        const char* what;
        std::wstring from, to;
    };
    // Each case edits one part of a good save.
    const std::vector<Case> cases = {
        {"a card listed twice", L"|0|", L"|1|"},
        {"an unknown card", L"|0|", L"|999|"},
        {"a card number that is not one", L"|0|", L"|x7|"},
        {"an unknown pile", L"STAPEL ID=\"0\"", L"STAPEL ID=\"77\""},
        {"an unknown arrangement", L"NAME=\"STAPEL\"", L"NAME=\"NIRGENDS\""},
        {"a pile left out", L"<STAPEL ID=\"0\"", L"<LEER ID=\"0\""},
        {"a lock that is no number", L"LOCK=\"0 0 0 0\"", L"LOCK=\"0 a 0 0\""},
        {"a decided game", L"GAMESTATUS=\"0\"", L"GAMESTATUS=\"1\""},
        {"a negative score", L"SCORE=\"", L"SCORE=\"-"},
    };
    const std::string utf8 = os.str();
    const std::wstring source(utf8.begin(), utf8.end()); // the save is plain ASCII
    const std::string before = tableText(e);
    const size_t history = e.getHistorySize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring edited = source;
        const size_t at = edited.find(c.from);
        ASSERT_NE(at, std::wstring::npos);
        edited.replace(at, c.from.size(), c.to);
        Ostrel::XMLNode damaged;
        ASSERT_TRUE(damaged.load(edited, 1));
        std::ostringstream dump;
        damaged.write(dump);
        Ostrel::LogCapture log;
        EXPECT_FALSE(e.loadQuickSave(damaged)) << dump.str().substr(0, 600);
        EXPECT_TRUE(log.contains(L"Quick save refused"));
        EXPECT_EQ(tableText(e), before);
        EXPECT_EQ(e.getHistorySize(), history);
    }
    // The good one still loads.
    EXPECT_TRUE(e.loadQuickSave(good));
    EXPECT_EQ(tableText(e), before);
}

// ---------------------------------------------------------------- special powers and the shuffle

TEST_F(Play, PowersChangeTheTableAndCanBeUndone) {
    shipped(L"Klondike1.dat", L"7");
    e.m_autoCheckEnd = false;
    struct Modes : sigslot::has_slots {
        std::vector<int> used;
        void on(const ClickMode m) { used.push_back(int(m)); }
    } modes;
    e.sigClickMode.connect(&modes, &Modes::on);
    const std::string dealt = tableText(e);
    const float score = e.getScore();

    // Turn a covered tableau card.
    ASSERT_TRUE(e.setClickMode(CLICK_MAKE_VISIBLE));
    Karte* hidden = pile(L"STAPEL_TABLEAU_7")->getCards().front();
    EXPECT_FALSE(e.useArmedClick(pile(L"STAPEL_TABLEAU_7")->getCards().back())); // already face up
    ASSERT_TRUE(e.useArmedClick(hidden));
    EXPECT_TRUE(hidden->isVisible());
    EXPECT_EQ(e.getClickMode(), CLICK_NONE);
    EXPECT_TRUE(hooks.heard(L"BONI_MAKE_VISIBLE"));

    // Remove a face-up tableau card to the discard pile named by the game (none here: refused, stays armed).
    ASSERT_TRUE(e.setClickMode(CLICK_REMOVE));
    EXPECT_FALSE(e.useArmedClick(pile(L"STAPEL_TABLEAU_1")->getCards().back()));
    EXPECT_EQ(e.getClickMode(), CLICK_REMOVE);
    e.m_removeTargetPileName = L"STAPEL_MUELL";
    Karte* removed = pile(L"STAPEL_TABLEAU_1")->getCards().back();
    ASSERT_TRUE(e.useArmedClick(removed));
    EXPECT_EQ(removed->getOwnerPile(), pile(L"STAPEL_MUELL"));
    EXPECT_TRUE(pile(L"STAPEL_TABLEAU_1")->getCards().empty());

    // Shuffle the stock's covered cards: the pile keeps its cards, their order changes.
    e.m_shufflePileName = L"STAPEL_VORRAT";
    const std::vector<Karte*> stockBefore = pile(L"STAPEL_VORRAT")->getCards();
    ASSERT_TRUE(e.setClickMode(CLICK_SHUFFLE));
    std::vector<Karte*> stockAfter = pile(L"STAPEL_VORRAT")->getCards();
    EXPECT_NE(stockAfter, stockBefore);
    std::vector<Karte*> a = stockBefore, b = stockAfter;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    EXPECT_EQ(e.getClickMode(), CLICK_NONE);

    // The free undo steps back one power at a time without cost.
    ASSERT_TRUE(e.setClickMode(CLICK_UNDO));
    EXPECT_EQ(pile(L"STAPEL_VORRAT")->getCards(), stockBefore);
    ASSERT_TRUE(e.setClickMode(CLICK_UNDO));
    EXPECT_EQ(removed->getOwnerPile(), pile(L"STAPEL_TABLEAU_1"));
    ASSERT_TRUE(e.setClickMode(CLICK_UNDO));
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(tableText(e), dealt);
    EXPECT_FLOAT_EQ(e.getScore(), score);
    EXPECT_EQ(modes.used, (std::vector<int>{1, 2, 3, 4, 4, 4}));
    // At the first snapshot the free undo moves nothing and says nothing, but is accepted.
    EXPECT_TRUE(e.setClickMode(CLICK_UNDO));
    EXPECT_EQ(modes.used.size(), 6u);
}

TEST_F(Play, PowersThatFindNothingAreRefused) {
    load(LR"(<SPIEL ANZAHL_KARTEN="52"><STAPEL NAME="STAPEL_ABLAGE" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG/></STAPEL>
                 <STAPEL NAME="T" INIT_KARTEN_SICHTBAR="3"><ANORDNUNG/></STAPEL></SPIEL>)");
    e.startGame(L"1", true, {}, {}, 0.0f);
    EXPECT_FALSE(e.setClickMode(CLICK_MAKE_VISIBLE)); // nothing face down
    EXPECT_EQ(e.getClickMode(), CLICK_NONE);
    EXPECT_FALSE(e.setClickMode(CLICK_SHUFFLE)); // one card, nothing covered
}

TEST_F(Play, ShuffleCommandMixesOfferedCardsAtItsPrice) {
    // Two offered cards: the draw of the second must end (it is taken from the other one directly).
    load(LR"(<SPIEL ANZAHL_KARTEN="52">
        <STAPEL NAME="A" INIT_KARTEN_VERDECKT="1" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="B" INIT_KARTEN_VERDECKT="1" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="G" IS_ZIELSTAPEL="1" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="R" INIT_KARTEN_SICHTBAR="45" MISCHEN_MODE="NONE"><ANORDNUNG/></STAPEL>
    </SPIEL>)");
    e.startGame(L"4", true, {}, {}, 0.0f);
    Karte* a = pile(L"A")->getCards().front();
    Karte* b = pile(L"B")->getCards().front();
    a->setKey(D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f), 0.0f, 0.0f);
    Karte* goalCard = pile(L"G")->getCards().front();
    const float score = e.getScore();
    e.shuffleCards();
    // Ten exchanges of the only two: an even number puts them back, an odd one swaps;
    // either way each slot keeps its face and the key mark stays in its slot.
    Karte* inA = pile(L"A")->getCards().front();
    Karte* inB = pile(L"B")->getCards().front();
    EXPECT_TRUE((inA == a && inB == b) || (inA == b && inB == a));
    EXPECT_FALSE(inA->isVisible());
    EXPECT_FALSE(inB->isVisible());
    EXPECT_EQ(inA->getKey().z, 1.0f);
    EXPECT_EQ(inB->getKey().z, 0.0f);
    EXPECT_EQ(pile(L"G")->getCards().front(), goalCard); // goal piles offer nothing
    EXPECT_FLOAT_EQ(e.getScore(), score - 500.0f);
    EXPECT_FLOAT_EQ(hooks.mixes, 1.0f);
    EXPECT_EQ(e.undo(-1, true), -1);
    EXPECT_EQ(pile(L"A")->getCards().front(), a);

    // One offered card: nothing at all happens.
    e.clear();
    load(LR"(<SPIEL ANZAHL_KARTEN="52"><STAPEL NAME="A" INIT_KARTEN_VERDECKT="1" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG/></STAPEL></SPIEL>)");
    e.startGame(L"4", true, {}, {}, 0.0f);
    const size_t history = e.getHistorySize();
    const float before = e.getScore();
    e.shuffleCards();
    EXPECT_EQ(e.getHistorySize(), history);
    EXPECT_FLOAT_EQ(e.getScore(), before);
}

TEST_F(Play, SwappingRefusesStarsWildcardsAndJokers) {
    Karte plain(3, COLOUR_HERZ, 0, 0), other(4, COLOUR_PIK, 0, 1), star(0, COLOUR_EXTRA, 0, 2), wild(5, COLOUR_KARO, 0, 3);
    wild.setWildcard(true);
    EXPECT_FALSE(swapCardStates(&plain, &star));
    EXPECT_FALSE(swapCardStates(&wild, &plain));
    plain.setVisible(true, 0.0f, 0.0f);
    other.setVisible(false, 0.0f, 0.0f);
    plain.setDepthIndex(4);
    ASSERT_TRUE(swapCardStates(&plain, &other));
    EXPECT_FALSE(plain.isVisible());
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(other.getDepthIndex(), 4);
    EXPECT_EQ(plain.getValue(), 3); // identity stays with the card
}
