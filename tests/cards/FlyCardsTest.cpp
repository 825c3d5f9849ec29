// The end-of-game flight over a dealt table: every card leaves its pile and
// flies, the flight lasts what its path's stretches add up to, the piles give
// up their cards from the top, and the fly-start cues are spread over it.

#include "cards/rules/Kartenmanager.h"
#include "cards/table/FlyCards.h"
#include "cards/table/FlySpline.h"
#include "cards/table/SolitaireCamera.h"
#include "core/data/XMLNode.h"
#include "tests/cardrules/PlaySupport.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <map>

using namespace Solitaire;

namespace {

using testsupport::parse;

class FlyCardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cardrules_test::openArchive());
        camera.setBoundsEnabled(false);
        camera.setScreenRect(RECT{0, 0, 1000, 500});
        FlySplineList::instance().clear();
        Ostrel::XMLNode paths = parse(LR"(<F>
            <FLY_SPLINE NAME="TWO_IN_TURN" START_AT_PARAM_LAST="1">
                <KARTEN_FLY_SPLINE ALONG_SPEED="0.5" WAIT_TIMER_MAX="1"><CONTROL_POINT X="0" Y="0"/><CONTROL_POINT X="1" Y="1"/></KARTEN_FLY_SPLINE>
                <KARTEN_FLY_SPLINE ALONG_SPEED="0.25" WAIT_TIMER_MAX="2" CONSTANT_END_TIME="1"><CONTROL_POINT X="0" Y="0"/><CONTROL_POINT X="1" Y="0"/></KARTEN_FLY_SPLINE>
            </FLY_SPLINE>
            <FLY_SPLINE NAME="TWO_AT_ONCE" USE_MODULO="1" START_AT_PARAM_LAST="0.5">
                <KARTEN_FLY_SPLINE ALONG_SPEED="0.5" WAIT_TIMER_MAX="1"><CONTROL_POINT X="0" Y="0"/><CONTROL_POINT X="1" Y="1"/></KARTEN_FLY_SPLINE>
                <KARTEN_FLY_SPLINE ALONG_SPEED="0.25" WAIT_TIMER_MAX="2"><CONTROL_POINT X="0" Y="0"/><CONTROL_POINT X="1" Y="0"/></KARTEN_FLY_SPLINE>
            </FLY_SPLINE>
            <FLY_SPLINE NAME="EMPTY"/>
        </F>)");
        FlySplineList::instance().load(paths);
        deal();
    }
    void deal() {
        engine.clear();
        ASSERT_TRUE(cardrules_test::loadShipped(engine, L"Klondike1.dat"));
        engine.startGame(L"FLIGHT", true, {}, {}, 0.0f);
    }
    void TearDown() override { FlySplineList::instance().clear(); }

    size_t cardsOnPiles() const {
        size_t n = 0;
        for (const Kartenstapel* p : engine.getPiles())
            n += p->getCards().size();
        return n;
    }

    Kartenmanager engine;
    SolitaireCamera camera{0.0f, 1.0f};
};

TEST_F(FlyCardsTest, EveryCardLeavesItsPileAndTheFlightLastsItsStretches) {
    struct Case {
        const wchar_t* path;
        float duration;
    };
    // In turn: (1/0.5 + 1) + (1/0.25 + 0, arriving together) = 7 s.
    // At once: the longest stretch, (1/0.25 + 2) x 0.5 = 3 s, shared by the two.
    const Case cases[] = {{L"TWO_IN_TURN", 7.0f}, {L"TWO_AT_ONCE", 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << cardrules_test::narrow(c.path));
        deal();
        const size_t total = cardsOnPiles();
        ASSERT_EQ(total, 52u);
        const size_t cuesBefore = engine.m_timedCues.size();
        EXPECT_FLOAT_EQ(flyCards(engine, c.path, camera), c.duration);
        EXPECT_EQ(cardsOnPiles(), 0u);
        for (const Karte* card : engine.getCards()) {
            EXPECT_TRUE(card->isFlying());
            EXPECT_EQ(card->getOwnerPile(), nullptr);
        }
        // 52 cards: three fly-start cues, at 0, 1/3 and 2/3 of the flight.
        ASSERT_EQ(engine.m_timedCues.size() - cuesBefore, 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(engine.m_timedCues[cuesBefore + i].first, c.duration * float(i) / 3.0f, 1e-4f);
    }
}

TEST_F(FlyCardsTest, PilesGiveUpTheirCardsFromTheTopOneLayerPerTurn) {
    std::map<const Karte*, size_t> layer; // 0 for the top card of each pile
    for (const Kartenstapel* p : engine.getPiles()) {
        const std::vector<Karte*> cards = p->getCards();
        for (size_t i = 0; i < cards.size(); ++i)
            layer[cards[i]] = cards.size() - 1 - i;
    }
    std::map<const Karte*, D3DXVECTOR2> start;
    for (const Karte* card : engine.getCards())
        start[card] = card->getPosition(true);
    flyCards(engine, L"TWO_IN_TURN", camera);
    // The first stretch starts its k-th card after k / 26.5 s: after 0.2 s
    // the first six cards of the flight are under way, and they are all top
    // cards (the first turn takes one from every pile).
    for (int frame = 0; frame < 10; ++frame)
        for (Karte* card : engine.getCards())
            card->updateAnimation(0.02f);
    size_t moving = 0;
    for (const Karte* card : engine.getCards()) {
        const D3DXVECTOR2 d = card->getPosition(true) - start[card];
        if (d.x * d.x + d.y * d.y < 1e-6f)
            continue;
        ++moving;
        EXPECT_EQ(layer[card], 0u) << "a covered card flew before the top cards";
    }
    EXPECT_EQ(moving, 6u);
}

TEST_F(FlyCardsTest, AnUnknownOrEmptyPathFliesNothing) {
    for (const wchar_t* name : {L"NO_SUCH_PATH", L"EMPTY"}) {
        const size_t cues = engine.m_timedCues.size();
        EXPECT_FLOAT_EQ(flyCards(engine, name, camera), 0.0f);
        EXPECT_EQ(cardsOnPiles(), 52u);
        EXPECT_EQ(engine.m_timedCues.size(), cues);
    }
}

} // namespace
