// The assignment and target-drop games played as a player plays it: items dragged with the
// pointer through the GUI system onto areas, the OK button clicked, the end
// reported through the manager at once.

#include "MinigameHarness.h"

#include "minigames/MinispielRandom.h"
#include "minigames/MinispielZuordnen.h"
#include "minigames/MinispielZuordnen2.h"

#include <algorithm>

using namespace minitest;
using Solitaire::MinispielZuordnen;

namespace {

// A movable item window of 60 x 60 pixels.
std::wstring movableItem(const std::wstring& name) {
    // MOUSE_MOVE is what lets the pointer carry the window. The side of 60 pixels is the number
    // behind the overlap arithmetic in the tests below, so changing it here shifts their expected
    // results.
    return L"<WINDOW NAME=\"" + name +
           L"\"><WINDOW_PARAMS><GUIRECT><POS_TL/><SIZE X_OFF=\"60\" Y_OFF=\"60\"/></GUIRECT>"
           L"<OPTIONS MOUSE_MOVE=\"1\"/></WINDOW_PARAMS></WINDOW>";
}

// Main window; work area at (50, 50) 900 x 600; the area panel fills its
// top 400 pixels, the one tray lies below; OK, cancel, help; a timer bar.
std::wstring assignTemplates(const std::wstring& word = L"ZUORDNEN") {
    // The word is put in front of the window names, so the same layout serves both games: ZUORDNEN
    // by default, ZUORDNEN2 for the target drop.
    std::wstring t = window(word + L"_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false);
    t += window(word + L"_FENSTER_ARBEITS_FLAECHE", L"WINDOW", 50, 50, 900, 600);
    t += window(word + L"_FENSTER_ARBEIT", L"WINDOW", 0, 0, 900, 400);
    // The tray ends at 420 + 180 = 600, exactly the bottom of the work area, and leaves a gap of
    // 20 pixels below the panel. An item lying in the tray therefore overlaps no area.
    t += window(word + L"_FENSTER_ABLAGE", L"WINDOW", 0, 420, 900, 180);
    // The buttons start at y = 700, below the work area's end at 50 + 600 = 650. Items are kept
    // inside the work area, so none can come to lie over a button and catch its click.
    t += window(word + L"_OK", L"BUTTON", 600, 700, 100, 40);
    t += window(word + L"_CANCEL", L"BUTTON", 900, 700, 100, 40);
    t += window(word + L"_HILFE", L"BUTTON", 780, 700, 100, 40);
    // The 10 x 10 pixels are only a template size. Each area brings its own GUIRECT, and the tests
    // expect that rectangle to win.
    t += window(L"ZU_FELD", L"WINDOW", 0, 0, 10, 10);
    t += movableItem(L"ZU_TEIL");
    t += timerBar(L"TIMER_BAR", 300, 20);
    return t;
}

// An area at a pixel rectangle of the panel.
std::wstring area(const std::wstring& name, float x, float y, float w, float h, const std::wstring& extra = L"") {
    // The rectangle counts from the panel's corner, not from the screen. With the panel at (50,
    // 50), an area at x = 20 shows at x = 70, which is why tests read getRect instead of using
    // these numbers. The extra text lands inside the opening tag and must be complete attributes.
    return L"<GEBIET NAME=\"" + name + L"\" GUI=\"ZU_FELD\" " + extra + L"><GUIRECT><POS_TL X_OFF=\"" +
           std::to_wstring(x) + L"\" Y_OFF=\"" + std::to_wstring(y) + L"\"/><SIZE X_OFF=\"" + std::to_wstring(w) +
           L"\" Y_OFF=\"" + std::to_wstring(h) + L"\"/></GUIRECT></GEBIET>";
}

// The targets are the element's text, each name between pipes and quotes, several separated by a
// space. The extra text becomes attributes, such as WERT for the sums.
std::wstring item(const std::wstring& targets, const std::wstring& extra = L"") {
    return L"<GEGENSTAND GUI=\"ZU_TEIL\" " + extra + L">" + targets + L"</GEGENSTAND>";
}

// The solving time of 120 seconds is the base of the reported fraction: an end after 30 seconds
// gives 90 / 120 = 0.75.
std::wstring game(const std::wstring& body, const std::wstring& attributes = L"") {
    return L"<MINIGAMES><MINISPIEL TYPE=\"ZUORDNEN\" NAME=\"MINIGAME_1\" LSG_TIME=\"120\" TIMER=\"2\" "
           L"HILFE_ID=\"MG_HELP\" " +
           attributes + L">" + body + L"</MINISPIEL></MINIGAMES>";
}

// Areas A, B, C side by side; items: two for A, one for C.
std::wstring threeAreas() {
    // Between neighbours lie 80 pixels, more than an item's 60, so no item can touch two of these
    // areas at once. They end at y = 220 and leave the lower part of the panel free for a further
    // area.
    return area(L"A", 20, 20, 200, 200) + area(L"B", 300, 20, 200, 200) + area(L"C", 580, 20, 200, 200);
}

// Counts how often each of the manager's three signals fires. Tests compare the totals or set a
// counter back to 0 before the part they look at.
struct Signals : sigslot::has_slots {
    int steps = 0, moves = 0, wrong = 0;
    void step(Solitaire::Minispiel&) { ++steps; }
    void move(Solitaire::Minispiel&) { ++moves; }
    void wrongOne(Solitaire::Minispiel&) { ++wrong; }
};

class Assignment : public MinigameTest {
protected:
    void SetUp() override {
        MinigameTest::SetUp();
        // Seeded before a test loads its game, so what the games draw from this generator is the
        // same in each run.
        Solitaire::seedMinispielRandom(7);
        manager().correctStep.connect(&m_signals, &Signals::step);
        manager().moveMade.connect(&m_signals, &Signals::move);
        manager().wrongAnswer.connect(&m_signals, &Signals::wrongOne);
    }
    void TearDown() override {
        // The signals are let go before the base teardown, mirroring SetUp, which connects them
        // after the base setup. The counters are a member of the fixture and must not be called
        // once it is gone.
        manager().correctStep.disconnect(&m_signals);
        manager().moveMade.disconnect(&m_signals);
        manager().wrongAnswer.disconnect(&m_signals);
        MinigameTest::TearDown();
    }

    // Loads the definitions, starts MINIGAME_1 and clicks the help screen away, so a test begins
    // with the game ready for the pointer. ASSERT macros cannot be used in a function that returns
    // a value, so failures are recorded with EXPECT and a missing game gives null, which each
    // caller has to check.
    MinispielZuordnen* play(const std::wstring& definitions) {
        loadGames(assignTemplates(), definitions);
        auto* g = dynamic_cast<MinispielZuordnen*>(manager().findByName(L"MINIGAME_1"));
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        EXPECT_TRUE(start(L"MINIGAME_1"));
        // The help screen comes up with the start and would stand between the pointer and the
        // game. Its OK button closes it, and the settling lets that finish before the check.
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        EXPECT_FALSE(manager().isHelpShown());
        return g;
    }

    // Drags a window by its middle so that its middle lands on the point;
    // the player grabs the item on top, so it comes to the front first.
    void drag(Ostrel::GUIWindow& w, float x, float y) {
        // Without this an item lying on top at the same spot would receive the press instead of
        // the wanted one.
        w.bringToFront();
        const FRECT r = w.getRect();
        const float cx = (r.left + r.right) * 0.5f, cy = (r.top + r.bottom) * 0.5f;
        // The pointer first arrives with the button up and only then presses, the order real input
        // has.
        Ostrel::MouseState m = mouseAt(cx, cy, false);
        gui().onMouseMove(m, Ostrel::OstrelAchse(0));
        m = mouseAt(cx, cy, true);
        gui().onMouseDown(m, Ostrel::MOUSE_LEFT);
        // Four moves with the button held, at a quarter, half, three quarters and the whole way.
        // From x = 100 to x = 300 the pointer passes 150, 200, 250 and 300, so the item is carried
        // along rather than jumping in one move.
        for (int s = 1; s <= 4; ++s) {
            const float t = float(s) / 4.0f;
            m = mouseAt(cx + (x - cx) * t, cy + (y - cy) * t, true);
            gui().onMouseMove(m, Ostrel::OstrelAchse(0));
        }
        m = mouseAt(x, y, false);
        gui().onMouseUp(m, Ostrel::MOUSE_LEFT);
        // Brings the layouts up to date after the drop, so that the rectangles the callers read
        // next belong to the new place.
        gui().updateAllLayouts();
    }
    // Drops the item on the middle of the named area, shifted by dx and dy. The ASSERT leaves only
    // this helper when the area is unknown; the test goes on and fails at its own checks.
    void dragOnto(MinispielZuordnen& g, size_t itemIndex, const std::wstring& areaName, float dx = 0, float dy = 0) {
        MinispielZuordnen::Gebiet* a = g.findGebiet(areaName);
        ASSERT_NE(a, nullptr);
        const FRECT r = a->m_gui->getRect();
        drag(*g.getGegenstaende()[itemIndex]->m_gui, (r.left + r.right) * 0.5f + dx, (r.top + r.bottom) * 0.5f + dy);
    }
    // Looks the button up by the name of the first game, so this helper is of use only there: the
    // target drop has no OK button.
    void pressOk(MinispielZuordnen& g) {
        Ostrel::GUIWindow* ok = g.getWindow()->findChild(L"ZUORDNEN_OK");
        ASSERT_NE(ok, nullptr);
        click(*ok);
    }

    Signals m_signals;
};

} // namespace

TEST_F(Assignment, ItemsStartInsideTheirTrayAndARightOkReportsAtOnce) {
    MinispielZuordnen* g = play(game(threeAreas() + item(L"\"|A|\"") + item(L"\"|A|\"") + item(L"\"|C|\"")));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->getGegenstaende().size(), 3u);
    // Only the item's top left corner is held against the tray, with the top allowed down to the
    // tray's lower edge. Lying in the tray means belonging to no area, hence the null m_gebiet.
    const FRECT tray = g->getAblagen()[0]->getRect();
    for (auto* it : g->getGegenstaende()) {
        const FRECT r = it->m_gui->getRect();
        EXPECT_GE(r.left, tray.left);
        EXPECT_GE(r.top, tray.top);
        EXPECT_LE(r.top, tray.bottom);
        EXPECT_EQ(it->m_gebiet, nullptr);
    }
    // Thirty seconds of the 120 go by, which fixes the fraction expected at the end at 0.75.
    frames(30, 1.0);
    // Shifts of -40 and 40 put the middles of the two items 80 pixels apart. At 60 pixels width
    // that leaves 20 between them, so neither has to make way for the other.
    dragOnto(*g, 0, L"A", -40);
    dragOnto(*g, 1, L"A", 40);
    dragOnto(*g, 2, L"B"); // a wrong place first
    // All three drops hit some area, so correctStep fires three times, the wrong place included.
    // Despite its name it says nothing about the place being right; that is what moveMade tells
    // here.
    EXPECT_EQ(m_signals.steps, 3);
    EXPECT_EQ(m_signals.moves, 2) << "moveMade only for a target area";
    dragOnto(*g, 2, L"C");
    EXPECT_EQ(g->getGegenstaende()[2]->m_gebiet, g->findGebiet(L"C"));
    EXPECT_EQ(m_signals.moves, 3);
    // Every item lies right by now, yet nothing has ended: in this game only the OK button has the
    // places checked.
    EXPECT_TRUE(m_events.finishes.empty());
    pressOk(*g);
    ASSERT_EQ(m_events.finishes.size(), 1u) << "no finish delay";
    EXPECT_NEAR(m_events.finishes[0].fraction, 0.75f, 1e-4);
    EXPECT_FALSE(m_events.finishes[0].skipped);
    EXPECT_TRUE(g->isFinished(true));
    // The end is reported within the click, but the manager is asked for its active game only
    // after one more frame.
    frame(0.1);
    EXPECT_EQ(manager().getActiveGame(), nullptr);
}

