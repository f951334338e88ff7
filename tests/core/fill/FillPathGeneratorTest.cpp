// Hatch, ring and island fills of FillPathGenerator.
#include "FillRecorder.h"
#include "ConsoleCapture.h"

#include "core/fill/FillData.h"
#include "core/fill/FillPathGenerator.h"

#include <QLineF>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Brace lists of points are ambiguous for QPolygonF's constructors.
QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

using Paths = QVector<QVector<QPointF>>;

QPolygonF rect(double x0, double y0, double x1, double y1)
{
    return poly({QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)});
}

QPolygonF circle(double cx, double cy, double r, int n)
{
    QPolygonF p;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        p << QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return p;
}

Fill::FillData hatch(double angle, double spacing, int loopType = Fill::FillData::OneDirection)
{
    Fill::FillData d;
    d.setEnable(true);
    d.setRotateAngle(angle);
    d.setSpacing(spacing);
    d.setLoopType(loopType);
    return d;
}

Paths runFill(const QVector<QPolygonF>& polygons, const Fill::FillData& data, FillRecorder* rec = nullptr)
{
    FillRecorder local;
    FillRecorder* r = rec ? rec : &local;
    Fill::FillPathGenerator gen(r);
    gen.setData(data);
    gen.fill(polygons);
    EXPECT_TRUE(r->finished()) << "unbalanced move/line/end callbacks";
    return r->paths;
}

bool insideEvenOdd(const QVector<QPolygonF>& polygons, const QPointF& p)
{
    bool inside = false;
    for (const QPolygonF& poly : polygons)
        if (poly.containsPoint(p, Qt::OddEvenFill))
            inside = !inside;
    return inside;
}

double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    const QPointF d = p - (a + ab * t);
    return std::sqrt(QPointF::dotProduct(d, d));
}

double distanceToOutline(const QVector<QPolygonF>& polygons, const QPointF& p)
{
    double best = std::numeric_limits<double>::max();
    for (const QPolygonF& poly : polygons)
        for (int i = 0; i < poly.size(); ++i)
            best = std::min(best, distanceToSegment(p, poly.at(i), poly.at((i + 1) % poly.size())));
    return best;
}

// Rules every hatch must obey: straight lines along the angle, on a grid of
// the spacing, ends on the outline, inside along their length, maximal (just
// beyond an end is outside), no two on one line overlapping or touching, and
// together covering the area.
::testing::AssertionResult isValidHatch(const QVector<QPolygonF>& polygons, const Paths& paths,
                                        double angle, double spacing, bool oneDirection,
                                        double area)
{
    const double a = angle * M_PI / 180.0;
    const QPointF dir(std::cos(a), std::sin(a));
    const QPointF normal(-dir.y(), dir.x());
    struct Line { double offset; double from; double to; };
    std::vector<Line> lines;
    double total = 0.0;
    for (int i = 0; i < paths.size(); ++i) {
        const QVector<QPointF>& p = paths[i];
        if (p.size() != 2)
            return ::testing::AssertionFailure() << "path " << i << " has " << p.size() << " points";
        const QPointF d = p[1] - p[0];
        const double len = std::sqrt(QPointF::dotProduct(d, d));
        if (len < 1e-9)
            return ::testing::AssertionFailure() << "path " << i << " is empty";
        if (std::fabs(QPointF::dotProduct(d, normal)) > 1e-9 * std::max(1.0, len))
            return ::testing::AssertionFailure() << "path " << i << " is not along the angle";
        if (oneDirection && QPointF::dotProduct(d, dir) < 0)
            return ::testing::AssertionFailure() << "path " << i << " runs backwards";
        for (const QPointF& end : p)
            if (distanceToOutline(polygons, end) > 1e-6)
                return ::testing::AssertionFailure() << "path " << i << " ends off the outline";
        for (double f : {0.03, 0.13, 0.37, 0.61, 0.89, 0.97})
            if (!insideEvenOdd(polygons, p[0] + d * f))
                return ::testing::AssertionFailure() << "path " << i << " leaves the area at " << f;
        const QPointF unit = d / len;
        if (insideEvenOdd(polygons, p[1] + unit * 1e-4) || insideEvenOdd(polygons, p[0] - unit * 1e-4))
            return ::testing::AssertionFailure() << "path " << i << " stops inside the area";
        const double s0 = QPointF::dotProduct(p[0], dir), s1 = QPointF::dotProduct(p[1], dir);
        lines.push_back({QPointF::dotProduct(p[0], normal), std::min(s0, s1), std::max(s0, s1)});
        total += len;
    }
    std::sort(lines.begin(), lines.end(), [](const Line& l, const Line& r) {
        return l.offset < r.offset - 1e-9 || (std::fabs(l.offset - r.offset) <= 1e-9 && l.from < r.from);
    });
    for (size_t i = 0; i < lines.size(); ++i) {
        const double steps = (lines[i].offset - lines[0].offset) / spacing;
        if (std::fabs(steps - std::round(steps)) > 1e-6)
            return ::testing::AssertionFailure() << "line off the spacing grid";
        if (i > 0 && std::fabs(lines[i].offset - lines[i - 1].offset) <= 1e-9
            && lines[i].from <= lines[i - 1].to + 1e-9)
            return ::testing::AssertionFailure() << "two paths overlap or touch on one line";
    }
    // Each line stands for a band one spacing wide.
    if (std::fabs(total * spacing - area) > 0.05 * area)
        return ::testing::AssertionFailure() << "covered " << total * spacing << " of " << area;
    return ::testing::AssertionSuccess();
}

