// Fills and spirals: sub-parameter blocks, repeats with rotation, overall
// calculation, retracing of dense fill lines, spiral replacement of
// outlines and fill lines.
#include "GeneratorHarness.h"

#include "core/fill/FillData.h"
#include "core/spiral/SpiralMarkData.h"
#include "doc/FillMarkData.h"
#include "laser/SubMarkParams.h"

#include <QLineF>
#include <QRegularExpression>

#include <cmath>

using namespace GenTest;

namespace {

// 500 dots per mm on the default 100 mm field: fill lengths are in mm.
const double kSquareDots = 1000.0;

// All the squares lie exactly on top of each other, which is what lets an even-odd fill of two of
// them cancel out. Each side is 1000 dots, or 2 mm.
Core::PathVariant squares(int count)
{
    Core::PathVariant path;
    for (int i = 0; i < count; ++i)
        path.addRect(QRectF(0, 0, kSquareDots, kSquareDots), true);
    return path;
}

// Everything not set here keeps the FillData defaults; tests change angle, repeats or calculation
// type on the returned copy.
Fill::FillData hatch(double spacingMm, int loopType = 0)
{
    Fill::FillData fill;
    fill.setEnable(true);
    fill.setSpacing(spacingMm);
    fill.setLoopType(loopType);
    return fill;
}

// A record without coordinates gives (0,0), the same as a real point at the origin, so callers
// that need the difference check the record's prefix first.
QPoint pointOf(const QString& record)
{
    static const QRegularExpression xy(QStringLiteral("^[JMPD] (-?\\d+),(-?\\d+)$"));
    const QRegularExpressionMatch m = xy.match(record);
    return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint();
}

//! Mark moves (from, to) of a record list, retraces included.
QVector<QLineF> markMoves(const QStringList& records)
{
    QVector<QLineF> moves;
    // Tracks the current position. Jumps only move it, while each mark adds a line from it and
    // then moves it.
    QPoint at;
    for (const QString& r : records) {
        if (r.startsWith("J ")) {
            at = pointOf(r);
        } else if (r.startsWith("M ")) {
            moves.append(QLineF(at, pointOf(r)));
            at = pointOf(r);
        }
    }
    return moves;
}

//! For each fill line (a MarkTo not part of a retrace), how many
//! back-and-forth passes follow it.
QVector<int> retracesPerLine(const QStringList& r)
{
    QVector<int> out;
    QPoint from;
    for (int i = 0; i < r.size(); ++i) {
        if (r[i].startsWith("J ")) {
            from = pointOf(r[i]);
            continue;
        }
        if (!r[i].startsWith("M "))
            continue;
        const QPoint to = pointOf(r[i]);
        // Rebuilds the record text for a point, so the retrace pattern can be compared as strings.
        const auto xy = [](const char* op, const QPoint& p) {
            return QStringLiteral("%1 %2,%3").arg(op).arg(p.x()).arg(p.y());
        };
        int k = 0;
        // One pass is four records after the line itself: jump to its end, mark back, jump to its
        // start, mark forward again. For a line from A to B with one pass the records are J A, M
        // B, J B, M A, J A, M B, and k becomes 1.
        while (i + 4 < r.size() && r[i + 1] == xy("J", to) && r[i + 2] == xy("M", from)
               && r[i + 3] == xy("J", from) && r[i + 4] == xy("M", to)) {
            ++k;
            // Skips the pass just matched, so its two marks are not taken for fill lines by the
            // outer loop.
            i += 4;
        }
        out.append(k);
        // A following mark without a jump starts where this line ended.
        from = to;
    }
    return out;
}

class GeneratorFillTest : public GeneratorTest {
protected:
    //! One entity of `path` with the given fills.
    void addFilled(const Core::PathVariant& path, const QList<Doc::FillMarkData>& fills, bool separate = false)
    {
        QSharedPointer<ScriptEntity> e = gdoc.add(ScriptEntity::path(path));
        e->setFillMarkDatas(fills);
        e->setSeparate(separate);
    }
    // Changes the layer inside gdoc, so it takes effect in the next generate() and can be called
    // between two runs of the same document.
    void enableSpiral(int layerID)
    {
        SpiralMark::SpiralMarkData spiral;
        spiral.setEnable(true);
        spiral.setDiameter(0.1);   // 50 dots
        spiral.setCentreDist(0.05); // 25 dots
        gdoc.layer(layerID)->setSpiralMarkData(spiral);
    }
};

// ---- Retracing ----

struct RetraceCase {
    const char* name;
    double spacingMm;
    int loopType;
    bool fillingOutline;
    int expected; // passes per fill line
};

// Combines the fill helpers with one row per spacing, loop type and run value.
class GeneratorRetraceTest : public GeneratorFillTest, public ::testing::WithParamInterface<RetraceCase> {};

TEST_P(GeneratorRetraceTest, DenseLinesAreMarkedAgain)
{
    if (GetParam().fillingOutline)
        Core::Settings::instance()->setRunValue(Core::RunValue::fillingOutline, true);
    gdoc.addLayer();
    addFilled(squares(1), {Doc::FillMarkData(hatch(GetParam().spacingMm, GetParam().loopType), {})});
    const QVector<int> perLine = retracesPerLine(generate().content());
    // Without this check a run that produced no fill lines would pass the loop below.
    ASSERT_FALSE(perLine.isEmpty());
    for (int k : perLine)
        ASSERT_EQ(k, GetParam().expected);
}

// The formula in the first row gives 4 / 2 = 2 for 0.25 and 2 / 2 = 1 for 0.5. The last three rows
// use spacings that would be retraced by that formula, so their 0 comes from the loop type or the
// run value alone.
INSTANTIATE_TEST_SUITE_P(Spacings, GeneratorRetraceTest, ::testing::Values(
    RetraceCase{"Spacing005", 0.05, 0, false, 10},   // min(20, 1/0.05) / 2
    RetraceCase{"Spacing025", 0.25, 0, false, 2},
    RetraceCase{"Spacing05", 0.5, 0, false, 1},
    RetraceCase{"Spacing06", 0.6, 0, false, 0},      // 1/0.6 = 1.67, half truncates to 0
    RetraceCase{"Spacing1", 1.0, 0, false, 0},
    RetraceCase{"Alternating", 0.25, 2, false, 2},
    RetraceCase{"ContourRings", 0.25, 1, false, 0},
    RetraceCase{"Islands", 0.25, 3, false, 0},
    RetraceCase{"FillingOutline", 0.05, 0, true, 0}),
    CaseName());

// ---- Repeats and rotation ----

//! Orientations (degrees mod 180, to the nearest 10) of the fill lines,
//! consecutive equal values collapsed.
QList<int> orientationBlocks(const QStringList& records)
{
    QList<int> blocks;
    for (const QLineF& m : markMoves(records)) {
        // Short moves are left out, as their direction, rounded to whole dots, says little about
        // the fill angle.
        if (m.length() < 50.0)
            continue;
        // Taking the angle mod 180 makes a line and its retrace count as one orientation: 190
        // degrees becomes 10. The final % 180 folds values that round up to 180, such as 178, back
        // to 0.
        int a = int(std::lround(std::fmod(m.angle() + 360.0, 180.0) / 10.0)) * 10 % 180;
        if (blocks.isEmpty() || blocks.last() != a)
            blocks.append(a);
    }
    return blocks;
}

TEST_F(GeneratorFillTest, RepeatsTurnByTheAutoRotateAngle)
{
    gdoc.addLayer();
    Fill::FillData fill = hatch(0.2, 0);
    fill.setRotateAngle(10.0);
    fill.setRepeatCount(3);
    fill.setAutoRotate(true);
    fill.setAutoRotateAngle(90.0);
    addFilled(squares(1), {Doc::FillMarkData(fill, {})});
    // passes at 10, 100 and 190 degrees
    const QList<int> blocks = orientationBlocks(generate().content());
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0], blocks[2]);
    // The difference is taken on a circle of 180 degrees, so it holds in both turning directions:
    // 10 to 100 gives 90, and 170 to 80 gives 90 too.
    EXPECT_EQ((blocks[1] - blocks[0] + 180) % 180, 90);
    EXPECT_TRUE(blocks[0] == 10 || blocks[0] == 170) << blocks[0];
}

