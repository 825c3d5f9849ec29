// Story elements: their entries, templates, and the blends that carry them
// from key to key (overshoot, jumps, wobbling keys, frame-rate curves).

#include "core/data/XMLNode.h"
#include "graphics2d/VisualRandom.h"
#include "progress/story/StoryCurves.h"
#include "progress/story/StoryManager.h"
#include "progress/story/StoryPart.h"
#include "progress/story/StoryPartPart.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

// Lets the smart pointer give an element back through release() rather than delete, also when a
// failed ASSERT leaves the test early.
struct ElementDeleter {
    void operator()(StoryPartPart* e) const { e->release(); }
};
using Element = std::unique_ptr<StoryPartPart, ElementDeleter>;

// Builds one element straight from its XML text, without a story file around it. The template list
// is needed only when the text carries VORLAGE. The parse check is an EXPECT because the ASSERT
// macros return without a value and cannot stand in a function that returns one.
Element element(const std::wstring& text, const StoryManager* templates = nullptr) {
    XMLNode n;
    EXPECT_TRUE(n.load(text, 1)) << "element does not parse";
    return Element(new StoryPartPart(n, templates));
}

// A rectangle is stored as left, top, right, bottom in x, y, z, w. The tolerance covers rounding
// where a side is computed, such as 0.1 + 0.2.
void expectElementRect(const D3DXVECTOR4& v, float l, float t, float r, float b, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, l, tolerance);
    EXPECT_NEAR(v.y, t, tolerance);
    EXPECT_NEAR(v.z, r, tolerance);
    EXPECT_NEAR(v.w, b, tolerance);
}

class StoryElementTest : public ::testing::Test {
protected:
    // Elements made in a test body are already gone here, since its locals end before TearDown
    // runs. Copies are therefore released before the templates they came from.
    void TearDown() override { manager.clear(); }
    StoryManager manager;
};

