// Supplier turnaround: how long after a finished mark the next copy's first
// piece is queued. The flat kind regenerates in nextDocument(); the flat
// buffer kind generates the next copy in doBuffer() as soon as the board has
// taken a piece. Reported against a plain copy of the queued piece's bytes.
#include "BenchPathEntity.h"
#include "print/data/PrintDataQueue.h"
#include "print/data/PrintFlatBufferDataSupplyer.h"
#include "print/data/PrintFlatDataSupplyer.h"
#include "print/document/PrintDocument.h"

#include "core/ConsoleSingleton.h"
#include "core/PathVariant.h"
#include "core/Settings.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Layer.h"
#include "doc/Storage.h"
#include "laser/CmdExecuteWin.h"
#include "laser/LaserConfig.h"
#include "RecordingBoard.h"

#include <QSharedPointer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {


std::unique_ptr<Doc::Document> makeDocument(int entities)
{
    auto document = std::make_unique<Doc::Document>();
    QSharedPointer<Doc::Layer> layer(new Doc::Layer());
    const int layerID = document->storage()->addLayer(layer);
    for (int e = 0; e < entities; ++e) {
        Core::PathVariant path;
        path.addRect(QRectF(-45.0 + (e % 30) * 3.0, -45.0 + (e / 30 % 30) * 3.0, 2.0, 2.0), true);
        QSharedPointer<BenchPathEntity> entity(new BenchPathEntity(path));
        entity->setLayerID(layerID);
        document->storage()->appendEntity(entity);
    }
    return document;
}

// Home, quiet console and a board that only records.
struct BenchSetup {
    BenchSetup()
    {
        Core::Settings::setHomeDir(home.path());
        Core::ConsoleSingleton::instance()->setLevel(Core::ConsoleSingleton::Silent);
        Laser::LaserConfig::instance()->resetToDefaults();
        Laser::CmdExecuteWin::setBoard(&board);
    }
    ~BenchSetup() { Laser::CmdExecuteWin::setBoard(nullptr); }

    QTemporaryDir home;
    Laser::RecordingBoard board;
};

double copySecondsOf(const QByteArray& piece)
{
    std::vector<char> target(size_t(piece.size()));
    const int repeats = 1000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) {
        std::memcpy(target.data(), piece.constData(), target.size());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

// Flat kind: nextDocument() after a finished mark (update, regenerate the
// first piece, queue it). Args: entities, point limit (records per piece).
void BM_FlatSupplyer_nextDocument(benchmark::State& state)
{
    BenchSetup setup;
    const auto document = makeDocument(int(state.range(0)));
    Print::PrintFlatDataSupplyer supplyer;
    auto* printDocument = new Print::PrintDocument(document.get(), 0);
    printDocument->setMaxPointCount(int(state.range(1)));
    supplyer.setDocument(printDocument);
    supplyer.resetSupply();
    supplyer.startSupply();
    supplyer.beginFeeding();

    double totalSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(supplyer.nextDocument());
        totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        setup.board.clear();
        state.ResumeTiming();
    }
    const QByteArray piece = supplyer.queue()->head();
    state.counters["piece_bytes"] = piece.size();
    state.counters["turnaround_vs_copy"] = totalSeconds / double(state.iterations()) / copySecondsOf(piece);
}
BENCHMARK(BM_FlatSupplyer_nextDocument)
    ->Args({100, 20000})
    ->Args({1000, 20000})
    ->Args({1000, 2500})
    ->Unit(benchmark::kMicrosecond);

// Flat buffer kind: the board takes the queued copy and doBuffer() queues
// the next one (update, regenerate). One piece per copy. Arg: entities.
void BM_FlatBufferSupplyer_nextCopy(benchmark::State& state)
{
    BenchSetup setup;
    const auto document = makeDocument(int(state.range(0)));
    Print::PrintFlatBufferDataSupplyer supplyer;
    supplyer.setDocument(new Print::PrintDocument(document.get(), 0));
    supplyer.resetSupply();
    supplyer.startSupply();
    supplyer.beginFeeding(); // three copies queued

    double totalSeconds = 0.0;
    for (auto _ : state) {
        supplyer.queue()->popFront(); // the board took one copy
        const auto start = std::chrono::steady_clock::now();
        supplyer.doBuffer();
        totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const QByteArray piece = supplyer.queue()->head();
    state.counters["piece_bytes"] = piece.size();
    state.counters["turnaround_vs_copy"] = totalSeconds / double(state.iterations()) / copySecondsOf(piece);
}
BENCHMARK(BM_FlatBufferSupplyer_nextCopy)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