// Both passes must merge into one block of the base angle; a clearly different angle for the
// second pass would show up as another block.
TEST_F(GeneratorFillTest, TinyAutoRotateAngleKeepsTheBaseAngle)
{
    gdoc.addLayer();
    Fill::FillData fill = hatch(0.2, 0);
    fill.setRotateAngle(30.0);
    fill.setRepeatCount(2);
    fill.setAutoRotate(true);
    fill.setAutoRotateAngle(0.0005);
    addFilled(squares(1), {Doc::FillMarkData(fill, {})});
    const QList<int> blocks = orientationBlocks(generate().content());
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_TRUE(blocks[0] == 30 || blocks[0] == 150) << blocks[0];
}

// No piece at all is expected, so the path of a filled entity is not marked as an outline either
// when its fill yields nothing.
TEST_F(GeneratorFillTest, RepeatCountBelowOneFillsNothing)
{
    gdoc.addLayer();
    Fill::FillData fill = hatch(0.2, 0);
    fill.setRepeatCount(0);
    addFilled(squares(1), {Doc::FillMarkData(fill, {})});
    EXPECT_TRUE(generate().pieces.isEmpty());
}

// ---- Overall calculation ----

struct OverallCase {
    const char* name;
    int overallType;
    int loopType;
    bool separate;
    // A multiple of the marks in a single square, so the rows do not depend on the number of lines
    // or retraces.
    int expectedSquares; // filled squares out of two identical ones
};

