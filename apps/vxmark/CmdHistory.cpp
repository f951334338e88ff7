// vxmark history export|find|info|check: the history database files from the
// command line. Without DB the files of --doc DOC, else sys.db3 of the home's
// history folder; a bare DB name lies in that folder. Nothing here writes to a
// database file.
#include "Commands.h"
#include "CommandLineValues.h"
#include "HistoryServerCommands.h"

#include "core/HistoryRecordData.h"
#include "core/Settings.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "print/document/PrintDocument.h"
#include "print/history/HistoryFileReader.h"
#include "print/history/HistoryRecorder.h"
#include "print/history/HistoryServer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

namespace {

using namespace VxMark;

// Exports, searches, describes and checks marking histories. cmdHistory sends each sub-command to
// its handler, and the handlers share one course: parseOptions reads the options and applies the
// server setting, positionals separates the optional DB from the other arguments, and chooseFiles
// turns DB, --doc or neither into a list of paths. Only then does a handler ask whether a server
// is configured. If so, the paths merely name histories and the server functions take over;
// otherwise the files themselves are read through HistoryFileReader.
const char* kUsage = "Usage: vxmark [options] history export [DB | --doc DOC] CSV|- [--columns N] [--codec NAME]\n"
                     "       vxmark [options] history find [DB | --doc DOC] TEXT\n"
                     "       vxmark [options] history info [DB | --doc DOC]\n"
                     "       vxmark [options] history check [DB | --doc DOC]\n"
                     "       vxmark [options] history push FILE.db3\n"
                     "\n"
                     "--history-server URL (or VX_HISTORY_SERVER, [HistoryRecord] server=): the histories of\n"
                     "those names on that PostgreSQL server instead of the files; push copies a file there.\n"
                     "DB: a history file; a bare name (plate.db3) lies in the home's history folder.\n"
                     "Without DB: the history files of the document DOC, else sys.db3 of that folder.\n"
                     "export: CSV with a header row; - writes to standard output.\n"
                     "find: exit 0 found, 1 not found, 2 file missing or unreadable.\n";

// The notes on which file is read go to err, so that the results on out can be piped into another
// program.
struct Streams
{
    QTextStream out{stdout};
    QTextStream err{stderr};
};

//! What a command reads: the file, or the history of its name on the server.
QString source(const QString& path)
{
    // With a server configured the path serves only to derive the history's name, so the message
    // names that and the server instead of a file.
    if (Print::HistoryServer::configured())
        return QStringLiteral("history '%1' on %2").arg(Print::HistoryServer::historyName(path), Print::HistoryServer::url());
    return QDir::toNativeSeparators(path);
}

// Gives the path without looking whether the file exists. It is used when nothing is named and
// also when the settings send all output to the system file.
QString defaultDatabase()
{
    return QDir(Core::Settings::instance()->historyRecordDirPath()).filePath(QStringLiteral("sys.db3"));
}

//! The history files that the given DB, or else the document, names, each
//! once, with the line that says which was read. ExitOk, or ExitUsage or
//! ExitFailure after a message.
int chooseFiles(Streams& c, const QString& sub, const QString& given, const QString& docPath, QStringList* files)
{
    if (!given.isEmpty() && !docPath.isEmpty()) {
        c.err << "vxmark history " << sub << ": give DB or --doc DOC, not both\n" << kUsage;
        return ExitUsage;
    }
    if (!given.isEmpty()) {
        // A bare name, as a document names its file, lies in the history folder.
        const bool bare = !given.contains(QLatin1Char('/')) && !given.contains(QLatin1Char('\\'));
        // plate.db3 is looked up in the history folder, while ./plate.db3 or old/plate.db3 is used
        // as typed, relative to the working directory. Both kinds of slash count as a path on
        // every platform.
        files->append(bare ? Print::HistoryFileReader::resolvePath(given) : given);
        c.err << "vxmark history " << sub << ": reading " << source(files->first()) << "\n";
        return ExitOk;
    }
    if (docPath.isEmpty()) {
        files->append(defaultDatabase());
        c.err << "vxmark history " << sub << ": reading " << source(files->first()) << " (the system file)\n";
        return ExitOk;
    }
    QString error;
    const std::unique_ptr<Doc::Document> document = Doc::DocumentReader::read(docPath, &error);
    if (!document) {
        c.err << "vxmark history " << sub << ": " << error << "\n";
        return ExitFailure;
    }
    // This setting overrides what the entities say: each of them then leads to sys.db3, and the
    // duplicate test below keeps a single entry.
    const bool allToSystem = Core::Settings::instance()->value(Core::Setting::outputAllToSystem).toBool();
    for (int id : Print::PrintDocument::printEntityIDs(document.get())) {
        const QSharedPointer<Doc::Entity> entity = document->storage()->queryEntity(id);
        // An ID that the storage has no entity for is passed over.
        if (!entity)
            continue;
        const Core::HistoryRecordData history = entity->historyRecord();
        QString path;
        if (allToSystem)
            path = defaultDatabase();
        else if (history.enable() && !history.outputPath().isEmpty())
            path = Print::HistoryFileReader::resolvePath(history.outputPath());
        // An empty path means that the entity records nothing. The list keeps the order in which
        // the files are first named: entities recording into a.db3, b.db3 and a.db3 give a.db3,
        // b.db3. Paths are compared as text.
        if (path.isEmpty() || files->contains(path))
            continue;
        files->append(path);
        c.err << "vxmark history " << sub << ": reading " << source(path) << " (entity '"
              << entity->name() << "' of " << QDir::toNativeSeparators(docPath) << ")\n";
    }
    // An empty list is turned into a failure here, so after ExitOk the callers may use
    // files.first() without a test.
    if (files->isEmpty()) {
        c.err << "vxmark history " << sub << ": no entity of " << QDir::toNativeSeparators(docPath)
              << " records its history\n";
        return ExitFailure;
    }
    return ExitOk;
}

//! The --doc option of every subcommand.
QCommandLineOption docOption()
{
    return QCommandLineOption(QStringLiteral("doc"), QStringLiteral("The history files of this document."),
                              QStringLiteral("DOC"));
}

//! Parses a subcommand's options; false with a message.
bool parseOptions(Streams& c, const QString& sub, QCommandLineParser& parser, const QStringList& arguments)
{
    // A handler must add its own options before it calls this, since the parse below refuses any
    // option it does not know.
    parser.addOption(docOption());
    const QCommandLineOption serverOption = historyServerOption();
    parser.addOption(serverOption);
    if (!parser.parse(QStringList{QStringLiteral("vxmark history ") + sub} + arguments)) {
        c.err << "vxmark history " << sub << ": " << parser.errorText() << "\n" << kUsage;
        return false;
    }
    QString error;
    // Has to happen before chooseFiles and the handlers ask HistoryServer::configured(), because
    // that answer decides between the files and the server.
    if (!applyHistoryServer(parser, serverOption, &error)) {
        c.err << "vxmark history " << sub << ": " << error << "\n";
        return false;
    }
    return true;
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

//! The positional arguments of a subcommand: `wanted` values, the first of
//! which (the database) may be left out. False with a message otherwise.
bool positionals(Streams& c, const QString& sub, const QStringList& args, int wanted, QString* db, QStringList* rest)
{
    // For export, wanted is 2: "a.db3 out.csv" gives db a.db3 and rest out.csv.
    if (args.size() == wanted) {
        *db = args.first();
        *rest = args.mid(1);
        return true;
    }
    // One value fewer means that the database was left out: "out.csv" alone goes into rest, never
    // into db. The empty db tells chooseFiles to go by --doc or the system file. With wanted 1, as
    // for info and check, no argument at all leaves both empty.
    if (args.size() == wanted - 1) {
        db->clear();
        *rest = args;
        return true;
    }
    c.err << "vxmark history " << sub << ": " << (args.size() < wanted - 1 ? "missing arguments" : "too many arguments")
          << "\n" << kUsage;
    return false;
}

// Checks run from cheap to costly: the options, the choice of a single file, its readability and
// its row count all come before the output is opened. A call refused on the way therefore leaves
// an existing CSV untouched.
int cmdExport(Streams& c, const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption columnsOption(QStringLiteral("columns"),
                                           QStringLiteral("Fields as bits: 1 line number, 2 type, 4 name, 8 content, "
                                                          "16 date, 32 time (default 63)."),
                                           QStringLiteral("N"), QStringLiteral("63"));
    const QCommandLineOption codecOption(QStringLiteral("codec"), QStringLiteral("Text encoding (default UTF-8)."),
                                         QStringLiteral("NAME"), QStringLiteral("UTF-8"));
    parser.addOptions({columnsOption, codecOption});
    if (!parseOptions(c, QStringLiteral("export"), parser, arguments))
        return ExitUsage;
    QString given;
    QStringList rest;
    if (!positionals(c, QStringLiteral("export"), parser.positionalArguments(), 2, &given, &rest))
        return ExitUsage;
    bool ok = false;
    // The value is a sum of the field bits: 12 is 4 + 8, name and content, and 63 is all six. A
    // text that is not a number clears ok and is refused like one out of range.
    const int columns = parser.value(columnsOption).toInt(&ok);
    if (!ok || columns < 0 || columns > 63) {
        c.err << "vxmark history export: --columns wants a number from 0 to 63, not '" << parser.value(columnsOption)
              << "'\n";
        return ExitUsage;
    }
    const QString codecName = parser.value(codecOption);
    // Null for a name Qt does not know. The codec belongs to Qt and must not be deleted here.
    QTextCodec* codec = QTextCodec::codecForName(codecName.toLatin1());
    if (!codec) {
        c.err << "vxmark history export: unknown codec '" << codecName
              << "' (Qt's names, for example UTF-8, UTF-16LE, ISO-8859-1, GBK)\n";
        return ExitUsage;
    }
    QStringList files;
    // Relies on ExitOk being zero: any other result has had its message printed already and is
    // passed on as the exit code.
    if (const int chosen = chooseFiles(c, QStringLiteral("export"), given, parser.value(QStringLiteral("doc")), &files))
        return chosen;
    // Only --doc can yield several files, and one CSV takes the records of one.
    if (files.size() > 1) {
        c.err << "vxmark history export: the document records into " << files.size() << " files ("
              << QDir::toNativeSeparators(files.join(QStringLiteral(", "))) << "); name one as DB\n";
        return ExitFailure;
    }
    // Must come before the test for the file below, since a history on the server needs no file on
    // this machine.
    if (Print::HistoryServer::configured())
        return serverExport(c.out, c.err, files.first(), rest.first(), columns, codec);
    const QString db = files.first();
    const QString csv = rest.first();
    const bool toStdout = csv == QLatin1String("-");
    // The CSV owns standard output when it goes there.
    QTextStream& progress = toStdout ? c.err : c.out;
    if (!QFileInfo(db).isFile()) {
        c.err << "vxmark history export: no such history file: " << shown(db) << "\n";
        return ExitFailure;
    }
    QString error;
    Print::HistoryFileSummary summary;
    // Serves as a test that the file is readable and supplies the row count for the messages.
    if (!Print::HistoryFileReader::summary(db, &summary, &error)) {
        c.err << "vxmark history export: cannot read " << shown(db) << ": " << error << "\n";
        return ExitFailure;
    }
    // Refused before the CSV is opened, so an empty history does not replace an earlier export
    // with a bare header.
    if (summary.rows < 1) {
        c.err << "vxmark history export: " << shown(db) << " holds no records; nothing written\n";
        return ExitFailure;
    }
    progress << "exporting " << summary.rows << " records of " << shown(db) << " ...\n";
    progress.flush();
    QElapsedTimer timer;
    timer.start();
    bool written = false;
    if (toStdout) {
        // A second device is about to write to the same stdout, so text still waiting in the
        // stream has to leave first or it would land in the wrong place.
        c.out.flush();
        QFile out;
        // A QFile opened on an existing FILE handle does not close it, so stdout stays usable
        // afterwards. The flush belongs to the condition because an error can surface only when
        // buffered bytes are written out.
        written = out.open(stdout, QIODevice::WriteOnly | QIODevice::Text)
            && Print::HistoryRecorder::writeCsv(db, &out, columns, codec, true) && out.flush();
    } else {
        // The records go to a temporary file, and a CSV of that name keeps its old contents until
        // commit().
        QSaveFile out(csv);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
            c.err << "vxmark history export: cannot write " << shown(csv) << ": " << out.errorString() << "\n";
            return ExitFailure;
        }
        written = Print::HistoryRecorder::writeCsv(db, &out, columns, codec, true);
        // After a failed export the temporary file is dropped and the common message below reports
        // it. A failed commit has an error text of its own and is reported on the spot.
        if (!written)
            out.cancelWriting();
        else if (!out.commit()) {
            c.err << "vxmark history export: cannot write " << shown(csv) << ": " << out.errorString() << "\n";
            return ExitFailure;
        }
    }
    if (!written) {
        c.err << "vxmark history export: could not export " << shown(db) << " to " << (toStdout ? "standard output" : shown(csv))
              << "\n";
        return ExitFailure;
    }
    // The number of records is the one from the summary read before the export, not a count of the
    // lines written.
    progress << "exported " << summary.rows << " records to " << (toStdout ? QStringLiteral("standard output") : shown(csv))
             << " in " << QString::number(double(timer.elapsed()) / 1000.0, 'f', 2) << " s\n";
    return ExitOk;
}

//! find's own exit codes: a script tells a content not found from a file it could not read.
enum FindExit { FindFound = 0, FindNotFound = 1, FindUnreadable = 2 };

int cmdFind(Streams& c, const QStringList& arguments)
{
    QCommandLineParser parser;
    if (!parseOptions(c, QStringLiteral("find"), parser, arguments))
        return ExitUsage;
    QString given;
    QStringList rest;
    if (!positionals(c, QStringLiteral("find"), parser.positionalArguments(), 2, &given, &rest))
        return ExitUsage;
    QStringList files;
    // A document that cannot be read, or that records no history, becomes FindUnreadable, so a
    // script does not take it for a content that was not found. Wrong usage keeps its own code.
    if (const int chosen = chooseFiles(c, QStringLiteral("find"), given, parser.value(QStringLiteral("doc")), &files))
        return chosen == ExitUsage ? int(ExitUsage) : int(FindUnreadable);
    if (Print::HistoryServer::configured())
        return serverFind(c.out, c.err, files, rest.first());
    // A content may be in any file of a follow-on chain.
    QStringList searched;
    // Two files of a document can lead into the same chain, so each path is searched once. When no
    // chain comes back, the file itself is searched.
    for (const QString& file : qAsConst(files)) {
        const QStringList chain = Print::HistoryFileReader::followOnChain(file);
        for (const QString& f : chain.isEmpty() ? QStringList{file} : chain) {
            if (!searched.contains(f))
                searched.append(f);
        }
    }
    bool found = false;
    for (const QString& db : qAsConst(searched)) {
        QList<Print::HistoryRow> rows;
        QString error;
        // The first file that fails ends the search with FindUnreadable, even when matches from
        // earlier files are already printed: the result could not be complete.
        if (!Print::HistoryFileReader::find(db, rest.first(), &rows, &error)) {
            c.err << "vxmark history find: cannot read " << shown(db) << ": " << error << "\n";
            return FindUnreadable;
        }
        // The file is named on each line only when more than one was searched.
        for (const Print::HistoryRow& r : rows)
            c.out << r.date << " " << r.time << "  " << r.name << "  " << r.type << "  (row " << r.id << ")"
                  << (searched.size() > 1 ? "  " + shown(db) : QString()) << "\n";
        found = found || !rows.isEmpty();
    }
    if (!found) {
        c.err << "vxmark history find: '" << rest.first() << "' is not in " << shown(searched.join(QStringLiteral(", ")))
              << "\n";
        return FindNotFound;
    }
    return FindFound;
}

// Row 7 without date and time gives "id 7": trimmed() takes off the blanks that the empty values
// leave at the end.
QString rowLine(const Print::HistoryRow& r)
{
    return QStringLiteral("id %1  %2 %3").arg(r.id).arg(r.date, r.time).trimmed();
}

// Only a failure to read db itself makes this ExitFailure. Trouble with other files of the chain,
// or with the counters, leaves the result at ExitOk.
int infoOf(Streams& c, const QString& db)
{
    Print::HistoryFileSummary summary;
    QString error;
    if (!Print::HistoryFileReader::summary(db, &summary, &error)) {
        c.err << "vxmark history info: cannot read " << shown(db) << ": " << error << "\n";
        return ExitFailure;
    }
    Core::Settings* settings = Core::Settings::instance();
    // Limit and strategy come from the settings of this installation and not from the file, so
    // they tell what would happen to it here.
    const int limit = settings->value(Core::Setting::recordCountLimit).toInt();
    const int strategy = settings->value(Core::Setting::recordOverflowStrategy).toInt();
    c.out << "file: " << shown(QFileInfo(db).absoluteFilePath()) << "\n"
          << "records: " << summary.rows << "\n";
    if (summary.rows > 0)
        c.out << "first: " << rowLine(summary.first) << "\n"
              << "last: " << rowLine(summary.last) << "\n";
    // Strategy 1 means follow-on files; any other value is reported as deleting the oldest.
    c.out << "limit: " << limit << " records per file; when full: "
          << (strategy == 1 ? "continue in a follow-on file (base_NNN.db3)" : "delete the oldest records") << "\n";

    // Every file of the chain, this one too, and what they hold together.
    QFileInfoList chain;
    for (const QString& path : Print::HistoryFileReader::followOnChain(db))
        chain.append(QFileInfo(path));
    // The chain is compared by absolute path, so db is recognised in it even when it was given as
    // a relative one.
    const QString self = QFileInfo(db).absoluteFilePath();
    int others = 0;
    // A chain of three files that includes db gives 2; a chain of db alone gives 0 and the word
    // "none" below.
    for (const QFileInfo& f : chain)
        others += f.absoluteFilePath() == self ? 0 : 1;
    c.out << "follow-on files: " << (others == 0 ? "none" : "") << "\n";
    qint64 total = 0;
    int unreadable = 0;
    for (const QFileInfo& f : chain) {
        Print::HistoryFileSummary s;
        QString e;
        // An unreadable file shows its error where its count would stand, and adds nothing to the
        // total. With 100 and 50 records and a third file unreadable, the last line says 150 in 3
        // files (1 unreadable).
        const bool read = Print::HistoryFileReader::summary(f.filePath(), &s, &e);
        if (read)
            total += s.rows;
        else
            ++unreadable;
        if (others > 0)
            c.out << "  " << f.fileName() << "  " << (read ? QStringLiteral("%1 records").arg(s.rows) : e)
                  << (f.absoluteFilePath() == self ? "  (this file)" : "") << "\n";
    }
    c.out << "records in the chain: " << total << " in " << chain.size() << (chain.size() == 1 ? " file" : " files")
          << (unreadable > 0 ? QStringLiteral(" (%1 unreadable)").arg(unreadable) : QString()) << "\n";
    QList<QPair<QString, qint64>> counters;
    // The counters are an extra: if they cannot be read, the report ends without them and without
    // a message.
    if (Print::HistoryFileReader::counters(db, &counters, &error))
        for (const auto& counter : qAsConst(counters))
            c.out << "counter " << counter.first << ": next " << counter.second << "\n";
    return ExitOk;
}

int cmdInfo(Streams& c, const QStringList& arguments)
{
    QCommandLineParser parser;
    if (!parseOptions(c, QStringLiteral("info"), parser, arguments))
        return ExitUsage;
    QString given;
    QStringList rest;
    if (!positionals(c, QStringLiteral("info"), parser.positionalArguments(), 1, &given, &rest))
        return ExitUsage;
    QStringList files;
    if (const int chosen = chooseFiles(c, QStringLiteral("info"), given, parser.value(QStringLiteral("doc")), &files))
        return chosen;
    if (Print::HistoryServer::configured())
        return serverInfo(c.out, c.err, files);
    int result = ExitOk;
    // Goes on after a failure, so each file gets its report, while one failure is enough to make
    // the whole command fail.
    for (const QString& db : qAsConst(files))
        result = infoOf(c, db) == ExitOk ? result : ExitFailure;
    return result;
}

int cmdCheck(Streams& c, const QStringList& arguments)
{
    QCommandLineParser parser;
    if (!parseOptions(c, QStringLiteral("check"), parser, arguments))
        return ExitUsage;
    QString given;
    QStringList rest;
    if (!positionals(c, QStringLiteral("check"), parser.positionalArguments(), 1, &given, &rest))
        return ExitUsage;
    QStringList files;
    if (const int chosen = chooseFiles(c, QStringLiteral("check"), given, parser.value(QStringLiteral("doc")), &files))
        return chosen;
    if (Print::HistoryServer::configured())
        return serverCheck(c.out, c.err, files);
    int result = ExitOk;
    for (const QString& db : qAsConst(files)) {
        QStringList problems;
        // A file that passes gets one line on out. The problems of one that does not go to err,
        // one per line, and the remaining files are still checked.
        if (Print::HistoryFileReader::check(db, &problems)) {
            c.out << shown(db) << ": ok (integrity check passed, markLog schema as created by vxmark)\n";
            continue;
        }
        for (const QString& p : problems)
            c.err << "vxmark history check: " << shown(db) << ": " << p << "\n";
        result = ExitFailure;
    }
    return result;
}

} // namespace

int cmdHistory(const QStringList& arguments)
{
    Streams c;
    // The same text in two roles: help that was asked for goes to out with ExitOk, a call without
    // arguments gets it on err with ExitUsage.
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h")) {
        (arguments.isEmpty() ? c.err : c.out) << kUsage;
        return arguments.isEmpty() ? ExitUsage : ExitOk;
    }
    const QString sub = arguments.first();
    const QStringList rest = arguments.mid(1);
    // push parses its own arguments and has its own usage text, so it branches off before the
    // common help test.
    if (sub == QLatin1String("push"))
        return cmdHistoryPush(rest);
    // Help anywhere among the arguments is answered before parsing, so missing arguments do not
    // matter.
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
        c.out << kUsage;
        return ExitOk;
    }
    if (sub == QLatin1String("export"))
        return cmdExport(c, rest);
    if (sub == QLatin1String("find"))
        return cmdFind(c, rest);
    if (sub == QLatin1String("info"))
        return cmdInfo(c, rest);
    if (sub == QLatin1String("check"))
        return cmdCheck(c, rest);
    c.err << "vxmark history: unknown subcommand '" << sub << "'\n" << kUsage;
    return ExitUsage;
}