TEST_F(Assignment, AWrongOkFlashesTheWrongItemsAndAreasAndLeavesEverythingInPlace) {
    MinispielZuordnen* g = play(game(threeAreas() + item(L"\"|A|\"") + item(L"\"|C|\"")));
    ASSERT_NE(g, nullptr);
    // The first item is right and must stay quiet. The second belongs on C and goes to B, so one
    // press of OK shows both outcomes side by side.
    dragOnto(*g, 0, L"A");
    dragOnto(*g, 1, L"B");
    const FRECT before = g->getGegenstaende()[1]->m_gui->getRect();
    pressOk(*g);
    EXPECT_EQ(m_signals.wrong, 1);
    EXPECT_TRUE(m_events.finishes.empty());
    EXPECT_FALSE(g->isFinished(false));
    // A blink time of 0 means no warning, 2.0 is a fresh one in seconds. Area A holds the right
    // item and stays at 0, while B flashes because no item names it as a target.
    EXPECT_EQ(g->getGegenstaende()[0]->m_blinkZeit, 0.0f);
    EXPECT_EQ(g->getGegenstaende()[1]->m_blinkZeit, 2.0f);
    EXPECT_EQ(g->findGebiet(L"A")->m_blinkZeit, 0.0f);
    EXPECT_EQ(g->findGebiet(L"B")->m_blinkZeit, 2.0f) << "nobody's target holds an item";
    EXPECT_EQ(g->getGegenstaende()[1]->m_gebiet, g->findGebiet(L"B")) << "nothing is reset";
    EXPECT_EQ(g->getGegenstaende()[1]->m_gui->getRect().left, before.left);
    // 21 steps of 0.1 seconds make 2.1, just past the 2 seconds of blinking. The time may end
    // slightly below zero, so the check allows that instead of asking for exactly 0.
    frames(21, 0.1);
    EXPECT_LE(g->getGegenstaende()[1]->m_blinkZeit, 0.0f);
    // Put right, the next OK wins.
    dragOnto(*g, 1, L"C");
    pressOk(*g);
    EXPECT_EQ(m_events.finishes.size(), 1u);
}