class GeneratorOverallTest : public GeneratorFillTest, public ::testing::WithParamInterface<OverallCase> {};

TEST_P(GeneratorOverallTest, JoinsOrFillsEachList)
{
    gdoc.addLayer();
    Fill::FillData fill = hatch(0.2, GetParam().loopType);
    fill.setOverralCalcType(GetParam().overallType);
    addFilled(squares(1), {Doc::FillMarkData(fill, {})});
    const int single = markMoves(generate().content()).size();
    // A baseline of 0 would make every product below 0 and the comparison meaningless.
    ASSERT_GT(single, 0);

    // Starts from an empty document, so the single square of the baseline is not counted again.
    gdoc = GenDoc();
    gdoc.addLayer();
    addFilled(squares(2), {Doc::FillMarkData(fill, {})}, GetParam().separate);
    EXPECT_EQ(markMoves(generate().content()).size(), single * GetParam().expectedSquares);
}

INSTANTIATE_TEST_SUITE_P(Types, GeneratorOverallTest, ::testing::Values(
    // one even-odd fill of both squares: they cancel out
    OverallCase{"Joined", 1, 0, false, 0},
    // each list on its own
    OverallCase{"EachList", 0, 0, false, 2},
    // separate islands are never joined
    OverallCase{"SeparateIslands", 1, 3, true, 2}),
    CaseName());

// ---- Sub-parameters ----

