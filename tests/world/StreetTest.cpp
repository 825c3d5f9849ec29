// Streets: the profile and centre line read from their entry, golden tables
// of a street build (samples, headings, lengths, vertex and index layout,
// chunks, texture coordinates), broken counts (no division by zero, no
// endless loop), the street on a flat terrain and on a slope (the terrain
// pulled first, the street laid on it after), the calls of a draw per piece
// as a recording target sees them, and the device's resets.

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/TextureManager.h"
#include "render3d/camera/LookAtCamera.h"
#include "tests/support/EngineStart.h"
#include "tests/support/XmlText.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/OstrelObjekt/StreetObjekt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

// Lets a unique_ptr hold a street whose lifetime ends through release() rather than delete, so a
// test that stops early at a failed ASSERT still gives it back.
struct StreetReleaser {
    void operator()(StreetObjekt* o) const { o->release(); }
};
using HeldStreet = std::unique_ptr<StreetObjekt, StreetReleaser>;

// A street from the inner text of its "STREET_DATA", run through the given stages.
HeldStreet makeStreet(const std::wstring& data, int stages = 2, ObjektManager* manager = nullptr) {
    // The STREET_DATA tag is left open here, so data has to bring its attributes and then the
    // closing bracket itself. A bare ">" gives an entry with neither attributes nor children.
    XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"Strasse\" TYPE=\"STREET\"><STREET_DATA " + data +
                                      L"</STREET_DATA></OBJEKT>");
    HeldStreet s(new StreetObjekt(node, manager));
    // Stages run upwards from 0. With none, a test sees just what the constructor read; with one,
    // the arrays are built but no buffers; the default of two completes the street.
    for (int i = 0; i < stages; ++i)
        s->create(i);
    return s;
}

// Two profile points three units either side of the centre line.
const wchar_t* const kTwoPoints =
    L"<STREET_PROFIL><SEGMENT X=\"-3\"/><SEGMENT X=\"3\"/></STREET_PROFIL>";

// Closes the tag that makeStreet leaves open, so attributes may be empty. The two profile points
// give two pieces, each 6 wide: one from x -3 to 3 and the closing one back from 3 to -3.
std::wstring straight(const std::wstring& attributes, const std::wstring& points) {
    return attributes + L">" + kTwoPoints + L"<STREET_SPLINE>" + points + L"</STREET_SPLINE>";
}

class Street : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use the device
    // interface without checking it again.
    void SetUp() override { ASSERT_NE(testsupport::startDeviceInterface(), nullptr); }
};

constexpr float kHalfPi = 1.5707963f;

} // namespace

// No creation stage runs here, so everything checked comes from the constructor's reading of the
// entry. Five children are given out of order, two of them with an explicit place.
TEST_F(Street, ProfileOrderAndKeysOfAPiece) {
    HeldStreet s = makeStreet(
        L"ANZ_SEGMENTE=\"4\" DRAW_LAST_SEGMENT=\"0\"><STREET_PROFIL>"
        L"<SEGMENT X=\"-2\" COLOR=\"80FF0000\" UV_TILING=\"3\" U_TILING=\"2\" PARALLAX_SAMPLES=\"8\"/>"
        L"<SEGMENT X=\"2\" SHADOW_RECEIVE=\"0.25\" PARALLAX_AMOUNT=\"0.5 0.25\" SMOOTH_SEG=\"0\"/>"
        L"<SEGMENT X=\"0\" Y=\"0.5\" SYMETRIC=\"0\" V_TILING=\"0.5\"/>"
        L"<SEGMENT X=\"9\" SEGMENT=\"0\"/>"
        L"<SEGMENT X=\"8\" SEGMENT=\"7\" SMOOTH_SEG=\"1\"/></STREET_PROFIL>",
        0);
    EXPECT_EQ(s->getChunkCount(), 4);
    EXPECT_FALSE(s->getDrawLastSegment());
    const std::vector<StreetSegment>& p = s->getProfile();
    ASSERT_EQ(p.size(), 5u);
    // Indexed pieces go to their place; the others by x.
    const float xs[5] = {9, -2, 0, 2, 8};
    // In sorted order: x 9 is the fourth child and smooth by default, -2 is the first child and so
    // not smooth, 0 is smooth by default, 2 says SMOOTH_SEG 0, and 8 is the last child but asks
    // for 1. What counts is the place among the children, not the place after sorting.
    const bool smooth[5] = {true, false, true, false, true};
    for (size_t i = 0; i < 5; ++i) {
        // SEGMENT 0 puts x 9 in front although its x is the largest. SEGMENT 7 lies past the five
        // pieces and ends up in the last place, with no gap left before it.
        EXPECT_EQ(p[i].x, xs[i]) << i;
        EXPECT_EQ(p[i].smooth, smooth[i]) << i << ": the first and last child are not smooth unless they say so";
    }
    EXPECT_NEAR(p[1].color.r, 1.0f, 1e-6f);
    // The colour text is alpha, red, green, blue in hex, so the leading 80 is an alpha of 128 out
    // of 255.
    EXPECT_NEAR(p[1].color.a, 128.0f / 255.0f, 1e-6f);
    // The piece gives both UV_TILING 3 and U_TILING 2: the joint key wins and sets both
    // directions.
    EXPECT_EQ(p[1].uTiling, 3.0f);
    EXPECT_EQ(p[1].vTiling, 3.0f);
    // A single number in PARALLAX_SAMPLES replaces the first count; the second keeps its default
    // of 50.
    EXPECT_EQ(p[1].parallaxSamples[0], 8);
    EXPECT_EQ(p[1].parallaxSamples[1], 50);
    EXPECT_EQ(p[1].shadow, 0.0f) << "no SHADOW_RECEIVE: the default 0";
    // The stored value is the complement of the key: SHADOW_RECEIVE 0.25 is kept as 1 - 0.25 =
    // 0.75.
    EXPECT_FLOAT_EQ(p[3].shadow, 0.75f);
    EXPECT_EQ(p[3].parallaxAmount[0], 0.5f);
    EXPECT_EQ(p[3].parallaxAmount[1], 0.25f);
    EXPECT_FALSE(p[2].symmetric);
    EXPECT_EQ(p[2].y, 0.5f);
    EXPECT_EQ(p[2].texture, nullptr) << "no texture named";
    // A street cannot be cloned, so callers have to expect a null pointer here.
    EXPECT_EQ(s->clone(), nullptr);
    EXPECT_EQ(s->getCreationStageCount(), 2);
}

