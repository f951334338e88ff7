// The document side at 1 k, 10 k and 100 k entities (serial texts and
// ten-point polylines on two layers): building the document, encoding it
// (print document and every piece), the first piece after start, and one
// mark's turnaround (host and print document advanced, next copy queued).
// Each tenfold step should cost about tenfold; bench/report.py prints the
// ratios.
#include "BenchGenerate.h"
#include "RecordingBoard.h"

#include "print/data/PrintDataQueue.h"
#include "print/data/PrintFlatDataGenerator.h"
#include "print/data/PrintFlatDataSupplyer.h"
#include "print/document/PrintDocument.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/Document.h"
#include "doc/Layer.h"
#include "doc/PathEntity.h"
#include "doc/Storage.h"
#include "doc/TextEntity.h"
#include "doc/VariableText.h"
#include "laser/CmdExecuteWin.h"

#include <QSharedPointer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

// Surroundings of one benchmark. Each function declares it first, so it is destroyed last, after
// the documents and supplyers that work with its board.
struct BenchHome {
    BenchHome()
    {
        // A fresh temporary directory keeps the settings of the machine's user out of the
        // measurement.
        Core::Settings::setHomeDir(dir.path());
        Core::ConsoleSingleton::instance()->setLevel(Core::ConsoleSingleton::Silent);
        // Only the address is handed over; the board remains a member here, so the destructor has
        // to take it back before the member goes.
        Laser::CmdExecuteWin::setBoard(&board);
    }
    ~BenchHome() { Laser::CmdExecuteWin::setBoard(nullptr); }
    QTemporaryDir dir;
    Laser::RecordingBoard board;
};

// Travels as a plain integer in the benchmark arguments; makeDocument() treats any value other
// than Text as a polyline.
enum Kind { Text = 0, Path = 1 };

//! Arguments: kind, entities.
std::unique_ptr<Doc::Document> makeDocument(int kind, int entities)
{
    auto document = std::make_unique<Doc::Document>();
    Doc::Storage* storage = document->storage();
    const int layers[2] = {storage->addLayer(QSharedPointer<Doc::Layer>::create()),
                           storage->addLayer(QSharedPointer<Doc::Layer>::create())};
    // Entities fill a grid row by row, side to a row. 1000 entities give side 31, a step of about
    // 2.9 mm and 33 rows; 10000 give side 100 and 0.9 mm. The lower bound of 1 keeps the division
    // below valid for zero entities.
    const int side = std::max(1, int(std::sqrt(double(entities))));
    const double step = 90.0 / side; // mm
    for (int i = 0; i < entities; ++i) {
        const double x = -45.0 + step * (i % side);
        const double y = -45.0 + step * (i / side);
        QSharedPointer<Doc::Entity> entity;
        if (kind == Text) {
            auto text = QSharedPointer<Doc::TextEntity>::create();
            // The index i goes into the serial segment, so the texts differ from one another.
            text->setContent(Doc::VariableText(
                {Doc::VariableSegment::fixed("P"), Doc::VariableSegment::serial(i, 1, 999999999, 6, false)}));
            text->setHeight(step * 0.3);
            text->setOrigin(QPointF(x, y));
            text->rebuild();
            entity = text;
        } else {
            QPolygonF line;
            // As 7 and 10 share no factor, the ten points visit all ten heights in jumps: for i =
            // 0 the order is 0, 7, 4, 1, 8, 5, 2, 9, 6, 3. The line spans 0.81 by 0.72 of a step
            // and so stays inside its grid cell.
            for (int k = 0; k < 10; ++k)
                line << QPointF(x + step * 0.09 * k, y + step * 0.08 * ((k * 7 + i) % 10));
            auto path = QSharedPointer<Doc::PathEntity>::create();
            path->addPolyline(line);
            entity = path;
        }
        // The layer changes every 100 entities: 0 to 99 go on the first, 100 to 199 on the second,
        // 200 to 299 on the first again.
        entity->setLayerID(layers[(i / 100) % 2]);
        storage->appendEntity(entity);
    }
    return document;
}