struct HatchCase {
    const char* name;
    QVector<QPolygonF> polygons;
    double angle;      // degrees
    double spacing;    // polygon units
    int loopType;
    int paths;         // expected number of paths; -1 not checked
    double area;       // even-odd area of the polygons
};

class HatchShapes : public ::testing::TestWithParam<HatchCase> {};

TEST_P(HatchShapes, ObeysHatchRules)
{
    const HatchCase& c = GetParam();
    const Paths paths = runFill(c.polygons, hatch(c.angle, c.spacing, c.loopType));
    if (c.paths >= 0) {
        EXPECT_EQ(paths.size(), c.paths);
    }
    EXPECT_TRUE(isValidHatch(c.polygons, paths, c.angle, c.spacing,
                             c.loopType == Fill::FillData::OneDirection, c.area));
}

QPolygonF reversedOf(QPolygonF p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

QPolygonF closedSquare()
{
    QPolygonF p = rect(0, 0, 10, 10);
    p << p.first();
    return p;
}

const HatchCase kHatchCases[] = {
    // The plain square at the three angles of the fill dialog and an odd one.
    {"square_0", {rect(0, 0, 10, 10)}, 0, 1, 0, 10, 100},
    {"square_45", {rect(0, 0, 10, 10)}, 45, 1, 0, 14, 100},
    {"square_90", {rect(0, 0, 10, 10)}, 90, 1, 0, 10, 100},
    {"square_30", {rect(0, 0, 10, 10)}, 30, 0.7, 0, -1, 100},
    {"square_minus_45", {rect(0, 0, 10, 10)}, -45, 1, 0, 14, 100},
    // A closing point equal to the first is not an extra edge.
    {"square_closed", {closedSquare()}, 0, 1, 0, 10, 100},
    // A hole splits the lines through it; its orientation does not matter.
    {"square_hole", {rect(0, 0, 10, 10), rect(3, 3, 7, 7)}, 0, 1, 0, 14, 84},
    {"square_hole_reversed", {rect(0, 0, 10, 10), reversedOf(rect(3, 3, 7, 7))}, 0, 1, 0, 14, 84},
    {"square_hole_45", {rect(0, 0, 10, 10), rect(3, 3, 7, 7)}, 45, 0.5, 0, -1, 84},
    // Squares sharing an edge fill as one area: one line each, not two.
    {"touching_squares", {rect(0, 0, 10, 10), rect(10, 0, 20, 10)}, 0, 1, 0, 10, 200},
    {"touching_squares_90", {rect(0, 0, 10, 10), rect(10, 0, 20, 10)}, 90, 1, 0, 20, 200},
    {"corner_touching", {rect(0, 0, 10, 10), rect(10, 10, 20, 20)}, 0, 1, 0, 20, 200},
    // Even-odd: the overlap of two squares is a hole.
    {"overlapping_squares", {rect(0, 0, 10, 10), rect(5, 0, 15, 10)}, 0, 1, 0, 20, 100},
    // Vertices exactly on scan lines: a notch tip (local minimum), a bend in
    // a side, a hole with a horizontal bottom and an apex on lines.
    {"notch_tip_on_line",
     {poly({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(6, 10), QPointF(5, 5.5),
                 QPointF(4, 10), QPointF(0, 10)})}, 0, 1, 0, 14, 95.5},
    {"bent_side_on_line",
     {poly({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10), QPointF(1, 4.5)})},
     0, 1, 0, 10, 95},
    {"hole_vertices_on_lines",
     {rect(0, 0, 10, 10), poly({QPointF(3, 2.5), QPointF(7, 2.5), QPointF(5, 6.5)})},
     0, 1, 0, 14, 92},
    // Self-intersecting outline: two triangles.
    {"bowtie", {poly({QPointF(0, 0), QPointF(10, 10), QPointF(10, 0), QPointF(0, 10)})}, 0, 1, 0, 20, 50},
    // Many vertices, many edges per line.
    {"circle_20000", {circle(0, 0, 10, 20000)}, 0, 0.5, 0, 40, M_PI * 100},
    {"circle_20000_60", {circle(0, 0, 10, 20000)}, 60, 0.5, 0, -1, M_PI * 100},
    // Alternating order obeys the same rules except the direction.
    {"alternating_hole", {rect(0, 0, 10, 10), rect(3, 3, 7, 7)}, 0, 1, 2, 14, 84},
    // Islands one after another; the islands' lines stay on one grid.
    {"islands_hole_45", {rect(0, 0, 10, 10), rect(3, 3, 7, 7), rect(20, 0, 30, 10)}, 45, 0.5, 3, -1, 184},
};

