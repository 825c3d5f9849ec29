// The mouse on the table as the rule engine sees it, with picking scripted:
// double clicks by stamp and by event, one-click piles, right clicks that
// send cards to goal piles (and goals that would pass a card back and forth),
// piles at fixed places of the view, and the tooltip texts of cards and piles.

#include "PlaySupport.h"
#include "cards/rules/Tooltips.h"
#include "core/text/LanguageManager.h"
#include "platform/crt/TickCount.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cardrules_test;

namespace {

// Picking answers what the test says lies under the pointer.
struct ScriptedHooks : TableHooks {
    Karte* card = nullptr;
    Kartenstapel* pile = nullptr;
    Karte* dropCard = nullptr;
    Kartenstapel* dropPile = nullptr;
    D3DXVECTOR2 viewOffset{0.0f, 0.0f};
    D3DXVECTOR2 pan{0.0f, 0.0f};
    float mouseKm = 0;
    std::vector<std::wstring> cues;
    float clicks = 0, dblClicks = 0, failDblClicks = 0, moved = 0;

    uint32_t pickCards(const D3DXVECTOR2&, const CardList&, Karte*& c, Kartenstapel*& p) override {
        c = card;
        p = pile;
        return (c ? 1u : 0u) | (p ? 2u : 0u);
    }
    uint32_t pickDropTarget(const D3DXVECTOR2&, const CardList&, Karte*& c, Kartenstapel*& p) override {
        c = dropCard;
        p = dropPile;
        return (c ? 1u : 0u) | (p ? 2u : 0u);
    }
    bool relativeToTable(const D3DXVECTOR2& f, D3DXVECTOR2& out) override {
        out = D3DXVECTOR2(f.x * 1000.0f, f.y * 800.0f) + viewOffset;
        return true;
    }
    bool endSizeScale(float fraction, float& scale) override {
        scale = fraction * 2.0f;
        return true;
    }
    void playCue(const std::wstring& cue) override { cues.push_back(cue); }
    void count(PlayCounter c, float amount) override {
        if (c == PlayCounter::Click)
            clicks += amount;
        else if (c == PlayCounter::DblClick)
            dblClicks += amount;
        else if (c == PlayCounter::FailDblClick)
            failDblClicks += amount;
        else if (c == PlayCounter::Moved)
            moved += amount;
        else if (c == PlayCounter::MouseKm)
            mouseKm += amount;
    }
    D3DXVECTOR2 getCameraPan() override { return pan; }
    void under(Karte* c) {
        card = c;
        pile = c ? c->getOwnerPile() : nullptr;
    }
};

// Two tableau piles (an ace of clubs on a five of hearts; a king of spades),
// two goal piles that build up by colour, a face-down rest. Once the ace is
// home no move gets this table on, so it does not end itself: the mouse
// keeps working on it.
const wchar_t* kTable = LR"(<SPIEL ANZAHL_KARTEN="52" AUTO_CHECK_END="0" %s>
    <STAPEL NAME="A" INIT_KARTEN_SICHTBAR="2" ACCEPT_KARTEN_FARBE="ROT/SCHWARZ" ACCEPT_KARTEN_WERT="VORHERIGE_MINUS" %s>
        <ANORDNUNG><WUENSCHE><WUNSCH FARBE="HERZ" WERT="5" POSITION="0"/>
        <WUNSCH FARBE="KREUZ" WERT="ASS" POSITION="1"/></WUENSCHE></ANORDNUNG></STAPEL>
    <STAPEL NAME="B" INIT_KARTEN_SICHTBAR="1" ACCEPT_KARTEN_FARBE="ROT/SCHWARZ" ACCEPT_KARTEN_WERT="VORHERIGE_MINUS">
        <ANORDNUNG><WUENSCHE><WUNSCH FARBE="PIK" WERT="KÖNIG" POSITION="0"/></WUENSCHE></ANORDNUNG></STAPEL>
    <STAPEL NAME="Z1" IS_ZIELSTAPEL="1" ACCEPT_KARTEN_WERT_LEER="ASS" ACCEPT_KARTEN_WERT="VORHERIGE_PLUS"
        ACCEPT_KARTEN_FARBE="VORHERIGE"><ANORDNUNG/></STAPEL>
    <STAPEL NAME="Z2" IS_ZIELSTAPEL="1" ACCEPT_KARTEN_WERT_LEER="ASS" ACCEPT_KARTEN_WERT="VORHERIGE_PLUS"
        ACCEPT_KARTEN_FARBE="VORHERIGE"><ANORDNUNG/></STAPEL>
    <STAPEL NAME="R" INIT_KARTEN_VERDECKT="40" ACCEPT_KARTEN_WERT="NICHTS" ACCEPT_KARTEN_WERT_LEER="NICHTS"><ANORDNUNG/></STAPEL>
    %s
</SPIEL>)";

