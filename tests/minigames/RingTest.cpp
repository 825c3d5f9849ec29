// The ring game with a scripted mouse on the test clock: rings turned
// upright for a win, the time running out, presses that belong to the help
// screen or a button or come after the win, the grab and upright tests as
// tables, an entry without a scale, and the rings drawn turned.

#include "FieldGameHarness.h"

#include "graphics2d/SpriteTransform.h"
#include "graphics2d/Texture2DAnimation.h"
#include "minigames/Ring.h"
#include "tests/gui/ControlTestUtil.h"

#include <cmath>

using namespace fieldtest;
using Solitaire::Ring;
using Solitaire::RingTeil;

namespace {

// A square field 600 pixels wide: its middle at (500, 400).
const FRECT kRingField(200.0f, 100.0f, 800.0f, 700.0f);
const D3DXVECTOR2 kRingMiddle(500.0f, 400.0f);

// The buttons lie on the field's outer ring, so presses on them are over a band too.
std::wstring ringTemplates() {
    using minitest::window;
    return window(L"RING_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false) +
           window(L"RING_SPIELFELD", L"WINDOW", 200, 100, 600, 600) +
           window(L"RING_CANCEL", L"BUTTON", 660, 380, 100, 40) + window(L"RING_HILFE", L"BUTTON", 240, 380, 100, 40);
}

// Radii in units of which 300 make the field's side: 2 pixels each.
std::wstring ringEntry(const std::wstring& attributes = L"", const std::wstring& rings = L"") {
    const std::wstring standard = L"<OBJEKT RADIUS=\"0 50\" ROTIERBAR=\"0\" ANIMATION=\"RING_PART\"/>"
                                  L"<OBJEKT RADIUS=\"100 150\" ANIMATION=\"RING_PART\"/>"
                                  L"<OBJEKT RADIUS=\"50 100\" ANIMATION=\"RING_PART\"/>";
    return L"<R><MINISPIEL TYPE=\"RING\" NAME=\"R\" LSG_TIME=\"60\" TIMER=\"1\" RADIUS_MAX=\"300\" " + attributes +
           L">" + (rings.empty() ? standard : rings) + L"</MINISPIEL></R>";
}

// The pointer at an angle (degrees, clockwise from the left) and a distance from the middle.
D3DXVECTOR2 ringPointer(float degrees, float distance) {
    const float a = degrees * 3.14159265f / 180.0f;
    return D3DXVECTOR2(kRingMiddle.x - distance * std::cos(a), kRingMiddle.y - distance * std::sin(a));
}

// An angle as the upright test sees it: 0 .. 360.
float ringNormal(float a) {
    a = std::fmod(a, 360.0f);
    return a < 0.0f ? a + 360.0f : a;
}

// A picture red in its upper half and blue in its lower half.
D3DCOLOR ringTexel(UINT, UINT y) {
    return y < 8 ? 0xFFFF0000 : 0xFF0000FF;
}

class Rings : public FieldGameTest {
protected:
    void SetUp() override {
        FieldGameTest::SetUp();
        controltest::prepare();
        Ostrel::guiQualityStencil() = false;
        addPictureAnimation(L"RING_PART", 16, 16, ringTexel);
        addPictureAnimation(L"RING_NIGHT", 32, 32, [](UINT, UINT) { return D3DCOLOR(0xFF102040); });
    }
    Ring* play(const std::wstring& entry, uint32_t seed = 7) {
        loadAndStart(ringTemplates(), entry, L"R", seed);
        return dynamic_cast<Ring*>(manager().findByName(L"R"));
    }
    // Grabs the ring at the middle of its band and turns it back upright with
    // the pointer going round in small steps.
    void turnUpright(Ring& game, RingTeil& ring) {
        const float distance = (ring.m_radiusInner + ring.m_radiusOuter) * 0.5f * 2.0f;
        float change = -ringNormal(ring.m_angle);
        if (change < -180.0f)
            change += 360.0f;
        // From straight above the middle, clear of the buttons.
        D3DXVECTOR2 p = ringPointer(90.0f, distance);
        mouseMove(p.x, p.y);
        mouseDown();
        ASSERT_EQ(game.getGrabbed(), &ring);
        const int steps = int(std::ceil(std::abs(change) / 5.0f));
        for (int i = 1; i <= steps && game.getGrabbed(); ++i) {
            p = ringPointer(90.0f + change * float(i) / float(steps), distance);
            mouseMove(p.x, p.y);
        }
        mouseUp();
        const float a = ringNormal(ring.m_angle);
        EXPECT_TRUE(a < 0.5f || a > 359.5f) << a;
    }
};

} // namespace

TEST_F(Rings, TurningEveryRingUprightWins) {
    Ring* game = play(ringEntry());
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->getRinge().size(), 3u);
    EXPECT_EQ(game->getRinge()[0]->m_radiusOuter, 50.0f) << "sorted by outer radius";
    EXPECT_EQ(game->getRinge()[1]->m_radiusOuter, 100.0f);
    EXPECT_EQ(game->getRinge()[0]->m_angle, 0.0f) << "a fixed ring stands upright";
    ASSERT_FALSE(game->checkAligned()) << "the seed turns the rings away from upright";
    turnUpright(*game, *game->getRinge()[1]);
    EXPECT_FALSE(game->isFinished(false));
    turnUpright(*game, *game->getRinge()[2]);
    EXPECT_TRUE(game->isFinished(false));
    EXPECT_EQ(game->getGrabbed(), nullptr) << "the win lets go of the ring";
    const double left = game->getTimeLeft();
    frames(60, 0.02);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_NEAR(m_events.finishes[0].fraction, left / 60.0, 0.01);
}

