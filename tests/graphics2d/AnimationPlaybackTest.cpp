/*
 * Drives 2D animations through time and checks the position, the frame index and the signals they
 * send. Nearly every test builds the same four-frame animation from description text, with the
 * attributes under test added, and then calls update(), play(), stop() or setFrame(). Where
 * signals matter, a Listener is connected first, since it counts what is sent from then on. At 20
 * frames per second an update of 0.05 s moves one frame. The frame index is worked out from the
 * position, so a position such as 4 or -1 can still show a frame.
 */
#include "AnimationTestUtil.h"

#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "graphics2d/AnimationTerm.h"
#include "platform/crt/TickCount.h"

#include <cmath>

using namespace Ostrel;
using namespace animtest;

namespace {

// Counts the signals of one animation.
struct Listener : sigslot::has_slots {
    int started = 0, stopped = 0, rewound = 0, ended = 0;
    void watch(Texture2DAnimation& a) {
        a.sigStarted.connect(this, &Listener::onStarted);
        a.sigStopped.connect(this, &Listener::onStopped);
        a.sigRewound.connect(this, &Listener::onRewound);
        a.sigEndReached.connect(this, &Listener::onEnded);
    }
    void onStarted(Texture2DAnimation&) { ++started; }
    void onStopped(Texture2DAnimation&) { ++stopped; }
    void onRewound(Texture2DAnimation&) { ++rewound; }
    void onEnded(Texture2DAnimation&) { ++ended; }
};

// Four frames of 10 x 10 from the strip, at 20 frames per second.
AnimationPtr fourFrames(const std::wstring& extra = L"") {
    // The description names the texture, so it must be in the library before the text is read. Six
    // columns cut the 60 pixels into cells 10 wide; the first four become the frames.
    libraryTexture(L"strip", 60, 10);
    return animation(L"<ANIMATION_2D NAME=\"four\" " + extra +
                     L"><FRAMES TEXTUR=\"strip\"><FRAME_PARAMS ANZ_FRAMES=\"4\" SPALTEN=\"6\"/></FRAMES>"
                     L"</ANIMATION_2D>");
}

} // namespace

