// The jigsaw: loose copies of the target pieces dragged with the scripted
// mouse, picked and snapped by the alpha of their pictures.

#include "MinigameHarness.h"

#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "minigames/MinispielRandom.h"
#include "minigames/Puzzle.h"
#include "tests/gui/ControlTestUtil.h"

#include <functional>

using namespace minitest;
using Solitaire::Puzzle;
using Solitaire::PuzzleTeil;

namespace {

// A 64 x 64 animation "MG_JIG_<name>" whose pixels say `opaque`.
void jigsawAnimation(const std::wstring& name, const std::function<bool(int, int)>& opaque, D3DCOLOR colour) {
    Ostrel::AnimationLibrary& library = Ostrel::AnimationLibrary::instance();
    if (library.findAnimation(L"MG_JIG_" + name))
        return;
    auto* t = new Ostrel::Texture2D();
    ASSERT_TRUE(t->create(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Rows are addressed through the pitch, since a locked texture may have rows longer than 64 *
    // 4 bytes. Clear pixels keep their colour and lose only the alpha, so alpha alone separates
    // them from opaque ones.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] =
                opaque(x, y) ? colour : (colour & 0x00FFFFFF);
    t->getD3DTextureRef()->UnlockRect(0);
    t->setName(L"mg_jig_" + name);
    library.getTextures().addTexture(t, true);
    Ostrel::XMLNode root = testsupport::parse(L"<ANI><ANIMATION_2D NAME=\"MG_JIG_" + name + L"\"><FRAMES TEXTUR=\"mg_jig_" +
                                              name + L"\"/></ANIMATION_2D></ANI>");
    library.load(root);
}

// LEFT is opaque for x below 32 and TOP for y below 32, so a pointer at (10, 10) inside a piece is
// on an opaque pixel of all three pictures.
void jigsawAnimations() {
    jigsawAnimation(L"FULL", [](int, int) { return true; }, 0xFFFF0000);
    jigsawAnimation(L"LEFT", [](int x, int) { return x < 32; }, 0xFF00FF00);
    jigsawAnimation(L"TOP", [](int, int y) { return y < 32; }, 0xFF0000FF);
}

// The field: 640 x 640 pixels at (192, 64); with SIZE 640 a picture unit is a pixel.
std::wstring jigsawTemplates() {
    // The field reaches from (192, 64) to (832, 704). The cancel button, 720 to 820 across and 650
    // to 690 down, lies over its lower part, so a piece can be placed beneath the button.
    return window(L"PUZZLE_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false) +
           window(L"PUZZLE_SPIELFELD", L"WINDOW", 192, 64, 640, 640) + window(L"PUZZLE_VG", L"WINDOW", 0, 0, 1024, 768) +
           window(L"PUZZLE_CANCEL", L"BUTTON", 720, 650, 100, 40) + window(L"PUZZLE_HILFE", L"BUTTON", 20, 700, 100, 40) +
           window(L"PUZZLE_ANZEIGE", L"WINDOW", 0, 0, 10, 10) + timerBar(L"TIMER_BAR", 300, 20);
}

std::wstring jigsawGame(const std::wstring& attributes, const std::wstring& pieces) {
    return L"<MINIGAMES><MINISPIEL TYPE=\"PUZZLE\" NAME=\"MINIGAME_1\" LSG_TIME=\"60\" TIMER=\"1\" HILFE_ID=\"MG_HELP\" "
           L"SIZE=\"640\" " +
           attributes + L">" + pieces + L"</MINISPIEL></MINIGAMES>";
}

std::wstring piece(const std::wstring& kind, const std::wstring& animation, const std::wstring& position,
                   const std::wstring& start, const std::wstring& extra = L"") {
    std::wstring s = L"<" + kind + L" ANIMATION=\"MG_JIG_" + animation + L"\" POSITION=\"" + position + L"\"";
    // An empty start leaves the attribute out altogether, and the game then chooses the loose
    // copy's place itself.
    if (!start.empty())
        s += L" START_POSITION=\"" + start + L"\"";
    return s + L" " + extra + L"/>";
}

class Jigsaw : public MinigameTest {
protected:
    void SetUp() override {
        MinigameTest::SetUp();
        jigsawAnimations();
    }
    // Clears the previous game first, so pointers to it or its pieces must not be used after
    // another call. With closeHelp false the game is left behind its help screen.
    Puzzle* play(const std::wstring& definitions, bool closeHelp = true) {
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        // A fixed seed gives each game the same random numbers, so pieces without a start position
        // land in the same places on every run.
        Solitaire::seedMinispielRandom(11);
        loadGames(jigsawTemplates(), definitions);
        auto* g = dynamic_cast<Puzzle*>(manager().findByName(L"MINIGAME_1"));
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        EXPECT_TRUE(start(L"MINIGAME_1"));
        if (closeHelp) {
            clickWindow(L"MINISPIEL_H_OKButton");
            settle();
        }
        return g;
    }
    // The piece's corner in screen pixels.
    static D3DXVECTOR2 corner(const Puzzle& g, const PuzzleTeil& p) { return g.toScreenPoint(p.m_position.m_value); }
    // Presses at the first point and releases at the second, with a stop halfway so that the piece
    // is really carried by moves. The piece keeps its offset from the pointer: its corner ends at
    // the second point minus where it was grabbed.
    void drag(const D3DXVECTOR2& from, const D3DXVECTOR2& to) {
        mouseMove(from.x, from.y);
        mouseDown();
        mouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
        mouseMove(to.x, to.y);
        mouseUp();
    }
};

} // namespace

TEST_F(Jigsaw, PiecesReadTheirPlacesInFieldFractions) {
    // All four numbers are 0.2, so a loose copy without START_POSITION has just one place to go
    // and can be checked exactly.
    Puzzle* g = play(jigsawGame(L"INTI_POS=\"0.2 0.2 0.2 0.2\"",
                                piece(L"PUZZLE_TEIL", L"FULL", L"320 160", L"") +
                                    piece(L"PUZZLE_TEIL", L"LEFT", L"0", L"10", L"SIZE=\"128 32\"") +
                                    piece(L"PUZZLE_TEIL_SINNLOS", L"TOP", L"0", L"")));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->getTeile().size(), 2u);
    const PuzzleTeil& a = *g->getTeile()[0];
    // Places are kept as fractions of SIZE: 320 / 640 = 0.5 and 160 / 640 = 0.25. Sizes follow the
    // same rule, so 128 by 32 becomes 0.2 by 0.05.
    EXPECT_FLOAT_EQ(a.m_position.m_value.x, 0.5f);
    EXPECT_FLOAT_EQ(a.m_position.m_value.y, 0.25f);
    EXPECT_FLOAT_EQ(a.m_size.x, 0.1f) << "the frame's 64 pixels of 640";
    EXPECT_FLOAT_EQ(g->getTeile()[1]->m_size.x, 0.2f) << "SIZE wins over the frame";
    EXPECT_FLOAT_EQ(g->getTeile()[1]->m_size.y, 0.05f);
    EXPECT_EQ(g->getTeile()[1]->m_id, a.m_id + 1);
    ASSERT_EQ(g->getLoseTeile().size(), 3u) << "two copies and a decoy";
    // A loose copy carries the id of the target it was made from. This is the link between the
    // two, as their pictures may be alike.
    EXPECT_EQ(g->getLoseTeile()[0]->m_id, a.m_id);
    EXPECT_FLOAT_EQ(g->getLoseTeile()[0]->m_position.m_value.x, 0.2f) << "INTI_POS";
    EXPECT_FLOAT_EQ(g->getLoseTeile()[0]->m_position.m_value.y, 0.2f);
    // The single number 10 serves both axes, so the corner is at 192 + 10 = 202 and 64 + 10 = 74.
    const D3DXVECTOR2 start = corner(*g, *g->getLoseTeile()[1]);
    EXPECT_FLOAT_EQ(start.x, 202.0f) << "START_POSITION 10 from the field's corner";
    EXPECT_FLOAT_EQ(start.y, 74.0f);
    // A game without SIZE measures its field as 100 units. Each pass loads a new game, so g and
    // the pieces taken from it are not to be used any more.
    for (const std::wstring& size : {std::wstring(L""), std::wstring(L"SIZE=\"400\"")}) {
        Puzzle* s = play(L"<MINIGAMES><MINISPIEL TYPE=\"PUZZLE\" NAME=\"MINIGAME_1\" " + size + L"/></MINIGAMES>");
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->getSize().x, size.empty() ? 100.0f : 400.0f);
        EXPECT_FLOAT_EQ(s->getSize().y, size.empty() ? 100.0f : 400.0f);
    }
}

// Which loose piece a press picks: the upper one, unless the pointer lies on
// a transparent part of its picture while the pick test is on.
TEST_F(Jigsaw, PicksFollowTheAlphaOfThePictures) {
    struct Case {
        const char* what;
        std::wstring checkAlpha;
        D3DXVECTOR2 offset; // from both pieces' corner (at 300, 300 on the screen)
        int picked;         // 0 the lower, 1 the upper, -1 none
    } cases[] = {
        {"the upper piece's opaque half", L"", {10, 10}, 1},
        {"its transparent half shows the lower piece", L"", {50, 10}, 0},
        {"without the pick test the upper one", L"CHECK_ALPHA=\"1 0\"", {50, 10}, 1},
        {"a single value switches only the drop test", L"CHECK_ALPHA=\"0\"", {50, 10}, 0},
        {"the last column inside", L"", {63.5f, 63.5f}, 0},
        {"beyond the right edge", L"", {64.5f, 10}, -1},
        {"above the top edge", L"", {10, -0.5f}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 108 and 236 put both pieces' corners at 192 + 108 = 300 and 64 + 236 = 300. The
        // half-clear picture is defined second and so lies on top of the full one.
        Puzzle* g = play(jigsawGame(c.checkAlpha, piece(L"PUZZLE_TEIL", L"FULL", L"0", L"108 236") +
                                                      piece(L"PUZZLE_TEIL", L"LEFT", L"100", L"108 236")));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->getLoseTeile().size(), 2u);
        // Both pointers are taken before the press, because picking a piece moves it to the end of
        // the list and the indices would then name other pieces.
        PuzzleTeil* lower = g->getLoseTeile()[0];
        PuzzleTeil* upper = g->getLoseTeile()[1];
        ASSERT_FLOAT_EQ(corner(*g, *upper).x, 300.0f);
        mouseMove(300.0f + c.offset.x, 300.0f + c.offset.y);
        mouseDown();
        EXPECT_EQ(g->getDragged(), c.picked < 0 ? nullptr : c.picked == 0 ? lower : upper);
        if (g->getDragged()) {
            EXPECT_EQ(g->getLoseTeile().back(), g->getDragged()) << "the picked piece goes on top";
        }
        // Releasing ends the drag whether or not anything was picked, so no case leaves a held
        // piece behind.
        mouseUp();
        EXPECT_EQ(g->getDragged(), nullptr);
    }
}

// Where a drop snaps: the pointer over the piece's own open target (its
// opaque part while the drop test is on), its corner nearer than MAX_DIST.
TEST_F(Jigsaw, DropsSnapOntoTheirOwnTargetOnly) {
    // The limit is 25 pixels when MAX_DIST is absent, and the distance must be below it: offsets
    // 15 and 20 make exactly 25 and fail, 15 and 19 make about 24.2 and pass. In these cases the
    // pointer stays over the target's opaque half, at most at column 5 + 26 = 31, so the distance
    // alone decides.
    struct Case {
        const char* what;
        std::wstring attributes;
        int piece;               // the loose piece dragged (0 .. 2; 2 the decoy)
        D3DXVECTOR2 grab;        // pointer inside the piece, from its corner
        D3DXVECTOR2 cornerAt;    // where its corner is dropped, from the first target's corner
        bool snaps;
    } cases[] = {
        {"on the corner", L"", 0, {10, 10}, {0, 0}, true},
        {"24.9 pixels off", L"", 0, {5, 5}, {24.9f, 0}, true},
        {"25 pixels off", L"", 0, {5, 5}, {25, 0}, false},
        {"15 and 20: 25 off", L"", 0, {5, 5}, {15, 20}, false},
        {"15 and 19", L"", 0, {5, 5}, {15, 19}, true},
        {"MAX_DIST 40 takes 26 off", L"MAX_DIST=\"40\"", 0, {5, 5}, {26, 0}, true},
        {"pointer over the target's transparent half", L"CHECK_ALPHA=\"1 0\"", 0, {40, 10}, {0, 0}, false},
        {"the same without the drop test", L"CHECK_ALPHA=\"0 0\"", 0, {40, 10}, {0, 0}, true},
        {"a twin picture snaps only onto its own target", L"", 1, {10, 10}, {0, 0}, false},
        {"a decoy never snaps", L"", 2, {10, 10}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Targets at (100, 100) and (300, 100); loose copies at (100, 400), (300, 400), the decoy (500, 400).
        Puzzle* g = play(jigsawGame(c.attributes,
                                    piece(L"PUZZLE_TEIL", L"LEFT", L"100", L"100 400") +
                                        piece(L"PUZZLE_TEIL", L"LEFT", L"300 100", L"300 400") +
                                        piece(L"PUZZLE_TEIL_SINNLOS", L"LEFT", L"0", L"500 400")));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->getLoseTeile().size(), 3u);
        // Index 1 is the loose copy of the second target. Its picture equals that of the first, so
        // dropping it there shows that the id counts and not the look.
        PuzzleTeil* p = g->getLoseTeile()[size_t(c.piece)];
        const PuzzleTeil& target = *g->getTeile()[0];
        const D3DXVECTOR2 from = corner(*g, *p) + c.grab;
        // Adding the grab offset to both ends makes cornerAt the exact distance between the
        // dropped corner and the target's corner.
        const D3DXVECTOR2 to = corner(*g, target) + c.cornerAt + c.grab;
        drag(from, to);
        EXPECT_EQ(g->getDragged(), nullptr);
        // A snap closes the loose piece and its target together, and a failed drop leaves both
        // open. The second target stays open in every case, so no snap here wins the game.
        EXPECT_EQ(!p->m_open, c.snaps);
        EXPECT_EQ(!target.m_open, c.snaps);
        if (c.snaps) {
            EXPECT_EQ(g->getLoseTeile().front(), p) << "a placed piece is drawn first";
            // The slide home takes one second and is even: halfway through, a piece dropped 24.9
            // pixels off is still 12.45 away. The next 0.6 seconds carry it past the end, where it
            // must sit exactly on the target.
            frame(0.5);
            EXPECT_NEAR(corner(*g, *p).x, corner(*g, target).x + c.cornerAt.x * 0.5f, 0.01f) << "sliding";
            frame(0.6);
            EXPECT_FLOAT_EQ(corner(*g, *p).x, corner(*g, target).x);
            // Pressing on a placed piece must not pick it up again, or a solved part could be
            // pulled apart.
            drag(corner(*g, *p) + D3DXVECTOR2(5, 5), D3DXVECTOR2(600, 600));
            EXPECT_FLOAT_EQ(corner(*g, *p).x, corner(*g, target).x) << "a placed piece stays";
        } else {
            EXPECT_FLOAT_EQ(corner(*g, *p).x, to.x - c.grab.x) << "stays where it was dropped";
            // A piece that did not snap keeps the top place it got when it was picked.
            EXPECT_EQ(g->getLoseTeile().back(), p);
        }
    }
}

TEST_F(Jigsaw, DragsStopAtTheMainWindowsBorder) {
    Puzzle* g = play(jigsawGame(L"", piece(L"PUZZLE_TEIL", L"FULL", L"0", L"400 300")));
    ASSERT_NE(g, nullptr);
    PuzzleTeil* p = g->getLoseTeile()[0];
    // The border is that of the 1024 x 768 main window, not of the field. The pointer would put
    // the corner at (1090, 890), but it stops where the 64-pixel piece still fits, at (960, 704);
    // on the way back it stops at zero.
    drag(corner(*g, *p) + D3DXVECTOR2(10, 10), D3DXVECTOR2(1100, 900));
    EXPECT_FLOAT_EQ(corner(*g, *p).x, 1024.0f - 64.0f) << "its right edge on the window's";
    EXPECT_FLOAT_EQ(corner(*g, *p).y, 768.0f - 64.0f);
    drag(corner(*g, *p) + D3DXVECTOR2(10, 10), D3DXVECTOR2(-50, -50));
    EXPECT_FLOAT_EQ(corner(*g, *p).x, 0.0f);
    EXPECT_FLOAT_EQ(corner(*g, *p).y, 0.0f);
}

TEST_F(Jigsaw, PlacingEveryTargetWinsAndTheEndPiecesFadeIn) {
    Puzzle* g = play(jigsawGame(L"", piece(L"PUZZLE_TEIL", L"FULL", L"100", L"100 400") +
                                         piece(L"PUZZLE_TEIL", L"TOP", L"300 100", L"300 400") +
                                         piece(L"PUZZLE_TEIL_SINNLOS", L"LEFT", L"0", L"500 400") +
                                         piece(L"PUZZLE_TEIL_ENDE", L"FULL", L"0", L"")));
    ASSERT_NE(g, nullptr);
    // 15 of the 60 seconds are spent before the first drag, which leaves 45 / 60 = 0.75 for the
    // finish.
    frames(15, 1.0);
    for (int i = 0; i < 2; ++i) {
        // The loose piece is looked up by id on each pass, since the drag before has reordered the
        // list: picked pieces go to its end and placed ones to its front.
        PuzzleTeil* p = nullptr;
        for (PuzzleTeil* l : g->getLoseTeile())
            if (l->m_id == g->getTeile()[size_t(i)]->m_id)
                p = l;
        ASSERT_NE(p, nullptr);
        // Dropped 2 pixels right of and 1 below the exact place, so that the last piece still has
        // some way to slide when the game is won.
        drag(corner(*g, *p) + D3DXVECTOR2(10, 10), corner(*g, *g->getTeile()[size_t(i)]) + D3DXVECTOR2(12, 11));
        // Only the second drop wins. The decoy is still loose at that moment, so it does not count
        // among the pieces to be placed.
        EXPECT_EQ(g->isFinished(false), i == 1);
    }
    EXPECT_FLOAT_EQ(g->getFinishDelay(), 1.0f) << "the delay starts while the last piece slides";
    frame(0.25);
    EXPECT_NEAR(g->getEndTime(), 0.25f, 1e-4f);
    // After the win what is still loose (the decoy) can be moved; the
    // placed pieces cannot, and nothing more snaps.
    PuzzleTeil* decoy = g->getLoseTeile().back();
    const D3DXVECTOR2 at = corner(*g, *decoy);
    // The decoy was grabbed 5 pixels inside its corner, so a release at (700, 200) leaves the
    // corner at (695, 195).
    drag(at + D3DXVECTOR2(5, 5), D3DXVECTOR2(700, 200));
    EXPECT_FLOAT_EQ(corner(*g, *decoy).x, 695.0f) << "the decoy follows the pointer";
    EXPECT_FLOAT_EQ(corner(*g, *decoy).y, 195.0f);
    PuzzleTeil* placed = g->getLoseTeile().front();
    frame(0.0);
    // The last piece is still on its way, 0.25 seconds into its slide, so it is compared with
    // where it is now and not with its target.
    const D3DXVECTOR2 home = corner(*g, *placed);
    drag(home + D3DXVECTOR2(10, 10), home + D3DXVECTOR2(200, 10));
    EXPECT_FLOAT_EQ(corner(*g, *placed).x, home.x) << "a placed piece stays";
    EXPECT_TRUE(m_events.finishes.empty());
    // With the 0.25 seconds above this makes 1.05, just past the finish delay of one second.
    frame(0.8);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_NEAR(m_events.finishes[0].fraction, 0.75f, 0.01f);
}

TEST_F(Jigsaw, TimeRunningOutEndsNothing) {
    Puzzle* g = play(jigsawGame(L"", piece(L"PUZZLE_TEIL", L"FULL", L"100", L"100 400")));
    ASSERT_NE(g, nullptr);
    // 65 seconds run past the limit of 60. The clock stops at zero and the game stays open, so the
    // piece can still be placed below.
    frames(65, 1.0);
    EXPECT_EQ(g->getTimeLeft(), 0.0);
    EXPECT_TRUE(m_events.finishes.empty());
    PuzzleTeil* p = g->getLoseTeile()[0];
    drag(corner(*g, *p) + D3DXVECTOR2(10, 10), corner(*g, *g->getTeile()[0]) + D3DXVECTOR2(10, 10));
    // Two seconds cover the one-second finish delay; the win is then reported with a fraction of
    // zero.
    frames(2, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}

// Presses on the help screen, on the buttons or with another button pick nothing.
TEST_F(Jigsaw, PressesThatAreNotForTheFieldPickNothing) {
    // A piece under the help screen's OK button and one under the cancel button.
    Puzzle* g = play(jigsawGame(L"CHECK_ALPHA=\"0 0\"", piece(L"PUZZLE_TEIL", L"FULL", L"320", L"0 0", L"SIZE=\"640\"")),
                     false);
    // The piece is 640 units wide and starts at the field's corner, so it covers the whole field.
    // With both alpha tests off, a press that picks nothing was refused because of the window, the
    // button or the state of the game, not for want of a piece.
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(manager().isHelpShown());
    Ostrel::GUIWindow* ok = gui().findWindow(L"MINISPIEL_H_OKButton");
    ASSERT_NE(ok, nullptr);
    const FRECT r = ok->getRect();
    mouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    mouseDown();
    EXPECT_EQ(g->getDragged(), nullptr) << "the help screen is up";
    mouseUp();
    clickWindow(L"MINISPIEL_H_OKButton");
    settle();
    // This is the middle of the cancel button, and still inside the field and the piece under it.
    mouseMove(770, 670);
    mouseDown();
    EXPECT_EQ(g->getDragged(), nullptr) << "over the cancel button";
    mouseUp();
    mouseMove(400, 400);
    mouseDown(Ostrel::MOUSE_RIGHT);
    EXPECT_EQ(g->getDragged(), nullptr) << "the right button";
    mouseUp(Ostrel::MOUSE_RIGHT);
    // The same point as the right press, now with the left button: the piece can be picked here,
    // which gives the refusals around it their meaning.
    mouseDown();
    EXPECT_NE(g->getDragged(), nullptr) << "the piece itself";
    mouseUp();
    // The pointer has not moved, so hiding the game is the only difference from the press that
    // just succeeded.
    g->hide();
    mouseDown();
    EXPECT_EQ(g->getDragged(), nullptr) << "hidden";
}

// Targets in the help colour, the loose pieces over them with their shadows.
TEST_F(Jigsaw, TargetsShowTheHelpColourUnderTheLoosePieces) {
    controltest::prepare();
    Ostrel::guiQualityStencil() = false;
    // The target lies at (100, 100) and its loose copy at (300, 100), far enough apart for both to
    // be seen. The help colour multiplies the picture, turning full red FF into 80 on the target,
    // while the loose copy keeps its own colour.
    Puzzle* g = play(jigsawGame(L"COLOR_ZIEL_HELP=\"FF808080\"", piece(L"PUZZLE_TEIL", L"FULL", L"100", L"300 100")));
    ASSERT_NE(g, nullptr);
    const testsupport::Image img = controltest::drawFrame();
    EXPECT_PIXEL(img, 192 + 130, 64 + 130, 0xFF800000) << "the target, tinted";
    EXPECT_PIXEL(img, 192 + 330, 64 + 130, 0xFFFF0000) << "the loose copy";
    // The piece covers 64 pixels from 300 on, so 363 is its last column and 364 already shows the
    // background. A placement wrong by one pixel would fail one of these two checks.
    EXPECT_PIXEL(img, 192 + 300 + 63, 64 + 100 + 63, 0xFFFF0000) << "its last pixel";
    EXPECT_PIXEL(img, 192 + 300 + 64, 64 + 100 + 10, 0xFF000000) << "one past it";
}

// The shipped game's window is a layer that lets the pointer through to the
// screens holding it, with no window of its own over the field: a piece
// scattered partly beyond the field is still taken by its part out there,
// while the buttons keep their presses.
TEST_F(Jigsaw, PiecesBeyondTheFieldAreTakenThroughTheLayer) {
    std::wstring layer = window(L"PUZZLE_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false);
    const std::wstring anGoal = L"<ANIMATION_GOAL NAME=\"AN\" SPEED=\"1\" INTERPOLATE_GUIRECTS=\"0\"/>";
    // A replacement of length zero inserts the option before the first GUIRECT. The goal text
    // searched for next must match what window() writes to the letter, for std::wstring::replace
    // throws when the search has found nothing.
    layer.replace(layer.find(L"<GUIRECT>"), 0, L"<OPTIONS INPUT_IGNORE=\"1\"/>");
    layer.replace(layer.find(anGoal), anGoal.size(),
                  L"<ANIMATION_GOAL NAME=\"AN\" SPEED=\"1\" INTERPOLATE_GUIRECTS=\"0\"><OPTIONS INPUT_IGNORE=\"1\"/>"
                  L"</ANIMATION_GOAL>");
    std::wstring templates = jigsawTemplates();
    const size_t plain = templates.find(L"<WINDOW TYPE=\"WINDOW\" NAME=\"PUZZLE_SPIELFELD\"");
    ASSERT_NE(plain, std::wstring::npos);
    // Everything in front of the field's window is the main window's template, so replacing that
    // stretch exchanges it and leaves the rest untouched.
    templates.replace(0, plain, layer);
    // Nor does the shipped game have a window over the field.
    const size_t vg = templates.find(L"<WINDOW TYPE=\"WINDOW\" NAME=\"PUZZLE_VG\"");
    ASSERT_NE(vg, std::wstring::npos);
    // Cuts from the start of PUZZLE_VG to the start of the cancel button, which relies on these
    // two following each other directly in jigsawTemplates().
    templates.erase(vg, templates.find(L"<WINDOW TYPE=\"BUTTON\" NAME=\"PUZZLE_CANCEL\"") - vg);
    // The same steps as in play(), written out because that function loads the plain templates.
    manager().clear();
    gui().clear();
    Solitaire::seedMinispielRandom(11);
    // One piece below the field's bottom edge (704), one under the cancel button.
    loadGames(templates, jigsawGame(L"CHECK_ALPHA=\"0 0\"", piece(L"PUZZLE_TEIL", L"FULL", L"0", L"560 620") +
                                                               piece(L"PUZZLE_TEIL", L"FULL", L"0", L"520 580")));
    auto* g = dynamic_cast<Puzzle*>(manager().findByName(L"MINIGAME_1"));
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(start(L"MINIGAME_1"));
    clickWindow(L"MINISPIEL_H_OKButton");
    settle();
    // Checked after the start because the AN goal brings options of its own. The flag is written
    // into the window and into the goal alike.
    ASSERT_TRUE(g->getWindow()->getOptions().m_inputIgnore) << "the layer lets the pointer through";
    PuzzleTeil* below = g->getLoseTeile()[0];
    // 64 + 620 = 684, so only the piece's top 20 rows lie within the field, which ends at 704, and
    // the other 44 hang below it.
    ASSERT_FLOAT_EQ(corner(*g, *below).y, 684.0f);
    // The second piece has its corner at (712, 644) and lies under this point, while the first
    // begins only at x = 752. The button must win over the piece even though the layer lets the
    // pointer through.
    mouseMove(720, 670);
    mouseDown();
    EXPECT_EQ(g->getDragged(), nullptr) << "over the cancel button";
    mouseUp();
    // (790, 730) is below both the field and the cancel button, and 38 by 46 pixels inside the
    // piece. Released at (500, 400), its corner therefore comes to (462, 354).
    drag(D3DXVECTOR2(790, 730), D3DXVECTOR2(500, 400));
    EXPECT_FLOAT_EQ(corner(*g, *below).x, 752.0f - 290.0f) << "taken by its part below the field";
    EXPECT_FLOAT_EQ(corner(*g, *below).y, 684.0f - 330.0f);
}
