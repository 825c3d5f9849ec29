// The differences game played with clicks on its pictures: shapes taken
// from the opaque pixels of each difference's picture, the mirrored second
// pointer, the counter, and the end after the finish delay.

#include "MinigameHarness.h"

#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "minigames/MinispielCursor.h"
#include "minigames/UnterschiedeAnklicken.h"

using namespace minitest;
using Solitaire::UnterschiedeAnklicken;

namespace {

// A 20 x 20 picture whose left half is opaque and right half clear, and an
// animation "MG_DIFF_HALF" showing it; a cursor animation beside it.
void halfShapeAnimation() {
    Ostrel::AnimationLibrary& library = Ostrel::AnimationLibrary::instance();
    // The animation library is a singleton and the fixture asks for these pictures before each
    // test, so a second call has to leave the entries of the first alone.
    if (library.findAnimation(L"MG_DIFF_HALF"))
        return;
    auto* t = new Ostrel::Texture2D();
    ASSERT_TRUE(t->create(20, 20, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    t->setName(L"mg_diff_half");
    // Columns 0 to 9 are opaque and 10 to 19 clear, so a point at fraction 0.25 of the width falls
    // on column 5 and counts, while 0.75 falls on column 15 and does not.
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 20; ++x)
            t->setPixel(D3DXCOLOR(1, 0, 0, x < 10 ? 1.0f : 0.0f), x, y);
    // The definitions below name the texture, so it has to be named and in the library before they
    // are loaded.
    library.getTextures().addTexture(t, true);
    Ostrel::XMLNode root = testsupport::parse(
        L"<ANI><ANIMATION_2D NAME=\"MG_DIFF_HALF\"><FRAMES TEXTUR=\"mg_diff_half\"/></ANIMATION_2D>"
        L"<ANIMATION_2D NAME=\"MG_DIFF_CURSOR\"><FRAMES TEXTUR=\"mg_diff_half\"/></ANIMATION_2D></ANI>");
    library.load(root);
}

// Field at (12, 100), 1000 x 500: the left picture ends at x = 512.
std::wstring diffTemplates() {
    std::wstring t = window(L"UNTERSCHIEDE_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false);
    t += window(L"UNTERSCHIEDE_SPIELFELD", L"WINDOW", 12, 100, 1000, 500);
    t += window(L"UNTERSCHIEDE_LABEL", L"LABEL", 400, 40, 200, 40, L"<LABEL_PARAMS TEXT_ID=\"MG_TEST_LEFT\"/>");
    t += window(L"UNTERSCHIEDE_CANCEL", L"BUTTON", 900, 700, 100, 40);
    t += window(L"UNTERSCHIEDE_HILFE", L"BUTTON", 780, 700, 100, 40);
    t += window(L"UD_TEIL", L"WINDOW", 0, 0, 10, 10);
    t += timerBar(L"TIMER_BAR", 300, 20);
    return t;
}

// A difference of 100 x 100 at a pixel place of the field.
std::wstring difference(float x, float y, const std::wstring& extra = L"") {
    // The found rectangle starts at the same corner but is 120 wide instead of 100, which lets a
    // test tell from the window's size alone that the difference has switched to its found state.
    return L"<UNTERSCHIED GUI=\"UD_TEIL\" ANIMATION=\"MG_DIFF_HALF\" " + extra + L"><GUIRECT><POS_TL X_OFF=\"" +
           std::to_wstring(x) + L"\" Y_OFF=\"" + std::to_wstring(y) +
           L"\"/><SIZE X_OFF=\"100\" Y_OFF=\"100\"/></GUIRECT><GUIRECT_FOUND><POS_TL X_OFF=\"" + std::to_wstring(x) +
           L"\" Y_OFF=\"" + std::to_wstring(y) + L"\"/><SIZE X_OFF=\"120\" Y_OFF=\"120\"/></GUIRECT_FOUND></UNTERSCHIED>";
}

std::wstring diffGame(const std::wstring& body, const std::wstring& attributes = L"") {
    // The limit of 120 seconds is what the finish fractions are measured against: 30 seconds used
    // leave 90 / 120 = 0.75.
    return L"<MINIGAMES><MINISPIEL TYPE=\"UNTERSCHIEDE\" NAME=\"MINIGAME_1\" LSG_TIME=\"120\" TIMER=\"2\" "
           L"HILFE_ID=\"MG_HELP\" " +
           attributes + L">" + body + L"</MINISPIEL></MINIGAMES>";
}

class Differences : public MinigameTest {
protected:
    void SetUp() override {
        MinigameTest::SetUp();
        halfShapeAnimation();
        Ostrel::XMLNode texts = testsupport::parse(L"<TEXTE><TEXT NAME=\"MG_TEST_LEFT\" LANG=\"DE\">\"|noch %d|\"</TEXT>"
                                                   L"<TEXT NAME=\"MG_TEST_LEFT\" LANG=\"EN\">\"|%d left|\"</TEXT></TEXTE>");
        Ostrel::OstrelEngine::getInstance()->getLanguageManager()->load(texts);
    }
    void TearDown() override {
        // The cursor is a singleton too. Without this reset a mirrored pointer left by one test
        // would still be set when the next one starts.
        Solitaire::MinispielCursor::instance().setImage(nullptr);
        Solitaire::MinispielCursor::instance().m_useSecondPosition = false;
        MinigameTest::TearDown();
    }
    // Replaces whatever game is loaded and returns the new one already past its help screen. It
    // may be called several times in a test, but pointers from an earlier call must not be used
    // afterwards.
    UnterschiedeAnklicken* play(const std::wstring& definitions) {
        manager().clear();
        gui().clear();
        // Emptied here so that a count of finishes speaks only of the game about to start.
        m_events.finishes.clear();
        loadGames(diffTemplates(), definitions);
        auto* g = dynamic_cast<UnterschiedeAnklicken*>(manager().findByName(L"MINIGAME_1"));
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        EXPECT_TRUE(start(L"MINIGAME_1"));
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        return g;
    }
    // A click where the pointer is: the games read the mouse state.
    void pointAndClick(float x, float y) {
        mouseMove(x, y);
        clickAt(x, y);
    }
    // A point in a difference window: fractions of its rectangle.
    static D3DXVECTOR2 in(const UnterschiedeAnklicken::UTeil& t, float u, float v) {
        // Reads the window's present rectangle, so points taken after a find relate to the larger
        // found size. Fractions outside 0 to 1 give points beside the window.
        const FRECT r = t.m_gui->getRect();
        return D3DXVECTOR2(r.left + (r.right - r.left) * u, r.top + (r.bottom - r.top) * v);
    }
};

} // namespace

TEST_F(Differences, ClicksOnTheShapesFindThemAndTheGameEndsAfterTheDelay) {
    UnterschiedeAnklicken* g = play(diffGame(difference(100, 100) + difference(650, 200)));
    ASSERT_NE(g, nullptr);
    frame(0.1);
    EXPECT_EQ(g->getLabel()->getText(), L"noch 2");
    // Uses up 30 of the 120 seconds before anything is found, which fixes the fraction checked at
    // the end.
    frames(30, 1.0);
    const D3DXVECTOR2 miss = in(*g->getTeile()[0], 0.75f, 0.5f);
    pointAndClick(miss.x, miss.y);
    EXPECT_FALSE(g->getTeile()[0]->m_found) << "a click on a clear pixel";
    const D3DXVECTOR2 hit = in(*g->getTeile()[0], 0.25f, 0.5f);
    pointAndClick(hit.x, hit.y);
    EXPECT_TRUE(g->getTeile()[0]->m_found);
    frame(0.1);
    // The found rectangle is reached only once the window has come to rest, so its width is
    // measured after this.
    settle();
    EXPECT_EQ(g->getLabel()->getText(), L"noch 1");
    const FRECT found = g->getTeile()[0]->m_gui->getRect();
    EXPECT_NEAR(found.right - found.left, 120.0f, 0.5f) << "the found rectangle";
    const D3DXVECTOR2 second = in(*g->getTeile()[1], 0.1f, 0.9f);
    pointAndClick(second.x, second.y);
    frame(0.1);
    // The game counts as finished as soon as nothing is left to find, but the finish event is held
    // back until the delay has run out in the frames below.
    EXPECT_TRUE(g->isFinished(false));
    EXPECT_TRUE(m_events.finishes.empty());
    frames(3, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    // A tolerance of 0.02 is 2.4 seconds of the 120, room for the short frames and settling around
    // the 30 long ones.
    EXPECT_NEAR(m_events.finishes[0].fraction, 0.75f, 0.02f);
}

// The edges of a difference's window map past its picture: no pixel there.
TEST_F(Differences, TheShapeTestStaysInsideThePicture) {
    UnterschiedeAnklicken* g = play(diffGame(difference(100, 100)));
    ASSERT_NE(g, nullptr);
    const UnterschiedeAnklicken::UTeil& t = *g->getTeile()[0];
    // The 20 columns and rows make the limits: 0.49 gives 9.8, still column 9; 0.51 gives 10.2,
    // the first clear column; 1.0 gives 20, one past the last; and -0.1 gives -2.
    struct Case {
        float u, v;
        bool hit;
    } cases[] = {{0.0f, 0.0f, true},  {0.49f, 0.99f, true}, {0.51f, 0.5f, false},
                 {1.0f, 0.5f, false}, {0.2f, 1.0f, false},  {-0.1f, 0.5f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(t.hitsShape(in(t, c.u, c.v)), c.hit) << c.u << ", " << c.v;
}

TEST_F(Differences, TheSecondPointerMirrorsClicksIntoTheOtherPicture) {
    UnterschiedeAnklicken* g =
        play(diffGame(difference(600, 100), L"2NDMOUSE=\"1\" 2NDMOUSE_CURSOR=\"MG_DIFF_CURSOR\""));
    ASSERT_NE(g, nullptr);
    // Each picture is half the field, 500 pixels wide. A point in the left half moves right by 500
    // and one in the right half moves left by 500; the dividing line itself belongs to the right
    // half, so left + 500 maps to left.
    const FRECT field = g->getSpielfeld()->getRect();
    struct Case {
        float x;
        float expected;
    } mirrors[] = {{field.left + 10, field.left + 510}, {field.left + 500, field.left}, {field.left + 700, field.left + 200}};
    for (const Case& c : mirrors)
        EXPECT_FLOAT_EQ(UnterschiedeAnklicken::mirrored(field, D3DXVECTOR2(c.x, 300)).x, c.expected);
    // The pointer over the left picture shows the second pointer on the right.
    const D3DXVECTOR2 target = in(*g->getTeile()[0], 0.25f, 0.5f);
    // The difference begins at 12 + 600 = 612, so its opaque point is at 637 and the pointer goes
    // to 137 in the left picture, where no difference lies. Only the mirrored point can find it.
    const float x = target.x - 500.0f;
    mouseMove(x, target.y);
    frame(0.1);
    Solitaire::MinispielCursor& cursor = Solitaire::MinispielCursor::instance();
    EXPECT_TRUE(cursor.m_useSecondPosition);
    EXPECT_NE(cursor.getImage(), nullptr);
    EXPECT_FLOAT_EQ(cursor.m_secondPosition.x, target.x);
    clickAt(x, target.y);
    EXPECT_TRUE(g->getTeile()[0]->m_found) << "found through the mirrored click";
    frame(0.1);
    // One frame is enough here: the second pointer does not wait for the finish delay.
    EXPECT_FALSE(cursor.m_useSecondPosition) << "gone at once after the last difference";
    EXPECT_EQ(cursor.getImage(), nullptr);
}

TEST_F(Differences, IgnoredDifferencesCountAsFoundAndNoDifferencesEndsAtOnce) {
    UnterschiedeAnklicken* g = play(diffGame(difference(100, 100) + difference(300, 100, L"IGNORE_THIS=\"1\"")));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getLabel()->getText(), L"noch 2") << "the total right after the reset";
    // The ignored difference is taken off the counter by the game's update, so the label drops
    // from 2 to 1 only after a frame has run.
    frame(0.1);
    EXPECT_EQ(g->getLabel()->getText(), L"noch 1");
    EXPECT_EQ(g->left(), 1);

    g = play(diffGame(L""));
    ASSERT_NE(g, nullptr);
    frame(0.1);
    EXPECT_TRUE(g->isFinished(false));
    frames(3, 1.0);
    // Two games were played in this test, but play() emptied the list, so this one finish belongs
    // to the game without differences.
    EXPECT_EQ(m_events.finishes.size(), 1u);
}

TEST_F(Differences, TimeRunningOutEndsNothing) {
    UnterschiedeAnklicken* g = play(diffGame(difference(100, 100)));
    ASSERT_NE(g, nullptr);
    // 125 seconds pass the limit of 120; the time left stops at exactly zero instead of going
    // negative.
    frames(125, 1.0);
    EXPECT_EQ(g->getTimeLeft(), 0.0);
    EXPECT_TRUE(m_events.finishes.empty());
    EXPECT_FALSE(g->isFinished(false));
    const D3DXVECTOR2 hit = in(*g->getTeile()[0], 0.25f, 0.5f);
    pointAndClick(hit.x, hit.y);
    frames(3, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    // A win after the limit is still reported, with nothing left of the time to score.
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}

// A text with more or other conversions than one integer shows no garbage.
TEST_F(Differences, ACounterTextWithOtherConversionsIsHarmless) {
    // Handed to a printf-style call with a single integer, %s would read and %n would write
    // through arguments that were never passed. Both languages carry the same text, so the
    // language in use does not matter.
    Ostrel::XMLNode texts = testsupport::parse(L"<TEXTE><TEXT NAME=\"MG_TEST_BAD\" LANG=\"DE\">\"|%s %n %d %d|\"</TEXT>"
                                               L"<TEXT NAME=\"MG_TEST_BAD\" LANG=\"EN\">\"|%s %n %d %d|\"</TEXT></TEXTE>");
    Ostrel::OstrelEngine::getInstance()->getLanguageManager()->load(texts);
    manager().clear();
    gui().clear();
    std::wstring t = diffTemplates();
    const std::wstring from = L"MG_TEST_LEFT";
    // Only the label's text name is swapped; play() cannot be used because it always loads the
    // unchanged templates.
    t.replace(t.find(from), from.size(), L"MG_TEST_BAD");
    loadGames(t, diffGame(difference(100, 100)));
    auto* g = dynamic_cast<UnterschiedeAnklicken*>(manager().findByName(L"MINIGAME_1"));
    ASSERT_NE(g, nullptr);
    frame(0.1);
    const std::wstring shown = g->getLabel()->getText();
    EXPECT_LT(shown.size(), 64u) << "a short text, no memory read through";
}