TEST_F(GeneratorFillTest, SubParametersFrameTheFill)
{
    gdoc.addLayer(layerParams(50.0));
    Laser::SubMarkParams sub;
    sub.setEnable(true);
    sub.setFrequency(30.0);
    sub.setPower(70.0);
    sub.setMarkingSpeed(800.0);
    sub.setPulseWidth(4.0);
    // Same values as the enabled block, so if the flag were ignored "freq 30000" would appear
    // twice and the count below would be 3 or more.
    Laser::SubMarkParams off = sub;
    off.setEnable(false);
    addFilled(squares(1), {Doc::FillMarkData(hatch(0.2), sub), Doc::FillMarkData(hatch(0.2), off)});
    const QStringList out = generate().content();
    const QStringList subSet = {"freq 30000", "power 70", "speed 800", "pulse 4"};
    const QStringList layerSet = {"freq 20000", "power 50", "speed 500", "pulse 2"};
    ASSERT_GT(out.size(), 8);
    EXPECT_EQ(out.mid(0, 4), subSet);
    // The first record with the layer's frequency marks where the block ends. Finding it beyond
    // index 4 proves that fill records lie between the two parameter sets.
    const int end = out.indexOf("freq 20000");
    ASSERT_GT(end, 4);
    EXPECT_EQ(out.mid(end, 4), layerSet);
    // the disabled block writes no parameters; its lines follow directly
    EXPECT_EQ(out.count("freq 30000") + out.count("freq 20000"), 2);
    EXPECT_TRUE(out.at(end + 4).startsWith("J "));
}

// Power is the only value set by hand, so it alone is compared. It is the second record of a
// parameter set, hence value(1), which returns an empty string when the slice is too short.
TEST_F(GeneratorFillTest, EveryPieceOfACutFillStartsWithTheSubParameters)
{
    gdoc.addLayer(layerParams(50.0));
    Laser::SubMarkParams sub;
    sub.setEnable(true);
    sub.setPower(70.0);
    addFilled(squares(1), {Doc::FillMarkData(hatch(0.2), sub)});
    const RunResult run = generate(10);
    ASSERT_GE(run.infos.size(), 3);
    for (int i = 0; i < run.infos.size(); ++i)
        EXPECT_EQ(pieceTrace(run.infos[i]).mid(1, 4).value(1), "power 70") << i;
    const QStringList last = pieceTrace(run.infos.last());
    // The last piece closes with the layer's four parameters, so later content would not inherit
    // the power of 70.
    EXPECT_EQ(last.mid(last.size() - 4).value(1), "power 50");
}

// ---- Spirals ----

TEST_F(GeneratorFillTest, SpiralReplacesAnOutline)
{
    const int layer = gdoc.addLayer();
    enableSpiral(layer);
    // The outline runs along y = 0, so the largest distance from that axis is the radius of the
    // spiral.
    gdoc.add(ScriptEntity::path(polyline({{0, 0}, {5000, 0}})));
    const QStringList out = generate().content();
    ASSERT_GT(out.size(), 10);
    EXPECT_TRUE(out.first().startsWith("J "));
    // the closing jump goes to where the last mark ended
    EXPECT_EQ(pointOf(out.last()), pointOf(out.at(out.size() - 2)));
    int maxY = 0;
    for (const QString& r : out)
        maxY = std::max(maxY, std::abs(pointOf(r).y()));
    EXPECT_NEAR(maxY, 25, 2); // half the 50-dot diameter
}

TEST_F(GeneratorFillTest, SpiralReplacesFillLines)
{
    const int layer = gdoc.addLayer();
    // A spacing of 1 mm causes no retracing, which keeps the plain run simple. It shows that
    // unreplaced lines are longer than 500 dots, far above the 60 allowed once the spiral is on.
    addFilled(squares(1), {Doc::FillMarkData(hatch(1.0), {})});
    double plainLongest = 0.0;
    for (const QLineF& m : markMoves(generate().content()))
        plainLongest = std::max(plainLongest, m.length());
    EXPECT_GT(plainLongest, 500.0);

    enableSpiral(layer);
    const QStringList out = generate().content();
    const QVector<QLineF> moves = markMoves(out);
    ASSERT_GT(moves.size(), 100);
    // only short wobble moves: no fill line is marked directly
    for (const QLineF& m : moves)
        ASSERT_LT(m.length(), 60.0);
}

} // namespace