// Stage 0 alone is enough for control points and samples. The file's points sit one place further
// on in m_controlPoints, since an added end point takes index 0: the file's point 0 is cp[1] and
// its point 2 is cp[3].
TEST_F(Street, ControlPointsDefaultsGroupsFlagsAndEnds) {
    HeldStreet s = makeStreet(
        L"><STREET_PROFIL><SEGMENT X=\"-1\"/><SEGMENT X=\"1\"/></STREET_PROFIL>"
        L"<STREET_SPLINE DIST_INTERPOL=\"2\"><DEFAULT INTERPOL_DISTANCE=\"4\" SCALE=\"3\"> \"|CATMULL|\" </DEFAULT>"
        L"<CONTROLLPOINT X=\"0\" Z=\"0\"> \"|TERRAIN|\" \"|NO_TERRAIN_PLACING|\" </CONTROLLPOINT>"
        L"<CONTROLLPOINT X=\"0\" Z=\"10\" INTERPOL_DISTANCE=\"0\"> \"|CHANGE|\" \"|DONT_CHANGE|\" \"|UNKNOWN|\" </CONTROLLPOINT>"
        L"<CONTROLLPOINT X=\"0\" Z=\"20\" IS_PARAM=\"1\"/>"
        L"<PARAM_GROUP CONTROL_POINTS=\"0 2 9 -1\" SCALE=\"5\"/></STREET_SPLINE>",
        1);
    const std::vector<StreetControlPoint>& cp = s->getSpline().m_controlPoints;
    ASSERT_EQ(cp.size(), 5u) << "three points and one added at each end";
    // The step of 2 comes from DIST_INTERPOL on the spline; the 4 in DEFAULT is ignored, while
    // SCALE and the flags in DEFAULT do reach the points.
    EXPECT_EQ(cp[1].interpolDistance, 2.0f) << "DEFAULT cannot set the step";
    // Flags apply in the order they are written, on top of the defaults: CATMULL sets both the XZ
    // and the Y bit, TERRAIN brings creation and placing, and NO_TERRAIN_PLACING then takes
    // placing away again.
    EXPECT_EQ(cp[1].flags, uint32_t(StreetControlPoint::CATMULL_XZ | StreetControlPoint::CATMULL_Y |
                                    StreetControlPoint::TERRAIN_CREATION));
    // DONT_CHANGE cancels the CHANGE before it and the unknown word has no effect, so just the
    // default flags are left.
    EXPECT_EQ(cp[2].flags, uint32_t(StreetControlPoint::CATMULL_XZ | StreetControlPoint::CATMULL_Y));
    // The group lists the file's indices 0, 2, 9 and -1. The first two get scale 5; 9 and -1 match
    // no point and are skipped, and the point in between keeps the default 3.
    EXPECT_EQ(cp[1].scale, 5.0f);
    EXPECT_EQ(cp[2].scale, 3.0f);
    EXPECT_EQ(cp[3].scale, 5.0f);
    // A parametric point without a terrain keeps x and z it had: 0.
    EXPECT_EQ(cp[3].position, D3DXVECTOR3(0, 0, 0));
    // For a parametric point the Z attribute lands in param[1] and not in the position, which is
    // why the end point computed below still sees the origin.
    EXPECT_EQ(cp[3].param[1], 20.0f);
    EXPECT_EQ(cp[0].position, D3DXVECTOR3(0, 0, -10)) << "2 P0 - P1";
    EXPECT_EQ(cp[4].position, D3DXVECTOR3(0, 0, -10)) << "2 P2 - P1, P2 still at the origin";
    // The distance of 10 to the next point at a step of 2 gives 5 steps. They are the only samples
    // of this street, because the following point has a step of 0 and contributes none.
    EXPECT_EQ(cp[1].steps, 5);
    EXPECT_EQ(cp[2].steps, -1) << "a step of 0: no samples";
    EXPECT_EQ(s->getSpline().m_samples.size(), 5u);
}