INSTANTIATE_TEST_SUITE_P(Fill, HatchShapes, ::testing::ValuesIn(kHatchCases),
                         [](const ::testing::TestParamInfo<HatchCase>& row) {
                             return std::string(row.param.name);
                         });

void expectPoint(const QPointF& actual, double x, double y)
{
    EXPECT_NEAR(actual.x(), x, 1e-9);
    EXPECT_NEAR(actual.y(), y, 1e-9);
}

TEST(FillPathGenerator, SquareAtZeroDegreesRunsLeftToRightBottomUp)
{
    const Paths paths = runFill({rect(0, 0, 10, 10)}, hatch(0, 1));
    ASSERT_EQ(paths.size(), 10);
    for (int k = 0; k < 10; ++k) {
        ASSERT_EQ(paths[k].size(), 2);
        expectPoint(paths[k][0], 0, k + 0.5);
        expectPoint(paths[k][1], 10, k + 0.5);
    }
}

TEST(FillPathGenerator, SquareAtNinetyDegreesHasExactVerticalLines)
{
    const Paths paths = runFill({rect(0, 0, 10, 10)}, hatch(90, 1));
    ASSERT_EQ(paths.size(), 10);
    QVector<double> xs;
    for (const auto& p : paths) {
        ASSERT_EQ(p.size(), 2);
        EXPECT_EQ(p[0].x(), p[1].x());
        EXPECT_EQ(p[0].y(), 0.0);   // upwards: +y is the 90 degree direction
        EXPECT_EQ(p[1].y(), 10.0);
        xs << p[0].x();
    }
    std::sort(xs.begin(), xs.end());
    for (int k = 0; k < 10; ++k)
        EXPECT_DOUBLE_EQ(xs[k], k + 0.5);
}

