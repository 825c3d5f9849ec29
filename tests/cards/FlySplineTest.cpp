// Flight paths: the file read into the list, the words of PARAMS, the path
// on the table, and cards flying along it frame by frame.

#include "cards/styles/Style.h"
#include "cards/table/FlySpline.h"
#include "cards/table/SolitaireCamera.h"
#include "core/Spline.h"
#include "core/data/XMLNode.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Solitaire;

namespace {

using testsupport::parse;

// Identity camera over a 1000 x 500 screen: fractions are thousandths and five-hundredths.
struct Table {
    Table() : camera(0.0f, 1.0f) {
        camera.setBoundsEnabled(false);
        camera.setScreenRect(RECT{0, 0, 1000, 500});
    }
    SolitaireCamera camera;
};

// Flies the card in frames of 1/50 s for the given seconds.
void fly(Karte& card, float seconds) {
    // Adding 0.5 rounds to the nearest frame: 0.52 s gives 26 frames even if the float product
    // falls just short of 26, where plain truncation would give 25.
    const int frames = int(seconds * 50.0f + 0.5f);
    for (int i = 0; i < frames; ++i)
        card.updateAnimation(0.02f);
}

} // namespace

TEST(FlySpline, TheFileGivesPathsWithTheirEntriesDefaultsAndFlags) {
    FlySplineList list;
    Ostrel::XMLNode root = parse(LR"(<F>
        <FLY_SPLINE NAME="A" USE_MODULO="1" START_AT_PARAM_LAST="0.5">
            <KARTEN_FLY_SPLINE WAIT_TIMER_MAX="2" CONSTANT_END_TIME="3" ALONG_SPEED="0.25" TO_SPEED="0.5"
                               PARAMS="USE_ROT ADD_ROT BOGUS MULT_SCALE">
                <CONTROL_POINT X="0.1" Y="0.2" ROT="30" SCALE="2"/>
                <CONTROL_POINT X="0.3"/>
            </KARTEN_FLY_SPLINE>
            <KARTEN_FLY_SPLINE ALONG_SPEED="0"/>
        </FLY_SPLINE>
        <OTHER NAME="A"/>
        <FLY_SPLINE NAME="A"/>
        <FLY_SPLINE NAME="B"/>
    </F>)");
    list.load(root);
    // The OTHER element is skipped although it has a NAME; both paths called A and the one called
    // B remain.
    ASSERT_EQ(list.getPaths().size(), 3u) << "equal names are kept";
    FlySpline* a = list.find(L"A");
    ASSERT_EQ(a, list.getPaths()[0]) << "the first of a name is used";
    EXPECT_TRUE(a->m_useModulo);
    EXPECT_FLOAT_EQ(a->m_startAtParamLast, 0.5f);
    ASSERT_EQ(a->getEntries().size(), 2u);
    const FlySpline::Entry& e = a->getEntries()[0];
    EXPECT_FLOAT_EQ(e.waitTimerMax, 2.0f);
    EXPECT_TRUE(e.constantEndTime);
    EXPECT_FLOAT_EQ(e.alongSpeed, 0.25f);
    EXPECT_FLOAT_EQ(e.toSpeed, 0.5f);
    // Once PARAMS is present the default FLY_USE_POS is gone, and the unknown word BOGUS adds
    // nothing without spoiling the words after it.
    EXPECT_EQ(e.flags, uint32_t(FLY_USE_ROT | FLY_ADD_ROT | FLY_MULT_SCALE)) << "PARAMS starts from 0";
    ASSERT_EQ(e.points.size(), 2u);
    EXPECT_FLOAT_EQ(e.points[0].rotation, 30.0f);
    EXPECT_FLOAT_EQ(e.points[1].x, 0.3f);
    EXPECT_FLOAT_EQ(e.points[1].scale, 0.0f) << "missing values are 0";

    const FlySpline::Entry& d = a->getEntries()[1];
    // With no PARAMS at all, the entry falls back to moving the card by position only.
    EXPECT_EQ(d.flags, uint32_t(FLY_USE_POS));
    EXPECT_FLOAT_EQ(d.toSpeed, 1.0f);
    EXPECT_FLOAT_EQ(d.alongSpeed, 1.0f) << "a stretch no card could finish takes one second";
    EXPECT_EQ(list.find(L"C"), nullptr);

    list.clear();
    EXPECT_TRUE(list.getPaths().empty());
}

