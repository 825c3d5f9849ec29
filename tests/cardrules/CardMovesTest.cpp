// Inserting and removing cards, cover links, lift, pairs, and the layout of runs.

#include "cards/rules/Kartenmanager.h"
#include "core/data/XMLNode.h"

#include <gtest/gtest.h>

using namespace Solitaire;

namespace {

// Checks how cards join, link and lie on a table, on an engine that googletest builds afresh for
// each test. A test loads a small XML definition when it needs piles, makes cards by hand, moves
// them through the piles, and reads back lists, links, lifts or positions. Cards from card() have
// no pile until a test inserts them. Layout tests must call arrange before they read positions,
// while slotOffset is asked directly. Loading comes before the pile lookups, whose results are
// used without a null check.
struct Board : ::testing::Test {
    Kartenmanager engine;
    TableLook look;
    void SetUp() override {
        look.pileCardStep = D3DXVECTOR2(1.0f, 1.0f);
        // Zero offset and rotation keep chance out of the layout, so the tests can expect fixed
        // coordinates.
        look.randomOffset = D3DXVECTOR2(0.0f, 0.0f);
        look.randomRotation = 0.0f;
        // With 100 by 100 cards, a definition's fractions turn into round numbers:
        // DELTA_VISIBLE="0 0.3" is a step of 30 down, POSITION_REL="1 2" is the point (100, 200).
        look.cardSize = D3DXVECTOR2(100.0f, 100.0f);
        engine.setLook(look);
    }
    void load(const std::wstring& text) {
        Ostrel::XMLNode doc;
        // A failed parse marks the test as failed but returns from load only; the test body still
        // runs on, with no definition loaded.
        ASSERT_TRUE(doc.load(text, 1));
        engine.loadGameDefinition(doc);
    }
    Karte* card(int32_t colour, int32_t value, bool faceUp = true) {
        // The last argument is read before the card is appended, so it equals the card's index in
        // m_cards: 0 for the first card, 1 for the second.
        auto* c = new Karte(value, colour, 0, int32_t(engine.m_cards.size()));
        c->setLookSource(&engine.getLook());
        engine.m_cards.push_back(c);
        c->setVisible(faceUp, 0.0f, 0.0f);
        return c;
    }
    Kartenstapel* pile(const wchar_t* n) { return engine.findPile(n); }
};

} // namespace

TEST_F(Board, InsertListLinksAndDepths) {
    load(LR"(<SPIEL><STAPEL NAME="A"><ANORDNUNG/></STAPEL><STAPEL NAME="B"><ANORDNUNG/></STAPEL></SPIEL>)");
    Karte* base = card(0, 9);
    pile(L"B")->insertCard(base, nullptr, true, false);
    Karte* x = card(1, 8);
    Karte* y = card(2, 7);
    Karte* z = card(3, 6);
    for (Karte* c : {x, y, z})
        pile(L"A")->insertCard(c, nullptr, true, false);
    CardList moving;
    // The list is collected while the three cards still lie linked in A; starting from x it yields
    // x, y, z, the order in which they must land on base.
    x->collectLinked(moving, false, 0, -1);
    for (const auto& e : moving)
        pile(L"A")->removeCard(e.first, false);
    EXPECT_TRUE(pile(L"B")->insertCards(moving, base));
    const auto cards = pile(L"B")->getCards();
    // The parentheses keep the commas inside the braces from splitting the macro's arguments;
    // lists of one card do without them.
    ASSERT_EQ(cards, (std::vector<Karte*>{base, x, y, z}));
    EXPECT_EQ(x->cardsBelow(), std::vector<Karte*>{base});
    EXPECT_EQ(z->cardsBelow(), std::vector<Karte*>{y});
    // Depth counts from the bottom of the new pile, so x, first in A, must now have 1 because base
    // holds 0.
    for (size_t i = 0; i < cards.size(); ++i)
        EXPECT_EQ(cards[i]->getDepthIndex(), int32_t(i));
    EXPECT_EQ(x->getOwnerPile(), pile(L"B"));
    EXPECT_EQ(x->getOwnerPileName(), L"B");
    EXPECT_TRUE(pile(L"A")->getCards().empty());
    // An empty list is refused with false rather than counted as a successful move.
    EXPECT_FALSE(pile(L"B")->insertCards({}, nullptr));
}

