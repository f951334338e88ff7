// A recorder on the history server: the duplicate check claims the content
// (one atomic insert on the server), the board's report of the mark turns
// the claim into a mark. The file's side is in HistoryRecorder.cpp.
#include "print/history/HistoryRecorder.h"

#include "print/history/HistoryServer.h"

#include "core/ConsoleSingleton.h"
#include "doc/Entity.h"

namespace Print {

namespace {

HistoryClaim claimOf(Doc::Entity* entity)
{
    return HistoryClaim{HistoryRecorder::entityTypeName(entity->entityType()), entity->name(), entity->contentText()};
}

void addNew(QStringList* list, const QStringList& more)
{
    for (const QString& item : more)
        if (!list->contains(item))
            list->append(item);
}

} // namespace

void HistoryRecorder::openServer(const QString& path)
{
    QString error;
    m_server = HistoryStore::openServer(HistoryServer::url(), HistoryServer::historyName(path), &error);
    if (!m_server) {
        m_errorText = error;
        m_state = DatabaseNotOpen;
        Core::ConsoleSingleton::instance()->error("HistoryRecorder::openServer:: %s.", error.toLocal8Bit().constData());
    }
}

HistoryStore* HistoryRecorder::counterStore(QString* error)
{
    if (m_server)
        return m_server.get();
    if (HistoryServer::configured()) {
        *error = m_errorText;
        return nullptr;
    }
    if (!m_fileStore)
        m_fileStore = HistoryStore::openFile(m_filePath, error);
    return m_fileStore.get();
}

void HistoryRecorder::serverFailed(int state)
{
    m_state = state;
    m_errorText = m_server->errorText();
    // Claims of a plate whose transaction is still open go with it; its
    // draws are kept already and stay on the server as gaps.
    if (!m_claimed.isEmpty() && !m_plateOpen)
        m_errorText += QStringLiteral("; claimed and not marked: '%1'").arg(m_claimed.join(QStringLiteral("', '")));
    const QStringList drawn = m_server->openDraws();
    if (!drawn.isEmpty())
        m_errorText += QStringLiteral("; drawn and not claimed: %1").arg(drawn.join(QStringLiteral(", ")));
    addNew(&m_leftDrawn, drawn);
    Core::ConsoleSingleton::instance()->error("HistoryRecorder::server:: %s.", m_errorText.toLocal8Bit().constData());
}

int HistoryRecorder::serverRecorded(const QString& content)
{
    // A content this run claimed waits for its mark: it is ours to mark.
    if (m_claimed.contains(content))
        return 0;
    if (!m_claiming) {
        const int taken = m_server->contentTaken(content);
        if (taken < 0)
            serverFailed(DatabaseNotOpen);
        return taken;
    }
    const int claimed = m_server->claim(HistoryClaim{QString(), QString(), content});
    if (claimed < 0) {
        serverFailed(DatabaseNotOpen);
        return -1;
    }
    if (claimed == 0)
        return 1;
    m_claimed.append(content);
    Core::ConsoleSingleton::instance()->log("HistoryRecorder::claimed:: %s.", content.toUtf8().constData());
    return 0;
}

bool HistoryRecorder::beginPlate()
{
    if (!m_server || isBlocked())
        return true;
    m_plateOpen = m_server->beginPlate();
    if (m_plateOpen)
        return true;
    serverFailed(DatabaseNotOpen);
    return false;
}

bool HistoryRecorder::endPlate(bool keep)
{
    if (!m_server)
        return true;
    if (!m_plateOpen)
        return !isBlocked();
    if (isBlocked())
        keep = false;
    if (!keep)
        addNew(&m_leftDrawn, m_server->openDraws());
    const bool ended = m_server->endPlate(keep);
    m_plateOpen = false;
    if (keep && ended)
        return true;
    // Taken back, or the commit failed (so taken back by the server).
    m_claimed.clear();
    if (keep && !isBlocked())
        serverFailed(DatabaseNotOpen);
    return false;
}

bool HistoryRecorder::saveServerRecords(const QList<Doc::Entity*>& entities)
{
    for (Doc::Entity* entity : entities) {
        // A claimed content becomes a mark when the board reports it.
        if (m_claimed.contains(entity->contentText()))
            continue;
        if (!m_server->record(claimOf(entity))) {
            serverFailed(WriteFailed);
            return false;
        }
        ++m_serverMarked;
    }
    return m_state == NoError;
}

bool HistoryRecorder::confirmMarked(const QList<Doc::Entity*>& entities)
{
    if (!m_server)
        return true;
    if (isBlocked())
        return false;
    for (Doc::Entity* entity : entities) {
        const QString content = entity->contentText();
        if (!m_claimed.contains(content))
            continue;
        if (!m_server->confirm(claimOf(entity))) {
            // The board made this mark: its row stays claimed on the server.
            m_claimed.removeAll(content);
            addNew(&m_leftClaimed, {content});
            serverFailed(WriteFailed);
            m_errorText += QStringLiteral("; marked, its claim left unconfirmed on the server: '%1'").arg(content);
            return false;
        }
        m_claimed.removeAll(content);
        ++m_serverMarked;
    }
    // Claims of this mark's check that no part marked (a skip moved the
    // plate on after them) stay claimed on the server and are listed there.
    addNew(&m_leftClaimed, m_claimed);
    m_claimed.clear();
    return true;
}

HistoryServerTally HistoryRecorder::serverTally() const
{
    HistoryServerTally tally;
    if (!m_server)
        return tally;
    tally.history = HistoryServer::historyName(m_filePath);
    tally.location = m_server->location();
    tally.marked = m_serverMarked;
    tally.claimed = m_leftClaimed;
    // Claims still waiting when the run ended are never marked.
    addNew(&tally.claimed, m_claimed);
    tally.drawn = m_leftDrawn;
    addNew(&tally.drawn, m_server->openDraws());
    return tally;
}

} // namespace Print
