/*
 * Checks a random generator with one shared state, the ranges built on its raw 32-bit output, and
 * two number helpers. The fixture puts the generator back to its fixed seeds before each test, so
 * even the distribution counts are the same on every run. Several tests reset the state again
 * midway to obtain the same raw output twice and compute the expected result from it.
 */
#include "graphics2d/VisualRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Ostrel;

namespace {
// Every test starts from the program-start state, and leaves no trace for the others.
class VisualRandomTest : public ::testing::Test {
protected:
    // visualRandomState() gives access to the state itself, so assigning to it restarts the
    // sequence. The former state is saved for TearDown.
    void SetUp() override {
        m_saved = visualRandomState();
        visualRandomState() = VisualRandomState{};
    }
    void TearDown() override { visualRandomState() = m_saved; }

    VisualRandomState m_saved;
};

// All four words must match; a step that changed any one of them counts as a different state.
bool sameState(const VisualRandomState& a, const VisualRandomState& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.c == b.c;
}
} // namespace

TEST_F(VisualRandomTest, FirstStepFromTheFixedSeeds) {
    const VisualRandomState start;
    EXPECT_EQ(start.x, 123456789u);
    EXPECT_EQ(start.y, 362436000u);
    EXPECT_EQ(start.z, 521288629u);
    EXPECT_EQ(start.c, 7654321u);
    // Fixes the start of the sequence; the exact mapping test below builds on this number.
    EXPECT_EQ(visualRandomNext(), 2079675107u);
}

TEST_F(VisualRandomTest, UIntTruncatesAndRoundedUIntHalvesTheEnds) {
    std::map<uint32_t, int> plain, rounded;
    // With the span of 3, truncation gives 0, 1 and 2 a third each, about 13333. Adding 0.5 first
    // leaves 0 and 3 only a sixth each, about 6667, and the upper bound 4 is not reached.
    const int n = 40000;
    for (int i = 0; i < n; ++i)
        ++plain[randomUInt(0, 4)];
    for (int i = 0; i < n; ++i)
        ++rounded[randomRoundedUInt(0, 4)];
    EXPECT_EQ(plain.size(), 3u); // 3 only for the largest output
    for (uint32_t v = 0; v < 3; ++v)
        EXPECT_NEAR(plain[v], n / 3, n / 30);
    EXPECT_EQ(rounded.size(), 4u);
    EXPECT_NEAR(rounded[0], n / 6, n / 30);
    EXPECT_NEAR(rounded[1], n / 3, n / 30);
    EXPECT_NEAR(rounded[2], n / 3, n / 30);
    EXPECT_NEAR(rounded[3], n / 6, n / 30);
}

TEST_F(VisualRandomTest, UIntMapsTheRawOutputExactly) {
    // The formula on the first output, 2079675107: span 3 in float, u in double.
    const double u = 2079675107.0 / 4294967295.0;
    // u is about 0.4842, so 3 x u = 1.45 gives 1. The rounded call gives 9 x u + 10.5 = 14.86,
    // hence 14.
    EXPECT_EQ(randomUInt(0, 4), uint32_t(3.0 * u));
    // Back to the seeds so that the second call maps the same output.
    visualRandomState() = VisualRandomState{};
    EXPECT_EQ(randomRoundedUInt(10, 20), uint32_t(9.0 * u + 10.0 + 0.5));
}

TEST_F(VisualRandomTest, EqualIntegerBoundsDoNotStep) {
    // Equal integer bounds must not advance the sequence, or the values drawn after them would
    // change.
    const VisualRandomState before = visualRandomState();
    EXPECT_EQ(randomUInt(5, 5), 5u);
    EXPECT_EQ(randomRoundedUInt(7, 7), 7u);
    EXPECT_TRUE(sameState(before, visualRandomState()));
}

TEST_F(VisualRandomTest, FloatRangesStepAlways) {
    const VisualRandomState before = visualRandomState();
    EXPECT_EQ(randomFloat(2.0f, 2.0f), 2.0f);
    EXPECT_FALSE(sameState(before, visualRandomState()));
    for (int i = 0; i < 1000; ++i) {
        // Reversed bounds are accepted and still give values between the two.
        const float f = randomFloat(1.0f, 0.0f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
        const double d = randomDouble(-3.0, 3.0);
        EXPECT_GE(d, -3.0);
        EXPECT_LE(d, 3.0);
    }
}

TEST_F(VisualRandomTest, FloatReachesExactlyOneAtTheTop) {
    // Single precision: every output from 2^32 - 128 up maps to 1.0.
    const float top = static_cast<float>(4294967295u - 100u) / static_cast<float>(4294967295u);
    EXPECT_EQ(top, 1.0f);
    visualRandomState() = VisualRandomState{};
    // Takes the raw output, then resets so that randomFloat uses the same one.
    const uint32_t k = visualRandomNext();
    visualRandomState() = VisualRandomState{};
    // 4294967295 becomes 2^32 in single precision, hence this divisor.
    EXPECT_EQ(randomFloat(0.0f, 10.0f), 10.0f * (static_cast<float>(k) / 4294967296.0f));
}

// A negative exponent gives the reciprocal and an exponent of 0 gives 1, even for base 0.
// INT32_MIN is tried because its negation does not fit in 32 bits.
TEST(NumberHelpers, PowInt) {
    EXPECT_EQ(powInt(2.0, 10), 1024.0);
    EXPECT_EQ(powInt(2.0, -2), 0.25);
    EXPECT_EQ(powInt(0.0, 0), 1.0);
    EXPECT_EQ(powInt(3.0, 0), 1.0);
    EXPECT_EQ(powInt(1.0, INT32_MIN), 1.0);
    EXPECT_EQ(powInt(-2.0, 3), -8.0);
}

// Halves round away from zero, on both sides.
TEST(NumberHelpers, RoundToDecimals) {
    EXPECT_EQ(roundToDecimals(2.5, 0), 3.0);
    EXPECT_EQ(roundToDecimals(-2.5, 0), -3.0);
    EXPECT_DOUBLE_EQ(roundToDecimals(1.2345, 2), 1.23);
    EXPECT_DOUBLE_EQ(roundToDecimals(-1.235, 1), -1.2);
    // Outside the contract, but no NaN and no undefined conversion.
    EXPECT_EQ(roundToDecimals(2.6, -1), 3.0);
    EXPECT_FALSE(std::isnan(roundToDecimals(1.5, 12)));
}
