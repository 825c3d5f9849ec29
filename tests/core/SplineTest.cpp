/*
 * Checks splines built point by point, read from XML nodes, and reached through the manager's
 * console command. update() derives extension points, directions, frames and length from the
 * control points, so tests change points first, call update() and only then evaluate. Parameters
 * count points while distances measure length along the curve, and the spline converts between the
 * two. Each control point has numbered slots that pair an interpolation function with a mask of
 * components; later slots write over earlier ones. The node tests cover defaults, averages, ASE
 * import and reload.
 */
#include "core/Spline.h"
#include "core/ConsoleCommand.h"
#include "core/FlagSet.h"
#include "core/Logger.h"
#include "core/SplineManager.h"
#include "core/data/XMLNode.h"

#include "FileTestSupport.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

constexpr float kEps = 1e-5f;

// Compares component by component, so a failure names the axis that is off.
void expectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Sets only the position. User data and slots keep their defaults; direction and frame do so until
// update() works them out.
SplineControlPoint pointAt(float x, float y, float z) {
    SplineControlPoint p;
    p.m_position = D3DXVECTOR3(x, y, z);
    return p;
}

// A spline through the positions, updated.
void fill(Spline& s, const std::vector<D3DXVECTOR3>& positions, bool loop, bool smooth = true) {
    // The old points go, and their slot settings with them; a test that sets slots has to do so
    // after fill() and then call update() again.
    s.getControlPoints().clear();
    for (const D3DXVECTOR3& p : positions)
        s.getControlPoints().push_back(pointAt(p.x, p.y, p.z));
    // Both switches must be set before update(), which builds the extension points and directions
    // according to them.
    s.setLoop(loop);
    s.setSmoothingDirections(smooth);
    s.update();
}

using testsupport::parse;

struct ChangeCounter : public sigslot::has_slots {
    // Goes up with each sigChanged. fill() calls update() once, so one fill() of two or more
    // points adds one.
    int count = 0;
    void onChanged(Spline&) { ++count; }
};

// Points one unit apart on the x axis: on the open line parameter, distance and x are the same
// number, and the closing segment of the loop is 2 long.
const std::vector<D3DXVECTOR3> kLine = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};

} // namespace

TEST(FlagSet, ReadAndChange) {
    // Flag numbers wrap at 32, so 35 means bit 3. SET yields bits 3, 7 and 0, UNSET takes bit 3
    // away, and 0x80 + 0x01 = 0x81 remains.
    XMLNode node = parse(L"<FLAG><SET>\"|3|\"\"|35|\"\"|7|\"\"|x|\"</SET><UNSET>\"|3|\"</UNSET></FLAG>");
    FlagSet flags(node);
    EXPECT_FALSE(flags.isSet(3)); // 35 also names flag 3; UNSET comes last
    EXPECT_TRUE(flags.isSet(7));
    EXPECT_TRUE(flags.isSet(0)); // unreadable text reads 0
    EXPECT_EQ(flags.getValue(), 0x81u);
    flags = 2u;
    // Takes a mask, not a flag number: 2 | 5 = 7.
    flags.setMasked(5, true);
    EXPECT_EQ(flags.getValue(), 7u);
    // -1 wraps to bit 31, and 33 below wraps to bit 1, which was set in 7.
    flags.setFlag(-1, true);
    EXPECT_TRUE(flags.isSet(31));
    flags.setFlag(33, false);
    EXPECT_FALSE(flags.isSet(1));
}

