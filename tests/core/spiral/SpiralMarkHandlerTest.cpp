// SpiralMarkHandler geometry and SpiralMarkData's document form.
#include "core/spiral/SpiralMarkData.h"
#include "core/spiral/SpiralMarkHandler.h"
#include "core/spiral/SpiralMarkPathInterface.h"

#include <QJsonDocument>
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

// Keeps each reported path as its own polygon and latches any call out of order in orderError, so
// that a test can check the whole sequence once at the end.
class SpiralRecorder : public SpiralMark::SpiralMarkPathInterface
{
public:
    QVector<QPolygonF> paths;
    bool orderError = false;

    void spiralPathBegin() override
    {
        // A begin while a path is still open is an error; |= keeps an error once it is set,
        // whatever follows.
        orderError |= open;
        open = true;
        paths.append(QPolygonF());
    }
    void spiralPoint(const QPointF& p) override
    {
        // A stray point is dropped, not stored: before the first path there is no last() to append
        // to.
        if (!open)
            orderError = true;
        else
            paths.last() << p;
    }
    void spiralPathEnd() override
    {
        orderError |= !open;
        open = false;
    }
    // Also true when nothing was reported, so polygons that yield no path pass; a path left open
    // fails.
    bool finished() const { return !open && !orderError; }

private:
    bool open = false;
};

// Runs the handler once with a fresh recorder. The call order is checked with EXPECT, so a wrong
// order fails the test but the paths still come back for the caller's own checks.
QVector<QPolygonF> runSpiral(const QVector<QPolygonF>& polygons, double diameter, double dist)
{
    SpiralMark::SpiralMarkHandler h;
    h.setDiameter(diameter);
    h.setCentreDist(dist);
    SpiralRecorder rec;
    h.generate(polygons, &rec);
    EXPECT_TRUE(rec.finished());
    return rec.paths;
}

// Shortest distance from p to the line, taken over its segments. It needs at least two points:
// with fewer the loop never runs and the largest double comes back.
double distanceToPolyline(const QPolygonF& line, const QPointF& p)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 1; i < line.size(); ++i) {
        const QPointF a = line.at(i - 1), ab = line.at(i) - a;
        const double len2 = QPointF::dotProduct(ab, ab);
        // t is where p projects onto the segment, as a fraction of its length. Clamping makes an
        // end point the nearest one beyond the ends, and the len2 test avoids 0/0 on a repeated
        // point. For (0,0)-(10,0) and p = (12,1), t is 120/100 = 1.2, clamped to 1, and the
        // distance is sqrt(4 + 1) = 2.236.
        const double t = std::clamp(len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0.0, 0.0, 1.0);
        const QPointF d = p - (a + ab * t);
        best = std::min(best, std::sqrt(QPointF::dotProduct(d, d)));
    }
    return best;
}

struct SpiralCase {
    const char* name;
    QPolygonF polygon;
    double diameter;  // polygon units
    double dist;      // polygon units per turn
    int points;       // turns x points per turn over the length, plus the end point
};

class SpiralPaths : public ::testing::TestWithParam<SpiralCase> {};

TEST_P(SpiralPaths, WobblesAlongThePathWithinTheRadius)
{
    const SpiralCase& c = GetParam();
    const QVector<QPolygonF> paths = runSpiral({c.polygon}, c.diameter, c.dist);
    ASSERT_EQ(paths.size(), 1);
    const QPolygonF& path = paths.first();
    EXPECT_EQ(path.size(), c.points);
    double farthest = 0;
    for (const QPointF& p : path)
        farthest = std::max(farthest, distanceToPolyline(c.polygon, p));
    // Points circle a centre that runs along the path, so none can be further off than the radius;
    // the 1e-9 only absorbs rounding.
    EXPECT_LE(farthest, c.diameter / 2 + 1e-9);
    // It really wobbles: points reach out to (nearly) the full radius.
    EXPECT_GT(farthest, c.diameter / 2 * 0.9);
    // Starts at angle 0 around the first point, ends around the last.
    EXPECT_NEAR(path.first().x(), c.polygon.first().x() + c.diameter / 2, 1e-9);
    EXPECT_NEAR(path.first().y(), c.polygon.first().y(), 1e-9);
    // Only the distance is checked here, as the closing angle depends on the number of turns:
    // after 2.5 turns the path ends opposite the angle it began at.
    const QPointF d = path.last() - c.polygon.last();
    EXPECT_NEAR(std::hypot(d.x(), d.y()), c.diameter / 2, 1e-9);
}

// Most rows count in turns, so they follow the handler's constant. The partial_turn row writes 80
// outright, which is 2.5 turns at 32 points each.
const int kTurn = SpiralMark::SpiralMarkHandler::kPointsPerTurn;

