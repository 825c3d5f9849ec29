// The manager and the base part every kind shares: reading the definitions,
// the kind table, starting by name, the clock, timer bars and their labels,
// the second skip button, the finish delay and the ends of a game.

#include "MinigameHarness.h"

#include "core/Logger.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "minigames/ClickInReihenfolge.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielRandom.h"

#include <set>

using namespace minitest;
using Solitaire::ClickInReihenfolge;
using Solitaire::Minispiel;

namespace {

// One item; a click on it solves the game.
std::wstring oneItemTemplates(const std::wstring& prefix, int bars = 1) {
    // The game's own window and the cover start on goal AUS, hidden; the item starts visible. Item
    // and cover share the rectangle at (100, 200) and the ending _1, which is the number
    // oneItemGame allows in its CAN_CLICK text. The three are siblings, so a prefix has to be put
    // on each name.
    std::wstring t = window(prefix + L"CLICKON_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false) +
                     window(prefix + L"CLICKON_CLICK_1", L"WINDOW", 100, 200, 80, 80) +
                     window(prefix + L"CLICKON_COVER_UP_1", L"WINDOW", 100, 200, 80, 80, L"", false);
    // Bars count from 1 in their names and stand 40 pixels apart: two bars lie at y = 20 and y =
    // 60, and with a height of 24 they do not overlap.
    for (int i = 0; i < bars; ++i)
        t += timerBar(prefix + L"TIMER_BAR_" + std::to_wstring(i + 1), 300, 20.0f + 40.0f * float(i));
    return t;
}

std::wstring oneItemGame(const std::wstring& name, const std::wstring& keys) {
    // keys is pasted in as raw attribute text, so it must be well-formed XML such as LSG_TIME="20"
    // and must not repeat NAME or TYPE. The single CAN_CLICK step allows item 1 alone, so one
    // click wins.
    return L"<MINISPIEL TYPE=\"CLICKON\" NAME=\"" + name + L"\" " + keys +
           L"><CAN_CLICK NR=\"0\">\"|1|\"</CAN_CLICK></MINISPIEL>";
}

// Adds to the shared fixture the short way through a one-item game; the tests that need the
// moments in between go through the steps themselves.
class Manager : public MinigameTest {
protected:
    // Starts the game, closes its help and clicks its one item.
    ClickInReihenfolge* startAndSolve(const std::wstring& name) {
        // The cast gives null both for an unknown name and for a game of another kind. The check
        // is an EXPECT with a plain return, because ASSERT macros cannot be used in a function
        // that returns a value; callers have to test the result.
        auto* game = dynamic_cast<ClickInReihenfolge*>(manager().findByName(name));
        EXPECT_NE(game, nullptr);
        if (!game)
            return nullptr;
        EXPECT_TRUE(start(name));
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        // Without templates a game has no click windows, so the index is guarded. The win is not
        // waited for: the game comes back solved but not yet reported, and the caller steps the
        // frames of the finish delay.
        if (!game->getClickWindows().empty())
            click(*game->getClickWindows()[0]);
        return game;
    }
};

// Keeps the values of activeChanged in the order they were sent, so a test can compare the whole
// history and not just the last state.
struct ActiveLog : sigslot::has_slots {
    std::vector<bool> states;
    void changed(const bool& running) { states.push_back(running); }
};

} // namespace

TEST_F(Manager, EveryKindIsInTheTableAndKindsNotBuiltAreLoggedAndSkipped) {
    // The count is checked twice: once as the table reports it and once as the size of a set of
    // the type names. A doubled name would leave the set smaller than 20 while the count still
    // matched.
    size_t count = 0;
    const Solitaire::MinispielKind* kinds = Solitaire::minispielKinds(&count);
    EXPECT_EQ(count, 20u);
    std::set<std::wstring> types;
    for (size_t i = 0; i < count; ++i)
        types.insert(kinds[i].type);
    EXPECT_EQ(types.size(), 20u);
    // The word used for this kind's windows differs from its TYPE, so the two must not be taken
    // for each other when templates are named.
    EXPECT_STREQ(Solitaire::findMinispielKind(L"RICHTIGER_PFAD")->windowWord, L"RICHTIGER_WEG");
    EXPECT_EQ(Solitaire::findMinispielKind(L"clickon"), nullptr) << "kinds are matched exactly";

    // The capture has to stand before the load, since the messages about skipped entries are
    // written while the definitions are read.
    Ostrel::LogCapture log;
    // Of the three entries one has an unknown TYPE, one has none and one is good. Only C may
    // remain, which shows that a bad entry is passed over without stopping the entries after it.
    loadGames(L"", L"<R><MINISPIEL TYPE=\"NO_SUCH_KIND\" NAME=\"A\"/><MINISPIEL NAME=\"B\"/>"
                    L"<MINISPIEL TYPE=\"CLICKON\" NAME=\"C\"/></R>");
    ASSERT_EQ(manager().getGames().size(), 1u);
    EXPECT_EQ(manager().getGames()[0]->getName(), L"C");
    EXPECT_TRUE(log.contains(L"\"NO_SUCH_KIND\"")) << log.text().size();
    EXPECT_TRUE(log.contains(L"\"B\" has no TYPE"));
    // A kind of the table without its class yet is skipped the same way.
    for (size_t i = 0; i < count; ++i) {
        // Kinds with a make function are passed over here. When the whole table has one, this loop
        // checks nothing and still passes.
        if (kinds[i].make)
            continue;
        Ostrel::XMLNode entry = testsupport::parse(std::wstring(L"<MINISPIEL TYPE=\"") + kinds[i].type + L"\"/>");
        // Cleared for each kind, so the message looked for below must come from this entry and not
        // from an earlier round.
        log.clear();
        EXPECT_EQ(manager().createMinispiel(entry), nullptr);
        EXPECT_TRUE(log.contains(L"cannot play yet"));
    }
}

TEST_F(Manager, CommonKeysAndTheirDefaults) {
    // X has no optional keys and shows the defaults, Y sets them all, and Z has neither a name nor
    // a readable time. No templates are given, so reading the keys does not depend on windows
    // being found.
    loadGames(L"", L"<R><MINISPIEL TYPE=\"CLICKON\" NAME=\"X\"/>"
                   L"<MINISPIEL TYPE=\"CLICKON\" NAME=\"Y\" HILFE_ID=\"H\" PRÄFIX=\"P_\" LSG_TIME=\"45.5\" "
                   L"TIMER=\"0.25\"/><MINISPIEL TYPE=\"CLICKON\" LSG_TIME=\"abc\"/></R>");
    ASSERT_EQ(manager().getGames().size(), 3u);
    const Minispiel& x = *manager().getGames()[0];
    const Minispiel& y = *manager().getGames()[1];
    const Minispiel& z = *manager().getGames()[2];
    EXPECT_EQ(x.getSolutionTime(), 180.0);
    // The time left is already full after loading, before the game has been started once.
    EXPECT_EQ(x.getTimeLeft(), 180.0);
    EXPECT_EQ(x.getFinishDelayTime(), 1.0f);
    EXPECT_EQ(x.getPrefix(), L"");
    EXPECT_EQ(y.getSolutionTime(), 45.5);
    // 0.25 and 45.5 have exact binary forms, so plain equality is enough here; a value like 0.1
    // would need a tolerance between float and double.
    EXPECT_EQ(y.getFinishDelay(), 0.25f);
    EXPECT_EQ(y.getHelpId(), L"H");
    EXPECT_EQ(y.getPrefix(), L"P_");
    EXPECT_EQ(z.getSolutionTime(), 0.0) << "an unreadable number reads as 0";
    EXPECT_EQ(z.getName(), std::to_wstring(z.getId())) << "without NAME the id names it";
}

TEST_F(Manager, SkipOffsetsReadOneNumberOrAFraction) {
    // One row is the attributes of the root and the values expected from them. Two numbers are
    // read as a fraction: "1 4" gives 0.25 and "-6 2" gives -3. With a zero below the line, as in
    // "5 0", the first number stands, and an empty text gives 0.
    struct Case {
        const wchar_t* attributes;
        float relX, relY, offX, offY;
        // True is also the default: the first and third rows leave USE_SKIP_BAR_REL out and still
        // expect true.
        bool barRelative;
    } cases[] = {
        {L"SKIP_OFF_REL_X=\"1 4\" SKIP_OFF_REL_Y=\"3\"", 0.25f, 3.0f, 0, 0, true},
        {L"SKIP_OFF_REL_X=\"\" SKIP_OFF_OFF_X=\"12\" SKIP_OFF_OFF_Y=\"-6 2\" USE_SKIP_BAR_REL=\"0\"", 0, 0, 12, -3,
         false},
        {L"SKIP_OFF_REL_X=\"5 0\"", 5.0f, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        // The manager is one shared instance, so it is emptied before each row's root is loaded.
        manager().clear();
        Ostrel::XMLNode root = testsupport::parse(std::wstring(L"<R ") + c.attributes + L"/>");
        manager().load(root);
        EXPECT_EQ(manager().getSkipOffsetRelative().x, c.relX);
        EXPECT_EQ(manager().getSkipOffsetRelative().y, c.relY);
        EXPECT_EQ(manager().getSkipOffsetPixels().x, c.offX);
        EXPECT_EQ(manager().getSkipOffsetPixels().y, c.offY);
        EXPECT_EQ(manager().getSkipBarRelative(), c.barRelative);
    }
}

TEST_F(Manager, FilesOutsideTheDataAreNotRead) {
    Ostrel::LogCapture log;
    // Four ways out of the data folder: climbing up, a path from the root, a drive letter, and a
    // path that begins with data but climbs above it again. The last shows that looking at the
    // beginning alone is not enough. ANIMATIONEN has no FILE and must do no harm.
    Ostrel::XMLNode root = testsupport::parse(
        L"<R><GUI FILE=\"..\\..\\etc\\passwd\"/><TEXTE FILE=\"/etc/passwd\"/><FONTS FILE=\"C:\\x.fnt\"/>"
        L"<TEXTURES FILE=\"data\\..\\..\\x.tex\"/><ANIMATIONEN/></R>");
    manager().load(root);
    // The spellings must match the XML above exactly, because the log is searched for the path in
    // quotes as it was written.
    for (const wchar_t* file : {L"..\\..\\etc\\passwd", L"/etc/passwd", L"C:\\x.fnt", L"data\\..\\..\\x.tex"})
        EXPECT_TRUE(log.contains(std::wstring(L"\"") + file + L"\" outside the game's data"))
            << std::string(file, file + wcslen(file));
}

TEST_F(Manager, TimerBarsFollowTheClockAndShowWholeSeconds) {
    // Two bar templates with the same prefix and 20 seconds to solve, so both bars must be found
    // and must run alike.
    loadGames(oneItemTemplates(L"", 2), L"<R>" + oneItemGame(L"G", L"LSG_TIME=\"20\"") + L"</R>");
    Minispiel* game = manager().findByName(L"G");
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->getTimerBars().size(), 2u) << "two matching templates give two bars";
    ASSERT_TRUE(start(L"G"));
    for (Ostrel::GUIProgressBar* bar : game->getTimerBars())
        EXPECT_EQ(bar->getMaxValue(), 20.0f);
    // Five seconds pass for the manager with the help still open. If the clock ran, 15 seconds
    // would be left.
    frames(5, 1.0);
    EXPECT_EQ(game->getTimeLeft(), 20.0) << "the clock stands while the help is open";
    clickWindow(L"MINISPIEL_H_OKButton");
    // 7 x 1.0 s and 0.1 s leave 12.9 of 20. The label then has to read 12: the seconds are cut
    // off, not rounded to 13. The odd tenth is there to tell the two apart.
    frames(7, 1.0);
    frame(0.1);
    EXPECT_NEAR(game->getTimeLeft(), 12.9, 1e-6);
    for (Ostrel::GUIProgressBar* bar : game->getTimerBars()) {
        EXPECT_NEAR(bar->getValue(), 12.9f, 1e-5f);
        ASSERT_NE(bar->getLabel(), nullptr);
        EXPECT_EQ(bar->getLabel()->getText(), L"12 s");
    }
}

TEST_F(Manager, AtTimeOutTheSecondSkipButtonTakesTheBarsPlace) {
    // Both settings run through the same steps; they differ in where the button is placed and in
    // whether the bar gives way to it.
    for (bool barRelative : {true, false}) {
        SCOPED_TRACE(barRelative);
        manager().clear();
        gui().clear();
        // The offsets are 10 pixels across and "1 2", half of the relative unit, down. The checks
        // below look for just these two numbers on top of the bar's own position.
        loadGames(oneItemTemplates(L""), std::wstring(L"<R SKIP_OFF_OFF_X=\"10\" SKIP_OFF_REL_Y=\"1 2\" "
                                                      L"USE_SKIP_BAR_REL=\"") +
                                             (barRelative ? L"1" : L"0") + L"\">" +
                                             oneItemGame(L"G", L"LSG_TIME=\"5\"") + L"</R>");
        Minispiel* game = manager().findByName(L"G");
        ASSERT_TRUE(start(L"G"));
        Ostrel::GUIButton* skip = manager().getSkipButton2();
        ASSERT_NE(skip, nullptr);
        Ostrel::GUIProgressBar* bar = game->getTimerBars().at(0);
        if (barRelative) {
            EXPECT_EQ(skip->getGUIRect().getPosParams().m_off.x, bar->getGUIRect().getPosParams().m_off.x + 10.0f);
            EXPECT_EQ(skip->getGUIRect().getPosParams().m_rel.y, bar->getGUIRect().getPosParams().m_rel.y + 0.5f);
        }
        clickWindow(L"MINISPIEL_H_OKButton");
        // Four of the five seconds are gone: the bar still shows, and the button is hidden and
        // hangs in no window at all.
        frames(4, 1.0);
        EXPECT_TRUE(bar->getOptions().m_visible);
        EXPECT_FALSE(skip->getOptions().m_visible);
        EXPECT_EQ(skip->getParent(), nullptr);
        // Six seconds in all against a limit of five, so the time left must stop at 0 and not go
        // below it.
        frames(2, 1.0);
        EXPECT_EQ(game->getTimeLeft(), 0.0);
        EXPECT_TRUE(skip->getOptions().m_visible);
        // At time-out the button is hung into the bar's own parent, so the two share one frame of
        // reference. The bar is hidden only when the button is placed relative to it; otherwise
        // both stay visible.
        EXPECT_EQ(skip->getParent(), bar->getParent());
        EXPECT_EQ(bar->getOptions().m_visible, !barRelative);
    }
}

TEST_F(Manager, FinishDelayAndTheEndsOfAGame) {
    struct Case {
        const char* what;
        const wchar_t* keys;
        double playFor;           // seconds of play before the winning click
        int framesAfter;          // frames of 0.5 s after it
        size_t reportedAfterFrame; // the frame (1-based) in which it reports; 0: in the click's own update
        float fraction;
    } cases[] = {
        {"30 of 120 s left", L"LSG_TIME=\"120\" TIMER=\"1\"", 90.0, 4, 2, 0.25f},
        {"no delay reports at once", L"LSG_TIME=\"100\" TIMER=\"0\"", 50.0, 2, 1, 0.5f},
        {"a negative delay too", L"LSG_TIME=\"100\" TIMER=\"-3\"", 20.0, 2, 1, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        // The event log belongs to the fixture and lives through all rows, so it is emptied or the
        // counts below would include the row before.
        m_events.finishes.clear();
        loadGames(oneItemTemplates(L""), L"<R>" + oneItemGame(L"G", c.keys) + L"</R>");
        ASSERT_TRUE(start(L"G"));
        clickWindow(L"MINISPIEL_H_OKButton");
        // One frame for each second, with the count cut to an int, so playFor has to be a whole
        // number.
        frames(int(c.playFor), 1.0);
        Minispiel* game = manager().getActiveGame();
        ASSERT_NE(game, nullptr);
        click(*dynamic_cast<ClickInReihenfolge*>(game)->getClickWindows()[0]);
        // isFinished(false) is true from the winning click on; isFinished(true) only once the
        // finish delay has run out, as checked at the end of the row.
        EXPECT_TRUE(game->isFinished(false));
        // With a delay of 1 s the first frame of 0.5 s leaves half of it and the second uses it
        // up, so the report comes in frame 2. With a delay of 0 or -3 it comes in frame 1.
        for (int i = 1; i <= c.framesAfter; ++i) {
            frame(0.5);
            EXPECT_EQ(m_events.finishes.size(), size_t(i) >= c.reportedAfterFrame ? 1u : 0u) << "frame " << i;
        }
        ASSERT_EQ(m_events.finishes.size(), 1u);
        // The fraction is fixed at the click: 30 of 120 s give 0.25. If the clock ran on through
        // the delay of 1 s, it would be 29 / 120, about 0.242, and fail the tolerance.
        EXPECT_NEAR(m_events.finishes[0].fraction, c.fraction, 1e-6);
        EXPECT_FALSE(m_events.finishes[0].skipped);
        EXPECT_TRUE(game->isFinished(true));
        EXPECT_EQ(manager().getActiveGame(), nullptr);
    }
}

TEST_F(Manager, AGameStartedAgainAfterItsEndIsPlayedAfresh) {
    loadGames(oneItemTemplates(L""), L"<R>" + oneItemGame(L"G", L"LSG_TIME=\"60\" TIMER=\"0.5\"") + L"</R>");
    ClickInReihenfolge* game = startAndSolve(L"G");
    ASSERT_NE(game, nullptr);
    // Two frames of 0.5 s are more than the delay of 0.5 s needs, so the first end has been
    // reported and the game has left before it is started again.
    frames(2, 0.5);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    ASSERT_EQ(manager().getActiveGame(), nullptr);

    ASSERT_TRUE(start(L"G"));
    EXPECT_FALSE(game->isFinished(false));
    EXPECT_FALSE(game->isFinished(true));
    EXPECT_EQ(game->getAllowed(), (std::vector<int32_t>{1}));
    EXPECT_FALSE(game->getCoverWindows()[0]->getOptions().m_visible);
    // 1.5 s is three times the finish delay. A solved state kept from the first round would report
    // a second end in this time.
    frames(3, 0.5);
    EXPECT_EQ(manager().getActiveGame(), game) << "it stays until played again";
    EXPECT_EQ(m_events.finishes.size(), 1u);
    clickWindow(L"MINISPIEL_H_OKButton");
    settle();
    click(*game->getClickWindows()[0]);
    frames(2, 0.5);
    EXPECT_EQ(m_events.finishes.size(), 2u);
}

TEST_F(Manager, ActivationSwitchesGamesAndSignalsIt) {
    // The two games need their own windows, so the templates are there twice, and B finds its set
    // through the prefix B_.
    loadGames(oneItemTemplates(L"") + oneItemTemplates(L"B_"),
              L"<R>" + oneItemGame(L"A", L"") + oneItemGame(L"B", L"PRÄFIX=\"B_\"") + L"</R>");
    ActiveLog log;
    manager().activeChanged.connect(&log, &ActiveLog::changed);
    Minispiel* a = manager().findByName(L"A");
    Minispiel* b = manager().findByName(L"B");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->getWindow() && b->getWindow());
    EXPECT_EQ(a->getWindow()->getParent(), manager().getGameScreen());
    EXPECT_FALSE(a->getWindow()->getOptions().m_visible) << "built hidden";
    manager().setActiveGame(a);
    EXPECT_TRUE(manager().isHelpShown());
    // The help is closed directly, without a click on its button and with no blend time, as only
    // the switching is tested here.
    manager().showHelp(false, 0.0f);
    settle();
    EXPECT_TRUE(a->getWindow()->getOptions().m_visible);
    manager().setActiveGame(b);
    manager().showHelp(false, 0.0f);
    settle();
    EXPECT_FALSE(a->getWindow()->getOptions().m_visible);
    EXPECT_TRUE(b->getWindow()->getOptions().m_visible);
    EXPECT_EQ(manager().getActiveGame(), b);
    manager().setActiveGame(nullptr);
    EXPECT_EQ(manager().getActiveGame(), nullptr);
    EXPECT_FALSE(manager().isRunning());
    // One signal for each setActiveGame: true for A, true again for the direct change to B, and
    // false for null. The change from A to B does not send a false in between.
    EXPECT_EQ(log.states, (std::vector<bool>{true, true, false}));
    manager().activeChanged.disconnect(&log);
}

// Six entries share one name and differ only in their help id, which serves as the mark of the
// entry that was picked.
TEST_F(Manager, SharedNamesAreAlternativesChosenByTheShuffle) {
    std::wstring games;
    for (int i = 0; i < 6; ++i)
        games += oneItemGame(L"MINIGAME_7", L"HILFE_ID=\"ALT" + std::to_wstring(i) + L"\"");
    loadGames(L"", L"<R>" + games + L"</R>");
    std::set<std::wstring> picked;
    // Each seed is set before the shuffle, so the eight picks are the same in each run of the
    // test. It is enough that two of them differ; the test does not ask that all six alternatives
    // turn up.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        Solitaire::seedMinispielRandom(seed);
        manager().shuffle();
        Minispiel* first = manager().findByName(L"MINIGAME_7");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(manager().findByName(L"MINIGAME_7"), first) << "the same one every time in a run";
        picked.insert(first->getHelpId());
    }
    EXPECT_GT(picked.size(), 1u) << "other seeds pick other alternatives";
}