TEST(FillPathGenerator, HoleSplitsTheLinesThroughIt)
{
    const Paths paths = runFill({rect(0, 0, 10, 10), rect(3, 3, 7, 7)}, hatch(0, 1));
    ASSERT_EQ(paths.size(), 14);
    // y = 0.5, 1.5, 2.5: whole; 3.5 .. 6.5: left and right of the hole.
    expectPoint(paths[2][0], 0, 2.5);
    expectPoint(paths[2][1], 10, 2.5);
    expectPoint(paths[3][0], 0, 3.5);
    expectPoint(paths[3][1], 3, 3.5);
    expectPoint(paths[4][0], 7, 3.5);
    expectPoint(paths[4][1], 10, 3.5);
    expectPoint(paths[10][0], 7, 6.5);
    expectPoint(paths[10][1], 10, 6.5);
    expectPoint(paths[11][0], 0, 7.5);
    expectPoint(paths[11][1], 10, 7.5);
}

TEST(FillPathGenerator, TouchingSquaresGiveOneLineAcrossBoth)
{
    const Paths paths = runFill({rect(0, 0, 10, 10), rect(10, 0, 20, 10)}, hatch(0, 1));
    ASSERT_EQ(paths.size(), 10);
    for (const auto& p : paths) {
        EXPECT_NEAR(p[0].x(), 0, 1e-9);
        EXPECT_NEAR(p[1].x(), 20, 1e-9);
    }
}

struct DegenerateCase {
    const char* name;
    QVector<QPolygonF> polygons;
    double spacing;
    bool fails;  // a spacing error, not merely nothing to fill
};

class DegenerateFill : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(DegenerateFill, ReportsNothing)
{
    for (int loopType : {0, 1, 2, 3}) {
        FillRecorder rec;
        Fill::FillData data = hatch(30, GetParam().spacing, loopType);
        runFill(GetParam().polygons, data, &rec);
        EXPECT_TRUE(rec.paths.isEmpty()) << "loop type " << loopType;
    }
}

// A fill that cannot be made says so, as a result and a warning line, rather
// than leaving the shape quietly unmarked.
TEST_P(DegenerateFill, FailsOnlyOnASpacingError)
{
    for (int loopType : {0, 1, 2, 3}) {
        TestSupport::ConsoleCapture console;
        FillRecorder rec;
        Fill::FillPathGenerator gen(&rec);
        gen.setData(hatch(30, GetParam().spacing, loopType));
        const bool filled = gen.fill(GetParam().polygons);
        EXPECT_EQ(filled, !GetParam().fails) << "loop type " << loopType;
        EXPECT_EQ(gen.error().isEmpty(), !GetParam().fails) << "loop type " << loopType;
        const QStringList warnings = console.lines(Core::ConsoleSingleton::Warning);
        EXPECT_EQ(warnings.size(), GetParam().fails ? 1 : 0) << "loop type " << loopType;
        if (GetParam().fails && !warnings.isEmpty()) {
            EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("FillPathGenerator::fill:: spacing ")))
                << warnings.first().toStdString();
        }
    }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const DegenerateCase kDegenerateCases[] = {
    {"no_polygons", {}, 1, false},
    {"empty_polygon", {QPolygonF()}, 1, false},
    {"one_point", {poly({QPointF(1, 1)})}, 1, false},
    {"two_points", {poly({QPointF(0, 0), QPointF(10, 10)})}, 1, false},
    {"repeated_point", {poly({QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), QPointF(1, 1)})}, 1, false},
    {"collinear", {poly({QPointF(0, 0), QPointF(5, 5), QPointF(10, 10)})}, 1, false},
    {"back_and_forth", {poly({QPointF(0, 0), QPointF(10, 0), QPointF(5, 0)})}, 1, false},
    {"not_a_number", {poly({QPointF(0, 0), QPointF(kNaN, 0), QPointF(10, 10)})}, 1, false},
    {"zero_spacing", {rect(0, 0, 10, 10)}, 0, true},
    {"negative_spacing", {rect(0, 0, 10, 10)}, -1, true},
    {"nan_spacing", {rect(0, 0, 10, 10)}, kNaN, true},
    // Billions of lines: a spacing error, not a job to run.
    {"runaway_spacing", {rect(0, 0, 1000, 1000)}, 1e-7, true},
};

