// The table camera: mappings, glides and their reported changes, clamping to
// bounds and zoom limits, fitting an area, wheel zoom about the pointer,
// panning by dragging and edge scrolling.

#include "cards/table/SolitaireCamera.h"
#include "cards/table/TableView.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace Solitaire;

namespace {

struct SignalCount : sigslot::has_slots {
    int finished = 0, changed = 0;
    void onFinished(SolitaireCamera::Glide&) { ++finished; }
    void onChanged(SolitaireCamera::Glide&) {
        // The changed signal follows the finished one.
        EXPECT_EQ(changed + 1, finished);
        ++changed;
    }
};

// The game's configuration: no zoom, edge scrolling, no bottom zone.
void configureAsGame(SolitaireCamera& c) {
    c.setBoundsEnabled(false);
    c.setZoomMax(1.0f);
    c.setZoomMin(1.0f);
    c.setMouseButtons(SolitaireCamera::kEdgeScroll, Ostrel::MOUSE_RIGHT);
    c.setEdgeScrollZones(0.1f, 0.1f, 0.1f, 0.0f);
    c.setEdgeScrollSpeed(500.0f, 500.0f);
}

Ostrel::MouseState mouseAt(float x, float y) {
    Ostrel::MouseState m;
    m.m_pixelX = x;
    m.m_pixelY = y;
    m.m_deltaX = m.m_deltaY = m.m_deltaZ = 0.0f;
    return m;
}

} // namespace

TEST(SolitaireCamera, MapsBetweenTableViewAndScreenFractionsWithCurrentOrTargetValues) {
    SolitaireCamera c(2.0f, 0.5f);
    c.setBoundsEnabled(false);
    c.zoomTo(2.0f, 0.0f);
    c.panXTo(100.0f, 0.0f);
    c.panYTo(-50.0f, 0.0f);
    EXPECT_EQ(c.tableToView(D3DXVECTOR2(10, 20), false), D3DXVECTOR2(120, -10));
    EXPECT_EQ(c.viewToTable(D3DXVECTOR2(120, -10), false), D3DXVECTOR2(10, 20));
    c.setScreenRect(RECT{100, 0, 1124, 768});
    // x = (1024 x 0.5 - 100) / 2 + 100, y = (768 x 0.25 + 50) / 2 + 0.
    EXPECT_EQ(c.relativeToTable(D3DXVECTOR2(0.5f, 0.25f), false), D3DXVECTOR2(306, 121));

    // A glide under way: the current values lag, the targets are already there.
    c.panXTo(300.0f, 1.0f);
    EXPECT_EQ(c.tableToView(D3DXVECTOR2(0, 0), true).x, 300.0f);
    EXPECT_EQ(c.tableToView(D3DXVECTOR2(0, 0), false).x, 100.0f);
}

TEST(SolitaireCamera, GlidesReachTheirTargetsOnTheirCurveOrJumpWithTheirSignals) {
    SolitaireCamera c(2.0f, 0.5f);
    EXPECT_TRUE(c.zoomTo(3.0f, 1.0f));
    c.update(0.125, nullptr, true); // progress 0.25, shaped by the exponent 0.5 to 0.5
    EXPECT_NEAR(c.getZoom(), 2.0f, 1e-5f);
    c.update(0.375, nullptr, true);
    EXPECT_FLOAT_EQ(c.getZoom(), 3.0f);

    SignalCount count;
    SolitaireCamera jump(0.0f, 0.5f); // a default speed of 0 makes every change immediate
    auto& glide = const_cast<SolitaireCamera::Glide&>(jump.panXGlide());
    glide.sigFinished.connect(&count, &SignalCount::onFinished);
    glide.sigChanged.connect(&count, &SignalCount::onChanged);
    EXPECT_TRUE(jump.panXTo(40.0f, 1.0f));
    EXPECT_EQ(jump.getPan().x, 40.0f);
    EXPECT_EQ(count.finished, 1);
    EXPECT_EQ(count.changed, 1);
}