TEST(FlySpline, AnUnreadableFileLeavesTheListEmpty) {
    FlySplineList list;
    EXPECT_FALSE(list.loadFile(L"data\\no such folder\\FlySplines.fsp"));
    EXPECT_TRUE(list.getPaths().empty());
}

TEST(FlySpline, ThePathLiesOnTheTableThroughTheCameraAndCarriesRotationAndScale) {
    Table t;
    t.camera.zoomTo(2.0f, 0.0f);
    t.camera.panXTo(100.0f, 0.0f);
    FlySpline::Entry e;
    // Control points are fractions of the screen: 0.5, 0.5 on 1000 x 500 is the screen point 500,
    // 250, which the camera then turns into a table position.
    e.points = {{0.5f, 0.5f, 90.0f, 2.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};
    Ostrel::Spline* path = makeFlightPath(e, t.camera);
    ASSERT_EQ(path->getControlPoints().size(), 2u);
    const Ostrel::SplineControlPoint p = path->getPointAt(0.0f);
    EXPECT_FLOAT_EQ(p.m_position.x, 200.0f); // (500 - 100) / 2
    // The vertical axis is zoomed but not panned, so 250 / 2 = 125.
    EXPECT_FLOAT_EQ(p.m_position.y, 125.0f);
    EXPECT_FLOAT_EQ(p.m_userData.x, 90.0f);
    EXPECT_FLOAT_EQ(p.m_userData.y, 2.0f);
    // This path was not handed to a flight, so the test gives up its own reference.
    path->release();
}

TEST(FlySpline, CardsFollowTheirPathWithTheFlagsOfTheEntry) {
    Table t;
    FlySpline::Entry e;
    // From (0, 0) straight to (1000, 0), turning 90 degrees and doubling in size.
    e.points = {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 90.0f, 2.0f}};
    struct Case {
        const wchar_t* name;
        uint32_t flags;
        // Half-way along, the path itself stands at x 500, rotation 45 and scale 1.5. FLY_ADD_ROT
        // adds that to the card's start, 10 + 45 = 55, and FLY_MULT_SCALE multiplies, 0.5 x 1.5 =
        // 0.75; without them the path's own value replaces the card's. Whatever has no USE flag
        // keeps its start value.
        D3DXVECTOR2 halfWay; // position, rotation and scale half-way
        float rotation, scale;
    };
    // The card starts at (300, 300), turned 10 degrees, scale 0.5.
    const Case cases[] = {
        {L"position only (no PARAMS)", FLY_USE_POS, {500, 0}, 10.0f, 0.5f},
        {L"turns by the path relative to its start, stays put", FLY_USE_ROT | FLY_ADD_ROT, {300, 300}, 55.0f, 0.5f},
        {L"follows the path's rotation", FLY_USE_ROT, {300, 300}, 45.0f, 0.5f},
        {L"scales relative to its start", FLY_USE_SCALE | FLY_MULT_SCALE, {300, 300}, 10.0f, 0.75f},
        {L"follows the path's scale", FLY_USE_SCALE, {300, 300}, 10.0f, 1.5f},
    };
    for (const Case& k : cases) {
        Karte card(0, 0, 0, 0);
        // The pose is set with zero durations before the flight is built, because the relative
        // cases are measured from where the card stands at that moment.
        card.moveTo(D3DXVECTOR2(300, 300), 0.0f, 0.0f);
        card.rotateTo(10.0f, 0.0f, 0.0f, false);
        card.scaleTo(0.5f, 0.0f, 0.0f);
        card.setFlight(std::make_unique<KartenFlight>(card, makeFlightPath(e, t.camera), 0.0f, 1.0f, 1.0f, k.flags));
        fly(card, 0.5f);
        EXPECT_NEAR(card.getPosition(true).x, k.halfWay.x, 0.01f) << k.name;
        EXPECT_NEAR(card.getPosition(true).y, k.halfWay.y, 0.01f) << k.name;
        EXPECT_NEAR(card.getRotation(true), k.rotation, 0.01f) << k.name;
        EXPECT_NEAR(card.getScale(true), k.scale, 0.001f) << k.name;
        EXPECT_TRUE(card.isFlying()) << k.name;
        // Together with the first half this makes 51 frames, or 1.02 s, enough to carry progress
        // past 1 despite rounding.
        fly(card, 0.52f); // fifty frames of 0.02 s sum to just below one second
        EXPECT_FALSE(card.isFlying()) << k.name << ": the record goes once progress reaches 1";
    }
}

