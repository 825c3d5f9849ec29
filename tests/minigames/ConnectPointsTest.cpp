// Connect the points: presses of the scripted mouse select, join and free
// points; wanted lines are drawn green, others grey, and blink once solved.

#include "MinigameHarness.h"

#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "minigames/Punkteverbinden.h"
#include "tests/gui/ControlTestUtil.h"

using namespace minitest;
using Solitaire::Punkteverbinden;
using Point = Solitaire::Punkteverbinden::Punkt;

namespace {

// "MG_DOT": a white 16 x 16 square.
void dotAnimation() {
    // The library is shared between tests, so the animation is built just the first time.
    Ostrel::AnimationLibrary& library = Ostrel::AnimationLibrary::instance();
    if (library.findAnimation(L"MG_DOT"))
        return;
    auto* t = new Ostrel::Texture2D();
    ASSERT_TRUE(t->create(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Pitch is the length of a row in bytes and may be more than 16 * 4, so each row is reached by
    // a byte offset before the cast to pixels. White lets the colour a point is drawn with show
    // unchanged in the picture.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = 0xFFFFFFFF;
    t->getD3DTextureRef()->UnlockRect(0);
    t->setName(L"mg_dot");
    library.getTextures().addTexture(t, true);
    Ostrel::XMLNode root =
        testsupport::parse(L"<ANI><ANIMATION_2D NAME=\"MG_DOT\"><FRAMES TEXTUR=\"mg_dot\"/></ANIMATION_2D></ANI>");
    library.load(root);
}

// The field: 640 x 640 at (192, 64); with ABS_SIZE 640 a unit is a pixel.
std::wstring dotTemplates() {
    // The field is square and away from the screen's corner, so mixing up field and screen
    // coordinates shows: field point (100, 100) is (292, 164) on the screen.
    return window(L"PUNKTEVERBINDEN_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false) +
           window(L"PUNKTEVERBINDEN_SPIELFELD", L"WINDOW", 192, 64, 640, 640) +
           window(L"PUNKTEVERBINDEN_CANCEL", L"BUTTON", 720, 650, 100, 40) +
           window(L"PUNKTEVERBINDEN_HILFE", L"BUTTON", 20, 700, 100, 40) + timerBar(L"TIMER_BAR", 300, 20);
}

// A point of 40 x 40 units at (x, y).
std::wstring dot(float x, float y, int id, const std::wstring& valid, const std::wstring& goals) {
    // The position is the middle of the point, not its corner. valid lists the ids the point
    // accepts, with -1 for every id, and goals the ids it wants to be joined to; both are
    // separated by spaces and may be empty. Several points may share an id.
    return L"<PUNKT POSITION=\"" + std::to_wstring(x) + L" " + std::to_wstring(y) + L"\" SIZE=\"40\" ID=\"" +
           std::to_wstring(id) + L"\" VALID_CONNECTIONS=\"" + valid + L"\" GOAL_CONNECTIONS=\"" + goals +
           L"\" ANIMATION=\"MG_DOT\"/>";
}

std::wstring dotGame(const std::wstring& points, const std::wstring& attributes = L"ABS_SIZE=\"640\"") {
    return L"<MINIGAMES><MINISPIEL TYPE=\"PUNKTE_VERBINDEN\" NAME=\"MINIGAME_1\" LSG_TIME=\"60\" TIMER=\"1\" "
           L"HILFE_ID=\"MG_HELP\" " +
           attributes + L">" + points + L"</MINISPIEL></MINIGAMES>";
}

// Collects the signals as letters in one string, so a single comparison checks their number, kind
// and order.
struct DotSignals : sigslot::has_slots {
    std::string order; // 'c' correct step, 'm' move, 'w' wrong
    void step(Solitaire::Minispiel&) { order += 'c'; }
    void move(Solitaire::Minispiel&) { order += 'm'; }
    void wrongOne(Solitaire::Minispiel&) { order += 'w'; }
};

// Fixture with the dot animation and the signal log. Tests press the points at the places the game
// reports and then read lines, selection and signals.
class ConnectPoints : public MinigameTest {
protected:
    void SetUp() override {
        MinigameTest::SetUp();
        dotAnimation();
        manager().correctStep.connect(&m_signals, &DotSignals::step);
        manager().moveMade.connect(&m_signals, &DotSignals::move);
        manager().wrongAnswer.connect(&m_signals, &DotSignals::wrongOne);
    }
    void TearDown() override {
        manager().correctStep.disconnect(&m_signals);
        manager().moveMade.disconnect(&m_signals);
        manager().wrongAnswer.disconnect(&m_signals);
        MinigameTest::TearDown();
    }
    // Can be called again within a test, after which games from earlier calls must not be used.
    // With closeHelp false the help stays up, for tests that press beneath it. The signal log is
    // emptied last, so nothing from starting the game or closing the help is left in it.
    Punkteverbinden* play(const std::wstring& definitions, bool closeHelp = true) {
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        loadGames(dotTemplates(), definitions);
        auto* g = dynamic_cast<Punkteverbinden*>(manager().findByName(L"MINIGAME_1"));
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        EXPECT_TRUE(start(L"MINIGAME_1"));
        if (closeHelp) {
            clickWindow(L"MINISPIEL_H_OKButton");
            settle();
        }
        m_signals.order.clear();
        return g;
    }
    // i is the point's place in the definitions, counted from 0, not its id. The pointer is moved
    // first, because the press acts on the point beneath it.
    void pressPoint(const Punkteverbinden& g, size_t i, Ostrel::OstrelMouseButton button = Ostrel::MOUSE_LEFT) {
        const D3DXVECTOR2 c = g.pointCentre(*g.getPoints()[i]);
        mouseMove(c.x, c.y);
        mouseDown(button);
        mouseUp(button);
    }
    static size_t links(const Point& p) { return p.m_connections.size(); }
    DotSignals m_signals;
};

} // namespace

TEST_F(ConnectPoints, PointsTakeTheirPlacesInPictureUnits) {
    Punkteverbinden* g =
        play(dotGame(L"<PUNKT POSITION=\"400 300\" SIZE=\"80 60\"/><PUNKT POSITION=\"0.25\"/>", L"ABS_SIZE=\"800 600\""));
    ASSERT_NE(g, nullptr);
    // The position 400 of 800 and 300 of 600 is one half on both axes, and half of the 640 pixel
    // field is 320.
    const D3DXVECTOR2 c = g->pointCentre(*g->getPoints()[0]);
    EXPECT_FLOAT_EQ(c.x, 192.0f + 320.0f) << "the middle of the field";
    EXPECT_FLOAT_EQ(c.y, 64.0f + 320.0f);
    const Ostrel::SpriteTransform t = g->pointPlacement(*g->getPoints()[0]);
    // 80 / 800 and 60 / 600 are both 0.1, so the point is 64 pixels square. Its left edge is half
    // of that before the centre: 512 - 32 = 480.
    EXPECT_FLOAT_EQ(t.size.x, 64.0f);
    EXPECT_FLOAT_EQ(t.size.y, 64.0f);
    EXPECT_FLOAT_EQ(t.position.x, 480.0f);
    // A single number in POSITION serves for y as well, and is divided by the picture height even
    // though it is already below 1.
    EXPECT_FLOAT_EQ(g->getPoints()[1]->m_position.y, 0.25f / 600.0f);
    EXPECT_TRUE(g->onlyGoalsToFinish());
}

// Which presses join which points, and what each press signals.
TEST_F(ConnectPoints, PressesSelectJoinAndFreePoints) {
    // 0: id 1 accepts every point; 1: id 2 accepts nothing; 2: id 3 wants 2.
    Punkteverbinden* g = play(dotGame(dot(100, 100, 1, L"-1", L"") + dot(300, 100, 2, L"", L"") +
                                      dot(500, 100, 3, L"", L"2") + dot(100, 400, 4, L"", L"")));
    ASSERT_NE(g, nullptr);
    const auto& p = g->getPoints();
    pressPoint(*g, 0);
    EXPECT_EQ(g->getSelected(), p[0]);
    EXPECT_EQ(m_signals.order, "m") << "a first press only selects";
    // Pressing the selected point again counts as a move and draws no line, although this point
    // accepts every id.
    pressPoint(*g, 0);
    EXPECT_EQ(links(*p[0]), 0u) << "never joined to itself";
    EXPECT_EQ(m_signals.order, "mm");
    // It is enough that one end accepts the other: point 1 accepts nothing, but point 0 accepts
    // everything. The pressed point becomes the selected one, so lines can be drawn on from there.
    pressPoint(*g, 1);
    EXPECT_EQ(links(*p[0]), 1u);
    EXPECT_EQ(p[1]->m_connections[0], p[0]) << "stored on both ends";
    EXPECT_EQ(g->getSelected(), p[1]);
    EXPECT_EQ(m_signals.order, "mmc");
    // Pressing a point that is already joined moves the selection and still signals a correct
    // step.
    pressPoint(*g, 0);
    EXPECT_EQ(links(*p[0]), 1u) << "no second line for a joined pair";
    EXPECT_EQ(g->getSelected(), p[0]);
    EXPECT_EQ(m_signals.order, "mmcc");
    // 1 accepts nobody and 4 accepts nobody: selecting moves only.
    pressPoint(*g, 1);
    m_signals.order.clear();
    // The selection is on point 1 here. Neither end accepts the other, so no line is drawn, but
    // the selection moves to point 3.
    pressPoint(*g, 3);
    EXPECT_EQ(links(*p[3]), 0u);
    EXPECT_EQ(m_signals.order, "m");
    // 3 wants 2: from 2 to 3 works whichever end accepts.
    pressPoint(*g, 1);
    // Point 2 has an empty list of accepted ids; its goal of id 2 alone lets the line be drawn.
    pressPoint(*g, 2);
    EXPECT_EQ(links(*p[2]), 1u);
    // A middle press selects without joining.
    m_signals.order.clear();
    // A middle press is the way to move the selection without a line, and it signals a correct
    // step.
    pressPoint(*g, 3, Ostrel::MOUSE_MIDDLE);
    EXPECT_EQ(g->getSelected(), p[3]);
    EXPECT_EQ(m_signals.order, "c");
    // A right press frees the point of all its lines.
    m_signals.order.clear();
    // Point 1 had lines to points 0 and 2. Removing them has to clear both ends, or the other two
    // would keep a line to a point that no longer knows of it.
    pressPoint(*g, 1, Ostrel::MOUSE_RIGHT);
    EXPECT_EQ(links(*p[1]), 0u);
    EXPECT_EQ(links(*p[0]), 0u);
    EXPECT_EQ(links(*p[2]), 0u);
    pressPoint(*g, 3, Ostrel::MOUSE_RIGHT);
    EXPECT_EQ(m_signals.order, "cc") << "also for a point without lines";
    // A press on no point.
    m_signals.order.clear();
    // This is (508, 536) on the field, well away from the four points. The press counts as a move.
    mouseMove(700, 600);
    mouseDown();
    EXPECT_EQ(m_signals.order, "m");
    // Point 2 still wants id 2 and has lost its line, so the game is not solved.
    EXPECT_FALSE(g->isFinished(false));
}

TEST_F(ConnectPoints, TheWantedLinesAsAMultisetWinAndBlinkUntilTheEnd) {
    // A (id 1) wants two points of id 2; B and C (id 2) want A.
    Punkteverbinden* g = play(dotGame(dot(100, 100, 1, L"", L"2 2") + dot(300, 100, 2, L"", L"1") +
                                      dot(300, 300, 2, L"", L"1") + dot(500, 500, 7, L"", L"")));
    ASSERT_NE(g, nullptr);
    // Fifteen of the 60 seconds pass, so the share reported at the end is 45 / 60 = 0.75.
    frames(15, 1.0);
    pressPoint(*g, 0);
    pressPoint(*g, 1);
    // B has what it wants, but A has one line to an id 2 and wants two. If the goals were compared
    // as a set, this would already count as solved.
    EXPECT_FALSE(g->isFinished(false));
    // The first join left B selected, so A is selected again before C is pressed. A and B are
    // already joined, and no second line comes of it.
    pressPoint(*g, 0);
    pressPoint(*g, 2);
    EXPECT_TRUE(g->isFinished(false));
    EXPECT_TRUE(g->isBlinking());
    // The blink time starts at 0 with the win and runs with the frames. TIMER is 1 here, so the
    // end is not due yet; the 0.8 seconds below bring the total to 1.05 and pass it.
    frame(0.25);
    EXPECT_NEAR(g->getBlinkTime(), 0.25f, 1e-5f);
    // Presses after the win change nothing: a right press would break it.
    pressPoint(*g, 0, Ostrel::MOUSE_RIGHT);
    EXPECT_EQ(links(*g->getPoints()[0]), 2u);
    EXPECT_TRUE(m_events.finishes.empty());
    frame(0.8);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_NEAR(m_events.finishes[0].fraction, 0.75f, 0.01f);

    // Two points that want nothing: a right press solves.
    Punkteverbinden* none = play(dotGame(dot(100, 100, 1, L"-1", L"") + dot(300, 100, 2, L"", L"")));
    ASSERT_NE(none, nullptr);
    // Neither point has a goal, so having no lines meets them, and a press that removes nothing is
    // enough to win.
    pressPoint(*none, 1, Ostrel::MOUSE_RIGHT);
    EXPECT_TRUE(none->isFinished(false));
    // A goal of -1 needs a point whose id is -1.
    Punkteverbinden* any = play(dotGame(dot(100, 100, 1, L"", L"-1") + dot(300, 100, 2, L"", L"1")));
    ASSERT_NE(any, nullptr);
    // The second point's goal of id 1 allows the line. The first point's goal is compared with the
    // id itself, and 2 is not -1: as a goal, -1 does not stand for every id as it does among the
    // accepted ones.
    pressPoint(*any, 0);
    pressPoint(*any, 1);
    EXPECT_EQ(links(*any->getPoints()[0]), 1u);
    EXPECT_FALSE(any->isFinished(false));
}

TEST_F(ConnectPoints, TimeRunningOutEndsNothing) {
    Punkteverbinden* g = play(dotGame(dot(100, 100, 1, L"2", L"2") + dot(300, 100, 2, L"", L"1")));
    ASSERT_NE(g, nullptr);
    // Five seconds past the limit the clock is at exactly 0 and the points can still be joined.
    // The finish then reports 0 / 60.
    frames(65, 1.0);
    EXPECT_EQ(g->getTimeLeft(), 0.0);
    EXPECT_TRUE(m_events.finishes.empty());
    pressPoint(*g, 0);
    pressPoint(*g, 1);
    frames(2, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}

TEST_F(ConnectPoints, PressesThatAreNotForTheFieldChangeNothing) {
    // One point under the help screen's OK button, one under the cancel button.
    Punkteverbinden* g = play(dotGame(L"<PUNKT POSITION=\"160 515\" SIZE=\"100\" ID=\"1\" VALID_CONNECTIONS=\"-1\"/>"
                                      L"<PUNKT POSITION=\"578 606\" SIZE=\"100\" ID=\"2\"/>"),
                              false);
    // The help was left open, so the first press below lands on its OK button while a point lies
    // beneath.
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(manager().isHelpShown());
    Ostrel::GUIWindow* ok = gui().findWindow(L"MINISPIEL_H_OKButton");
    ASSERT_NE(ok, nullptr);
    const FRECT r = ok->getRect();
    mouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Makes sure the pointer is really over the point. Otherwise the missing selection would prove
    // nothing about the help screen.
    ASSERT_TRUE(g->pointPlacement(*g->getPoints()[0]).toQuad().contains(D3DXVECTOR2((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
    mouseDown();
    mouseUp();
    EXPECT_EQ(g->getSelected(), nullptr) << "the help screen is up";
    EXPECT_EQ(m_signals.order, "");
    clickWindow(L"MINISPIEL_H_OKButton");
    settle();
    // The same point answers once the help is closed, so it was the help that kept the press away.
    // It is also selected now, ready for a line to the second point.
    pressPoint(*g, 0);
    ASSERT_EQ(g->getSelected(), g->getPoints()[0]);
    // Point 1 has its centre at 192 + 578 = 770 and 64 + 606 = 670, which is also the middle of
    // the cancel button. The selected point accepts every id, so without the button a line would
    // be drawn.
    mouseMove(770, 670);
    ASSERT_TRUE(g->pointPlacement(*g->getPoints()[1]).toQuad().contains(D3DXVECTOR2(770, 670)));
    mouseDown();
    mouseUp();
    EXPECT_EQ(links(*g->getPoints()[0]), 0u) << "over the cancel button";
    EXPECT_EQ(m_signals.order, "m");
    // A right press on a point normally signals a correct step even without lines, so an unchanged
    // log shows that the hidden game ignores it.
    g->hide();
    pressPoint(*g, 0, Ostrel::MOUSE_RIGHT);
    EXPECT_EQ(m_signals.order, "m") << "hidden";
}

// Lines of width 4 between the point centres: green when wanted, grey when
// not, the wanted ones blinking after the win; the selected point red.
TEST_F(ConnectPoints, LinesAreGreenOrGreyAndBlinkOnceSolved) {
    controltest::prepare();
    Ostrel::guiQualityStencil() = false;
    // The first point accepts id 3 and wants id 2. Its line to the third point can therefore be
    // drawn but is not wanted, while the one to the second point is.
    Punkteverbinden* g = play(dotGame(dot(100, 100, 1, L"3", L"2") + dot(300, 100, 2, L"", L"1") +
                                      dot(100, 300, 3, L"", L"")));
    ASSERT_NE(g, nullptr);
    pressPoint(*g, 0);
    pressPoint(*g, 2);
    // Field corner (192, 64): the grey line runs down x = 292 from y = 164 to 364.
    testsupport::Image img = controltest::drawFrame();
    // A width of 4 about x = 292 covers the columns 290 to 293. The row 264 is halfway between the
    // points, clear of their squares.
    EXPECT_PIXEL(img, 290, 264, 0xFF808080) << "the unwanted line";
    EXPECT_PIXEL(img, 293, 264, 0xFF808080);
    EXPECT_PIXEL(img, 289, 264, 0xFF000000) << "width 4: two pixels each side";
    EXPECT_PIXEL(img, 294, 264, 0xFF000000);
    // Ten pixels beside the centre is still within the point, which reaches 20 to each side, but
    // clear of the line.
    EXPECT_PIXEL(img, 302, 364, 0xFFFF0000) << "the selected point";
    EXPECT_PIXEL_NEAR(img, 492, 164, 0xFF808080, 2) << "another point, white at half alpha";
    pressPoint(*g, 2, Ostrel::MOUSE_RIGHT);
    // The middle button selects the first point without joining it. A left press could draw the
    // grey line again, since the third point was the last one pressed and is accepted.
    pressPoint(*g, 0, Ostrel::MOUSE_MIDDLE);
    pressPoint(*g, 1);
    ASSERT_TRUE(g->isFinished(false));
    img = controltest::drawFrame();
    // The wanted line runs along y = 164 and covers the rows 162 to 165, with 392 halfway between
    // the points.
    EXPECT_PIXEL(img, 392, 163, 0xFF00FF00) << "the wanted line, lit";
    EXPECT_PIXEL(img, 392, 165, 0xFF00FF00);
    EXPECT_PIXEL(img, 392, 161, 0xFF000000);
    // The pictures are taken 0, 0.15 and 0.25 seconds after the win and show the line lit, dark
    // and lit again, as a blink of 0.2 seconds that begins lit does. All lie within the finish
    // delay of 1 second, so the game is still on the screen.
    frame(0.15);
    img = controltest::drawFrame();
    EXPECT_PIXEL(img, 392, 163, 0xFF000000) << "the second half of a blink";
    frame(0.1);
    img = controltest::drawFrame();
    EXPECT_PIXEL(img, 392, 163, 0xFF00FF00);
}
