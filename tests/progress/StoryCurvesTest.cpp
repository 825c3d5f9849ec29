// Position and colour keys of story elements: the value forms of the story
// file, the wobble arithmetic and the order of its random draws.

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "graphics2d/VisualRandom.h"
#include "progress/story/StoryCurves.h"
#include "progress/story/StoryPart.h"
#include "progress/story/StoryReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

// Uses EXPECT because the fatal ASSERT macros need a void function; on a parse failure the test
// goes on with whatever the node holds.
XMLNode entry(const std::wstring& text) {
    XMLNode n;
    EXPECT_TRUE(n.load(text, 1)) << "entry does not parse";
    return n;
}

// Goes through the same factory as the story elements; without a TYPE attribute this yields the
// constant key, so one getValue() call is the whole result.
D3DXVECTOR4 positionOf(const std::wstring& attributes) {
    const XMLNode n = entry(L"<POSITION " + attributes + L"/>");
    std::unique_ptr<StoryPosition> key(StoryPart::createPositionCurve(n));
    D3DXVECTOR4 v;
    return key->getValue(v);
}

// The four vector components are read as left, top, right and bottom, not as position and size.
void expectRect(const D3DXVECTOR4& v, float l, float t, float r, float b) {
    EXPECT_NEAR(v.x, l, 1e-6f);
    EXPECT_NEAR(v.y, t, 1e-6f);
    EXPECT_NEAR(v.z, r, 1e-6f);
    EXPECT_NEAR(v.w, b, 1e-6f);
}

void expectColor(const D3DXCOLOR& c, float r, float g, float b, float a, float tolerance = 1e-6f) {
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
    EXPECT_NEAR(c.a, a, tolerance);
}

// Each test starts the shared generator from the same words.
class StoryCurvesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The generator state is global, so it is kept here and put back in TearDown(); other
        // tests then see the sequence they would have seen without this one.
        saved = Ostrel::visualRandomState();
        Ostrel::visualRandomState() = Ostrel::VisualRandomState{};
    }
    void TearDown() override { Ostrel::visualRandomState() = saved; }
    Ostrel::VisualRandomState saved;
};

TEST_F(StoryCurvesTest, PositionsFromFractionsEdgesSizesAndCentres) {
    struct Case {
        const wchar_t* attributes;
        float l, t, r, b;
    };
    // Two numbers form a fraction: "1 2" is 0.5, so a centre there with width 0.2 runs from 0.4 to
    // 0.6. When left, right and width are all given, right and width decide: 0.9 - 0.2 puts the
    // left edge at 0.7. With no size given, as for L and R in the fourth row, both edges are taken
    // as they stand.
    const Case cases[] = {
        {L"L=\"0.25\" T=\"0.5\" W=\"0.5\" H=\"0.25\"", 0.25f, 0.5f, 0.75f, 0.75f},
        {L"LC=\"1 2\" W=\"0.2\"", 0.4f, 0.0f, 0.6f, 0.0f},
        {L"L=\"0.1\" R=\"0.9\" W=\"0.2\"", 0.7f, 0.0f, 0.9f, 0.0f},
        {L"TC=\"0.5\" H=\"1 5\" L=\"0.1\" R=\"0.3\"", 0.1f, 0.4f, 0.3f, 0.6f},
        {L"B=\"1\" H=\"0.25\"", 0.0f, 0.75f, 0.0f, 1.0f},
        // "LC" wins over "L"; a later fraction is divided.
        {L"L=\"0.9\" LC=\"0.5\" W=\"1 4\"", 0.375f, 0.0f, 0.625f, 0.0f},
        // An empty width is 0; unreadable text is 0.
        {L"L=\"0.3\" W=\"\" T=\"abc\"", 0.3f, 0.0f, 0.3f, 0.0f},
        // Three items: the first over the second.
        {L"L=\"3 4 5\"", 0.75f, 0.0f, 0.0f, 0.0f},
        {L"", 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Copies the wide text character by character into a narrow string, which is enough
        // because the attributes are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.attributes, c.attributes + wcslen(c.attributes)));
        expectRect(positionOf(c.attributes), c.l, c.t, c.r, c.b);
    }
}

TEST_F(StoryCurvesTest, ZeroDenominatorReadsAsZeroWithALogLine) {
    // Has to exist before the key is built, since the lines are written while the attributes are
    // read.
    Ostrel::LogCapture log;
    const D3DXVECTOR4 v = positionOf(L"L=\"1 0\" T=\"0.5\" W=\"0 0\" H=\"0.25\"");
    // Only the bad fractions become 0. The left edge and the width are both 0, so the right edge
    // is 0 too, while top 0.5 plus height 0.25 still gives 0.75.
    expectRect(v, 0.0f, 0.5f, 0.0f, 0.75f);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.z));
    EXPECT_TRUE(log.contains(L"\"1 0\" of \"L\" divides by zero")) << std::string(log.text().begin(), log.text().end());
    EXPECT_TRUE(log.contains(L"\"0 0\" of \"W\""));
}

