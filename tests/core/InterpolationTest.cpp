/*
 * Moves two-point curves and multi-key timelines and checks the resulting position, value,
 * returned flags and order of signals. A typical test sets up a curve, connects a Recorder to its
 * signals, moves the curve and compares the recorded events with an expected list. In the returned
 * flags, 1 goes with a change alone, 3 with a change that also reports an end, and 0 with no
 * signal. Where they fire together, the rest signal comes first, then the end signal, then the
 * changed signal.
 */
#include "core/Interpolation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrel;

namespace {

using FloatCurve = Interpolation<float, float>;

// Records the order in which a curve's signals fire.
struct Recorder : public sigslot::has_slots {
    std::vector<std::string> events;
    std::vector<float> rests;

    // The signals pass the curve itself, so the handlers are templates on its type; that lets one
    // Recorder serve both kinds of curve.
    template <class C> void watch(C& c) {
        c.sigFinished.connect(this, &Recorder::onFinished<C>);
        c.sigReachedStart.connect(this, &Recorder::onStart<C>);
        c.sigChanged.connect(this, &Recorder::onChanged<C>);
    }
    // Connected separately, so a test that calls only watch() sees no rest events in its list.
    template <class T> void watchRests(MultiInterpolation<T>& c) {
        c.sigFinishedRest.connect(this, &Recorder::onFinishedRest<MultiInterpolation<T>>);
        c.sigReachedStartRest.connect(this, &Recorder::onStartRest<MultiInterpolation<T>>);
    }
    template <class C> void onFinished(C&) { events.push_back("finished"); }
    template <class C> void onStart(C&) { events.push_back("start"); }
    template <class C> void onChanged(C&) { events.push_back("changed"); }
    template <class C> void onFinishedRest(C&, const float& r) {
        events.push_back("finishedRest");
        rests.push_back(r);
    }
    template <class C> void onStartRest(C&, const float& r) {
        events.push_back("startRest");
        rests.push_back(r);
    }
    // Hands over the events so far and leaves the list empty, so the next check sees only newer
    // signals. The rests are not touched; a test that reuses them has to clear them itself.
    std::vector<std::string> take() {
        std::vector<std::string> e;
        e.swap(events);
        return e;
    }
};

using Events = std::vector<std::string>;

// Writes the fields directly, so no value is computed for the given progress: m_value need not
// match m_progress until the curve is moved.
FloatCurve curve(float start, float end, float progress) {
    FloatCurve c(start);
    c.m_end = end;
    c.m_progress = progress;
    return c;
}

} // namespace

TEST(Interpolation, ExponentShapesTheValue) {
    FloatCurve c(0.0f);
    c.m_end = 10.0f;
    c.m_exponent = 2.0f;
    // The exponent bends the value but not the stored progress: 0.5 squared is 0.25, and 0.25 of
    // the way from 0 to 10 is 2.5.
    c.setProgress(0.5f);
    EXPECT_FLOAT_EQ(c.m_value, 2.5f);
    EXPECT_FLOAT_EQ(c.m_progress, 0.5f);

    // A double progress over a float value computes in double.
    Interpolation<float, double> d(1.0f);
    d.m_end = 3.0f;
    d.m_exponent = 0.5;
    // 0.25 to the power 0.5 is 0.5, so the value is 1 + (3 - 1) * 0.5 = 2.
    d.advance(0.25);
    EXPECT_FLOAT_EQ(d.m_value, 2.0f);
}

