// The follow-on chain of a recorder's file: the other files of the chain
// counted for duplicates (read-only), and the document's entities moved to
// the follow-on file after a switch. The file itself is in HistoryRecorder.cpp.
#include "print/history/HistoryRecorder.h"

#include "print/history/HistoryFileReader.h"
#include "print/history/HistorySqlite.h"

#include "core/ConsoleSingleton.h"
#include "core/HistoryRecordData.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Storage.h"

#include <QFileInfo>
#include <QSqlError>

namespace Print {

bool HistoryRecorder::openChain(const QString& path)
{
    // The other files of the follow-on chain hold contents marked before
    // the switch to this one: they count for duplicates too (read-only).
    closeChain();
    const QFileInfo self(path);
    for (const QString& file : HistoryFileReader::followOnChain(path)) {
        if (QFileInfo(file) == self)
            continue;
        const QString name = QStringLiteral("HISTORYRECORD_CHAIN:%1:%2").arg(quintptr(this)).arg(file);
        QSqlDatabase db = HistorySqlite::connection(name);
        db.setConnectOptions(HistorySqlite::connectOptions(true));
        db.setDatabaseName(file);
        m_chainNames.append(name);
        QStringList damage;
        if (!db.open())
            damage.append(db.lastError().text());
        else
            damage = HistorySqlite::schemaDamage(db);
        if (!damage.isEmpty()) {
            m_errorText = QStringLiteral("%1 of its follow-on chain: %2").arg(file, damage.join(QStringLiteral("; ")));
            Core::ConsoleSingleton::instance()->error("HistoryRecorder::openDatabase::damaged:: %s,%s.",
                                                      m_errorText.toLocal8Bit().constData(), path.toLocal8Bit().constData());
            db.close();
            closeChain();
            m_state = DatabaseNotOpen;
            m_database.close();
            return false;
        }
        QSqlQuery count(db);
        count.setForwardOnly(true);
        count.prepare(QStringLiteral("SELECT COUNT(*) FROM markLog WHERE content = ?"));
        m_chainCounts.append(count);
        m_chainFiles.append(file);
    }
    return true;
}

void HistoryRecorder::closeChain()
{
    m_chainCounts.clear();
    m_chainFiles.clear();
    for (const QString& name : qAsConst(m_chainNames)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    m_chainNames.clear();
}

QString HistoryRecorder::followOnPath(const QString& stored, const QString& next)
{
    // A relative path stays relative (the document keeps naming a file of
    // the history folder wherever the home is).
    if (stored.isEmpty() || !QFileInfo(stored).isRelative())
        return next;
    const QString folder = QFileInfo(stored).path();
    const QString name = QFileInfo(next).fileName();
    return folder == QLatin1String(".") ? name : folder + QLatin1Char('/') + name;
}

void HistoryRecorder::moveDocumentTo(Doc::Document* document)
{
    if (!m_switched || !document)
        return;
    m_switched = false;
    bool changed = false;
    for (Doc::Entity* entity : documentEntities(document)) {
        Core::HistoryRecordData history = entity->historyRecord();
        const QString path = followOnPath(history.outputPath(), m_filePath);
        if (history.outputPath() == path)
            continue;
        history.setOutputPath(path);
        entity->setHistoryRecord(history);
        changed = true;
    }
    if (changed) {
        document->setUpdated(true);
        document->storage()->setModified(true);
        Core::ConsoleSingleton::instance()->log("HistoryRecorder::moveDocumentTo:: %s.", m_filePath.toLocal8Bit().constData());
    }
}

} // namespace Print