TEST(SolitaireCamera, SmallChangesAreNotReportedButStillRestartTheGlide) {
    SolitaireCamera c(2.0f, 0.5f);
    c.setBoundsEnabled(false);
    c.panXTo(10.0f, 0.0f);
    c.zoomTo(1.5f, 0.0f);
    EXPECT_FALSE(c.panXTo(10.05f, 1.0f));
    EXPECT_EQ(c.panXGlide().m_progress, 0.0f) << "restarted";
    EXPECT_EQ(c.panXGlide().m_end, 10.05f);
    EXPECT_TRUE(c.panXTo(10.25f, 1.0f));
    EXPECT_FALSE(c.zoomTo(1.5009f, 1.0f));
    EXPECT_TRUE(c.zoomTo(1.502f, 1.0f));
}

TEST(SolitaireCamera, TargetsAreClampedToTheBoundsAndTheZoomLimits) {
    SolitaireCamera c(0.0f, 1.0f);
    c.setViewRect(RECT{0, 0, 1000, 500});
    c.setBounds(0.0f, 0.0f, 2000.0f, 1000.0f);

    // The view may not leave the bounds: at zoom 1 the pan lies within -1000..0 and -500..0.
    c.panXTo(300.0f, 1.0f);
    EXPECT_EQ(c.getPan().x, 0.0f);
    c.panXTo(-1500.0f, 1.0f);
    EXPECT_EQ(c.getPan().x, -1000.0f);
    c.panYTo(-800.0f, 1.0f);
    EXPECT_EQ(c.getPan().y, -500.0f);

    // Zooming out so far that the view would show more than the bounds raises the zoom.
    c.zoomTo(0.25f, 1.0f);
    EXPECT_FLOAT_EQ(c.getZoom(), 0.5f);
    c.setZoomMax(2.0f);
    c.zoomTo(5.0f, 1.0f);
    EXPECT_FLOAT_EQ(c.getZoom(), 2.0f);

    // Bounds narrower than the view at the largest zoom: the view is centred on them.
    c.setZoomMax(1.0f);
    c.zoomTo(1.0f, 1.0f);
    c.setBounds(100.0f, 0.0f, 500.0f, 1000.0f);
    EXPECT_FLOAT_EQ(c.getZoom(), 1.0f);
    EXPECT_FLOAT_EQ(c.getPan().x, 200.0f) << "table 300, the bounds' middle, at view 500";
    c.panXTo(-700.0f, 1.0f);
    EXPECT_FLOAT_EQ(c.getPan().x, 200.0f);

    // Bounds of no width raise the zoom to its largest value, without NaN.
    c.setZoomMax(4.0f);
    c.setBounds(100.0f, 0.0f, 100.0f, 1000.0f);
    EXPECT_FLOAT_EQ(c.getZoom(), 4.0f);
    EXPECT_TRUE(std::isfinite(c.getPan().x));
    EXPECT_TRUE(std::isfinite(c.getPan().y));
}

TEST(SolitaireCamera, WithBoundsDisabledNothingIsClampedAndTheViewRectDoesNotReclamp) {
    SolitaireCamera c(0.0f, 1.0f);
    c.setBoundsEnabled(false);
    c.setBounds(0.0f, 0.0f, 100.0f, 100.0f);
    c.panXTo(5000.0f, 1.0f);
    EXPECT_EQ(c.getPan().x, 5000.0f);
    c.setViewRect(RECT{0, 0, 10, 10});
    EXPECT_EQ(c.getPan().x, 5000.0f);
    c.setBoundsEnabled(true);
    c.setViewRect(RECT{0, 0, 10, 10});
    EXPECT_EQ(c.getPan().x, 0.0f) << "re-clamped and reached at once: the view's left edge on the bounds";
}