std::wstring fill(const wchar_t* text, const std::wstring& gameKeys, const std::wstring& pileKeys,
                  const std::wstring& children) {
    std::wstring s = text;
    for (const std::wstring* part : {&gameKeys, &pileKeys, &children})
        s.replace(s.find(L"%s"), 2, *part);
    return s;
}

struct TableMouseRules : ::testing::Test {
    Kartenmanager e;
    ScriptedHooks hooks;
    crt::TestClock clock{5'000'000};
    const TableMouseState mouse{};

    void SetUp() override {
        resetRuleRandomStandIn();
        e.setTableHooks(&hooks);
    }
    void start(const std::wstring& gameKeys = L"", const std::wstring& pileKeys = L"",
               const std::wstring& children = L"") {
        Ostrel::XMLNode doc;
        ASSERT_TRUE(doc.load(fill(kTable, gameKeys, pileKeys, children), 1));
        e.loadGameDefinition(doc);
        std::vector<std::wstring> names;
        for (const Kartenstapel* p : e.getPiles())
            names.push_back(p->getName());
        for (Kartenstapel* p : e.getPiles())
            p->m_sourcePiles = p->m_targetPiles = names;
        e.startGame(L"4", true, {}, {}, 0.0f);
        settle(e);
    }
    Kartenstapel* pile(const wchar_t* n) { return e.findPile(n); }
    Karte* top(const wchar_t* n) {
        return pile(n)->getCards().empty() ? nullptr : pile(n)->getCards().back();
    }
    void pressOn(Karte* c, int32_t button = kTableMouseLeft) {
        hooks.under(c);
        e.onMouseDown(mouse, button, D3DXVECTOR2(0.0f, 0.0f));
    }
    void releaseOver(Kartenstapel* p) {
        hooks.dropCard = nullptr;
        hooks.dropPile = p;
        e.onMouseUp(mouse, kTableMouseLeft, D3DXVECTOR2(0.0f, 0.0f));
    }
    bool heard(ScoreStyle::Cue cue) const {
        const std::wstring name = e.gameStyle().getCue(cue);
        return std::find(hooks.cues.begin(), hooks.cues.end(), name) != hooks.cues.end();
    }
};

} // namespace