// The frame shown after each update of 0.05 s at 20 frames per second, and
// the updates after which the end signal came.
TEST(AnimationPlayback, PlayTypesWalkTheirFrames) {
    // A pass of FORWARD_BACKWARD has 8 steps and shows the last frame at positions 3 and 4, the
    // first at 7 and again at the wrapped 0. Twelve steps leave it at 12 - 8 = 4. With ONCE the
    // position is held at 7, so every update from step 8 on pushes past the end and signals again.
    const struct {
        const wchar_t* playType;
        std::vector<int> frames;
        std::vector<int> endsAt;
        float finalPosition;
    } cases[] = {
        // A loop wraps its position at each pass and signals once per pass.
        {L"", {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0}, {4, 8, 12}, 0.0f},
        {L"FORWARD_BACKWARD", {1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3, 3}, {8}, 4.0f},
        // Once holds the last frame and signals on every push past it.
        {L"ONCE", {1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, {4, 5, 6, 7, 8, 9, 10, 11, 12}, 3.0f},
        {L"ONCE FORWARD_BACKWARD", {1, 2, 3, 3, 2, 1, 0, 0, 0, 0, 0, 0}, {8, 9, 10, 11, 12}, 7.0f},
        {L"UNKNOWN ONCE", {1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, {4, 5, 6, 7, 8, 9, 10, 11, 12}, 3.0f},
    };
    for (const auto& c : cases) {
        AnimationPtr a = fourFrames(std::wstring(L"PLAY_TYPE=\"") + c.playType + L"\"");
        Listener l;
        l.watch(*a);
        a->update(0.05); // not playing: nothing moves
        EXPECT_EQ(a->getPosition(), 0.0f);
        a->play();
        std::vector<int> frames, endsAt;
        for (int step = 1; step <= 12; ++step) {
            const int before = l.ended;
            a->update(0.05);
            frames.push_back(a->getFrameIndex());
            if (l.ended != before)
                endsAt.push_back(step);
        }
        EXPECT_EQ(frames, c.frames) << c.playType;
        EXPECT_EQ(endsAt, c.endsAt) << c.playType;
        EXPECT_EQ(a->getPosition(), c.finalPosition) << c.playType;
    }
}

TEST(AnimationPlayback, BackwardLoopsWrapTheFrameIndex) {
    // The position walks down from 0: -1 shows frame 3, -2 frame 2 and -3 frame 1. At -4 a whole
    // pass is done and the position wraps, which keeps it above -4.
    AnimationPtr a = fourFrames(L"ANIMSPEED=\"-20\" PLAY=\"1\"");
    Listener l;
    l.watch(*a);
    std::vector<int> frames;
    for (int step = 0; step < 9; ++step) {
        a->update(0.05);
        frames.push_back(a->getFrameIndex());
    }
    EXPECT_EQ(frames, (std::vector<int>{3, 2, 1, 0, 3, 2, 1, 0, 3}));
    EXPECT_EQ(l.ended, 9); // below 0 on every update
    EXPECT_GT(a->getPosition(), -4.0f);
}

// After days of play a looping animation still advances by a third of a
// frame at 60 updates a second; an ever-growing float position would first
// round those steps up and then drop them entirely.
TEST(AnimationPlayback, LoopsKeepTheirSpeedAfterDaysOfPlay) {
    AnimationPtr a = fourFrames(L"PLAY=\"1\"");
    // These 144 updates make six days. Each moves 20 * 3600 = 72000 frames and a third; 72000 is a
    // multiple of 4, so just the third should remain visible in the position.
    for (int hour = 0; hour < 24 * 6; ++hour)
        a->update(3600.0 + 1.0 / 60.0);
    EXPECT_GE(a->getPosition(), 0.0f);
    EXPECT_LT(a->getPosition(), 4.0f);
    for (int step = 1; step <= 12; ++step) {
        const float before = a->getPosition();
        a->update(1.0 / 60.0);
        // Adding 4 undoes a wrap between the two readings: from 3.8 to 0.1333 is -3.6667, plus 4
        // gives 0.3333. Twelve thirds make one whole pass, so a wrap is met on the way.
        const double moved = std::fmod(double(a->getPosition()) - before + 4.0, 4.0);
        EXPECT_NEAR(moved, 1.0 / 3.0, 1e-4) << step;
    }
}

TEST(AnimationPlayback, SettingThePosition) {
    // A value signals when it is below 0 or above the pass length, which is 4, or 8 with
    // FORWARD_BACKWARD. Loops keep the value and wrap just the index, so 4.5 shows frame 0. ONCE
    // FORWARD_BACKWARD holds the position between -6 and 6: 7.5 is pulled back without a signal
    // because it is not above 8, while -9 signals as well.
    const struct {
        const wchar_t* playType;
        float value;
        bool signals;
        float position;
        int frame;
    } cases[] = {
        {L"", 4.0f, false, 4.0f, 0}, // 4 is not above the limit 4
        {L"", 4.5f, true, 4.5f, 0},
        {L"", 2.5f, false, 2.5f, 2},
        {L"ONCE", -1.0f, true, -1.0f, 3},
        {L"ONCE", 9.0f, true, 3.0f, 3},
        {L"ONCE FORWARD_BACKWARD", 7.5f, false, 6.0f, 1},
        {L"ONCE FORWARD_BACKWARD", -9.0f, true, -6.0f, 2},
        {L"FORWARD_BACKWARD", 8.0f, false, 8.0f, 0},
    };
    for (const auto& c : cases) {
        AnimationPtr a = fourFrames(std::wstring(L"PLAY_TYPE=\"") + c.playType + L"\"");
        Listener l;
        l.watch(*a);
        a->setFrame(c.value);
        EXPECT_EQ(l.ended, c.signals ? 1 : 0) << c.playType << " " << c.value;
        EXPECT_EQ(a->getPosition(), c.position) << c.playType << " " << c.value;
        EXPECT_EQ(a->getFrameIndex(), c.frame) << c.playType << " " << c.value;
    }
}

TEST(AnimationPlayback, StartFramesAreHeldToTheFrameCount) {
    AnimationPtr loop = fourFrames(L"START_FRAME=\"100\"");
    EXPECT_EQ(loop->getPosition(), 4.0f);
    EXPECT_EQ(loop->getFrameIndex(), 0);
    // ONCE shows nothing at the frame count until an update pulls the position back.
    AnimationPtr once = fourFrames(L"START_FRAME=\"100\" PLAY_TYPE=\"ONCE\"");
    EXPECT_EQ(once->getFrameIndex(), 4);
    EXPECT_TRUE(once->getCurrentFrame().m_parts.empty());
    EXPECT_EQ(once->getCurrentFrame().m_width, 0.0f);
    // An animation that is not playing ignores updates, so play() has to come first. A time step
    // of 0 is then enough to bring the position from 4 to 3.
    once->play();
    once->update(0.0);
    EXPECT_EQ(once->getPosition(), 3.0f);
    EXPECT_EQ(once->getCurrentFrame().getRect(), (RECT{30, 0, 40, 10}));

    for (int i = 0; i < 20; ++i) {
        AnimationPtr ranged = fourFrames(L"START_FRAME=\"1 9\"");
        EXPECT_GE(ranged->getPosition(), 1.0f);
        EXPECT_LE(ranged->getPosition(), 4.0f);
    }
}

TEST(AnimationPlayback, SignalsComeOnlyWithARealChange) {
    AnimationPtr a = fourFrames();
    Listener l;
    l.watch(*a);
    a->stop();
    a->rewind();
    EXPECT_EQ(l.stopped + l.rewound, 0);
    a->play();
    a->play();
    EXPECT_EQ(l.started, 1);
    a->update(0.05);
    a->rewind();
    EXPECT_EQ(l.rewound, 1);
    EXPECT_TRUE(a->isPlaying()); // rewinding keeps playing
    a->update(0.1);
    a->stop();
    EXPECT_EQ(l.stopped, 1);
    EXPECT_EQ(a->getPosition(), 0.0f);
    a->setFrame(2.0f);
    a->stop(); // stopped already: no signal, but the position still goes back
    EXPECT_EQ(l.stopped, 1);
    EXPECT_EQ(a->getPosition(), 0.0f);
}

TEST(AnimationPlayback, ReversingTwiceReversesOnce) {
    AnimationPtr a = fourFrames();
    a->setReversed(true);
    // A setter that merely flipped the frame list would restore the first order here. The
    // rectangle starting at 30 is the last cell.
    a->setReversed(true);
    EXPECT_TRUE(a->isReversed());
    EXPECT_EQ(a->getFrames().front().getRect(), (RECT{30, 0, 40, 10}));
    a->setReversed(false);
    EXPECT_EQ(a->getFrames().front().getRect(), (RECT{0, 0, 10, 10}));
    AnimationPtr described = fourFrames(L"REVERSE=\"1\"");
    EXPECT_EQ(described->getFrames().front().getRect(), (RECT{30, 0, 40, 10}));
}

TEST(AnimationPlayback, AnimationsWithoutFramesShowTheEmptyFrame) {
    // Without frames the pass length is 0, so these updates run past the end each time. The
    // current frame can still be read, whereas getFrame(0) gives null, which callers must check.
    AnimationPtr a = animation(L"<ANIMATION_2D NAME=\"none\" PLAY=\"1\"/>");
    Listener l;
    l.watch(*a);
    for (int i = 0; i < 3; ++i)
        a->update(0.05);
    EXPECT_EQ(l.ended, 3);
    EXPECT_EQ(a->getFrameIndex(), 0);
    EXPECT_EQ(a->getCurrentFrame().getTexture(), nullptr);
    EXPECT_EQ(a->getFrame(0), nullptr);
}

TEST(AnimationPlayback, SpeedTermsScaleTheSpeed) {
    AnimationPtr a = fourFrames(L"ANIMSPEED=\"10\" ANIMSPEED_TERM=\"1 + 1\" PLAY=\"1\"");
    a->update(0.05);
    EXPECT_FLOAT_EQ(a->getPosition(), 1.0f);
    EXPECT_EQ(a->getSpeed(), 10.0f); // the base speed, without the term
    // A term that is no number leaves the position where it is.
    AnimationPtr broken = fourFrames(L"ANIMSPEED_TERM=\"1 MOD 0\" PLAY=\"1\"");
    broken->update(0.05);
    EXPECT_EQ(broken->getPosition(), 0.0f);
}

TEST(AnimationPlayback, ClonesHaveTheirOwnStateAndRandomValues) {
    AnimationPtr source = fourFrames(L"ANIMSPEED=\"10 30\" ANIMSPEED_TERM=\"rand[1,2]\"");
    const float speed = source->getSpeed();
    EXPECT_GE(speed, 10.0f);
    EXPECT_LE(speed, 30.0f);
    Listener l;
    l.watch(*source);
    source->play();
    source->update(0.05);
    // The source now stands between 10 * 1 * 0.05 = 0.5 and 30 * 2 * 0.05 = 3, short of the end at
    // 4, so it has sent no end signal itself.
    AnimationPtr copy(source->clone());
    EXPECT_EQ(copy->getRefCount(), 1u);
    EXPECT_NE(copy->getId(), source->getId());
    EXPECT_EQ(copy->getName(), L"four");
    EXPECT_EQ(copy->getSpeed(), speed);
    EXPECT_EQ(copy->getPosition(), source->getPosition());
    EXPECT_TRUE(copy->isPlaying());
    EXPECT_EQ(copy->getSpeedTerm()->evaluate(), source->getSpeedTerm()->evaluate());
    copy->update(0.05);
    copy->stop();
    EXPECT_EQ(l.ended + l.stopped, 0); // the clone's signals are its own
    EXPECT_NE(source->getPosition(), 0.0f);

    bool differs = false;
    AnimationPtr reloading = fourFrames(L"ANIMSPEED=\"10 30\" RELOAD_ON_CLONE=\"1\" START_FRAME=\"0 4\"");
    for (int i = 0; i < 10 && !differs; ++i) {
        AnimationPtr own(reloading->clone());
        EXPECT_GE(own->getSpeed(), 10.0f);
        EXPECT_LE(own->getSpeed(), 30.0f);
        EXPECT_EQ(own->getFrameCount(), 4u);
        differs = own->getSpeed() != reloading->getSpeed();
    }
    EXPECT_TRUE(differs) << "a reloading clone draws its own speed";
}

TEST(AnimationPlayback, StateRoundTripsWithoutSignals) {
    AnimationPtr a = fourFrames(L"PLAY_TYPE=\"ONCE\"");
    a->play();
    a->setSpeed(12.5f);
    a->update(0.1);
    XMLNode state(L"STATE");
    a->saveState(state);
    // Attributes are read by index below, so the order in which saveState() writes them is fixed
    // by this test too.
    ASSERT_EQ(state.getAttributeCount(), 4u);
    EXPECT_EQ(state.getAttribute(0)->getName(), L"PLAY");
    EXPECT_EQ(state.getAttribute(0)->getValue(), L"1");
    EXPECT_EQ(state.getAttribute(2)->getValue(), L"2");
    EXPECT_EQ(state.getAttribute(3)->getName(), L"FRAME");

    AnimationPtr other = fourFrames();
    Listener l;
    l.watch(*other);
    other->loadState(state);
    EXPECT_TRUE(other->isPlaying());
    EXPECT_EQ(other->getSpeed(), 12.5f);
    EXPECT_EQ(other->getPlayType(), ONCE);
    EXPECT_EQ(other->getPosition(), a->getPosition());
    EXPECT_EQ(l.started, 0);
    XMLNode partial(L"STATE");
    partial.addAttribute(new XMLAttribute(L"FRAME", 2.0f));
    other->loadState(partial);
    EXPECT_EQ(other->getPosition(), 2.0f);
    EXPECT_EQ(other->getSpeed(), 12.5f);
}

// The frame time comes from the game clock, and so does the term: here the
// speed grows with the length of the frame.
TEST(AnimationPlayback, FramesAdvanceOnTheGameClock) {
    crt::TestClock clock(9'000'000);
    PerfTimer* timer = OstrelEngine::getInstance()->getTimer();
    // The timer has to read the test clock once before the measured steps, or the first delta
    // would not be 250 ms.
    timer->update();
    AnimationPtr a = fourFrames(L"ANIMSPEED=\"8\" ANIMSPEED_TERM=\"D_TIME * 4\" PLAY=\"1\"");
    std::vector<float> positions;
    // The speed is 8 * (delta * 4), so a step moves 32 * delta * delta frames: 2 for 0.25 s, 0.5
    // for 0.125 s and 4.5 for 0.375 s. The last step goes from 2.5 to 7 and wraps to 3. The timer
    // is updated first because the term reads its delta during the animation's update.
    for (uint32_t ms : {250u, 250u, 250u, 125u, 375u}) {
        clock.advanceMs(ms);
        timer->update();
        a->update(timer->getGameDelta());
        positions.push_back(a->getPosition());
    }
    EXPECT_EQ(positions, (std::vector<float>{2.0f, 0.0f, 2.0f, 2.5f, 3.0f}));
    EXPECT_EQ(a->getFrameIndex(), 3);
    // Paused game time holds the animation.
    timer->setPause(3, true);
    clock.advanceMs(500);
    timer->update();
    a->update(timer->getGameDelta());
    EXPECT_EQ(a->getPosition(), 3.0f);
    // The timer belongs to the shared engine instance, so a pause left on would reach later tests.
    timer->setPause(3, false);
}

TEST(AnimationPlayback, ReloadingReadsTheDescriptionAgainWithoutSignals) {
    AnimationPtr a = fourFrames(L"RELOAD_ON_CLONE=\"1\" PLAY=\"1\" ANIMSPEED=\"7\"");
    Listener l;
    l.watch(*a);
    a->setSpeed(3.0f);
    a->setReversed(true);
    // Half a second at speed 3 moves 1.5 frames, short of the end. The stop then resets the
    // position without a rewind signal, which keeps the total at 1.
    a->update(0.5);
    a->stop();
    a->reload();
    EXPECT_EQ(l.started + l.stopped + l.rewound + l.ended, 1); // only the stop
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(a->getSpeed(), 7.0f);
    EXPECT_FALSE(a->isReversed());
    EXPECT_EQ(a->getFrameCount(), 4u);
    EXPECT_EQ(a->getFrames().front().getRect(), (RECT{0, 0, 10, 10}));
}
