// vxmark history export|find|info|check on the history server, and push.
#include "HistoryServerCommands.h"

#include "CommandContext.h"
#include "CommandLineValues.h"

#include "print/history/HistoryFileReader.h"
#include "print/history/HistoryRecorder.h"
#include "print/history/HistoryServer.h"
#include "print/history/HistoryStorePg.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

namespace VxMark {

namespace {

// Answers the history commands from a PostgreSQL store and copies history files into it. For each
// file a function opens a store through connect, which takes the history's name from the path, and
// prints the store's error text when a step fails. Export and push move the records in pages,
// carrying the last row id of one page into the request for the next, so a long history is not
// loaded whole. The export, find, info and check functions expect the server to be set by their
// caller, whereas cmdHistoryPush applies that setting itself.
const int kPageRows = 10000;

//! The history of the file on the server; null after a message.
std::unique_ptr<Print::HistoryStorePg> connect(QTextStream& err, const QString& sub, const QString& file)
{
    // The constructor reports no failure itself, so the connection is tested before the store is
    // handed out. The caller owns it, and it goes away at the end of the caller's scope.
    auto store = std::make_unique<Print::HistoryStorePg>(Print::HistoryServer::url(), Print::HistoryServer::historyName(file));
    if (!store->isConnected()) {
        err << "vxmark history " << sub << ": " << store->errorText() << "\n";
        return nullptr;
    }
    return store;
}

QByteArray csvLine(const Print::HistoryStoreRow& row, qint64 line, int columns)
{
    // The position in this array is the number of the field's bit, so the order must match the
    // --columns values: bit 0 (1) line number up to bit 5 (32) time. With columns 12, bits 2 and 3
    // are set and the line holds name and content.
    const QString fields[] = {QString::number(line), row.type, row.name, row.content, row.date, row.time};
    QString text;
    for (int bit = 0; bit <= 5; ++bit) {
        if (!(columns & (1 << bit)))
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += bit == 0 ? fields[0] : Print::HistoryRecorder::csvField(fields[bit]);
    }
    return text.toUtf8() + '\n';
}

} // namespace

int serverExport(QTextStream& out, QTextStream& err, const QString& file, const QString& csv, int columns,
                 QTextCodec* codec)
{
    const auto store = connect(err, QStringLiteral("export"), file);
    if (!store)
        return ExitFailure;
    const qint64 rows = store->rowCount();
    // Below zero the count itself failed and the store has the reason; zero is an empty history.
    // Both end before any output is opened.
    if (rows < 1) {
        err << "vxmark history export: " << store->location() << (rows < 0 ? ": " + store->errorText() : " holds no records; nothing written")
            << "\n";
        return ExitFailure;
    }
    const bool toStdout = csv == QLatin1String("-");
    // The console device below writes to the same stdout, so text still waiting in the stream must
    // go out first.
    out.flush();
    QSaveFile saved(csv);
    QFile console;
    // Both devices exist but just the chosen one is opened, so exporting to "-" creates no file of
    // that name.
    QIODevice* device = toStdout ? static_cast<QIODevice*>(&console) : &saved;
    if (!(toStdout ? console.open(stdout, QIODevice::WriteOnly) : saved.open(QIODevice::WriteOnly))) {
        err << "vxmark history export: cannot write " << QDir::toNativeSeparators(csv) << ": " << device->errorString() << "\n";
        return ExitFailure;
    }
    // 106 is the registered MIB number of UTF-8. The lines are built in that encoding, so for it
    // they go out as they are; for any other codec they are converted.
    const bool utf8 = codec->mibEnum() == 106;
    auto write = [&](const QByteArray& bytes) {
        return device->write(utf8 ? bytes : codec->fromUnicode(QString::fromUtf8(bytes))) >= 0;
    };
    bool ok = write(Print::HistoryRecorder::csvHeader(columns));
    qint64 last = 0;
    qint64 line = 0;
    // Pages by id, starting after 0. With ids 1 to 25000 the requests start after 0, 10000, 20000
    // and 25000, and the last one comes back empty and ends the loop. A failed header or line
    // write is caught at the top of the next round.
    for (;;) {
        QList<Print::HistoryStoreRow> page;
        if (!ok || !store->rowsAfter(last, kPageRows, &page)) {
            ok = false;
            break;
        }
        if (page.isEmpty())
            break;
        // Once a write has failed, the right side is no longer evaluated, so neither further lines
        // nor further counts follow.
        for (const Print::HistoryStoreRow& row : qAsConst(page))
            ok = ok && write(csvLine(row, ++line, columns));
        last = page.last().id;
    }
    // The commit is tried only when every page went through; on a failure the CSV of an earlier
    // export stays in place.
    if (!ok || (!toStdout && !saved.commit())) {
        if (!toStdout)
            saved.cancelWriting();
        err << "vxmark history export: could not export " << store->location() << ": " << store->errorText() << "\n";
        return ExitFailure;
    }
    console.flush();
    (toStdout ? err : out) << "exported " << line << " records of " << store->location() << "\n";
    return ExitOk;
}

// Returns 0 for found, 1 for not found and 2 for a history that could not be read. These have to
// stay equal to FindExit in CmdHistory.cpp, since cmdFind passes them on unchanged.
int serverFind(QTextStream& out, QTextStream& err, const QStringList& files, const QString& content)
{
    bool found = false;
    QStringList where;
    for (const QString& file : files) {
        const auto store = connect(err, QStringLiteral("find"), file);
        QList<Print::HistoryStoreRow> rows;
        // Without a store, connect has already printed the reason, so only a failed query is
        // reported here.
        if (!store || !store->find(content, &rows)) {
            if (store)
                err << "vxmark history find: " << store->location() << ": " << store->errorText() << "\n";
            return 2;
        }
        for (const Print::HistoryStoreRow& r : qAsConst(rows))
            out << r.date << " " << r.time << "  " << r.name << "  " << r.type << "  (row " << r.id << ", "
                << r.state << " by station " << r.station << ")\n";
        found = found || !rows.isEmpty();
        where.append(store->location());
    }
    if (!found) {
        err << "vxmark history find: '" << content << "' is not in " << where.join(QStringLiteral(", ")) << "\n";
        return 1;
    }
    return 0;
}

int serverInfo(QTextStream& out, QTextStream& err, const QStringList& files)
{
    int result = ExitOk;
    for (const QString& file : files) {
        const auto store = connect(err, QStringLiteral("info"), file);
        qint64 claimed = 0;
        // A missing store counts as -1 rows. The test below then stops at rows < 0 and does not
        // reach the calls through the null pointer.
        const qint64 rows = store ? store->rowCount(&claimed) : -1;
        QList<Print::HistoryStoreRow> waiting;
        QList<QPair<QString, qint64>> counters;
        QList<Print::HistoryDrawRow> draws;
        // Everything is fetched before the first line is printed, so a history that fails halfway
        // leaves no partial report.
        if (rows < 0 || !store->claimedNotMarked(&waiting) || !store->counters(&counters)
            || !store->drawsNotClaimed(&draws)) {
            if (store)
                err << "vxmark history info: " << store->location() << ": " << store->errorText() << "\n";
            result = ExitFailure;
            continue;
        }
        out << "history: " << store->location() << "\n"
            << "records: " << rows << "\n"
            << "claimed and not marked: " << claimed << "\n";
        for (const Print::HistoryStoreRow& r : qAsConst(waiting))
            out << "  '" << r.content << "'  claimed by station " << r.station << " on " << r.date << " at " << r.time
                << "  (row " << r.id << ")\n";
        // Values drawn whose content was never claimed (the station or the
        // server went in between): gaps of the serials as the claims are.
        if (!draws.isEmpty())
            out << "drawn and not claimed: " << draws.size() << "\n";
        for (const Print::HistoryDrawRow& d : qAsConst(draws))
            out << "  " << Print::HistoryStorePg::drawText(d.counter, d.first, d.step, d.parts) << "  drawn by station "
                << d.station << " on " << d.date << " at " << d.time << "  (draw " << d.id << ")\n";
        for (const auto& counter : qAsConst(counters))
            out << "counter " << counter.first << ": next " << counter.second << "\n";
    }
    return result;
}

int serverCheck(QTextStream& out, QTextStream& err, const QStringList& files)
{
    int result = ExitOk;
    for (const QString& file : files) {
        const auto store = connect(err, QStringLiteral("check"), file);
        QStringList findings;
        // False means that the check could not be carried out; true with findings means that it
        // ran and found something. Both make the result ExitFailure, and the next history is still
        // checked.
        if (!store || !store->check(&findings)) {
            if (store)
                err << "vxmark history check: " << store->location() << ": " << store->errorText() << "\n";
            result = ExitFailure;
            continue;
        }
        if (findings.isEmpty()) {
            out << store->location() << ": ok (each content once, unique index in place)\n";
            continue;
        }
        for (const QString& f : qAsConst(findings))
            err << "vxmark history check: " << store->location() << ": " << f << "\n";
        result = ExitFailure;
    }
    return result;
}

int cmdHistoryPush(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const char* usage = "Usage: vxmark [options] history push FILE.db3 [--history-server URL]\n"
                        "Copies the file's records into the history of its name on the server; a content the\n"
                        "server holds already is reported and not added again.\n";
    QCommandLineParser parser;
    const QCommandLineOption serverOption = historyServerOption();
    parser.addOption(serverOption);
    // An empty error text means that the options were understood and only the number of files is
    // wrong.
    if (!parser.parse(QStringList{QStringLiteral("vxmark history push")} + arguments) || parser.positionalArguments().size() != 1) {
        err << "vxmark history push: " << (parser.errorText().isEmpty() ? QStringLiteral("give one FILE.db3") : parser.errorText())
            << "\n" << usage;
        return ExitUsage;
    }
    QString error;
    if (!applyHistoryServer(parser, serverOption, &error)) {
        err << "vxmark history push: " << error << "\n";
        return ExitUsage;
    }
    if (!Print::HistoryServer::configured()) {
        err << "vxmark history push: no history server (--history-server, VX_HISTORY_SERVER or [HistoryRecord] server=)\n";
        return ExitUsage;
    }
    const QString given = parser.positionalArguments().constFirst();
    const bool bare = !given.contains(QLatin1Char('/'));
    const QString file = bare ? Print::HistoryFileReader::resolvePath(given) : given;
    Print::HistoryFileSummary summary;
    // Only the success of this call matters: it shows that the file can be read before a
    // connection is opened. The summary itself is not used.
    if (!Print::HistoryFileReader::summary(file, &summary, &error)) {
        err << "vxmark history push: cannot read " << QDir::toNativeSeparators(file) << ": " << error << "\n";
        return ExitFailure;
    }
    const auto store = connect(err, QStringLiteral("push"), file);
    if (!store)
        return ExitFailure;
    int added = 0;
    QStringList present;
    qint64 last = 0;
    // Pages through the file as serverExport does through the server. The file's row ids serve
    // only to step forward and are not copied into the new rows.
    for (;;) {
        QList<Print::HistoryRow> rows;
        if (!Print::HistoryFileReader::rowsAfter(file, last, kPageRows, &rows, &error)) {
            err << "vxmark history push: cannot read " << QDir::toNativeSeparators(file) << ": " << error << "\n";
            return ExitFailure;
        }
        if (rows.isEmpty())
            break;
        QList<Print::HistoryStoreRow> page;
        for (const Print::HistoryRow& r : qAsConst(rows)) {
            Print::HistoryStoreRow row;
            row.type = r.type;
            row.name = r.name;
            row.content = r.content;
            row.date = r.date;
            row.time = r.time;
            page.append(row);
        }
        int pageAdded = 0;
        // The pages before this one have been pushed by now, so the message says how many records
        // they added. pageAdded starts from zero for each page, while present is passed in again
        // each time and is evaluated after the loop.
        if (!store->push(page, &pageAdded, &present)) {
            err << "vxmark history push: " << store->location() << ": " << store->errorText() << " (" << added << " records added before)\n";
            return ExitFailure;
        }
        added += pageAdded;
        last = rows.last().id;
    }
    // Keeps a repeated push from flooding the console: with 25 contents already there, 20 are
    // listed and one line says 5 more.
    const int shownAtMost = 20;
    for (int i = 0; i < present.size() && i < shownAtMost; ++i)
        out << "already on the server: '" << present.at(i) << "'\n";
    if (present.size() > shownAtMost)
        out << "already on the server: " << (present.size() - shownAtMost) << " more\n";
    out << "pushed " << QDir::toNativeSeparators(file) << " to " << store->location() << ": " << added
        << " records added, " << present.size() << " already there\n";
    return ExitOk;
}

} // namespace VxMark