TEST(SplineControlPoint, Defaults) {
    const SplineControlPoint p;
    EXPECT_EQ(p.m_position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(p.m_direction, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(p.m_normal, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(p.m_binormal, D3DXVECTOR3(1, 0, 0));
    // Ones, not zeros: a USERDATA node that omits a component leaves 1 there.
    EXPECT_EQ(p.m_userData, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(p.m_flags.getValue(), 0u);
    EXPECT_EQ(p.m_functions[0], &Spline::interpolateLinear);
    // Fifteen bits, three for each of the five vectors, so slot 0 alone interpolates everything
    // linearly and a point without any slot settings works.
    EXPECT_EQ(p.m_masks[0], 0x7FFFu);
    EXPECT_EQ(p.m_types[0], 0u);
    for (int s = 1; s < SplineControlPoint::kSlotCount; ++s) {
        EXPECT_EQ(p.m_functions[s], nullptr);
        EXPECT_EQ(p.m_masks[s], 0u);
    }
}

TEST(Spline, OpenLineExtensionsAndEvaluation) {
    Spline s;
    fill(s, kLine, false);
    // An open spline is continued past each end by two points in line with the end segment.
    // Leading points run towards the start, so element 1 is the neighbour of point 0.
    ASSERT_EQ(s.getLeadingPoints().size(), 2u);
    ASSERT_EQ(s.getTrailingPoints().size(), 2u);
    expectNear(s.getLeadingPoints()[0].m_position, {-2, 0, 0});
    expectNear(s.getLeadingPoints()[1].m_position, {-1, 0, 0});
    expectNear(s.getTrailingPoints()[0].m_position, {3, 0, 0});
    expectNear(s.getTrailingPoints()[1].m_position, {4, 0, 0});
    EXPECT_FLOAT_EQ(s.getLength(), 2.0f);

    struct Case {
        // A parameter beyond the extension is held at its end: 1e20 gives the last trailing point,
        // x 4.
        float t;
        float x;
    };
    // Segment index truncates toward zero: -0.5 is segment 0 at fraction -0.5.
    const Case cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f},   {1.25f, 1.25f}, {2.0f, 2.0f},
                          {2.5f, 2.5f}, {-0.5f, -0.5f}, {-1.5f, -1.5f}, {1e20f, 4.0f}};
    for (const Case& c : cases)
        expectNear(s.getPointAt(c.t).m_position, {c.x, 0, 0});
    // A line along x: direction x, binormal along z, normal up.
    const SplineControlPoint mid = s.getPointAt(0.5f);
    // The binormal matches direction x up: (1,0,0) x (0,1,0) = (0,0,1). The normal matches
    // binormal x direction, which leads back to (0,1,0).
    expectNear(mid.m_binormal, {0, 0, 1});
    expectNear(mid.m_normal, {0, 1, 0});
}

TEST(Spline, ExtendedIndexTable) {
    Spline s;
    fill(s, kLine, false);
    struct Case {
        int32_t index;
        float x;
    };
    // Indices run from -2 over the control points 0 to 2 up to 4. Anything outside is held at the
    // nearer end: -9 at x -2, 1000 at x 4.
    const Case cases[] = {{-9, -2}, {-3, -2}, {-2, -2}, {-1, -1}, {0, 0},
                          {2, 2},   {3, 3},   {4, 4},   {5, 4},   {1000, 4}};
    for (const Case& c : cases) {
        const SplineControlPoint* p = s.getControlPoint(c.index);
        ASSERT_NE(p, nullptr) << c.index;
        EXPECT_FLOAT_EQ(p->m_position.x, c.x) << c.index;
    }
    Spline empty;
    EXPECT_EQ(empty.getControlPoint(0), nullptr);
    // Without points there is nothing to interpolate, and a default control point comes back,
    // recognised by its user data of ones.
    const SplineControlPoint evaluated = empty.getPointAt(0.3f);
    EXPECT_EQ(evaluated.m_userData, D3DXVECTOR3(1, 1, 1));
    Spline single;
    fill(single, {{5, 6, 7}}, false);
    // With a single point each index leads to that same object, so pointers are compared, not
    // values.
    for (int32_t i : {-5, 0, 1, 99})
        EXPECT_EQ(single.getControlPoint(i), &single.getControlPoints()[0]);
    expectNear(single.getPointAt(0.7f).m_position, {5, 6, 7});
}

TEST(Spline, LoopExtensionsLengthAndDistances) {
    Spline s;
    fill(s, kLine, true);
    // A loop is extended by a full copy of its points on each side, in the same order, so the
    // point before the first is the last one and the point after the last is the first.
    ASSERT_EQ(s.getLeadingPoints().size(), 3u);
    ASSERT_EQ(s.getTrailingPoints().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.getLeadingPoints()[i].m_position, kLine[i]);
        EXPECT_EQ(s.getTrailingPoints()[i].m_position, kLine[i]);
    }
    // 1 + 1 for the listed segments and 2 for the way back from x 2 to x 0.
    EXPECT_FLOAT_EQ(s.getLength(), 4.0f);
    // The closing segment runs from point 2 back to point 0.
    expectNear(s.getPointAt(2.5f).m_position, {1, 0, 0});
}

TEST(Spline, DistanceAndParameterTables) {
    Spline open, loop;
    fill(open, kLine, false);
    fill(loop, kLine, true);
    struct Case {
        const char* name;
        const Spline* spline;
        // Both tables use these two fields; which one is the input and which the expected result
        // changes between toParam and toDistance.
        float distance;
        float param;
    };
    // An open spline clamps the distance to 0 and its length, a loop wraps it. Distance 3 lies 1
    // into the closing segment of length 2, hence 2.5; -1 wraps to 3 and gives the same. Whole
    // multiples of the length answer 3, the end, and not 0. For 4.0e6 + 1, a sum that float still
    // holds exactly, the wrap leaves 1.
    const Case toParam[] = {
        {"open start", &open, 0.0f, 0.0f},
        {"open inside", &open, 1.5f, 1.5f},
        {"open before the start", &open, -5.0f, 0.0f},
        {"open beyond the end", &open, 10.0f, 2.0f},
        {"loop on the closing segment", &loop, 3.0f, 2.5f},
        {"loop negative wraps", &loop, -1.0f, 2.5f},
        {"loop beyond wraps", &loop, 5.0f, 1.0f},
        {"loop whole length", &loop, 4.0f, 3.0f},
        {"loop twice the length", &loop, 8.0f, 3.0f},
        {"loop far out", &loop, 4.0e6f + 1.0f, 1.0f},
        {"loop far negative", &loop, -4.0e6f - 1.0f, 2.5f},
    };
    for (const Case& c : toParam)
        EXPECT_NEAR(c.spline->getParamAtDistance(c.distance), c.param, 1e-4f) << c.name;

    // Here the parameter goes in. An open spline holds parameter 5 at its length 2, but a negative
    // parameter is not held at 0 and gives a negative distance.
    const Case toDistance[] = {
        {"open inside", &open, 1.5f, 1.5f},     {"open start", &open, 0.0f, 0.0f},
        {"open end", &open, 2.0f, 2.0f},        {"open beyond", &open, 2.0f, 5.0f},
        {"loop inside", &loop, 1.5f, 1.5f},     {"loop closing segment", &loop, 4.0f, 2.5f},
        {"open negative", &open, -0.5f, -0.5f},
    };
    for (const Case& c : toDistance)
        EXPECT_NEAR(c.spline->getDistanceAtParam(c.param), c.distance, kEps) << c.name;

    // Degenerate curves answer without looping forever.
    Spline point;
    // Both points coincide, so the length is 0 and wrapping by adding or subtracting the length
    // would make no headway.
    fill(point, {{1, 1, 1}, {1, 1, 1}}, true);
    EXPECT_EQ(point.getLength(), 0.0f);
    EXPECT_EQ(point.getParamAtDistance(5.0f), 0.0f);
    EXPECT_EQ(point.getParamAtDistance(-5.0f), 0.0f);
    Spline empty;
    EXPECT_EQ(empty.getParamAtDistance(1.0f), 0.0f);
    EXPECT_EQ(empty.getDistanceAtParam(1.0f), 0.0f);
}

TEST(Spline, SmoothedDirections) {
    // Open: (0,0,0) -> (1,0,0) -> (1,0,1), trailing (1,0,2), (1,0,3); leading (-2,0,0), (-1,0,0).
    const std::vector<D3DXVECTOR3> corner = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    Spline raw, smooth;
    // The two splines differ only in smoothing. A raw direction is next point minus own point:
    // (1,0,0) for point 0 and (0,0,1) for point 1.
    fill(raw, corner, false, false);
    fill(smooth, corner, false, true);
    const auto& rp = raw.getControlPoints();
    expectNear(rp[0].m_direction, {1, 0, 0});
    expectNear(rp[1].m_direction, {0, 0, 1});
    expectNear(rp[2].m_direction, {0, 0, 1});
    expectNear(raw.getTrailingPoints()[1].m_direction, {0, 0, 1}); // own minus previous

    // The means are taken from raw directions, not from ones already smoothed: (1,0,0) of point 0
    // and (0,0,1) of point 2 give (0.5,0,0.5). That is about 0.71 long, so a smoothed direction
    // need not be a unit vector.
    const auto& sp = smooth.getControlPoints();
    expectNear(sp[1].m_direction, {0.5f, 0, 0.5f}); // mean of its neighbours' directions
    expectNear(sp[0].m_direction, {0.5f, 0, 0.5f}); // last leading and point 1
    expectNear(sp[2].m_direction, {0, 0, 1});       // own and first trailing
    expectNear(smooth.getLeadingPoints()[1].m_direction, {1, 0, 0});
    expectNear(smooth.getLeadingPoints()[0].m_direction, {1, 0, 0}); // unsmoothed
    expectNear(smooth.getTrailingPoints()[0].m_direction, {0, 0, 1});
    // Frames use the normalised direction; the direction itself stays.
    EXPECT_NEAR(sp[1].m_binormal.x, -std::sqrt(0.5f), kEps);
    // With the direction normalised, (0.707,0,0.707) x (0,1,0) = (-0.707,0,0.707).
    EXPECT_NEAR(sp[1].m_binormal.z, std::sqrt(0.5f), kEps);
    // A loop of two points smooths without reading past its points.
    Spline two;
    fill(two, {{0, 0, 0}, {2, 0, 0}}, true, true);
    // 2 out and 2 back. The raw directions of the two points are (2,0,0) and (-2,0,0).
    EXPECT_FLOAT_EQ(two.getLength(), 4.0f);
    // Its middle extension points take the mean of M[0] and M[2 mod 2].
    expectNear(two.getLeadingPoints()[1].m_direction, {2, 0, 0});
    expectNear(two.getTrailingPoints()[1].m_direction, {2, 0, 0});
}

TEST(Spline, VerticalDirectionGivesAZeroFrame) {
    Spline s;
    // Direction and up vector are parallel here, so their cross product is zero and no sideways
    // axis can be formed. The direction survives, the frame becomes zero.
    fill(s, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, false);
    for (const SplineControlPoint& p : s.getControlPoints()) {
        expectNear(p.m_direction, {0, 1, 0});
        expectNear(p.m_binormal, {0, 0, 0});
        expectNear(p.m_normal, {0, 0, 0});
    }
    // Coinciding points: a zero direction gives a zero frame, never NaN.
    Spline same;
    fill(same, {{1, 0, 0}, {1, 0, 0}}, false);
    EXPECT_EQ(same.getControlPoints()[0].m_binormal, D3DXVECTOR3(0, 0, 0));
}

TEST(Spline, SlotsSelectComponents) {
    // Slot 0 moves only the positions linearly, slot 1 holds the user data (NONE).
    Spline s;
    fill(s, kLine, false);
    for (size_t i = 0; i < 3; ++i) {
        SplineControlPoint& p = s.getControlPoints()[i];
        // Narrowing slot 0 to the position leaves the user data to slot 1. No slot covers
        // direction, normal or binormal, which still have to equal those of point 0 below.
        p.m_masks[0] = SplineControlPoint::POS;
        p.m_functions[1] = &Spline::interpolateNone;
        p.m_masks[1] = SplineControlPoint::USERDATA;
        p.m_userData = D3DXVECTOR3(float(i) * 10, 0, 0);
    }
    s.update();
    const SplineControlPoint a = s.getPointAt(0.5f);
    expectNear(a.m_position, {0.5f, 0, 0});
    // NONE holds the value of the segment's first point until the next point is reached: 0 at 0.5,
    // 10 at 1.5 and at 1.99, 20 at 2.0.
    EXPECT_EQ(a.m_userData.x, 0.0f);
    EXPECT_EQ(a.m_direction, s.getControlPoints()[0].m_direction);
    EXPECT_EQ(a.m_normal, s.getControlPoints()[0].m_normal);
    EXPECT_EQ(a.m_binormal, s.getControlPoints()[0].m_binormal);
    EXPECT_EQ(s.getPointAt(1.5f).m_userData.x, 10.0f);
    EXPECT_EQ(s.getPointAt(1.99f).m_userData.x, 10.0f);
    EXPECT_EQ(s.getPointAt(2.0f).m_userData.x, 20.0f);
    // A later slot overwrites an earlier one.
    for (SplineControlPoint& p : s.getControlPoints()) {
        p.m_functions[2] = &Spline::interpolateNone;
        p.m_masks[2] = SplineControlPoint::POS_X;
    }
    s.update();
    // Slot 0 gives 0.5, then slot 2 puts the x of point 0 over it.
    EXPECT_EQ(s.getPointAt(0.5f).m_position.x, 0.0f);
}

TEST(Spline, CatmullAndLookAheadInterpolators) {
    const std::vector<D3DXVECTOR3> bend = {{0, 0, 0}, {1, 0, 2}, {3, 0, 3}, {6, 0, 3}, {8, 0, 1}};
    Spline s;
    fill(s, bend, false);
    for (SplineControlPoint& p : s.getControlPoints()) {
        p.m_functions[0] = &Spline::interpolateCatmull;
        p.m_masks[0] = SplineControlPoint::POS;
    }
    s.update();
    D3DXVECTOR3 expected;
    // Parameter 1.3 is fraction 0.3 between points 1 and 2; points 0 and 3 are the outer
    // neighbours that shape the curve there.
    D3DXVec3CatmullRom(&expected, &bend[0], &bend[1], &bend[2], &bend[3], 0.3f);
    expectNear(s.getPointAt(1.3f).m_position, expected);
    expectNear(s.getPointAt(2.0f).m_position, bend[2]);
    // The first segment uses the leading extension point as its outer neighbour.
    D3DXVec3CatmullRom(&expected, &s.getLeadingPoints()[1].m_position, &bend[0], &bend[1], &bend[2], 0.5f);
    expectNear(s.getPointAt(0.5f).m_position, expected);

    // LINEAR+ takes its frame from a look-ahead point; the look-ahead is held to [-1, 1].
    struct Case {
        // How far from the evaluated parameter the second point is taken; negative values look
        // back.
        float param;
        D3DXVECTOR3 direction, binormal, normal;
    };
    // The direction is look-ahead point minus own point and is not normalised: 0.5 gives
    // (0.5,0,0), 5 is held to 1, and -0.25 looks back, which turns the binormal round. With 0 the
    // two points coincide, so direction and frame are zero.
    const Case cases[] = {
        {0.5f, {0.5f, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {5.0f, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {-0.25f, {-0.25f, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {0.0f, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Spline line;
        fill(line, kLine, false);
        for (SplineControlPoint& p : line.getControlPoints()) {
            // Slot 0 keeps its default full mask and supplies the position; slot 1 then writes
            // over direction and frame.
            p.m_functions[1] = &Spline::interpolateLinearAhead;
            p.m_masks[1] = SplineControlPoint::DIR | SplineControlPoint::NORM | SplineControlPoint::BINORM;
            p.m_params[1] = c.param;
        }
        line.update();
        const SplineControlPoint r = line.getPointAt(0.5f);
        expectNear(r.m_position, {0.5f, 0, 0});
        expectNear(r.m_direction, c.direction);
        expectNear(r.m_binormal, c.binormal);
        expectNear(r.m_normal, c.normal);
    }
}

TEST(Spline, UpdateSignalsOnlyWithTwoPoints) {
    Spline s;
    ChangeCounter counter;
    s.sigChanged.connect(&counter, &ChangeCounter::onChanged);
    // A single point makes no segment; update() runs but sends no signal.
    fill(s, {{1, 2, 3}}, false);
    EXPECT_EQ(counter.count, 0);
    fill(s, {{1, 2, 3}, {2, 2, 3}}, false);
    EXPECT_EQ(counter.count, 1);
}

TEST(Spline, FindNearestParamXZ) {
    Spline s;
    fill(s, kLine, false);
    float param = -1, dist = -1;
    // The samples lie 0.5 apart, yet 1.2 is expected: the nearest place is worked out on the
    // stretch between samples 1.0 and 1.5, not picked from the samples.
    ASSERT_TRUE(s.findNearestParamXZ(1.2f, 0.5f, param, dist, 0.5f));
    EXPECT_NEAR(param, 1.2f, kEps);
    EXPECT_NEAR(dist, 0.5f, kEps);
    // Height does not matter; before the start the first point is nearest.
    ASSERT_TRUE(s.findNearestParamXZ(-3.0f, 0.0f, param, dist, 0.25f));
    // The leading extension reaches x -2 and would be nearer, but the search starts at parameter
    // 0.
    EXPECT_NEAR(param, 0.0f, kEps);
    EXPECT_NEAR(dist, 3.0f, kEps);
    // The walk runs to parameter n, into the trailing extension.
    ASSERT_TRUE(s.findNearestParamXZ(2.9f, 0.0f, param, dist, 0.5f));
    // x 2.9 lies beyond the last point at x 2; with three points the walk goes up to parameter 3,
    // the first trailing point.
    EXPECT_NEAR(param, 2.9f, kEps);
    // A step beyond the point count samples nothing.
    ASSERT_TRUE(s.findNearestParamXZ(1.0f, 1.0f, param, dist, 4.0f));
    EXPECT_EQ(param, 0.0f);
    // The start value of the squared distance, 2 to the power of 31, is still in place because no
    // sample replaced it. Its root is handed out, and the result is true all the same.
    EXPECT_FLOAT_EQ(dist, std::sqrt(2147483648.0f));
    // A step that cannot advance samples nothing either, instead of hanging.
    ASSERT_TRUE(s.findNearestParamXZ(1.0f, 1.0f, param, dist, 0.0f));
    EXPECT_EQ(param, 0.0f);
    ASSERT_TRUE(s.findNearestParamXZ(1.0f, 1.0f, param, dist, -1.0f));
    // No points: false and the outputs untouched.
    Spline empty;
    // Marker values, so that any write to the outputs would show.
    param = 7, dist = 8;
    EXPECT_FALSE(empty.findNearestParamXZ(0, 0, param, dist, 0.1f));
    EXPECT_EQ(param, 7.0f);
    EXPECT_EQ(dist, 8.0f);
}

TEST(Spline, CopyAndAssignment) {
    Spline s;
    s.setName(L"Bahn");
    fill(s, kLine, true);
    ChangeCounter counter;
    s.sigChanged.connect(&counter, &ChangeCounter::onChanged);

    Spline* c = s.copy();
    EXPECT_EQ(c->getName(), L"Bahn");
    // A copy is an object of its own: same name and shape, but a new id and no listeners.
    EXPECT_NE(c->getId(), s.getId());
    EXPECT_TRUE(c->sigChanged.empty());
    EXPECT_TRUE(c->isLoop());
    EXPECT_EQ(c->getLength(), s.getLength());
    EXPECT_EQ(c->getTrailingPoints().size(), 3u);
    // The caller owns the reference that copy() returns and has to release it.
    c->release();

    Spline other;
    other.setName(L"Andere");
    const uint32_t id = other.getId();
    ChangeCounter otherCounter;
    other.sigChanged.connect(&otherCounter, &ChangeCounter::onChanged);
    // Assignment takes over the points, while the target keeps its name, its id and its listeners.
    other = s;
    EXPECT_EQ(other.getName(), L"Andere");
    EXPECT_EQ(other.getId(), id);
    EXPECT_EQ(other.getControlPoints().size(), 3u);
    other.update();
    // The update is heard only by the target's own listener; the listener of s was not carried
    // over.
    EXPECT_EQ(otherCounter.count, 1);
    EXPECT_EQ(counter.count, 0);
}

// ---- reading from data ----

TEST(SplineNode, PlainPointsInterpolateEverything) {
    const XMLNode node = parse(LR"(<SPLINE NAME="Gerade">
        <CONTROLPOINT><POSITION X="0" Y="0" Z="0"/><USERDATA X="0" Y="2" Z="4"/></CONTROLPOINT>
        <CONTROLPOINT><POSITION X="4" Y="0" Z="0"/><USERDATA X="8" Y="2"/></CONTROLPOINT>
        </SPLINE>)");
    Spline s(node);
    EXPECT_EQ(s.getName(), L"Gerade");
    EXPECT_TRUE(s.isReloadable());
    EXPECT_FALSE(s.isLoop());
    ASSERT_EQ(s.getControlPoints().size(), 2u);
    // At fraction 0.25, x is 0.25 * 8 = 2, y stays 2, and z is 4 + 0.25 * (1 - 4) = 3.25, because
    // the second point leaves out Z.
    const SplineControlPoint p = s.getPointAt(0.25f);
    expectNear(p.m_position, {1, 0, 0});
    expectNear(p.m_userData, {2, 2, 3.25f}); // z: 4 -> 1 (default kept)
    EXPECT_EQ(p.m_masks[0], 0x7FFFu);

    Spline unnamed(parse(L"<SPLINE/>"));
    // Without NAME the id, written as text, becomes the name.
    EXPECT_EQ(unnamed.getName(), std::to_wstring(unnamed.getId()));
    EXPECT_TRUE(unnamed.getControlPoints().empty());
}

TEST(SplineNode, SlotsFromDefaultAndPoint) {
    // INTERPOL_TYPE nodes fill the slots in their order, first in DEFAULT and then again in a
    // point. A point starts out with what DEFAULT set and changes only the slots for which it has
    // nodes of its own.
    const XMLNode node = parse(LR"(<SPLINE LOOP="1" AVERAGE="0">
        <DEFAULT>
            <INTERPOL_TYPE TYPE="CATMULL+" PARAM="0.25">"|POS|""|DIR|"</INTERPOL_TYPE>
            <INTERPOL_TYPE TYPE="NONE">"|USERDATA|"</INTERPOL_TYPE>
            <FLAG><SET>"|2|"</SET></FLAG>
        </DEFAULT>
        <CONTROLPOINT><INTERPOL_TYPE>"|POS_X|""|USERDATA_Z|"</INTERPOL_TYPE><POSITION X="1"/></CONTROLPOINT>
        <CONTROLPOINT><POSITION Z="1"/><FLAG><SET>"|4|"</SET></FLAG></CONTROLPOINT>
        </SPLINE>)");
    Spline s(node);
    EXPECT_TRUE(s.isLoop());
    EXPECT_FALSE(s.isSmoothingDirections());
    ASSERT_EQ(s.getControlPoints().size(), 2u);
    const SplineControlPoint& a = s.getControlPoints()[0];
    // The point's node replaces function, type and mask of slot 0; it has no PARAM, so 0.25
    // survives.
    EXPECT_EQ(a.m_functions[0], &Spline::interpolateLinear); // TYPE missing reads LINEAR
    EXPECT_EQ(a.m_types[0], uint32_t(SplineControlPoint::LINEAR));
    EXPECT_EQ(a.m_masks[0], SplineControlPoint::POS_X | SplineControlPoint::USERDATA_Z);
    EXPECT_EQ(a.m_params[0], 0.25f); // kept from DEFAULT
    EXPECT_EQ(a.m_functions[1], &Spline::interpolateNone);
    EXPECT_EQ(a.m_masks[1], SplineControlPoint::USERDATA);
    // Flag 2 is bit 2, so the value is 4. The second point has 16 and not 20, because its own FLAG
    // node starts from nothing.
    EXPECT_EQ(a.m_flags.getValue(), 4u);
    const SplineControlPoint& b = s.getControlPoints()[1];
    EXPECT_EQ(b.m_functions[0], &Spline::interpolateCatmullAhead);
    EXPECT_EQ(b.m_types[0], uint32_t(SplineControlPoint::CATMULL_PLUS));
    EXPECT_EQ(b.m_masks[0], SplineControlPoint::POS | SplineControlPoint::DIR);
    EXPECT_EQ(b.m_flags.getValue(), 16u); // a FLAG node replaces the flags
    expectNear(b.m_position, {0, 0, 1});
}

TEST(SplineNode, EmptySlotIsSkippedButDoesNotEndTheList) {
    // The first node gives slot 0 a function but an empty mask. If evaluation stopped there, the
    // position at 0.5 would stay at 0; slots 1 and 2 must still run.
    const XMLNode node = parse(LR"(<SPLINE>
        <DEFAULT>
            <INTERPOL_TYPE/>
            <INTERPOL_TYPE TYPE="LINEAR">"|POS|"</INTERPOL_TYPE>
            <INTERPOL_TYPE TYPE="catmull">"|USERDATA|"</INTERPOL_TYPE>
        </DEFAULT>
        <CONTROLPOINT><POSITION X="0"/></CONTROLPOINT>
        <CONTROLPOINT><POSITION X="2"/><USERDATA X="3"/></CONTROLPOINT>
        </SPLINE>)");
    Spline s(node);
    const SplineControlPoint& a = s.getControlPoints()[0];
    EXPECT_EQ(a.m_masks[0], 0u);
    EXPECT_NE(a.m_functions[0], nullptr);
    // An unknown keyword (lower case) keeps the linear function and the old code.
    EXPECT_EQ(a.m_functions[2], &Spline::interpolateLinear);
    EXPECT_EQ(a.m_types[2], 0u);
    const SplineControlPoint p = s.getPointAt(0.5f);
    expectNear(p.m_position, {1, 0, 0});
    // Halfway between the default 1 of point 0 and the 3 of point 1, supplied by slot 2.
    EXPECT_FLOAT_EQ(p.m_userData.x, 2.0f);
}

TEST(SplineNode, ExtraSlotsAreIgnoredWithALogLine) {
    std::wstring text = L"<SPLINE><CONTROLPOINT>";
    // Seventeen nodes are more than a point has slots. The surplus is dropped, while the slots
    // that exist are still filled.
    for (int i = 0; i < 17; ++i)
        text += L"<INTERPOL_TYPE TYPE=\"NONE\">\"|POS|\"</INTERPOL_TYPE>";
    text += L"</CONTROLPOINT></SPLINE>";
    // Must exist before the spline is built, because the line is logged while the node is read.
    LogCapture log;
    Spline s(parse(text));
    const SplineControlPoint& p = s.getControlPoints()[0];
    EXPECT_EQ(p.m_functions[14], &Spline::interpolateNone);
    EXPECT_TRUE(log.contains(L"INTERPOL_TYPE"));
}

TEST(SplineNode, ParamGroupTouchesOnlyListedPoints) {
    // The list contains a double space, an index beyond the last point and a negative one. Only 0
    // names a point; -1 does not count from the end, as point 2 stays unchanged.
    const XMLNode node = parse(LR"(<SPLINE>
        <CONTROLPOINT><POSITION X="0"/></CONTROLPOINT>
        <CONTROLPOINT><POSITION X="1"/></CONTROLPOINT>
        <CONTROLPOINT><POSITION X="2"/></CONTROLPOINT>
        <PARAM_GROUP CONTROL_POINTS="0  5 -1"><USERDATA X="9"/><POSITION Y="4"/></PARAM_GROUP>
        </SPLINE>)");
    Spline s(node);
    const auto& pts = s.getControlPoints();
    EXPECT_EQ(pts[0].m_userData.x, 9.0f);
    // The group's POSITION gives only Y, so X and Z keep the values the point already had.
    EXPECT_EQ(pts[0].m_position, D3DXVECTOR3(0, 4, 0));
    EXPECT_EQ(pts[1].m_userData.x, 1.0f);
    EXPECT_EQ(pts[2].m_userData.x, 1.0f);
    EXPECT_EQ(pts[2].m_position.y, 0.0f);
}

namespace {
// Builds a SPLINE whose AVERAGE node holds a loop of four points (x 0 to 3, y 0) and an open
// spline of six (x 0 to 5, y 2). The control point after it belongs to the outer node and is not
// added to a complete average.
std::wstring averageNode(const std::wstring& numpts, const std::wstring& extra = L"") {
    std::wstring attributes = numpts;
    if (!extra.empty())
        attributes += (attributes.empty() ? L"" : L" ") + extra;
    // The opening tag with its NAME is 21 characters long, and AverageValues cuts it off by that
    // number, so a change to the tag needs a change there.
    std::wstring text =
        L"<SPLINE NAME=\"Mitte\"><AVERAGE" + (attributes.empty() ? L"" : L" " + attributes) + L">";
    text += L"<SPLINE1 LOOP=\"1\">";
    for (int i = 0; i < 4; ++i)
        text += L"<CONTROLPOINT><POSITION X=\"" + std::to_wstring(i) + L"\" Y=\"0\"/></CONTROLPOINT>";
    text += L"</SPLINE1><SPLINE2>";
    for (int i = 0; i < 6; ++i)
        text += L"<CONTROLPOINT><POSITION X=\"" + std::to_wstring(i) + L"\" Y=\"2\"/></CONTROLPOINT>";
    text += L"</SPLINE2></AVERAGE><CONTROLPOINT/></SPLINE>";
    return text;
}
} // namespace

TEST(SplineNode, AverageCounts) {
    struct Case {
        const wchar_t* numpts;
        size_t points;
    };
    // With sources of four and six points, 1 gives six and -1 gives four. After a leading 0 the
    // second number is the count itself, so "0 10" gives 10. The value 5, a missing attribute and
    // a negative count yield no points.
    const Case cases[] = {
        {L"NUMPTS=\"1\"", 6},
        {L"NUMPTS=\"-1\"", 4},
        {L"NUMPTS=\"0 10\"", 10},
        {L"NUMPTS=\"5\"", 0},
        {L"", 0},
        {L"NUMPTS=\"0 -3\"", 0},
    };
    for (const Case& c : cases) {
        Spline s(parse(averageNode(c.numpts)));
        EXPECT_EQ(s.getControlPoints().size(), c.points) << std::wstring(c.numpts).size();
        EXPECT_TRUE(s.isLoop()); // flags from the first source
    }
    LogCapture log;
    Spline huge(parse(averageNode(L"NUMPTS=\"0 2000000000\"")));
    // The count is held at 65536, so a number in the data cannot demand billions of points.
    EXPECT_EQ(huge.getControlPoints().size(), 65536u);
    EXPECT_TRUE(log.contains(L"AVERAGE"));
}

TEST(SplineNode, AverageValues) {
    // Loop source of 4 points (0..3, y 0) and open source of 6 (0..5, y 2), 4 points.
    Spline s(parse(averageNode(L"NUMPTS=\"-1\"", L"SAVE_DIST=\"1\" DIST_SCALE=\"2\"")));
    ASSERT_EQ(s.getControlPoints().size(), 4u);
    // Point i: first source at 4 i / 4 = i, second at 6 i / 4.
    const float xs[] = {0.0f, (1.0f + 1.5f) / 2, (2.0f + 3.0f) / 2, (3.0f + 4.5f) / 2};
    for (size_t i = 0; i < 4; ++i) {
        const SplineControlPoint& p = s.getControlPoints()[i];
        EXPECT_NEAR(p.m_position.x, xs[i], kEps) << i;
        EXPECT_NEAR(p.m_position.y, 1.0f, kEps) << i;
        // SAVE_DIST stores half the distance between the two samples, times DIST_SCALE, in the
        // user data's x. At point 3, dx is 1.5 and the samples are sqrt(2.25 + 4) = 2.5 apart, so
        // 2.5 * 0.5 * 2 = 2.5 is expected.
        const float dx = float(i) * 1.5f - float(i);
        EXPECT_NEAR(p.m_userData.x, std::sqrt(dx * dx + 4.0f) * 0.5f * 2.0f, 1e-4f) << i;
        EXPECT_NEAR(p.m_userData.y, 1.0f, kEps);
    }
    // From the second source: its flags (open).
    Spline second(parse(averageNode(L"NUMPTS=\"1\"", L"TAKE_FIRST_AS_DEFAULT=\"0\"")));
    EXPECT_FALSE(second.isLoop());
    // An attribute of the node does not override a complete average.
    Spline kept(parse(L"<SPLINE LOOP=\"0\">" + averageNode(L"NUMPTS=\"1\"").substr(21)));
    // The node says LOOP 0, but the first source is a loop and its switch stays in force.
    EXPECT_TRUE(kept.isLoop());
}

TEST(SplineNode, AverageWithOneSourceReadsThePoints) {
    // AVERAGE has two roles here: the attribute of SPLINE controls the smoothing of directions,
    // the child node asks for an average. With only SPLINE1 present no average is made, and the
    // node's own control points are read.
    const XMLNode node = parse(LR"(<SPLINE AVERAGE="0">
        <AVERAGE NUMPTS="1"><SPLINE1 LOOP="1"><CONTROLPOINT/><CONTROLPOINT/><CONTROLPOINT/></SPLINE1></AVERAGE>
        <CONTROLPOINT><POSITION X="5"/></CONTROLPOINT>
        <CONTROLPOINT><POSITION X="6"/></CONTROLPOINT>
        </SPLINE>)");
    Spline s(node);
    ASSERT_EQ(s.getControlPoints().size(), 2u);
    EXPECT_EQ(s.getControlPoints()[0].m_position.x, 5.0f);
    EXPECT_TRUE(s.isLoop());                 // default from the source
    EXPECT_FALSE(s.isSmoothingDirections()); // the node's own attribute
}

TEST(SplineNode, AseImport) {
    filetest::ScratchFolder dir("spline_ase");
    // The knot lines of the two shapes differ in form: tabs and carriage returns in Eins, spaces
    // and bare line feeds in Zwei. Eins has knots 0 and 2 only, because its vertex 1 is an
    // interpolation vertex.
    dir.write("shapes.ase", "*3DSMAX_ASCIIEXPORT\t200\r\n"
                            "*SHAPEOBJECT {\r\n"
                            "\t*NODE_NAME \"Eins\"\r\n"
                            "\t\t*SHAPE_VERTEX_KNOT\t0\t1.0\t2.0\t3.0\r\n"
                            "\t\t*SHAPE_VERTEX_INTERP\t1\t4.0\t5.0\t6.0\r\n"
                            "\t\t*SHAPE_VERTEX_KNOT\t2\t7.0\t8.0\t9.0\r\n"
                            "}\r\n"
                            "*SHAPEOBJECT {\r\n"
                            "\t*NODE_NAME \"Zwei\"\r\n"
                            "\t\t*SHAPE_VERTEX_KNOT 0 10 20 30\n"
                            "\t\t*SHAPE_VERTEX_KNOT 1 11 21 3\n"
                            "}");
    const std::wstring file = dir.name(L"shapes.ase");
    struct Case {
        const char* name;
        std::wstring attributes;
        std::wstring points;
        std::vector<D3DXVECTOR3> expected;
    };
    // Each vertex (x, y, z) becomes (x, z, y): with factor 2, (1, 2, 3) gives (2, 6, 4). Factor
    // and offset are written in the file's axis order: offset "1 2" turns (10, 20, 30) into (11,
    // 30, 22), the missing third number counting as 0, and factor "1 1 0" flattens the resulting
    // y.
    const Case cases[] = {
        {"knots of the whole file, scaled",
         L"ASE_FAKTOR=\"2 2 2\"",
         L"",
         {{2, 6, 4}, {14, 18, 16}, {20, 60, 40}, {22, 6, 42}}},
        {"interpolation vertices too",
         L"LOAD_INTERP_TOO=\"1\" USE_SHAPE=\"Eins\"",
         L"",
         {{1, 3, 2}, {4, 6, 5}, {7, 9, 8}}},
        {"second shape with line feeds only, offset",
         L"USE_SHAPE=\"Zwei\" ASE_DISPLACE=\"1 2\"",
         L"",
         {{11, 30, 22}, {12, 3, 23}}},
        {"unknown shape searches everything",
         L"USE_SHAPE=\"Drei\" ASE_FAKTOR=\"1 1 0\"",
         L"",
         {{1, 0, 2}, {7, 0, 8}, {10, 0, 20}, {11, 0, 21}}},
        {"existing points are moved by index",
         L"USE_SHAPE=\"Eins\"",
         L"<CONTROLPOINT><USERDATA X=\"5\"/></CONTROLPOINT><CONTROLPOINT/>",
         {{1, 3, 2}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring text =
            L"<SPLINE CREATE_FROM_ASE=\"" + file + L"\" " + c.attributes + L">" + c.points + L"</SPLINE>";
        Spline s(parse(text));
        // Fatal on purpose, because the loop below indexes the control points by the expected
        // size.
        ASSERT_EQ(s.getControlPoints().size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            expectNear(s.getControlPoints()[i].m_position, c.expected[i]);
    }
    // Index 2 names no existing point: the second knot of "Eins" is dropped, the first moves point 0.
    Spline moved(parse(L"<SPLINE CREATE_FROM_ASE=\"" + file +
                       L"\" USE_SHAPE=\"Eins\"><CONTROLPOINT><USERDATA X=\"5\"/></CONTROLPOINT></SPLINE>"));
    ASSERT_EQ(moved.getControlPoints().size(), 1u);
    EXPECT_EQ(moved.getControlPoints()[0].m_userData.x, 5.0f);
    // A missing file is skipped quietly.
    Spline missing(parse(L"<SPLINE CREATE_FROM_ASE=\"nowhere.ase\"><CONTROLPOINT/></SPLINE>"));
    EXPECT_EQ(missing.getControlPoints().size(), 1u);
}

TEST(SplineNode, ReloadRebuildsFromTheStoredNode) {
    Spline s(parse(
        L"<SPLINE NAME=\"Flug\"><CONTROLPOINT/><CONTROLPOINT><POSITION X=\"3\"/></CONTROLPOINT></SPLINE>"));
    const uint32_t id = s.getId();
    ChangeCounter counter;
    s.sigChanged.connect(&counter, &ChangeCounter::onChanged);
    // Changes made in code after loading: a third point and the loop switch. reload() has to
    // discard both.
    s.getControlPoints().push_back(pointAt(9, 9, 9));
    s.setLoop(true);
    s.update();
    // Drops the signal sent by update() above, so that the count covers reload() alone.
    counter.count = 0;
    s.reload();
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(s.getName(), L"Flug");
    EXPECT_EQ(s.getId(), id);
    ASSERT_EQ(s.getControlPoints().size(), 2u);
    EXPECT_FALSE(s.isLoop());
    EXPECT_FLOAT_EQ(s.getLength(), 3.0f);

    Spline built;
    fill(built, kLine, false);
    ChangeCounter builtCounter;
    built.sigChanged.connect(&builtCounter, &ChangeCounter::onChanged);
    // This spline was not built from a node, so reload() has nothing to read: the points stay and
    // no signal goes out.
    built.reload();
    EXPECT_EQ(builtCounter.count, 0);
    EXPECT_EQ(built.getControlPoints().size(), 3u);
}

TEST(SplineManager, FindReloadAndComplete) {
    SplineManager manager;
    Spline* a = new Spline(parse(L"<SPLINE NAME=\"Bogen\"><CONTROLPOINT/><CONTROLPOINT/></SPLINE>"));
    Spline* b = new Spline(parse(L"<SPLINE NAME=\"Bahn\"><CONTROLPOINT/></SPLINE>"));
    Spline* c = new Spline(parse(L"<SPLINE NAME=\"bogen\"/>"));
    for (Spline* s : {a, b, c}) {
        manager.addSpline(s);
        // Releases the reference from new; the manager's own reference keeps the spline alive for
        // the checks below.
        s->release();
    }
    EXPECT_EQ(manager.findSpline(L"Bogen"), a);
    // Names are compared with case, so Bogen and bogen are two splines and BOGEN is none.
    EXPECT_EQ(manager.findSpline(L"bogen"), c);
    EXPECT_EQ(manager.findSpline(L"BOGEN"), nullptr);

    auto run = [](const std::wstring& text) {
        TypedConsoleCommand line(text);
        // A marker that stays when nothing writes a reply, as happens below for a name that is not
        // found.
        line.m_reply = L"unchanged";
        // The manager is not passed in; the command reaches it only through the shared bus.
        ConsoleCommandBus::getInstance().execute(line);
        return line.m_reply;
    };
    // Emptied so that the reload has two points to bring back.
    a->getControlPoints().clear();
    a->update();
    // The command word may be typed in any case; the spline name after it has to match exactly.
    EXPECT_EQ(run(L"spl_reload Bogen"), L"Spline reloaded!");
    EXPECT_EQ(a->getControlPoints().size(), 2u);
    EXPECT_EQ(run(L"SPL_reload Nirgends"), L"unchanged");
    EXPECT_EQ(run(L"SPL_reload"), L"SPL_reload Name; l\u00e4dt das Objekt erneut");

    auto complete = [](const std::wstring& text) {
        std::vector<std::wstring> candidates;
        ConsoleCommandBus::getInstance().complete(TypedConsoleCommand(text), candidates);
        return candidates;
    };
    // Candidates are whole command lines, in the order in which the splines were added. The
    // capital B leaves out bogen.
    EXPECT_EQ(complete(L"SPL_reload B"),
              (std::vector<std::wstring>{L"SPL_reload Bogen", L"SPL_reload Bahn"}));
    EXPECT_EQ(complete(L"SPL_reload Bo"), (std::vector<std::wstring>{L"SPL_reload Bogen"}));
    // With no name begun, all three splines are offered.
    EXPECT_EQ(complete(L"SPL_reload").size(), 3u);
}

TEST(SplineNode, ShippedExamples) {
    // The example definitions name their ASE file relative to the program's folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(OSTREL_SOURCE_DIR);
    XMLNode root;
    ASSERT_TRUE(root.load(L"data\\Splines\\beispiel.spl"));
    std::vector<Spline*> splines;
    for (const XMLNode* child : root.getChildren())
        splines.push_back(new Spline(*child));
    // The ASE file is read while the splines are built, so the previous folder can return before
    // the checks.
    std::filesystem::current_path(previous);
    ASSERT_EQ(splines.size(), 4u);

    // The indices rely on the order of the definitions in the file, so reordering them there
    // breaks these checks.
    const Spline& arc = *splines[0];
    EXPECT_EQ(arc.getName(), L"Beispiel_Bogen");
    ASSERT_EQ(arc.getControlPoints().size(), 5u);
    EXPECT_EQ(arc.getControlPoints()[0].m_functions[0], &Spline::interpolateCatmull);
    EXPECT_EQ(arc.getControlPoints()[0].m_userData, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(arc.getControlPoints()[2].m_userData, D3DXVECTOR3(0.5f, 1, 1));
    expectNear(arc.getPointAt(2.0f).m_position, {200, 100, 0});
    EXPECT_NEAR(arc.getPointAt(3.5f).m_userData.x, 0.75f, kEps);

    const Spline& square = *splines[1];
    EXPECT_TRUE(square.isLoop());
    EXPECT_FLOAT_EQ(square.getLength(), 400.0f);
    // Three full sides of 100 and half of the fourth, which is the closing segment.
    EXPECT_FLOAT_EQ(square.getParamAtDistance(350.0f), 3.5f);

    const Spline& middle = *splines[2];
    ASSERT_EQ(middle.getControlPoints().size(), 2u);
    expectNear(middle.getControlPoints()[1].m_position, {50, 200, 0});
    EXPECT_FLOAT_EQ(middle.getControlPoints()[0].m_userData.x, 50.0f);

    const Spline& ase = *splines[3];
    ASSERT_EQ(ase.getControlPoints().size(), 4u);
    // Height comes from the file's third number, so the knots lie flat at y 0 here.
    expectNear(ase.getControlPoints()[0].m_position, {250, 0, 150});
    expectNear(ase.getControlPoints()[3].m_position, {200, 0, 100});
    for (Spline* s : splines)
        s->release();
}