// The first element names nearly every key, the second leaves them out, so each default is seen
// next to a value that was read.
TEST_F(StoryElementTest, EntryKeysAndDefaults) {
    Element e = element(L"<PART_PART NAME=\"Bild\" TEXT_ID=\"STORY_T\" FONT_STYLE=\"Gross\" MUSIK=\"STORY_1\" "
                        L"RELATIV_TO=\"Rahmen\" VISIBLE=\"0\" DRAW_PARAM_X=\"STRETCH ALIGN_FRONT\" "
                        L"DRAW_PARTIKEL_EBENE=\"3\" PARTIKEL_EMITTER=\"FUNKEN\" PARTIKEL_START_POS=\"0.5\">"
                        L"<TEX_RECT L=\"0.5\" W=\"0.5\" H=\"1\"/>"
                        L"<TEXT_RECT L=\"1 4\" R=\"3 4\" T=\"0\" H=\"0.5\"/>"
                        L"<SOUNDS>\"|WIND|\" \"|VOEGEL|\"</SOUNDS></PART_PART>");
    EXPECT_EQ(e->getName(), L"Bild");
    EXPECT_EQ(e->getTextId(), L"STORY_T");
    EXPECT_EQ(e->getFontStyle(), L"Gross");
    EXPECT_EQ(e->getFontName(), L"default");
    EXPECT_EQ(e->getMusic(), L"STORY_1");
    EXPECT_EQ(e->getParentName(), L"Rahmen");
    EXPECT_FALSE(e->isVisible());
    // The words in the list are joined as bits, so both modes are set in one number.
    EXPECT_EQ(e->getDrawModeX(), Ostrel::SDP_STRETCH | Ostrel::SDP_ALIGN_FRONT);
    // Without the key the mode is SDP_SCALE. That differs from a key with an empty list, which
    // gives 0 in the second element below.
    EXPECT_EQ(e->getDrawModeY(), Ostrel::SDP_SCALE);
    EXPECT_TRUE(e->hasParticleLayer());
    EXPECT_EQ(e->getParticleLayer(), 3);
    EXPECT_EQ(e->getEmitterName(), L"FUNKEN");
    // A single number serves both axes: "0.5" becomes (0.5, 0.5), while "0.5 1" below keeps two
    // different values.
    EXPECT_EQ(e->getEmitterStart(), D3DXVECTOR2(0.5f, 0.5f));
    EXPECT_EQ(e->getSounds(), (std::vector<std::wstring>{L"WIND", L"VOEGEL"}));
    ASSERT_EQ(e->getTexRects().size(), 1u);
    // The right side is worked out from left and width: 0.5 + 0.5 = 1. The top is left out and
    // stays 0, so the height of 1 puts the bottom at 1.
    expectElementRect(e->getTexRects()[0], 0.5f, 0.0f, 1.0f, 1.0f);
    expectElementRect(e->getTexRect(), 0.5f, 0.0f, 1.0f, 1.0f); // on texture rectangle 0 at once
    // Two numbers in one side are a fraction: "1 4" is 1 / 4 = 0.25 and "3 4" is 0.75. The bottom
    // is top 0 plus height 0.5.
    expectElementRect(e->getTextRect(), 0.25f, 0.0f, 0.75f, 0.5f);
    EXPECT_EQ(e->getAnimation(), nullptr);

    // Here the left side is the derived one: right 1 minus width 0.25 gives 0.75.
    Element bare = element(L"<PART_PART PARTIKEL_START_POS=\"0.5 1\" DRAW_PARAM_Y=\"\"><TEXT_RECT R=\"1\" W=\"0.25\"/></PART_PART>");
    EXPECT_TRUE(bare->isVisible());
    EXPECT_EQ(bare->getEmitterStart(), D3DXVECTOR2(0.5f, 1.0f));
    EXPECT_EQ(bare->getDrawModeY(), 0u) << "an empty list gives no mode";
    EXPECT_EQ(bare->getDrawModeX(), Ostrel::SDP_SCALE);
    // Sides left out keep the whole element.
    expectElementRect(bare->getTextRect(), 0.75f, 0.0f, 1.0f, 1.0f);
    // No keys: the blends keep their start values.
    expectElementRect(bare->getRect(), 0, 0, 0, 0);
    expectElementRect(bare->getTexRect(), 0, 0, 1, 1);
    EXPECT_EQ(bare->getColor(), D3DXCOLOR(1, 1, 1, 1));
    // An element without a NAME is called by its id written as text.
    EXPECT_EQ(bare->getName(), std::to_wstring(bare->getId()));
}

