// Goals: reading, mixing two goals at a progress, and blends driven by the
// update's frame time, with overshoot, jumps, retargets and their signals.

#include "GUITestUtil.h"

#include "gui/GUIAnimationsGoal.h"

#include <string>
#include <vector>

using namespace Ostrel;
using guitest::parse;

namespace {

// Records goal signals with the window's x offset at that moment.
struct GoalLog : sigslot::has_slots {
    // The two lists grow together: entry i of both belongs to the same signal.
    std::vector<std::wstring> events;
    std::vector<float> leftAt;
    // The has_slots base breaks the connections when the log is destroyed, which matters because a
    // test's local log goes away before its window does.
    void watch(GUIWindow& w) {
        w.sigGoalStarted.connect(this, &GoalLog::started);
        w.sigGoalReached.connect(this, &GoalLog::reached);
    }
    void started(GUIWindow& w, GUIAnimationsGoal& g) {
        events.push_back(L"start " + g.getName());
        leftAt.push_back(w.getRect().left);
    }
    // The goal of a reached signal is the window's current goal, which still
    // holds the previous step: its name is the start's up to the middle of a segment.
    void reached(GUIWindow& w, GUIAnimationsGoal&) {
        events.push_back(L"reach");
        leftAt.push_back(w.getRect().left);
    }
};

// A goal can be read without a window, so the reading and mixing tests run without the GUI
// fixture. The name of the element, here G, plays no part.
GUIAnimationsGoal goalFrom(const std::wstring& text) {
    XMLNode node = parse(text);
    return GUIAnimationsGoal(node, nullptr, nullptr, nullptr);
}

// A root 100 x 50 at (0, 0) with a goal "RIGHT" at x 200 (and whatever else the text adds).
GUIWindow* movingWindow(const std::wstring& goalAttributes = L"", const std::wstring& extraGoals = L"") {
    // The way from 0 to 200 makes the left edge equal 200 x progress, so most expected numbers
    // below can be read as progress. goalAttributes goes into the RIGHT tag, while extraGoals must
    // be whole elements.
    return guitest::addRoot(L"<WINDOW NAME=\"W\"><WINDOW_PARAMS NAME=\"DEFAULT\">" +
                            guitest::rectXml(0, 0, 100, 50) + L"<ANIMATION_GOAL NAME=\"RIGHT\" " + goalAttributes +
                            L">" + guitest::rectXml(200, 0, 100, 50) + L"</ANIMATION_GOAL>" + extraGoals +
                            L"</WINDOW_PARAMS></WINDOW>");
}

class Goals : public guitest::GuiTest {};

} // namespace

TEST(GoalReading, ModeListsAndDefaults) {
    // NONE discards the words before it, so POS is dropped and SIZE, 2, remains. A missing
    // attribute reads as -1, which keeps "not given" apart from an explicit NONE, 0.
    EXPECT_EQ(goalFrom(L"<G INTERPOLATE_GUIRECT_MODE=\"POS NONE SIZE\"/>").m_rectMode, 2);
    EXPECT_EQ(goalFrom(L"<G INTERPOLATE_GUIRECT_MODE=\"NONE\"/>").m_rectMode, 0);
    EXPECT_EQ(goalFrom(L"<G INTERPOLATE_GUIRECT_MODE=\"ALL PARAM\"/>").m_rectMode, 11);
    EXPECT_EQ(goalFrom(L"<G/>").m_rectMode, -1);
    const GUIAnimationsGoal t = goalFrom(L"<G INTERPOLATE_TEXTURES=\"START_GOAL STATIC_GOAL STATIC\"/>");
    EXPECT_EQ(t.m_textureModes[0], 1);
    EXPECT_EQ(t.m_textureModes[1], 2);
    // An unknown word still uses up its place in the list, so START_STATIC lands in the second
    // slot.
    EXPECT_EQ(goalFrom(L"<G INTERPOLATE_TEXTURES=\"bogus START_STATIC\"/>").m_textureModes[1], 3);
    const GUIAnimationsGoal g = goalFrom(L"<G NAME=\"AN\" SPEED=\"2\" UEBERSCHWING_PERC=\"50\"/>");
    EXPECT_EQ(g.getName(), L"AN");
    EXPECT_DOUBLE_EQ(g.m_speed, 2.0);
    EXPECT_FLOAT_EQ(g.m_overshootPercent, 50.0f);
    EXPECT_EQ(g.m_rect.m_anchor, uint32_t(POS_TL)) << "no GUIRECT: the zero description";
}

