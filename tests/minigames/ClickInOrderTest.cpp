// The click-in-order game played as a player plays it: clicks on its item
// windows through the GUI system, the finish delay on the test clock, the
// end reported through the manager.

#include "MinigameHarness.h"

#include "minigames/ClickInReihenfolge.h"

using namespace minitest;
using Solitaire::ClickInReihenfolge;

namespace {

// Item i of n at x = 100 * i, its cover beneath it; cancel and help buttons,
// one timer bar.
std::wstring clickOnTemplates(int items, const std::wstring& prefix = L"") {
    // prefix goes in front of every window name, so one call can build the same set of templates
    // under other names.
    std::wstring t = window(prefix + L"CLICKON_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false);
    for (int i = 1; i <= items; ++i) {
        t += window(prefix + L"CLICKON_CLICK_" + std::to_wstring(i), L"WINDOW", 100.0f * float(i), 200, 80, 80);
        // A cover takes exactly the rectangle of its item, so once it is shown it lies over the
        // whole item.
        t += window(prefix + L"CLICKON_COVER_UP_" + std::to_wstring(i), L"WINDOW", 100.0f * float(i), 200, 80, 80,
                    L"", false);
    }
    t += window(prefix + L"CLICKON_CANCEL", L"BUTTON", 900, 700, 100, 40);
    t += window(prefix + L"CLICKON_HILFE", L"BUTTON", 780, 700, 100, 40);
    t += timerBar(prefix + L"TIMER_BAR", 300, 20);
    return t;
}

// Lists 0 = (1), 1 = (2, 3), 2 = (4), 3 = (4).
const wchar_t* kBranching = L"<MINIGAMES><MINISPIEL TYPE=\"CLICKON\" NAME=\"MINIGAME_1\" LSG_TIME=\"120\" "
                            L"TIMER=\"2\" HILFE_ID=\"MG_HELP\">"
                            L"<CAN_CLICK NR=\"0\">\"|1|\"</CAN_CLICK><CAN_CLICK NR=\"1\">\"|2|\" \"|3|\"</CAN_CLICK>"
                            L"<CAN_CLICK NR=\"2\">\"|4|\"</CAN_CLICK><CAN_CLICK NR=\"3\">\"|4|\"</CAN_CLICK>"
                            L"</MINISPIEL></MINIGAMES>";

// Fixture for games with the item windows built above. It relies on the base fixture for the
// manager, the GUI system, the recorded events and the test clock.
class ClickInOrder : public MinigameTest {
protected:
    // Brings the game to the point where a player can click: templates and definitions loaded,
    // game started, help confirmed. It returns a value, so Google Test's ASSERT macros, which
    // return void, cannot be used here. A failure is recorded with EXPECT and handed on as null,
    // and callers must check the result themselves. The definitions have to contain a game named
    // MINIGAME_1.
    ClickInReihenfolge* play(const wchar_t* definitions, int items = 4) {
        loadGames(clickOnTemplates(items), definitions);
        // The cast gives null both when no game has that name and when the name belongs to another
        // type of game.
        auto* game = dynamic_cast<ClickInReihenfolge*>(manager().findByName(L"MINIGAME_1"));
        EXPECT_NE(game, nullptr);
        if (!game)
            return nullptr;
        EXPECT_TRUE(start(L"MINIGAME_1"));
        EXPECT_TRUE(manager().isHelpShown());
        // The help has to be closed before a test counts seconds, because the game clock stands
        // while it is shown.
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        EXPECT_FALSE(manager().isHelpShown());
        return game;
    }
    // k is the item number as the XML lists use it, counted from 1, while the vector counts from
    // 0: item 3 is element 2. There is no range check, so k must lie between 1 and the number of
    // item windows.
    void clickItem(ClickInReihenfolge& game, int k) { click(*game.getClickWindows()[size_t(k - 1)]); }
};

} // namespace

TEST_F(ClickInOrder, PlayedToItsEndReportsTheShareOfTimeLeftAfterTheFinishDelay) {
    ClickInReihenfolge* game = play(kBranching);
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->getClickWindows().size(), 4u);
    // The settle in play has cost no game time, so thirty frames of one second take the clock from
    // 120 to exactly 90.
    frames(30, 1.0); // 30 of 120 s pass
    EXPECT_NEAR(game->getTimeLeft(), 90.0, 1e-6);