// The golden build: a straight open street from (0, 0, 0) to (0, 0, 10).
TEST_F(Street, GoldenTableOfAStraightStreet) {
    HeldStreet s = makeStreet(straight(L"ANZ_SEGMENTE=\"4\"",
                                       L"<CONTROLLPOINT X=\"0\" Z=\"0\"/><CONTROLLPOINT X=\"0\" Z=\"10\"/>"));
    const StreetSpline& spline = s->getSpline();
    // Ten units at the default step of 1 give rows at z 0 to 9. The end point at z 10 gets no row
    // of its own on an open street.
    ASSERT_EQ(spline.m_samples.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(spline.m_samples[i].position, D3DXVECTOR3(0, 0, float(i))) << i;
        EXPECT_EQ(spline.m_samples[i].heading, 0.0f) << i;
        EXPECT_FLOAT_EQ(spline.m_samples[i].length, float(i)) << i;
    }
    // Ten rows of two pieces with two vertices each make 40. Pieces do not share vertices, so the
    // two faces meeting at a profile point can keep separate normals and texture coordinates.
    ASSERT_EQ(s->getVertexCount(), 40u);
    ASSERT_EQ(s->getIndexCount(), 40u);
    const StreetVertex* v = s->getVertices();
    // Row, piece -> left and right vertex, u of both and v.
    struct Row {
        uint32_t row, piece;
        D3DXVECTOR3 left, right;
        float uLeft, uRight, v;
    };
    // The last entry traced: row 9, piece 1 starts at vertex 2 * (9 * 2 + 1) = 38, its length is 9
    // and its width 6, so v is 9 / 6 = 1.5. The closing piece has left and right swapped because
    // it runs from the last profile point back to the first.
    const Row rows[] = {
        {0, 0, {-3, 0, 0}, {3, 0, 0}, 0, 1, 0},
        {0, 1, {3, 0, 0}, {-3, 0, 0}, 0, 1, 0},
        {3, 0, {-3, 0, 3}, {3, 0, 3}, 0, 1, 0.5f},
        {9, 1, {3, 0, 9}, {-3, 0, 9}, 0, 1, 1.5f},
    };
    for (const Row& r : rows) {
        const StreetVertex& l = v[2 * (r.row * 2 + r.piece)];
        const StreetVertex& rv = v[2 * (r.row * 2 + r.piece) + 1];
        EXPECT_EQ(l.position, r.left) << r.row << "/" << r.piece;
        EXPECT_EQ(rv.position, r.right) << r.row << "/" << r.piece;
        EXPECT_EQ(l.u, r.uLeft);
        EXPECT_EQ(rv.u, r.uRight);
        EXPECT_FLOAT_EQ(l.v, r.v) << "v = length / width (6) x uTiling";
        EXPECT_FLOAT_EQ(rv.v, r.v);
    }
    // Piece 0 faces up, the closing piece (running back underneath) down.
    EXPECT_NEAR(v[0].normal.y, 1.0f, 1e-5f);
    // Vertex 2 is the left end of the closing piece. It lies at the same spot as vertex 1 of piece
    // 0 and differs from it in the normal.
    EXPECT_NEAR(v[2].normal.y, -1.0f, 1e-5f);
    EXPECT_NEAR(v[0].tangent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v[0].binormal.z, 1.0f, 1e-5f);
    // Each piece one strip of (right, left) pairs.
    const uint32_t* idx = s->getIndices();
    // One row holds four vertices, so the pairs of piece 0 move on by four from row to row: 1 0,
    // then 5 4, then 9 8.
    const uint32_t firstIndices[6] = {1, 0, 5, 4, 9, 8};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(idx[k], firstIndices[k]) << k;
    // A strip takes two indices for each of the ten rows, so the strip of piece 1 starts at index
    // 20 and ends at 39, on vertex 38.
    EXPECT_EQ(idx[20], 3u);
    EXPECT_EQ(idx[21], 2u);
    EXPECT_EQ(idx[39], 38u);
    // Ten rows, four chunks asked: two rows a chunk, the quads up to row 9.
    const std::vector<StreetChunk>& chunks = s->getChunks();
    // A chunk counts quads by their first row, and ten rows have the quads 0 to 8. Two rows a
    // chunk therefore leave a fifth chunk with the single quad 8, one more than the four asked
    // for.
    const int expected[][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 8}};
    ASSERT_EQ(chunks.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(chunks[i].first, expected[i][0]) << i;
        EXPECT_EQ(chunks[i].last, expected[i][1]) << i;
    }
    // A box reaches to the row after the chunk's last quad: quads 6 and 7 cover z 6 to 8.
    // Neighbouring boxes thus touch and leave no gap between them.
    EXPECT_EQ(chunks[3].box.m_min, D3DXVECTOR3(-3, 0, 6));
    EXPECT_EQ(chunks[3].box.m_max, D3DXVECTOR3(3, 0, 8));
    EXPECT_EQ(chunks[4].box.m_min, D3DXVECTOR3(-3, 0, 8));
    EXPECT_EQ(chunks[4].box.m_max, D3DXVECTOR3(3, 0, 9));
    EXPECT_EQ(s->getBoundingBox().m_min, D3DXVECTOR3(-3, 0, 0));
    EXPECT_EQ(s->getBoundingBox().m_max, D3DXVECTOR3(3, 0, 9));
}

