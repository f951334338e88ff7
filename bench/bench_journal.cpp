// What the progress journal costs per mark: one record of the variable data
// state (pwrite and fdatasync) for documents with 1 and with 100 serials.
#include "doc/DataUpdateRecorder.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/ProgressJournal.h"
#include "doc/Storage.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

//! A document of `serials` serial texts saved in dir, read back as a run reads it.
std::unique_ptr<Doc::Document> serialDocument(const QTemporaryDir& dir, int serials)
{
    QByteArray entities;
    for (int i = 0; i < serials; ++i) {
        if (i > 0)
            entities += ',';
        entities += QByteArray(R"({"kind": "text", "id": )") + QByteArray::number(i + 2)
            + R"(, "layer": 1, "segments": [{"type": "serial", "start": 1, "digits": 6}]})";
    }
    const QString path = dir.filePath(QStringLiteral("bench.vxdoc"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write(R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [)" + entities + "]}");
    file.close();
    QString error;
    return Doc::DocumentReader::read(path, &error);
}

void BM_JournalRecordPerMark(benchmark::State& state)
{
    QTemporaryDir dir;
    std::unique_ptr<Doc::Document> document = serialDocument(dir, int(state.range(0)));
    if (!document) {
        state.SkipWithError("document not written");
        return;
    }
    const QList<int> ids = document->storage()->queryInfiniteDrawEntities();
    Doc::ProgressJournal journal(document.get());
    QString error;
    for (auto _ : state) {
        Doc::DataUpdateRecorder recorder;
        state.PauseTiming(); // the mark's own update is not the journal's cost
        document->doForNextUpdate(ids, &recorder, 1, nullptr);
        state.ResumeTiming();
        if (!journal.record(&error)) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["values"] = double(state.range(0));
}

BENCHMARK(BM_JournalRecordPerMark)->Arg(1)->Arg(100)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
