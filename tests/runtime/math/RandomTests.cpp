/*
 * Freezes the number sequences of Random, so that a given seed keeps producing the same draws. All
 * draw kinds consume one shared stream of samples, and much of the checking concerns how many
 * samples a draw takes: a generator that takes one too many or too few falls out of step with its
 * twin. Copies of a generator serve as a way to look ahead without moving the original. The
 * remaining tests cover the half-open ranges and unusual bounds.
 */
#include "runtime/math/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Qor {
namespace {

// First draws of each kind from a fresh generator per seed, worked out independently from the
// generator's definition. Seeds 2147483647 and -2147483648 wrap in the 32-bit seeding arithmetic,
// which is why their third draw differs from seed 0's.
struct SeedDraws {
    std::int32_t seed;
    std::array<std::int32_t, 5> next;
    // Each array starts again from the seed, so entry i of the one-sample kinds derives from the
    // same sample. For seed 0 the first sample 1559595546 is 0.72624 of the full range: below 100
    // that gives 72, and from -10 to 10 it gives -10 + 14 = 4.
    std::array<std::int32_t, 5> nextBelow100;
    std::array<std::int32_t, 5> nextFromMinus10To10;
    // These draws take two samples each, so the second entry belongs to the third value of next
    // and the third entry to the fifth. For seed 0 compare 1649316165 with 1649316166.
    std::array<std::int32_t, 5> nextFullRange;
    std::array<double, 3> nextDouble;
    std::array<float, 3> nextSingle;
};

// The rows of seeds 1 and -1 are equal because the sign of a seed makes no difference. The
// floating-point entries are compared exactly, so they need all their digits.
const std::vector<SeedDraws> FrozenDraws = {
    {0, {1559595546, 1755192844, 1649316166, 1198642031, 442452829}, {72, 81, 76, 55, 20}, {4, 6, 5, 1, -6}, {-1559595548, 1649316165, 442452828, -1945678310, 2099272108}, {0.7262432699679598, 0.8173253595909687, 0.7680226893946634}, {0.726243257522583f, 0.8173253536224365f, 0.7680227160453796f}},
    {1, {534011718, 237820880, 1002897798, 1657007234, 1412011072}, {24, 11, 46, 77, 65}, {-6, -8, -1, 5, 3}, {-534011720, -1002897800, 1412011071, 760389091, 217468052}, {0.24866858415709278, 0.11074397718102856, 0.46701067987224587}, {0.2486685812473297f, 0.11074397712945938f, 0.4670106768608093f}},
    {-1, {534011718, 237820880, 1002897798, 1657007234, 1412011072}, {24, 11, 46, 77, 65}, {-6, -8, -1, 5, 3}, {-534011720, -1002897800, 1412011071, 760389091, 217468052}, {0.24866858415709278, 0.11074397718102856, 0.46701067987224587}, {0.2486685812473297f, 0.11074397712945938f, 0.4670106768608093f}},
    {161803398, {1639093931, 386245568, 1693263304, 12808401, 104424774}, {76, 17, 78, 0, 4}, {5, -7, 5, -10, -10}, {-1639093933, 1693263303, -104424776, 155682086, 1060627725}, {0.7632625902831845, 0.1798596084955426, 0.7884871702587638}, {0.7632625699043274f, 0.17985960841178894f, 0.7884871959686279f}},
    {INT32_MAX, {1559595546, 1755192844, 1649316172, 1198642031, 442452829}, {72, 81, 76, 55, 20}, {4, 6, 5, 1, -6}, {-1559595548, 1649316171, 442452828, -1945678310, 2099272108}, {0.7262432699679598, 0.8173253595909687, 0.7680226921886312}, {0.726243257522583f, 0.8173253536224365f, 0.7680227160453796f}},
    {INT32_MIN, {1559595546, 1755192844, 1649316172, 1198642031, 442452829}, {72, 81, 76, 55, 20}, {4, 6, 5, 1, -6}, {-1559595548, 1649316171, 442452828, -1945678310, 2099272108}, {0.7262432699679598, 0.8173253595909687, 0.7680226921886312}, {0.726243257522583f, 0.8173253536224365f, 0.7680227160453796f}},
};

TEST(RandomTests, FirstDrawsPerSeedMatchTheFrozenTable) {
    for (const SeedDraws& expected : FrozenDraws) {
        SCOPED_TRACE(expected.seed);
        // Each kind of draw gets its own generator; sharing one would let every draw shift the
        // samples seen by the next.
        Random next(expected.seed);
        Random below100(expected.seed);
        Random small(expected.seed);
        Random full(expected.seed);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(next.Next(), expected.next[i]);
            EXPECT_EQ(below100.Next(100), expected.nextBelow100[i]);
            EXPECT_EQ(small.Next(-10, 10), expected.nextFromMinus10To10[i]);
            EXPECT_EQ(full.Next(INT32_MIN, INT32_MAX), expected.nextFullRange[i]);
        }
        Random doubles(expected.seed);
        Random singles(expected.seed);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(doubles.NextDouble(), expected.nextDouble[i]);
            EXPECT_EQ(singles.NextSingle(), expected.nextSingle[i]);
        }
    }
}