TEST(SolitaireCamera, BoundsSetDuringARunningGlideRetargetItAndAFinishedOneJumps) {
    SolitaireCamera c(2.0f, 1.0f);
    c.setViewRect(RECT{0, 0, 100, 100});
    c.panXTo(-300.0f, 1.0f); // unbounded so far
    c.update(0.25, nullptr, true);
    EXPECT_FLOAT_EQ(c.getPan().x, -150.0f);
    c.setBounds(0.0f, 0.0f, 200.0f, 200.0f);
    EXPECT_FLOAT_EQ(c.panXGlide().m_end, -100.0f);
    EXPECT_FLOAT_EQ(c.getPan().x, -150.0f) << "the running glide keeps its place";
    c.update(1.0, nullptr, true);
    EXPECT_FLOAT_EQ(c.getPan().x, -100.0f);

    c.setBounds(0.0f, 0.0f, 150.0f, 150.0f);
    EXPECT_FLOAT_EQ(c.getPan().x, -50.0f) << "finished: the value follows at once";
}

TEST(SolitaireCamera, FitRectFitsInsideOrCoversTheViewAndCentresTheOtherAxis) {
    SolitaireCamera c(0.0f, 1.0f);
    c.setBoundsEnabled(false);
    c.setViewRect(RECT{0, 0, 1000, 500});
    // 400 x 100 of table: x ratio 0.4, y ratio 0.2.
    c.fitRect(D3DXVECTOR2(100, 50), D3DXVECTOR2(500, 150), 0.0f, false);
    EXPECT_FLOAT_EQ(c.getZoom(), 2.5f);
    EXPECT_FLOAT_EQ(c.getPan().x, -250.0f);
    EXPECT_FLOAT_EQ(c.getPan().y, -125.0f + (500.0f - 250.0f) / 2.0f);
    c.fitRect(D3DXVECTOR2(100, 50), D3DXVECTOR2(500, 150), 0.0f, true);
    EXPECT_FLOAT_EQ(c.getZoom(), 5.0f);
    EXPECT_FLOAT_EQ(c.getPan().y, -250.0f);
    EXPECT_FLOAT_EQ(c.getPan().x, -500.0f + (1000.0f - 2000.0f) / 2.0f);

    // An empty area or target leaves the view as it is.
    EXPECT_FALSE(c.fitRect(D3DXVECTOR2(100, 50), D3DXVECTOR2(100, 150), 0.0f, true));
    EXPECT_FALSE(c.fitRectInto(D3DXVECTOR2(0, 0), D3DXVECTOR2(10, 10), RECT{0, 0, 0, 0}, 0.0f, true));
    EXPECT_FLOAT_EQ(c.getZoom(), 5.0f);
}

TEST(SolitaireCamera, ATableTallerThanTheViewAtTheFixedZoomStartsWithItsTopInView) {
    // The game's camera on a 1024 x 768 screen, and a table as tall as a
    // column of four foundations: at zoom 1 it does not fit the view.
    SolitaireCamera c(0.0f, 1.0f);
    configureAsGame(c);
    const RECT view{35, 101, 989, 589};
    c.setViewRect(view);
    const D3DXVECTOR2 min(40.0f, 30.0f), max(750.0f, 602.0f);
    const D3DXVECTOR2 size = max - min;
    c.setBounds(min.x - 0.05f * size.x, min.y - 0.05f * size.y, max.x + 0.05f * size.x,
                max.y + 0.05f * size.y);
    c.setBoundsEnabled(true);
    c.fitRect(min, max, 0.0f, true);
    EXPECT_FLOAT_EQ(c.getZoom(), 1.0f);
    const D3DXVECTOR2 topLeft = c.tableToView(min, false);
    EXPECT_FLOAT_EQ(topLeft.y, float(view.top)) << "the table's top on the view's top";
    EXPECT_FLOAT_EQ(topLeft.x, float(view.left) + (float(view.right - view.left) - size.x) / 2.0f)
        << "centred across";

    // A table that fits keeps its place in the middle of the view.
    const D3DXVECTOR2 low(40.0f, 30.0f), high(750.0f, 330.0f);
    c.setBounds(low.x - 35.5f, low.y - 15.0f, high.x + 35.5f, high.y + 15.0f);
    c.fitRect(low, high, 0.0f, true);
    EXPECT_FLOAT_EQ(c.tableToView(low, false).y, float(view.top) + (488.0f - 300.0f) / 2.0f);
}

