// vxmark encode DOC --out DIR: the pieces a print run would send, written
// one file each in the order of sending, encoded by the print module as for
// a run (groups split, the generator thread, the variable data advancing
// between copies), not by the direct encoder.
#include "CommandContext.h"
#include "CommandLineValues.h"
#include "RefusalReport.h"

#include "print/terminal/PrintErr.h"
#include "print/terminal/RunDataEncoder.h"

#include "core/ConsoleSingleton.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "laser/sim/FlatPieceReader.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <memory>

// Encodes a document into the pieces of a print run and saves each as a numbered .flat file.
// cmdEncode checks the options and loads the document before it prepares the output folder, so a
// bad option or an unreadable document leaves the files there alone. The encoder then hands over
// finished pieces one by one to the writePiece callback, which saves the piece and prints a line
// about it. The callback shares the piece counter, the error text and the written flag with the
// code around it.
int cmdEncode(const QStringList& arguments);

namespace {

using namespace VxMark;

// With multiPiece 0 the piece stands alone and its position is not looked at. Otherwise 0 is the
// first and 2 the last piece, and any other value counts as a middle one.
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

// All or nothing: a short write counts as a failure, and without commit() QSaveFile drops its
// temporary file, so an earlier file of that name stays as it was. The error text is set only on
// failure.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

//! The folder for the piece files: created when missing. A folder that holds
//! anything is refused without force, so the pieces of an earlier run never
//! stand beside the new ones; with force, those earlier piece files go first.
bool prepareOutDir(const QDir& dir, bool force, QString* error)
{
    // mkpath also succeeds when the folder exists already, so one call serves both cases.
    if (!QDir().mkpath(dir.path())) {
        *error = QStringLiteral("cannot create the directory %1").arg(dir.path());
        return false;
    }
    // Hidden and system entries are listed too, so a folder that merely looks empty is still
    // refused.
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
    // Fits the names that writePiece gives, with at least four digits: piece-0001.flat and
    // piece-12345.flat match, piece-1.flat and piece-0001.flat.bak do not and are kept.
    static const QRegularExpression pieceFile(QStringLiteral("^piece-\\d{4,}\\.flat$"));
    for (const QString& name : entries) {
        // Other files stay even with force, and so does a folder that happens to bear a piece
        // file's name.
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

    // QCommandLineParser takes the first item as the program name and skips it, so one is put in
    // front.
    if (!parser.parse(QStringList{QStringLiteral("vxmark encode")} + arguments)) {
        err << "vxmark encode: " << parser.errorText() << "\n" << usage;
        return ExitUsage;
    }
    // Asked before DOC and --out are required, so --help works alone. The section call cuts the
    // first line of Qt's help text, its own usage line, as ours is printed instead.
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

    // Exactly what a run sends: the print module encodes as for a run.
    Print::RunDataEncoder::Options encodeOptions;
    encodeOptions.pointLimit = pointLimit;
    encodeOptions.copies = copies;
    int index = 0;
    bool written = true;
    // The counter runs on across copies, so the names sort in the order of sending: the third
    // piece is piece-0003.flat, whichever copy it belongs to. Four digits are the least width;
    // piece 10000 simply gets five.
    const auto writePiece = [&](const QByteArray& piece, int copy) {
        ++index;
        const QString path = outDir.filePath(QStringLiteral("piece-%1.flat").arg(index, 4, 10, QLatin1Char('0')));
        if (!writeAtomically(path, piece, &error)) {
            err << "vxmark encode: cannot write " << path << ": " << error << "\n";
            written = false;
            return false;
        }
        // The figures are read back from the encoded bytes, not taken from the encoder's own
        // counts.
        const Laser::Sim::FlatPieceReader reader(piece);
        const Laser::Sim::FlatPieceInfo& info = reader.piece();
        out << "piece " << index << " copy " << copy << ": " << piece.size() << " bytes, " << info.segments.size()
            << " segments, " << info.recordTotal() << " records, " << positionText(info)
            << (info.continuesPath ? ", path continues" : "") << " -> " << path << "\n";
        // Shows each line at once during a long encode.
        out.flush();
        return true;
    };
    const Print::PrintErr::Err code = Print::RunDataEncoder::encode(document.get(), encodeOptions, writePiece, &error);
    if (code != Print::PrintErr::NoErr) {
        err << "vxmark encode: " << docPath << ": " << Print::PrintErr::describe(code) << " (code "
            << static_cast<int>(code) << "): " << error << "\n";
        for (const QString& line : RefusalReport::explain(code, document.get(), docPath))
            err << "vxmark encode: " << line << "\n";
        return ExitFailure;
    }
    // The callback has already printed the reason. The flag is needed because a failed write is
    // noted there and not in the encoder's code.
    if (!written)
        return ExitFailure;
    return ExitOk;
}