    // Item 2 stands in list 1, which item 1 has to open first. Until then just list 0 = (1) is
    // allowed, and the click leaves both the allowed and the clicked items as they were.
    clickItem(*game, 2); // not yet allowed
    EXPECT_EQ(game->getAllowed(), (std::vector<int32_t>{1}));
    EXPECT_TRUE(game->getClicked().empty());

    // An accepted click removes the item from the allowed ones and adds the list of the same
    // number. Item 1 opens (2, 3); clicking it again changes nothing, since it is no longer
    // allowed. Item 3 leaves 2 and adds 4, giving (2, 4). Item 2 would add 4 again, but 4 is
    // already there and is not entered twice, so (4) remains.
    struct Step {
        int item;
        std::vector<int32_t> allowed;
    } steps[] = {{1, {2, 3}}, {1, {2, 3}}, {3, {2, 4}}, {2, {4}}};
    for (const Step& s : steps) {
        clickItem(*game, s.item);
        EXPECT_EQ(game->getAllowed(), s.allowed) << "after item " << s.item;
    }
    // Accepted clicks are kept in the order they came. The early click on item 2 and the second
    // one on item 1 have left no trace.
    EXPECT_EQ(game->getClicked(), (std::vector<int32_t>{1, 3, 2}));
    // This second takes the clock from 90 to 89, the value expected at solving. The settle after
    // it gives the cover time to reach its shown state.
    frame(1.0);
    settle();
    // Done items show their covers; the others do not.
    EXPECT_TRUE(game->getCoverWindows()[0]->getOptions().m_visible);
    EXPECT_FALSE(game->getCoverWindows()[3]->getOptions().m_visible);

    clickItem(*game, 4);
    // With false the question is whether the game is solved, with true whether the finish delay
    // has run out as well. Right after the last click just the first holds.
    EXPECT_TRUE(game->isFinished(false));
    EXPECT_FALSE(game->isFinished(true));
    const double leftAtSolving = game->getTimeLeft();
    EXPECT_NEAR(leftAtSolving, 89.0, 1e-6);

    // TIMER is 2, so the first of these one-second frames must not report the end yet and the
    // second one must.
    frame(1.0); // the clock stands, the delay runs
    EXPECT_TRUE(m_events.finishes.empty());
    EXPECT_NEAR(game->getTimeLeft(), leftAtSolving, 1e-9);
    clickItem(*game, 1); // ignored once solved
    frame(1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].game, game);
    // The share is time left over LSG_TIME, 89 / 120. The two seconds of delay are not taken off.
    EXPECT_NEAR(m_events.finishes[0].fraction, 89.0 / 120.0, 1e-5);
    EXPECT_FALSE(m_events.finishes[0].skipped);
    // The manager ends the game in the frame it reported.
    EXPECT_EQ(manager().getActiveGame(), nullptr);
    // Further frames must not report the same end again.
    frames(5, 1.0);
    EXPECT_EQ(m_events.finishes.size(), 1u);
}