TEST(SolitaireCamera, TheWheelZoomsAboutThePointUnderThePointer) {
    SolitaireCamera c(0.0f, 1.0f);
    c.setBoundsEnabled(false);
    c.setMouseButtons(Ostrel::MOUSE_LEFT, -1);
    Ostrel::MouseState m = mouseAt(300.0f, 200.0f);
    m.m_deltaZ = 120.0f;
    const D3DXVECTOR2 under = c.viewToTable(D3DXVECTOR2(300, 200), true);
    EXPECT_TRUE(c.onMouseAxis(m, Ostrel::ACHSE_WHEEL));
    EXPECT_NEAR(c.getZoom(), 4.0f / 3.0f, 1e-5f);
    const D3DXVECTOR2 back = c.tableToView(under, true);
    EXPECT_NEAR(back.x, 300.0f, 1e-3f);
    EXPECT_NEAR(back.y, 200.0f, 1e-3f);
    m.m_deltaZ = -120.0f;
    c.onMouseAxis(m, Ostrel::ACHSE_WHEEL);
    EXPECT_NEAR(c.getZoom(), 1.0f, 1e-5f);
    EXPECT_FALSE(c.onMouseAxis(m, Ostrel::ACHSE_Y)) << "no pan button held";

    // The game's camera: the zoom is fixed, the wheel is taken and changes nothing.
    SolitaireCamera game(0.0f, 1.0f);
    configureAsGame(game);
    game.setMouseButtons(SolitaireCamera::kEdgeScroll, -1);
    EXPECT_TRUE(game.onMouseAxis(m, Ostrel::ACHSE_WHEEL));
    EXPECT_EQ(game.getZoom(), 1.0f);
    EXPECT_EQ(game.getPan(), D3DXVECTOR2(0, 0));
}

TEST(SolitaireCamera, MovingTheMousePansWhileThePanButtonIsHeldOrAlways) {
    SolitaireCamera c(0.0f, 1.0f);
    c.setBoundsEnabled(false);
    c.setMouseButtons(Ostrel::MOUSE_MIDDLE, 5);
    Ostrel::MouseState m = mouseAt(0, 0);
    m.m_deltaX = 7.0f;
    m.m_deltaY = -3.0f;
    EXPECT_FALSE(c.onMouseAxis(m, Ostrel::ACHSE_X));
    m.m_raw.rgbButtons[Ostrel::MOUSE_MIDDLE] = 0x80;
    EXPECT_TRUE(c.onMouseAxis(m, Ostrel::ACHSE_X));
    EXPECT_TRUE(c.onMouseAxis(m, Ostrel::ACHSE_Y));
    EXPECT_EQ(c.getPan(), D3DXVECTOR2(7, -3));
    EXPECT_FALSE(c.onMouseAxis(m, Ostrel::ACHSE_WHEEL)) << "wheel without its button";
    EXPECT_FALSE(c.onMouseButton(m, Ostrel::MOUSE_MIDDLE));

    c.setMouseButtons(SolitaireCamera::kPanAlways, 5);
    m.m_raw.rgbButtons[Ostrel::MOUSE_MIDDLE] = 0;
    EXPECT_TRUE(c.onMouseAxis(m, Ostrel::ACHSE_X));
    EXPECT_EQ(c.getPan().x, 14.0f);
}