TEST(GoalMixing, SwitchPointsAndLayers) {
    GUIAnimationsGoal a = goalFrom(L"<G NAME=\"A\"><OPTIONS ENABLED=\"1\" VISIBLE=\"0\" TEXTURE_CHECK_VALUE=\"10\"/>"
                                   L"<GUIRECT><POS_TL/><SIZE/></GUIRECT><DRAWOPTIONS EBENE=\"5\"/></G>");
    GUIAnimationsGoal b = goalFrom(L"<G NAME=\"B\"><OPTIONS ENABLED=\"0\" VISIBLE=\"1\" TEXTURE_CHECK_VALUE=\"20\"/>"
                                   L"<GUIRECT><POS_BR/><SIZE/></GUIRECT><DRAWOPTIONS EBENE=\"3\"/></G>");
    const GUIAnimationsGoal base;
    // The lambda holds a and b by reference, so the swap further down reverses the direction of
    // the mix without a second lambda.
    auto at = [&](double t) { return GUIAnimationsGoal::interpolate(a, b, base, base, t); };
    const GUIAnimationsGoal half = at(0.5);
    // The steps do not share one threshold: at exactly 0.5 the name is still the start's, while
    // the anchor and the enabled flag already come from b.
    EXPECT_EQ(half.getName(), L"A");
    EXPECT_EQ(half.m_rect.m_anchor, uint32_t(POS_BR)) << "anchor and aspect flags switch at 0.5 to b";
    EXPECT_FALSE(half.m_options.m_enabled);
    EXPECT_EQ(half.m_options.m_textureCheckValue, 10) << "the check value switches at 0.6";
    EXPECT_EQ(at(0.55).m_options.m_textureCheckValue, 10);
    EXPECT_EQ(at(0.6).m_options.m_textureCheckValue, 20);
    EXPECT_EQ(half.m_drawOptions.m_layer, 4);
    EXPECT_EQ(at(0.25).m_drawOptions.m_layer, 4) << "4.5 truncated";
    // Visibility is not split at a middle point: if either end is visible, so is everything
    // between them. A window fading in shows from the first step, and one fading out, as after the
    // swap, stays until exactly 1.0.
    EXPECT_FALSE(at(0.0).m_options.m_visible);
    EXPECT_TRUE(at(0.01).m_options.m_visible);
    EXPECT_TRUE(at(1.0).m_options.m_visible);
    std::swap(a, b);
    // The layer now runs from 3 to 5, so a quarter of the way gives 3.5, cut to 3.
    EXPECT_EQ(at(0.25).m_drawOptions.m_layer, 3);
    EXPECT_TRUE(at(0.99).m_options.m_visible);
    EXPECT_FALSE(at(1.0).m_options.m_visible);
}

TEST(GoalMixing, SwitchesTravelWithTheName) {
    const GUIAnimationsGoal a = goalFrom(L"<G NAME=\"A\" INTERPOLATE_GUIRECTS=\"1\" SPEED=\"1\"/>");
    const GUIAnimationsGoal b = goalFrom(L"<G NAME=\"B\" INTERPOLATE_GUIRECTS=\"0\" SPEED=\"3\"/>");
    const GUIAnimationsGoal base;
    // No value is mixed for switches and speed: at 1.0 they come from b together with its name,
    // and at 0.0 from a.
    const GUIAnimationsGoal end = GUIAnimationsGoal::interpolate(a, b, base, base, 1.0);
    EXPECT_EQ(end.getName(), L"B");
    EXPECT_FALSE(end.m_interpolateRects) << "the goal reached gives its own switches";
    EXPECT_DOUBLE_EQ(end.m_speed, 3.0);
    const GUIAnimationsGoal start = GUIAnimationsGoal::interpolate(a, b, base, base, 0.0);
    EXPECT_TRUE(start.m_interpolateRects);
}

