#pragma once
// Helpers of the history tests: reading a history file on a connection of the
// test's own, filling one quickly, and an RFC 4180 reader for exported CSV.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

#include <ostream>

//! Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace HistoryTest {

struct Row {
    qint64 id = 0;
    QString type, name, content, date, time;
};

//! Runs fn with an open connection on the file; the connection is removed after.
inline void withFile(const QString& path, const std::function<void(QSqlDatabase&)>& fn)
{
    const QString name = QStringLiteral("test-read:") + path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open())
            fn(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

inline QList<Row> rows(const QString& path)
{
    QList<Row> out;
    withFile(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT id,type,name,content,date,time FROM markLog ORDER BY id"));
        while (q.next())
            out.append(Row{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString(), q.value(4).toString(), q.value(5).toString()});
    });
    return out;
}

inline QStringList contents(const QString& path)
{
    QStringList out;
    for (const Row& r : rows(path))
        out << r.content;
    return out;
}

inline QString scalar(const QString& path, const QString& sql)
{
    QString value;
    withFile(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
            value = q.value(0).toString();
    });
    return value;
}

//! Appends rows with the given contents in one transaction (type "Text", name "n").
inline void fill(const QString& path, const QStringList& texts)
{
    withFile(path, [&](QSqlDatabase& db) {
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO markLog (type,name,content,date,time) VALUES ('Text','n',?,'2026/01/02','03:04:05')"));
        for (const QString& t : texts) {
            q.bindValue(0, t);
            q.exec();
        }
        db.commit();
    });
}

//! Records of RFC 4180 text: quoted fields may hold commas, quotes (doubled)
//! and line breaks; every record ends with a line feed.
inline QList<QStringList> parseCsv(const QString& text, bool* ok)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false, inQuotes = false, fieldStarted = false;
    *ok = true;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            if (fieldStarted) // a quote inside an unquoted field is not RFC 4180
                *ok = false;
            inQuotes = quoted = fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
            quoted = fieldStarted = false;
        } else if (c == QLatin1Char('\n')) {
            record << field;
            records << record;
            record.clear();
            field.clear();
            quoted = fieldStarted = false;
        } else {
            if (quoted)
                *ok = false; // text after a closing quote
            field += c;
            fieldStarted = true;
        }
    }
    if (inQuotes || !field.isEmpty() || !record.isEmpty())
        *ok = false; // the last record did not end
    return records;
}

} // namespace HistoryTest
