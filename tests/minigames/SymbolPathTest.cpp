// The right-symbol and right-path games played with clicks on their tick
// boxes and their OK buttons through the GUI system.

#include "MinigameHarness.h"

#include "engine/UserGlobals.h"
#include "engine/display/D3DInterface.h"
#include "gui/controls/GUIButton.h"
#include "minigames/MinispielRandom.h"
#include "minigames/RichtigenPfadAnklicken.h"
#include "minigames/RichtigesSymbolAnklicken.h"

using namespace minitest;
using Solitaire::RichtigenPfadAnklicken;
using Solitaire::RichtigesSymbolAnklicken;

namespace {

// A settings stand-in that notes the frames drawn, in place of the engine's
// own for as long as it lives.
class WarnFrames : public Ostrel::UserGlobals {
public:
    // One recorded drawFrame call. Only the target and the first of the three colours are kept,
    // since the tests look at nothing else.
    struct Call {
        RECT target;
        D3DCOLOR colour;
    };
    // Remembers the settings in force and puts itself in their place. It writes into the caller's
    // vector through a reference, so that vector has to outlive this object.
    explicit WarnFrames(std::vector<Call>& calls) : m_calls(calls) {
        m_previous = Ostrel::OstrelEngine::getInstance()->getUserGlobals();
        Ostrel::OstrelEngine::getInstance()->setUserGlobals(this);
    }
    ~WarnFrames() override { Ostrel::OstrelEngine::getInstance()->setUserGlobals(m_previous); }
    // Notes the call and draws nothing, so a frame shows up in the vector and not in the picture.
    void drawFrame(const RECT& target, int32_t, D3DCOLOR c1, D3DCOLOR, D3DCOLOR, int32_t, int32_t, int32_t,
                   int32_t) override {
        m_calls.push_back({target, c1});
    }

private:
    std::vector<Call>& m_calls;
    Ostrel::UserGlobals* m_previous = nullptr;
};

// One frame of the GUI drawn on the device.
void drawGui() {
    // The clear, the scene and the GUI draw go to the real device. Frames that controls ask for
    // through the settings end up in a WarnFrames object while one is installed.
    IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Ostrel::GUISystem::getInstance()->draw();
    device->EndScene();
}

// The frame of either game: main window, work area at (50, 50) 900 x 600,
// the panel in its top 400 pixels, the tray below; OK, cancel, help.
std::wstring tickTemplates(const std::wstring& word) {
    // Both games share this layout. The word is the prefix of their window names, so it has to
    // match the one later given to pressOk. The SY_ templates are the ones the area definitions
    // below refer to by name.
    std::wstring t = window(word + L"_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false);
    t += window(word + L"_FENSTER_ARBEITS_FLAECHE", L"WINDOW", 50, 50, 900, 600);
    t += window(word + L"_FENSTER_ARBEIT", L"WINDOW", 0, 0, 900, 400);
    t += window(word + L"_FENSTER_ABLAGE", L"WINDOW", 0, 420, 900, 180);
    t += window(word + L"_OK", L"BUTTON", 600, 700, 100, 40);
    t += window(word + L"_CANCEL", L"BUTTON", 900, 700, 100, 40);
    t += window(word + L"_HILFE", L"BUTTON", 780, 700, 100, 40);
    t += window(L"SY_FELD", L"WINDOW", 0, 0, 100, 100);
    t += window(L"SY_HAKEN", L"CHECKBOX_BUTTON", 10, 10, 40, 40);
    t += window(L"SY_BILD", L"LABEL", 50, 10, 40, 40);
    t += timerBar(L"TIMER_BAR", 300, 20);
    return t;
}

// A symbol area at a pixel place of the panel.
std::wstring symbol(bool right, int group = -1, float x = 0, float y = 0) {
    // The group is a bit mask written as a signed number. The default of -1 has every bit set, so
    // such an area shares a bit with any group but 0.
    return L"<GEBIET GUI=\"SY_FELD\" GUI_CHECK_BOX=\"SY_HAKEN\" GUI_LABEL=\"SY_BILD\" RICHTIG=\"" +
           std::to_wstring(right ? 1 : 0) + L"\" GROUP=\"" + std::to_wstring(group) + L"\"><GUIRECT><POS_TL X_OFF=\"" +
           std::to_wstring(x) + L"\" Y_OFF=\"" + std::to_wstring(y) +
           L"\"/><SIZE X_OFF=\"100\" Y_OFF=\"100\"/></GUIRECT></GEBIET>";
}

// The extra attributes go inside the opening MINISPIEL tag. The solving time of 120 seconds is
// what the expected fractions in the tests are worked out from.
std::wstring symbolGame(const std::wstring& body, const std::wstring& attributes = L"") {
    return L"<MINIGAMES><MINISPIEL TYPE=\"RICHTIGES_SYMBOL\" NAME=\"MINIGAME_1\" LSG_TIME=\"120\" TIMER=\"2\" "
           L"HILFE_ID=\"MG_HELP\" " +
           attributes + L">" + body + L"</MINISPIEL></MINIGAMES>";
}

// Path areas are bare tick boxes of 40 x 40 in one row at y = 100. They carry no group, as ticking
// one path replaces the other anyway.
std::wstring pathArea(bool right, float x) {
    return L"<GEBIET GUI_CHECK_BOX=\"SY_HAKEN\" RICHTIG=\"" + std::to_wstring(right ? 1 : 0) +
           L"\"><GUIRECT><POS_TL X_OFF=\"" + std::to_wstring(x) +
           L"\" Y_OFF=\"100\"/><SIZE X_OFF=\"40\" Y_OFF=\"40\"/></GUIRECT></GEBIET>";
}

std::wstring pathGame(const std::wstring& body) {
    return L"<MINIGAMES><MINISPIEL TYPE=\"RICHTIGER_PFAD\" NAME=\"MINIGAME_1\" LSG_TIME=\"120\" TIMER=\"2\" "
           L"HILFE_ID=\"MG_HELP\">" +
           body + L"</MINISPIEL></MINIGAMES>";
}

// Counts the manager's wrong-answer signals. Deriving from has_slots is what lets the signal
// connect to a member function.
struct Answers : sigslot::has_slots {
    int wrong = 0;
    void wrongOne(Solitaire::Minispiel&) { ++wrong; }
};

class TickGames : public MinigameTest {
protected:
    // The fixed seed makes the exchange of places come out the same on each run, so a test that
    // expects areas to move can't fail by chance.
    void SetUp() override {
        MinigameTest::SetUp();
        Solitaire::seedMinispielRandom(11);
        manager().wrongAnswer.connect(&m_answers, &Answers::wrongOne);
    }
    void TearDown() override {
        // Disconnected before the base class tears down, while both the manager and m_answers are
        // still there.
        manager().wrongAnswer.disconnect(&m_answers);
        MinigameTest::TearDown();
    }
    // Loads one game, starts it and closes its help with the OK button, so that the test's clicks
    // reach the game itself. Returns null, with a failure noted, if the game is missing or of
    // another type.
    template <class Game> Game* playTick(const std::wstring& word, const std::wstring& definitions) {
        // Tests with a case table call this once per case, so the games, windows and counters of
        // the case before are cleared first. A game pointer from an earlier call must not be used
        // afterwards.
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        m_answers.wrong = 0;
        loadGames(tickTemplates(word), definitions);
        auto* g = dynamic_cast<Game*>(manager().findByName(L"MINIGAME_1"));
        // EXPECT with a plain return, because the ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        EXPECT_TRUE(start(L"MINIGAME_1"));
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        return g;
    }
    void pressOk(Solitaire::Minispiel& g, const std::wstring& word) {
        Ostrel::GUIWindow* ok = g.getWindow()->findChild(word + L"_OK");
        // A failed ASSERT leaves only this helper. The calling test goes on and then fails at its
        // own expectations.
        ASSERT_NE(ok, nullptr);
        click(*ok);
    }
    Answers m_answers;
};

bool ticked(const RichtigesSymbolAnklicken& g, size_t i) {
    return g.getGebiete()[i]->m_guiCheckBox->isChecked();
}

} // namespace

TEST_F(TickGames, SymbolRightTicksWinAtOnce) {
    auto* g = playTick<RichtigesSymbolAnklicken>(
        L"RICHTIGES_SYMBOL", symbolGame(symbol(true, 0, 0, 0) + symbol(false, 0, 200, 0) + symbol(true, 0, 400, 0)));
    ASSERT_NE(g, nullptr);
    // Thirty frames of one second use up 30 of the 120 seconds, which leaves 90 / 120 = 0.75 as
    // the expected fraction.
    frames(30, 1.0);
    click(*g->getGebiete()[0]->m_guiCheckBox);
    click(*g->getGebiete()[2]->m_guiCheckBox);
    EXPECT_TRUE(ticked(*g, 0));
    EXPECT_FALSE(ticked(*g, 1));
    EXPECT_TRUE(ticked(*g, 2)) << "group 0: independent boxes";
    pressOk(*g, L"RICHTIGES_SYMBOL");
    ASSERT_EQ(m_events.finishes.size(), 1u) << "no finish delay";
    EXPECT_NEAR(m_events.finishes[0].fraction, 0.75f, 1e-4);
    EXPECT_EQ(m_answers.wrong, 0);
}

TEST_F(TickGames, SymbolWrongOkStartsOverAndExchangesPlaces) {
    std::wstring areas;
    // Only area 2 is right, and all four ask for the same place. It is the arrangement in two
    // columns that spreads them out.
    for (int i = 0; i < 4; ++i)
        areas += symbol(i == 2, 0, 10, 10);
    auto* g = playTick<RichtigesSymbolAnklicken>(L"RICHTIGES_SYMBOL", symbolGame(areas, L"ANORDNUNG=\"2\""));
    ASSERT_NE(g, nullptr);
    std::vector<FRECT> before;
    // The rectangles are copied before the OK, because the same areas are asked again for their
    // new places.
    for (auto* a : g->getGebiete())
        before.push_back(a->m_gui->getRect());
    click(*g->getGebiete()[0]->m_guiCheckBox);
    pressOk(*g, L"RICHTIGES_SYMBOL");
    EXPECT_EQ(m_answers.wrong, 1);
    EXPECT_TRUE(m_events.finishes.empty());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(ticked(*g, i));
    // The layouts are brought up to date before the rectangles are read, so the comparison sees
    // the places after the exchange.
    gui().updateAllLayouts();
    int moved = 0;
    // Adds one for each area whose left or top edge differs. The exact new order is left open; one
    // moved area is enough.
    for (size_t i = 0; i < 4; ++i)
        moved += g->getGebiete()[i]->m_gui->getRect().left != before[i].left ||
                 g->getGebiete()[i]->m_gui->getRect().top != before[i].top;
    EXPECT_GT(moved, 0) << "the areas change places";
    // The places still form the 2 x 2 grid.
    for (auto* a : g->getGebiete()) {
        const FRECT r = a->m_gui->getRect();
        // Two columns share the panel's 900 pixels, 450 each. The offset of 10 is kept on both
        // sides, which leaves 430.
        EXPECT_NEAR(r.right - r.left, 450.0f - 20.0f, 0.5f);
    }
}

TEST_F(TickGames, SymbolTimeRunningOutEndsNothing) {
    auto* g = playTick<RichtigesSymbolAnklicken>(L"RICHTIGES_SYMBOL", symbolGame(symbol(true)));
    ASSERT_NE(g, nullptr);
    // 125 seconds go past the limit of 120. The time left has to stop at exactly 0 and not turn
    // negative.
    frames(125, 1.0);
    EXPECT_EQ(g->getTimeLeft(), 0.0);
    EXPECT_TRUE(m_events.finishes.empty());
    // The game can still be solved after the time is up, but the finish then reports a fraction of
    // 0.
    click(*g->getGebiete()[0]->m_guiCheckBox);
    pressOk(*g, L"RICHTIGES_SYMBOL");
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}

// Group masks: ticking an area unticks the others sharing a bit with it.
TEST_F(TickGames, SymbolGroupMasks) {
    // Two areas exclude each other when their masks have a common bit: 1 & 2 is 0, so both ticks
    // stay, while 3 shares a bit with each and clears both. An index listed twice in the clicks
    // ticks the box and then unticks it.
    struct Case {
        const char* what;
        int groupA, groupB, groupC;
        std::vector<size_t> clicks;
        std::vector<bool> ticks;
    } cases[] = {
        {"default groups: A then B leaves B", -1, -1, -1, {0, 1}, {false, true, false}},
        {"unticking B leaves A unticked", -1, -1, -1, {0, 1, 1}, {false, false, false}},
        {"groups 1 and 2 keep each other", 1, 2, 0, {0, 1}, {true, true, false}},
        {"group 3 unticks both", 1, 2, 3, {0, 1, 2}, {false, false, true}},
        {"group 0 is independent", -1, -1, 0, {0, 2, 1}, {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* g = playTick<RichtigesSymbolAnklicken>(
            L"RICHTIGES_SYMBOL", symbolGame(symbol(false, c.groupA, 0, 0) + symbol(false, c.groupB, 200, 0) +
                                            symbol(false, c.groupC, 400, 0)));
        ASSERT_NE(g, nullptr);
        for (size_t k : c.clicks)
            click(*g->getGebiete()[k]->m_guiCheckBox);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(ticked(*g, i), c.ticks[i]) << "area " << i;
    }
}

TEST_F(TickGames, SymbolGridHoldsEveryArea) {
    // The rows have to grow with the areas: 5 areas in 2 columns need 3 rows, as two rows would
    // hold only 4. An empty ANORDNUNG and "0" both leave the number of columns to the game.
    struct Case {
        int areas;
        const wchar_t* anordnung;
        int columns;
    } cases[] = {{5, L"", 2}, {7, L"", 3}, {7, L"0", 3}, {6, L"4", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.areas);
        std::wstring areas;
        for (int i = 0; i < c.areas; ++i)
            areas += symbol(false, 0, 5, 5);
        auto* g = playTick<RichtigesSymbolAnklicken>(
            L"RICHTIGES_SYMBOL", symbolGame(areas, L"ANORDNUNG=\"" + std::wstring(c.anordnung) + L"\""));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->getSpalten(), c.columns);
        // An area in a row too many would reach below the panel. The half pixel allows for
        // rounding in the layout.
        const FRECT panel = g->getArbeit()->getRect();
        for (auto* a : g->getGebiete()) {
            const FRECT r = a->m_gui->getRect();
            EXPECT_GE(r.top, panel.top);
            EXPECT_LE(r.bottom, panel.bottom + 0.5f);
            EXPECT_LE(r.right, panel.right + 0.5f);
        }
    }
}

// With no areas there is no right one left unticked and no wrong one ticked, so the OK counts as
// solved.
TEST_F(TickGames, SymbolWithoutAreasOkWins) {
    auto* g = playTick<RichtigesSymbolAnklicken>(L"RICHTIGES_SYMBOL", symbolGame(L""));
    ASSERT_NE(g, nullptr);
    pressOk(*g, L"RICHTIGES_SYMBOL");
    EXPECT_EQ(m_events.finishes.size(), 1u);
}

TEST_F(TickGames, PathRightTickWinsAfterTheFinishDelay) {
    auto* g = playTick<RichtigenPfadAnklicken>(
        L"RICHTIGER_WEG", pathGame(pathArea(false, 100) + pathArea(true, 300) + pathArea(false, 500)));
    ASSERT_NE(g, nullptr);
    frames(30, 1.0);
    click(*g->getGebiete()[0]->m_guiCheckBox);
    click(*g->getGebiete()[1]->m_guiCheckBox);
    EXPECT_FALSE(g->getGebiete()[0]->m_ticked) << "one path at a time";
    EXPECT_TRUE(g->getGebiete()[1]->m_ticked);
    pressOk(*g, L"RICHTIGER_WEG");
    // The game is solved at once, but the finish signal comes only after a delay. The second OK
    // falls within that delay and must cause neither a wrong answer nor a second finish.
    EXPECT_TRUE(g->isFinished(false));
    EXPECT_TRUE(m_events.finishes.empty());
    pressOk(*g, L"RICHTIGER_WEG");
    EXPECT_EQ(m_answers.wrong, 0);
    frames(3, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    // The tolerance of 0.02 is 2.4 of the 120 seconds, wider than in the symbol game.
    EXPECT_NEAR(m_events.finishes[0].fraction, 0.75f, 0.02f);
}

// Which ticks an OK takes: a ticked right path, and no wrong one.
TEST_F(TickGames, PathOkJudgesTheTickedPath) {
    // An OK with nothing ticked is neither solved nor wrong, so both results are listed for each
    // case.
    struct Case {
        const char* what;
        std::vector<size_t> clicks;
        bool solved;
        int wrong;
    } cases[] = {
        {"nothing ticked is no answer", {}, false, 0},
        {"the right path", {1}, true, 0},
        {"a wrong path", {0}, false, 1},
        {"wrong, then right: judged on the right one", {0, 1}, true, 0},
        {"right, then unticked", {1, 1}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* g = playTick<RichtigenPfadAnklicken>(L"RICHTIGER_WEG", pathGame(pathArea(false, 100) + pathArea(true, 300)));
        ASSERT_NE(g, nullptr);
        for (size_t k : c.clicks)
            click(*g->getGebiete()[k]->m_guiCheckBox);
        pressOk(*g, L"RICHTIGER_WEG");
        // Asks the game itself, since the finish signal would still be held back by the delay
        // here.
        EXPECT_EQ(g->isFinished(false), c.solved);
        EXPECT_EQ(m_answers.wrong, c.wrong);
    }
}

TEST_F(TickGames, PathWrongOkKeepsTheTickAndTimeRunningOutEndsNothing) {
    auto* g = playTick<RichtigenPfadAnklicken>(L"RICHTIGER_WEG", pathGame(pathArea(false, 100) + pathArea(true, 300)));
    ASSERT_NE(g, nullptr);
    std::vector<WarnFrames::Call> drawn;
    // Declared after the vector it writes to, so it is destroyed first and the earlier settings
    // are back before the vector goes.
    WarnFrames noting(drawn);
    click(*g->getGebiete()[0]->m_guiCheckBox);
    drawGui();
    EXPECT_TRUE(drawn.empty()) << "no warning before an answer";
    pressOk(*g, L"RICHTIGER_WEG");
    EXPECT_EQ(m_answers.wrong, 1);
    EXPECT_TRUE(g->getGebiete()[0]->m_guiCheckBox->isChecked()) << "the wrong tick stays";
    // The sign: a red frame round the wrong path's tick box, for two seconds.
    frames(2, 0.5);
    // Two frames of 0.5 put this drawing one second into the warning, well inside its two seconds.
    drawGui();
    ASSERT_EQ(drawn.size(), 1u);
    const FRECT box = g->getGebiete()[0]->m_guiCheckBox->getRect();
    // The frame must enclose the tick box on all four sides; how far it stands off is left open.
    EXPECT_LE(drawn[0].target.left, LONG(box.left));
    EXPECT_GE(drawn[0].target.right, LONG(box.right));
    EXPECT_LE(drawn[0].target.top, LONG(box.top));
    EXPECT_GE(drawn[0].target.bottom, LONG(box.bottom));
    // The mask takes off the alpha, which is checked on its own below and may have any value but
    // 0.
    EXPECT_EQ(drawn[0].colour & 0x00FFFFFFu, 0x00FF0000u) << "red";
    EXPECT_GT(drawn[0].colour >> 24, 0u);
    drawn.clear();
    // Another 1.2 seconds bring the total to 2.2, just past the end of the warning.
    frames(2, 0.6);
    drawGui();
    EXPECT_TRUE(drawn.empty()) << "the warning is over";
    frames(125, 1.0);
    EXPECT_EQ(g->getTimeLeft(), 0.0);
    EXPECT_TRUE(m_events.finishes.empty());
    // Ticking the right path also takes away the wrong tick that had stayed, so this OK is judged
    // on the right path alone.
    click(*g->getGebiete()[1]->m_guiCheckBox);
    pressOk(*g, L"RICHTIGER_WEG");
    frames(3, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}