TEST_F(Street, HeadingsLoopsAndTextureCoordinates) {
    // Along +X: heading pi/2, profile x towards -Z.
    HeldStreet east = makeStreet(straight(L"", L"<CONTROLLPOINT X=\"0\" Z=\"0\"/><CONTROLLPOINT X=\"4\" Z=\"0\"/>"));
    ASSERT_EQ(east->getSpline().m_samples.size(), 4u);
    // A heading of 0 points along +Z and grows towards +X.
    EXPECT_NEAR(east->getSpline().m_samples[1].heading, kHalfPi, 1e-6f);
    const D3DXVECTOR3 left = east->getVertices()[0].position;
    EXPECT_NEAR(left.x, 0.0f, 1e-5f);
    EXPECT_NEAR(left.z, 3.0f, 1e-5f);
    // A closed square of side 4: sixteen samples and the first repeated.
    HeldStreet square = makeStreet(straight(
        L"", L"<CONTROLLPOINT X=\"0\" Z=\"0\"/><CONTROLLPOINT X=\"4\" Z=\"0\"/><CONTROLLPOINT X=\"4\" Z=\"4\"/>"
             L"<CONTROLLPOINT X=\"0\" Z=\"4\"/> \"|LOOP|\" "));
    const StreetSpline& loop = square->getSpline();
    // A loop adds three control points to its four, where an open street adds one at each end.
    EXPECT_EQ(loop.m_controlPoints.size(), 7u);
    ASSERT_EQ(loop.m_samples.size(), 17u);
    EXPECT_EQ(loop.m_samples.back().position, loop.m_samples.front().position);
    // The repeated first point carries the full way round, 16, and not 0, so the texture runs on
    // to the seam instead of jumping back over the last quad.
    EXPECT_FLOAT_EQ(loop.m_samples.back().length, 16.0f);
    // Headings of the corners: the neighbours across the seam.
    const float headings[][2] = {
        {0, kHalfPi}, {4, kHalfPi / 2}, {8, -kHalfPi / 2}, {12, -3 * kHalfPi / 2}, {16, -2 * kHalfPi}};
    for (const auto& h : headings)
        EXPECT_NEAR(loop.m_samples[size_t(h[0])].heading, h[1], 1e-5f) << h[0];
    // u continues from the last piece; a symmetric piece 4 wide spreads v over the width.
    HeldStreet tex = makeStreet(
        L"><STREET_PROFIL><SEGMENT X=\"-2\" U_TILING=\"2\"/><SEGMENT X=\"2\" USE_LAST_TEX_U=\"1\" U_TILING=\"0.5\"/>"
        L"<SEGMENT X=\"3\" SYMETRIC=\"0\" V_TILING=\"0.25\"/></STREET_PROFIL>"
        L"<STREET_SPLINE><CONTROLLPOINT/><CONTROLLPOINT Z=\"8\"/></STREET_SPLINE>");
    const StreetVertex* v = tex->getVertices();
    // Three pieces of two vertices make six per row, so row 5 starts at vertex 30; the offsets 0
    // to 5 from there are left and right of each piece.
    const uint32_t row5 = 2 * 3 * 5;
    EXPECT_EQ(v[row5 + 0].u, 0.0f);
    EXPECT_EQ(v[row5 + 1].u, 2.0f);
    EXPECT_EQ(v[row5 + 2].u, 2.0f);
    // USE_LAST_TEX_U starts the second piece at the 2 where the first ended and adds its own
    // tiling of 0.5. The third piece does not ask for it and starts at 0 again.
    EXPECT_EQ(v[row5 + 3].u, 2.5f);
    EXPECT_EQ(v[row5 + 4].u, 0.0f);
    // Symmetric pieces divide the length by their width and multiply by uTiling: 5 / 4 * 2 = 2.5.
    // The unsymmetric one ignores its width and takes V_TILING times the length: 0.25 * 5 = 1.25.
    EXPECT_FLOAT_EQ(v[row5 + 0].v, 5.0f / 4.0f * 2.0f);
    EXPECT_FLOAT_EQ(v[row5 + 4].v, 0.25f * 5.0f);
}

