// vxmark history export|find|info|check: the history database files from the
// command line. DB defaults to sys.db3 of the home's history folder. Nothing
// here writes to a database file.
#include "Commands.h"

#include "core/Settings.h"
#include "print/history/HistoryFileReader.h"
#include "print/history/HistoryRecorder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextStream>

namespace {

using namespace VxMark;

const char* kUsage = "Usage: vxmark [options] history export [DB] CSV [--columns N] [--codec NAME]\n"
                     "       vxmark [options] history find [DB] TEXT\n"
                     "       vxmark [options] history info [DB]\n"
                     "       vxmark [options] history check [DB]\n";

struct Streams
{
    QTextStream out{stdout};
    QTextStream err{stderr};
};

QString defaultDatabase()
{
    return QDir(Core::Settings::instance()->historyRecordDirPath()).filePath(QStringLiteral("sys.db3"));
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

//! The positional arguments of a subcommand: `wanted` values, the first of
//! which (the database) may be left out. False with a message otherwise.
bool positionals(Streams& c, const QString& sub, const QStringList& args, int wanted, QString* db, QStringList* rest)
{
    if (args.size() == wanted) {
        *db = args.first();
        *rest = args.mid(1);
        return true;
    }
    if (args.size() == wanted - 1) {
        *db = defaultDatabase();
        *rest = args;
        return true;
    }
    c.err << "vxmark history " << sub << ": " << (args.size() < wanted - 1 ? "missing arguments" : "too many arguments")
          << "\n" << kUsage;
    return false;
}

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
    if (!parser.parse(QStringList{QStringLiteral("vxmark history export")} + arguments)) {
        c.err << "vxmark history export: " << parser.errorText() << "\n" << kUsage;
        return ExitUsage;
    }
    QString db;
    QStringList rest;
    if (!positionals(c, QStringLiteral("export"), parser.positionalArguments(), 2, &db, &rest))
        return ExitUsage;
    bool ok = false;
    const int columns = parser.value(columnsOption).toInt(&ok);
    if (!ok || columns < 0 || columns > 63) {
        c.err << "vxmark history export: --columns wants a number from 0 to 63, not '" << parser.value(columnsOption)
              << "'\n";
        return ExitUsage;
    }
    const QString codec = parser.value(codecOption);
    if (!QTextCodec::codecForName(codec.toLatin1()))
        c.err << "vxmark history export: unknown codec '" << codec << "', writing GBK\n";
    if (!QFileInfo(db).isFile()) {
        c.err << "vxmark history export: no such history file: " << shown(db) << "\n";
        return ExitFailure;
    }
    QString error;
    Print::HistoryFileSummary summary;
    if (!Print::HistoryFileReader::summary(db, &summary, &error)) {
        c.err << "vxmark history export: cannot read " << shown(db) << ": " << error << "\n";
        return ExitFailure;
    }
    if (summary.rows < 1) {
        c.err << "vxmark history export: " << shown(db) << " holds no records; nothing written\n";
        return ExitFailure;
    }
    c.out << "exporting " << summary.rows << " records of " << shown(db) << " ...\n";
    c.out.flush();
    QElapsedTimer timer;
    timer.start();
    if (!Print::HistoryRecorder::exportToCsv(db, rest.first(), columns, codec)) {
        c.err << "vxmark history export: could not write " << shown(rest.first()) << "\n";
        return ExitFailure;
    }
    c.out << "exported " << summary.rows << " records to " << shown(rest.first()) << " in "
          << QString::number(double(timer.elapsed()) / 1000.0, 'f', 2) << " s\n";
    return ExitOk;
}

int cmdFind(Streams& c, const QStringList& args)
{
    QString db;
    QStringList rest;
    if (!positionals(c, QStringLiteral("find"), args, 2, &db, &rest))
        return ExitUsage;
    QList<Print::HistoryRow> rows;
    QString error;
    if (!Print::HistoryFileReader::find(db, rest.first(), &rows, &error)) {
        c.err << "vxmark history find: cannot read " << shown(db) << ": " << error << "\n";
        return ExitFailure;
    }
    for (const Print::HistoryRow& r : rows)
        c.out << r.date << " " << r.time << "  " << r.name << "  " << r.type << "  (row " << r.id << ")\n";
    if (rows.isEmpty()) {
        c.err << "vxmark history find: '" << rest.first() << "' is not in " << shown(db) << "\n";
        return ExitFailure;
    }
    return ExitOk;
}

QString rowLine(const Print::HistoryRow& r)
{
    return QStringLiteral("id %1  %2 %3").arg(r.id).arg(r.date, r.time).trimmed();
}

int cmdInfo(Streams& c, const QStringList& args)
{
    QString db;
    QStringList rest;
    if (!positionals(c, QStringLiteral("info"), args, 1, &db, &rest))
        return ExitUsage;
    Print::HistoryFileSummary summary;
    QString error;
    if (!Print::HistoryFileReader::summary(db, &summary, &error)) {
        c.err << "vxmark history info: cannot read " << shown(db) << ": " << error << "\n";
        return ExitFailure;
    }
    Core::Settings* settings = Core::Settings::instance();
    const int limit = settings->value(Core::Setting::recordCountLimit).toInt();
    const int strategy = settings->value(Core::Setting::recordOverflowStrategy).toInt();
    c.out << "file: " << shown(QFileInfo(db).absoluteFilePath()) << "\n"
          << "records: " << summary.rows << "\n";
    if (summary.rows > 0)
        c.out << "first: " << rowLine(summary.first) << "\n"
              << "last: " << rowLine(summary.last) << "\n";
    c.out << "limit: " << limit << " records per file; when full: "
          << (strategy == 1 ? "continue in a follow-on file (base_NNN.db3)" : "delete the oldest records") << "\n";

    // Follow-on files of the same base, in number order.
    QString base = QFileInfo(db).baseName();
    if (base.size() >= 4 && base.at(base.size() - 4) == QLatin1Char('_')) {
        bool number = false;
        base.right(3).toInt(&number);
        if (number)
            base.chop(4);
    }
    const QFileInfoList siblings = QFileInfo(db).absoluteDir().entryInfoList(
        QStringList{base + QStringLiteral("_???.db3")}, QDir::Files, QDir::Name);
    c.out << "follow-on files: " << (siblings.isEmpty() ? "none" : "") << "\n";
    for (const QFileInfo& f : siblings) {
        Print::HistoryFileSummary s;
        QString e;
        const bool read = Print::HistoryFileReader::summary(f.filePath(), &s, &e);
        c.out << "  " << f.fileName() << "  " << (read ? QStringLiteral("%1 records").arg(s.rows) : e) << "\n";
    }
    return ExitOk;
}

int cmdCheck(Streams& c, const QStringList& args)
{
    QString db;
    QStringList rest;
    if (!positionals(c, QStringLiteral("check"), args, 1, &db, &rest))
        return ExitUsage;
    QStringList problems;
    if (Print::HistoryFileReader::check(db, &problems)) {
        c.out << shown(db) << ": ok (integrity check passed, markLog schema as created by vxmark)\n";
        return ExitOk;
    }
    for (const QString& p : problems)
        c.err << "vxmark history check: " << shown(db) << ": " << p << "\n";
    return ExitFailure;
}

} // namespace

int cmdHistory(const QStringList& arguments)
{
    Streams c;
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h")) {
        (arguments.isEmpty() ? c.err : c.out) << kUsage;
        return arguments.isEmpty() ? ExitUsage : ExitOk;
    }
    const QString sub = arguments.first();
    const QStringList rest = arguments.mid(1);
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
