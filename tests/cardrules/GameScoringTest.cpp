// What each kind of action earns in the shipped games, stock draws
// included, and hand-made end positions: the last card to the foundation,
// the last redeal used, an empty Golf tableau with stock left.

#include "PlaySupport.h"

#include <gtest/gtest.h>


using namespace cardrules_test;

namespace {

void settleNow(Kartenmanager& e) {
    e.update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
}

bool perform(Kartenmanager& e, const MoveHint& h) {
    if (h.move)
        return e.moveCards(h.card, h.target, h.targetCard);
    if (h.emptyClick)
        return e.clickPile(*h.source);
    return h.card && e.clickCoveredCard(*h.card);
}

enum class Kind { StockDraw, ToGoal, Pair, Lateral, OffGoal };

const char* kindName(Kind k) {
    switch (k) {
    case Kind::StockDraw:
        return "stock draw";
    case Kind::ToGoal:
        return "card to a goal";
    case Kind::Pair:
        return "pair removed";
    case Kind::Lateral:
        return "tableau to tableau";
    case Kind::OffGoal:
        return "card off a goal";
    }
    return "?";
}

bool isKind(const MoveHint& h, Kind k) {
    switch (k) {
    case Kind::StockDraw:
        return h.click && h.source->m_pileType == PILE_VORRAT;
    case Kind::ToGoal:
        return h.move && h.moving.size() == 1 && h.source->m_goalKind == 0 && h.target->m_goalKind == 1;
    case Kind::Pair:
        return h.move && h.targetCard && h.target->m_pairs && h.source->m_goalKind == 0;
    case Kind::Lateral:
        return h.move && h.source->m_goalKind == 0 && h.target->m_goalKind == 0 && !h.target->m_pairs;
    case Kind::OffGoal:
        return h.move && h.moving.size() == 1 && h.source->m_goalKind == 1 && h.target->m_goalKind == 0;
    }
    return false;
}

// What the action should earn, in the style's own values, given the multiplier before it.
float expectedChange(const Kartenmanager& e, Kind k, float multiplier) {
    const ScoreStyle& s = e.gameStyle();
    switch (k) {
    case Kind::ToGoal:
        return s.m_moveOnZiel * multiplier;
    case Kind::Pair:
        return -1.0f; // two cards, the second after a combo step: checked apart
    case Kind::OffGoal:
        return s.m_moveFromZielPenalty;
    default:
        return 0.0f;
    }
}

struct ScoreRow {
    const wchar_t* file;
    Kind kind;
};

const ScoreRow kScoreTable[] = {
    {L"Golf.dat", Kind::StockDraw},      {L"Golf.dat", Kind::ToGoal},
    {L"TriPeaks.dat", Kind::StockDraw},  {L"TriPeaks.dat", Kind::ToGoal},
    {L"Pyramide.dat", Kind::StockDraw},  {L"Pyramide.dat", Kind::ToGoal},
    {L"Pyramide.dat", Kind::Pair},       {L"Klondike1.dat", Kind::StockDraw},
    {L"Klondike1.dat", Kind::ToGoal},    {L"Klondike1.dat", Kind::Lateral},
    {L"Klondike1.dat", Kind::OffGoal},   {L"Klondike3.dat", Kind::StockDraw},
    {L"Klondike3.dat", Kind::ToGoal},    {L"FreeCell.dat", Kind::ToGoal},
    {L"FreeCell.dat", Kind::Lateral},    {L"Yukon.dat", Kind::ToGoal},
    {L"Yukon.dat", Kind::Lateral},
    {L"Canfield.dat", Kind::StockDraw},  {L"Canfield.dat", Kind::ToGoal},
    {L"Canfield.dat", Kind::Lateral},    {L"FortyThieves.dat", Kind::StockDraw},
    {L"FortyThieves.dat", Kind::ToGoal}, {L"Scorpion.dat", Kind::StockDraw},
    {L"Scorpion.dat", Kind::Lateral},    {L"BakersDozen.dat", Kind::ToGoal},
    {L"BeleagueredCastle.dat", Kind::Lateral}, {L"SirTommy.dat", Kind::Lateral},
    {L"GrandfathersClock.dat", Kind::ToGoal}, {L"Nestor.dat", Kind::Pair},
    {L"LaBelleLucie.dat", Kind::ToGoal}, {L"Strategy.dat", Kind::Lateral},
    {L"Spider1.dat", Kind::StockDraw},
    {L"Spider1.dat", Kind::Lateral},     {L"Kampagne1.dat", Kind::StockDraw},
    {L"Kampagne1.dat", Kind::ToGoal},
};

class GameScoring : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(openArchive()) << "build the vexar_gob target first"; }

    // Plays the first useful hint until an action of the kind is offered, on
    // seeds from 1 on; the action is then played and its score change returned.
    static bool scoreOfFirst(const wchar_t* file, Kind kind, float& change, float& want, std::string& what) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            resetRuleRandomStandIn();
            Kartenmanager e;
            if (!loadShipped(e, file))
                return false;
            e.startGame(std::to_wstring(seed), true, {}, {}, 0.0f);
            settleNow(e);
            for (int step = 0; step < 400 && e.isRunning(); ++step) {
                const std::vector<MoveHint> hints = e.getHints();
                const MoveHint* found = nullptr;
                for (const MoveHint& h : hints)
                    if (isKind(h, kind)) {
                        found = &h;
                        break;
                    }
                if (found) {
                    const float before = e.getScore();
                    const float multiplier = e.gameStyle().getMultiplier();
                    what = describe(*found);
                    if (!perform(e, *found))
                        return false;
                    settleNow(e);
                    change = e.getScore() - before;
                    want = expectedChange(e, kind, multiplier);
                    // Two cards: the second after one combo step.
                    if (kind == Kind::Pair)
                        want = e.gameStyle().m_moveOnZiel * (2.0f * multiplier + e.gameStyle().m_multiplierBonus);
                    return true;
                }
                const MoveHint* next = nullptr;
                for (const MoveHint& h : hints)
                    if (h.useful) {
                        next = &h;
                        break;
                    }
                if (!next || !perform(e, *next))
                    break;
                settleNow(e);
            }
        }
        return false;
    }
};

} // namespace