// Chunks and counts the data may break.
TEST_F(Street, ChunksAndBrokenCounts) {
    // The second control point is placed at Z = length - 1, so the default step yields length - 1
    // rows and length - 2 quads: 6 gives five rows and the quads 0 to 3.
    struct Case {
        const wchar_t* chunks;
        int length;
        std::vector<std::pair<int, int>> expected;
    };
    // Ten chunks from five rows would leave less than one row each, so a chunk gets at least one
    // quad and four chunks remain. A count of 0 falls back to one chunk over everything, and -3
    // ends in chunks of one quad.
    const Case cases[] = {
        {L"10", 101, {}},
        {L"10", 6, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {L"0", 6, {{0, 3}}},
        {L"-3", 6, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {L"1", 6, {{0, 3}}},
    };
    for (const Case& c : cases) {
        HeldStreet s = makeStreet(straight(L"ANZ_SEGMENTE=\"" + std::wstring(c.chunks) + L"\"",
                                           L"<CONTROLLPOINT/><CONTROLLPOINT Z=\"" + std::to_wstring(c.length - 1) +
                                               L"\"/>"));
        const std::vector<StreetChunk>& chunks = s->getChunks();
        if (c.length == 101) {
            ASSERT_EQ(s->getSpline().m_samples.size(), 100u);
            ASSERT_EQ(chunks.size(), 10u);
            for (int i = 0; i < 9; ++i) {
                EXPECT_EQ(chunks[size_t(i)].first, 10 * i);
                EXPECT_EQ(chunks[size_t(i)].last, 10 * i + 9);
            }
            EXPECT_EQ(chunks[9].first, 90);
            // A hundred rows have 99 quads, so the last chunk stops at 98 where the others hold
            // ten quads.
            EXPECT_EQ(chunks[9].last, 98);
            continue;
        }
        ASSERT_EQ(chunks.size(), c.expected.size()) << c.chunks;
        for (size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].first, c.expected[i].first) << c.chunks;
            EXPECT_EQ(chunks[i].last, c.expected[i].second) << c.chunks;
        }
    }
    // Nothing to build: no profile, one point, steps of zero or less, a single row.
    const std::wstring empty[] = {
        L"><STREET_SPLINE><CONTROLLPOINT/><CONTROLLPOINT Z=\"5\"/></STREET_SPLINE>",
        straight(L"", L"<CONTROLLPOINT Z=\"5\"/>"),
        straight(L"", L"<CONTROLLPOINT INTERPOL_DISTANCE=\"0\"/><CONTROLLPOINT Z=\"5\"/>"),
        straight(L"", L"<CONTROLLPOINT INTERPOL_DISTANCE=\"-1\"/><CONTROLLPOINT Z=\"5\"/>"),
        straight(L"", L"<CONTROLLPOINT/><CONTROLLPOINT/>"),
        straight(L"", L""),
        L">",
    };
    for (const std::wstring& data : empty) {
        // Three stages are one more than getCreationStageCount() reports; the extra call must do
        // no harm on an empty street either.
        HeldStreet s = makeStreet(data, 3);
        // Either condition may hold: a street without a profile can still have samples along its
        // line but gets no vertices from them.
        EXPECT_TRUE(s->getSpline().m_samples.size() <= 1 || s->getVertexCount() == 0);
        EXPECT_TRUE(s->getChunks().empty());
        LookAtCamera camera(L"Blick");
        // With no chunk to gather, the visible box must still hold finite numbers, not the limits
        // a box search might start from.
        EXPECT_TRUE(std::isfinite(s->getVisibleBoundingBox(camera).m_min.x));
    }
    // A huge step count from a tiny step is bounded, not endless.
    StreetSpline fine;
    fine.load(testsupport::parse(L"<STREET_SPLINE><CONTROLLPOINT INTERPOL_DISTANCE=\"1e-30\"/>"
                                 L"<CONTROLLPOINT Z=\"1\"/></STREET_SPLINE>"),
              nullptr);
    ASSERT_EQ(fine.m_controlPoints.size(), 4u);
    // One unit at a step of 1e-30 would ask for 1e30 steps, far beyond an int, so the count stops
    // at 100000. Only load() runs here, so no samples are built from it.
    EXPECT_EQ(fine.m_controlPoints[1].steps, 100000);
}

namespace {

// A terrain of 9 x 9 vertices two units apart around (0, height, 0).
std::wstring terrainEntry(const std::wstring& name, float height) {
    // Nine vertices span eight cells over a scale of 16, so vertex i lies at 2 * i - 8, from -8 to
    // 8 in x and z.
    return L"<OBJEKT NAME=\"" + name + L"\" TYPE=\"HEIGHTMAP\"><BASE_DATA><POSITION X=\"0\" Y=\"" +
           std::to_wstring(height) + L"\" Z=\"0\"/><SCALE X=\"16\" Y=\"1\" Z=\"16\"/></BASE_DATA>"
           L"<HEIGHTMAP_DATA SIZE=\"9\" RAND_FAKTOR=\"1\"/></OBJEKT>";
}

// The spline refers to its terrain by the name Boden, so that terrain has to be loaded before the
// street or stand ahead of it in the same file.
std::wstring streetEntry(const std::wstring& name, const std::wstring& profile, const std::wstring& spline) {
    return L"<OBJEKT NAME=\"" + name + L"\" TYPE=\"STREET\"><STREET_DATA><STREET_PROFIL>" + profile +
           L"</STREET_PROFIL><STREET_SPLINE TERRAIN=\"Boden\" CHANGE_RADIUS=\"3\" CHANGE_FALLOFF=\"1\">" + spline +
           L"</STREET_SPLINE></STREET_DATA></OBJEKT>";
}

// Every vertex of a street on the terrain plus its profile height times its scale.
void expectOnTerrain(StreetObjekt& s, HeightMap& terrain) {
    const uint32_t P = uint32_t(s.getProfile().size());
    const std::vector<StreetSample>& samples = s.getSpline().m_samples;
    for (uint32_t i = 0; i < samples.size(); ++i)
        for (uint32_t j = 0; j < P; ++j)
            for (uint32_t side = 0; side < 2; ++side) {
                const StreetVertex& v = s.getVertices()[2 * (i * P + j) + side];
                // The right vertex of piece j belongs to profile point j + 1, and the modulo
                // brings the closing piece back to point 0.
                const float y = s.getProfile()[(j + side) % P].y * samples[i].scale;
                // The message prints the length of the name: 4 stands for Nord and 3 for Ost.
                ASSERT_NEAR(v.position.y, terrain.getHeightAt(v.position) + y, 1e-4f)
                    << s.getName().size() << " row " << i << " piece " << j;
            }
}

} // namespace