// The template carries one of nearly everything an element can own, so a list that was shared or
// forgotten in the copy shows up in one of the checks.
TEST_F(StoryElementTest, TemplateCopyAddsOwnKeysAndSharesNothing) {
    XMLNode file;
    ASSERT_TRUE(file.load(L"<STORY><VORLAGEN>"
                          L"<PART_PART NAME=\"WOLKE\" TEXT_ID=\"T\" FONT_NAME=\"F\" DRAW_PARAM_X=\"REPEAT\" MUSIK=\"M\">"
                          L"<POSITION L=\"0.1\" T=\"0.1\" W=\"0.2\" H=\"0.2\"/>"
                          L"<POSITION TYPE=\"CATMULL\" L=\"0.5\" DISTANCE=\"0.1\"/>"
                          L"<COLOR COLOR=\"80ffffff\"/><TEX_RECT R=\"0.5\" B=\"1\"/>"
                          L"<ANIMATION><ANIMATION_SPEED LOOP=\"1\"><VALUE_DELTATIME VALUE=\"4\"/>"
                          L"<VALUE_DELTATIME VALUE=\"8\" DELTA_TIME=\"2\"/></ANIMATION_SPEED></ANIMATION>"
                          L"</PART_PART></VORLAGEN></STORY>",
                          1));
    manager.load(file);
    ASSERT_EQ(manager.getTemplates().size(), 1u);
    // The manager keeps ownership of the template, so the pointer is used only while the manager
    // still holds it.
    const StoryPartPart* t = manager.findTemplate(L"WOLKE");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(manager.findTemplate(L"wolke"), nullptr);

    Element e = element(L"<PART_PART NAME=\"W1\" VORLAGE=\"WOLKE\"><POSITION L=\"0.9\"/></PART_PART>", &manager);
    ASSERT_EQ(e->getPositions().size(), 3u);
    // The template's two keys keep indices 0 and 1 in the copy. An index into the template's list
    // thus means the same key in the copy, and the element's own keys count on from there.
    EXPECT_EQ(e->getPositions()[2]->getRect().x, 0.9f) << "its own key comes after the template's";
    // Different addresses show that the keys were cloned. Shared keys would let one element's
    // wobble move another's.
    EXPECT_NE(e->getPositions()[0], t->getPositions()[0]);
    EXPECT_NE(e->getColors()[0], t->getColors()[0]);
    EXPECT_EQ(e->getTextId(), L"T");
    EXPECT_EQ(e->getFontName(), L"F");
    EXPECT_EQ(e->getMusic(), L"M");
    EXPECT_EQ(e->getDrawModeX(), Ostrel::SDP_REPEAT);
    EXPECT_EQ(e->getTexRects().size(), 1u);
    ASSERT_EQ(e->getEntries().size(), 1u);
    EXPECT_NE(e->getEntries()[0], t->getEntries()[0]);
    EXPECT_TRUE(e->getEntries()[0]->loop);
    // The first speed key has no time and would not count anyway, so the curve lasts the 2 seconds
    // of the second key.
    EXPECT_EQ(e->getEntries()[0]->frameRate.m_totalTime, 2.0f);
    EXPECT_EQ(e->getName(), L"W1");
    // The copy stands on its first key as soon as it is built: left 0.1 plus width 0.2 gives right
    // 0.3, and likewise downwards.
    expectElementRect(e->getRect(), 0.1f, 0.1f, 0.3f, 0.3f);
    // The colour text starts with alpha: hexadecimal 80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(e->getColor().a, 128.0f / 255.0f, 1e-6f);

    // Running the copy's wobbling key leaves the template's key where it was.
    const auto* templateKey = dynamic_cast<const StoryPositionCatmull*>(t->getPositions()[1]);
    ASSERT_NE(templateKey, nullptr);
    const float phase = templateKey->getPhase();
    // Speed 0 jumps, so the copy is on its wobbling key before the first update.
    e->useDrawRect(1, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 5; ++i)
        e->update(0.3f);
    EXPECT_EQ(templateKey->getPhase(), phase);
    EXPECT_NE(dynamic_cast<const StoryPositionCatmull*>(e->getPositions()[1])->getPhase(), phase);

    // An unknown template gives a plain element.
    Element lone = element(L"<PART_PART VORLAGE=\"NICHT_DA\"/>", &manager);
    // The unknown name is no error: the element is still built, with empty lists and texts.
    EXPECT_TRUE(lone->getPositions().empty());
    EXPECT_EQ(lone->getTextId(), L"");
}

