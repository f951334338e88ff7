// Vector output of the generator: jumps, marks, rounding, the corner rule,
// points, closing jumps, slow power ramps and the endless polygon loop.
#include "GeneratorHarness.h"

#include "laser/AnalogLaserParams.h"
#include "laser/LaserDriverParams.h"
#include "laser/SlowPowerCtrlData.h"

#include <random>

using namespace GenTest;

namespace {

struct PathCase {
    const char* name;
    QList<QVector<QPointF>> polygons; // dots, each its own group
    QVector<QPointF> points;          // dots
    QStringList expected;             // without SegmentStart
};

class GeneratorPathTest : public GeneratorTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(GeneratorPathTest, WritesTheRecords)
{
    gdoc.addLayer();
    Core::PathVariant path;
    for (const QVector<QPointF>& polygon : GetParam().polygons)
        path.addPolygon(QPolygonF(polygon));
    path.addPoints(GetParam().points);
    gdoc.add(ScriptEntity::path(path));
    EXPECT_EQ(generate().content(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Shapes, GeneratorPathTest, ::testing::Values(
    // interior angles of 90 degrees are sharp; the first mark has no predecessor
    PathCase{"Square", {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}}, {},
             {"J 0,0", "M 100,0", "C", "M 100,100", "C", "M 0,100", "C", "M 0,0", "J 0,0"}},
    // turning by 60 degrees (interior 120) is not sharp
    PathCase{"GentleTurns", {{{0, 0}, {1000, 0}, {1500, 866}, {1000, 1732}}}, {},
             {"J 0,0", "M 1000,0", "M 1500,866", "M 1000,1732", "J 1000,1732"}},
    // turning by 120 degrees (interior 60) is
    PathCase{"SharpTurns", {{{0, 0}, {1000, 0}, {500, 866}, {0, 0}}}, {},
             {"J 0,0", "M 1000,0", "C", "M 500,866", "C", "M 0,0", "J 0,0"}},
    // a zero-length move is never part of a sharp joint
    PathCase{"ZeroLengthMove", {{{0, 0}, {100, 0}, {100, 0}, {100, 100}}}, {},
             {"J 0,0", "M 100,0", "M 100,0", "M 100,100", "J 100,100"}},
    // a jump forgets the previous mark: reversing after it is no corner
    PathCase{"MarkAfterJump", {{{0, 0}, {100, 0}}, {{100, 0}, {0, 0}}}, {},
             {"J 0,0", "M 100,0", "J 100,0", "J 100,0", "M 0,0", "J 0,0"}},
    // halves round upward; the stored word is the low 16 bits
    PathCase{"Rounding", {{{10.5, -10.5}, {-10.6, 0.4}}, {{0, 0}, {40000, 0}}}, {},
             {"J 11,-10", "M -11,0", "J -11,0", "J 0,0", "M -25536,0", "J -25536,0"}},
    // polygons of one point are skipped; points follow the polygons
    PathCase{"PointsAfterPolygons", {{{5, 5}}, {{0, 0}, {10, 0}}}, {{1, 2}, {3, 4}, {5, 6}},
             {"J 0,0", "M 10,0", "J 10,0", "P 1,2", "P 3,4", "P 5,6"}}),
    CaseName());

// A polyline is written in runs with the writer's state held in registers;
// the same points marked one at a time (through the fill callbacks, which
// take the point-by-point path) must give the same pieces, byte for byte,
// wherever the point limit cuts them.
struct PolylineCase {
    const char* name;
    QVector<QPointF> points; // dots
};

QVector<QPointF> zigzagPoints(int n)
{
    QVector<QPointF> points;
    for (int i = 0; i < n; ++i)
        points.append(QPointF(100.0 * i, (i % 2) * 300.0));
    return points;
}

QVector<QPointF> straightPoints(int n)
{
    QVector<QPointF> points;
    for (int i = 0; i < n; ++i)
        points.append(QPointF(37.25 * i, -12.5 * i));
    return points;
}

// Seeded steps of every direction, halves and zero-length moves among them,
// wandering past the edge of the field and back.
QVector<QPointF> randomWalk(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> step(-800, 800);
    std::uniform_int_distribution<int> kind(0, 9);
    QVector<QPointF> points{QPointF(24000.0, 0.0)};
    for (int i = 1; i < n; ++i) {
        const QPointF last = points.last();
        const int k = kind(rng);
        if (k == 0)
            points.append(last); // zero-length move
        else
            points.append(last + QPointF(step(rng) + (k == 1 ? 0.5 : 0.0), step(rng) - (k == 2 ? 0.5 : 0.0)));
    }
    return points;
}

class GeneratorPolylineTest : public GeneratorTest, public ::testing::WithParamInterface<PolylineCase> {
protected:
    RunResult run(const PrintScript& script, int pointLimit)
    {
        gdoc = GenDoc();
        gdoc.addLayer();
        gdoc.add(script);
        return generate(pointLimit);
    }
};

TEST_P(GeneratorPolylineTest, GivesThePiecesOfPointByPointMarks)
{
    const QVector<QPointF> points = GetParam().points;
    const PrintScript pointByPoint = [points](Doc::EntityPrintInterface* p) {
        auto* gen = dynamic_cast<Print::PrintFlatDataGenerator*>(p);
        ASSERT_NE(gen, nullptr);
        gen->fillMoveTo(points.first().x(), points.first().y());
        for (int i = 1; i < points.size(); ++i)
            gen->fillLineTo(points[i].x(), points[i].y());
        gen->fillPathEnd();
    };
    // Limits around the first records, odd ones, and around the writer's
    // run of 256 points (up to 512 records).
    for (const int limit : {1, 2, 3, 5, 64, 511, 512, 513, 20000}) {
        SCOPED_TRACE(limit);
        const RunResult expected = run(pointByPoint, limit);
        const RunResult written = run(ScriptEntity::path(polyline(points)), limit);
        ASSERT_FALSE(expected.pieces.isEmpty());
        EXPECT_EQ(written.trace(), expected.trace());
        EXPECT_TRUE(written.pieces == expected.pieces);
    }
}

INSTANTIATE_TEST_SUITE_P(Polylines, GeneratorPolylineTest, ::testing::Values(
    PolylineCase{"ZigZagEveryJointACorner", zigzagPoints(700)},
    PolylineCase{"StraightNoCorner", straightPoints(700)},
    PolylineCase{"TwoPoints", straightPoints(2)},
    PolylineCase{"RandomWalkAcrossTheFieldEdge", randomWalk(1500, 20261224u)}),
    CaseName());

using GeneratorVectorTest = GeneratorTest;

TEST_F(GeneratorVectorTest, EmptyPathWritesNothing)
{
    gdoc.addLayer();
    gdoc.add(ScriptEntity::path(Core::PathVariant()));
    EXPECT_TRUE(generate().pieces.isEmpty());
}

// ---- Slow power control (analog driver) ----

class GeneratorSlowPowerTest : public GeneratorTest {
protected:
    //! Analog driver with slow power on; layer power 50, speed 500.
    void setUpLayer(double riseMm, double fallMm, bool spiral = false)
    {
        Laser::LaserDriverParams driver;
        driver.setDriverType(Laser::LaserDriverParams::Analog);
        Laser::AnalogLaserParams analog;
        analog.setEnableSlowPowerCtrl(true);
        driver.setAnalogParams(analog);
        Laser::LaserConfig::instance()->setLaserDriverParams(driver);

        const int id = gdoc.addLayer(layerParams(50.0));
        Laser::SlowPowerCtrlData spc;
        spc.setSlowPowerRiseDist(riseMm);
        spc.setSlowPowerFallDist(fallMm);
        gdoc.layer(id)->setSlowPowerCtrlData(spc);
        SpiralMark::SpiralMarkData sm;
        sm.setEnable(spiral);
        gdoc.layer(id)->setSpiralMarkData(sm);
    }
};

// 500 dots per mm on the default 100 mm field.
TEST_F(GeneratorSlowPowerTest, RampsAtBothEndsOfAnOpenPath)
{
    setUpLayer(2.0, 3.0);
    gdoc.add(ScriptEntity::path(polyline({{0, 0}, {5000, 0}, {10000, 0}, {15000, 0}})));
    // rise 2 mm and fall 3 mm at 500 mm/s: 2 x 10^6 / 500 and 3 x 10^6 / 500
    EXPECT_EQ(generate().content(),
              QStringList({"J 0,0", "ramp 50,4000", "M 5000,0", "M 10000,0", "M 13500,0", "ramp 0,6000",
                           "M 15000,0", "J 15000,0"}));
}

TEST_F(GeneratorSlowPowerTest, RampsShareAShortPathInProportion)
{
    setUpLayer(2.0, 3.0);
    // 4 mm: rise becomes 1.6 mm and fall 2.4 mm (1200 dots before the end)
    gdoc.add(ScriptEntity::path(polyline({{0, 0}, {2000, 0}})));
    const QStringList out = generate().content();
    ASSERT_EQ(out.size(), 6);
    EXPECT_EQ(out[0], "J 0,0");
    EXPECT_EQ(out[2], "M 800,0");
    EXPECT_EQ(out[4], "M 2000,0");
    EXPECT_EQ(out[5], "J 2000,0");
    // 1.6 x 10^6 / 500 and 2.4 x 10^6 / 500, truncated from a double
    EXPECT_TRUE(out[1] == "ramp 50,3200" || out[1] == "ramp 50,3199") << out[1].toStdString();
    EXPECT_TRUE(out[3] == "ramp 0,4800" || out[3] == "ramp 0,4799") << out[3].toStdString();
}

TEST_F(GeneratorSlowPowerTest, WithoutDistancesIsPlainOutput)
{
    setUpLayer(0.0, 0.0);
    gdoc.add(ScriptEntity::path(polyline({{0, 0}, {100, 0}, {100, 100}})));
    EXPECT_EQ(generate().content(), QStringList({"J 0,0", "M 100,0", "C", "M 100,100", "J 100,100"}));
}

TEST_F(GeneratorSlowPowerTest, SpiralMarkingTakesPrecedence)
{
    setUpLayer(2.0, 3.0, true);
    gdoc.add(ScriptEntity::path(polyline({{0, 0}, {5000, 0}})));
    const QStringList out = generate().content();
    ASSERT_FALSE(out.isEmpty());
    for (const QString& r : out)
        EXPECT_FALSE(r.startsWith("ramp")) << r.toStdString();
}

// ---- Endless polygon loop ----

TEST_F(GeneratorVectorTest, PolygonLoopStreamsUntilInterrupted)
{
    gdoc.addLayer();
    const QPolygonF triangle({{0, 0}, {1000, 0}, {500, 866}, {0, 0}});
    gdoc.add([triangle](Doc::EntityPrintInterface* p) { p->printPolygonLoop(triangle); });
    std::unique_ptr<Print::PrintDocument> doc = gdoc.build(20);
    Print::PrintFlatDataGenerator gen;
    gen.reset();
    gen.startGenerate(doc.get());
    RunResult run;
    gen.continueAndWait();
    takePiece(gen, run);
    for (int i = 0; i < 4; ++i) {
        gen.clearPieceData();
        gen.continueAndWait();
        takePiece(gen, run);
    }
    EXPECT_FALSE(gen.isEnd());
    gen.doInterrupt();
    EXPECT_FALSE(gen.isRunning());

    ASSERT_EQ(run.infos.size(), 5);
    const QStringList all = run.content();
    EXPECT_EQ(all.first(), "J 0,0");
    EXPECT_EQ(all.count("J 0,0"), 1);
    for (const QString& r : all.mid(1))
        EXPECT_TRUE(r.startsWith("M ") || r == "C") << r.toStdString();
    for (const auto& info : run.infos)
        EXPECT_EQ(info.continuesPath, 1u);
}

TEST_F(GeneratorVectorTest, OpenPolygonLoopJumpsBackEachPass)
{
    gdoc.addLayer();
    const QPolygonF open(QVector<QPointF>{{0, 0}, {1000, 0}});
    gdoc.add([open](Doc::EntityPrintInterface* p) { p->printPolygonLoop(open); });
    std::unique_ptr<Print::PrintDocument> doc = gdoc.build(10);
    Print::PrintFlatDataGenerator gen;
    gen.reset();
    gen.startGenerate(doc.get());
    gen.continueAndWait();
    const QStringList first = pieceTrace(decode(gen.pieceData()));
    gen.doInterrupt();
    EXPECT_EQ(first.mid(0, 5), QStringList({"S", "J 0,0", "M 1000,0", "J 0,0", "M 1000,0"}));
}

} // namespace