TEST_F(Rings, TimeRunningOutEndsNothingAndTheGameStaysPlayable) {
    Ring* game = play(ringEntry());
    ASSERT_NE(game, nullptr);
    frames(65, 1.0);
    EXPECT_EQ(game->getTimeLeft(), 0.0);
    EXPECT_TRUE(m_events.finishes.empty());
    turnUpright(*game, *game->getRinge()[1]);
    turnUpright(*game, *game->getRinge()[2]);
    frames(60, 0.02);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}

// A press grabs only on the field while the game is played: not on the help
// screen, not on the help or cancel button lying over a band, not after the win.
TEST_F(Rings, PressesThatAreNotForTheFieldTurnNothing) {
    struct Case {
        const char* what;
        D3DXVECTOR2 pointer;
        bool helpOpen;
        bool solvedFirst;
        bool grabs;
    } cases[] = {
        {"on the help screen", ringPointer(90.0f, 250.0f), true, false, false},
        {"on the cancel button", D3DXVECTOR2(710.0f, 400.0f), false, false, false},
        {"on the help button", D3DXVECTOR2(290.0f, 400.0f), false, false, false},
        {"after the win", ringPointer(90.0f, 250.0f), false, true, false},
        {"on the outer band (the press that does grab)", ringPointer(90.0f, 250.0f), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        Ring* game = play(ringEntry());
        ASSERT_NE(game, nullptr);
        RingTeil& outer = *game->getRinge()[2];
        if (c.solvedFirst) {
            turnUpright(*game, *game->getRinge()[1]);
            turnUpright(*game, outer);
            ASSERT_TRUE(game->isFinished(false));
        }
        if (c.helpOpen) {
            manager().showHelp(true, 0.0f);
            settle();
        }
        const float before = outer.m_angle;
        mouseMove(c.pointer.x, c.pointer.y);
        mouseDown();
        EXPECT_EQ(game->getGrabbed(), c.grabs ? &outer : nullptr);
        const D3DXVECTOR2 further = ringPointer(150.0f, 250.0f);
        mouseMove(further.x, further.y);
        mouseUp();
        if (c.grabs)
            EXPECT_NE(outer.m_angle, before);
        else
            EXPECT_EQ(outer.m_angle, before);
    }
}

TEST_F(Rings, ThePointerAngleGrowsClockwiseAndJumpsBelowTheMiddle) {
    Ring* game = play(ringEntry());
    ASSERT_NE(game, nullptr);
    struct Case {
        D3DXVECTOR2 pixel;
        float degrees;
    } cases[] = {
        {{300.0f, 400.0f}, 0.0f},     {{500.0f, 200.0f}, 90.0f},   {{700.0f, 400.0f}, 180.0f},
        {{500.0f, 600.0f}, 270.0f},   {{300.0f, 200.0f}, 45.0f},   {{700.0f, 200.0f}, 135.0f},
        {{700.0f, 600.0f}, 225.0f},   {{300.0f, 600.0f}, -45.0f},  {{500.0f, 400.0f}, 90.0f},
        {{499.0f, 700.0f}, -89.809f}, {{501.0f, 700.0f}, 269.809f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(game->getPointerAngle(c.pixel), c.degrees, 0.01f) << c.pixel.x << ", " << c.pixel.y;
}

TEST_F(Rings, AFullCirclePastTheJumpLeavesTheStoredAngle) {
    Ring* game = play(ringEntry());
    ASSERT_NE(game, nullptr);
    RingTeil& ring = *game->getRinge()[2];
    const float start = ring.m_angle;
    D3DXVECTOR2 p = ringPointer(90.0f, 250.0f);
    mouseMove(p.x, p.y);
    mouseDown();
    ASSERT_EQ(game->getGrabbed(), &ring);
    // Half-way round (crossing below the middle), the stored angle is the
    // press angle plus the pointer's turn, less the jump.
    for (int i = 1; i <= 18; ++i) {
        p = ringPointer(90.0f + float(i) * 10.0f, 250.0f);
        mouseMove(p.x, p.y);
    }
    EXPECT_NEAR(ringNormal(ring.m_angle), ringNormal(start + 180.0f), 0.01f);
    for (int i = 19; i <= 36; ++i) {
        p = ringPointer(90.0f + float(i) * 10.0f, 250.0f);
        mouseMove(p.x, p.y);
    }
    mouseUp();
    EXPECT_NEAR(ring.m_angle, start, 0.01f);
}

TEST_F(Rings, APressGrabsTheFirstTurnableRingWhoseBandHoldsIt) {
    struct Case {
        const char* what;
        std::wstring rings;
        float distance; // pixels from the middle, 2 per radius unit
        Ostrel::OstrelMouseButton button;
        int grabbed;    // index after sorting, -1 none
    } cases[] = {
        {"inside a band", L"<OBJEKT RADIUS=\"50 100\"/><OBJEKT RADIUS=\"100 150\"/>", 150.0f, Ostrel::MOUSE_LEFT, 0},
        {"exactly on the inner radius", L"<OBJEKT RADIUS=\"50 100\"/>", 100.0f, Ostrel::MOUSE_LEFT, -1},
        {"exactly on the outer radius", L"<OBJEKT RADIUS=\"50 100\"/>", 200.0f, Ostrel::MOUSE_LEFT, -1},
        {"overlapping bands: the smaller ring", L"<OBJEKT RADIUS=\"20 150\"/><OBJEKT RADIUS=\"50 100\"/>", 150.0f,
         Ostrel::MOUSE_LEFT, 0},
        {"one radius value: an empty band", L"<OBJEKT RADIUS=\"80\"/><OBJEKT RADIUS=\"10 150\"/>", 160.0f,
         Ostrel::MOUSE_LEFT, 1},
        {"a fixed ring is passed over", L"<OBJEKT RADIUS=\"50 100\" ROTIERBAR=\"0\"/><OBJEKT RADIUS=\"0 150\"/>",
         150.0f, Ostrel::MOUSE_LEFT, 1},
        {"the right button grabs nothing", L"<OBJEKT RADIUS=\"50 100\"/>", 150.0f, Ostrel::MOUSE_RIGHT, -1},
        {"between the rings", L"<OBJEKT RADIUS=\"0 40\"/><OBJEKT RADIUS=\"60 150\"/>", 100.0f, Ostrel::MOUSE_LEFT, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        Ring* game = play(ringEntry(L"", c.rings));
        ASSERT_NE(game, nullptr);
        // Straight above the middle, so the distance is exact.
        mouseMove(kRingMiddle.x, kRingMiddle.y - c.distance);
        mouseDown(c.button);
        EXPECT_EQ(game->getGrabbed(), c.grabbed < 0 ? nullptr : game->getRinge()[size_t(c.grabbed)]);
        mouseUp(c.button);
    }
}

// The upright test on angles set by hand.
TEST_F(Rings, TheUprightTestNormalisesAnglesAndKeepsToTheTolerance) {
    struct Case {
        const char* what;
        std::wstring tolerance;
        float angle;
        bool passes;
    } cases[] = {
        {"-3600.5 is 359.5", L"", -3600.5f, true},
        {"360 stays 360 and passes", L"", 360.0f, true},
        {"1.9 passes", L"", 1.9f, true},
        {"2.0 does not", L"", 2.0f, false},
        {"358.0 does not", L"", 358.0f, false},
        {"358.1 passes", L"", 358.1f, true},
        {"720 + 1", L"", 721.0f, true},
        {"a quarter turn", L"", 90.0f, false},
        {"tolerance 0: even 0 fails", L"DELTA_WINKEL=\"0\"", 0.0f, false},
        {"tolerance 10: 9.9 passes", L"DELTA_WINKEL=\"10\"", 9.9f, true},
        {"far out, whole turns off", L"", 3.6e7f, true},
        {"1e30 is 120 and the test ends", L"", 1.0e30f, false},
        {"not a number never passes", L"", std::nanf(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        Ring* game = play(ringEntry(c.tolerance));
        ASSERT_NE(game, nullptr);
        game->getRinge()[0]->m_angle = 90.0f; // fixed: never tested
        game->getRinge()[1]->m_angle = c.angle;
        game->getRinge()[2]->m_angle = 0.5f;
        const float stored = c.angle;
        EXPECT_EQ(game->checkAligned(), c.passes);
        if (!std::isnan(stored)) {
            EXPECT_EQ(game->getRinge()[1]->m_angle, stored) << "the test changes no angle";
        }
    }
}

TEST_F(Rings, ARingWithStartAniPlaysAtTheFirstTestWhetherUprightOrNot) {
    Ring* game = play(ringEntry(L"", L"<OBJEKT RADIUS=\"50 100\" START_ANI=\"1\" ANIMATION=\"RING_PART\"/>"
                                     L"<OBJEKT RADIUS=\"100 150\" ANIMATION=\"RING_PART\"/>"));
    ASSERT_NE(game, nullptr);
    RingTeil& playing = *game->getRinge()[0];
    ASSERT_NE(playing.m_animation, nullptr);
    EXPECT_FALSE(playing.m_animation->isPlaying()) << "the reset stops it";
    EXPECT_FALSE(game->getRinge()[1]->m_animation->isPlaying());
    const D3DXVECTOR2 p = ringPointer(10.0f, 250.0f);
    mouseMove(p.x, p.y);
    mouseDown();
    mouseUp();
    EXPECT_TRUE(playing.m_animation->isPlaying());
    EXPECT_FALSE(game->getRinge()[1]->m_animation->isPlaying());
}

TEST_F(Rings, AnEntryWithoutAPositiveRadiusIsOnlySkipped) {
    for (const wchar_t* rings : {L"<OBJEKT RADIUS=\"0\"/>", L"<OBJEKT/><OBJEKT/>"}) {
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        Solitaire::seedMinispielRandom(3);
        loadGames(ringTemplates(), L"<R><MINISPIEL TYPE=\"RING\" NAME=\"R\" LSG_TIME=\"60\">" + std::wstring(rings) +
                                       L"</MINISPIEL></R>");
        auto* game = dynamic_cast<Ring*>(manager().findByName(L"R"));
        ASSERT_NE(game, nullptr);
        EXPECT_FALSE(game->isPlayable());
        EXPECT_EQ(game->getWindow(), nullptr);
        ASSERT_TRUE(start(L"R"));
        const D3DXVECTOR2 p = ringPointer(10.0f, 100.0f);
        mouseMove(p.x, p.y);
        mouseDown();
        EXPECT_EQ(game->getGrabbed(), nullptr);
        mouseUp();
        clickWindow(L"MINISPIEL_H_SkipButton");
        frame(0.02);
        ASSERT_EQ(m_events.finishes.size(), 1u);
        EXPECT_TRUE(m_events.finishes[0].skipped);
    }
}

TEST_F(Rings, RingsAreDrawnTurnedOverTheBackdrop) {
    Ring* game = play(ringEntry(L"BACKGROUND=\"RING_NIGHT\"", L"<OBJEKT RADIUS=\"100 150\" ANIMATION=\"RING_PART\"/>"));
    ASSERT_NE(game, nullptr);
    RingTeil& ring = *game->getRinge()[0];
    struct Case {
        float angle;
        D3DCOLOR above, below, left;
    } cases[] = {
        {0.0f, 0xFFFF0000, 0xFF0000FF, 0xFFFF0000},
        {180.0f, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF},
        {90.0f, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF}, // clockwise: the red half comes to the right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        ring.m_angle = c.angle;
        testsupport::Image shot = controltest::drawFrame();
        // The picture is 600 pixels across (radius 150 of 300 is the field's side).
        // Points a little right of the middle line and a little above the middle row.
        EXPECT_PIXEL(shot, 520, 200, c.above);
        EXPECT_PIXEL(shot, 520, 600, c.below);
        EXPECT_PIXEL(shot, 300, 380, c.left);
        EXPECT_PIXEL(shot, 120, 400, 0xFF000000) << "outside the field";
    }
    ring.m_angle = 0.0f;
    game->getRinge()[0]->m_radiusOuter = 50.0f; // a small ring: the backdrop shows around it
    testsupport::Image shot = controltest::drawFrame();
    EXPECT_PIXEL(shot, 220, 120, 0xFF102040) << "the backdrop stretched over the field";
}
