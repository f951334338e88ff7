// Making a run's history file: the schema, created in one transaction, also
// in a file a killed process left without it.
#include "print/history/HistoryRecorder.h"

#include "print/history/HistorySqlite.h"

#include "core/ConsoleSingleton.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace Print {

namespace {

QByteArray local8(const QString& text)
{
    return text.toLocal8Bit();
}

//! Whether the database holds no table at all (a file left empty by a
//! process that stopped before its schema was written).
bool hasNoTable(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table'")) || !query.next())
        return false;
    return query.value(0).toInt() == 0;
}

} // namespace

QStringList HistoryRecorder::schemaStatements()
{
    return {QStringLiteral("CREATE TABLE markLog (id INTEGER PRIMARY KEY AUTOINCREMENT,type TEXT,name TEXT,"
                           "content TEXT,date Text,time Text)"),
            QStringLiteral("CREATE INDEX markLog_index ON markLog (id)"),
            QStringLiteral("CREATE INDEX content_index ON markLog (content)")};
}

bool HistoryRecorder::makeRecordFile(const QString& path)
{
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    const bool existed = QFileInfo::exists(path);
    QSqlDatabase db = HistorySqlite::connection(QLatin1String(HistorySqlite::kWriteConnection));
    if (!db.isValid()) {
        console->error("HistoryRecorder::makeRecordFile:: invalid database.");
        return false;
    }
    db.setConnectOptions(HistorySqlite::connectOptions(false));
    db.setDatabaseName(path);
    if (!db.open()) {
        console->error("HistoryRecorder::makeRecordFile::open database failed:: %s,%s.",
                       local8(db.lastError().text()).constData(), local8(path).constData());
        return false;
    }
    if (!existed || hasNoTable(db)) {
        // One transaction: a process stopped half-way leaves no table
        // without its indexes.
        db.transaction();
        const QStringList statements = schemaStatements();
        for (int i = 0; i < statements.size(); ++i) {
            QSqlQuery query(db);
            if (!query.exec(statements.at(i))) {
                if (i == 0)
                    console->error("HistoryRecorder::makeRecordFile::create table failed:: %s.",
                                   local8(query.lastError().text()).constData());
                else
                    console->error("HistoryRecorder::makeRecordFile::create index failed:: %s.",
                                   local8(query.lastError().text()).constData());
                query.finish();
                db.rollback();
                db.close();
                return false;
            }
        }
        db.commit();
        HistorySqlite::applyDurability(db);
    }
    db.close();
    console->log("HistoryRecorder::makeRecordFile::.");
    return true;
}

} // namespace Print