TEST(RandomTests, EqualSeedsGiveEqualSequencesAcrossAllDrawKinds) {
    Random a(12345);
    Random b(12345);
    Random negated(-12345);
    for (int i = 0; i < 200; ++i) {
        // The upper bound stays above the lower one for every i, starting with -100 to 0. Mixing
        // one-sample and two-sample draws in a single loop shows that the generators also agree on
        // how many samples they consume.
        const std::int32_t x = a.Next(i - 100, i * 1000);
        EXPECT_EQ(x, b.Next(i - 100, i * 1000));
        EXPECT_EQ(x, negated.Next(i - 100, i * 1000));
        const float y = a.NextSingle();
        EXPECT_EQ(y, b.NextSingle());
        EXPECT_EQ(y, negated.NextSingle());
        const std::int32_t z = a.Next(INT32_MIN, INT32_MAX);
        EXPECT_EQ(z, b.Next(INT32_MIN, INT32_MAX));
        EXPECT_EQ(z, negated.Next(INT32_MIN, INT32_MAX));
    }
    // A copy carries the whole state.
    Random copy = a;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(copy.Next(), a.Next());
    }
}

TEST(RandomTests, RangesAndDegenerateBounds) {
    Random random(7);
    bool sawNegative = false;
    bool sawPositive = false;
    for (int i = 0; i < 2000; ++i) {
        // An empty or one-value range leaves only its lower bound as a result.
        EXPECT_EQ(random.Next(0), 0);
        EXPECT_EQ(random.Next(1), 0);
        EXPECT_EQ(random.Next(5, 5), 5);
        EXPECT_EQ(random.Next(INT32_MIN, INT32_MIN), INT32_MIN);

        const std::int32_t below = random.Next(3);
        EXPECT_TRUE(below >= 0 && below < 3) << below;
        // No check of the bounds: a negative max gives (max, 0], a smaller max gives (max, min].
        const std::int32_t negative = random.Next(-5);
        // The scaled sample is truncated towards zero: 0.9 * -5 = -4.5 becomes -4. So 0 can occur
        // and -5 cannot, the mirror image of a positive bound.
        EXPECT_TRUE(negative > -5 && negative <= 0) << negative;
        const std::int32_t reversed = random.Next(10, 0);
        EXPECT_TRUE(reversed > 0 && reversed <= 10) << reversed;
        const std::int32_t reversedWide = random.Next(INT32_MAX, INT32_MIN);
        // Only the exclusive end needs a check, as no 32-bit value exceeds the inclusive end
        // INT32_MAX.
        EXPECT_GT(reversedWide, INT32_MIN);

        const std::int32_t full = random.Next(INT32_MIN, INT32_MAX);
        EXPECT_NE(full, INT32_MAX);
        // Seeing values beyond a billion on both sides shows that the wide range is not confined
        // to one sign or to small magnitudes.
        sawNegative = sawNegative || full < -1000000000;
        sawPositive = sawPositive || full > 1000000000;

        const std::int32_t any = random.Next();
        EXPECT_TRUE(any >= 0 && any < INT32_MAX) << any;
        const double unit = random.NextDouble();
        EXPECT_TRUE(unit >= 0.0 && unit < 1.0) << unit;
    }
    EXPECT_TRUE(sawNegative);
    EXPECT_TRUE(sawPositive);
}

TEST(RandomTests, LargeRangeDrawsUseTwoSamples) {
    Random wide(99);
    Random reference(99);
    // The result is dropped on purpose; only the number of samples taken matters. After two plain
    // draws the reference must stand at the same place.
    wide.Next(INT32_MIN, INT32_MAX);
    reference.Next();
    reference.Next();
    EXPECT_EQ(wide.Next(), reference.Next());
    // A range of exactly 2147483647 still takes the one-sample path.
    wide.Next(0, INT32_MAX);
    reference.Next();
    EXPECT_EQ(wide.Next(), reference.Next());
}

TEST(RandomTests, NextSingleRedrawsASampleThatWouldRoundToOne) {
    // Seed 291446's 196th sample is 2147483616, whose Sample() of 0.99999998556 rounds to 1.0f;
    // the generator draws again and returns the next sample, 955361077 / 2147483647.
    Random random(291446);
    // Skipping 195 samples leaves the 196th as the next one to be drawn.
    for (int i = 0; i < 195; ++i) {
        random.Next();
    }
    // The copy reads the coming sample while random stays in front of it, so the test confirms the
    // setup before NextSingle uses that sample.
    Random peek = random;
    EXPECT_EQ(peek.Next(), 2147483616);
    EXPECT_EQ(random.NextSingle(), 0.44487467408180237f);
    // The copy has read the rejected sample and now passes the one that replaced it, which brings
    // it level with random.
    peek.Next();
    EXPECT_EQ(random.Next(), peek.Next()) << "NextSingle used exactly two samples";
}

TEST(RandomTests, ClockSeededGeneratorsDrawInRange) {
    // No seed is given, so no particular values can be expected, only the range.
    Random random;
    for (int i = 0; i < 100; ++i) {
        const float value = random.NextSingle();
        EXPECT_TRUE(value >= 0.0f && value < 1.0f) << value;
    }
}

} // namespace
} // namespace Qor