TEST_F(StoryElementTest, FrameRateCurveFromValueAndTimeKeys) {
    // The three entries are a full curve, a curve switched off by USE, and an entry with nothing
    // in it.
    Element e = element(L"<PART_PART><ANIMATION DRAW_PARAM_X=\"CLAMP\"><POSITION L=\"0.5\" B=\"1\" H=\"0.5\"/>"
                        L"<ANIMATION_SPEED><VALUE_DELTATIME VALUE=\"10\" DELTA_TIME=\"5\"/>"
                        L"<VALUE_DELTATIME VALUE=\"20\" DELTA_TIME=\"2\"/>"
                        L"<VALUE_DELTATIME VALUE=\"30\" DELTA_TIME=\"3\"/></ANIMATION_SPEED></ANIMATION>"
                        L"<ANIMATION><ANIMATION_SPEED USE=\"0\"><VALUE_DELTATIME/><VALUE_DELTATIME/></ANIMATION_SPEED></ANIMATION>"
                        L"<ANIMATION/></PART_PART>");
    ASSERT_EQ(e->getEntries().size(), 3u);
    // Not const, because setTime below moves the curve's own clock.
    StoryAnimationEntry& first = *e->getEntries()[0];
    EXPECT_TRUE(first.useCurve);
    EXPECT_FALSE(first.loop);
    EXPECT_EQ(first.drawX, Ostrel::SDP_CLAMP);
    // Right is left out and stays 1; top is bottom 1 minus height 0.5.
    expectElementRect(first.rect, 0.5f, 0.5f, 1.0f, 1.0f);
    // A key's time is the way from the key before it, so the total is 2 + 3 = 5.
    EXPECT_EQ(first.frameRate.m_totalTime, 5.0f) << "the first key's time has no effect";
    struct At {
        float time, fps;
    };
    // The keys sit at 0, 2 and 5 seconds, with straight lines between them. Second 1 is half way
    // from 10 to 20, giving 15; second 3.5 is 1.5 of 3 seconds from 20 to 30, giving 25.
    for (const At& at : {At{0.0f, 10.0f}, At{1.0f, 15.0f}, At{2.0f, 20.0f}, At{3.5f, 25.0f}, At{5.0f, 30.0f}}) {
        first.frameRate.setTime(at.time);
        EXPECT_NEAR(first.frameRate.getValue(), at.fps, 1e-4f) << at.time;
    }
    const StoryAnimationEntry& second = *e->getEntries()[1];
    EXPECT_FALSE(second.useCurve) << "USE 0 keeps the curve unused";
    // USE switches off the use of the curve, not its reading: both keys are there.
    ASSERT_EQ(second.frameRate.m_keys.size(), 2u);
    EXPECT_EQ(second.frameRate.m_keys[0].value, 12.0f) << "a key without VALUE runs at 12 frames per second";
    const StoryAnimationEntry& third = *e->getEntries()[2];
    EXPECT_FALSE(third.useCurve);
    expectElementRect(third.rect, 0, 0, 1, 1);
    EXPECT_EQ(third.animation, nullptr);
}

// Two numbers in a key are a range to draw from. The test repeats the draws by hand from the same
// start state, so a change in their order or number gives other values and fails.
TEST_F(StoryElementTest, RandomFrameRateDrawsTimeThenValue) {
    // The generator state is shared with everything else that draws from it, so it is kept here
    // and put back after the last draw.
    const Ostrel::VisualRandomState saved = Ostrel::visualRandomState();
    Ostrel::visualRandomState() = Ostrel::VisualRandomState{};
    Element e = element(L"<PART_PART><ANIMATION><ANIMATION_SPEED>"
                        L"<VALUE_DELTATIME VALUE=\"5 9\" DELTA_TIME=\"1 2\"/>"
                        L"<VALUE_DELTATIME VALUE=\"20 40\" DELTA_TIME=\"3 6\"/></ANIMATION_SPEED></ANIMATION></PART_PART>");
    Ostrel::visualRandomState() = Ostrel::VisualRandomState{};
    // The first key's time is drawn although it has no effect, so its draw must be used up here to
    // stay in step.
    Ostrel::randomFloat(1.0f, 2.0f);
    const float v0 = Ostrel::randomFloat(5.0f, 9.0f);
    const float dt1 = Ostrel::randomFloat(3.0f, 6.0f);
    const float v1 = Ostrel::randomFloat(20.0f, 40.0f);
    // Restored before the ASSERT below, which could otherwise leave the test with the state
    // changed.
    Ostrel::visualRandomState() = saved;
    const auto& keys = e->getEntries()[0]->frameRate.m_keys;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].value, v0);
    // A key holds the time to the next key, so the second key's DELTA_TIME is found in the first
    // one.
    EXPECT_EQ(keys[0].duration, dt1);
    EXPECT_EQ(keys[1].value, v1);
}