TEST(SolitaireCamera, EdgeScrollingRampsThroughTheZonesAndRunsFullBeyondTheEdges) {
    // View 100..900 x 100..700: zones 80 wide left and right, 60 high at the top, none at the bottom.
    struct Case {
        D3DXVECTOR2 pointer;
        uint32_t bits;
        D3DXVECTOR2 panStep; // pan change in 0.1 s at 500 per second
    };
    const Case cases[] = {
        {{500, 400}, 0, {0, 0}},                                            // the middle
        {{140, 400}, SolitaireCamera::SCROLL_LEFT, {25, 0}},                // half-way into the left zone
        {{50, 400}, SolitaireCamera::SCROLL_LEFT, {50, 0}},                 // beyond the left edge
        {{100, 400}, 0, {0, 0}},                                            // exactly on the edge
        {{180, 400}, 0, {0, 0}},                                            // exactly on the zone's border
        {{880, 400}, SolitaireCamera::SCROLL_RIGHT, {-37.5f, 0}},           // right zone, 3/4 of the way
        {{500, 130}, SolitaireCamera::SCROLL_TOP, {0, 25}},                 // top zone
        {{500, 699}, 0, {0, 0}},                                            // no bottom zone inside the view
        {{500, 750}, SolitaireCamera::SCROLL_BOTTOM, {0, -50}},             // below the view: full speed
        {{50, 750}, SolitaireCamera::SCROLL_LEFT | SolitaireCamera::SCROLL_BOTTOM, {50, -50}},
    };
    for (const Case& k : cases) {
        SolitaireCamera c(2.0f, 0.5f);
        configureAsGame(c);
        c.setViewRect(RECT{100, 100, 900, 700});
        const uint32_t bits = c.update(0.1, &k.pointer, true);
        EXPECT_EQ(bits, k.bits) << k.pointer.x << "," << k.pointer.y;
        EXPECT_NEAR(c.getPanTarget().x, k.panStep.x, 1e-3f) << k.pointer.x << "," << k.pointer.y;
        EXPECT_NEAR(c.getPanTarget().y, k.panStep.y, 1e-3f) << k.pointer.x << "," << k.pointer.y;
        // Not in edge-scroll mode, without a pointer or while disabled nothing scrolls.
        EXPECT_EQ(c.update(0.1, &k.pointer, false), 0u);
        EXPECT_EQ(c.update(0.1, nullptr, true), 0u);
    }
    SolitaireCamera drag(2.0f, 0.5f);
    configureAsGame(drag);
    drag.setMouseButtons(Ostrel::MOUSE_LEFT, 1);
    const D3DXVECTOR2 out(0, 0);
    EXPECT_EQ(drag.update(0.1, &out, true), 0u);
}

TEST(SolitaireCamera, OverlappingZonesScrollBothWaysFromTheTargetTheFirstLeft) {
    SolitaireCamera c(2.0f, 0.5f);
    configureAsGame(c);
    c.setEdgeScrollZones(0.6f, 0.0f, 0.6f, 0.0f);
    c.setViewRect(RECT{0, 0, 100, 100});
    const D3DXVECTOR2 p(50, 50); // in both zones: left ramp 1 - 50/60, right ramp the same
    const uint32_t bits = c.update(0.1, &p, true);
    EXPECT_EQ(bits, SolitaireCamera::SCROLL_LEFT | SolitaireCamera::SCROLL_RIGHT);
    EXPECT_NEAR(c.getPanTarget().x, 0.0f, 1e-3f);
}

