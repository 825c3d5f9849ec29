// The blowing game with a scripted mouse on the test clock: objects blown
// to the border for a win, the time running out, presses that belong to the
// help screen or a button or come after the win, the physics and the
// strength ramp against their rules, and the field drawn.

#include "FieldGameHarness.h"

#include "graphics2d/SpriteTransform.h"
#include "minigames/MinispielCursor.h"
#include "minigames/Wegblasen.h"
#include "tests/gui/ControlTestUtil.h"

#include <cmath>

using namespace fieldtest;
using Solitaire::MinispielCursor;
using Solitaire::Wegblasen;
using Solitaire::WegblasenTeil;

namespace {

// The screen rectangle of PUSTEN_SPIELFELD: 112 + 800 = 912 and 84 + 600 = 684. It has to be
// changed together with the template below, since pointer positions and pixel checks are worked
// out from it.
const FRECT kBlowField(112.0f, 84.0f, 912.0f, 684.0f);

// The field, with its cancel and help buttons lying on its lower edge, so a
// press on them is over the field's rectangle as well.
std::wstring blowTemplates() {
    using minitest::window;
    // Cancel covers x 760 to 880 and help 140 to 260, both y 620 to 660, while the field reaches
    // down to 684. The tests press their middles, (820, 640) and (200, 640).
    return window(L"PUSTEN_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false) +
           window(L"PUSTEN_SPIELFELD", L"WINDOW", 112, 84, 800, 600) +
           window(L"PUSTEN_CANCEL", L"BUTTON", 760, 620, 120, 40) + window(L"PUSTEN_HILFE", L"BUTTON", 140, 620, 120, 40);
}

std::wstring blowEntry(const std::wstring& attributes, const std::wstring& objects) {
    // The attributes go into the game's own tag and the objects inside it. The fractions reported
    // at the end are parts of the 60 seconds set here.
    return L"<R><MINISPIEL TYPE=\"PUSTEN\" NAME=\"P\" LSG_TIME=\"60\" TIMER=\"1\" " + attributes + L">" + objects +
           L"</MINISPIEL></R>";
}

// A size of one number sets both sides; two numbers in the text set width and height apart.
std::wstring blowObjects(int count, const std::wstring& size = L"64") {
    std::wstring t;
    for (int i = 0; i < count; ++i)
        t += L"<OBJEKT ANIMATION=\"BLOW_LEAF\" SIZE=\"" + size + L"\"/>";
    return t;
}

// Object positions are fractions of the field, the mouse works in screen pixels. The middle (0.5,
// 0.5) becomes (512, 384).
D3DXVECTOR2 blowPixel(const D3DXVECTOR2& fraction) {
    return D3DXVECTOR2(kBlowField.left + fraction.x * 800.0f, kBlowField.top + fraction.y * 600.0f);
}

class Blowing : public FieldGameTest {
protected:
    void SetUp() override {
        FieldGameTest::SetUp();
        controltest::prepare();
        Ostrel::guiQualityStencil() = false;
        // The animations have to exist under these names before a test loads a game that refers to
        // them. The plain colours are what the drawing test compares, and the gust's 40 x 30
        // pixels are the base size in the cursor test.
        addSolidAnimation(L"BLOW_LEAF", 0xFF20C020);
        addPictureAnimation(L"BLOW_WIND", 40, 30, [](UINT, UINT) { return D3DCOLOR(0xFFFFFFFF); });
        addPictureAnimation(L"BLOW_MEADOW", 64, 48, [](UINT, UINT) { return D3DCOLOR(0xFF2040A0); });
    }
    void TearDown() override {
        // The cursor is one shared instance that outlives the test, so a picture left on it would
        // still point at an animation of a game that is gone.
        MinispielCursor::instance().setImage(nullptr);
        FieldGameTest::TearDown();
    }
    // The seed decides how the objects are laid out, and some tests depend on the layout of a
    // certain one. The result is null when the game is missing or of another type, so callers
    // check it first.
    Wegblasen* play(const std::wstring& entry, uint32_t seed = 5) {
        loadAndStart(blowTemplates(), entry, L"P", seed);
        return dynamic_cast<Wegblasen*>(manager().findByName(L"P"));
    }
    // Holds a button with the pointer just inside of the object (towards the
    // field's middle) until it touches the border, at most two seconds.
    void blowAway(Wegblasen& game, WegblasenTeil& object) {
        // The direction from the field's middle to the object, the way it is to fly.
        D3DXVECTOR2 out = object.m_position - D3DXVECTOR2(0.5f, 0.5f);
        const float length = std::sqrt(out.x * out.x + out.y * out.y);
        // An object almost exactly in the middle has no usable direction, and dividing by its tiny
        // length would give nonsense, so it is sent to the right.
        out = length > 1e-3f ? out / length : D3DXVECTOR2(1.0f, 0.0f);
        // The push points away from the pointer, so the pointer goes 0.04 of the field nearer to
        // the middle. For an object at (0.8, 0.5) that is (0.76, 0.5), or pixel (720, 384).
        const D3DXVECTOR2 p = blowPixel(object.m_position - out * 0.04f);
        mouseMove(p.x, p.y);
        mouseDown();
        // At most 100 steps of 0.02 seconds. The pointer stays where it was pressed while the
        // object moves off, so the object has to get there with the push it receives near the
        // start.
        for (int i = 0; i < 100 && !object.touchesBorder(); ++i)
            frame(0.02);
        mouseUp();
        EXPECT_TRUE(object.touchesBorder());
        EXPECT_FALSE(game.isBlowing());
    }
};

} // namespace

TEST_F(Blowing, BlowingEveryObjectToTheBorderWins) {
    Wegblasen* game = play(blowEntry(L"STRENGTH=\"400\" STRENGTH_TIMER=\"0 0\"", blowObjects(3)), 11);
    ASSERT_NE(game, nullptr);
    frame(0.02);
    // If all objects happened to start on the border, the game would be won without a breath and
    // the test would show nothing.
    ASSERT_FALSE(game->isFinished(false)) << "the seed lays out at least one object away from the border";
    // A blow can push other objects along, so each is looked at again before its turn, and the
    // loop stops blowing once the game is won.
    for (WegblasenTeil* object : game->getObjekte())
        if (!object->touchesBorder() && !game->isFinished(false))
            blowAway(*game, *object);
    frame(0.02);
    for (const WegblasenTeil* object : game->getObjekte())
        EXPECT_TRUE(object->touchesBorder()) << "an object blown to the border stays there";
    EXPECT_TRUE(game->isFinished(false));
    // Taken at the moment of the win, because the report comes only after a delay. The 60 frames
    // of 0.02 seconds give that delay 1.2 seconds, and the fraction has to match this value within
    // 0.01, which is 0.6 seconds of the clock.
    const double left = game->getTimeLeft();
    EXPECT_TRUE(m_events.finishes.empty());
    frames(60, 0.02);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_NEAR(m_events.finishes[0].fraction, left / 60.0, 0.01);
    EXPECT_FALSE(m_events.finishes[0].skipped);
}

TEST_F(Blowing, TimeRunningOutEndsNothingAndTheGameStaysPlayable) {
    // The first object of a fresh seed starts on the border, the second inside.
    Wegblasen* game = play(blowEntry(L"STRENGTH=\"400\" STRENGTH_TIMER=\"0 0\"", blowObjects(2)), 11);
    ASSERT_NE(game, nullptr);
    // 65 seconds against a solving time of 60. Nobody has blown yet, so the second object must
    // still lie inside, and blowing it away is all that is missing for the win.
    frames(65, 1.0);
    EXPECT_EQ(game->getTimeLeft(), 0.0);
    EXPECT_TRUE(m_events.finishes.empty());
    ASSERT_FALSE(game->isFinished(false));
    ASSERT_FALSE(game->getObjekte()[1]->touchesBorder());
    blowAway(*game, *game->getObjekte()[1]);
    frames(60, 0.02);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}

// A press blows only on the field while the game is played: not on the help
// screen, not on the help or cancel button lying over the field, not after the win.
TEST_F(Blowing, PressesThatAreNotForTheFieldBlowNothing) {
    struct Case {
        const char* what;
        // In screen pixels, because the buttons are placed by pixels. All five points lie within
        // the field's rectangle, so position alone cannot explain why four of them do not blow.
        D3DXVECTOR2 pointer;
        bool helpOpen;
        bool solvedFirst;
        bool blows;
    } cases[] = {
        {"on the help screen", blowPixel(D3DXVECTOR2(0.5f, 0.5f)), true, false, false},
        {"on the cancel button", D3DXVECTOR2(820.0f, 640.0f), false, false, false},
        {"on the help button", D3DXVECTOR2(200.0f, 640.0f), false, false, false},
        {"after the win", blowPixel(D3DXVECTOR2(0.5f, 0.5f)), false, true, false},
        {"on the field (the press that does blow)", blowPixel(D3DXVECTOR2(0.5f, 0.5f)), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        Wegblasen* game = play(blowEntry(L"STRENGTH=\"400\" STRENGTH_TIMER=\"0 0\"", blowObjects(2)), 11);
        ASSERT_NE(game, nullptr);
        if (c.solvedFirst) {
            // At x = 0 an object reaches over the left border, so the next update finds all of
            // them touching and the game is won before the press.
            for (WegblasenTeil* o : game->getObjekte())
                o->m_position = D3DXVECTOR2(0.0f, 0.5f);
            frame(0.02);
            ASSERT_TRUE(game->isFinished(false));
        }
        if (c.helpOpen) {
            manager().showHelp(true, 0.0f);
            settle();
        }
        // Objects right beside the press, where a blow would push them hard.
        const D3DXVECTOR2 at((c.pointer.x - kBlowField.left) / 800.0f, (c.pointer.y - kBlowField.top) / 600.0f);
        for (WegblasenTeil* o : game->getObjekte())
            o->m_position = at + D3DXVECTOR2(0.0f, -0.1f);
        // The objects lie 0.1 of the field's height, 60 pixels, above the pointer, so a blow makes
        // y smaller. Where none is expected the position has to stay exactly equal.
        const D3DXVECTOR2 before = game->getObjekte()[0]->m_position;
        mouseMove(c.pointer.x, c.pointer.y);
        mouseDown();
        EXPECT_EQ(game->isBlowing(), c.blows);
        // Several frames are needed, since the first update after a press pushes with strength 0.
        frames(5, 0.02);
        const D3DXVECTOR2 after = game->getObjekte()[0]->m_position;
        if (c.blows)
            EXPECT_LT(after.y, before.y - 0.01f) << "pushed away from the pointer";
        else
            EXPECT_EQ(after, before);
        // The entry names no MOUSE_ANI, so even the press that does blow leaves the cursor without
        // a picture.
        EXPECT_EQ(MinispielCursor::instance().getImage(), nullptr);
        // The button is let go in each case, or it would still be held when the next one begins.
        mouseUp();
    }
}

// One object alone on the field, set up by hand, one update of dt.
TEST_F(Blowing, ObjectsMoveBrakeAndStopAtTheBorderByTheirRules) {
    struct Case {
        const char* what;
        D3DXVECTOR2 size, position, velocity;
        // Speed is lowered by mass * brems * dt before the object moves. With 1, 1 and 0.1 a speed
        // of 1 drops to 0.9 and the object glides 0.09. With 2, 2 and 0.1 it drops to 0.6 and
        // glides 0.06. A loss larger than the speed stops the object and never turns it round.
        float mass, brems, dt;
        // The position is held so that the object stays half its size away from the border: at a
        // height of 0.2 the lowest middle is 0.9, and 0.85 + 0.1 is cut to that. The speed is not
        // touched by the border. An object of width 1.5 cannot fit and ends at its half size,
        // 0.75.
        D3DXVECTOR2 wantPosition, wantVelocity;
        bool touches;
    } cases[] = {
        {"glides and brakes", {0.1f, 0.1f}, {0.5f, 0.5f}, {1.0f, 0.0f}, 1.0f, 1.0f, 0.1f, {0.59f, 0.5f}, {0.9f, 0.0f},
         false},
        {"mass and braking multiply", {0.1f, 0.1f}, {0.5f, 0.5f}, {0.0f, 1.0f}, 2.0f, 2.0f, 0.1f, {0.5f, 0.56f},
         {0.0f, 0.6f}, false},
        {"braking stops it at once", {0.1f, 0.1f}, {0.5f, 0.5f}, {1.0f, 1.0f}, 1.0f, 20.0f, 0.1f, {0.5f, 0.5f},
         {0.0f, 0.0f}, false},
        {"pressed against the left border, the speed into it stays", {0.1f, 0.2f}, {0.05f, 0.5f}, {-1.0f, 0.0f},
         1.0f, 0.0f, 0.1f, {0.05f, 0.5f}, {-1.0f, 0.0f}, true},
        {"reaches the bottom border", {0.1f, 0.2f}, {0.5f, 0.85f}, {0.0f, 1.0f}, 1.0f, 0.0f, 0.1f, {0.5f, 0.9f},
         {0.0f, 1.0f}, true},
        {"wider than the field: clamped to its half size", {1.5f, 0.1f}, {0.5f, 0.5f}, {0.0f, 0.0f}, 1.0f, 1.0f,
         0.1f, {0.75f, 0.5f}, {0.0f, 0.0f}, true},
        {"one border-width inside does not touch", {0.1f, 0.1f}, {0.06f, 0.5f}, {0.0f, 0.0f}, 1.0f, 1.0f, 0.1f,
         {0.06f, 0.5f}, {0.0f, 0.0f}, false},
    };
    Wegblasen* game = play(blowEntry(L"", blowObjects(1)), 3);
    ASSERT_NE(game, nullptr);
    WegblasenTeil& o = *game->getObjekte()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset comes first because it deals new positions and would overwrite values set
        // before it. It is needed in every round, since touching the border with the only object
        // has won the game.
        game->reset();
        o.m_size = c.size;
        o.m_position = c.position;
        o.m_velocity = c.velocity;
        o.m_mass = c.mass;
        o.m_brems = c.brems;
        // The game is updated directly with the given dt, so exactly one step lies between the
        // values set and those compared.
        game->update(c.dt);
        EXPECT_NEAR(o.m_position.x, c.wantPosition.x, 1e-5f);
        EXPECT_NEAR(o.m_position.y, c.wantPosition.y, 1e-5f);
        EXPECT_NEAR(o.m_velocity.x, c.wantVelocity.x, 1e-5f);
        EXPECT_NEAR(o.m_velocity.y, c.wantVelocity.y, 1e-5f);
        EXPECT_EQ(o.touchesBorder(), c.touches);
        EXPECT_EQ(game->isFinished(false), c.touches) << "one object: touching is winning";
    }
}

TEST_F(Blowing, ThePushPointsAwayFromThePointerAndFallsOffWithDistance) {
    // Timers of 0 take the ramp out of the test, a BREMS of 0 takes out the braking, and the mass
    // of 2 shows that the force is divided by it.
    Wegblasen* game = play(blowEntry(L"STRENGTH=\"10\" STRENGTH_TIMER=\"0 0\" POW=\"2\"",
                                     L"<OBJEKT SIZE=\"64\" MASS=\"2\" BREMS=\"0\"/>"),
                           3);
    ASSERT_NE(game, nullptr);
    WegblasenTeil& o = *game->getObjekte()[0];
    const D3DXVECTOR2 pointer = blowPixel(D3DXVECTOR2(0.5f, 0.5f));
    mouseMove(pointer.x, pointer.y);
    mouseDown();
    o.m_position = D3DXVECTOR2(0.8f, 0.5f);
    o.m_velocity = D3DXVECTOR2(0.0f, 0.0f);
    frame(0.01);
    // The push still uses the strength from before this update, which was 0, and only then is the
    // new strength worked out. That is why getStrength already says 10 while the force is zero.
    EXPECT_EQ(o.m_force, D3DXVECTOR2(0.0f, 0.0f)) << "the first update after a press pushes with strength 0";
    EXPECT_FLOAT_EQ(game->getStrength(), 10.0f);
    // Position and speed are put back, so that the distance to the pointer is exactly 0.3 again
    // for the step that is measured.
    o.m_position = D3DXVECTOR2(0.8f, 0.5f);
    o.m_velocity = D3DXVECTOR2(0.0f, 0.0f);
    frame(0.01);
    // d = (0.3, 0), f = (1 - 0.3)^2, force = d * 10 * f / 2.
    EXPECT_NEAR(o.m_force.x, 0.3f * 10.0f * 0.49f / 2.0f, 1e-4f);
    EXPECT_NEAR(o.m_force.y, 0.0f, 1e-6f);
    // Straight above the pointer at distance 0.4: the falloff is (1 - 0.4)^2 = 0.36 and the force
    // -0.4 * 10 * 0.36 / 2 = -0.72. The speed left from the step before does not matter, because
    // the force is taken from the place set here before the object moves.
    o.m_position = D3DXVECTOR2(0.5f, 0.5f - 0.4f);
    frame(0.01);
    EXPECT_NEAR(o.m_force.x, 0.0f, 1e-6f);
    EXPECT_NEAR(o.m_force.y, -0.4f * 10.0f * 0.36f / 2.0f, 1e-4f);
    // Outside the field the pointer pushes nothing, and the cursor has no picture.
    mouseMove(kBlowField.left - 20.0f, pointer.y);
    // Leaving the field ends only the push. The button is still held, so the game goes on blowing
    // until the release, which also sets the strength back to 0.
    frame(0.01);
    EXPECT_EQ(o.m_force, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_TRUE(game->isBlowing());
    EXPECT_EQ(MinispielCursor::instance().getImage(), nullptr);
    mouseUp();
    EXPECT_FALSE(game->isBlowing());
    EXPECT_EQ(game->getStrength(), 0.0f);
}

TEST_F(Blowing, TheStrengthRampsWithTheHoldTimeAndSizesTheCursor) {
    struct Case {
        const char* what;
        std::wstring attributes;
        Ostrel::OstrelMouseButton button;
        int frames; // of 0.1 s
        bool overField;
        // With a strength from 0.2 to 1.0 and a timer from 0.5 to 1.5, a hold of 1.0 seconds is
        // half-way: 0.2 + 0.5 * 0.8 = 0.6. Before the ramp the first value holds, after it the
        // second. Without a timer the strength jumps from the first to the second at one second.
        float strength;
        // Grows from 1 to 2 along the same ramp, but by time alone: half-way it is 1.5, and it
        // reaches 2 even when the strength is 0 throughout.
        float cursorScale; // times the base size
    } cases[] = {
        {"half-way up the ramp", L"STRENGTH=\"0.2 1.0\" STRENGTH_TIMER=\"0.5 1.5\"", Ostrel::MOUSE_LEFT, 10, true, 0.6f,
         1.5f},
        {"before the ramp", L"STRENGTH=\"0.2 1.0\" STRENGTH_TIMER=\"0.5 1.5\"", Ostrel::MOUSE_LEFT, 4, true, 0.2f,
         1.0f},
        {"after the ramp", L"STRENGTH=\"0.2 1.0\" STRENGTH_TIMER=\"0.5 1.5\"", Ostrel::MOUSE_LEFT, 20, true, 1.0f,
         2.0f},
        {"default timer, below one second", L"STRENGTH=\"0.2 1.0\"", Ostrel::MOUSE_LEFT, 9, true, 0.2f, 1.0f},
        {"default timer, at one second", L"STRENGTH=\"0.2 1.0\"", Ostrel::MOUSE_LEFT, 10, true, 1.0f, 2.0f},
        {"the right button blows too", L"STRENGTH=\"0.2 1.0\" STRENGTH_TIMER=\"0.5 1.5\"", Ostrel::MOUSE_RIGHT, 10,
         true, 0.6f, 1.5f},
        {"one strength value sets both", L"STRENGTH=\"0.7\"", Ostrel::MOUSE_MIDDLE, 3, true, 0.7f, 1.0f},
        {"off the field the cursor still grows", L"STRENGTH=\"0.2 1.0\" STRENGTH_TIMER=\"0.5 1.5\"",
         Ostrel::MOUSE_LEFT, 10, false, 0.6f, 1.5f},
        {"no strength: nothing to blow with", L"", Ostrel::MOUSE_LEFT, 20, true, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        // Objects that brake at once, away from the border: nothing moves, nothing is won.
        Wegblasen* game = play(blowEntry(c.attributes + L" MOUSE_ANI=\"BLOW_WIND\"",
                                         L"<OBJEKT SIZE=\"64\" BREMS=\"100\"/><OBJEKT SIZE=\"64\" BREMS=\"100\"/>"),
                               3);
        ASSERT_NE(game, nullptr);
        for (WegblasenTeil* o : game->getObjekte())
            o->m_position = D3DXVECTOR2(0.3f, 0.3f);
        const D3DXVECTOR2 on = blowPixel(D3DXVECTOR2(0.5f, 0.5f));
        mouseMove(on.x, on.y);
        mouseDown(c.button);
        // The press has to land on the field to start a blow, so the pointer leaves it only
        // afterwards.
        if (!c.overField)
            mouseMove(kBlowField.right + 30.0f, on.y);
        // Ten steps of 0.1 s add up to a little under 1.0 in floats; keep off the ramp's edges.
        frames(c.frames, 0.1);
        frame(0.0001);
        MinispielCursor& cursor = MinispielCursor::instance();
        EXPECT_NEAR(game->getStrength(), c.strength, 1e-3f);
        // Over the field the gust's own 40 x 30 pixels are scaled, elsewhere the cursor's usual 50
        // x 50. Half-way up the ramp that makes 60 x 45 or 75 x 75.
        const D3DXVECTOR2 base = c.overField ? D3DXVECTOR2(40.0f, 30.0f) : D3DXVECTOR2(50.0f, 50.0f);
        EXPECT_EQ(cursor.getImage(), c.overField ? game->getMouseAni() : nullptr);
        EXPECT_NEAR(cursor.m_size.x, base.x * c.cursorScale, 0.05f);
        EXPECT_NEAR(cursor.m_size.y, base.y * c.cursorScale, 0.05f);
        // Minus half the size in both directions puts the middle of the picture on the pointer,
        // and it has to follow the size as that grows.
        EXPECT_NEAR(cursor.m_centreOffset.x, -cursor.m_size.x / 2.0f, 1e-4f);
        EXPECT_NEAR(cursor.m_centreOffset.y, -cursor.m_size.y / 2.0f, 1e-4f);
        EXPECT_EQ(cursor.m_useSize, c.overField) << "the gust's size and offset count while it shows";
        EXPECT_FALSE(cursor.m_useSecondPosition);
        mouseUp(c.button);
        // The release clears strength and hold time at once, while the cursor's picture and size
        // are checked only after another update.
        EXPECT_EQ(game->getStrength(), 0.0f);
        EXPECT_EQ(game->getPressTime(), 0.0f);
        frame(0.1);
        EXPECT_EQ(cursor.getImage(), nullptr) << "released: the pointer is itself again";
        EXPECT_FLOAT_EQ(cursor.m_size.x, 50.0f);
        EXPECT_FALSE(cursor.m_useSize);
    }
}

TEST_F(Blowing, ObjectsAreReadCopiedAndLaidOutAsTheDealSays) {
    struct Case {
        const char* what;
        std::wstring entry;
        size_t count;
        // As a fraction of a 1024 x 768 screen: 64 pixels are 0.0625 of the width and 0.0833 of
        // the height.
        D3DXVECTOR2 size;
        bool solvedAtOnce;
    } cases[] = {
        {"two listed, five wanted: three copies", blowEntry(L"MIN_ANZ=\"5\"", blowObjects(2)), 5,
         {64.0f / 1024.0f, 64.0f / 768.0f}, false},
        {"fewer wanted than listed", blowEntry(L"MIN_ANZ=\"1\"", blowObjects(2, L"100 50")), 2,
         {100.0f / 1024.0f, 50.0f / 768.0f}, false},
        {"no objects: solved at the first update", blowEntry(L"MIN_ANZ=\"4\"", L""), 0, {0.0f, 0.0f}, true},
        {"no size: a point", blowEntry(L"", L"<OBJEKT ANIMATION=\"BLOW_LEAF\"/>"), 1, {0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        const uint32_t seed = 21;
        Wegblasen* game = play(c.entry, seed);
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->getObjekte().size(), c.count);
        // The copies are drawn while the games are made, before the reset.
        DealModel model(seed);
        // One number is drawn for each copy: with two objects listed and five wanted these are the
        // rounds for i = 2, 3 and 4. The model has to skip the same three draws, or all positions
        // after them would be compared with the wrong numbers. The other entries make no copies.
        for (size_t i = 2; i < c.count && c.entry.find(L"MIN_ANZ=\"5\"") != std::wstring::npos; ++i)
            model.next();
        for (size_t i = 0; i < c.count; ++i) {
            const WegblasenTeil& o = *game->getObjekte()[i];
            EXPECT_NEAR(o.m_size.x, c.size.x, 1e-6f);
            EXPECT_NEAR(o.m_size.y, c.size.y, 1e-6f);
            // The draws must come in this order, x, then y, then the rotation, and for one object
            // after another. Swapping two of them would shift the whole sequence.
            const double x = 1.0 - model.unit(), y = 1.0 - model.unit(), r = 360.0 - model.unit() * 360.0;
            EXPECT_FLOAT_EQ(o.m_position.x, float(x)) << "object " << i;
            EXPECT_FLOAT_EQ(o.m_position.y, float(y)) << "object " << i;
            EXPECT_FLOAT_EQ(o.m_rotation, float(r)) << "object " << i;
            if (c.size.x > 0.0f) {
                ASSERT_NE(o.m_animation, nullptr);
                // Compared with each object before it, so no two may share an animation, neither
                // listed ones nor copies.
                for (size_t j = 0; j < i; ++j)
                    EXPECT_NE(o.m_animation, game->getObjekte()[j]->m_animation) << "each has its own copy";
            }
        }
        frame(0.01);
        EXPECT_EQ(game->isFinished(false), c.solvedAtOnce);
    }
}

TEST_F(Blowing, TheFieldShowsItsPictureAndTheObjectsTurnedOverIt) {
    Wegblasen* game = play(blowEntry(L"BACKGROUND=\"BLOW_MEADOW\"", L"<OBJEKT ANIMATION=\"BLOW_LEAF\" SIZE=\"128\"/>"),
                           3);
    ASSERT_NE(game, nullptr);
    WegblasenTeil& o = *game->getObjekte()[0];
    // Place and rotation are set by hand after the start, replacing what the seed dealt, so the
    // pixels below can be worked out. The middle lands at (312, 384).
    o.m_position = D3DXVECTOR2(0.25f, 0.5f);
    o.m_rotation = 45.0f;
    frame(0.01);
    testsupport::Image shot = controltest::drawFrame();
    const D3DXVECTOR2 mid = blowPixel(o.m_position);
    EXPECT_PIXEL(shot, int(mid.x), int(mid.y), 0xFF20C020) << "the object";
    // Turned by 45 degrees: its corners are cut off, its diagonal reaches further.
    const float half = 128.0f * 800.0f / 1024.0f / 2.0f; // 50 pixels
    // This point is 44 pixels to the right and 44 up. A square with a half side of 50 would cover
    // it unturned; turned by 45 degrees it covers only points whose two distances add up to at
    // most about 70.7, and these make 88.
    EXPECT_PIXEL(shot, int(mid.x + half - 6), int(mid.y - half + 6), 0xFF2040A0) << "a cut-off corner";
    // 65 pixels to the right, beyond the unturned edge at 50 but within the turned corner at about
    // 70.7. Together with the cut-off corner this proves the rotation, not merely the size.
    EXPECT_PIXEL(shot, int(mid.x + half * 1.3f), int(mid.y), 0xFF20C020) << "the turned diagonal";
    EXPECT_PIXEL(shot, 700, 300, 0xFF2040A0) << "the picture elsewhere on the field";
    EXPECT_PIXEL(shot, 50, 50, 0xFF000000) << "outside the field";
}

TEST_F(Blowing, LeavingTheGameWhileBlowingTakesThePointerPictureAlong) {
    Wegblasen* game = play(blowEntry(L"STRENGTH=\"1\" MOUSE_ANI=\"BLOW_WIND\"", blowObjects(2)), 3);
    ASSERT_NE(game, nullptr);
    const D3DXVECTOR2 on = blowPixel(D3DXVECTOR2(0.3f, 0.3f));
    mouseMove(on.x, on.y);
    mouseDown();
    // One update is needed after the press before the cursor carries the gust.
    frame(0.05);
    MinispielCursor& cursor = MinispielCursor::instance();
    ASSERT_EQ(cursor.getImage(), game->getMouseAni()) << "blowing over the field shows the gust";
    // Still holding the button, the player leaves through the cancel button.
    clickAt(820.0f, 640.0f);
    ASSERT_EQ(m_events.cancels.size(), 1u);
    EXPECT_EQ(manager().getActiveGame(), nullptr);
    // Checked right after the click with no further frame, because once the game is left it cannot
    // be counted on to tidy up in a later update.
    EXPECT_EQ(cursor.getImage(), nullptr) << "the gust must not stay on the pointer outside the game";
    EXPECT_FALSE(cursor.m_useSize) << "nor its size on the next game's picture";
    // The button was held throughout, so it is released at the end for the sake of what follows.
    mouseUp();
}