TEST(GoalMixing, RectangleModeMask) {
    const GUIAnimationsGoal a = goalFrom(L"<G INTERPOLATE_GUIRECT_MODE=\"SIZE\">" + guitest::rectXml(0, 0, 10, 10) + L"</G>");
    const GUIAnimationsGoal b = goalFrom(L"<G INTERPOLATE_GUIRECT_MODE=\"SIZE\">" + guitest::rectXml(100, 0, 30, 10) + L"</G>");
    GUIAnimationsGoal present = goalFrom(L"<G>" + guitest::rectXml(7, 7, 1, 1) + L"</G>");
    // The mode covers just the size, so x is taken from the present state, 7, instead of the mixed
    // 50. The width runs from 10 to 30 and is 20 halfway.
    const GUIAnimationsGoal r = GUIAnimationsGoal::interpolate(a, b, present, present, 0.5);
    EXPECT_FLOAT_EQ(r.m_rect.m_pos.m_off.x, 7.0f) << "the position stays the present one";
    EXPECT_FLOAT_EQ(r.m_rect.m_size.m_off.x, 20.0f);
}

TEST_F(Goals, BlendAdvancesByFrameTimeTimesRate) {
    GUIWindow* w = movingWindow();
    GoalLog log;
    log.watch(*w);
    // The rate multiplies the frame time: 0.25 seconds x 2.0 is half of the blend, so two such
    // updates finish it. The start signal comes from this call, before any update.
    w->blendToAnimationGoal(L"RIGHT", 2.0, false);
    EXPECT_EQ(log.events, std::vector<std::wstring>{L"start RIGHT"});
    EXPECT_TRUE(w->isBlending());
    w->update(0.25);
    EXPECT_NEAR(w->getRect().left, 100.0f, 0.01f) << "halfway";
    w->update(0.25);
    EXPECT_NEAR(w->getRect().left, 200.0f, 0.01f);
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[1], L"reach");
    EXPECT_NEAR(log.leftAt[1], 100.0f, 0.01f) << "reached is told before the final state is applied";
    EXPECT_FALSE(w->isBlending());
    w->update(0.25);
    EXPECT_EQ(log.events.size(), 2u) << "an ended blend emits nothing more";

    w->blendToAnimationGoal(L"RIGHT", 1.0, false);
    EXPECT_EQ(log.events.size(), 2u) << "the goal is reached already";
    // The last argument forces a blend to a goal that is already current; with false, the same
    // call above gave no signal at all.
    w->blendToAnimationGoal(L"RIGHT", 1.0, true);
    EXPECT_EQ(log.events.size(), 3u);
}

TEST_F(Goals, OvershootRunsPastAndBack) {
    GUIWindow* w = movingWindow(L"UEBERSCHWING_PERC=\"50\" UEBERSCHWING_TIME=\"0.4\"");
    GoalLog log;
    log.watch(*w);
    w->blendToAnimationGoal(L"RIGHT", 1.0, false);
    // The overshoot time is added to the one unit of the main way, so the blend ends at 1.4.
    EXPECT_FLOAT_EQ(w->getBlend().m_total, 1.4f);
    w->update(1.0);
    EXPECT_NEAR(w->getRect().left, 200.0f, 0.01f);
    w->update(0.2);
    // At 1.2 the overshoot is at its middle and farthest point, 50 percent past the target: 0 +
    // 1.5 x 200 = 300. At 1.3 it is halfway back, at 250.
    EXPECT_NEAR(w->getRect().left, 300.0f, 0.01f) << "cur + 1.5 x (target - cur)";
    // Passing the target at 1.0 does not count as reaching it; the signal waits until the
    // overshoot has come back.
    EXPECT_EQ(log.events.size(), 1u);
    w->update(0.1);
    EXPECT_NEAR(w->getRect().left, 250.0f, 0.01f);
    w->update(0.1);
    EXPECT_NEAR(w->getRect().left, 200.0f, 0.01f);
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[1], L"reach");

    // Without overshoot time the percentage has no effect, and the blend keeps its plain length of
    // 1.
    GUIWindow* still = movingWindow(L"UEBERSCHWING_PERC=\"50\" UEBERSCHWING_TIME=\"0\"");
    still->blendToAnimationGoal(L"RIGHT", 1.0, false);
    EXPECT_FLOAT_EQ(still->getBlend().m_total, 1.0f);
}