TEST_F(TableMouseRules, TwoPressesWithin20msOrADoubleClickEventMoveTheCard) {
    start();
    Karte* ace = top(L"A");
    ASSERT_EQ(ace->getValue(), 0);
    // A press picks the ace up; a release over nothing puts it back.
    pressOn(ace);
    EXPECT_EQ(e.m_dragCard, ace);
    releaseOver(nullptr);
    EXPECT_EQ(e.m_dragCard, nullptr);
    EXPECT_EQ(ace->getOwnerPile(), pile(L"A"));
    // Thirty milliseconds later the next press is a plain press again.
    clock.advanceMs(30);
    pressOn(ace);
    releaseOver(nullptr);
    EXPECT_EQ(ace->getOwnerPile(), pile(L"A"));
    EXPECT_EQ(hooks.dblClicks, 0.0f);
    // Within 20 ms it is a double click: the ace goes to the first goal that takes it.
    clock.advanceMs(10);
    const size_t steps = e.getHistorySize();
    pressOn(ace);
    EXPECT_EQ(ace->getOwnerPile(), pile(L"Z1"));
    EXPECT_EQ(e.m_dragCard, nullptr);
    EXPECT_EQ(hooks.dblClicks, 1.0f);
    EXPECT_EQ(hooks.moved, 1.0f);
    EXPECT_EQ(e.getHistorySize(), steps + 1);
    EXPECT_TRUE(heard(ScoreStyle::CUE_MOVE));

    // A double-click event on another card than the last pressed one is a plain press.
    clock.advanceMs(500);
    Karte* king = top(L"B");
    hooks.under(king);
    e.onMouseDoubleClick(mouse, kTableMouseLeft, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_EQ(e.m_dragCard, king);
    releaseOver(nullptr);
    EXPECT_EQ(hooks.failDblClicks, 0.0f);
    // The event on the same card tries the move: nothing takes the king, which
    // flashes the refusal and costs the wrong double click's penalty.
    clock.advanceMs(500);
    const float score = e.getScore();
    hooks.cues.clear();
    e.onMouseDoubleClick(mouse, kTableMouseLeft, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_EQ(king->getOwnerPile(), pile(L"B"));
    EXPECT_EQ(king->getHighlightMode(), int32_t(HIGHLIGHT_ERROR));
    EXPECT_EQ(hooks.failDblClicks, 1.0f);
    EXPECT_FLOAT_EQ(e.getScore(), score + e.gameStyle().m_wrongDblPenalty);
    EXPECT_TRUE(heard(ScoreStyle::CUE_ERROR_MOVE));
}

TEST_F(TableMouseRules, OneClickPilesMoveAtOnceAndNeverLetACardBeDragged) {
    start(L"", L"USE_SINGLE_DBL_CLICK=\"1\"");
    Karte* ace = top(L"A");
    pressOn(ace);
    EXPECT_EQ(ace->getOwnerPile(), pile(L"Z1"));
    EXPECT_EQ(e.m_dragCard, nullptr);
    // The five below goes nowhere: it only flashes, without penalty or count.
    clock.advanceMs(500);
    Karte* five = top(L"A");
    const float score = e.getScore();
    pressOn(five);
    EXPECT_EQ(five->getOwnerPile(), pile(L"A"));
    EXPECT_EQ(five->getHighlightMode(), int32_t(HIGHLIGHT_ERROR));
    EXPECT_EQ(e.m_dragCard, nullptr);
    EXPECT_FLOAT_EQ(e.getScore(), score);
    EXPECT_EQ(hooks.failDblClicks, 0.0f);
    EXPECT_EQ(hooks.dblClicks, 0.0f);
}

TEST_F(TableMouseRules, RightClicksSendCardsToGoalsButGoalsGiveNothingBack) {
    start();
    Karte* ace = top(L"A");
    // A right press on the pile sends its ace to the first goal.
    pressOn(ace, kTableMouseRight);
    EXPECT_EQ(ace->getOwnerPile(), pile(L"Z1"));
    EXPECT_TRUE(heard(ScoreStyle::CUE_MOVE));
    // The empty second goal would take the ace too: a goal is no source, so
    // nothing moves and no undo step is pushed.
    const size_t steps = e.getHistorySize();
    clock.advanceMs(500);
    hooks.cues.clear();
    pressOn(nullptr, kTableMouseRight); // over nothing: only the stamp
    EXPECT_TRUE(hooks.cues.empty());
    EXPECT_FALSE(e.sendToGoal(nullptr));
    EXPECT_EQ(ace->getOwnerPile(), pile(L"Z1"));
    EXPECT_EQ(e.getHistorySize(), steps);
    // A right press on a goal pile fails with the error cue.
    clock.advanceMs(500);
    pressOn(ace, kTableMouseRight);
    EXPECT_TRUE(heard(ScoreStyle::CUE_ERROR_MOVE));
    EXPECT_EQ(ace->getOwnerPile(), pile(L"Z1"));

    // Without the right mouse setting the button does nothing.
    e.setUseRightMouse(false);
    hooks.cues.clear();
    clock.advanceMs(500);
    pressOn(top(L"A"), kTableMouseRight);
    EXPECT_TRUE(hooks.cues.empty());
}

TEST_F(TableMouseRules, ARightDoubleClickSendsEveryCardItCanOneUndoStepEach) {
    // Two more clubs on the king: the ace, two and three all reach a goal.
    start();
    Kartenstapel* b = pile(L"B");
    std::vector<Karte*> clubs;
    for (Karte* c : pile(L"R")->getCards())
        if (c->getColour() == COLOUR_KREUZ && (c->getValue() == 1 || c->getValue() == 2))
            clubs.push_back(c);
    ASSERT_EQ(clubs.size(), 2u);
    // The three below, the two on top: the two is free first.
    std::sort(clubs.begin(), clubs.end(), [](Karte* x, Karte* y) { return x->getValue() > y->getValue(); });
    for (Karte* c : clubs) {
        pile(L"R")->removeCard(c, true);
        c->setVisible(true, 0.0f, 0.0f);
        b->insertCard(c, nullptr, true, true);
    }
    e.pushState();
    settle(e);
    const size_t steps = e.getHistorySize();
    hooks.under(nullptr);
    e.onMouseDoubleClick(mouse, kTableMouseRight, D3DXVECTOR2(0.0f, 0.0f));
    const std::vector<Karte*> goal = pile(L"Z1")->getCards();
    ASSERT_EQ(goal.size(), 3u) << tableText(e);
    EXPECT_EQ(goal[2]->getValue(), 2);
    EXPECT_EQ(e.getHistorySize(), steps + 3);
    // Staggered: each later move of the series waits one more step.
    EXPECT_GT(goal[2]->getDelayTimer(), goal[1]->getDelayTimer());
    EXPECT_EQ(e.undo(-1, false), -1);
    EXPECT_EQ(pile(L"Z1")->getCards().size(), 2u);
}

TEST_F(TableMouseRules, ADropIsJudgedByTheTargetAndATutorialKeepsDisabledPilesClosed) {
    start();
    Karte* ace = top(L"A");
    pressOn(ace);
    ASSERT_EQ(e.m_dragCard, ace);
    // Refused by the king's pile: the ace flashes the refusal and stays.
    releaseOver(pile(L"B"));
    EXPECT_EQ(ace->getOwnerPile(), pile(L"A"));
    EXPECT_EQ(ace->getHighlightMode(), int32_t(HIGHLIGHT_ERROR));
    EXPECT_TRUE(heard(ScoreStyle::CUE_ERROR_MOVE));
    EXPECT_EQ(ace->getLift(), 0);
    // A tutorial that allows only B sends a drop on Z1 back without a sign.
    e.getEnabledPiles() = {L"B"};
    clock.advanceMs(500);
    hooks.cues.clear();
    pressOn(ace);
    releaseOver(pile(L"Z1"));
    EXPECT_EQ(ace->getOwnerPile(), pile(L"A"));
    EXPECT_TRUE(hooks.cues.empty());
    // Allowed again, the drop on the goal moves it.
    e.getEnabledPiles().clear();
    clock.advanceMs(500);
    pressOn(ace);
    releaseOver(pile(L"Z1"));
    EXPECT_EQ(ace->getOwnerPile(), pile(L"Z1"));
    EXPECT_EQ(hooks.moved, 1.0f);
    EXPECT_EQ(e.m_dragCard, nullptr);
}

// The hands-on tutorial follows the player's moves by the click report: a
// card dropped on another pile is reported as its double click would be,
// moved or not; a card put back where it lay is no move and says nothing.
TEST_F(TableMouseRules, ADropOnAnotherPileIsReportedAsTheCardsClick) {
    struct Reports : sigslot::has_slots {
        std::vector<std::pair<std::wstring, bool>> seen;
        void onClicked(KartenObjekt& object, bool acted) { seen.emplace_back(object.getTutorialName(), acted); }
    } reports;
    start();
    e.sigObjectClicked.connect(&reports, &Reports::onClicked);
    Karte* ace = top(L"A");
    const std::wstring name = ace->getTutorialName();
    const struct {
        const char* what;
        std::vector<std::wstring> enabledPiles;
        const wchar_t* over;
        std::vector<std::pair<std::wstring, bool>> reported;
    } drops[] = {
        {"back onto its own pile", {}, L"A", {}},
        {"refused by the king", {}, L"B", {{name, false}}},
        {"onto a pile the tutorial keeps closed", {L"B"}, L"Z1", {{name, false}}},
        {"home", {}, L"Z1", {{name, true}}},
    };
    for (const auto& d : drops) {
        SCOPED_TRACE(d.what);
        reports.seen.clear();
        e.getEnabledPiles() = d.enabledPiles;
        clock.advanceMs(500);
        pressOn(ace);
        releaseOver(pile(d.over));
        EXPECT_EQ(reports.seen, d.reported);
    }
    EXPECT_EQ(ace->getOwnerPile(), pile(L"Z1"));
}

// A right click sends home only what a tutorial lets move, and reports each
// card it sent as the card's double click would.
TEST_F(TableMouseRules, ARightClickSendsHomeWhatATutorialAllowsAndReportsIt) {
    struct Reports : sigslot::has_slots {
        std::vector<std::pair<std::wstring, bool>> seen;
        void onClicked(KartenObjekt& object, bool acted) { seen.emplace_back(object.getTutorialName(), acted); }
    } reports;
    start();
    e.sigObjectClicked.connect(&reports, &Reports::onClicked);
    Karte* ace = top(L"A");
    e.getEnabledCards() = {L"PIK KÖNIG"};
    pressOn(ace, kTableMouseRight);
    EXPECT_EQ(ace->getOwnerPile(), pile(L"A")) << "the tutorial holds the ace back";
    EXPECT_TRUE(reports.seen.empty());
    e.getEnabledCards().clear();
    clock.advanceMs(500);
    pressOn(ace, kTableMouseRight);
    EXPECT_EQ(ace->getOwnerPile(), pile(L"Z1"));
    const std::vector<std::pair<std::wstring, bool>> sent = {{ace->getTutorialName(), true}};
    EXPECT_EQ(reports.seen, sent);
}

TEST_F(TableMouseRules, CardsThatLeaveTheirPileWhileHeldAreNotDroppedAgain) {
    start();
    Karte* ace = top(L"A");
    pressOn(ace);
    ASSERT_EQ(e.m_dragCard, ace);
    // A right press while the ace is held sends it to a goal.
    clock.advanceMs(100);
    pressOn(ace, kTableMouseRight);
    ASSERT_EQ(ace->getOwnerPile(), pile(L"Z1"));
    const size_t steps = e.getHistorySize();
    // The release over the second goal (which would take an ace) moves nothing.
    releaseOver(pile(L"Z2"));
    EXPECT_EQ(ace->getOwnerPile(), pile(L"Z1"));
    EXPECT_EQ(pile(L"Z1")->getCardCount(), 1u);
    EXPECT_EQ(pile(L"Z2")->getCardCount(), 0u);
    EXPECT_EQ(e.getHistorySize(), steps);
    EXPECT_EQ(e.m_dragCard, nullptr);
}

TEST_F(TableMouseRules, PilesAtFixedPlacesOfTheViewFollowItWithTheirCards) {
    start(
        L"", L"",
        LR"(<DYNAMIC_STAPEL_POSES><STAPEL_POS NAME="A" POSITION_REL="0.5 0.25" RENDER_INDEX="7" SCALE="0.5"/>
              <STAPEL_POS NAME="Z2" POSITION_REL="0.1 0.9" SCALE="0.25" IS_END_SIZE="1"/>
              <STAPEL_POS NAME="NONE" POSITION_REL="0.1 0.9"/></DYNAMIC_STAPEL_POSES>)");
    Kartenstapel* a = pile(L"A");
    EXPECT_FLOAT_EQ(a->m_scale, 0.5f);
    EXPECT_FLOAT_EQ(a->m_renderIndex, 7.0f);
    EXPECT_FLOAT_EQ(pile(L"Z2")->m_scale, 0.5f); // a quarter of the way, as the card set says
    const float half = a->m_cardSize.y * 0.5f * 0.5f;
    EXPECT_FLOAT_EQ(a->m_position.x, 500.0f);
    EXPECT_FLOAT_EQ(a->m_position.y, 200.0f - half);
    for (Karte* c : a->getCards())
        EXPECT_FLOAT_EQ(c->getScale(false), 0.5f);
    // The view pans: pile and cards move along at once, current positions too.
    const D3DXVECTOR2 before = a->getCards().front()->getPosition(true);
    hooks.viewOffset = D3DXVECTOR2(100.0f, -20.0f);
    e.update(0.0, 0.016, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(a->m_position.x, 600.0f);
    const D3DXVECTOR2 after = a->getCards().front()->getPosition(true);
    EXPECT_NEAR(after.x - before.x, 100.0f, 1e-3f);
    EXPECT_NEAR(after.y - before.y, -20.0f, 1e-3f);
}

TEST_F(TableMouseRules, AnArmedSpecialClickTakesThePressAndNothingElse) {
    start();
    struct Modes : sigslot::has_slots {
        std::vector<ClickMode> used;
        void on(const ClickMode m) { used.push_back(m); }
    } modes;
    e.sigClickMode.connect(&modes, &Modes::on);
    // Remove without a pile to put the card on: nothing happens, the mode stays armed.
    ASSERT_TRUE(e.setClickMode(CLICK_REMOVE));
    Karte* ace = top(L"A");
    pressOn(ace);
    EXPECT_EQ(ace->getOwnerPile(), pile(L"A"));
    EXPECT_EQ(e.getClickMode(), CLICK_REMOVE);
    EXPECT_EQ(e.m_dragCard, nullptr);
    releaseOver(pile(L"Z1"));
    EXPECT_EQ(ace->getOwnerPile(), pile(L"A"));
    // Reveal: a press on a face-down card of a tableau pile turns it over, once.
    ASSERT_TRUE(e.setClickMode(CLICK_MAKE_VISIBLE));
    Karte* hidden = pile(L"R")->getCards().front();
    ASSERT_FALSE(hidden->isVisible());
    const size_t steps = e.getHistorySize();
    pressOn(hidden, kTableMouseRight);
    EXPECT_TRUE(hidden->isVisible());
    EXPECT_EQ(e.getClickMode(), CLICK_NONE);
    EXPECT_EQ(e.getHistorySize(), steps + 1);
    EXPECT_EQ(modes.used, std::vector<ClickMode>{CLICK_MAKE_VISIBLE});
}

TEST_F(TableMouseRules, TheHoverPassWaitsForTheFrameAndMarksWhatItFinds) {
    start();
    Karte* ace = top(L"A");
    hooks.dropCard = ace;
    hooks.dropPile = pile(L"A");
    // The engine's own settle calls (no time passes) never judge the pointer.
    clock.advanceMs(200);
    e.update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_EQ(e.m_hoverCard, nullptr);
    // A frame does: the ace is marked with the hint list's mode and its tooltip sent.
    struct Tips : sigslot::has_slots {
        int shown = 0, hidden = 0;
        void on(const std::wstring&, const bool show) { ++(show ? shown : hidden); }
    } tips;
    e.sigTooltip.connect(&tips, &Tips::on);
    e.update(0.016, 0.016, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_EQ(e.m_hoverCard, ace);
    EXPECT_EQ(ace->getHighlightMode(), e.getHintHighlightMode(ace));
    EXPECT_EQ(tips.shown, 1);
    // Within 100 ms nothing is looked at again; after them, nothing under the pointer clears both.
    hooks.dropCard = nullptr;
    hooks.dropPile = nullptr;
    clock.advanceMs(50);
    e.update(0.016, 0.016, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_EQ(e.m_hoverCard, ace);
    clock.advanceMs(100);
    e.update(0.016, 0.016, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_EQ(e.m_hoverCard, nullptr);
    EXPECT_EQ(ace->getHighlightMode(), 0);
    EXPECT_EQ(tips.hidden, 1);
}

namespace {
bool near(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
}
} // namespace

TEST_F(TableMouseRules, DraggedCardsFollowThePointerAndTheViewAndMovesAreCounted) {
    start();
    Karte* ace = top(L"A");
    Karte* five = pile(L"A")->getCards().front();
    const D3DXVECTOR2 home = ace->getPosition(false);
    hooks.under(five);
    e.onMouseDown(mouse, kTableMouseLeft, D3DXVECTOR2(10.0f, 10.0f));
    ASSERT_EQ(e.m_dragCard, five);
    ASSERT_EQ(e.m_dragList.size(), 2u); // the ace lies on the five and travels with it
    const D3DXVECTOR2 start = five->getPosition(false);
    TableMouseState held;
    held.leftDown = true;
    held.deltaX = 3.7f;
    held.deltaY = -2.2f;
    e.onMouseMove(held, kTableAxisX, D3DXVECTOR2(110.0f, 60.0f));
    e.onMouseMove(held, kTableAxisY, D3DXVECTOR2(110.0f, 60.0f));
    EXPECT_EQ(hooks.mouseKm, 5.0f); // whole pixels of each axis
    EXPECT_TRUE(near(five->getPosition(false), start + D3DXVECTOR2(100.0f, 50.0f)));
    EXPECT_TRUE(near(ace->getPosition(false), home + D3DXVECTOR2(100.0f, 50.0f)));
    // The view scrolled by 30 while the pointer rests: the cards stay under it.
    hooks.pan = D3DXVECTOR2(30.0f, 0.0f);
    e.onMouseMove(held, kTableAxisX, D3DXVECTOR2(110.0f, 60.0f));
    EXPECT_TRUE(near(five->getPosition(false), start + D3DXVECTOR2(70.0f, 50.0f)));
    // Without the button held the cards stay where they are.
    e.onMouseMove(mouse, kTableAxisX, D3DXVECTOR2(300.0f, 300.0f));
    EXPECT_TRUE(near(five->getPosition(false), start + D3DXVECTOR2(70.0f, 50.0f)));
    releaseOver(nullptr);
    EXPECT_EQ(e.m_dragCard, nullptr);
    EXPECT_EQ(five->getLift(), 0);
    EXPECT_EQ(ace->getLift(), 0);
}

// ---------------------------------------------------------------- tooltips

namespace {

std::unique_ptr<Ostrel::LanguageManager> tooltipTexts() {
    std::wstring xml = L"<TEXTE DEF_LANGUAGE=\"EN\">";
    auto add = [&](const std::wstring& id, const std::wstring& text) {
        xml += L"<TEXT NAME=\"" + id + L"\" LANG=\"EN\">\"|" + text + L"|\"</TEXT>";
    };
    for (int32_t t = 0; t < PILE_TYPE_COUNT; ++t)
        add(pileTypeTextId(t), L"[" + pileTypeTextId(t) + L"]");
    for (const wchar_t* id :
         {L"AF_KREUZ", L"AF_KARO", L"AF_PIK", L"AF_HERZ", L"AF_ROT", L"AF_SCHWARZ", L"AF_ALLES", L"AF_NICHTS",
          L"AW_ASS", L"AW_4", L"AW_5", L"AW_DAME", L"AW_KÖNIG", L"AW_ALLES", L"AW_NICHTS", L"AW_kDAME",
          L"VERSCHIEBBAR", L"NICHT_VERSCHIEBBAR", L"AKZEPTIERT"})
        add(id, std::wstring(L"[") + id + L"]");
    add(L"KARTENSTAPELSIZE_EZ", L"%d card");
    add(L"KARTENSTAPELSIZE", L"%d cards");
    add(L"KARTENSTAPELRESTSIZE_EZ", L"room for %d card");
    add(L"KARTENSTAPELRESTSIZE", L"room for %d");
    xml += L"</TEXTE>";
    Ostrel::XMLNode node;
    EXPECT_TRUE(node.load(xml, 1));
    auto language = std::make_unique<Ostrel::LanguageManager>();
    language->load(node);
    return language;
}

struct TooltipCase {
    const char* name;
    const wchar_t* pile; // one pile "T" of a table of this text
    int32_t card;        // index on the pile, -1 the pile itself
    const wchar_t* expected;
};

const TooltipCase kTooltips[] = {
    {"PileWithRoomLeft", LR"(<STAPEL NAME="T" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG MAX_CARDS="5"><WUENSCHE>
         <WUNSCH FARBE="HERZ" WERT="5" POSITION="0"/></WUENSCHE></ANORDNUNG></STAPEL>)",
     -1, L"[TABLEAU_STAPEL]\n1 card\nroom for 4\n[AKZEPTIERT][AF_ALLES]\n"},
    {"CardWithWhatMayFollow",
     LR"(<STAPEL NAME="T" INIT_KARTEN_SICHTBAR="1" ACCEPT_KARTEN_FARBE="ROT/SCHWARZ" ACCEPT_KARTEN_WERT="VORHERIGE_MINUS">
         <ANORDNUNG MAX_CARDS="5"><WUENSCHE><WUNSCH FARBE="HERZ" WERT="5" POSITION="0"/></WUENSCHE></ANORDNUNG></STAPEL>)",
     0,
     L"[TABLEAU_STAPEL]\n1 card\nroom for 4\n[AF_HERZ] [AW_5]\n[VERSCHIEBBAR]\n[AKZEPTIERT][AF_SCHWARZ] "
     L"[AW_4]"},
    {"NoRoomLineForUnlimitedOrLargeRoom",
     LR"(<STAPEL NAME="T" INIT_KARTEN_SICHTBAR="1" STAPELTYP="BASIS"><ANORDNUNG MAX_CARDS="21"/></STAPEL>)",
     -1, L"[BASIS_STAPEL]\n1 card\n[AKZEPTIERT][AF_ALLES]\n"},
    {"FaceDownCardShowsThePileOnly",
     LR"(<STAPEL NAME="T" INIT_KARTEN_VERDECKT="2" STAPELTYP="VORRAT"><ANORDNUNG/></STAPEL>)", 0,
     L"[VORRATS_STAPEL]\n2 cards\n"},
    {"CoveredCardShowsNoAcceptLine",
     LR"(<STAPEL NAME="T" INIT_KARTEN_SICHTBAR="2" CAN_MOVE_STAPEL="0"><ANORDNUNG><WUENSCHE>
         <WUNSCH FARBE="PIK" WERT="DAME" POSITION="0"/></WUENSCHE></ANORDNUNG></STAPEL>)",
     0, L"[TABLEAU_STAPEL]\n2 cards\n[AF_PIK] [AW_DAME]\n[NICHT_VERSCHIEBBAR]"},
    {"FullPileTakesNothing", LR"(<STAPEL NAME="T" INIT_KARTEN_SICHTBAR="1"><ANORDNUNG MAX_CARDS="1"><WUENSCHE>
         <WUNSCH FARBE="KREUZ" WERT="ASS" POSITION="0"/></WUENSCHE></ANORDNUNG></STAPEL>)",
     0,
     L"[TABLEAU_STAPEL]\n1 card\nroom for 0\n[AF_KREUZ] [AW_ASS]\n[VERSCHIEBBAR]\n[AKZEPTIERT][AW_NICHTS]"},
    {"EmptyPileThatTakesNothingSaysSoWithoutIntro",
     LR"(<STAPEL NAME="T" ACCEPT_KARTEN_FARBE_LEER="ALLES" ACCEPT_KARTEN_WERT_LEER="NICHTS"><ANORDNUNG/></STAPEL>)",
     -1, L"[TABLEAU_STAPEL]\n0 cards\n[AW_NICHTS]\n"},
};

class Tooltips : public ::testing::TestWithParam<TooltipCase> {};

} // namespace

TEST_P(Tooltips, TextOfTheCardOrPile) {
    const TooltipCase& t = GetParam();
    resetRuleRandomStandIn();
    Kartenmanager e;
    auto language = tooltipTexts();
    e.setLanguage(language.get());
    Ostrel::XMLNode doc;
    ASSERT_TRUE(
        doc.load(std::wstring(L"<SPIEL ANZAHL_KARTEN=\"52\">") + t.pile +
                     L"<STAPEL NAME=\"REST\" INIT_KARTEN_VERDECKT=\"49\"><ANORDNUNG/></STAPEL></SPIEL>",
                 1));
    e.loadGameDefinition(doc);
    e.startGame(L"7", true, {}, {}, 0.0f);
    settle(e);
    Kartenstapel* pile = e.findPile(L"T");
    ASSERT_NE(pile, nullptr);
    std::wstring text;
    if (t.card < 0) {
        bool hasRoom = false;
        pile->getTooltipText(text, true, true, hasRoom);
    } else {
        ASSERT_LT(size_t(t.card), pile->getCards().size());
        Karte* card = pile->getCards()[size_t(t.card)];
        card->getTooltipText(text, true, true, true);
        EXPECT_FALSE(card->isDirty());
    }
    EXPECT_EQ(narrow(text), narrow(t.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, Tooltips, ::testing::ValuesIn(kTooltips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TooltipTexts, CodesWithoutTextGiveNothing) {
    auto language = tooltipTexts();
    EXPECT_EQ(pileTypeTextId(PILE_WILDCARD_JOKER), L"WILDCARD_JOKER_STAPEL");
    EXPECT_EQ(pileTypeTextId(PILE_TYPE_COUNT), L"");
    EXPECT_EQ(colourRuleText(language.get(), COLOUR_EXTRA), L""); // a star's colour
    EXPECT_EQ(colourRuleText(language.get(), 14), L"");
    EXPECT_EQ(valueRuleText(language.get(), VALUE_K_FIRST + 11), L"[AW_kDAME]");
    EXPECT_EQ(valueRuleText(language.get(), VALUE_CODE_COUNT), L"");
    EXPECT_EQ(valueRuleText(nullptr, VALUE_ASS), L"");
}