// Links the cards directly, without piles, to show that lift and bridging depend on the cover
// links alone.
TEST_F(Board, BridgeLiftAndDetach) {
    Karte* a = card(0, 3);
    Karte* b = card(0, 2);
    Karte* c = card(0, 1);
    a->addCardOnTop(b);
    b->addCardOnTop(c);
    EXPECT_EQ(c->cardsBelow(), std::vector<Karte*>{b}); // both directions at once
    // The lift grows by one per link away from the card it is set on, in both directions: b has 1,
    // so a and c get 2. Set on a instead, it runs 1, 2, 3 up to c.
    b->setLift(1, true);
    EXPECT_EQ(a->getLift(), 2);
    EXPECT_EQ(b->getLift(), 1);
    EXPECT_EQ(c->getLift(), 2);
    a->setLift(1, true);
    EXPECT_EQ(c->getLift(), 3);
    b->setLift(0, true);
    EXPECT_EQ(a->getLift() + b->getLift() + c->getLift(), 0);
    // Taking b out of the middle must join its neighbours, or c would lose its hold on a.
    b->updateCoverLinks(true, true, true);
    EXPECT_TRUE(b->cardsBelow().empty());
    EXPECT_TRUE(b->cardsOnTop().empty());
    EXPECT_EQ(c->cardsBelow(), std::vector<Karte*>{a});
    EXPECT_EQ(a->cardsOnTop(), std::vector<Karte*>{c});
    // Detaching keeps the links inside the moving list.
    a->addCardOnTop(b);
    // At this point a carries both c, from the bridging above, and b, just added again. Only b is
    // in the list, so the link to c is cut on both sides.
    CardList keep{{a, 0}, {b, 1}};
    a->detachLinks(keep, true);
    EXPECT_EQ(a->cardsOnTop(), std::vector<Karte*>{b});
    EXPECT_TRUE(c->cardsBelow().empty());
    a->addCardOnTop(a); // never linked to itself
    EXPECT_EQ(a->cardsOnTop().size(), 1u);
}

TEST_F(Board, FullArrangementAndNestedTargets) {
    // A holds two cards and passes on to B, which holds one, so the pile as a whole takes three.
    load(LR"(<SPIEL>
        <STAPEL NAME="V"><ANORDNUNG NAME="A" MAX_CARDS="2"><NEXT>"|B|"</NEXT></ANORDNUNG><ANORDNUNG NAME="B" MAX_CARDS="1"/></STAPEL>
    </SPIEL>)");
    Karte* c1 = card(0, 1);
    Karte* c2 = card(0, 2);
    Karte* c3 = card(0, 3);
    Karte* c4 = card(0, 4);
    EXPECT_TRUE(pile(L"V")->insertCard(c1, nullptr, true, false));
    EXPECT_TRUE(pile(L"V")->insertCard(c2, nullptr, true, false));
    // A is full with c1 and c2; naming c2 as the card to lie on leads c3 into B and links it
    // across the two arrangements.
    EXPECT_TRUE(pile(L"V")->insertCard(c3, c2, true, false)); // into the nested run
    EXPECT_EQ(pile(L"V")->findArrangement(L"B")->getCards(), std::vector<Karte*>{c3});
    EXPECT_EQ(c3->cardsBelow(), std::vector<Karte*>{c2});
    EXPECT_FALSE(pile(L"V")->insertCard(c4, nullptr, true, false)); // everything full
    // A refused card must not be left with an owner it does not lie in.
    EXPECT_EQ(c4->getOwnerPile(), nullptr);
}

TEST_F(Board, PairsLeaveForAPairGoal) {
    // FEHLT names no pile. P lists it before G, so the search must pass over it; Q lists nothing
    // else.
    load(LR"(<SPIEL>
        <STAPEL NAME="P" PAIRS="1"><ANORDNUNG/><PAIR_GOAL>"|FEHLT|" "|G|"</PAIR_GOAL></STAPEL>
        <STAPEL NAME="Q" PAIRS="1"><ANORDNUNG/><PAIR_GOAL>"|FEHLT|"</PAIR_GOAL></STAPEL>
        <STAPEL NAME="G"><ANORDNUNG/></STAPEL>
    </SPIEL>)");
    Karte* first = card(0, 5);
    Karte* second = card(1, 6);
    EXPECT_TRUE(pile(L"P")->insertCard(first, nullptr, true, false)); // nothing to pair with yet
    EXPECT_EQ(pile(L"P")->getCards().size(), 1u);
    // The insert still reports success although the pair has left the pile by the time it returns.
    EXPECT_TRUE(pile(L"P")->insertCard(second, nullptr, true, false));
    EXPECT_TRUE(pile(L"P")->getCards().empty());
    // The pair leaves from the top, so the second card arrives in G first and lies beneath.
    EXPECT_EQ(pile(L"G")->getCards(), (std::vector<Karte*>{second, first}));
    // Pair goals that do not exist: the cards stay.
    Karte* a = card(0, 1);
    Karte* b = card(0, 2);
    pile(L"Q")->insertCard(a, nullptr, true, false);
    pile(L"Q")->insertCard(b, nullptr, true, false);
    EXPECT_EQ(pile(L"Q")->getCards().size(), 2u);
}