INSTANTIATE_TEST_SUITE_P(Fill, DegenerateFill, ::testing::ValuesIn(kDegenerateCases),
                         [](const ::testing::TestParamInfo<DegenerateCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(FillPathGenerator, DegeneratePolygonBesideARealOneIsIgnored)
{
    const Paths paths = runFill({poly({QPointF(0, 0), QPointF(50, 50)}), rect(0, 0, 10, 10)},
                                hatch(0, 1));
    EXPECT_EQ(paths.size(), 10);
}

TEST(FillPathGenerator, AlternatingReversesEveryOtherLine)
{
    const Paths paths = runFill({rect(0, 0, 10, 10)}, hatch(0, 1, Fill::FillData::Alternating));
    ASSERT_EQ(paths.size(), 10);
    for (int k = 0; k < 10; ++k) {
        const double from = k % 2 == 0 ? 0 : 10;
        expectPoint(paths[k][0], from, k + 0.5);
        expectPoint(paths[k][1], 10 - from, k + 0.5);
    }
}

TEST(FillPathGenerator, AlternatingReversesTheOrderOfSpansOnALine)
{
    const Paths paths = runFill({rect(0, 0, 10, 10), rect(3, 3, 7, 7)},
                                hatch(0, 1, Fill::FillData::Alternating));
    ASSERT_EQ(paths.size(), 14);
    // Line y = 3.5 is the fourth line: reversed, right span first.
    expectPoint(paths[3][0], 10, 3.5);
    expectPoint(paths[3][1], 7, 3.5);
    expectPoint(paths[4][0], 3, 3.5);
    expectPoint(paths[4][1], 0, 3.5);
}

TEST(FillPathGenerator, SeparateIslandsFinishOneIslandBeforeTheNext)
{
    const QVector<QPolygonF> squares = {rect(0, 0, 10, 10), rect(20, 0, 30, 10)};
    // Plain hatching visits both squares on every line.
    const Paths plain = runFill(squares, hatch(0, 1));
    ASSERT_EQ(plain.size(), 20);
    EXPECT_NEAR(plain[0][1].x(), 10, 1e-9);
    EXPECT_NEAR(plain[1][0].x(), 20, 1e-9);

    const Paths islands = runFill(squares, hatch(0, 1, Fill::FillData::SeparateIslands));
    ASSERT_EQ(islands.size(), 20);
    for (int i = 0; i < 20; ++i) {
        const double mid = (islands[i][0].x() + islands[i][1].x()) / 2;
        EXPECT_EQ(mid < 15, i < 10) << "path " << i;
        EXPECT_NEAR(islands[i][0].y(), (i % 10) + 0.5, 1e-6);
    }
}

TEST(FillPathGenerator, IslandInsideAHoleIsItsOwnIsland)
{
    // Frame with a square in its hole: the inner square is filled after the
    // frame, and nothing is drawn in the gap.
    const QVector<QPolygonF> polys = {rect(0, 0, 10, 10), rect(2, 2, 8, 8), rect(4, 4, 6, 6)};
    const Paths paths = runFill(polys, hatch(0, 0.5, Fill::FillData::SeparateIslands));
    EXPECT_TRUE(isValidHatch(polys, paths, 0, 0.5, false, 100 - 36 + 4));
    ASSERT_FALSE(paths.isEmpty());
    for (int i = paths.size() - 4; i < paths.size(); ++i) {
        EXPECT_NEAR(std::min(paths[i][0].x(), paths[i][1].x()), 4, 1e-6);
        EXPECT_NEAR(std::max(paths[i][0].x(), paths[i][1].x()), 6, 1e-6);
    }
}

TEST(FillPathGenerator, EdgeOffsetInsetsTheLines)
{
    Fill::FillData data = hatch(0, 1);
    data.setEdgeOffset(1);
    const Paths paths = runFill({rect(0, 0, 10, 10)}, data);
    ASSERT_EQ(paths.size(), 8);
    // The inset outline passes through Clipper's integer grid: near, not exact.
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(paths[k][0].x(), 1, 1e-6);
        EXPECT_NEAR(paths[k][1].x(), 9, 1e-6);
        EXPECT_NEAR(paths[k][0].y(), k + 1.5, 1e-6);
    }
}

TEST(FillPathGenerator, RingsOfASquareStepInwardsBySpacing)
{
    const Paths rings = runFill({rect(0, 0, 10, 10)}, hatch(0, 1, Fill::FillData::ContourRings));
    ASSERT_EQ(rings.size(), 5);  // insets 0.5, 1.5, 2.5, 3.5, 4.5
    for (int k = 0; k < rings.size(); ++k) {
        const QVector<QPointF>& ring = rings[k];
        ASSERT_GE(ring.size(), 5);
        EXPECT_EQ(ring.first(), ring.last()) << "ring " << k << " is not closed";
        const QRectF box = QPolygonF(ring).boundingRect();
        const double inset = 0.5 + k;
        EXPECT_NEAR(box.left(), inset, 1e-6);
        EXPECT_NEAR(box.top(), inset, 1e-6);
        EXPECT_NEAR(box.right(), 10 - inset, 1e-6);
        EXPECT_NEAR(box.bottom(), 10 - inset, 1e-6);
    }
}

TEST(FillPathGenerator, RingsGoAroundHoles)
{
    // Frame 0..10 with hole 4..6: the band is 4 wide, so two rings around the
    // outside and two around the hole (insets 0.5 and 1.5 from each edge),
    // then the centre of the band (its outline and the hole's, 2 in), because
    // across the corners' diagonal the band is wider than four spacings.
    const QVector<QPolygonF> frame = {rect(0, 0, 10, 10), rect(4, 4, 6, 6)};
    const Paths rings = runFill(frame, hatch(0, 1, Fill::FillData::ContourRings));
    ASSERT_EQ(rings.size(), 6);
    for (const auto& ring : rings)
        for (const QPointF& p : ring)
            EXPECT_TRUE(insideEvenOdd(frame, p)) << p.x() << "," << p.y();
}

// Unmarked bands of a ring fill, measured along a cut across the shape: the
// distances between successive crossings of the rings (and the shape's own
// edges at the ends of the cut) must not exceed the spacing.
struct RingGapCase {
    const char* name;
    QVector<QPolygonF> polygons;
    double spacing;
    QLineF cut;           // across the shape, from edge to edge
    int minPaths;         // rings and centre pieces, at least
};

void PrintTo(const RingGapCase& row, std::ostream* os) { *os << row.name; }

class RingGaps : public ::testing::TestWithParam<RingGapCase> {};

// Where the segment a-b crosses the line cut, as a fraction along cut.
bool crossing(const QLineF& cut, const QPointF& a, const QPointF& b, double* t)
{
    QPointF at;
    if (cut.intersects(QLineF(a, b), &at) != QLineF::BoundedIntersection)
        return false;
    *t = QLineF(cut.p1(), at).length() / cut.length();
    return true;
}

TEST_P(RingGaps, NoBandWiderThanTheSpacing)
{
    const RingGapCase& row = GetParam();
    const Paths rings = runFill(row.polygons, hatch(0, row.spacing, Fill::FillData::ContourRings));
    std::vector<double> at = {0.0, 1.0};
    for (const auto& ring : rings) {
        for (int i = 1; i < ring.size(); ++i) {
            double t = 0;
            if (crossing(row.cut, ring[i - 1], ring[i], &t))
                at.push_back(t);
        }
    }
    std::sort(at.begin(), at.end());
    double widest = 0;
    for (size_t i = 1; i < at.size(); ++i)
        widest = std::max(widest, (at[i] - at[i - 1]) * row.cut.length());
    EXPECT_LE(widest, row.spacing * 1.05) << "widest unmarked band along the cut";
    EXPECT_GE(rings.size(), row.minPaths);
}

const RingGapCase kRingGapCases[] = {
    // Half-width 0.3 at spacing 0.04: rings up to 0.26 in, then a centre piece.
    {"bar_between_whole_spacings", {rect(0, 0, 5, 0.6)}, 0.04, QLineF(2.5, 0, 2.5, 0.6), 8},
    // Half-width 0.32, a whole number of spacings from the first ring: rings only.
    {"bar_of_whole_spacings", {rect(0, 0, 5, 0.64)}, 0.04, QLineF(2.5, 0, 2.5, 0.64), 8},
    // A 0.6 arm on a 3 mm block: the arm's rings end long before the block's.
    {"arm_on_a_block",
     {poly({QPointF(0, 0), QPointF(3, 0), QPointF(3, 1.2), QPointF(6, 1.2), QPointF(6, 1.8), QPointF(3, 1.8),
            QPointF(3, 3), QPointF(0, 3)})},
     0.04, QLineF(4.5, 1.2, 4.5, 1.8), 1},
    {"disc", {circle(0, 0, 0.33, 96)}, 0.04, QLineF(-0.33, 0, 0.33, 0), 8},
    // A module of a code: rings 0.03 to 0.21 in, 0.04 left to the centre.
    {"module", {rect(0, 0, 0.5, 0.5)}, 0.06, QLineF(0.25, 0, 0.25, 0.5), 5},
};

INSTANTIATE_TEST_SUITE_P(Fill, RingGaps, ::testing::ValuesIn(kRingGapCases),
                         [](const ::testing::TestParamInfo<RingGapCase>& row) {
                             return std::string(row.param.name);
                         });

struct InterruptCase {
    const char* name;
    int loopType;
};

class FillInterruption : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(FillInterruption, StopsAfterTheFirstPath)
{
    FillRecorder rec;
    rec.interruptAfter = 1;
    runFill({rect(0, 0, 10, 10), rect(20, 0, 30, 10)}, hatch(0, 1, GetParam().loopType), &rec);
    EXPECT_EQ(rec.paths.size(), 1);
    EXPECT_EQ(rec.interruptQueries, 2);  // asked before each path, never after the stop
}

TEST_P(FillInterruption, InterruptedBeforeStartReportsNothing)
{
    FillRecorder rec;
    rec.interruptAfter = 0;
    runFill({rect(0, 0, 10, 10)}, hatch(0, 1, GetParam().loopType), &rec);
    EXPECT_TRUE(rec.paths.isEmpty());
}

const InterruptCase kInterruptCases[] = {
    {"one_direction", Fill::FillData::OneDirection},
    {"rings", Fill::FillData::ContourRings},
    {"alternating", Fill::FillData::Alternating},
    {"islands", Fill::FillData::SeparateIslands},
};

INSTANTIATE_TEST_SUITE_P(Fill, FillInterruption, ::testing::ValuesIn(kInterruptCases),
                         [](const ::testing::TestParamInfo<InterruptCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(FillPathGenerator, ListAndVectorInputsFillAlike)
{
    FillRecorder a, b;
    Fill::FillPathGenerator genA(&a), genB(&b);
    genA.setData(hatch(45, 1));
    genB.setData(hatch(45, 1));
    genA.fill(QList<QPolygonF>{rect(0, 0, 10, 10)});
    genB.fill(QVector<QPolygonF>{rect(0, 0, 10, 10)});
    EXPECT_EQ(a.paths, b.paths);
    EXPECT_FALSE(a.paths.isEmpty());
}

}  // namespace
