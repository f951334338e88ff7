/*
 * Checks the conversion between millimetres and device dots for a given resolution. The handler
 * derives one factor, dpi / 25.4 dots per millimetre, and uses it for numbers, points, rectangles
 * and polygons, multiplying one way and dividing the other. The tests cover typical field sizes,
 * exact values at a round factor, the way there and back, and resolutions that are not positive.
 */
#include "core/DPIPathHandler.h"

#include "core/CoreFunctions.h"

#include <gtest/gtest.h>

namespace {

struct FieldCase {
    const char* name;
    double fieldMm; // calibrated field size
};

const FieldCase kFieldCases[] = {
    {"field100mm", 100.0},
    {"field110mm", 110.0},
    {"field300mm", 300.0},
    {"field70mm", 70.0},
};

class DPIPathHandlerFieldTest : public ::testing::TestWithParam<FieldCase>
{
};

// The field resolution is the integer part of 1270000 / field, so the field
// spans just under or exactly 50000 dots.
TEST_P(DPIPathHandlerFieldTest, FieldSpansAbout50000Dots)
{
    const FieldCase& c = GetParam();
    // The cast cuts off the fraction: for 110 mm, 11545.45 becomes 11545, and the field then spans
    // about 49998 dots instead of 50000.
    const int dpi = int(1270000.0 / c.fieldMm);
    const Core::DPIPathHandler h(dpi);
    EXPECT_EQ(h.dpi(), dpi);
    EXPECT_DOUBLE_EQ(h.dotTransformFactor(), dpi / 25.4);
    const double span = h.mapToDot(c.fieldMm);
    // The small slack takes up floating-point rounding, for fields where the division comes out
    // even, such as 100 mm with 12700.
    EXPECT_LE(span, 50000.0 + 1e-6);
    EXPECT_GT(span, 50000.0 - c.fieldMm / 25.4 - 1e-6); // less than one dpi step short
    EXPECT_TRUE(Core::isDoubleEqual(h.mapToPhysical(span), c.fieldMm));
}

INSTANTIATE_TEST_SUITE_P(Cases, DPIPathHandlerFieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const ::testing::TestParamInfo<FieldCase>& row) { return std::string(row.param.name); });

TEST(DPIPathHandlerTest, HundredMillimetreFieldIsExactly50000Dots)
{
    // 12700 / 25.4 is exactly 500 dots per millimetre, so the expected values can be written down
    // without rounding.
    const Core::DPIPathHandler h(12700);
    EXPECT_DOUBLE_EQ(h.dotTransformFactor(), 500.0);
    EXPECT_DOUBLE_EQ(h.mapToDot(100.0), 50000.0);
    EXPECT_DOUBLE_EQ(h.mapToDot(-50.0), -25000.0);
    EXPECT_EQ(h.mapToDot(QPointF(1.0, -2.0)), QPointF(500.0, -1000.0));
    EXPECT_EQ(h.mapToDot(QRectF(-50, -50, 100, 100)), QRectF(-25000, -25000, 50000, 50000));
    EXPECT_EQ(h.mapToDot(QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(2, 3)})), QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(1000, 1500)}));
    EXPECT_EQ(h.dotTransform().map(QPointF(2, 3)), QPointF(1000, 1500));

    EXPECT_DOUBLE_EQ(h.mapToPhysical(25000.0), 50.0);
    EXPECT_EQ(h.mapToPhysical(QPointF(500, -1000)), QPointF(1, -2));
    EXPECT_EQ(h.mapToPhysical(QRectF(-25000, -25000, 50000, 50000)), QRectF(-50, -50, 100, 100));
}

TEST(DPIPathHandlerTest, RoundTripKeepsRectangles)
{
    const Core::DPIPathHandler h(11545); // a 110 mm field
    // At about 454.5 dots per millimetre the values are not round, so the corners are compared
    // with a tolerance. The height of 0.1 mm shows that a thin rectangle survives too.
    const QRectF mm(-12.3, 4.56, 78.9, 0.1);
    const QRectF back = h.mapToPhysical(h.mapToDot(mm));
    EXPECT_TRUE(Core::isPointEqual(back.topLeft(), mm.topLeft()));
    EXPECT_TRUE(Core::isPointEqual(back.bottomRight(), mm.bottomRight()));
}

TEST(DPIPathHandlerTest, NonPositiveResolutionMapsToZeroWithoutDividingByZero)
{
    const Core::DPIPathHandler h(0);
    EXPECT_EQ(h.dotTransformFactor(), 0.0);
    EXPECT_EQ(h.mapToDot(10.0), 0.0);
    EXPECT_EQ(h.mapToPhysical(10.0), 0.0);
    // A negative resolution is treated like zero: the result is the origin, not a mirrored point.
    EXPECT_EQ(Core::DPIPathHandler(-5).mapToPhysical(QPointF(1, 1)), QPointF(0, 0));
}

} // namespace