TEST(FlySpline, TheStartDelayTheSpeedAndThePullShapeTheFlight) {
    Table t;
    FlySpline::Entry e;
    e.points = {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};
    Karte card(0, 0, 0, 0);
    card.moveTo(D3DXVECTOR2(0, 0), 0.0f, 0.0f);
    // Delay 1 s, speed 0.5, frames of 0.25 s: the frame in which the delay runs
    // out already moves, and the card then needs 2 s.
    card.setFlight(std::make_unique<KartenFlight>(card, makeFlightPath(e, t.camera), 1.0f, 0.5f, 1.0f, FLY_USE_POS));
    // Three frames use up 0.75 s of the 1 s delay, so the card must not have moved at all; hence
    // the exact comparison after the loop.
    for (int i = 0; i < 3; ++i)
        card.updateAnimation(0.25f);
    EXPECT_EQ(card.getPosition(true).x, 0.0f) << "still waiting";
    card.updateAnimation(0.25f);
    // The fourth frame counts in full: 0.25 s x 0.5 = 0.125 of the path, or 125 of 1000 units.
    EXPECT_NEAR(card.getPosition(true).x, 125.0f, 0.01f);
    for (int i = 0; i < 6; ++i)
        card.updateAnimation(0.25f);
    // Seven moving frames make 7 x 0.125 = 0.875, still short of the end.
    EXPECT_NEAR(card.getPosition(true).x, 875.0f, 0.01f);
    EXPECT_TRUE(card.isFlying());
    // The eighth moving frame reaches exactly 1. A quarter second is exact in binary, so no spare
    // frame is needed here, unlike with steps of 0.02 s.
    card.updateAnimation(0.25f);
    EXPECT_FALSE(card.isFlying());
    EXPECT_NEAR(card.getPosition(true).x, 1000.0f, 0.01f);

    // A pull of 0.5 per frame: the card trails behind its path point and catches up.
    Karte trailing(0, 0, 0, 1);
    trailing.moveTo(D3DXVECTOR2(0, 0), 0.0f, 0.0f);
    auto flight = std::make_unique<KartenFlight>(trailing, makeFlightPath(e, t.camera), 0.0f, 1.0f, 0.5f, FLY_USE_POS);
    trailing.setFlight(std::move(flight));
    trailing.updateAnimation(0.1f); // path point at 100: half-way there
    // The pull covers half of the remaining gap in each frame: 0 + (100 - 0) x 0.5 = 50.
    EXPECT_NEAR(trailing.getPosition(true).x, 50.0f, 0.01f);
    trailing.updateAnimation(0.1f); // path point at 200
    // The gap is measured from where the card is now, not from its start: 50 + (200 - 50) x 0.5 =
    // 125.
    EXPECT_NEAR(trailing.getPosition(true).x, 125.0f, 0.01f);
}

TEST(FlySpline, TheShippedFileHoldsThePathsTheStyleNamesWithEveryValueAFlightNeeds) {
    testsupport::ShippedArchive archive;
    FlySplineList list;
    ASSERT_TRUE(list.loadFile(L"data\\FlySplines.fsp"));
    const Style defaults(L"DEFAULT");
    // The names are taken from a default style, so renaming a path in the file without changing
    // the style's default makes the lookup fail here.
    for (const std::wstring& name : {defaults.m_flyWin, defaults.m_flyLose}) {
        const FlySpline* path = list.find(name);
        ASSERT_NE(path, nullptr) << std::string(name.begin(), name.end());
        EXPECT_GE(path->getEntries().size(), 2u);
        for (const FlySpline::Entry& e : path->getEntries()) {
            EXPECT_GE(e.points.size(), 2u);
            EXPECT_TRUE(e.flags & FLY_USE_POS);
            // A pull of 1 puts the card on its path point at once; anything larger would overshoot
            // it. The small margin lets exactly 1 pass.
            EXPECT_LT(e.toSpeed, 1.0f + 1e-6f);
            // Scaled flights need every point's scale, or the cards shrink away.
            if (e.flags & FLY_USE_SCALE) {
                for (const FlySpline::ControlPoint& p : e.points)
                    EXPECT_GT(p.scale, 0.0f);
            }
        }
    }
}