TEST(SolitaireCamera, AColumnGrowingDuringPlayLeavesTheTableWhereItIs) {
    // A short table centred in the game's view on a 1024 x 768 screen.
    const RECT view{35, 45, 989, 631};
    const D3DXVECTOR2 min(40.0f, 30.0f), max(750.0f, 330.0f);
    const std::array<float, 4> dealt{min.x - 35.5f, min.y - 15.0f, max.x + 35.5f, max.y + 15.0f};
    auto deal = [&](SolitaireCamera& c) {
        configureAsGame(c);
        c.setViewRect(view);
        c.setBounds(dealt[0], dealt[1], dealt[2], dealt[3]);
        c.setBoundsEnabled(true);
        c.fitRect(min, max, 0.0f, true);
    };
    SolitaireCamera c(0.0f, 1.0f);
    deal(c);
    const D3DXVECTOR2 top = c.tableToView(min, false);
    ASSERT_GT(top.y, float(view.top)) << "centred: the view is taller than the table";

    // The bounds alone would centre the grown table: its top row moves up.
    SolitaireCamera plain(0.0f, 1.0f);
    deal(plain);
    plain.setBounds(dealt[0], dealt[1], dealt[2], dealt[3] + 114.0f);
    EXPECT_NEAR(plain.tableToView(min, false).y, top.y - 57.0f, 0.01f);

    // Grown as the table grows during play, the view stays put, also when
    // the column reaches below the view (the player scrolls down to it).
    for (const float longer : {114.0f, 400.0f, 900.0f}) {
        growCameraBounds(c, {dealt[0], dealt[1], dealt[2], dealt[3] + longer});
        EXPECT_FLOAT_EQ(c.tableToView(min, false).y, top.y) << longer;
        EXPECT_FLOAT_EQ(c.tableToView(min, false).x, top.x) << longer;
    }
    // Scrolling down reaches the end of the column, and back up the top row.
    c.panYTo(-10000.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.tableToView(D3DXVECTOR2(min.x, dealt[3] + 900.0f), false).y, float(view.bottom));
    c.panYTo(10000.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.tableToView(min, false).y, top.y);
}

TEST(SolitaireCamera, ATableWhoseCardsFitStaysPutWithThePointerAtAnyEdge) {
    // Golf's cards on a 1024 x 768 screen: 470 units tall in a view 488 high;
    // the table rectangle with its margins (5 % each side) is taller than the view.
    SolitaireCamera c(0.0f, 1.0f);
    configureAsGame(c);
    const RECT view{35, 101, 989, 589};
    c.setViewRect(view);
    const std::array<float, 4> cards{-39.2f, -56.4f, 584.0f, 413.8f};
    const float h = cards[3] - cards[1], w = cards[2] - cards[0];
    const std::array<float, 4> table{cards[0] - 0.05f * w, cards[1] - 0.05f * h, cards[2] + 0.05f * w,
                                     cards[3] + 0.05f * h};
    c.setBounds(table[0], table[1], table[2], table[3]);
    c.setBoundsEnabled(true);
    c.fitRect(D3DXVECTOR2(cards[0], cards[1]), D3DXVECTOR2(cards[2], cards[3]), 0.0f, true);
    growCameraBounds(c, table, &cards);
    // Dealt in the middle of the view, every card inside it.
    const D3DXVECTOR2 top = c.tableToView(D3DXVECTOR2(cards[0], cards[1]), false);
    EXPECT_FLOAT_EQ(top.y, float(view.top) + (488.0f - h) / 2.0f);
    EXPECT_FLOAT_EQ(top.x, float(view.left) + (954.0f - w) / 2.0f);

    // The pointer resting on a card of the top row, in a side zone, below
    // the view on the button bar: nothing scrolls.
    const D3DXVECTOR2 rests[] = {{500.0f, 110.0f}, {40.0f, 300.0f}, {980.0f, 300.0f}, {600.0f, 740.0f}};
    for (const D3DXVECTOR2& p : rests) {
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(c.update(0.1, &p, true), 0u) << p.x << ", " << p.y;
        EXPECT_FLOAT_EQ(c.tableToView(D3DXVECTOR2(cards[0], cards[1]), false).y, top.y) << p.x << ", " << p.y;
    }

    // Without the cards' rectangle the margins were room to glide into: the
    // table went down by them at a click on its top row.
    SolitaireCamera margins(0.0f, 1.0f);
    configureAsGame(margins);
    margins.setViewRect(view);
    margins.setBounds(table[0], table[1], table[2], table[3]);
    margins.setBoundsEnabled(true);
    margins.fitRect(D3DXVECTOR2(cards[0], cards[1]), D3DXVECTOR2(cards[2], cards[3]), 0.0f, true);
    growCameraBounds(margins, table);
    const D3DXVECTOR2 onTopRow(500.0f, 110.0f);
    for (int i = 0; i < 10; ++i)
        margins.update(0.1, &onTopRow, true);
    EXPECT_GT(margins.tableToView(D3DXVECTOR2(cards[0], cards[1]), false).y, top.y + 10.0f);

    // Cards that no longer fit (a column grown past the bottom) scroll as far as the cards and their margin.
    const std::array<float, 4> grown{cards[0], cards[1], cards[2], cards[3] + 300.0f};
    const std::array<float, 4> grownTable{table[0], table[1], table[2], grown[3] + 0.05f * (grown[3] - grown[1])};
    growCameraBounds(c, grownTable, &grown);
    EXPECT_FLOAT_EQ(c.tableToView(D3DXVECTOR2(cards[0], cards[1]), false).y, top.y) << "growing moves nothing";
    const D3DXVECTOR2 belowView(600.0f, 740.0f);
    for (int i = 0; i < 40; ++i)
        c.update(0.1, &belowView, true);
    EXPECT_NEAR(c.tableToView(D3DXVECTOR2(cards[0], grownTable[3]), false).y, float(view.bottom), 0.01f);
}