TEST_F(Assignment, TimeRunningOutEndsNothingAndTheGameStaysPlayable) {
    MinispielZuordnen* g = play(game(threeAreas() + item(L"\"|A|\"")));
    ASSERT_NE(g, nullptr);
    // 125 seconds against a solving time of 120. The time left has to stop at exactly 0 and not
    // run below it.
    frames(125, 1.0);
    settle();
    EXPECT_EQ(g->getTimeLeft(), 0.0);
    EXPECT_TRUE(manager().getSkipButton2()->getOptions().m_visible);
    EXPECT_TRUE(m_events.finishes.empty());
    dragOnto(*g, 0, L"A");
    pressOk(*g);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    // A late solution still counts as an end, but with no time left the fraction is 0.
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}

TEST_F(Assignment, DropChoosesTheAreaOverlappedMost) {
    // Two areas side by side that touch at x = 220 of the panel.
    MinispielZuordnen* g =
        play(game(area(L"L", 20, 20, 200, 200) + area(L"R", 220, 20, 200, 200) + item(L"\"|L|\"")));
    ASSERT_NE(g, nullptr);
    Ostrel::GUIWindow& w = *g->getGegenstaende()[0]->m_gui;
    // Works in screen pixels. With items of 60 pixels, a middle 20 left of the shared edge puts 50
    // pixels of width on L and 10 on R; a middle on the edge gives 30 to each, and the area listed
    // later wins the tie.
    const FRECT l = g->findGebiet(L"L")->m_gui->getRect();
    struct Case {
        const char* what;
        float x, y; // the item's middle
        // Null stands for no area. In the third case the item's top lies exactly on the area's
        // bottom edge, a shared surface of 0, and this touch still counts as a hit.
        const wchar_t* expected;
        int signals;
    } cases[] = {
        {"mostly on the left", l.right - 20, l.top + 100, L"L", 1},
        {"equal overlap: the later area", l.right, l.top + 100, L"R", 1},
        {"only touching the left area's bottom edge", l.left + 100, l.bottom + 30, L"L", 1},
        {"over no area", l.left + 100, l.bottom + 150, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One game serves all cases and the item is dragged on from where the last case left it,
        // so only the counter starts anew.
        m_signals.steps = 0;
        drag(w, c.x, c.y);
        MinispielZuordnen::Gebiet* expected = c.expected ? g->findGebiet(c.expected) : nullptr;
        EXPECT_EQ(g->getGegenstaende()[0]->m_gebiet, expected);
        EXPECT_EQ(m_signals.steps, c.signals);
    }
}

// Items dropped one after another on the same spot of a basket do not pile
// up: each moves beside those lying there, stays on the basket, and each can
// be taken again where it is seen.
TEST_F(Assignment, ItemsDroppedOnOneSpotLieSideBySideAndEachCanBeTakenAgain) {
    MinispielZuordnen* g = play(game(threeAreas() + item(L"\"|A|\"") + item(L"\"|A|\"") + item(L"\"|A|\"")));
    ASSERT_NE(g, nullptr);
    MinispielZuordnen::Gebiet* a = g->findGebiet(L"A");
    ASSERT_NE(a, nullptr);
    const FRECT basket = a->m_gui->getRect();
    // The three drops all aim at the middle of the basket, so any distance between the items comes
    // from the game and not from the pointer.
    const float x = (basket.left + basket.right) * 0.5f, y = (basket.top + basket.bottom) * 0.5f;
    for (size_t i = 0; i < 3; ++i)
        drag(*g->getGegenstaende()[i]->m_gui, x, y);
    // Gives the shared surface in square pixels, 0 when the rectangles are apart or only touch.
    // Both sides have to be tested, because for rectangles apart in both directions the product of
    // two negative numbers would look like an overlap.
    auto overlap = [](const FRECT& p, const FRECT& q) {
        const float w = std::min(p.right, q.right) - std::max(p.left, q.left);
        const float h = std::min(p.bottom, q.bottom) - std::max(p.top, q.top);
        return w > 0.0f && h > 0.0f ? w * h : 0.0f;
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* it = g->getGegenstaende()[i];
        EXPECT_EQ(it->m_gebiet, a) << "still in the basket it was dropped in";
        // Looks only at items dropped earlier, so each pair is compared once. The limit is 1200
        // square pixels, a third of an item: two items shifted sideways by 40 pixels share 20 x 60
        // = 1200 and just pass.
        for (size_t k = 0; k < i; ++k)
            EXPECT_LE(overlap(it->m_gui->getRect(), g->getGegenstaende()[k]->m_gui->getRect()), 60.0f * 60.0f / 3.0f);
    }
    // Each is taken where it is seen (the last dropped lies on top) and moves.
    for (size_t i = 3; i-- > 0;) {
        SCOPED_TRACE(i);
        // Goes from the last dropped to the first, so the upper items have been moved away before
        // the lower ones are tried.
        Ostrel::GUIWindow& w = *g->getGegenstaende()[i]->m_gui;
        const FRECT before = w.getRect();
        // A point of it no item dropped later covers.
        D3DXVECTOR2 p((before.left + before.right) * 0.5f, (before.top + before.bottom) * 0.5f);
        // Tries the four corners, 5 pixels inside, and then the middle. The last free candidate
        // wins, so the middle is used whenever it is free. The list holds a copy of p made before
        // the loop, so changing p inside does not change the final candidate. If all five are
        // covered, p stays the middle.
        for (const D3DXVECTOR2& c : {D3DXVECTOR2(before.left + 5, before.top + 5), D3DXVECTOR2(before.right - 5, before.top + 5),
                                     D3DXVECTOR2(before.left + 5, before.bottom - 5),
                                     D3DXVECTOR2(before.right - 5, before.bottom - 5), p}) {
            bool covered = false;
            // Only later items can lie on top of this one. Their rectangles are read anew because
            // they have already been dragged elsewhere.
            for (size_t k = i + 1; k < 3; ++k) {
                const FRECT r = g->getGegenstaende()[k]->m_gui->getRect();
                covered = covered || (c.x >= r.left && c.x <= r.right && c.y >= r.top && c.y <= r.bottom);
            }
            if (!covered)
                p = c;
        }
        // The pointer is driven by hand instead of through drag, which would bring the item to the
        // front and hide the very thing tested: that a press where the item is seen takes that
        // item.
        Ostrel::MouseState m = mouseAt(p.x, p.y, false);
        gui().onMouseMove(m, Ostrel::OstrelAchse(0));
        m = mouseAt(p.x, p.y, true);
        gui().onMouseDown(m, Ostrel::MOUSE_LEFT);
        m = mouseAt(p.x, p.y + 150.0f, true);
        gui().onMouseMove(m, Ostrel::OstrelAchse(0));
        m = mouseAt(p.x, p.y + 150.0f, false);
        gui().onMouseUp(m, Ostrel::MOUSE_LEFT);
        gui().updateAllLayouts();
        // The pointer goes down by 150 pixels; more than 100 of them must show in the item's own
        // position, which proves that this window followed and not another one.
        EXPECT_GT(w.getRect().top, before.top + 100.0f) << "taken out of the basket";
    }
}

TEST_F(Assignment, ItemsAreKeptInsideTheWorkArea) {
    MinispielZuordnen* g = play(game(threeAreas() + item(L"\"|A|\"")));
    ASSERT_NE(g, nullptr);
    Ostrel::GUIWindow& w = *g->getGegenstaende()[0]->m_gui;
    const FRECT work = g->getArbeitsFlaeche()->getRect();
    // The pointer goes 200 pixels past the right edge, the item stops with its own edge on the
    // border. The second drag leaves through the top left corner and so checks two borders at
    // once.
    drag(w, work.right + 200, work.top + 100);
    EXPECT_FLOAT_EQ(w.getRect().right, work.right);
    drag(w, work.left - 300, work.top - 300);
    EXPECT_FLOAT_EQ(w.getRect().left, work.left);
    EXPECT_FLOAT_EQ(w.getRect().top, work.top);
}

// The check of OK with items put on areas directly: places, counts,
// coverage and group sums.
TEST_F(Assignment, OkChecksPlacesCountsCoverageAndSums) {
    struct Case {
        const char* what;
        std::wstring body;
        std::wstring attributes;
        std::vector<const wchar_t*> places; // per item: area name or null
        // Whether OK should accept. With place checks on, each item has to lie on one of its
        // targets and each area named as a target has to be used. Two items for A or B, both on A,
        // are each placed well but leave B empty, so OK refuses; with CHECK_PLACES at 0 the same
        // layout passes.
        bool right;
        std::vector<const wchar_t*> flashing; // areas with a warning frame
    } cases[] = {
        {"all on their targets", item(L"\"|A|\"") + item(L"\"|C|\""), L"", {L"A", L"C"}, true, {}},
        {"an item on no area: its target unused", item(L"\"|A|\"") + item(L"\"|C|\""), L"", {L"A", nullptr}, false, {}},
        {"no places checked, no sums: anything goes", item(L"\"|A|\""), L"CHECK_PLACES=\"0\"", {L"B"}, true, {}},
        {"two items for A or B both on A: B unused", item(L"\"|A|\" \"|B|\"") + item(L"\"|A|\" \"|B|\""), L"",
         {L"A", L"A"}, false, {}},
        {"the same without place checks", item(L"\"|A|\" \"|B|\"") + item(L"\"|A|\" \"|B|\""),
         L"CHECK_PLACES=\"0\"", {L"A", L"A"}, true, {}},
        {"an item on nobody's target", item(L"\"|A|\"") + item(L"\"|A|\""), L"", {L"A", L"B"}, false, {L"B"}},
        {"a target listed twice counts once", item(L"\"|A|\" \"|A|\""), L"", {L"A"}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case loads a game of the same name, so games and windows of the case before are
        // removed first. The recorded finishes are emptied too, or an accepted case would add to
        // the count of the next.
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        MinispielZuordnen* g = play(game(threeAreas() + c.body, c.attributes));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->getGegenstaende().size(), c.places.size());
        // Assigns the area without the pointer, so the result depends only on the check of OK and
        // not on overlap or moving aside.
        for (size_t i = 0; i < c.places.size(); ++i)
            g->getGegenstaende()[i]->setGebiet(c.places[i] ? g->findGebiet(c.places[i]) : nullptr);
        pressOk(*g);
        EXPECT_EQ(m_events.finishes.size(), c.right ? 1u : 0u);
        // Only the listed areas are looked at. An area that flashes without being listed does not
        // fail the case.
        for (const wchar_t* name : c.flashing)
            EXPECT_GT(g->findGebiet(name)->m_blinkZeit, 0.0f);
    }
}

TEST_F(Assignment, MinimumCountsAndGroupSums) {
    struct Case {
        const char* what;
        std::wstring body;
        std::wstring attributes;
        // One entry per item in the order of the body, and never more entries than items, since
        // the index goes straight into the game's list.
        std::vector<const wchar_t*> places;
        // Area M wants two items and has one, so OK refuses although that item lies right. In the
        // sums, 3 + 4 = 7 holds with a third item on A that has no WERT and adds nothing; naming A
        // twice gives 3 + 3 + 4 = 10; and 3 + 5 = 8 misses 7, so both areas of the group flash.
        bool right;
        std::vector<const wchar_t*> flashing;
    } cases[] = {
        {"an area wanting two holds one", area(L"M", 20, 240, 100, 100, L"MIN_GEGENSTAND_ANZ=\"2\"") +
                                              item(L"\"|M|\"") + item(L"\"|C|\""),
         L"", {L"M", L"C"}, false, {L"M"}},
        {"3 + 4 on X and Y make 7",
         item(L"\"|A|\"", L"WERT=\"3\"") + item(L"\"|B|\"", L"WERT=\"4\"") + item(L"\"|A|\"") +
             L"<SUMME_VON SUMME=\"7\">\"|A|\" \"|B|\"</SUMME_VON>",
         L"", {L"A", L"B", L"A"}, true, {}},
        {"a group naming A twice counts A twice",
         item(L"\"|A|\"", L"WERT=\"3\"") + item(L"\"|B|\"", L"WERT=\"4\"") +
             L"<SUMME_VON SUMME=\"10\">\"|A|\" \"|A|\" \"|B|\"</SUMME_VON>",
         L"", {L"A", L"B"}, true, {}},
        {"a wrong sum flashes its group even without place checks",
         item(L"\"|A|\"", L"WERT=\"3\"") + item(L"\"|B|\"", L"WERT=\"5\"") +
             L"<SUMME_VON SUMME=\"7\">\"|A|\" \"|B|\"</SUMME_VON>",
         L"CHECK_PLACES=\"0\"", {L"A", L"B"}, false, {L"A", L"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        MinispielZuordnen* g = play(game(threeAreas() + c.body, c.attributes));
        ASSERT_NE(g, nullptr);
        for (size_t i = 0; i < c.places.size(); ++i)
            g->getGegenstaende()[i]->setGebiet(c.places[i] ? g->findGebiet(c.places[i]) : nullptr);
        // OK judges places, minimum counts and sums in one press, and a single failing rule is
        // enough to keep the game from ending.
        pressOk(*g);
        EXPECT_EQ(m_events.finishes.size(), c.right ? 1u : 0u);
        for (const wchar_t* name : c.flashing)
            EXPECT_GT(g->findGebiet(name)->m_blinkZeit, 0.0f);
    }
}

TEST_F(Assignment, GridHoldsEveryArea) {
    // A given number above 0 fixes the columns; -1 and 0 leave them to the function. The rows are
    // then rounded up so that every area has a cell: 6 areas in 4 columns need 2 rows, 7 in 3
    // columns need 3. Even with no areas the grid is 1 x 1, never 0.
    struct Case {
        int areas, given, columns, rows;
    } cases[] = {
        {5, -1, 2, 3}, {7, -1, 3, 3}, // the seventh area gets a row of its own inside the panel
        {6, 4, 4, 2},  {6, 0, 2, 3},  // no columns: computed
        {1, -1, 1, 1}, {0, -1, 1, 1},
    };
    for (const Case& c : cases) {
        int32_t columns = 0, rows = 0;
        Solitaire::zuordnenGrid(c.areas, c.given, columns, rows);
        EXPECT_EQ(columns, c.columns) << c.areas << " areas, " << c.given;
        EXPECT_EQ(rows, c.rows) << c.areas << " areas, " << c.given;
    }
    // Seven areas on an automatic grid all lie inside the panel.
    std::wstring areas;
    // The areas bring no size of their own, only an offset of 5 pixels, which the grid uses as the
    // margin within a cell.
    for (int i = 1; i <= 7; ++i)
        areas += area(L"G" + std::to_wstring(i), 5, 5, 0, 0);
    MinispielZuordnen* g = play(game(areas + item(L"\"|G1|\""), L"ANORDNUNG=\"\""));
    ASSERT_NE(g, nullptr);
    const FRECT panel = g->getArbeit()->getRect();
    for (auto* a : g->getGebiete()) {
        const FRECT r = a->m_gui->getRect();
        EXPECT_GE(r.top, panel.top);
        EXPECT_LE(r.bottom, panel.bottom + 0.5f) << "area " << std::string(a->getName().begin(), a->getName().end());
        // Seven areas get 3 columns, so a cell is 900 / 3 = 300 pixels wide. A margin of 5 on both
        // sides leaves 290.
        EXPECT_NEAR(r.right - r.left, 300.0f - 10.0f, 0.5f) << "a third of the panel less the margins";
    }
}

TEST_F(Assignment, WithoutATrayNothingIsBuiltAndSkipStillEnds) {
    // Only the main window has a template; work area, panel and tray are missing. The game object
    // must still exist and be found by its name, just without a window.
    loadGames(window(L"ZUORDNEN_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false),
              game(threeAreas() + item(L"\"|A|\"")));
    Solitaire::Minispiel* g = manager().findByName(L"MINIGAME_1");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getWindow(), nullptr);
    // The game was never started here, and skipping has to report its end all the same.
    g->skip();
    EXPECT_EQ(m_events.finishes.size(), 1u);
}

// --- target drop ---------------------------------------------------------------

namespace {

// An item of the target drop: 60 x 60 pixels normally, 40 x 40 at the
// work area's top left when found.
std::wstring dropItem(const std::wstring& target) {
    // Without a target the attribute is left out altogether, which makes an item that belongs on
    // no area. The second rectangle is taken once the item is found.
    return L"<GEGENSTAND GUI=\"ZU_TEIL\" " + (target.empty() ? L"" : L"ZIEL_GEBIET=\"" + target + L"\"") +
           L"><GUIRECT><POS_TL/><SIZE X_OFF=\"60\" Y_OFF=\"60\"/></GUIRECT>"
           L"<GUIRECT_FOUND><POS_TL X_OFF=\"5\" Y_OFF=\"5\"/><SIZE X_OFF=\"40\" Y_OFF=\"40\"/></GUIRECT_FOUND></GEGENSTAND>";
}

// A target-drop area whose found look is 20 pixels wider.
std::wstring dropArea(const std::wstring& name, float x) {
    // Both looks share the same corner and only the width grows from 200 to 220. A found area A
    // then ends at x = 240, still clear of B at 300.
    const std::wstring px = std::to_wstring(x);
    return L"<GEBIET NAME=\"" + name + L"\" GUI=\"ZU_FELD\"><GUIRECT><POS_TL X_OFF=\"" + px +
           L"\" Y_OFF=\"20\"/><SIZE X_OFF=\"200\" Y_OFF=\"200\"/></GUIRECT><GUIRECT_FOUND><POS_TL X_OFF=\"" + px +
           L"\" Y_OFF=\"20\"/><SIZE X_OFF=\"220\" Y_OFF=\"200\"/></GUIRECT_FOUND></GEBIET>";
}

std::wstring dropGame(const std::wstring& body) {
    return L"<MINIGAMES><MINISPIEL TYPE=\"ZUORDNEN2\" NAME=\"MINIGAME_1\" LSG_TIME=\"120\" TIMER=\"2\" "
           L"HILFE_ID=\"MG_HELP\">" +
           body + L"</MINISPIEL></MINIGAMES>";
}

// Builds on Assignment for its pointer helpers and signal counters. The game of the target drop
// can be passed to dragOnto because it is a MinispielZuordnen as well.
class TargetDrop : public Assignment {
protected:
    Solitaire::MinispielZuordnen2* playDrop(const std::wstring& body) {
        // Areas A and B are in every game, so the bodies passed in need only the items.
        loadGames(assignTemplates(L"ZUORDNEN2"), dropGame(dropArea(L"A", 20) + dropArea(L"B", 300) + body));
        auto* g = dynamic_cast<Solitaire::MinispielZuordnen2*>(manager().findByName(L"MINIGAME_1"));
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        EXPECT_TRUE(start(L"MINIGAME_1"));
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        return g;
    }
};

} // namespace

TEST_F(TargetDrop, ADropOnTheTargetShowsTheFoundLooksAndTheGameEndsAfterTheDelay) {
    Solitaire::MinispielZuordnen2* g = playDrop(dropItem(L"A"));
    ASSERT_NE(g, nullptr);
    // The templates do contain a ZUORDNEN2_OK button, so its absence from the window comes from
    // the game and not from the layout.
    EXPECT_EQ(g->getWindow()->findChild(L"ZUORDNEN2_OK"), nullptr) << "no OK button";
    auto* it = g->getGegenstaende()[0];
    EXPECT_EQ(it->m_gui->getParent(), g->getAblagen()[0]);
    frames(30, 1.0);
    dragOnto(*g, 0, L"B");
    // Here moveMade counts the opposite of the first game: a drop that misses the target.
    // correctStep fires for this wrong area and again for the right one.
    EXPECT_EQ(m_signals.steps, 1);
    EXPECT_EQ(m_signals.moves, 1) << "a drop off the target counts as a move";
    EXPECT_EQ(it->m_gebiet, g->findGebiet(L"B"));
    EXPECT_FALSE(g->isFinished(false));
    // The width is measured before the right drop, because that drop switches the area to its
    // wider look.
    const float areaWidth = g->findGebiet(L"A")->m_gui->getRect().right - g->findGebiet(L"A")->m_gui->getRect().left;
    dragOnto(*g, 0, L"A");
    EXPECT_EQ(m_signals.steps, 2);
    EXPECT_EQ(m_signals.moves, 1);
    EXPECT_TRUE(g->isFinished(false));
    EXPECT_EQ(it->m_gui->getParent(), g->getArbeitsFlaeche()) << "moved into the work area";
    EXPECT_FALSE(it->m_gui->getOptions().m_enabled);
    const FRECT work = g->getArbeitsFlaeche()->getRect();
    EXPECT_FLOAT_EQ(it->m_gui->getRect().left, work.left + 5.0f);
    EXPECT_FLOAT_EQ(it->m_gui->getRect().right - it->m_gui->getRect().left, 40.0f);
    const FRECT a = g->findGebiet(L"A")->m_gui->getRect();
    EXPECT_FLOAT_EQ(a.right - a.left, areaWidth + 20.0f) << "the area's found look";
    // A press and a drop after solving change nothing.
    g->onGegenstandDropped(*it->m_gui, false);
    EXPECT_EQ(m_signals.steps, 2);
    EXPECT_TRUE(m_events.finishes.empty()) << "the finish delay runs first";
    // Three seconds are enough for the finish delay. The tolerance of 0.02 in the fraction stands
    // for 2.4 of the 120 seconds.
    frames(3, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_NEAR(m_events.finishes[0].fraction, 0.75f, 0.02f);
    EXPECT_FALSE(m_events.finishes[0].skipped);
}

TEST_F(TargetDrop, TheGameIsSolvedOnlyWhenEveryItemLiesOnItsTarget) {
    struct Case {
        const char* what;
        std::wstring items;
        std::vector<const wchar_t*> drops; // per item in order: area, or null for the tray
        bool solved;
    } cases[] = {
        {"two items, one target: both dropped", dropItem(L"A") + dropItem(L"A"), {L"A", L"A"}, true},
        {"two items, one target: one left", dropItem(L"A") + dropItem(L"A"), {L"A", nullptr}, false},
        {"one on the wrong area", dropItem(L"A") + dropItem(L"B"), {L"A", L"A"}, false},
        {"an item without target dropped off every area", dropItem(L"A") + dropItem(L""), {L"A", nullptr},
         true},
        {"an item without target dropped on an area", dropItem(L"") + dropItem(L"A"), {L"B", L"A"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        Solitaire::MinispielZuordnen2* g = playDrop(c.items);
        ASSERT_NE(g, nullptr);
        for (size_t i = 0; i < c.drops.size(); ++i) {
            if (c.drops[i]) {
                dragOnto(*g, i, c.drops[i]);
            } else {
                // Null means a drop off every area: the item's middle goes 50 pixels in from the
                // lower right corner, down in the tray, while the areas end far above it.
                const FRECT work = g->getArbeitsFlaeche()->getRect();
                drag(*g->getGegenstaende()[i]->m_gui, work.right - 50, work.bottom - 50);
            }
        }
        // Asks the game directly, so the finish delay need not run. An item without target is
        // right only when it lies on no area; on B it keeps the game unsolved even with the other
        // item at home.
        EXPECT_EQ(g->isFinished(false), c.solved);
    }
}

TEST_F(TargetDrop, TimeRunningOutEndsNothing) {
    Solitaire::MinispielZuordnen2* g = playDrop(dropItem(L"A"));
    ASSERT_NE(g, nullptr);
    frames(125, 1.0);
    EXPECT_EQ(g->getTimeLeft(), 0.0);
    EXPECT_TRUE(m_events.finishes.empty());
    // The item must still be accepted after the time is gone. The frames that follow let the
    // finish delay pass, and the end then reports a fraction of 0.
    dragOnto(*g, 0, L"A");
    frames(3, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}

TEST_F(TargetDrop, WithoutATrayTheResetPlacesNothing) {
    loadGames(window(L"ZUORDNEN2_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false) +
                  window(L"ZU_FELD", L"WINDOW", 0, 0, 10, 10) + movableItem(L"ZU_TEIL"),
              dropGame(dropArea(L"A", 20) + dropItem(L"A")));
    auto* g = dynamic_cast<Solitaire::MinispielZuordnen2*>(manager().findByName(L"MINIGAME_1"));
    ASSERT_NE(g, nullptr);
    // The item's window exists, since its template is given, but there is no tray to put it in.
    // The reset has to cope with that and leave the window without a parent.
    g->reset();
    EXPECT_EQ(g->getWindow(), nullptr);
    EXPECT_EQ(g->getGegenstaende()[0]->m_gui->getParent(), nullptr);
}
