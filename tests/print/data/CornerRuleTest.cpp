// The corner rule decided by a dot product must give the answer of the
// angle rule on every input: every pair of small move vectors, pairs turned
// by angles right at the threshold, and random pairs over the whole range.
#include "print/data/FlatDataEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Print;

namespace {

::testing::AssertionResult sameAnswer(int pdx, int pdy, int ndx, int ndy)
{
    const bool fast = isSharpCorner(pdx, pdy, ndx, ndy);
    const bool exact = isSharpCornerByAngle(pdx, pdy, ndx, ndy);
    if (fast == exact)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "previous (" << pdx << ", " << pdy << ") next (" << ndx << ", " << ndy
                                         << "): dot product rule " << fast << ", angle rule " << exact;
}

} // namespace

TEST(CornerRule, DotProductAgreesOnEveryPairOfSmallVectors)
{
    const int r = 12;
    int failures = 0;
    for (int pdx = -r; pdx <= r; ++pdx)
        for (int pdy = -r; pdy <= r; ++pdy)
            for (int ndx = -r; ndx <= r; ++ndx)
                for (int ndy = -r; ndy <= r; ++ndy) {
                    const auto same = sameAnswer(pdx, pdy, ndx, ndy);
                    if (!same && ++failures <= 5)
                        ADD_FAILURE() << same.message();
                }
    EXPECT_EQ(failures, 0);
}

TEST(CornerRule, DotProductAgreesAroundTheThreshold)
{
    // Turns within a few tenths of a degree of 80 on both sides, at many
    // directions and lengths: the cases the dot product hands to the angle rule.
    std::mt19937_64 rng(80);
    std::uniform_real_distribution<double> direction(0.0, 2.0 * M_PI);
    std::uniform_real_distribution<double> nearTurn(79.0, 81.0);
    std::uniform_real_distribution<double> length(1.0, 30000.0);
    int failures = 0;
    for (int i = 0; i < 200000; ++i) {
        const double a = direction(rng);
        const double turn = nearTurn(rng) * M_PI / 180.0 * ((i % 2) ? 1.0 : -1.0);
        const double l1 = length(rng);
        const double l2 = length(rng);
        const int pdx = int(std::lround(l1 * std::cos(a)));
        const int pdy = int(std::lround(l1 * std::sin(a)));
        const int ndx = int(std::lround(l2 * std::cos(a + turn)));
        const int ndy = int(std::lround(l2 * std::sin(a + turn)));
        const auto same = sameAnswer(pdx, pdy, ndx, ndy);
        if (!same && ++failures <= 5)
            ADD_FAILURE() << same.message();
    }
    EXPECT_EQ(failures, 0);
}

TEST(CornerRule, DotProductAgreesOnRandomLargeVectors)
{
    // Moves between points of the 32-bit range whose difference still fits
    // in an int (the angle rule subtracts in int).
    std::mt19937_64 rng(100);
    std::uniform_int_distribution<int> component(-(1 << 30), 1 << 30);
    int failures = 0;
    for (int i = 0; i < 500000; ++i) {
        const auto same = sameAnswer(component(rng), component(rng), component(rng), component(rng));
        if (!same && ++failures <= 5)
            ADD_FAILURE() << same.message();
    }
    EXPECT_EQ(failures, 0);
}