TEST_F(ClickInOrder, TimeRunningOutOffersTheSkipButtonAndTheGameStaysPlayable) {
    ClickInReihenfolge* game = play(kBranching);
    ASSERT_NE(game, nullptr);
    Ostrel::GUIButton* skip2 = manager().getSkipButton2();
    ASSERT_NE(skip2, nullptr);
    // One second of the 120 is left here, so the skip button must still be hidden.
    frames(119, 1.0);
    settle();
    EXPECT_FALSE(skip2->getOptions().m_visible);
    // 122 seconds have now been played, and the clock stops at exactly 0 instead of running on to
    // -2.
    frames(3, 1.0);
    EXPECT_EQ(game->getTimeLeft(), 0.0);
    EXPECT_TRUE(skip2->getOptions().m_visible);
    EXPECT_NE(skip2->getParent(), nullptr) << "shown next to the timer bar";
    EXPECT_TRUE(m_events.finishes.empty()) << "time-out alone ends nothing";
    // Solved after the time ran out: the share left is 0.
    for (int k : {1, 2, 3, 4})
        clickItem(*game, k);
    // The two-second finish delay applies after a time-out too; three frames cover it.
    frames(3, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
    EXPECT_FALSE(m_events.finishes[0].skipped);
}

// Both ways of skipping go through the same checks: from the help screen before play begins, and
// with the second skip button once the time is up.
TEST_F(ClickInOrder, SkipButtonsEndTheGameAsSkipped) {
    for (const wchar_t* button : {L"help screen", L"time-out"}) {
        SCOPED_TRACE(std::string(button, button + wcslen(button)));
        // Each round starts with no games, windows or recorded finishes, so the count of 1 below
        // belongs to this round alone.
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        loadGames(clickOnTemplates(4), kBranching);
        ASSERT_TRUE(start(L"MINIGAME_1"));
        // The pointer is fetched before skipping, because afterwards the manager has no active
        // game to compare the report with.
        Solitaire::Minispiel* game = manager().getActiveGame();
        if (std::wstring(button) == L"help screen") {
            clickWindow(L"MINISPIEL_H_SkipButton");
            EXPECT_FALSE(manager().isHelpShown()) << "the help closes first";
        } else {
            clickWindow(L"MINISPIEL_H_OKButton");
            // The button of this round appears at time-out, so more than the 120 seconds of
            // LSG_TIME have to pass before it can be clicked.
            frames(125, 1.0);
            settle();
            click(*manager().getSkipButton2());
        }
        // Skipping does not wait for the two-second finish delay: the report is expected without a
        // frame(...) call after the click.
        ASSERT_EQ(m_events.finishes.size(), 1u);
        EXPECT_EQ(m_events.finishes[0].game, game);
        EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
        EXPECT_TRUE(m_events.finishes[0].skipped);
        frame(0.1);
        EXPECT_EQ(manager().getActiveGame(), nullptr);
        EXPECT_EQ(m_events.finishes.size(), 1u);
    }
}

TEST_F(ClickInOrder, CancelLeavesTheGameAndItStopsReacting) {
    ClickInReihenfolge* game = play(kBranching);
    ASSERT_NE(game, nullptr);
    // Item 1 opens items 2 and 3, so the clicks after the cancel would solve the game if it still
    // took them.
    clickItem(*game, 1);
    Ostrel::GUIWindow* cancel = game->getWindow()->findChild(L"CLICKON_CANCEL");
    ASSERT_NE(cancel, nullptr);
    click(*cancel);
    ASSERT_EQ(m_events.cancels.size(), 1u);
    EXPECT_EQ(m_events.cancels[0], game);
    EXPECT_EQ(manager().getActiveGame(), nullptr);
    EXPECT_FALSE(game->isFinished(false));
    // The manager drops the game at once, but its window needs the settle before it counts as
    // hidden.
    settle();
    EXPECT_FALSE(game->getWindow()->getOptions().m_visible);
    // Its windows are gone from the screen; the clock stands.
    const double left = game->getTimeLeft();
    for (int k : {2, 3, 4})
        clickItem(*game, k);
    frames(10, 1.0);
    EXPECT_EQ(game->getTimeLeft(), left);
    EXPECT_TRUE(m_events.finishes.empty());
}

// Ten seconds of play leave 110, ten under the reopened help cost nothing, and ten more after OK
// leave 100.
TEST_F(ClickInOrder, HelpButtonReopensTheHelpAndStopsTheClock) {
    ClickInReihenfolge* game = play(kBranching);
    ASSERT_NE(game, nullptr);
    frames(10, 1.0);
    click(*game->getWindow()->findChild(L"CLICKON_HILFE"));
    EXPECT_TRUE(manager().isHelpShown());
    frames(10, 1.0);
    EXPECT_NEAR(game->getTimeLeft(), 110.0, 1e-6);
    clickWindow(L"MINISPIEL_H_OKButton");
    frames(10, 1.0);
    EXPECT_NEAR(game->getTimeLeft(), 100.0, 1e-6);
}

TEST_F(ClickInOrder, ListsShapeWhichItemsCount) {
    // lists holds the CAN_CLICK elements, items the number of item windows built, and clicks the
    // item numbers clicked in order. allowedAfter and solved are the state expected after the last
    // click, or right after the start when clicks is empty.
    struct Case {
        const char* what;
        const wchar_t* lists;
        int items;
        std::vector<int> clicks;
        std::vector<int32_t> allowedAfter;
        bool solved;
    } cases[] = {
        {"no start list: the first click solves", L"<CAN_CLICK NR=\"1\">\"|2|\"</CAN_CLICK>", 3, {3}, {}, true},
        {"an item no list names never counts", L"<CAN_CLICK NR=\"0\">\"|1|\" \"|2|\"</CAN_CLICK>", 3, {3, 1, 2}, {}, true},
        {"lists of one number add up", L"<CAN_CLICK NR=\"0\">\"|1|\"</CAN_CLICK><CAN_CLICK NR=\"0\">\"|2|\"</CAN_CLICK>", 2, {2},
         {1}, false},
        {"a negative list is left out", L"<CAN_CLICK NR=\"-2\">\"|1|\"</CAN_CLICK><CAN_CLICK NR=\"0\">\"|2|\"</CAN_CLICK>", 2, {},
         {2}, false},
        {"a list without number is left out", L"<CAN_CLICK>\"|1|\"</CAN_CLICK><CAN_CLICK NR=\"0\">\"|2|\"</CAN_CLICK>", 2, {}, {2},
         false},
        {"a gap in the numbering ends the items", L"<CAN_CLICK NR=\"0\">\"|1|\" \"|2|\" \"|3|\"</CAN_CLICK>", 2, {1, 2}, {3}, false},
    };
    // Solved means that an accepted click leaves nothing allowed. Without list 0 nothing is
    // allowed from the start, yet the first click solves. In the last case items 1 and 2 are done,
    // but 3 stays allowed without a window to click, so the game remains unsolved.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        // These definitions set no HILFE_ID, and play still expects the help screen to come up.
        // The string behind c_str() is a temporary that lives until play has returned.
        ClickInReihenfolge* game =
            play((std::wstring(L"<R><MINISPIEL TYPE=\"CLICKON\" NAME=\"MINIGAME_1\">") + c.lists + L"</MINISPIEL></R>")
                     .c_str(),
                 c.items);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->getClickWindows().size(), size_t(c.items));
        for (int k : c.clicks)
            clickItem(*game, k);
        EXPECT_EQ(game->getAllowed(), c.allowedAfter);
        EXPECT_EQ(game->isFinished(false), c.solved);
    }
}

TEST_F(ClickInOrder, WithoutItsTemplatesTheGameHasNoWindowAndOnlySkipEndsIt) {
    // Without templates the game is still created and can be started, but has neither a main
    // window nor item windows. The help screen does not depend on them, so its skip button remains
    // as the way out.
    loadGames(L"", kBranching);
    auto* game = dynamic_cast<ClickInReihenfolge*>(manager().findByName(L"MINIGAME_1"));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getWindow(), nullptr);
    EXPECT_TRUE(game->getClickWindows().empty());
    ASSERT_TRUE(start(L"MINIGAME_1"));
    clickWindow(L"MINISPIEL_H_SkipButton");
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_TRUE(m_events.finishes[0].skipped);
}