// The expected count is length / dist x points per turn, plus one. For repeated_point the length
// is 5 + 0 + 4 = 9, so nine turns.
const SpiralCase kSpiralCases[] = {
    // 10 long, one turn per unit: 10 turns.
    {"straight_line", poly({QPointF(0, 0), QPointF(10, 0)}), 1.0, 1.0, 10 * kTurn + 1},
    // Perimeter 40 of a closed square, a turn every 0.5.
    {"closed_square", poly({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10), QPointF(0, 0)}),
     0.4, 0.5, 80 * kTurn + 1},
    // 2.5 turns: the last step is a partial one ending at the end point.
    {"partial_turn", poly({QPointF(1, 1), QPointF(1, 3.5)}), 2.0, 1.0, 80 + 1},
    // A repeated point adds no length.
    {"repeated_point", poly({QPointF(0, 0), QPointF(3, 4), QPointF(3, 4), QPointF(3, 0)}), 0.5, 1.0, 9 * kTurn + 1},
};

// The row name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Spiral, SpiralPaths, ::testing::ValuesIn(kSpiralCases),
                         [](const ::testing::TestParamInfo<SpiralCase>& row) {
                             return std::string(row.param.name);
                         });

struct PlainCase {
    const char* name;
    QPolygonF polygon;
    double diameter;
    double dist;
};

class SpiralPlain : public ::testing::TestWithParam<PlainCase> {};

// Where no spiral can be made, the polygon comes back unchanged as one path, so the mark is not
// lost.
TEST_P(SpiralPlain, ReportsThePolygonItself)
{
    const PlainCase& c = GetParam();
    const QVector<QPolygonF> paths = runSpiral({c.polygon}, c.diameter, c.dist);
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(paths.first(), c.polygon);
}

// Must stay above kPlainCases: objects of one file are initialised in the order they are defined,
// and the rows copy this line.
const QPolygonF kLine = poly({QPointF(0, 0), QPointF(10, 0)});

// NaN has a row of its own because it fails every ordered comparison: a check for "diameter <= 0"
// alone would let it through.
const PlainCase kPlainCases[] = {
    {"zero_diameter", kLine, 0, 1},
    {"negative_diameter", kLine, -1, 1},
    {"zero_distance", kLine, 1, 0},
    {"negative_distance", kLine, 1, -0.5},
    {"nan_diameter", kLine, std::numeric_limits<double>::quiet_NaN(), 1},
    {"single_point", poly({QPointF(2, 3)}), 1, 1},
    {"zero_length", poly({QPointF(2, 3), QPointF(2, 3)}), 1, 1},
    // 1e6 long with a turn every 1e-4: 3e11 points would be a runaway.
    {"runaway_point_count", poly({QPointF(0, 0), QPointF(1e6, 0)}), 1, 1e-4},
};

INSTANTIATE_TEST_SUITE_P(Spiral, SpiralPlain, ::testing::ValuesIn(kPlainCases),
                         [](const ::testing::TestParamInfo<PlainCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(SpiralMarkHandler, OnePathPerPolygonAndNoneForEmptyOnes)
{
    // The empty polygon stands in the middle, so the second path also shows that the polygons
    // after it are still handled, in order.
    const QVector<QPolygonF> paths = runSpiral(
        {kLine, QPolygonF(), poly({QPointF(0, 5), QPointF(4, 5)})}, 1, 1);
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0].size(), 10 * kTurn + 1);
    EXPECT_EQ(paths[1].size(), 4 * kTurn + 1);
}

TEST(SpiralMarkHandler, ListInputMatchesVectorInput)
{
    SpiralMark::SpiralMarkHandler h;
    h.setDiameter(1);
    h.setCentreDist(0.5);
    SpiralRecorder a, b;
    h.generate(QList<QPolygonF>{kLine}, &a);
    h.generate(QVector<QPolygonF>{kLine}, &b);
    EXPECT_EQ(a.paths, b.paths);
    h.generate(QList<QPolygonF>{kLine}, nullptr);  // no receiver: nothing to do, no crash
}

TEST(SpiralMarkData, JsonRoundTripAndDefaults)
{
    SpiralMark::SpiralMarkData d;
    d.setEnable(true);
    d.setDiameter(0.8);
    d.setCentreDist(0.03);
    // Goes through the written text and not just the JSON object, so the numbers must survive
    // printing and parsing as well.
    const QByteArray text = QJsonDocument(d.toJson()).toJson();
    EXPECT_EQ(SpiralMark::SpiralMarkData::fromJson(QJsonDocument::fromJson(text).object()), d);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever the order
    // of insertion.
    EXPECT_EQ(d.toJson().keys(), (QStringList{"centreDist", "diameter", "enable"}));

    // Values of the wrong type must leave the defaults in place; the missing centreDist does the
    // same.
    QJsonObject bad;
    bad.insert("diameter", "big");
    bad.insert("enable", "yes");
    EXPECT_EQ(SpiralMark::SpiralMarkData::fromJson(bad), SpiralMark::SpiralMarkData());

    // One differing field must break equality, or the round trip comparison above would prove
    // little.
    SpiralMark::SpiralMarkData other = d;
    other.setCentreDist(0.04);
    EXPECT_NE(other, d);
}

}  // namespace