TEST_F(GameScoring, EachKindOfActionEarnsWhatTheTableSays) {
    for (const ScoreRow& row : kScoreTable) {
        SCOPED_TRACE(narrow(row.file) + ": " + kindName(row.kind));
        float change = 0.0f, want = 0.0f;
        std::string what;
        ASSERT_TRUE(scoreOfFirst(row.file, row.kind, change, want, what)) << "no such action found";
        // A card turned from the stock earns nothing (want is 0 for it).
        EXPECT_FLOAT_EQ(change, want) << what;
    }
}

TEST_F(GameScoring, GolfIsWonWithAnEmptyTableauAndStockLeft) {
    resetRuleRandomStandIn();
    Kartenmanager e;
    ASSERT_TRUE(loadShipped(e, L"Golf.dat"));
    e.startGame(L"5", true, {}, {}, 0.0f);
    settleNow(e);
    Kartenstapel* waste = e.findPile(L"STAPEL_MUELL");
    Kartenstapel* stock = e.findPile(L"STAPEL_VORRAT");
    ASSERT_TRUE(waste && stock);
    // All tableau cards but one go under the waste card: the last one decides.
    Karte* last = nullptr;
    for (int i = 1; i <= 7; ++i) {
        Kartenstapel* t = e.findPile(L"STAPEL_TABLEAU_" + std::to_wstring(i));
        ASSERT_NE(t, nullptr);
        for (Karte* c : t->getCards()) {
            if (!last) {
                last = c;
                continue;
            }
            ASSERT_TRUE(t->removeCard(c, true));
            ASSERT_TRUE(stock->insertCard(c, nullptr, true, true));
            c->setVisible(false, 0.0f, 0.0f);
        }
    }
    ASSERT_NE(last, nullptr);
    settleNow(e);
    EXPECT_TRUE(e.isRunning()) << "one tableau card is left";
    // The waste's top card is made one the last card fits on.
    Karte* top = waste->getCards().back();
    Karte* fitting = nullptr;
    for (Karte* c : stock->getCards())
        if ((c->getValue() == last->getValue() + 1 || c->getValue() + 1 == last->getValue()) && !fitting)
            fitting = c;
    ASSERT_NE(fitting, nullptr);
    ASSERT_TRUE(stock->removeCard(fitting, true));
    ASSERT_TRUE(waste->insertCard(fitting, nullptr, true, true));
    fitting->setVisible(true, 0.0f, 0.0f);
    (void)top;
    e.scheduleRecheck();
    settleNow(e);
    ASSERT_TRUE(e.isRunning());
    ASSERT_GT(stock->getCardCount(), 0u);
    ASSERT_TRUE(e.moveCards(last, waste, nullptr));
    settleNow(e);
    EXPECT_EQ(e.getGameState(), 1) << tableText(e);
    EXPECT_GT(stock->getCardCount(), 0u) << "won with the stock left";
}