TEST_F(StoryElementTest, RectangleBlendWithOvershootAtGivenTimes) {
    Element e = element(L"<PART_PART><POSITION R=\"1\" B=\"1\"/><POSITION L=\"0.5\" R=\"1\" B=\"1\"/></PART_PART>");
    expectElementRect(e->getRect(), 0.0f, 0.0f, 1.0f, 1.0f);
    e->useDrawRect(1, 2.0f, 20.0f, 1.0f);
    // The move takes 1 / 2 s, the overshoot out and back another 1 / 2 s.
    struct At {
        float elapsed, left;
    };
    // The left side travels 0.5, and 20 percent of that is 0.1. It therefore peaks at 0.6 in the
    // middle of the overshoot, at 0.75 s, and is back on 0.5 at 1 s. The right side has no way to
    // go and so does not overshoot.
    const At path[] = {{0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.6f}, {1.0f, 0.5f}, {1.5f, 0.5f}};
    float elapsed = 0.0f;
    for (const At& at : path) {
        // update takes the time since the last call, not the total, hence the difference.
        e->update(at.elapsed - elapsed);
        elapsed = at.elapsed;
        EXPECT_NEAR(e->getRect().x, at.left, 1e-5f) << "after " << at.elapsed << " s";
        EXPECT_NEAR(e->getRect().z, 1.0f, 1e-5f);
    }

    // Speed 0 jumps onto the key whatever the overshoot; no overshoot without its time.
    e->useDrawRect(0, 0.0f, 50.0f, 2.0f);
    expectElementRect(e->getRect(), 0.0f, 0.0f, 1.0f, 1.0f);
    e->useDrawRect(1, 1.0f, 20.0f, 0.0f);
    // Start and goal are the blend's only keys here; an overshoot would add to them.
    EXPECT_EQ(e->getRectBlend().m_keys.size(), 2u);
    e->update(1.0f);
    EXPECT_NEAR(e->getRect().x, 0.5f, 1e-6f);

    // Indices outside the list change nothing.
    for (int32_t bad : {-1, 2, 1000, INT32_MIN}) {
        // Speed 0 would show a wrongly accepted index at once. The element has no colours or
        // texture rectangles, so for those two lists even index 0 would be outside.
        e->useDrawRect(bad, 0.0f, 0.0f, 0.0f);
        e->useColor(bad, 0.0f);
        e->useTexRect(bad, 0.0f);
        EXPECT_EQ(e->getCurrentPosition(), 1);
        EXPECT_NEAR(e->getRect().x, 0.5f, 1e-6f);
    }
}

TEST_F(StoryElementTest, ColourAndTextureBlendsAndTheirSpeeds) {
    Element e = element(L"<PART_PART><COLOR COLOR=\"00ffffff\"/><COLOR COLOR=\"ff000000\"/>"
                        L"<TEX_RECT R=\"1\" B=\"1\"/><TEX_RECT L=\"0.5\" R=\"1\" B=\"0.5\"/></PART_PART>");
    EXPECT_EQ(e->getColor(), D3DXCOLOR(1, 1, 1, 0));
    // Speed is blends per second: the colour takes 1 / 4 s and the texture rectangle 1 / 2 s.
    // After 0.125 s the colour is half way, and the texture a quarter of the way, 0.5 * 0.25 =
    // 0.125.
    e->useColor(1, 4.0f);
    e->useTexRect(1, 2.0f);
    e->update(0.125f);
    EXPECT_NEAR(e->getColor().a, 0.5f, 1e-6f);
    EXPECT_NEAR(e->getColor().r, 0.5f, 1e-6f);
    EXPECT_NEAR(e->getTexRect().x, 0.125f, 1e-6f);
    // This step runs past both ends, to 0.625 s in total, and the blends stop on their goals.
    e->update(0.5f);
    EXPECT_EQ(e->getColor(), D3DXCOLOR(0, 0, 0, 1));
    expectElementRect(e->getTexRect(), 0.5f, 0.0f, 1.0f, 0.5f);
    // An invisible element keeps blending.
    e->setVisible(false);
    e->useColor(0, 1.0f);
    e->update(0.5f);
    EXPECT_NEAR(e->getColor().a, 0.5f, 1e-6f);
}

