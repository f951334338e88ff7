// Contour rings computed on several threads: the same paths, in the same
// order, as on the calling thread alone, interrupted or not.
#include "FillRecorder.h"

#include "core/fill/FillData.h"
#include "core/fill/FillPathGenerator.h"

#include <QPolygonF>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

using Paths = QVector<QVector<QPointF>>;

QPolygonF rect(double x0, double y0, double x1, double y1)
{
    return QPolygonF(QVector<QPointF>{QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)});
}

QPolygonF outline(double cx, double cy, int n, double r0, double r1)
{
    QPolygonF p;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const double r = i % 2 == 0 ? r0 : r1;
        p << QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return p;
}

// Half of an 18 x 18 grid of 0.5 mm modules dark, seeded: a code's module
// pattern, with touching modules, enclosed holes and diagonal contacts.
QVector<QPolygonF> moduleGrid()
{
    std::mt19937 random(18);
    QVector<QPolygonF> modules;
    for (int row = 0; row < 18; ++row)
        for (int column = 0; column < 18; ++column)
            if (random() % 2 == 0)
                modules << rect(column * 0.5, row * 0.5, column * 0.5 + 0.5, row * 0.5 + 0.5);
    return modules;
}

struct RingCase {
    const char* name;
    QVector<QPolygonF> polygons;
    double spacing;
    double edgeOffset;
    int interruptAfter;  // finished paths before the handler stops the fill; -1 never
};

void PrintTo(const RingCase& row, std::ostream* os) { *os << row.name; }

struct RingRun {
    Paths paths;
    int interruptQueries = 0;
    bool ok = false;
};

RingRun ringFill(const RingCase& row, int threads)
{
    Fill::FillData data;
    data.setEnable(true);
    data.setLoopType(Fill::FillData::ContourRings);
    data.setSpacing(row.spacing);
    data.setEdgeOffset(row.edgeOffset);
    FillRecorder recorder;
    recorder.interruptAfter = row.interruptAfter;
    Fill::FillPathGenerator generator(&recorder);
    generator.setData(data);
    generator.setThreads(threads, 0);
    RingRun run;
    run.ok = generator.fill(row.polygons) && recorder.finished();
    run.paths = recorder.paths;
    run.interruptQueries = recorder.interruptQueries;
    return run;
}

class RingThreads : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingThreads, SamePathsAsOnOneThread)
{
    const RingCase& row = GetParam();
    const RingRun alone = ringFill(row, 1);
    ASSERT_TRUE(alone.ok);
    if (row.interruptAfter >= 0)
        ASSERT_EQ(alone.paths.size(), row.interruptAfter) << "the fill did not stop where it was told";
    else
        ASSERT_FALSE(alone.paths.isEmpty());
    for (int threads : {2, 4}) {
        const RingRun shared = ringFill(row, threads);
        EXPECT_TRUE(shared.ok) << threads << " threads";
        EXPECT_EQ(shared.paths, alone.paths) << threads << " threads";
        EXPECT_EQ(shared.interruptQueries, alone.interruptQueries) << threads << " threads";
    }
}

const RingCase kRingCases[] = {
    {"module_grid", moduleGrid(), 0.1, 0.0, -1},
    {"module_grid_grown", moduleGrid(), 0.1, -0.05, -1},
    {"star", {outline(0, 0, 80, 9, 6)}, 0.25, 0.0, -1},
    // A disc with two holes: rings around each, centre pieces between them.
    {"disc_with_holes", {outline(0, 0, 120, 8, 8), outline(-3, 0, 60, 2, 2), outline(3.5, 1, 40, 1.5, 1.5)},
     0.3, 0.05, -1},
    // Half-width 0.3 at spacing 0.04: the bar ends between two rings.
    {"bar_ends_between_rings", {rect(0, 0, 5, 0.6)}, 0.04, 0.0, -1},
    {"interrupted_after_a_few_paths", moduleGrid(), 0.1, 0.0, 7},
    {"interrupted_before_the_first_path", moduleGrid(), 0.1, 0.0, 0},
};

INSTANTIATE_TEST_SUITE_P(Fill, RingThreads, ::testing::ValuesIn(kRingCases),
                         [](const ::testing::TestParamInfo<RingCase>& row) { return std::string(row.param.name); });

// Fills on several threads at once share the workers and still each get
// their own paths.
TEST(RingThreads, ConcurrentFillsKeepTheirOwnPaths)
{
    const RingCase grid = kRingCases[0];
    const RingCase star = kRingCases[2];
    const Paths gridAlone = ringFill(grid, 1).paths;
    const Paths starAlone = ringFill(star, 1).paths;
    std::vector<Paths> got(4);
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&, i] { got[i] = ringFill(i % 2 == 0 ? grid : star, 4).paths; });
    for (std::thread& t : callers)
        t.join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], i % 2 == 0 ? gridAlone : starAlone) << "caller " << i;
}

}  // namespace