TEST_F(Goals, OvershootKeepsTheTargetsAnchor) {
    // A goal placed from its bottom-right corner: the overshoot moves it, it does not re-anchor it.
    GUIWindow* w = guitest::addRoot(
        L"<WINDOW NAME=\"W\"><WINDOW_PARAMS><GUIRECT><POS_BR X_REL=\"1\" Y_REL=\"1\"/><SIZE X_OFF=\"100\" "
        L"Y_OFF=\"50\"/></GUIRECT><ANIMATION_GOAL NAME=\"AN\" UEBERSCHWING_PERC=\"50\" UEBERSCHWING_TIME=\"0.4\">"
        L"<GUIRECT PARAMS_X=\"AS_VERH\"><PARAMS X_REL=\"2\"/><POS_BR X_REL=\"1\" Y_REL=\"1\" X_OFF=\"-20\"/>"
        L"<SIZE X_OFF=\"100\" Y_OFF=\"50\"/></GUIRECT></ANIMATION_GOAL></WINDOW_PARAMS></WINDOW>");
    // The root area is 1024 x 768, and the rectangle hangs from its bottom right corner. The goal
    // moves it 20 pixels left; its aspect rule gives 2 x 50 = 100, the same width.
    EXPECT_RECT(w->getRect(), 924, 718, 1024, 768);
    w->blendToAnimationGoal(L"AN", 1.0, false);
    w->update(1.0);
    EXPECT_RECT(w->getRect(), 904, 718, 1004, 768);
    // Halfway through the overshoot the offset is 1.5 x -20 = -30, so the right edge is at 994.
    // The anchor and aspect flags are taken from the target and not extrapolated.
    w->update(0.2);
    EXPECT_RECT(w->getRect(), 894, 718, 994, 768); // 10 pixels further, same anchor and aspect rule
    EXPECT_EQ(w->getCurrentGoal().m_rect.m_aspectX, 1u);
}

TEST_F(Goals, SpeedZeroJumps) {
    GUIWindow* w = movingWindow();
    GoalLog log;
    log.watch(*w);
    // Speed 0 means no blending time. Both signals come from within this call and the rectangle is
    // in place when it returns, without an update.
    w->blendToAnimationGoal(L"RIGHT", 0.0, false);
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"start RIGHT", L"reach"}));
    EXPECT_NEAR(w->getRect().left, 200.0f, 0.01f);
    EXPECT_FALSE(w->isBlending());
    // An unknown name selects the DEFAULT goal.
    w->setAnimationGoal(L"NOWHERE");
    EXPECT_NEAR(w->getRect().left, 0.0f, 0.01f);
}

TEST_F(Goals, ListenerMayStartANewBlendWhenAGoalIsReached) {
    GUIWindow* w = movingWindow(L"", L"<ANIMATION_GOAL NAME=\"BACK\">" + guitest::rectXml(0, 0, 100, 50) +
                                         L"</ANIMATION_GOAL>");
    // This listener starts a blend from inside the update that is just ending another, so that
    // update must not clear or advance the new one when it goes on.
    struct Bouncer : sigslot::has_slots {
        int bounces = 0;
        void reached(GUIWindow& w, GUIAnimationsGoal& g) {
            (void)g;
            // Just the first signal bounces. Without the counter, the end of the BACK blend would
            // start yet another one.
            if (bounces++ == 0)
                w.blendToAnimationGoal(L"BACK", 1.0, false);
        }
    } bouncer;
    w->sigGoalReached.connect(&bouncer, &Bouncer::reached);
    w->blendToAnimationGoal(L"RIGHT", 1.0, false);
    w->update(0.5);
    w->update(0.5);
    EXPECT_EQ(bouncer.bounces, 1);
    EXPECT_TRUE(w->isBlending());
    // The two keys are the start and the target of the new blend; the keys of the finished one are
    // gone.
    EXPECT_EQ(w->getBlend().m_keys.size(), 2u);
    // The signal comes before the final state is applied, so the window still stands at 100 from
    // the first update, not at 200. The way back starts there.
    EXPECT_NEAR(w->getRect().left, 100.0f, 0.01f) << "the new blend starts where the old one was";
    w->update(1.0);
    EXPECT_NEAR(w->getRect().left, 0.0f, 0.01f);
}

