// vxmark encode DOC --out DIR: the pieces a print run would send, written
// one file each in the order of sending, through the data manager, its
// supplier and the generator thread (as in a run, not the direct encoder).
// A board that records instead of marking answers the supplier's questions,
// as if each piece was marked at once.
#include "CommandContext.h"
#include "CommandLineValues.h"

#include "print/data/PrintDataManager.h"
#include "print/document/PrintDocument.h"

#include "core/ConsoleSingleton.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "laser/CmdExecuteWin.h"
#include "laser/RecordingBoard.h"
#include "laser/sim/FlatPieceReader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <QThread>

#include <memory>

int cmdEncode(const QStringList& arguments);

namespace {

using namespace VxMark;

constexpr int kRefillTimeoutMs = 30000; // a refill that takes longer means a stuck generator

const char* positionText(const Laser::Sim::FlatPieceInfo& info)
{
    if (info.multiPiece == 0)
        return "single";
    switch (info.piecePosition) {
    case 0: return "first";
    case 2: return "last";
    default: return "middle";
    }
}

//! Keeps the recording board in place for the command and gives the
//! previous backend back at the end.
class OfflineBoard {
public:
    OfflineBoard() { Laser::CmdExecuteWin::setBoard(&m_board); }
    ~OfflineBoard() { Laser::CmdExecuteWin::setBoard(nullptr); }

private:
    Laser::RecordingBoard m_board;
};

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

//! Asks as the board does after taking a piece, until the supplier has the
//! next one ready; the refill runs in this thread's event loop.
bool waitForNextPiece(Print::PrintDataManager& manager, const Laser::DocumentSerialNumber& serial)
{
    QElapsedTimer timer;
    timer.start();
    while (!manager.requestDocument(serial)) {
        if (timer.elapsed() > kRefillTimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
    return true;
}

//! The folder for the piece files: created when missing. A folder that holds
//! anything is refused without force, so the pieces of an earlier run never
//! stand beside the new ones; with force, those earlier piece files go first.
bool prepareOutDir(const QDir& dir, bool force, QString* error)
{
    if (!QDir().mkpath(dir.path())) {
        *error = QStringLiteral("cannot create the directory %1").arg(dir.path());
        return false;
    }
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (entries.isEmpty())
        return true;
    if (!force) {
        *error = QStringLiteral("%1 is not empty (%2 entries); use another folder, or --force to replace the piece "
                                "files of an earlier run there")
                     .arg(dir.path())
                     .arg(entries.size());
        return false;
    }
    static const QRegularExpression pieceFile(QStringLiteral("^piece-\\d{4,}\\.flat$"));
    for (const QString& name : entries) {
        if (!pieceFile.match(name).hasMatch() || !QFileInfo(dir.filePath(name)).isFile())
            continue;
        if (!QFile::remove(dir.filePath(name))) {
            *error = QStringLiteral("cannot remove the earlier piece file %1").arg(dir.filePath(name));
            return false;
        }
    }
    return true;
}

} // namespace

int cmdEncode(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Directory for the piece files (created)."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption pointLimitOption(QStringLiteral("point-limit"),
                                              QStringLiteral("Records per piece before it is cut; default 20000."),
                                              QStringLiteral("N"));
    const QCommandLineOption copiesOption(QStringLiteral("copies"),
                                          QStringLiteral("Copies to encode, the variable data advancing between them; "
                                                         "default 1."),
                                          QStringLiteral("N"));
    const QCommandLineOption forceOption(QStringLiteral("force"),
                                         QStringLiteral("Write into a folder that is not empty; the piece files of an "
                                                        "earlier run there are removed first."));
    parser.addOptions({helpOption, outOption, pointLimitOption, copiesOption, forceOption});
    parser.addPositionalArgument(QStringLiteral("DOC"), QStringLiteral("The .vxdoc document to encode."));
    const char* usage = "Usage: vxmark [options] encode DOC --out DIR [--point-limit N] [--copies N] [--force]\n";

    if (!parser.parse(QStringList{QStringLiteral("vxmark encode")} + arguments)) {
        err << "vxmark encode: " << parser.errorText() << "\n" << usage;
        return ExitUsage;
    }
    if (parser.isSet(helpOption)) {
        out << usage << parser.helpText().section(QLatin1Char('\n'), 1);
        return ExitOk;
    }
    if (parser.positionalArguments().size() != 1 || !parser.isSet(outOption)) {
        err << "vxmark encode: " << (parser.isSet(outOption) ? "one DOC expected" : "--out DIR is required") << "\n"
            << usage;
        return ExitUsage;
    }
    int pointLimit = 20000;
    int copies = 1;
    QString error;
    if (!CommandLineValues::integer(parser, pointLimitOption, 1, 100000000, &pointLimit, &error)
        || !CommandLineValues::integer(parser, copiesOption, 1, 1000000, &copies, &error)) {
        err << "vxmark encode: " << error << "\n" << usage;
        return ExitUsage;
    }

    const QString docPath = parser.positionalArguments().first();
    const std::unique_ptr<Doc::Document> document = Doc::DocumentReader::read(docPath, &error);
    if (!document) {
        err << "vxmark encode: " << error << "\n";
        return ExitFailure;
    }
    const QDir outDir(parser.value(outOption));
    if (!prepareOutDir(outDir, parser.isSet(forceOption), &error)) {
        err << "vxmark encode: " << error << "\n";
        return ExitFailure;
    }

    OfflineBoard board;
    Print::PrintDataManager manager;
    auto* printDocument = new Print::PrintDocument(document.get(), 0);
    printDocument->setMaxPointCount(pointLimit);
    manager.setPrintDocument(printDocument); // taken over
    if (manager.currentData().isEmpty()) {
        err << "vxmark encode: " << docPath << " has nothing to print\n";
        return ExitFailure;
    }
    Laser::DocumentSerialNumber serial = manager.documentSerialNumber();
    manager.beginFeeding();

    int index = 0;
    bool firstPiece = true;
    for (int copy = 1; copy <= copies; ++copy) {
        for (;;) {
            if (!firstPiece && !waitForNextPiece(manager, serial)) {
                err << "vxmark encode: no further piece after piece " << index << "\n";
                return ExitFailure;
            }
            firstPiece = false;
            const QByteArray piece = manager.currentData();
            const Laser::Sim::FlatPieceReader reader(piece);
            if (!reader.isValid()) {
                err << "vxmark encode: piece " << index + 1 << " is not valid flat data: " << reader.error().toString()
                    << "\n";
                return ExitFailure;
            }
            ++index;
            const QString path = outDir.filePath(QStringLiteral("piece-%1.flat").arg(index, 4, 10, QLatin1Char('0')));
            if (!writeAtomically(path, piece, &error)) {
                err << "vxmark encode: cannot write " << path << ": " << error << "\n";
                return ExitFailure;
            }
            const Laser::Sim::FlatPieceInfo& info = reader.piece();
            out << "piece " << index << " copy " << copy << ": " << piece.size() << " bytes, " << info.segments.size()
                << " segments, " << info.recordTotal() << " records, " << positionText(info)
                << (info.continuesPath ? ", path continues" : "") << " -> " << path << "\n";
            out.flush();
            serial = serial.next(); // as the board does when it takes a piece
            if (info.isDocumentEnd())
                break;
        }
        if (copy < copies && !manager.nextDocument()) {
            err << "vxmark encode: the variable data cannot advance after copy " << copy << "\n";
            return ExitFailure;
        }
    }
    manager.clearSupplyer();
    return ExitOk;
}
