// The numbers the HDR chain computes on the processor: sample offsets,
// Gaussian weights, the star and glare libraries, the star's pass colours
// and taps, and how game time reaches the adaptation.

#include "render3d/hdr/GlareLibrary.h"
#include "render3d/hdr/HDRRenderer.h"
#include "render3d/hdr/HDRSampling.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrel;

// Checks the HDR chain's tables and formulas by calling them directly, without a device or a
// fixture. Each test fills local arrays or reads a library and compares the entries with
// written-out numbers or with the same formula computed again. Exact comparisons pin the order of
// the float operations as well as the values; tolerances are used where rounding may differ. The
// star tests build on each other: the pass colours feed the taps, which turn them into weighted
// samples.
TEST(HDRTables, DownScaleAndLuminanceOffsets) {
    D3DXVECTOR2 o[16];
    ASSERT_EQ(getDownScale4x4Offsets(640, 480, o), S_OK);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(o[4 * y + x].x, (float(x) - 1.5f) * (1.f / 640.f)) << x << "," << y;
            EXPECT_EQ(o[4 * y + x].y, (float(y) - 1.5f) * (1.f / 480.f)) << x << "," << y;
        }
    }
    EXPECT_FLOAT_EQ(o[0].x, -1.5f / 640.f);
    EXPECT_FLOAT_EQ(o[0].y, -1.5f / 480.f);
    EXPECT_FLOAT_EQ(o[15].x, 1.5f / 640.f);
    EXPECT_FLOAT_EQ(o[15].y, 1.5f / 480.f);
    EXPECT_EQ(getDownScale4x4Offsets(640, 480, nullptr), E_INVALIDARG);

    // Nine samples in a 3 x 3 grid, a third of a texel apart: 1 / (3 * 64) = 1/192. Index 4 is the
    // centre, and x runs fastest.
    getLuminanceOffsets(64, 64, o);
    const float t = 1.f / 192.f;
    EXPECT_EQ(o[1].x, -t);
    EXPECT_EQ(o[1].y, 0.f);
    EXPECT_EQ(o[3].x, 0.f);
    EXPECT_EQ(o[3].y, -t);
    EXPECT_EQ(o[4].x, 0.f);
    EXPECT_EQ(o[4].y, 0.f);
    EXPECT_EQ(o[8].x, t);
    EXPECT_EQ(o[8].y, t);

    D3DXVECTOR2 q[4];
    ASSERT_EQ(getDownScale2x2Offsets(26, 16, q), S_OK);
    // The four samples sit half a texel from the centre, one in each quadrant, with x changing
    // fastest.
    const float u = 0.5f / 26.f, v = 0.5f / 16.f;
    const float want[4][2] = {{-u, -v}, {u, -v}, {-u, v}, {u, v}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(q[i].y, want[i][1]) << i;
    }
}