const char* kindName(int kind) { return kind == Text ? "text" : "path"; }

// The returned document is a temporary that dies within the loop statement, so its destruction is
// timed along with the build.
void BM_Document_Build(benchmark::State& state)
{
    BenchHome home;
    for (auto _ : state)
        benchmark::DoNotOptimize(makeDocument(int(state.range(0)), int(state.range(1))));
    state.SetLabel(kindName(int(state.range(0))));
    state.counters["entities"] = double(state.range(1));
}

//! Print document and every piece of one copy, as vxmark encode does.
void BM_Document_Encode(benchmark::State& state)
{
    BenchHome home;
    const auto document = makeDocument(int(state.range(0)), int(state.range(1)));
    // One generator serves all iterations; generateDocument() resets it before each copy and
    // interrupts it before doc goes out of scope.
    Print::PrintFlatDataGenerator gen;
    double bytes = 0.0;
    for (auto _ : state) {
        Print::PrintDocument doc(document.get(), 0);
        // Set back for each copy, so the counter reports the bytes of one copy and not the sum of
        // the iterations.
        bytes = 0.0;
        generateDocument(gen, &doc, [&](const QByteArray& piece) { bytes += piece.size(); });
    }
    state.SetLabel(kindName(int(state.range(0))));
    state.counters["bytes"] = bytes;
}

//! From the start of the print document's build until the first piece is queued.
void BM_Document_FirstPiece(benchmark::State& state)
{
    BenchHome home;
    const auto document = makeDocument(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        Print::PrintFlatDataSupplyer supplyer;
        supplyer.setDocument(new Print::PrintDocument(document.get(), 0));
        supplyer.resetSupply();
        supplyer.startSupply();
        benchmark::DoNotOptimize(supplyer.queue()->count());
        // Stopping the feed is not part of reaching the first piece, so it is kept out of the
        // time.
        state.PauseTiming();
        supplyer.stopFeeding();
        state.ResumeTiming();
    }
    state.SetLabel(kindName(int(state.range(0))));
}

//! One mark's turnaround: the host document's variable data advanced, the
//! print document's too, and the next copy's first piece queued.
void BM_Document_NextMark(benchmark::State& state)
{
    BenchHome home;
    const auto document = makeDocument(int(state.range(0)), int(state.range(1)));
    Print::PrintFlatDataSupplyer supplyer;
    auto* printDocument = new Print::PrintDocument(document.get(), 0);
    supplyer.setDocument(printDocument);
    supplyer.resetSupply();
    supplyer.startSupply();
    supplyer.beginFeeding();
    // Collected once before the loop, so gathering the ids does not count towards a mark.
    const QList<int> ids = printDocument->entityIDs();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Doc::DataUpdateRecorder recorder;
        // The host document advances first, then nextDocument() moves the print side on; both fall
        // between the clock readings.
        document->doForNextUpdate(ids, &recorder, 1, nullptr);
        benchmark::DoNotOptimize(supplyer.nextDocument());
        // Summed separately from the library's timer, so the rate below leaves out pausing,
        // resuming and the clearing of the board.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        home.board.clear();
        state.ResumeTiming();
    }
    state.SetLabel(kindName(int(state.range(0))));
    // Three marks in 0.06 s give 50 per second; the tiny lower bound avoids a division by zero.
    state.counters["marks_per_s"] = benchmark::Counter(double(state.iterations()) / std::max(seconds, 1e-9));
}

// Six runs for each benchmark, two kinds by three sizes. The order in Args is what the functions
// read back: range(0) is the kind, range(1) the number of entities.
void sizes(benchmark::internal::Benchmark* b)
{
    for (int kind : {Text, Path})
        for (int n : {1000, 10000, 100000})
            b->Args({kind, n});
}

} // namespace

// A fixed count keeps the library from repeating the large builds until its minimum time is
// reached.
BENCHMARK(BM_Document_Build)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
// Measured by the wall clock: time the calling thread spends blocked, as in a wait for the next
// piece, would not show in its CPU time.
BENCHMARK(BM_Document_Encode)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Document_FirstPiece)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Document_NextMark)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
