// vx_piece_dump DOC...: one line per document and configuration with the
// pieces the generator thread and the direct encoder write for it (count,
// bytes, SHA-1 of every piece in order), so that two builds can be compared
// byte for byte (compare-pieces.sh). Configurations: the default and a small
// point limit, with and without three placements, two copies each (the
// variable data advancing between them). VX_HOME selects the board
// configuration, as for vxmark.
#include "../BenchGenerate.h"
#include "print/data/PrintFlatDataGenerator.h"
#include "print/document/PrintDocument.h"
#include "print/terminal/FlatPieceEncoder.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/DocTransformData.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <memory>

namespace {

struct Digest {
    QCryptographicHash hash{QCryptographicHash::Sha1};
    int pieces = 0;
    qint64 bytes = 0;

    void add(const QByteArray& piece)
    {
        const quint32 size = quint32(piece.size());
        hash.addData(reinterpret_cast<const char*>(&size), sizeof size);
        hash.addData(piece);
        ++pieces;
        bytes += piece.size();
    }
    QString text() { return QStringLiteral("%1 pieces %2 bytes %3").arg(pieces).arg(bytes).arg(QString::fromLatin1(hash.result().toHex())); }
};

void setPlacements(bool on)
{
    Doc::DocTransformData::registerMetaTypes();
    QList<Doc::DocTransformData> placements;
    if (on)
        placements = {Doc::DocTransformData(QPointF(0.0, 0.0), 0.0), Doc::DocTransformData(QPointF(3.5, -2.25), 30.0),
                      Doc::DocTransformData(QPointF(-7.0, 4.0), 197.5)};
    Core::Settings::instance()->setRunValue(Core::RunValue::transform, QVariant::fromValue(placements));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    Core::ConsoleSingleton::instance()->setLevel(Core::ConsoleSingleton::Silent);
    QTextStream out(stdout);
    for (const QString& path : app.arguments().mid(1)) {
        QString error;
        const std::unique_ptr<Doc::Document> document = Doc::DocumentReader::read(path, &error);
        if (!document) {
            out << QFileInfo(path).fileName() << ": " << error << "\n";
            continue;
        }
        for (const bool placed : {false, true}) {
            for (const int limit : {20000, 300}) {
                setPlacements(placed);
                Print::PrintDocument doc(document.get(), 0);
                doc.setMaxPointCount(limit);
                Digest digest;
                Print::PrintFlatDataGenerator gen;
                for (int copy = 0; copy < 2; ++copy) {
                    if (copy > 0) {
                        Doc::DataUpdateRecorder recorder;
                        doc.updateData(&recorder, 1, nullptr);
                    }
                    generateDocument(gen, &doc, [&](const QByteArray& piece) { digest.add(piece); });
                }
                out << QFileInfo(path).fileName() << (placed ? " placed" : " plain") << " limit " << limit
                    << " generator: " << digest.text() << "\n";
                if (limit == 20000) {
                    Digest encoded;
                    Print::FlatPieceEncoder encoder(nullptr);
                    encoded.add(encoder.encodeDocument(&doc));
                    out << QFileInfo(path).fileName() << (placed ? " placed" : " plain")
                        << " encoder: " << encoded.text() << "\n";
                }
                out.flush();
            }
        }
    }
    return 0;
}
