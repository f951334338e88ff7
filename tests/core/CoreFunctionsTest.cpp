/*
 * Checks the small shared helpers for comparing numbers, uniting rectangles and waiting while
 * events are handled. The first two are driven by tables, and each row is tried with its arguments
 * in both orders, since the result must not depend on the order. The waiting helpers are checked
 * by counting callbacks that run only when the event loop gets its turn.
 */
#include "core/CoreFunctions.h"

#include "EventLoop.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct DoubleCase {
    const char* name;
    double a;
    double b;
    bool equal;
};

// The tolerance is about 1e-9 for small values and grows with the size of large ones. In
// "negativeNear" the difference of 1e-10 is well inside it. Equal infinities count as equal, while
// NaN does not even equal itself.
const DoubleCase kDoubleCases[] = {
    {"identical", 1.25, 1.25, true},
    {"zeroAndTiny", 0.0, 5e-10, true},            // absolute tolerance near zero
    {"zeroAndSmall", 0.0, 2e-9, false},
    {"largeRelative", 1e12, 1e12 + 500.0, true},  // 1e-9 relative of 1e12 is 1000
    {"largeBeyond", 1e12, 1e12 + 2000.0, false},
    {"signs", -1.0, 1.0, false},
    {"negativeNear", -3.0, -3.0 - 1e-10, true},
    {"sameInfinity", HUGE_VAL, HUGE_VAL, true},
    {"infinityAndLarge", HUGE_VAL, 1e300, false},
    {"notANumber", NAN, NAN, false},
};

class IsDoubleEqualTest : public ::testing::TestWithParam<DoubleCase>
{
};

TEST_P(IsDoubleEqualTest, ComparesWithScaledTolerance)
{
    const DoubleCase& c = GetParam();
    EXPECT_EQ(Core::isDoubleEqual(c.a, c.b), c.equal);
    EXPECT_EQ(Core::isDoubleEqual(c.b, c.a), c.equal);
    // The other coordinate is the same on both sides, so x alone decides here and y alone in the
    // next check.
    EXPECT_EQ(Core::isPointEqual(QPointF(c.a, 2.0), QPointF(c.b, 2.0)), c.equal);
    EXPECT_EQ(Core::isPointEqual(QPointF(2.0, c.a), QPointF(2.0, c.b)), c.equal);
}

INSTANTIATE_TEST_SUITE_P(Cases, IsDoubleEqualTest, ::testing::ValuesIn(kDoubleCases),
                         [](const ::testing::TestParamInfo<DoubleCase>& row) { return std::string(row.param.name); });

struct RegionCase {
    const char* name;
    QRectF a;
    QRectF b;
    QRectF expected;
};

// A null rectangle adds nothing. In "disjoint" the second one reaches to 5 + 1 = 6 and 5 + 2 = 7,
// which gives the size 6 by 7. In "negativeSize" the rectangle at 3 with size -1 covers 2 to 3, so
// the union ends at 3.
const RegionCase kRegionCases[] = {
    {"bothNull", QRectF(), QRectF(), QRectF()},
    {"nullLeft", QRectF(), QRectF(1, 2, 3, 4), QRectF(1, 2, 3, 4)},
    {"nullRight", QRectF(1, 2, 3, 4), QRectF(), QRectF(1, 2, 3, 4)},
    {"disjoint", QRectF(0, 0, 1, 1), QRectF(5, 5, 1, 2), QRectF(0, 0, 6, 7)},
    {"contained", QRectF(0, 0, 10, 10), QRectF(2, 2, 1, 1), QRectF(0, 0, 10, 10)},
    // A vertical line has no width but is not null: it still widens the region.
    {"zeroWidthLine", QRectF(0, 0, 1, 1), QRectF(4, -2, 0, 1), QRectF(0, -2, 4, 3)},
    {"negativeSize", QRectF(0, 0, 1, 1), QRectF(3, 3, -1, -1), QRectF(0, 0, 3, 3)},
};

class CalcRegionTest : public ::testing::TestWithParam<RegionCase>
{
};

TEST_P(CalcRegionTest, UnitesWithNullAsNeutral)
{
    const RegionCase& c = GetParam();
    EXPECT_EQ(Core::calcRegion(c.a, c.b), c.expected);
    EXPECT_EQ(Core::calcRegion(c.b, c.a), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalcRegionTest, ::testing::ValuesIn(kRegionCases),
                         [](const ::testing::TestParamInfo<RegionCase>& row) { return std::string(row.param.name); });

TEST(CoreFunctionsTest, CalcRegionAccumulatesFromANullStart)
{
    // A null start value lets a loop collect a region without treating its first item apart. Here
    // x runs from -1 to 2 and y from 1 to 4, and the null rectangle at the end changes nothing.
    QRectF region;
    for (const QRectF& r : {QRectF(1, 1, 1, 1), QRectF(-1, 3, 1, 1), QRectF()})
        region = Core::calcRegion(region, r);
    EXPECT_EQ(region, QRectF(-1, 1, 3, 3));
}

TEST(CoreFunctionsTest, DelayAndProcessDeliverPendingEvents)
{
    QObject context;
    int fired = 0;
    // A timer of 0 ms and a queued call both wait for the event loop; neither runs inside the
    // statement that sets it up.
    QTimer::singleShot(0, &context, [&fired]() { ++fired; });
    QMetaObject::invokeMethod(&context, [&fired]() { ++fired; }, Qt::QueuedConnection);
    Core::processAppEvent(20);
    EXPECT_EQ(fired, 2);

    // The timer is due after 5 ms, well within the wait of 50 ms, so it fires only if the wait
    // handles events instead of just sleeping.
    QTimer::singleShot(5, &context, [&fired]() { ++fired; });
    Core::delayMS(50);
    EXPECT_EQ(fired, 3);

    QMetaObject::invokeMethod(&context, [&fired]() { ++fired; }, Qt::QueuedConnection);
    // Even a wait of zero length delivers what is already queued.
    Core::delayMS(0);
    EXPECT_EQ(fired, 4);
}

} // namespace