TEST_F(GameScoring, KlondikeIsWonByItsLastCardToTheFoundation) {
    resetRuleRandomStandIn();
    Kartenmanager e;
    ASSERT_TRUE(loadShipped(e, L"Klondike1.dat"));
    e.startGame(L"9", true, {}, {}, 0.0f);
    settleNow(e);
    // Every card goes to its foundation in order, but the king of the last suit.
    std::vector<Karte*> all;
    for (Kartenstapel* p : e.getPiles())
        for (Karte* c : p->getCards())
            all.push_back(c);
    Karte* kingLeft = nullptr;
    for (int colour = 0; colour < 4; ++colour) {
        Kartenstapel* foundation = e.findPile(L"STAPEL_BASIS_" + std::to_wstring(colour + 1));
        ASSERT_NE(foundation, nullptr);
        for (int value = 0; value <= 12; ++value)
            for (Karte* c : all)
                if (c->getColour() == colour && c->getValue() == value) {
                    Kartenstapel* from = c->getOwnerPile();
                    if (colour == 3 && value == 12) {
                        kingLeft = c;
                        ASSERT_TRUE(from->removeCard(c, true));
                        ASSERT_TRUE(e.findPile(L"STAPEL_TABLEAU_1")->insertCard(c, nullptr, true, true));
                        c->setVisible(true, 0.0f, 0.0f);
                        continue;
                    }
                    ASSERT_TRUE(from->removeCard(c, true));
                    ASSERT_TRUE(foundation->insertCard(c, nullptr, true, true));
                    c->setVisible(true, 0.0f, 0.0f);
                }
    }
    ASSERT_NE(kingLeft, nullptr);
    e.scheduleRecheck();
    settleNow(e);
    ASSERT_TRUE(e.isRunning()) << "the last king is still on the tableau";
    ASSERT_TRUE(e.moveCards(kingLeft, e.findPile(L"STAPEL_BASIS_4"), nullptr));
    settleNow(e);
    EXPECT_EQ(e.getGameState(), 1);
    EXPECT_EQ(e.getCardsLeft(), 0u);
}

TEST_F(GameScoring, TheLastRedealUsedLosesAndItsUndoGivesItBack) {
    resetRuleRandomStandIn();
    Kartenmanager e;
    ASSERT_TRUE(loadShipped(e, L"Klondike3.dat"));
    e.startGame(L"11", true, {}, {}, 0.0f);
    settleNow(e);
    Kartenstapel* stock = e.findPile(L"STAPEL_VORRAT");
    ASSERT_NE(stock, nullptr);
    // A table where only the stock goes round: the aces and kings leave the
    // table, every other card goes into the stock. Empty foundations take
    // aces only, empty columns kings only, so no card fits anywhere.
    std::vector<Karte*> kept;
    for (Kartenstapel* p : e.getPiles())
        for (Karte* c : p->getCards()) {
            ASSERT_TRUE(p->removeCard(c, true));
            if (c->getValue() != VALUE_ASS && c->getValue() != VALUE_KOENIG)
                kept.push_back(c);
        }
    for (Karte* c : kept)
        ASSERT_TRUE(stock->insertCard(c, nullptr, true, true));
    for (Karte* c : stock->getCards())
        c->setVisible(false, 0.0f, 0.0f);
    ASSERT_EQ(stock->getCardCount(), 44u);
    e.scheduleRecheck();
    settleNow(e);
    // Two redeals: the stock goes round three times; the game runs while a redeal is left.
    for (int round = 0; round < 3; ++round) {
        for (int guard = 0; guard < 40 && stock->getCardCount() > 0; ++guard) {
            ASSERT_TRUE(e.isRunning()) << "round " << round;
            ASSERT_TRUE(e.clickCoveredCard(*stock->getCards().back()));
            settleNow(e);
        }
        if (round == 2)
            break;
        ASSERT_TRUE(e.isRunning()) << "a redeal is left after round " << round;
        EXPECT_EQ(stock->m_redealsLeft, 2 - round);
        ASSERT_TRUE(e.clickPile(*stock));
        settleNow(e);
        if (round == 1) {
            // Undoing the last redeal gives it back; redoing takes it again.
            EXPECT_EQ(stock->m_redealsLeft, 0);
            ASSERT_NE(e.undo(-1, true), 0);
            EXPECT_EQ(stock->m_redealsLeft, 1);
            ASSERT_NE(e.undo(1, true), 0);
            EXPECT_EQ(stock->m_redealsLeft, 0);
            settleNow(e);
        }
    }
    // Through for the last time: no redeal is left, nothing fits. The empty
    // stock's click is still listed (it does nothing), so only the search for
    // a win shows the game lost: every table in reach is this one.
    EXPECT_TRUE(e.isRunning());
    e.setEndSearchMode(Kartenmanager::EndSearchMode::Inline);
    e.scheduleRecheck();
    settleNow(e);
    EXPECT_EQ(e.getGameState(), -1) << tableText(e);
    EXPECT_EQ(e.getLostBy(), Kartenmanager::LostBy::NoWin);
    EXPECT_FALSE(e.clickPile(*stock));
}