TEST_F(Street, OnAFlatTerrainTheProfileSitsAtItsHeightTimesScale) {
    // The kinds have to be registered before loadFile can create their objects. Declared ahead of
    // the manager, both scopes also outlive it, as locals are destroyed in reverse order.
    HeightMapKindScope terrains;
    StreetKindScope streets;
    ObjektManager manager;
    XMLNode top = testsupport::parse(
        L"<OBJEKTE>" + terrainEntry(L"Boden", 5.0f) +
        streetEntry(L"Weg", L"<SEGMENT X=\"-1\" Y=\"0.2\"/><SEGMENT X=\"1\" Y=\"0.2\"/>",
                    L"<CONTROLLPOINT X=\"0\" Z=\"-4\" SCALE=\"2\"> \"|TERRAIN|\" </CONTROLLPOINT>"
                    L"<CONTROLLPOINT X=\"0\" Z=\"4\" SCALE=\"2\"/>"
                    L"<CONTROLLPOINT X=\"0\" Y=\"0\" Z=\"4\" IS_PARAM=\"3\" SCALE=\"2\"/>") +
        L"</OBJEKTE>");
    ASSERT_EQ(manager.loadFile(top).size(), 2u);
    auto* street = dynamic_cast<StreetObjekt*>(manager.getObjekt(L"Weg"));
    ASSERT_NE(street, nullptr);
    // The parametric point (0.5, 0.5 of the terrain) took all three coordinates.
    EXPECT_EQ(street->getSpline().m_controlPoints[3].position, D3DXVECTOR3(0, 5, 0));
    const StreetSample& first = street->getSpline().m_samples.front();
    EXPECT_FLOAT_EQ(first.position.y, 5.0f) << "the centre line follows the terrain";
    // The terrain's 5 plus the profile height 0.2 times the scale 2 gives 5.4.
    EXPECT_FLOAT_EQ(street->getVertices()[0].position.y, 5.4f);
    EXPECT_FLOAT_EQ(street->getVertices()[1].position.y, 5.4f);
    EXPECT_NE(street->getVertexBuffer(), nullptr);
    EXPECT_NE(street->getIndexBuffer(), nullptr);
}

// A slope rising half a unit a unit along x; two crossing streets pull it to
// their heights in stage 0 and both lie on the final surface in stage 1.
TEST_F(Street, OnASlopeTheTerrainIsPulledThenTheStreetLiesOnIt) {
    HeightMapKindScope terrains;
    StreetKindScope streets;
    ObjektManager manager;
    XMLNode ground = testsupport::parse(L"<OBJEKTE>" + terrainEntry(L"Boden", 0.0f) + L"</OBJEKTE>");
    ASSERT_EQ(manager.loadFile(ground).size(), 1u);
    auto* terrain = dynamic_cast<HeightMapObjekt*>(manager.getObjekt(L"Boden"));
    ASSERT_NE(terrain, nullptr);
    // addHeight takes positions as fractions of the terrain from 0 to 1 and adds to the flat 0
    // there, so vertex 5 at x 2 rises to 1 and vertex 1 at x -6 sinks to -3. endEdit() follows
    // once after the last change, before heights are read.
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i)
            terrain->addHeight(D3DXVECTOR2(i / 8.0f, j / 8.0f), 0.5 * (i * 2 - 8));
    terrain->endEdit();
    ASSERT_FLOAT_EQ(terrain->getHeightAt(D3DXVECTOR3(2, 0, 0)), 1.0f);
    ASSERT_FLOAT_EQ(terrain->getHeightAt(D3DXVECTOR3(-6, 0, 0)), -3.0f);

    const std::wstring profile = L"<SEGMENT X=\"-1\"/><SEGMENT X=\"1\" Y=\"0.1\"/>";
    XMLNode top = testsupport::parse(
        L"<OBJEKTE>" +
        streetEntry(L"Nord", profile,
                    L"<CONTROLLPOINT X=\"0\" Y=\"1\" Z=\"-6\"> \"|CHANGE|\" \"|TERRAIN|\" </CONTROLLPOINT>"
                    L"<CONTROLLPOINT X=\"0\" Y=\"1\" Z=\"6\"/>") +
        streetEntry(L"Ost", profile,
                    L"<CONTROLLPOINT X=\"-2\" Y=\"0\" Z=\"-5\"> \"|CHANGE|\" \"|TERRAIN_PLACING|\" </CONTROLLPOINT>"
                    L"<CONTROLLPOINT X=\"6\" Y=\"0\" Z=\"-5\"/>") +
        L"</OBJEKTE>");
    // Both streets come in one file so that both have pulled the ground before either is laid on
    // it. Loaded one after the other, the north street would lie on ground the east one changes
    // afterwards. The terrain from the first load is not counted.
    ASSERT_EQ(manager.loadFile(top).size(), 2u);
    auto* north = dynamic_cast<StreetObjekt*>(manager.getObjekt(L"Nord"));
    auto* east = dynamic_cast<StreetObjekt*>(manager.getObjekt(L"Ost"));
    ASSERT_NE(north, nullptr);
    ASSERT_NE(east, nullptr);
    // Pulled: the ground under the north street's middle is at its height; far off the slope stays.
    EXPECT_NEAR(terrain->getHeightAt(D3DXVECTOR3(0, 0, 2)), 1.0f, 1e-4f);
    // This vertex is 2 from the centre line and so inside the radius of 3; the slope alone would
    // have it at -1. The points checked next are 6 away, beyond radius and falloff together.
    EXPECT_NEAR(terrain->getHeightAt(D3DXVECTOR3(-2, 0, 2)), 1.0f, 1e-4f);
    EXPECT_NEAR(terrain->getHeightAt(D3DXVECTOR3(-6, 0, 4)), -3.0f, 1e-4f);
    EXPECT_NEAR(terrain->getHeightAt(D3DXVECTOR3(6, 0, 4)), 3.0f, 1e-4f);
    // The east street pulled its stretch to 0, over the north street's start.
    EXPECT_NEAR(terrain->getHeightAt(D3DXVECTOR3(4, 0, -6)), 0.0f, 1e-4f);
    // Both lie on the surface both have left.
    expectOnTerrain(*north, *terrain);
    expectOnTerrain(*east, *terrain);
    // The boxes stay those of stage 0: the north street's at its centre-line height 1 (plus 0.1).
    EXPECT_FLOAT_EQ(north->getBoundingBox().m_min.y, 1.0f);
    EXPECT_FLOAT_EQ(north->getBoundingBox().m_max.y, 1.1f);
}