TEST_F(Goals, RetargetKeepsTimeAndShowsTheNewGoal) {
    GUIWindow* w = movingWindow();
    w->blendToAnimationGoal(L"RIGHT", 1.0, false);
    w->update(0.5);
    // This is a copy of the goal, so changing its offset does not alter the one stored in the
    // window.
    GUIAnimationsGoal other = w->findAnimationGoal(L"RIGHT");
    other.m_rect.m_pos.m_off.x = 400.0f;
    w->retargetBlend(other);
    EXPECT_FLOAT_EQ(w->getBlend().m_elapsed, 0.5f);
    w->update(0.25);
    // Start and elapsed time are kept, so at 0.75 the way is 0.75 x 400 = 300. A blend restarted
    // from the current 100 would show a different value.
    EXPECT_NEAR(w->getRect().left, 300.0f, 0.01f);
}

TEST_F(Goals, HoverBlendRisesAndFalls) {
    GUIWindow* w = guitest::addRoot(L"<WINDOW NAME=\"W\"><WINDOW_PARAMS><DRAWOPTIONS ACTIVE_BLEND=\"0.25\"/>"
                                    L"</WINDOW_PARAMS></WINDOW>");
    w->setHover(true, nullptr);
    w->update(0.1);
    // The blend rises by frame time / ACTIVE_BLEND, here 0.1 / 0.25 = 0.4. The next step would
    // bring it to 1.2, so it is held at 1, while the hover time beside it goes on counting to 0.3.
    EXPECT_NEAR(w->getInputTimes().m_hoverBlend, 0.4, 1e-6);
    w->update(0.2);
    EXPECT_DOUBLE_EQ(w->getInputTimes().m_hoverBlend, 1.0);
    EXPECT_NEAR(w->getInputTimes().m_hoverTime, 0.3, 1e-6);
    w->setHover(false, nullptr);
    w->update(0.01);
    EXPECT_DOUBLE_EQ(w->getInputTimes().m_hoverBlend, 0.0) << "INACTIVE_BLEND 0 drops it at once";
}

TEST_F(Goals, AHiddenWindowsSubtreeWaitsUntilItsOwnBlendShowsIt) {
    // The goal AN changes visibility, so the parent can appear through its own blend although it
    // starts hidden. The child has a separate blend, whose elapsed time shows whether the update
    // got to it.
    GUIWindow* parent = guitest::addRoot(
        L"<WINDOW NAME=\"P\"><WINDOW_PARAMS NAME=\"DEFAULT\">" + guitest::rectXml(0, 0, 400, 300) +
        L"<OPTIONS VISIBLE=\"0\"/><ANIMATION_GOAL NAME=\"AN\"><OPTIONS VISIBLE=\"1\"/></ANIMATION_GOAL>"
        L"</WINDOW_PARAMS>"
        L"<WINDOW NAME=\"C\"><WINDOW_PARAMS NAME=\"DEFAULT\">" + guitest::rectXml(0, 0, 100, 50) +
        L"<ANIMATION_GOAL NAME=\"RIGHT\">" + guitest::rectXml(200, 0, 100, 50) +
        L"</ANIMATION_GOAL></WINDOW_PARAMS></WINDOW></WINDOW>");
    GUIWindow* child = parent->findChild(L"C");
    ASSERT_NE(child, nullptr);
    ASSERT_FALSE(parent->getOptions().m_visible);

    // Under a hidden parent the child's blend and times stand still.
    child->blendToAnimationGoal(L"RIGHT", 1.0, false);
    // The hidden parent keeps its children from being updated. The half second is lost to them and
    // not made up later: the child starts counting from 0 once the parent shows.
    parent->update(0.5);
    EXPECT_FLOAT_EQ(child->getBlend().m_elapsed, 0.0f);
    EXPECT_FLOAT_EQ(child->getRect().left, 0.0f);
    EXPECT_DOUBLE_EQ(child->getInputTimes().m_unhoverTime, 0.0);

    // The parent's own blend shows it, and the child goes on in the same step.
    parent->blendToAnimationGoal(L"AN", 1.0, false);
    // The parent must advance its own blend before it decides about its children. Any progress
    // above 0 makes it visible, so the child gets this same step in full, 0.25 and not 0.75.
    parent->update(0.25);
    EXPECT_TRUE(parent->getOptions().m_visible);
    EXPECT_FLOAT_EQ(child->getBlend().m_elapsed, 0.25f);
    EXPECT_GT(child->getRect().left, 0.0f);
    EXPECT_DOUBLE_EQ(child->getInputTimes().m_unhoverTime, 0.25);
}
