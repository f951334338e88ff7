// Fill throughput: hatches of many small polygons with holes and of one
// polygon of many vertices, and contour rings of outlines and of code-like
// module grids. "lines" counts reported fill paths per second.
#include "core/fill/FillData.h"
#include "core/fill/FillHandleInterface.h"
#include "core/fill/FillPathGenerator.h"
#include "doc/content/BarcodeGeometry.h"

#include <QPolygonF>
#include <QVector>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

class CountingHandler : public Fill::FillHandleInterface
{
public:
    long paths = 0;
    double sink = 0.0;  // keeps the coordinates observable
    bool isFillInterrupted() override { return false; }
    void fillMoveTo(double x, double y) override { sink += x + y; }
    void fillLineTo(double x, double y) override { sink += x - y; }
    void fillPathEnd() override { ++paths; }
};

QPolygonF square(double x, double y, double size)
{
    return QPolygonF(QVector<QPointF>{QPointF(x, y), QPointF(x + size, y),
                                      QPointF(x + size, y + size), QPointF(x, y + size)});
}

// 2000 frames of 4 mm with a 2 mm hole, on a 50 x 40 grid of 5 mm.
QVector<QPolygonF> framesWithHoles()
{
    QVector<QPolygonF> polys;
    for (int i = 0; i < 50; ++i) {
        for (int j = 0; j < 40; ++j) {
            polys << square(i * 5.0, j * 5.0, 4.0) << square(i * 5.0 + 1.0, j * 5.0 + 1.0, 2.0);
        }
    }
    return polys;
}

// A 20000-vertex star of radius 40 to 50 mm: every line crosses many edges.
QVector<QPolygonF> bigStar()
{
    QPolygonF p;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const double r = (i % 2 == 0) ? 50.0 : 40.0;
        p << QPointF(r * std::cos(a), r * std::sin(a));
    }
    return {p};
}

// threads: 0 the generator's default, else how many threads one fill may use.
void runFill(benchmark::State& state, const QVector<QPolygonF>& polys, int loopType, double spacing,
             double angle = 30.0, int threads = 0)
{
    Fill::FillData data;
    data.setEnable(true);
    data.setSpacing(spacing);
    data.setRotateAngle(angle);
    data.setLoopType(loopType);
    CountingHandler handler;
    Fill::FillPathGenerator gen(&handler);
    gen.setData(data);
    if (threads > 0)
        gen.setThreads(threads);
    for (auto _ : state) {
        gen.fill(polys);
        benchmark::DoNotOptimize(handler.sink);
    }
    state.counters["lines"] = benchmark::Counter(static_cast<double>(handler.paths),
                                                 benchmark::Counter::kIsRate);
}

void BM_HatchFramesWithHoles(benchmark::State& state)
{
    static const QVector<QPolygonF> polys = framesWithHoles();
    runFill(state, polys, static_cast<int>(state.range(0)), 0.05);
}
BENCHMARK(BM_HatchFramesWithHoles)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_HatchBigStar(benchmark::State& state)
{
    static const QVector<QPolygonF> polys = bigStar();
    runFill(state, polys, static_cast<int>(state.range(0)), 0.05);
}
BENCHMARK(BM_HatchBigStar)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// A 20000-vertex outline with 40 smooth waves between radius 40 and 50 mm.
QVector<QPolygonF> bigWave()
{
    QPolygonF p;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const double r = 45.0 + 5.0 * std::sin(40.0 * a);
        p << QPointF(r * std::cos(a), r * std::sin(a));
    }
    return {p};
}

void BM_HatchBigWave(benchmark::State& state)
{
    static const QVector<QPolygonF> polys = bigWave();
    runFill(state, polys, static_cast<int>(state.range(0)), 0.05);
}
BENCHMARK(BM_HatchBigWave)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// Contour rings go through polygon offsetting; the spiky star is avoided here
// because offsetting 10000 needle-thin spikes takes seconds per ring.
void BM_RingsBigWave(benchmark::State& state)
{
    static const QVector<QPolygonF> polys = bigWave();
    runFill(state, polys, Fill::FillData::ContourRings, 1.0);
}
BENCHMARK(BM_RingsBigWave)->Unit(benchmark::kMillisecond)->UseRealTime();

// Dots per mm of the example board's 110 mm field, as the generator maps a
// fill's lengths and polygons.
constexpr double kDotsPerMm = 1270000.0 / 110.0 / 25.4;

QVector<QPolygonF> inDots(const QVector<QPolygonF>& mm)
{
    QVector<QPolygonF> dots;
    for (const QPolygonF& p : mm) {
        QPolygonF d;
        for (const QPointF& q : p)
            d << q * kDotsPerMm;
        dots << d;
    }
    return dots;
}

// The example plate's code: a 12 x 12 DataMatrix of 0.5 mm modules, rings at
// 0.1 mm, in dots. Argument: the threads of one fill (0 the default); the CPU
// column is the whole process's, workers included.
void BM_RingsPlateCode(benchmark::State& state)
{
    static const QVector<QPolygonF> polys = [] {
        Doc::BarcodeGeometry code;
        code.encode(Doc::BarcodeGeometry::DataMatrix, QStringLiteral("SN0001"), 0.5, 0);
        return inDots(code.polygons());
    }();
    runFill(state, polys, Fill::FillData::ContourRings, 0.1 * kDotsPerMm, 0.0, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RingsPlateCode)->ArgName("threads")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

// An 18 x 18 grid of random 0.5 mm modules (half of them dark, seeded), rings
// at 0.1 mm, in dots: the larger codes the same way.
void BM_RingsModuleGrid(benchmark::State& state)
{
    static const QVector<QPolygonF> polys = [] {
        std::mt19937 random(18);
        QVector<QPolygonF> mm;
        for (int row = 0; row < 18; ++row) {
            for (int column = 0; column < 18; ++column) {
                if (random() % 2 == 0)
                    mm << square(column * 0.5, row * 0.5, 0.5);
            }
        }
        return inDots(mm);
    }();
    runFill(state, polys, Fill::FillData::ContourRings, 0.1 * kDotsPerMm, 0.0, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RingsModuleGrid)->ArgName("threads")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