TEST(HDRTables, GaussianWeights) {
    D3DXVECTOR2 o[13];
    D3DXVECTOR4 w[13];
    ASSERT_EQ(getGaussBlur5x5Offsets(10, 20, o, w, 1.f), S_OK);
    // The taps form a diamond with |x| + |y| <= 2, listed with x outermost and y running inside
    // it, which puts the centre at index 6.
    const int taps[13][2] = {{-2, 0}, {-1, -1}, {-1, 0}, {-1, 1}, {0, -2}, {0, -1}, {0, 0},
                             {0, 1},  {0, 2},   {1, -1}, {1, 0},  {1, 1},  {2, 0}};
    float sum = 0.f;
    for (int i = 0; i < 13; ++i) {
        // A texel of the 10 x 20 image is 0.1 wide and 0.05 high, so swapped width and height
        // would fail.
        EXPECT_FLOAT_EQ(o[i].x, float(taps[i][0]) * 0.1f) << i;
        EXPECT_FLOAT_EQ(o[i].y, float(taps[i][1]) * 0.05f) << i;
        const int d2 = taps[i][0] * taps[i][0] + taps[i][1] * taps[i][1];
        // The weight depends on the squared distance d2 alone and falls by exp(-d2 / 2): 0.183858
        // * 0.60653 = 0.111515 one step out. One centre tap and four at each other distance add up
        // to 1.
        const float want = d2 == 0 ? 0.183858f : d2 == 1 ? 0.111515f : d2 == 2 ? 0.067638f : 0.024882f;
        EXPECT_NEAR(w[i].x, want, 1e-6) << i;
        EXPECT_EQ(w[i].x, w[i].w);
        sum += w[i].x;
    }
    EXPECT_NEAR(sum, 1.f, 1e-6);
    getGaussBlur5x5Offsets(10, 20, o, w, 2.f);
    // The last argument scales the weights after they are normalised, so the sum becomes 2 and the
    // centre 0.367716.
    EXPECT_NEAR(w[6].y, 2.f * 0.183858f, 2e-6);

    float off[15];
    D3DXVECTOR4 bw[15];
    ASSERT_EQ(getBloomOffsets(14, off, bw, 3.f, 2.f), S_OK);
    // These follow 2 * exp(-i * i / 18) / (3 * sqrt(2 * pi)), with deviation 3 and multiplier 2:
    // 0.265962 at the centre, times 0.94596 one texel out.
    const float bloomWant[8] = {0.265962f, 0.251589f, 0.212965f, 0.161314f,
                                0.109340f, 0.066318f, 0.035994f, 0.017481f};
    EXPECT_EQ(off[0], 0.f);
    EXPECT_NEAR(bw[0].x, bloomWant[0], 1e-6);
    EXPECT_EQ(bw[0].w, 1.f);
    for (int i = 1; i < 8; ++i) {
        EXPECT_FLOAT_EQ(off[i], float(i) / 14.f) << i;
        // Index 0 is the centre, 1 to 7 lie on the positive side, and 8 to 14 repeat them mirrored
        // with the same weights.
        EXPECT_EQ(off[i + 7], -off[i]) << i;
        EXPECT_NEAR(bw[i].x, bloomWant[i], 1e-6) << i;
        EXPECT_EQ(bw[i].z, bw[i].x);
        // The fourth component stays 1 instead of carrying the weight, unlike in the 5 x 5 blur,
        // where all four are scaled.
        EXPECT_EQ(bw[i].w, 1.f);
        EXPECT_EQ(bw[i + 7].x, bw[i].x);
    }
}

TEST(HDRTables, StarLibrary) {
    struct Row {
        const wchar_t* name;
        size_t lines;
        int32_t passes;
        float length, attenuation, inclination;
    };
    const Row rows[] = {{L"Disable", 0, 0, 0.f, 0.f, 0.f},          {L"Cross", 4, 3, 1.f, 0.85f, 0.f},
                        {L"CrossFilter", 4, 3, 1.f, 0.95f, 0.f},    {L"snowCross", 6, 3, 1.f, 0.96f, 0.34906584f},
                        {L"Vertical", 2, 3, 1.f, 0.96f, 0.f},       {L"SunnyCross", 8, 3, 1.f, 0.95f, 0.f}};
    const StarType* lib = starLibrary();
    for (size_t r = 0; r < kStarLibrarySize; ++r) {
        const StarType& s = lib[r];
        EXPECT_EQ(s.name, rows[r].name);
        // Stops the test on a wrong count, since the loop below runs over the library's own lines.
        ASSERT_EQ(s.lines.size(), rows[r].lines) << r;
        EXPECT_EQ(s.inclination, rows[r].inclination) << r;
        for (size_t i = 0; i < s.lines.size(); ++i) {
            const StarLine& l = s.lines[i];
            EXPECT_EQ(l.passes, rows[r].passes);
            EXPECT_EQ(l.sampleLength, rows[r].length);
            // In the last star the odd lines fade faster, 0.88 against 0.95, so long and short
            // rays alternate.
            const float att = r == 5 && (i % 2) ? 0.88f : rows[r].attenuation;
            EXPECT_EQ(l.attenuation, att) << r << " line " << i;
            // Lines share the full circle evenly: four lie 90 degrees apart, six 60. The
            // comparison is exact, so the step must be computed in this order.
            EXPECT_EQ(l.inclination, float(i) * (360.f / float(s.lines.size()) * 0.017453292f)) << r << " " << i;
        }
    }
    // Copies are deep: the glare row's star is its own.
    EXPECT_NE(glareLibrary()[4].star.lines.data(), lib[2].lines.data());
}

