// Throughput of the direct piece encoder on a large vector document, in
// records per second, against a plain copy of the same number of bytes.
#include "BenchPathEntity.h"
#include "print/document/PrintDocument.h"
#include "print/terminal/FlatPieceEncoder.h"

#include "core/ConsoleSingleton.h"
#include "core/PathVariant.h"
#include "core/Settings.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Layer.h"
#include "doc/Storage.h"

#include <QSharedPointer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {


// Zig-zag polylines spread over the field, 0.9 mm per step and 2 mm high:
// every joint turns by about 130 degrees, so each point costs a MarkTo and
// a Corner, the encoder's worst case per point.
std::unique_ptr<Doc::Document> makeDocument(int entities, int pointsPerEntity)
{
    auto document = std::make_unique<Doc::Document>();
    Doc::Storage* storage = document->storage();
    for (int l = 0; l < 4; ++l) {
        QSharedPointer<Doc::Layer> layer(new Doc::Layer());
        storage->addLayer(layer);
    }
    const QList<int> layers = storage->queryInfiniteDrawLayers();
    for (int e = 0; e < entities; ++e) {
        QPolygonF polygon;
        const double y0 = -45.0 + 90.0 * e / entities;
        for (int p = 0; p < pointsPerEntity; ++p)
            polygon.append(QPointF(-45.0 + 90.0 * p / pointsPerEntity, y0 + ((p % 2) ? 2.0 : 0.0)));
        Core::PathVariant path;
        path.addPolygon(polygon);
        QSharedPointer<BenchPathEntity> entity(new BenchPathEntity(path));
        entity->setLayerID(layers.at((e / 16) % layers.size()));
        storage->appendEntity(entity);
    }
    return document;
}

void BM_FlatPieceEncoder_encodeDocument(benchmark::State& state)
{
    QTemporaryDir home;
    Core::Settings::setHomeDir(home.path());
    Core::ConsoleSingleton::instance()->setLevel(Core::ConsoleSingleton::Silent);
    const int entities = int(state.range(0));
    const auto document = makeDocument(entities, 100);
    Print::PrintDocument printDocument(document.get(), 0);

    QByteArray piece;
    for (auto _ : state) {
        Print::FlatPieceEncoder encoder(nullptr);
        piece = encoder.encodeDocument(&printDocument);
        benchmark::DoNotOptimize(piece.data());
    }
    const double records = double(piece.size()) / 7.0;
    state.counters["records"] = records;
    state.counters["records_per_s"] =
        benchmark::Counter(records * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(piece.size()) * int64_t(state.iterations()));

    // Baseline in the same run: copying the same number of bytes. Both are
    // timed here the same way, so their ratio is comparable.
    const auto seconds = [](auto&& work, int repeats) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i)
            work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
    };
    std::vector<char> source(size_t(piece.size()), 1);
    std::vector<char> target(source.size());
    const double copySeconds = seconds([&] {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }, 200);
    const double encodeSeconds = seconds([&] {
        Print::FlatPieceEncoder encoder(nullptr);
        benchmark::DoNotOptimize(encoder.encodeDocument(&printDocument).size());
    }, 3);
    state.counters["encode_vs_copy"] = encodeSeconds / copySeconds;
}
BENCHMARK(BM_FlatPieceEncoder_encodeDocument)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MemoryCopy_SameBytes(benchmark::State& state)
{
    // 100 points per entity: about 200 records (MarkTo + Corner) each.
    const size_t bytes = size_t(state.range(0)) * 200 * 7;
    std::vector<char> source(bytes, 1);
    std::vector<char> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
}
BENCHMARK(BM_MemoryCopy_SameBytes)->Arg(100)->Arg(1000);

} // namespace