TEST_F(Board, RunLayout) {
    load(LR"(<SPIEL>
        <STAPEL NAME="T" POSITION_REL="1 2"><ANORDNUNG DELTA_VISIBLE="0 0.3" DELTA_INVISIBLE="0 0.1"/></STAPEL>
        <STAPEL NAME="F" MAX_ANZ_FILL_KARTEN="10"><ANORDNUNG DELTA_VISIBLE="0 0.3" DELTA_INVISIBLE="0 0.1"/></STAPEL>
        <STAPEL NAME="N">
            <ANORDNUNG NAME="L" MAX_CARDS="1" POSITION="-1 0"><NEXT>"|M|"</NEXT></ANORDNUNG>
            <ANORDNUNG NAME="R" MAX_CARDS="1" POSITION="1 1"><NEXT>"|M|"</NEXT></ANORDNUNG>
            <ANORDNUNG NAME="M" CENTER_MODE="MEDIAN MAX"/>
        </STAPEL>
    </SPIEL>)");
    std::vector<Karte*> cards;
    for (int i = 0; i < 5; ++i) {
        cards.push_back(card(0, i, i >= 3));
        pile(L"T")->insertCard(cards.back(), nullptr, true, false);
    }
    pile(L"T")->arrange(nullptr, {});
    // The step depends on the card underneath: the three face-down cards add 10 each, giving 210,
    // 220 and 230, and the face-up fourth adds 30, giving 260.
    const float ys[] = {200.0f, 210.0f, 220.0f, 230.0f, 260.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(cards[size_t(i)]->getPosition(true).y, ys[i], 1e-3f) << i;
    EXPECT_NEAR(cards[0]->getPosition(true).x, 100.0f, 1e-3f);
    EXPECT_EQ(pile(L"T")->getAnchorPosition(), cards[0]->getPosition(false));
    // An over-full pile packs its cards closer.
    std::vector<Karte*> many;
    for (int i = 0; i < 20; ++i) {
        many.push_back(card(1, i % 13, true));
        pile(L"F")->insertCard(many.back(), nullptr, true, false);
    }
    pile(L"F")->arrange(nullptr, {});
    // Twenty cards against a fill count of 10 halve the face-up step from 30 to 15.
    EXPECT_NEAR(many[1]->getPosition(true).y - many[0]->getPosition(true).y, 15.0f, 1e-3f);
    // A nested run starts at the mean x and the larger y of its parents' next slots.
    Karte* l = card(2, 1);
    Karte* r = card(2, 2);
    Karte* m = card(2, 3);
    pile(L"N")->insertCard(l, nullptr, true, false);
    Kartenstapel::Anordnung* right = pile(L"N")->findArrangement(L"R");
    // Placing straight into a named arrangement bypasses the pile's own choice, so L and R each
    // hold one card before M is laid out.
    right->placeCard(r);
    pile(L"N")->findArrangement(L"M")->placeCard(m);
    pile(L"N")->arrange(nullptr, {});
    EXPECT_NEAR(m->getPosition(true).x, 0.0f, 1e-3f);
    // L starts at (-100, 0) and R at (100, 100). The mean x is 0, and R's next slot, 10 below its
    // card, gives the larger y of 110.
    EXPECT_NEAR(m->getPosition(true).y, 100.0f + 10.0f, 1e-3f);
}

TEST_F(Board, SplineLayout) {
    load(LR"(<SPIEL><STAPEL NAME="S">
        <ANORDNUNG NAME="A" MAX_CARDS="5"><SPLINE><CONTROLPOINT><POSITION X="0" Y="0" Z="0"/></CONTROLPOINT>
            <CONTROLPOINT><POSITION X="4" Y="0" Z="0"/></CONTROLPOINT></SPLINE></ANORDNUNG>
        <ANORDNUNG NAME="B" MAX_CARDS="5" SPLINE_START_AT_0_END_AT_END="0 0"><SPLINE><CONTROLPOINT><POSITION X="0" Y="0" Z="0"/></CONTROLPOINT>
            <CONTROLPOINT><POSITION X="6" Y="0" Z="0"/></CONTROLPOINT></SPLINE></ANORDNUNG>
    </STAPEL></SPIEL>)");
    auto* a = pile(L"S")->findArrangement(L"A");
    auto* b = pile(L"S")->findArrangement(L"B");
    ASSERT_NE(a->getSpline(), nullptr);
    for (int i = 0; i < 5; ++i) {
        a->placeCard(card(0, i));
        b->placeCard(card(1, i));
    }
    for (int i = 0; i < 5; ++i) {
        // Five cards on a length of 4 leave four gaps of 1, with cards on both ends. B's "0 0"
        // keeps both ends free: a length of 6 in six gaps puts the cards at 1 to 5.
        EXPECT_NEAR(a->slotOffset(i, 5).x, float(i), 1e-3f) << i;     // 0, 1/4 .. the whole length
        EXPECT_NEAR(b->slotOffset(i, 5).x, float(i + 1), 1e-3f) << i; // 1/6 .. 5/6 of it
    }
}

// An arrangement without a card limit takes every card its capacity lets
// through, and its spline spreads whatever it holds over the whole length.
TEST_F(Board, UnlimitedSplineRunTakesCardsAndSpreadsThem) {
    load(LR"(<SPIEL><STAPEL NAME="F"><ANORDNUNG NAME="A" MAX_CARDS="-1"><SPLINE>
            <CONTROLPOINT><POSITION X="0" Y="0" Z="0"/></CONTROLPOINT>
            <CONTROLPOINT><POSITION X="4" Y="0" Z="0"/></CONTROLPOINT></SPLINE></ANORDNUNG></STAPEL>
        <STAPEL NAME="Q"><ANORDNUNG NAME="B"/></STAPEL></SPIEL>)");
    auto* a = pile(L"F")->getRootArrangement();
    // No limit is reported as the largest 32-bit value, so adding to it would wrap round to a
    // small number.
    EXPECT_EQ(a->getFreeCapacity(true), 0xFFFFFFFFu);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pile(L"F")->insertCard(card(0, 12 - i), nullptr, true, false)) << i;
    ASSERT_EQ(a->getCards().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a->slotOffset(i, 3).x, 2.0f * float(i), 1e-3f) << i; // 0, half, the whole length
    ASSERT_TRUE(pile(L"F")->insertCard(card(0, 9), nullptr, true, false));
    // The fourth card narrows the gaps from 2 to 4/3, yet the last card stays on the end of the
    // spline.
    EXPECT_NEAR(a->slotOffset(3, 4).x, 4.0f, 1e-3f);
    EXPECT_NEAR(a->slotOffset(1, 4).x, 4.0f / 3.0f, 1e-3f);
}