TEST(SolitaireCamera, CardsReachingIntoTheWindowsMarginBelowTheViewDoNotScroll) {
    // FreeCell on a 1024 x 768 screen: the table window spans 64 .. 704, the
    // view inside it 101 .. 589; a long column ends at 690, below the view
    // but above the button bar.
    SolitaireCamera c(0.0f, 1.0f);
    configureAsGame(c);
    const RECT window{0, 64, 1024, 704};
    const RECT view{35, 101, 989, 589};
    c.setViewRect(view);
    c.setScreenRect(window);
    const std::array<float, 4> dealt{-37.8f, -55.0f, 672.0f, 332.0f};
    c.setBounds(dealt[0], dealt[1], dealt[2], dealt[3]);
    c.setBoundsEnabled(true);
    c.fitRect(D3DXVECTOR2(dealt[0], dealt[1]), D3DXVECTOR2(dealt[2], dealt[3]), 0.0f, true);
    growCameraBounds(c, dealt, &dealt);
    const float top = c.tableToView(D3DXVECTOR2(dealt[0], dealt[1]), false).y;

    // Grown to reach 690 on the screen, the lowest 14 pixels of the window to spare.
    const float reach = 690.0f - c.tableToView(D3DXVECTOR2(0.0f, dealt[3]), false).y;
    const std::array<float, 4> grown{dealt[0], dealt[1], dealt[2], dealt[3] + reach};
    growCameraBounds(c, grown, &grown);
    struct Rest {
        const char* where;
        D3DXVECTOR2 point;
    };
    const Rest rests[] = {{"on the lowest card", {300.0f, 680.0f}},
                          {"on the button bar", {512.0f, 740.0f}},
                          {"on the top row", {512.0f, 110.0f}},
                          {"at the right side", {1000.0f, 300.0f}}};
    for (const Rest& rest : rests) {
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(c.update(0.1, &rest.point, true), 0u) << rest.where;
        EXPECT_FLOAT_EQ(c.tableToView(D3DXVECTOR2(dealt[0], dealt[1]), false).y, top) << rest.where;
    }

    // Past the window's bottom edge the column is out of sight: the table
    // scrolls as far as its end, as before.
    const std::array<float, 4> longer{dealt[0], dealt[1], dealt[2], grown[3] + 100.0f};
    growCameraBounds(c, longer, &longer);
    const D3DXVECTOR2 belowView(512.0f, 740.0f);
    for (int i = 0; i < 40; ++i)
        c.update(0.1, &belowView, true);
    EXPECT_NEAR(c.tableToView(D3DXVECTOR2(0.0f, longer[3]), false).y, float(view.bottom), 0.01f);
}