TEST(HDRTables, GlareLibrary) {
    struct Row {
        const wchar_t* name;
        float glare, bloom, star;
        const wchar_t* starName;
        float inclination, aberration;
    };
    const Row rows[] = {
        {L"Disable", 0.f, 0.f, 0.f, L"Disable", 0.f, 0.5f},
        {L"Camera", 1.5f, 1.2f, 1.f, L"Cross", 0.f, 0.5f},
        {L"Natural Bloom", 1.5f, 1.2f, 0.f, L"Disable", 0.f, 0.f},
        {L"Cheap Lens Camera", 1.25f, 2.f, 2.f, L"Cross", 0.f, 0.5f},
        {L"Cross Screen Filter", 1.f, 2.f, 1.5f, L"CrossFilter", 0.43633232f, 0.5f},
        {L"Spectral Cross Filter", 1.f, 2.f, 1.8f, L"CrossFilter", 1.2217305f, 1.5f},
        {L"Snow Cross Filter", 1.f, 2.f, 1.5f, L"snowCross", 0.17453292f, 0.5f},
        {L"Spectral Snow Cross", 1.f, 2.f, 1.8f, L"snowCross", 0.69813168f, 1.5f},
        {L"Sunny Cross Filter", 1.f, 2.f, 1.5f, L"SunnyCross", 0.f, 0.5f},
        {L"Spectral Sunny Cross", 1.f, 2.f, 1.8f, L"SunnyCross", 0.78539819f, 1.5f},
        {L"Cine Camera Vertical Slits", 1.f, 2.f, 1.f, L"Vertical", 1.5707964f, 0.5f},
        {L"Cine Camera Horizontal Slits", 1.f, 2.f, 1.f, L"Vertical", 0.f, 0.5f},
    };
    // The row order matters because the index is the glare type number that the XML and the
    // console command use.
    for (size_t i = 0; i < kGlareLibrarySize; ++i) {
        const GlareType& g = glareLibrary()[i];
        EXPECT_EQ(g.name, rows[i].name);
        EXPECT_EQ(g.glareStrength, rows[i].glare) << i;
        EXPECT_EQ(g.bloomStrength, rows[i].bloom) << i;
        EXPECT_EQ(g.starStrength, rows[i].star) << i;
        EXPECT_EQ(g.star.name, rows[i].starName) << i;
        EXPECT_EQ(g.starInclination, rows[i].inclination) << i;
        EXPECT_EQ(g.chromaticAberration, rows[i].aberration) << i;
    }
    // Works on a copy, so clear does not empty the shared library. Row 8 carries the star with
    // eight lines, which must still be there afterwards.
    GlareType g = glareLibrary()[8];
    g.clear();
    EXPECT_TRUE(g.name.empty());
    EXPECT_EQ(g.glareStrength, 0.f);
    EXPECT_EQ(g.star.lines.size(), 8u) << "clear leaves the star";
}

