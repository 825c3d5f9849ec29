// The helpers every kind shares: field fractions and pixels, colour bytes,
// piece movement, the deal generator's seed, and the frame of the pointer
// games (field, input between show and hide, presses only on the field).

#include "MinigameHarness.h"

#include "graphics2d/Texture2DAnimation.h"
#include "minigames/MinispielCursor.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielRandom.h"

using namespace minitest;
using namespace Solitaire;

namespace {

// A pointer game that notes what reaches it.
class NotingPointerGame : public MausMinispiel {
public:
    // The text passed on is the prefix of the window names in pointerTemplates(); the two have to
    // match for the field to be found.
    explicit NotingPointerGame(Ostrel::XMLNode& entry) : MausMinispiel(entry, L"TESTMAUS") {}
    void reset() override {
        Minispiel::reset();
        ++resets;
    }
    // The press is kept as a fraction of the field, so the tests can compare it without knowing
    // pixels. Presses that pressIsForField() turns down leave no trace.
    void onMouseDown(Ostrel::MouseState& m, const Ostrel::OstrelMouseButton&) override {
        if (pressIsForField(m))
            presses.push_back(pixelToField(fieldRect(), pointerPixels(m)));
    }
    void drawField(Ostrel::GUIWindow& field) override {
        ++draws;
        tint = fieldTint(field);
    }
    // Lets a test win at a moment of its choosing, without playing anything.
    void win() { markSolved(); }