TEST_F(StoryCurvesTest, HexColoursAndTheirBytes) {
    struct Case {
        const wchar_t* text;
        float r, g, b, a;
    };
    // The digits are ordered alpha, red, green, blue: in 80FF0000 the leading 80 is alpha 128/255
    // and FF is full red. In ff336699 the bytes 51, 102 and 153 divided by 255 give 0.2, 0.4 and
    // 0.6.
    const Case cases[] = {
        {L"FFFFFFFF", 1.0f, 1.0f, 1.0f, 1.0f},
        {L"80FF0000", 1.0f, 0.0f, 0.0f, 128.0f / 255.0f},
        {L"0x0000ff00", 0.0f, 1.0f, 0.0f, 0.0f},
        {L"ff336699zz", 0.2f, 0.4f, 0.6f, 1.0f}, // reading stops at the first non-digit
        {L"nonsense", 0.0f, 0.0f, 0.0f, 0.0f},   // no digit: transparent black
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)));
        expectColor(readStoryHexColor(c.text), c.r, c.g, c.b, c.a, 1e-6f);
    }
    EXPECT_EQ(storyColorToArgb(readStoryHexColor(L"ff336699")), 0xff336699u);

    // Channels outside 0..1 are clamped; halves round up.
    struct Bytes {
        float c;
        uint32_t byte;
    };
    // 0.5 times 255 is 127.5 and becomes 128. NaN compares false with both bounds, so it passes
    // through a clamp made of plain comparisons and needs its own row; it must give 0.
    const Bytes bytes[] = {{0.5f, 128}, {1.2f, 255}, {-0.1f, 0}, {1.0f, 255}, {0.0f, 0}, {NAN, 0}};
    // Only red varies, and it sits in bits 16 to 23, so 0.5 gives 0xff800000 with the fixed opaque
    // alpha.
    for (const Bytes& b : bytes)
        EXPECT_EQ(storyColorToArgb(D3DXCOLOR(b.c, 0.0f, 0.0f, 1.0f)), 0xff000000u | (b.byte << 16)) << b.c;
}

