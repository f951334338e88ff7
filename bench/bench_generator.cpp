// Throughput of the flat data generator thread (records per second) on
// vector, fill and raster content, driven as a supplier drives it, and the
// time to the first piece for a small and a very large document.
#include "BenchGenerate.h"
#include "BenchPathEntity.h"
#include "print/data/PrintFlatDataGenerator.h"
#include "print/document/PrintDocument.h"

#include "core/ConsoleSingleton.h"
#include "core/ImagePath.h"
#include "core/PathVariant.h"
#include "core/Settings.h"
#include "core/fill/FillData.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/FillMarkData.h"
#include "doc/Layer.h"
#include "doc/Storage.h"
#include "laser/SubMarkParams.h"

#include <QImage>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {


struct BenchHome {
    BenchHome()
    {
        Core::Settings::setHomeDir(dir.path());
        Core::ConsoleSingleton::instance()->setLevel(Core::ConsoleSingleton::Silent);
    }
    QTemporaryDir dir;
};

std::unique_ptr<Doc::Document> newDocument(int layers)
{
    auto document = std::make_unique<Doc::Document>();
    for (int l = 0; l < layers; ++l)
        document->storage()->addLayer(QSharedPointer<Doc::Layer>(new Doc::Layer()));
    return document;
}

void addEntity(Doc::Document* document, const Core::PathVariant& path, int layerIndex,
               const QList<Doc::FillMarkData>& fills = {})
{
    const QList<int> layers = document->storage()->queryInfiniteDrawLayers();
    QSharedPointer<BenchPathEntity> entity(new BenchPathEntity(path));
    entity->setLayerID(layers.at(layerIndex % layers.size()));
    entity->setFillMarkDatas(fills);
    document->storage()->appendEntity(entity);
}

// Zig-zag polylines over the field (mm): every joint is a sharp corner.
std::unique_ptr<Doc::Document> vectorDocument(int entities, int points)
{
    auto document = newDocument(4);
    for (int e = 0; e < entities; ++e) {
        QPolygonF polygon;
        const double y0 = -45.0 + 90.0 * e / entities;
        for (int p = 0; p < points; ++p)
            polygon.append(QPointF(-45.0 + 90.0 * p / points, y0 + ((p % 2) ? 2.0 : 0.0)));
        Core::PathVariant path;
        path.addPolygon(polygon);
        addEntity(document.get(), path, e / 16);
    }
    return document;
}

// Filled 8 mm squares, hatch spacing 0.1 mm (retraced as the rule says).
std::unique_ptr<Doc::Document> fillDocument(int entities)
{
    auto document = newDocument(1);
    Fill::FillData fill;
    fill.setEnable(true);
    fill.setSpacing(0.1);
    for (int e = 0; e < entities; ++e) {
        Core::PathVariant path;
        path.addRect(QRectF(-45.0 + 10.0 * (e % 9), -45.0 + 10.0 * ((e / 9) % 9), 8.0, 8.0), true);
        addEntity(document.get(), path, 0, {Doc::FillMarkData(fill, Laser::SubMarkParams())});
    }
    return document;
}

// Grey gradient images of 400 x 400 pixels at 0.05 mm per pixel, both directions.
std::unique_ptr<Doc::Document> rasterDocument(int entities)
{
    auto document = newDocument(1);
    QImage image(400, 400, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, i, i));
    image.setColorTable(table);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[x] = uchar((x * 7 + y * 3) % 256);
    for (int e = 0; e < entities; ++e) {
        Core::ImagePath imagePath(image, QTransform::fromScale(0.05, 0.05) * QTransform::fromTranslate(-40.0 + e, -10.0));
        imagePath.setBidirection(true);
        Core::PathVariant path;
        path.addImage(imagePath);
        addEntity(document.get(), path, 0);
    }
    return document;
}

// The supplier's loop over one whole document; answers the records built.
double generateAll(Print::PrintFlatDataGenerator& gen, Print::PrintDocument* doc)
{
    double bytes = 0.0;
    generateDocument(gen, doc, [&](const QByteArray& piece) { bytes += piece.size(); });
    return bytes / 7.0; // headers are few; records dominate
}

// pointLimit 0: the document's own (pieces of 20000 records).
void runThroughput(benchmark::State& state, Doc::Document* document, int pointLimit = 0)
{
    Print::PrintDocument doc(document, 0);
    if (pointLimit > 0)
        doc.setMaxPointCount(pointLimit);
    Print::PrintFlatDataGenerator gen;
    double records = 0.0;
    for (auto _ : state)
        records = generateAll(gen, &doc);
    state.counters["records"] = records;
    state.counters["records_per_s"] =
        benchmark::Counter(records * double(state.iterations()), benchmark::Counter::kIsRate);

    // Baseline in the same run: copying the same number of bytes.
    const size_t bytes = size_t(records * 7.0);
    std::vector<char> source(bytes, 1);
    std::vector<char> target(bytes);
    const auto start = std::chrono::steady_clock::now();
    const int repeats = 50;
    for (int i = 0; i < repeats; ++i) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    const double copySeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
    const auto genStart = std::chrono::steady_clock::now();
    generateAll(gen, &doc);
    const double genSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - genStart).count();
    state.counters["generate_vs_copy"] = copySeconds > 0.0 ? genSeconds / copySeconds : 0.0;
}

void BM_Generator_Vector(benchmark::State& state)
{
    BenchHome home;
    const auto document = vectorDocument(int(state.range(0)), 100);
    runThroughput(state, document.get());
}
// The work happens on the generator thread: rates are per wall-clock second.
BENCHMARK(BM_Generator_Vector)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same document in a single piece: the writing alone, without the
// hand-overs to the supplier between pieces.
void BM_Generator_VectorOnePiece(benchmark::State& state)
{
    BenchHome home;
    const auto document = vectorDocument(int(state.range(0)), 100);
    runThroughput(state, document.get(), 1 << 30);
}
BENCHMARK(BM_Generator_VectorOnePiece)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Generator_Fill(benchmark::State& state)
{
    BenchHome home;
    const auto document = fillDocument(int(state.range(0)));
    runThroughput(state, document.get());
}
BENCHMARK(BM_Generator_Fill)->Arg(10)->Arg(40)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Generator_Raster(benchmark::State& state)
{
    BenchHome home;
    const auto document = rasterDocument(int(state.range(0)));
    runThroughput(state, document.get());
}
BENCHMARK(BM_Generator_Raster)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// From startGenerate until the first piece is handed over, at the default
// point limit; the document is built outside the timing.
void BM_Generator_TimeToFirstPiece(benchmark::State& state)
{
    BenchHome home;
    const auto document = vectorDocument(int(state.range(0)), 20);
    Print::PrintDocument doc(document.get(), 0);
    Print::PrintFlatDataGenerator gen;
    for (auto _ : state) {
        gen.reset();
        const auto start = std::chrono::steady_clock::now();
        gen.startGenerate(&doc);
        gen.continueAndWait();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(gen.pieceData().size());
        gen.doInterrupt();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_Generator_TimeToFirstPiece)->Arg(10)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