namespace {

// Records what a street's draw sets and calls, one line each.
class RecordingTarget : public StreetDrawTarget {
public:
    std::vector<std::string> calls;
    // Matrices are logged by name and transposition alone; their contents are not compared.
    void setMatrix(const char* name, const D3DXMATRIX&, bool transpose) override {
        calls.push_back(std::string(transpose ? "matrixT " : "matrix ") + name);
    }
    void setValue(const char* name, const void* data, uint32_t bytes) override {
        // The bytes are read as floats and printed with the stream's default six digits, so 0.2f
        // appears as 0.2 and the largest float as 3.40282e+38. A size that is no multiple of four
        // leaves just the name.
        std::ostringstream out;
        out << "value " << name;
        if (bytes % 4 == 0)
            for (uint32_t i = 0; i < bytes / 4; ++i)
                out << ' ' << static_cast<const float*>(data)[i];
        calls.push_back(out.str());
    }
    void setFloat(const char* name, float value) override {
        std::ostringstream out;
        out << "float " << name << ' ' << value;
        calls.push_back(out.str());
    }
    void setInt(const char* name, int32_t value) override {
        calls.push_back(std::string("int ") + name + ' ' + std::to_string(value));
    }
    void setBool(const char* name, bool value) override {
        calls.push_back(std::string("bool ") + name + (value ? " 1" : " 0"));
    }
    void setTexture(const char* name, IDirect3DBaseTexture9* texture) override {
        // Pointers differ from run to run, so the log tells only whether a texture was given.
        calls.push_back(std::string("texture ") + name + (texture ? " set" : " none"));
    }
    void commit() override { calls.push_back("commit"); }
    void bindGeometry(IDirect3DVertexDeclaration9* d, IDirect3DVertexBuffer9* v, uint32_t stride,
                      IDirect3DIndexBuffer9* i) override {
        calls.push_back(std::string("bind") + (d ? " decl" : "") + (v ? " vb" : "") + (i ? " ib " : " ") +
                        std::to_string(stride));
    }
    void drawStrip(uint32_t vertexCount, uint32_t startIndex, uint32_t primitives) override {
        calls.push_back("strip " + std::to_string(vertexCount) + ' ' + std::to_string(startIndex) + ' ' +
                        std::to_string(primitives));
    }
};

Texture2D* testTexture(const std::wstring& name) {
    // A texture already known by that name is reused, so repeated calls or test runs in one
    // process do not register it twice.
    TextureManager* textures = D3DInterface::getInstance()->getTextureManager();
    if (Texture2D* t = textures->getTexture2D(name))
        return t;
    auto* t = new Texture2D();
    t->setName(name);
    t->create(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    textures->addTexture(t, true);
    return t;
}

} // namespace

// The globals once, then per piece its material and one strip.
TEST_F(Street, TheCallsOfADrawPerPiece) {
    // Both textures must be registered before the street is made, as its profile looks them up by
    // these names.
    testTexture(L"StrasseTestDecke");
    testTexture(L"StrasseTestRelief");
    const std::wstring profile =
        L"<STREET_PROFIL><SEGMENT X=\"-3\" COLOR=\"FF336699\" TEXTUR=\"StrasseTestDecke\" TEX_BUMP=\"StrasseTestRelief\""
        L" BUMP_AMOUNT=\"0.5\" PARALLAX_AMOUNT=\"0.04 -0.02\" PARALLAX_SAMPLES=\"4 20\" PARALLAX_LOD=\"3\""
        L" SPECULAR_POWER=\"16\" SPECULAR_AMOUNT=\"0.25\" SHADOW_RECEIVE=\"0.75\"/>"
        L"<SEGMENT X=\"3\" COLOR=\"FFFFFFFF\"/></STREET_PROFIL>";
    const std::wstring spline = L"<STREET_SPLINE><CONTROLLPOINT/><CONTROLLPOINT Z=\"10\"/></STREET_SPLINE>";
    LookAtCamera camera(L"Blick");
    // A fresh camera has its eye at the origin, hence the zeros in g_CameraPosWorld. The stride of
    // 56 is 14 floats: position, normal, tangent and binormal with three each, then u and v.
    const std::vector<std::string> globals = {
        "matrix g_World", "matrix g_WorldView", "matrix g_ViewInv", "matrix g_View", "value g_MaskColor 1 1 1 1",
        "value g_fardist 0 0 3.40282e+38 3.40282e+38", "value g_CameraPosWorld 0 0 0", "matrixT g_WorldTransposeInv",
        "matrix g_WorldViewProjection", "bind decl vb ib 56"};
    // The colour 336699 becomes 0.2 0.4 0.6, while its alpha gives way to the 0.5 of setAlpha.
    // Shadow is 1 - 0.75 = 0.25. Ten rows make 20 indices and so 18 triangles, and the second
    // piece starts at index 20.
    const std::vector<std::string> piece0 = {
        "value g_materialcolor 0.2 0.4 0.6 0.5", "texture g_Textur set", "bool g_useDiffTextur 1",
        "float g_SpecExpon 16", "float g_Ks 0.25", "float g_Shadow 0.25", "texture g_BumpTextur set",
        "float g_Bump 0.5", "value g_Parallax 0.04 -0.02", "int g_nMinSamples 4", "int g_nMaxSamples 20",
        "int g_nLODThreshold 3", "float g_Kr 0", "bool g_useRefTextur 0", "commit", "strip 40 0 18"};
    // The second piece: no bump (its texture stays), no sky map, no reflection.
    const std::vector<std::string> piece1 = {
        "value g_materialcolor 1 1 1 0.5", "texture g_Textur none", "bool g_useDiffTextur 0", "float g_SpecExpon 32",
        "float g_Ks 1", "float g_Shadow 0", "float g_Bump 0", "value g_Parallax 0 0", "float g_Kr 0",
        "bool g_useRefTextur 0", "commit", "strip 40 20 18"};
    // Without the closing piece, nothing of its material may be sent either; the lists are
    // compared whole, so order and extra calls count too.
    for (const bool last : {false, true}) {
        HeldStreet s = makeStreet(std::wstring(L"DRAW_LAST_SEGMENT=\"") + (last ? L"1" : L"0") + L"\">" + profile +
                                  spline);
        s->setAlpha(0.5f);
        RecordingTarget target;
        s->renderTo(camera, target);
        std::vector<std::string> expected = globals;
        expected.insert(expected.end(), piece0.begin(), piece0.end());
        if (last)
            expected.insert(expected.end(), piece1.begin(), piece1.end());
        EXPECT_EQ(target.calls, expected) << (last ? "with" : "without") << " the closing piece";
    }
}

TEST_F(Street, VisibleBoxAndDeviceResets) {
    HeldStreet s = makeStreet(straight(L"ANZ_SEGMENTE=\"2\"", L"<CONTROLLPOINT/><CONTROLLPOINT Z=\"20\"/>"), 1);
    // Stage 0 alone: arrays and no buffers; a reset then builds them from the arrays.
    EXPECT_EQ(s->getVertexBuffer(), nullptr);
    // The first reset starts without buffers, so onBeforeReset() has to cope with having nothing
    // to release.
    s->onBeforeReset();
    s->onAfterReset();
    EXPECT_NE(s->getVertexBuffer(), nullptr);
    EXPECT_NE(s->getIndexBuffer(), nullptr);
    s->onBeforeReset();
    EXPECT_EQ(s->getVertexBuffer(), nullptr);
    EXPECT_EQ(s->getIndexBuffer(), nullptr);
    s->onAfterReset();
    EXPECT_NE(s->getVertexBuffer(), nullptr);
    HeldStreet none = makeStreet(L">", 0);
    none->onAfterReset();
    EXPECT_EQ(none->getVertexBuffer(), nullptr) << "nothing built, nothing created";

    // A camera looking at the far chunk only; one looking away sees none.
    LookAtCamera camera(L"Blick");
    // The far distance of 5 and the eye at z 15, looking along +Z, leave the first chunk, which
    // ends at z 10, out of view.
    camera.setNearFar(0.1, 5.0);
    camera.setFov(40.0, 0.0);
    camera.setEyePosition(D3DXVECTOR3(0, 2, 15));
    camera.setLookAt(D3DXVECTOR3(0, 0, 19));
    camera.updateMatrices();
    const BoundingBox& seen = s->getVisibleBoundingBox(camera);
    const float box[6] = {seen.m_min.x, seen.m_min.y, seen.m_min.z, seen.m_max.x, seen.m_max.y, seen.m_max.z};
    // Twenty rows in two chunks put the far one on the quads 10 to 18, so z runs from 10 to 19.
    // The flat street alone would end at y 0; the 2 comes from the eye, which the box always takes
    // in.
    const float expected[6] = {-3, 0, 10, 3, 2, 19};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(box[i], expected[i], 1e-5f) << i << ": the far chunk and the eye";
    camera.setEyePosition(D3DXVECTOR3(0, 2, 30));
    camera.setLookAt(D3DXVECTOR3(0, 2, 40));
    camera.updateMatrices();
    const BoundingBox& away = s->getVisibleBoundingBox(camera);
    // With no chunk in view the box shrinks to the eye point, so its minimum and maximum are
    // equal.
    EXPECT_EQ(away.m_min, D3DXVECTOR3(0, 2, 30));
    EXPECT_EQ(away.m_max, D3DXVECTOR3(0, 2, 30));
}