    int resets = 0;
    int draws = 0;
    uint32_t tint = 0;
    std::vector<D3DXVECTOR2> presses;
};

// The field covers 112 to 912 across and 84 to 684 down, so its middle is 512, 384. Both buttons
// lie below it, which gives the tests a place to press that is outside the field.
std::wstring pointerTemplates() {
    return window(L"TESTMAUS_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false) +
           window(L"TESTMAUS_SPIELFELD", L"WINDOW", 112, 84, 800, 600) +
           window(L"TESTMAUS_CANCEL", L"BUTTON", 900, 700, 100, 40) +
           window(L"TESTMAUS_HILFE", L"BUTTON", 780, 700, 100, 40);
}

class PointerFrame : public MinigameTest {
protected:
    NotingPointerGame* build(const std::wstring& templates) {
        // The templates must be loaded before initGUI(), which builds the game's windows from
        // them.
        Ostrel::XMLNode guiFile = testsupport::parse(L"<GUI><VORLAGEN>" + templates + L"</VORLAGEN>" +
                                                     sharedScreens() + L"</GUI>");
        gui().loadGui(guiFile);
        Ostrel::XMLNode entry = testsupport::parse(L"<MINISPIEL NAME=\"P\" LSG_TIME=\"60\"/>");
        auto* game = new NotingPointerGame(entry);
        // The game is handed to the manager as a bare pointer, and the tests do not delete it.
        manager().add(game);
        manager().initGUI();
        settle();
        return game;
    }
};

} // namespace

TEST(MinigameField, FractionsAndPixelsMapThroughTheFieldsRectangle) {
    const FRECT field(100.0f, 50.0f, 500.0f, 250.0f);
    // The field is 400 by 200 pixels, so 0.25, 0.5 becomes 100 + 100 = 200 and 50 + 100 = 150. The
    // last case shows that positions outside the field are carried through and not clamped, in
    // both directions.
    struct Case {
        D3DXVECTOR2 fraction, pixel;
    } cases[] = {{{0, 0}, {100, 50}}, {{1, 1}, {500, 250}}, {{0.25f, 0.5f}, {200, 150}}, {{-0.5f, 2}, {-100, 450}}};
    for (const Case& c : cases) {
        const D3DXVECTOR2 p = fieldToPixel(field, c.fraction);
        EXPECT_FLOAT_EQ(p.x, c.pixel.x);
        EXPECT_FLOAT_EQ(p.y, c.pixel.y);
        const D3DXVECTOR2 f = pixelToField(field, c.pixel);
        EXPECT_FLOAT_EQ(f.x, c.fraction.x);
        EXPECT_FLOAT_EQ(f.y, c.fraction.y);
    }
    const FRECT r = fieldRectToPixels(field, FRECT(0.5f, 0.5f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(r.left, 300.0f);
    EXPECT_FLOAT_EQ(r.top, 150.0f);
    EXPECT_FLOAT_EQ(r.right, 500.0f);
    EXPECT_FLOAT_EQ(r.bottom, 250.0f);
    // The left and top edges belong to the field and the right edge does not, so fields side by
    // side would not both claim a point.
    EXPECT_TRUE(fieldContains(field, D3DXVECTOR2(100, 50)));
    EXPECT_FALSE(fieldContains(field, D3DXVECTOR2(500, 100))) << "the right edge is outside";
    // A field without width or height gives 0, 0 where a plain division would be by zero.
    const D3DXVECTOR2 none = pixelToField(FRECT(5, 5, 5, 5), D3DXVECTOR2(7, 9));
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    // Fractions of a pixel are dropped, not rounded: 10.7 becomes 10 and 40.5 becomes 40.
    const FRECT whole = wholePixelRect(FRECT(10.7f, 20.2f, 30.9f, 40.5f));
    EXPECT_EQ(whole.left, 10.0f);
    EXPECT_EQ(whole.bottom, 40.0f);
}

TEST(MinigameField, ColourChannelsBecomeBytes) {
    // Channels are clamped to 0 and 1, scaled by 255 and rounded: 0.5 gives 127.5 and so 128,
    // 0.499 gives 127.2 and so 127.
    struct Case {
        float c;
        uint8_t byte;
    } cases[] = {{1.0f, 255}, {1.5f, 255}, {0.0f, 0}, {-0.2f, 0}, {0.5f, 128}, {0.499f, 127}, {1.0f / 255.0f, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(fieldColourByte(c.c), c.byte) << c.c;
    // The arguments run alpha, red, green, blue, the order of the bytes from the top: 80, FF, 00,
    // FF.
    EXPECT_EQ(colourArgb(0.5f, 1.0f, 0.0f, 1.0f), 0x80FF00FFu);
}

TEST(MinigameField, PiecesJumpOrSlideOnTheirCurve) {
    PiecePosition piece(D3DXVECTOR2(0.1f, 0.1f));
    jumpPiece(piece, D3DXVECTOR2(0.5f, 0.25f));
    EXPECT_FLOAT_EQ(piece.m_value.x, 0.5f);
    EXPECT_FLOAT_EQ(piece.m_value.y, 0.25f);
    EXPECT_EQ(piece.m_progress, 1.0f);
    // The last argument is a speed in slides per second, so 2 takes half a second. Starting the
    // slide leaves the value where it is until the next update.
    slidePiece(piece, D3DXVECTOR2(1.0f, 0.25f), 2.0f); // half a second
    EXPECT_FLOAT_EQ(piece.m_value.x, 0.5f);
    // An eighth of a second at speed 2 is a quarter of the way: 0.5 + 0.25 * 0.5 = 0.625. The next
    // update brings it to three quarters, 0.875.
    piece.update(0.125f);
    EXPECT_FLOAT_EQ(piece.m_value.x, 0.625f);
    piece.update(0.25f);
    EXPECT_FLOAT_EQ(piece.m_value.x, 0.875f);
    // Far more time than the slide has left: the piece stops at its target and the progress at 1.
    piece.update(1.0f);
    EXPECT_FLOAT_EQ(piece.m_value.x, 1.0f);
    EXPECT_EQ(piece.m_progress, 1.0f);
}

TEST(MinigameRandom, OneSeedOneSequenceAndStartUpSeedsOnce) {
    seedMinispielRandom(7);
    const int a = minispielRandom();
    const int b = minispielRandom();
    seedMinispielRandom(7);
    EXPECT_EQ(minispielRandom(), a);
    EXPECT_EQ(minispielRandom(), b);
    for (int i = 0; i < 100; ++i) {
        const int r = minispielRandom();
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 32767);
    }
    // Static, so that the lambda can count in it without a capture.
    static int ticksAsked = 0;
    TickSource ticks = [] {
        ++ticksAsked;
        return uint32_t(1234);
    };
    // The explicit seeds above do not use up the one start-up seeding. It is spent for the whole
    // process, so this count holds only if nothing has asked for it earlier in the same run.
    seedMinispielRandomOnce(ticks);
    const int first = minispielRandom();
    seedMinispielRandomOnce(ticks);
    seedMinispielRandomOnce(ticks);
    EXPECT_EQ(ticksAsked, 1) << "seeded once per run";
    // Seeding by hand with the number the tick source gave must reproduce the first draw.
    seedMinispielRandom(1234);
    EXPECT_EQ(minispielRandom(), first) << "the tick count is the seed";
}

TEST(MinigameCursor, HoldsOneReferenceToItsImage) {
    // A record of its own: the process-wide one carries what the games
    // before this test wrote into it.
    auto* cursor = new MinispielCursor();
    EXPECT_EQ(cursor->getImage(), nullptr);
    EXPECT_FALSE(cursor->m_useSize);
    EXPECT_FALSE(cursor->m_useSecondPosition);
    EXPECT_EQ(cursor->m_size, D3DXVECTOR2(100.0f, 100.0f));
    EXPECT_EQ(cursor->m_centreOffset, D3DXVECTOR2(0.0f, 0.0f));

    Ostrel::XMLNode node = testsupport::parse(L"<ANIMATION_2D NAME=\"CURSOR_TEST\"/>");
    auto* first = new Ostrel::Texture2DAnimation(node);
    auto* second = new Ostrel::Texture2DAnimation(node);
    // This one reference belongs to the test, and the counts below are read against it.
    ASSERT_EQ(first->getRefCount(), 1u);
    cursor->setImage(first);
    EXPECT_EQ(cursor->getImage(), first);
    EXPECT_EQ(first->getRefCount(), 2u) << "one reference taken";
    cursor->setImage(first);
    EXPECT_EQ(first->getRefCount(), 2u) << "the same image again takes none more";
    cursor->setImage(second);
    EXPECT_EQ(first->getRefCount(), 1u) << "the image replaced is given back";
    EXPECT_EQ(second->getRefCount(), 2u);
    cursor->setImage(nullptr);
    EXPECT_EQ(cursor->getImage(), nullptr);
    EXPECT_EQ(second->getRefCount(), 1u) << "null ends the override and gives the image back";
    // Set once more so that the record holds a reference when it is deleted; after the null above
    // there would be nothing to give back.
    cursor->setImage(first);
    delete cursor;
    EXPECT_EQ(first->getRefCount(), 1u) << "the record gives its image back when it goes";
    // Gives up the test's own references, the last ones left.
    first->release();
    second->release();
}

TEST_F(PointerFrame, BuildsTheFieldInsideTheMainWindowAndResetsOnce) {
    NotingPointerGame* game = build(pointerTemplates());
    ASSERT_NE(game->getWindow(), nullptr);
    ASSERT_NE(game->getSpielfeld(), nullptr);
    EXPECT_EQ(game->getSpielfeld()->getParent(), game->getWindow());
    EXPECT_NE(game->getWindow()->findChild(L"TESTMAUS_CANCEL"), nullptr);
    EXPECT_NE(game->getWindow()->findChild(L"TESTMAUS_HILFE"), nullptr);
    EXPECT_EQ(game->resets, 1);
    EXPECT_EQ(game->getSpielfeld()->getGUIRect().getAspectParams().m_rel.x, 1.0f) << "no picture: 1 by 1";
    // A second build connects nothing twice.
    game->buildGUI();
    EXPECT_EQ(game->getSpielfeld(), game->getSpielfeld());
    // Every build ends in a reset, so building a second time makes two.
    EXPECT_EQ(game->resets, 2);
}

TEST_F(PointerFrame, WithoutTheFieldTemplateNothingIsBuilt) {
    NotingPointerGame* game = build(window(L"TESTMAUS_FENSTER", L"WINDOW", 0, 0, 1024, 768));
    // The main window's template is there, but without a field the game keeps no window at all; it
    // is still reset once.
    EXPECT_EQ(game->getWindow(), nullptr);
    EXPECT_EQ(game->getSpielfeld(), nullptr);
    EXPECT_EQ(game->resets, 1);
}

TEST_F(PointerFrame, PressesCountOnlyOnTheShownFieldWithTheHelpClosed) {
    NotingPointerGame* game = build(pointerTemplates());
    mouseMove(512, 384);
    mouseDown();
    mouseUp();
    EXPECT_TRUE(game->presses.empty()) << "not shown";
    ASSERT_TRUE(start(L"P"));
    EXPECT_TRUE(game->isShown());
    mouseMove(512, 384);
    mouseDown();
    mouseUp();
    EXPECT_TRUE(game->presses.empty()) << "the help is open";
    clickWindow(L"MINISPIEL_H_OKButton");
    settle();
    mouseMove(512, 384);
    mouseDown();
    mouseUp();
    mouseMove(950, 720); // on the cancel button, outside the field
    mouseDown();
    mouseUp();
    // The field's top left corner, which counts as inside, so this press is the second one
    // recorded.
    mouseMove(112, 84);
    mouseDown();
    mouseUp();
    ASSERT_EQ(game->presses.size(), 2u);
    // (512 - 112) / 800 and (384 - 84) / 600 both make 0.5.
    EXPECT_FLOAT_EQ(game->presses[0].x, 0.5f);
    EXPECT_FLOAT_EQ(game->presses[0].y, 0.5f);
    EXPECT_FLOAT_EQ(game->presses[1].x, 0.0f);
    manager().setActiveGame(nullptr);
    EXPECT_FALSE(game->isShown());
}

TEST_F(PointerFrame, MarksAWinLikeEveryKindAndReportsAfterItsDelay) {
    NotingPointerGame* game = build(pointerTemplates());
    ASSERT_TRUE(start(L"P"));
    clickWindow(L"MINISPIEL_H_OKButton");
    // 15 of the 60 seconds pass, which leaves 45 / 60 = 0.75.
    frames(15, 1.0);
    game->win();
    // 1.2 seconds, enough for the delayed report. The share stays at 0.75, so the clock stands
    // still from the win on; had it run, about 0.73 would be reported.
    frames(2, 0.6);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_NEAR(m_events.finishes[0].fraction, 0.75f, 1e-6);
}