TEST(Interpolation, AdvanceTable) {
    struct Case {
        const char* name;
        float from;
        float delta;
        int flags;
        float progress;
        Events events;
    };
    // Progress is clamped to 0..1 and an end is reported only on arrival: 0.8 + 0.5 stops at 1 and
    // returns 3, while pushing further from 1 returns 0.
    const Case cases[] = {
        {"zero delta on a fresh curve", 0.0f, 0.0f, 0, 0.0f, {}},
        {"overshoot to the end", 0.8f, 0.5f, 3, 1.0f, {"finished", "changed"}},
        {"already at the end", 1.0f, 0.5f, 0, 1.0f, {}},
        {"back from the end", 1.0f, -0.25f, 1, 0.75f, {"changed"}},
        {"overshoot to the start", 0.2f, -0.5f, 3, 0.0f, {"start", "changed"}},
        {"already at the start", 0.0f, -0.1f, 0, 0.0f, {}},
        {"in between", 0.2f, 0.3f, 1, 0.5f, {"changed"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FloatCurve c = curve(0.0f, 10.0f, k.from);
        Recorder r;
        r.watch(c);
        EXPECT_EQ(c.advance(k.delta), k.flags);
        EXPECT_FLOAT_EQ(c.m_progress, k.progress);
        EXPECT_EQ(r.events, k.events);
        // With flags 0 the value was not recomputed, and curve() set the progress without it, so
        // there is nothing to compare.
        if (k.flags != 0) {
            EXPECT_FLOAT_EQ(c.m_value, 10.0f * k.progress);
        }
    }
}

TEST(Interpolation, FinishedCurveStaysQuietThenMovesBack) {
    FloatCurve c = curve(0.0f, 10.0f, 0.8f);
    Recorder r;
    r.watch(c);
    EXPECT_EQ(c.advance(0.5f), 3);
    EXPECT_EQ(r.take(), (Events{"finished", "changed"}));
    EXPECT_EQ(c.advance(0.5f), 0);
    EXPECT_TRUE(r.take().empty());
    // The earlier overshoot was dropped, not stored: the step back starts from 1.0, not 1.3, and
    // gives 0.75.
    EXPECT_EQ(c.advance(-0.25f), 1);
    EXPECT_EQ(r.take(), (Events{"changed"}));
    EXPECT_FLOAT_EQ(c.m_value, 7.5f);
}

TEST(Interpolation, UpdateOnlyWhileActiveAndBySpeed) {
    FloatCurve c = curve(0.0f, 1.0f, 0.0f);
    Recorder r;
    r.watch(c);
    EXPECT_EQ(c.update(100.0f), 0);
    EXPECT_EQ(c.m_progress, 0.0f);
    EXPECT_TRUE(r.events.empty());
    c.m_active = true;
    c.m_speed = 2.0f;
    // The step is the elapsed time multiplied by the speed: 0.1 * 2 = 0.2. The inactive curve
    // above ignored even a step of 100.
    EXPECT_EQ(c.update(0.1f), 1);
    EXPECT_FLOAT_EQ(c.m_progress, 0.2f);
}

TEST(Interpolation, SetBetweenReportsEndsOnEveryCall) {
    Interpolation<D3DXVECTOR2, float> c(D3DXVECTOR2(0, 0));
    Recorder r;
    r.watch(c);
    const D3DXVECTOR2 a(1, 2), b(3, 6);
    // Unlike advance, setBetween does not compare with the previous position, so a repeated call
    // at an end signals again. Progress 1.5 is clamped to 1, which gives b.
    c.setBetween(a, b, 1.5f);
    EXPECT_EQ(c.m_progress, 1.0f);
    EXPECT_EQ(c.m_value, b);
    EXPECT_EQ(r.take(), (Events{"finished", "changed"}));
    c.setBetween(a, b, 1.5f);
    EXPECT_EQ(r.take(), (Events{"finished", "changed"}));
    c.setBetween(a, b, -1.0f);
    EXPECT_EQ(c.m_value, a);
    EXPECT_EQ(r.take(), (Events{"start", "changed"}));
    c.setBetween(a, b, 0.5f);
    EXPECT_EQ(c.m_value, D3DXVECTOR2(2, 4));
    EXPECT_EQ(r.take(), (Events{"changed"}));
}

TEST(Interpolation, SetProgressTable) {
    struct Case {
        const char* name;
        float from;
        float to;
        float progress;
        float value;
        Events events;
    };
    // The new progress is compared before it is clamped. Going from 0 to -1 therefore counts as a
    // change and emits "changed", although the progress stays 0; "start" is left out because the
    // curve was already there. advance emits nothing in the same position.
    const Case cases[] = {
        {"same progress emits nothing", 0.5f, 0.5f, 0.5f, 5.0f, {}},
        {"to the end", 0.5f, 1.0f, 1.0f, 10.0f, {"finished", "changed"}},
        {"past the end", 0.5f, 2.0f, 1.0f, 10.0f, {"finished", "changed"}},
        {"to the start", 0.5f, 0.0f, 0.0f, 0.0f, {"start", "changed"}},
        {"below the start", 0.5f, -1.0f, 0.0f, 0.0f, {"start", "changed"}},
        {"below the start from the start", 0.0f, -1.0f, 0.0f, 0.0f, {"changed"}},
        {"inside", 0.5f, 0.25f, 0.25f, 2.5f, {"changed"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FloatCurve c = curve(0.0f, 10.0f, k.from);
        // 5 fits progress 0.5 but not 0, so the row that starts at 0 also shows that the value is
        // recomputed when the clamped progress stays the same.
        c.m_value = 5.0f;
        Recorder r;
        r.watch(c);
        c.setProgress(k.to);
        EXPECT_FLOAT_EQ(c.m_progress, k.progress);
        EXPECT_FLOAT_EQ(c.m_value, k.value);
        EXPECT_EQ(r.events, k.events);
    }
}

TEST(Interpolation, SetStateStoresAsGiven) {
    FloatCurve c;
    Recorder r;
    r.watch(c);
    // The value is stored, not derived: 7 lies outside the range 1 to 2. The last argument decides
    // whether signals fire, and the end they report follows from the progress.
    c.setState(1.0f, 2.0f, 7.0f, 1.5f, false);
    EXPECT_EQ(c.m_value, 7.0f);
    EXPECT_EQ(c.m_progress, 1.5f); // not clamped
    EXPECT_TRUE(r.events.empty());
    c.setState(1.0f, 2.0f, 7.0f, 1.0f, true);
    EXPECT_EQ(r.take(), (Events{"finished", "changed"}));
    c.setState(1.0f, 2.0f, 1.0f, 0.0f, true);
    EXPECT_EQ(r.take(), (Events{"start", "changed"}));
}

TEST(Interpolation, CopyNotifiesTheSameListeners) {
    FloatCurve c = curve(0.0f, 1.0f, 0.5f);
    Recorder r;
    r.watch(c);
    // Copying a curve copies its connections too, so the Recorder hears both curves. The events do
    // not say which one fired; the progress checks show that the two move independently.
    FloatCurve copy(c);
    EXPECT_EQ(copy.m_progress, 0.5f);
    copy.advance(1.0f);
    EXPECT_EQ(r.take(), (Events{"finished", "changed"}));
    // The source is untouched and still connected.
    EXPECT_EQ(c.m_progress, 0.5f);
    c.advance(-1.0f);
    EXPECT_EQ(r.take(), (Events{"start", "changed"}));
}

TEST(Interpolation, ListenerDestroyedFirstIsForgotten) {
    FloatCurve c = curve(0.0f, 1.0f, 0.0f);
    {
        // The Recorder goes out of scope before the curve. Its has_slots base disconnects it on
        // destruction; otherwise the advance below would call into a dead object.
        Recorder r;
        r.watch(c);
    }
    EXPECT_EQ(c.advance(0.5f), 1);
}

TEST(MultiInterpolation, RedToBlue) {
    const D3DXCOLOR red(1, 0, 0, 1), blue(0, 0, 1, 1);
    MultiInterpolation<D3DXCOLOR> m(red, blue, 2.0f);
    EXPECT_EQ(m.m_totalTime, 2.0f);
    EXPECT_EQ(m.getValue(), red);
    Recorder r;
    r.watch(m);
    r.watchRests(m);
    EXPECT_EQ(m.update(0.5f), 1);
    EXPECT_EQ(r.take(), (Events{"changed"}));
    EXPECT_FLOAT_EQ(m.getValue().r, 0.75f);
    EXPECT_FLOAT_EQ(m.getValue().b, 0.25f);
    EXPECT_EQ(m.update(5.0f), 3);
    EXPECT_EQ(m.m_time, 2.0f);
    EXPECT_EQ(r.take(), (Events{"finishedRest", "finished", "changed"}));
    ASSERT_EQ(r.rests.size(), 1u);
    // The rest is the limit minus the unclamped time: 0.5 + 5 = 5.5, and 2 - 5.5 = -3.5. Its sign
    // is thus opposite to the direction of the overshoot.
    EXPECT_FLOAT_EQ(r.rests[0], -3.5f);
    EXPECT_EQ(m.getValue(), blue);
    // At the end and not dirty: nothing more.
    EXPECT_EQ(m.update(1.0f), 0);
    EXPECT_TRUE(r.events.empty());
    // Back past the start.
    r.rests.clear();
    // 2 - 3 = -1 is clamped to 0, leaving a rest of 0 - (-1) = 1.
    EXPECT_EQ(m.update(-3.0f), 3);
    EXPECT_EQ(r.take(), (Events{"startRest", "start", "changed"}));
    EXPECT_FLOAT_EQ(r.rests[0], 1.0f);
    EXPECT_EQ(m.getValue(), red);
}

TEST(MultiInterpolation, FirstUpdateAfterConstructionReportsTheStart) {
    MultiInterpolation<float> m(0.0f, 1.0f, 1.0f);
    Recorder r;
    r.watch(m);
    r.watchRests(m);
    // A new curve starts out dirty, so even a step of 0 is processed and reports the start with a
    // rest of 0. That clears the mark, and the same call then returns 0.
    EXPECT_EQ(m.update(0.0f), 3);
    EXPECT_EQ(r.take(), (Events{"startRest", "start", "changed"}));
    EXPECT_EQ(r.rests, (std::vector<float>{0.0f}));
    EXPECT_EQ(m.update(0.0f), 0);
    EXPECT_TRUE(r.events.empty());
}

TEST(MultiInterpolation, ZeroTotalReportsTheStartNotTheEnd) {
    MultiInterpolation<float> m(2.0f, 5.0f, 0.0f);
    Recorder r;
    r.watch(m);
    // With a total of 0 the clamped time is start and end at once, and only the start is reported.
    // Code waiting for sigFinished would not hear from such a curve here.
    EXPECT_EQ(m.update(1.0f), 3);
    EXPECT_EQ(r.take(), (Events{"start", "changed"}));
    EXPECT_EQ(m.getValue(), 5.0f); // no segment chosen: the last one at fraction 1
}

TEST(MultiInterpolation, FindSegmentTable) {
    MultiInterpolation<float> m;
    m.addKey(0.0f, 0.0f, true);
    m.addKey(10.0f, 2.0f, true);
    m.addKey(20.0f, 0.0f, true); // zero-length segment
    m.addKey(30.0f, 4.0f, true);
    // keys: (0,2) (10,0) (20,4) (30,0)
    ASSERT_EQ(m.m_keys.size(), 4u);
    EXPECT_EQ(m.m_totalTime, 6.0f);
    struct Case {
        float time;
        int index;
        float fraction;
    };
    // A time on a boundary belongs to the later segment, and empty segments are skipped: 2 lands
    // in segment 2 at fraction 0, and 5 gives (5 - 2) / 4 = 0.75. Times outside the range, even
    // negative ones, give the last segment at fraction 1, so the caller must clamp first if -1 is
    // to mean the start.
    const Case cases[] = {
        {0.0f, 0, 0.0f}, {1.0f, 0, 0.5f}, {2.0f, 2, 0.0f},  {5.0f, 2, 0.75f},
        {6.0f, 2, 1.0f}, {7.0f, 2, 1.0f}, {-1.0f, 2, 1.0f},
    };
    for (const Case& c : cases) {
        float fraction = -9.0f;
        EXPECT_EQ(m.findSegment(fraction, c.time), c.index) << c.time;
        EXPECT_FLOAT_EQ(fraction, c.fraction) << c.time;
    }
    MultiInterpolation<float> empty;
    float fraction = -9.0f;
    // Index 0 is returned although there is no key 0, so a caller has to check for an empty list
    // before using the index.
    EXPECT_EQ(empty.findSegment(fraction, 1.0f), 0);
    EXPECT_EQ(fraction, 0.0f);
}

TEST(MultiInterpolation, AddKeyAtEitherEnd) {
    MultiInterpolation<float> back(1.0f, 2.0f, 2.0f);
    // A duration belongs to the key that begins the segment. Appending therefore writes 3 into the
    // former last key, and the new last key gets 0.
    back.addKey(3.0f, 3.0f, true);
    ASSERT_EQ(back.m_keys.size(), 3u);
    EXPECT_EQ(back.m_keys[0].value, 1.0f);
    EXPECT_EQ(back.m_keys[0].duration, 2.0f);
    EXPECT_EQ(back.m_keys[1].value, 2.0f);
    EXPECT_EQ(back.m_keys[1].duration, 3.0f);
    EXPECT_EQ(back.m_keys[2].value, 3.0f);
    EXPECT_EQ(back.m_keys[2].duration, 0.0f);
    EXPECT_EQ(back.m_totalTime, 5.0f);

    MultiInterpolation<float> front(1.0f, 2.0f, 2.0f);
    // The new first key carries the duration itself and the old keys move up by one. Time 0 now
    // lies on the new key with value 3, while getValue still returns 1.
    front.addKey(3.0f, 3.0f, false);
    ASSERT_EQ(front.m_keys.size(), 3u);
    EXPECT_EQ(front.m_keys[0].value, 3.0f);
    EXPECT_EQ(front.m_keys[0].duration, 3.0f);
    EXPECT_EQ(front.m_keys[1].value, 1.0f);
    EXPECT_EQ(front.m_keys[2].duration, 0.0f);
    EXPECT_EQ(front.m_totalTime, 5.0f);
    // Time and value are left for the owner to move.
    EXPECT_EQ(front.m_time, 0.0f);
    EXPECT_EQ(front.getValue(), 1.0f);
}

TEST(MultiInterpolation, SetTimeMovesTheValueAndSignals) {
    MultiInterpolation<D3DXVECTOR4> m(D3DXVECTOR4(0, 0, 0, 0), D3DXVECTOR4(4, 8, 12, 16), 4.0f);
    Recorder r;
    r.watch(m);
    // setTime recomputes the value at once, without an update: 1 / 4 of the way gives (1, 2, 3,
    // 4).
    m.setTime(1.0f);
    EXPECT_EQ(m.getValue(), D3DXVECTOR4(1, 2, 3, 4));
    EXPECT_EQ(r.take(), (Events{"changed"}));
    m.setTime(1.0f); // unchanged time: no signal of the curve
    EXPECT_TRUE(r.events.empty());
    m.setTime(99.0f);
    EXPECT_EQ(m.m_time, 4.0f);
    EXPECT_EQ(m.getValue(), D3DXVECTOR4(4, 8, 12, 16));
    // setTime leaves the curve dirty: the next update recomputes even without moving.
    r.take();
    EXPECT_EQ(m.update(0.0f), 3);
    EXPECT_EQ(r.take(), (Events{"finished", "changed"}));
}

TEST(MultiInterpolation, SetTimeAtKeyTable) {
    MultiInterpolation<D3DXCOLOR> m(D3DXCOLOR(0, 0, 0, 0), D3DXCOLOR(1, 1, 1, 1), 2.0f);
    m.addKey(D3DXCOLOR(0, 0, 0, 1), 3.0f, true); // durations 2, 3
    struct Case {
        int index;
        float fraction;
        float time;
    };
    // The time is the sum of the earlier durations plus the fraction of the key's own: for key 1,
    // 2 + 0.5 * 3 = 3.5. A negative index gives 0 and one past the end gives the total of 5, but
    // the fraction is not clamped: 2 + 2 * 3 = 8.
    const Case cases[] = {{-1, 0.5f, 0.0f}, {0, 0.5f, 1.0f}, {1, 0.5f, 3.5f},
                          {1, 2.0f, 8.0f},  {2, 0.0f, 5.0f}, {7, 0.5f, 5.0f}};
    for (const Case& c : cases) {
        m.setTimeAtKey(c.index, c.fraction);
        EXPECT_FLOAT_EQ(m.m_time, c.time) << c.index << " " << c.fraction;
    }
    // Only the time moves; the value follows at the next moving update.
    m.setTimeAtKey(0, 0.5f);
    EXPECT_EQ(m.getValue(), D3DXCOLOR(0, 0, 0, 0));
    // The update continues from the time set above: 1 + 0.5 = 1.5, and 1.5 / 2 = 0.75.
    m.update(0.5f);
    EXPECT_FLOAT_EQ(m.getValue().r, 0.75f);
    MultiInterpolation<D3DXCOLOR> single;
    single.addKey(D3DXCOLOR(1, 1, 1, 1), 1.0f, true);
    // A single key forms no segment, so its duration of 1 does not count and the time stays 0.
    // update then returns 0, unlike the two-key curve of zero length, which returns 3.
    single.setTimeAtKey(0, 0.5f);
    EXPECT_EQ(single.m_time, 0.0f);
    EXPECT_EQ(single.update(1.0f), 0);
}