TEST(HDRTables, StarPassColoursAndTaps) {
    D3DXVECTOR4 c[kStarMaxPasses][kStarSamples];
    // With no chromatic aberration the colour table drops out and each entry is the base 0.63.
    HDRRenderer::starPassColours(0.f, c);
    for (const auto& row : c) {
        for (const D3DXVECTOR4& v : row) {
            EXPECT_FLOAT_EQ(v.x, 0.63f);
            EXPECT_FLOAT_EQ(v.z, 0.63f);
            EXPECT_EQ(v.w, 0.f);
        }
    }
    HDRRenderer::starPassColours(1.5f, c);
    // Row 0 mixes a third of the way to the base, and 1.5 of that away from
    // the base lands on the table's own colour: the spectral rows' first pass.
    for (uint32_t s = 0; s < kStarSamples; ++s) {
        EXPECT_NEAR(c[0][s].x, starColours()[s].x, 1e-6) << s;
        EXPECT_NEAR(c[0][s].y, starColours()[s].y, 1e-6) << s;
        // Row 1 lies two thirds of the way to the base, leaving 1/3 of the table's difference;
        // times 1.5 that is 0.5.
        EXPECT_NEAR(c[1][s].z, 0.63f + (starColours()[s].z - 0.63f) * 0.5f, 1e-6) << s;
    }
    for (uint32_t s = 0; s < kStarSamples; ++s) {
        EXPECT_NEAR(c[2][s].x, 0.63f, 1e-6) << "the last row is the base colour";
        EXPECT_NEAR(c[2][s].y, 0.63f, 1e-6);
    }

    EXPECT_FLOAT_EQ(HDRRenderer::starScale0(26.f, 16.f), 3.7935735f);
    D3DXVECTOR2 off[16];
    D3DXVECTOR4 w[8];
    HDRRenderer::starPassColours(0.f, c);
    // Pass 0 halves the weights. Tap 1 gives 0.95 to the power 3.79 = 0.823, times 0.63 * 0.5,
    // about 0.259; tap 0 has no attenuation.
    HDRRenderer::starPassTaps(0.01f, 0.02f, 0.95f, 3.7935735f, 0, c[2], off, w);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(off[i].x, float(i) * 0.01f);
        EXPECT_FLOAT_EQ(off[i].y, float(i) * 0.02f);
        const float lum = float(std::pow(0.95, double(3.7935735f * float(i))));
        EXPECT_FLOAT_EQ(w[i].x, 0.63f * lum * 0.5f) << i;
    }
    // Taps reaching 0.9 of the texture are cut.
    HDRRenderer::starPassTaps(0.15f, 0.f, 0.95f, 1.f, 2, c[0], off, w);
    // Pass 2 has the factor 1.5, against 0.5 for pass 0, and tap 5 at 0.75 still counts. Taps 6
    // and 7 would lie at 0.9 and 1.05, so their offset and weight are zero.
    EXPECT_FLOAT_EQ(w[5].x, 0.63f * float(std::pow(0.95, 5.0)) * 1.5f);
    for (int i = 6; i < 8; ++i) {
        EXPECT_EQ(off[i].x, 0.f) << i;
        EXPECT_EQ(w[i].x, 0.f) << i;
    }
}

// The elapsed time reaches the effect once more than a thirtieth of a second gathered.
TEST(HDRTables, AdaptationOverFrameTime) {
    struct Case {
        float delta;
        std::vector<int> uploadFrames; // 1-based frames that upload
        float elapsed;
    };
    // At 0.01 per frame, three frames gather 0.03, still under 1/30; the fourth makes 0.04,
    // uploads it and starts again from zero. At 0.05 each frame passes the limit alone.
    const Case cases[] = {{0.01f, {4, 8, 12}, 0.04f}, {0.05f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0.05f}};
    for (const Case& c : cases) {
        AdaptationClock clock;
        std::vector<int> frames;
        for (int f = 1; f <= 12; ++f) {
            float elapsed = 0.f;
            if (clock.advance(c.delta, elapsed)) {
                frames.push_back(f);
                EXPECT_NEAR(elapsed, c.elapsed, 1e-6) << c.delta;
            }
        }
        EXPECT_EQ(frames, c.uploadFrames) << c.delta;
    }
    AdaptationClock clock;
    float elapsed = 0.f;
    EXPECT_FALSE(clock.advance(1.f / 30.f, elapsed)) << "exactly a thirtieth waits";
    // The waiting thirtieth was kept, so the smallest addition now tips it over.
    EXPECT_TRUE(clock.advance(1e-6f, elapsed));
    // Leaves 0.02 pending, below the limit, so that reset has something to clear; right after an
    // upload the check would pass without it.
    clock.advance(0.02f, elapsed);
    clock.reset();
    EXPECT_EQ(clock.pending(), 0.f);
}
