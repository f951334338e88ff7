// The CSV export of a history file (RFC 4180 fields, the user's codec),
// read through SQLite's statement API. The recorder's file itself is in
// HistoryRecorder.cpp.
#include "print/history/HistoryRecorder.h"

#include "print/history/HistorySqlite.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDriver>
#include <QTextCodec>
#include <QVariant>

#include <sqlite3.h>

namespace Print {

QString HistoryRecorder::csvField(const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            QString quoted = text;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return text;
}

namespace {

//! Appends one UTF-8 field as RFC 4180 writes it (the special characters
//! are ASCII, so bytes can be scanned directly).
void appendCsvField(QByteArray& line, const char* text, int size)
{
    bool quote = false;
    for (int i = 0; i < size && !quote; ++i) {
        const char c = text[i];
        quote = c == ',' || c == '"' || c == '\r' || c == '\n';
    }
    if (!quote) {
        line.append(text, size);
        return;
    }
    line.append('"');
    for (int i = 0; i < size; ++i) {
        if (text[i] == '"')
            line.append('"');
        line.append(text[i]);
    }
    line.append('"');
}

//! The SQLite handle under a Qt connection (the same library the driver uses).
sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

} // namespace

bool HistoryRecorder::exportToCsv(const QString& dbFile, const QString& csvFile, int columns, const QString& codecName)
{
    QTextCodec* codec = QTextCodec::codecForName(codecName.toLatin1());
    if (!codec)
        codec = QTextCodec::codecForName("GBK");
    QSaveFile file(csvFile);
    if (!QFileInfo(dbFile).isFile() || !file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    if (!writeCsv(dbFile, &file, columns, codec, false)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray HistoryRecorder::csvHeader(int columns)
{
    static const char* const names[] = {"line", "type", "name", "content", "date", "time"};
    QByteArray header;
    for (int bit = 0; bit <= 5; ++bit) {
        if (!(columns & (1 << bit)))
            continue;
        if (!header.isEmpty())
            header.append(',');
        header.append(names[bit]);
    }
    return header + '\n';
}

bool HistoryRecorder::writeCsv(const QString& dbFile, QIODevice* out, int columns, QTextCodec* codec, bool header)
{
    QSqlDatabase db = HistorySqlite::connection(QLatin1String(HistorySqlite::kWriteConnection));
    // Read-only: exporting never creates or changes a database file.
    db.setConnectOptions(HistorySqlite::connectOptions(true));
    db.setDatabaseName(dbFile);
    if (!QFileInfo(dbFile).isFile() || !db.open())
        return false;
    // One read transaction: every page sees the same rows, also while a run
    // writes to the file.
    db.transaction();
    const int rows = HistorySqlite::firstCount(db, QStringLiteral("SELECT COUNT(0) FROM markLog"));
    sqlite3* handle = handleOf(db);
    if (rows < 1 || !handle) {
        db.rollback();
        db.close();
        return false;
    }
    const bool utf8 = codec->mibEnum() == 106;
    QIODevice& file = *out;

    // Rows straight from SQLite's statement (no QVariant per value): the
    // export is as fast as the sqlite3 shell's own -csv output. Pages follow
    // the id: each starts after the last id written, so the export stays
    // linear in the rows (an OFFSET re-reads every row before it) and a row
    // deleted meanwhile cannot shift a page.
    const QByteArray sql = "SELECT id,type,name,content,date,time FROM markLog WHERE id > ? ORDER BY id LIMIT "
        + QByteArray::number(kExportPageRows);
    sqlite3_stmt* page = nullptr;
    bool ok = sqlite3_prepare_v2(handle, sql.constData(), sql.size(), &page, nullptr) == SQLITE_OK;
    qint64 line = 0;
    sqlite3_int64 lastID = -1;
    QByteArray buffer;
    const int flushAt = 1 << 20;
    buffer.reserve(flushAt + 4096);
    // No byte order mark, as a text stream writes by default.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    if (header) {
        const QByteArray names = csvHeader(columns);
        buffer.append(utf8 ? names : codec->fromUnicode(QString::fromLatin1(names).constData(), names.size(), &state));
    }
    while (ok) {
        sqlite3_bind_int64(page, 1, lastID);
        int inPage = 0;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(page)) == SQLITE_ROW) {
            ++inPage;
            lastID = sqlite3_column_int64(page, 0);
            ++line;
            const int start = buffer.size();
            bool first = true;
            if (columns & 1) {
                buffer.append(QByteArray::number(line));
                first = false;
            }
            for (int bit = 1; bit <= 5; ++bit) {
                if (!(columns & (1 << bit)))
                    continue;
                if (!first)
                    buffer.append(',');
                first = false;
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(page, bit));
                appendCsvField(buffer, text ? text : "", sqlite3_column_bytes(page, bit));
            }
            buffer.append('\n');
            if (!utf8) {
                const QString text = QString::fromUtf8(buffer.constData() + start, buffer.size() - start);
                const QByteArray encoded = codec->fromUnicode(text.constData(), text.size(), &state);
                buffer.truncate(start);
                buffer.append(encoded);
            }
            if (buffer.size() >= flushAt) {
                ok = file.write(buffer) == buffer.size();
                buffer.clear();
                if (!ok)
                    break;
            }
        }
        ok = ok && step == SQLITE_DONE;
        sqlite3_reset(page);
        if (!ok || inPage < kExportPageRows)
            break;
    }
    sqlite3_finalize(page);
    if (ok && !buffer.isEmpty())
        ok = file.write(buffer) == buffer.size();
    db.rollback();
    db.close();
    return ok;
}

} // namespace Print