TEST_F(Board, UndoStepsEveryHistoryTogether) {
    load(
        LR"(<SPIEL><STAPEL NAME="A" INIT_KARTEN_SICHTBAR="3"><ANORDNUNG/></STAPEL><STAPEL NAME="B"><ANORDNUNG/></STAPEL></SPIEL>)");
    engine.startGame(L"5", true, {}, {}, 0.0f);
    Karte* top = pile(L"A")->getCards().back();
    pile(L"A")->removeCard(top, true);
    pile(L"B")->insertCard(top, nullptr, true, false);
    pile(L"B")->m_relativePosition = D3DXVECTOR2(4.0f, 0.0f);
    // The card was moved by direct pile calls, so the test records the new state itself; the step
    // back then returns to the table as dealt.
    engine.pushState();
    EXPECT_EQ(engine.step(-1), -1);
    EXPECT_EQ(pile(L"A")->getCards().size(), 3u);
    EXPECT_TRUE(pile(L"B")->getCards().empty());
    EXPECT_EQ(top->getOwnerPile(), pile(L"A"));
    // The pile's position must go back together with the cards, although it was changed
    // separately.
    EXPECT_EQ(pile(L"B")->m_relativePosition, D3DXVECTOR2(0.0f, 0.0f));
    engine.step(1);
    EXPECT_EQ(pile(L"B")->getCards(), std::vector<Karte*>{top});
}

TEST_F(Board, ExtrasWithoutTheirPile) {
    load(LR"(<SPIEL><STAPEL NAME="A"><ANORDNUNG/></STAPEL></SPIEL>)");
    // With no pile for jokers, no card is made and the result is null, but the joker is still
    // recorded among the start jokers.
    EXPECT_EQ(engine.addJoker(COLOUR_HERZ, 3), nullptr);
    EXPECT_EQ(engine.m_startJokers.size(), 1u);
    EXPECT_EQ(engine.m_cardCount, 52u); // no card was made, so none is counted
    EXPECT_EQ(engine.getCardsLeft(), 52u);
}