TEST_F(StoryCurvesTest, ColourKeysAndTheKindTheFactoriesBuild) {
    const XMLNode plain = entry(L"<COLOR COLOR=\"ff00ff00\"/>");
    std::unique_ptr<StoryColor> key(StoryPart::createColorCurve(plain));
    D3DXCOLOR c;
    expectColor(key->getValue(c), 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(key->isConstant());

    // A missing COLOR means opaque white, unlike unreadable text, which gives transparent black.
    const XMLNode none = entry(L"<COLOR/>");
    std::unique_ptr<StoryColor> white(StoryPart::createColorCurve(none));
    expectColor(white->getValue(c), 1.0f, 1.0f, 1.0f, 1.0f);

    struct Kind {
        const wchar_t* type;
        bool wobbles;
    };
    // The type must match exactly: lower case or a trailing space falls back to the constant key
    // without an error.
    for (const Kind& k : {Kind{L"CATMULL", true}, Kind{L"catmull", false}, Kind{L"CATMULL ", false}, Kind{L"", false}}) {
        const XMLNode p = entry(std::wstring(L"<POSITION TYPE=\"") + k.type + L"\"/>");
        const XMLNode q = entry(std::wstring(L"<COLOR TYPE=\"") + k.type + L"\"/>");
        std::unique_ptr<StoryPosition> pos(StoryPart::createPositionCurve(p));
        std::unique_ptr<StoryColor> col(StoryPart::createColorCurve(q));
        EXPECT_EQ(!pos->isConstant(), k.wobbles);
        EXPECT_EQ(!col->isConstant(), k.wobbles);
        // isConstant() alone would not show which class was built, and callers reach the wobble
        // state through this cast.
        EXPECT_EQ(dynamic_cast<StoryPositionCatmull*>(pos.get()) != nullptr, k.wobbles);
        EXPECT_EQ(dynamic_cast<StoryColorCatmull*>(col.get()) != nullptr, k.wobbles);
    }
}

TEST_F(StoryCurvesTest, WobbleSplineAndOffsetFormulas) {
    const D3DXVECTOR4 p0(0, 0, 0, 0), p1(1, 2, 3, 4), p2(2, 0, 5, -4), p3(7, 1, 1, 2);
    // At 0 the curve passes through p1 and at 1 through p2; the outer points only shape it. That
    // is why a key can move on to the next segment without a jump.
    expectRect(storyCatmullRom(p0, p1, p2, p3, 0.0f), 1, 2, 3, 4);
    expectRect(storyCatmullRom(p0, p1, p2, p3, 1.0f), 2, 0, 5, -4);
    // 0.5 (2 p1 + (p2 - p0) s + (2 p0 - 5 p1 + 4 p2 - p3) s^2 + (3 p1 - p0 - 3 p2 + p3) s^3) at s = 0.5, x only.
    const float s = 0.5f;
    // With these points the sum is 2 + 1 - 1 + 0.5 = 2.5, and half of it is 1.25.
    const float x = 0.5f * (2 * 1 + (2 - 0) * s + (0 - 5 + 8 - 7) * s * s + (3 - 0 - 6 + 7) * s * s * s);
    EXPECT_NEAR(storyCatmullRom(p0, p1, p2, p3, s).x, x, 1e-6f);
    // Not clamped: past 1 it goes on.
    EXPECT_NE(storyCatmullRom(p0, p1, p2, p3, 1.5f).x, 2.0f);

    // (0, d) turned by the angle: x = -d sin a, y = d cos a, as (x, y, x, y).
    for (float a : {0.0f, 30.0f, 90.0f, 200.0f}) {
        // Distance 2 at 90 degrees gives (-2, 0), at 0 degrees (0, 2). The same pair is used for
        // both corners, so the wobble moves a rectangle without resizing it.
        const D3DXVECTOR4 o = storyWobbleOffset(a, 2.0f);
        const float rad = a * 0.017453292f;
        expectRect(o, -2.0f * std::sin(rad), 2.0f * std::cos(rad), -2.0f * std::sin(rad), 2.0f * std::cos(rad));
    }
}

TEST_F(StoryCurvesTest, WobblingPositionDrawsInTheGivenOrder) {
    const XMLNode n = entry(L"<POSITION TYPE=\"CATMULL\" L=\"0.1\" T=\"0.2\" W=\"0.3\" H=\"0.4\" "
                            L"TIME_FAKTOR=\"0.5 2\" WINKEL_START=\"10 80\" WINKEL_DELTA=\"90 180\" "
                            L"DISTANCE=\"0.01 0.05\"/>");
    Ostrel::visualRandomState() = Ostrel::VisualRandomState{};
    StoryPositionCatmull key(n);
    // Kept to compare the number of draws: the replay below must leave the generator in the same
    // state.
    const Ostrel::VisualRandomState after = Ostrel::visualRandomState();

    // The same draws by hand: start angle, first distance, then three times
    // step and distance, then the speed.
    Ostrel::visualRandomState() = Ostrel::VisualRandomState{};
    // The draws stand in separate statements because their order decides which value becomes an
    // angle and which a distance. C++ does not fix the order of calls within one argument list, so
    // merging them could swap values.
    float angle = Ostrel::randomFloat(10.0f, 80.0f);
    D3DXVECTOR4 points[4];
    points[0] = storyWobbleOffset(angle, Ostrel::randomFloat(0.01f, 0.05f));
    for (int i = 1; i < 4; ++i) {
        // Steps add up instead of being measured from the start angle; the running angle is also
        // what the key must report and continue from later.
        angle += Ostrel::randomFloat(90.0f, 180.0f);
        points[i] = storyWobbleOffset(angle, Ostrel::randomFloat(0.01f, 0.05f));
    }
    const float speed = Ostrel::randomFloat(0.5f, 2.0f);
    // The replay makes nine draws. One more or fewer in the key would leave another state, even if
    // the points happened to agree.
    EXPECT_EQ(Ostrel::visualRandomState().x, after.x) << "the key drew a different number of values";
    for (int i = 0; i < 4; ++i)
        expectRect(key.getPoint(i), points[i].x, points[i].y, points[i].z, points[i].w);
    EXPECT_FLOAT_EQ(key.getAngle(), angle);
    EXPECT_FLOAT_EQ(key.getSpeed(), speed);
    EXPECT_EQ(key.getPhase(), 0.0f);

    // At phase 0 the value is the base rectangle plus p1.
    D3DXVECTOR4 v;
    // The base rectangle ends at 0.1 + 0.3 = 0.4 and 0.2 + 0.4 = 0.6, and the spline at phase 0 is
    // exactly p1.
    key.getValue(v);
    expectRect(v, 0.1f + points[1].x, 0.2f + points[1].y, 0.4f + points[1].z, 0.6f + points[1].w);

    // Running past the end of a segment restarts at phase 0 (the excess is
    // dropped), shifts the points once and draws one step and one distance.
    const float dt = (0.9f / speed);
    // Dividing by the drawn speed makes the phase 0.9 whatever that speed is. The next step adds
    // 0.8, and the resulting 1.7 must become 0, not 0.7.
    key.update(dt);
    EXPECT_NEAR(key.getPhase(), 0.9f, 1e-5f);
    const Ostrel::VisualRandomState before = Ostrel::visualRandomState();
    key.update(dt * (0.8f / 0.9f));
    EXPECT_EQ(key.getPhase(), 0.0f);
    // Winds the generator back to where it stood before the segment change, so the two draws made
    // there can be repeated by hand.
    Ostrel::visualRandomState() = before;
    angle += Ostrel::randomFloat(90.0f, 180.0f);
    const D3DXVECTOR4 fresh = storyWobbleOffset(angle, Ostrel::randomFloat(0.01f, 0.05f));
    // The old p1 is now p0 and the old p3 is now p2; only the last point is new.
    expectRect(key.getPoint(0), points[1].x, points[1].y, points[1].z, points[1].w);
    expectRect(key.getPoint(2), points[3].x, points[3].y, points[3].z, points[3].w);
    expectRect(key.getPoint(3), fresh.x, fresh.y, fresh.z, fresh.w);
    EXPECT_FLOAT_EQ(key.getSpeed(), speed) << "the speed is drawn once";
}

TEST_F(StoryCurvesTest, WobbleWithoutDistanceStaysOnItsRectangle) {
    const XMLNode n = entry(L"<POSITION TYPE=\"CATMULL\" L=\"0.2\" T=\"0.3\" R=\"0.6\" B=\"0.9\" TIME_FAKTOR=\"3\"/>");
    StoryPositionCatmull key(n);
    // Each update adds 0.39 to the phase, so a segment ends at every third one. The rectangle
    // therefore has to hold through several newly drawn points, not just within the first segment.
    for (int i = 0; i < 20; ++i) {
        key.update(0.13f);
        D3DXVECTOR4 v;
        expectRect(key.getValue(v), 0.2f, 0.3f, 0.6f, 0.9f);
    }
}

TEST_F(StoryCurvesTest, ClonedWobbleResumesAlikeAndThenDrawsItsOwnPoints) {
    const XMLNode n = entry(L"<POSITION TYPE=\"CATMULL\" DISTANCE=\"0.1 0.2\" TIME_FAKTOR=\"1\"/>");
    StoryPositionCatmull key(n);
    // 0.7 and 0.5 together pass 1, so the phase restarts at 0, and the next update leaves it at
    // 0.25. The key is then cloned in mid-segment, with points that differ from its first ones.
    key.update(0.7f);
    key.update(0.5f); // one segment passed
    key.update(0.25f);
    std::unique_ptr<StoryPosition> copy(key.clone());
    auto* c = dynamic_cast<StoryPositionCatmull*>(copy.get());
    // Fatal, because the pointer is dereferenced from here on.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getPhase(), key.getPhase());
    EXPECT_EQ(c->getAngle(), key.getAngle());
    for (int i = 0; i < 4; ++i)
        expectRect(c->getPoint(i), key.getPoint(i).x, key.getPoint(i).y, key.getPoint(i).z, key.getPoint(i).w);
    // Both run on; each new point comes from the shared generator, so they part.
    key.update(1.0f);
    // Both keys stood at 0.25, so both pass a segment end here. The original drew first and the
    // copy gets the following values, which makes their last points differ; p2 is the former p3
    // that they still share.
    c->update(1.0f);
    EXPECT_NE(c->getPoint(3).x, key.getPoint(3).x);
    EXPECT_EQ(c->getPoint(2).x, key.getPoint(2).x);
}

TEST_F(StoryCurvesTest, WobblingColourAlternatesBetweenItsRanges) {
    const XMLNode n = entry(L"<COLOR TYPE=\"CATMULL\" COLOR=\"ff808080\" COLOR_MIN=\"ff000000\" "
                            L"COLOR_MAX=\"80ffffff\" SPEED=\"2\"/>");
    StoryColorCatmull key(n);
    // Each range holds a single colour, so the control points are known exactly although they come
    // from the random path.
    const D3DXCOLOR low(0.0f, 0.0f, 0.0f, 1.0f), high(1.0f, 1.0f, 1.0f, 128.0f / 255.0f);
    const D3DXCOLOR base = readStoryHexColor(L"ff808080");
    expectColor(key.getControl(0), base.r, base.g, base.b, base.a);
    expectColor(key.getControl(1), high.r, high.g, high.b, high.a);
    expectColor(key.getControl(2), low.r, low.g, low.b, low.a);
    expectColor(key.getControl(3), high.r, high.g, high.b, high.a);
    EXPECT_TRUE(key.getToggle()) << "the next colour comes from the low range";
    EXPECT_EQ(key.getSpeed(), 2.0f);
    D3DXCOLOR c;
    expectColor(key.getValue(c), high.r, high.g, high.b, high.a); // phase 0: c1

    // Speed 2 turns 0.45 into a phase of 0.9; the following 0.4 adds 0.8.
    key.update(0.45f); // phase 0.9
    key.update(0.4f);  // 1.7: next segment at 0
    EXPECT_EQ(key.getPhase(), 0.0f);
    expectColor(key.getControl(0), high.r, high.g, high.b, high.a);
    // The toggle chose the low range for the new last colour. After the shift c1 is the former c2,
    // also low, which is what the value at phase 0 shows.
    expectColor(key.getControl(3), low.r, low.g, low.b, low.a);
    expectColor(key.getValue(c), low.r, low.g, low.b, low.a);
}

TEST_F(StoryCurvesTest, ModulatedWobbleOnWhiteRangesKeepsItsBaseColour) {
    const XMLNode n = entry(L"<COLOR TYPE=\"CATMULL\" COLOR=\"c0406080\" MODULATE=\"1\" SPEED=\"0.5 3\"/>");
    StoryColorCatmull key(n);
    const D3DXCOLOR base = readStoryHexColor(L"c0406080");
    EXPECT_GE(key.getSpeed(), 0.5f);
    EXPECT_LE(key.getSpeed(), 3.0f);
    // Even at the lowest speed of 0.5 the phase passes 1 at the sixth update, so the base colour
    // is checked across a segment change for any speed drawn.
    for (int i = 0; i < 10; ++i) {
        D3DXCOLOR c;
        expectColor(key.getValue(c), base.r, base.g, base.b, base.a, 1e-5f);
        key.update(0.37f);
    }
}

TEST_F(StoryCurvesTest, ColourRangeBetweenTwoColoursDrawsOnceForAllChannels) {
    const XMLNode n = entry(L"<COLOR TYPE=\"CATMULL\" COLOR_MAX=\"00000000 ffff8040\"/>");
    Ostrel::visualRandomState() = Ostrel::VisualRandomState{};
    StoryColorCatmull key(n);
    // Rewound so that the draw below repeats the first one the constructor made, the one for c1;
    // c0 takes the fixed base colour and draws nothing.
    Ostrel::visualRandomState() = Ostrel::VisualRandomState{};
    // One fraction serves all four channels: 0.5 would give about (0.5, 0.251, 0.125, 0.5).
    // Separate draws would leave the line between the two colours.
    const float u = Ostrel::randomFloat(0.0f, 1.0f);
    // c1 lies on the line from transparent black to the second colour.
    expectColor(key.getControl(1), u, u * 128.0f / 255.0f, u * 64.0f / 255.0f, u, 1e-6f);
}

} // namespace