// The goal is itself moving here. The test asks the key for its present value after each update
// instead of expecting a fixed path, so the wobble need not be known.
TEST_F(StoryElementTest, WobblingKeysMoveTheRunningBlendWithThem) {
    Element e = element(L"<PART_PART><POSITION R=\"0.2\" B=\"0.2\"/>"
                        L"<POSITION TYPE=\"CATMULL\" L=\"0.5\" T=\"0.5\" W=\"0.2\" H=\"0.2\" DISTANCE=\"0.05 0.1\" TIME_FAKTOR=\"0.7\"/>"
                        L"<COLOR/><COLOR TYPE=\"CATMULL\" COLOR_MIN=\"ff000000\" COLOR_MAX=\"ffff0000\"/></PART_PART>");
    // Speed 0.5 makes the blend last 2 s, or eight updates of 0.25 s. Index 3 is therefore the
    // half way point at 1 s, and index 7 the arrival.
    e->useDrawRect(1, 0.5f, 0.0f, 0.0f);
    e->useColor(1, 0.5f);
    const auto* key = dynamic_cast<const StoryPositionCatmull*>(e->getPositions()[1]);
    ASSERT_NE(key, nullptr);
    for (int i = 0; i < 12; ++i) {
        e->update(0.25f);
        // Half way: the blend's end follows the key's present value.
        D3DXVECTOR4 target;
        key->getValue(target);
        if (i == 3) {
            EXPECT_NEAR(e->getRect().x, 0.5f * target.x, 1e-5f);
            EXPECT_NEAR(e->getRect().z, 0.2f + 0.5f * (target.z - 0.2f), 1e-5f);
        }
        if (i >= 7) {
            // Arrived: the element is the wobbling key's value, size kept.
            expectElementRect(e->getRect(), target.x, target.y, target.z, target.w);
            // Both sides shift by the same amount, so the width of 0.2 is kept while the key
            // wobbles.
            EXPECT_NEAR(target.z - target.x, 0.2f, 1e-5f);
        }
    }
    D3DXCOLOR c;
    e->getColors()[1]->getValue(c);
    // After 3 s the colour blend has long arrived and is compared exactly with the wobbling key's
    // own colour.
    EXPECT_EQ(e->getColor(), c);
}

TEST_F(StoryElementTest, PlacementThroughParentsInPixels) {
    Element parent = element(L"<PART_PART><POSITION L=\"0.5\" T=\"0.25\" R=\"1\" B=\"0.75\"/></PART_PART>");
    Element child = element(L"<PART_PART><POSITION L=\"0.5\" R=\"1\" B=\"1\"/></PART_PART>");
    child->setParent(parent.get());
    parent->setVisible(false); // an invisible parent still carries its children
    // The window is 800 by 600 with its corner at (100, 50). The parent's left is 100 + 0.5 * 800
    // = 500 and its top 50 + 0.25 * 600 = 200. The child takes the parent's 400 pixels as its
    // whole width: 500 + 0.5 * 400 = 700. The fractions are exact in binary, so the pixels can be
    // compared without tolerance.
    const FRECT window(100.0f, 50.0f, 900.0f, 650.0f);
    const FRECT p = parent->getDrawRect(window);
    EXPECT_EQ(p.left, 500.0f);
    EXPECT_EQ(p.top, 200.0f);
    EXPECT_EQ(p.right, 900.0f);
    EXPECT_EQ(p.bottom, 500.0f);
    const FRECT c = child->getDrawRect(window);
    EXPECT_EQ(c.left, 700.0f);
    EXPECT_EQ(c.top, 200.0f);
    EXPECT_EQ(c.right, 900.0f);
    EXPECT_EQ(c.bottom, 500.0f);
    // A zero-sized parent puts everything at its corner.
    const FRECT z = child->getDrawRect(FRECT(10.0f, 20.0f, 10.0f, 20.0f));
    EXPECT_EQ(z.left, 10.0f);
    EXPECT_EQ(z.right, 10.0f);
    EXPECT_EQ(z.bottom, 20.0f);

    // A loop made by hand still ends.
    parent->setParent(child.get());
    // No special place is expected from a loop. It matters that the call returns and that the
    // sides are still in order.
    const FRECT looped = child->getDrawRect(window);
    EXPECT_GE(looped.right, looped.left);
    // The loop is undone before the two elements are given up at the end of the test, the child
    // first.
    parent->setParent(nullptr);
}

} // namespace
